// The replaceable log function.
#include "core/framework/core_log.h"

#include <cstdio>
#include <mutex>

namespace quorvel {

namespace {

std::recursive_mutex& log_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

core_log_function_t& log_function()
{
    static core_log_function_t function;
    return function;
}

} // namespace

core_log_function_t set_core_log(core_log_function_t function)
{
    std::lock_guard<std::recursive_mutex> lock(log_mutex());
    core_log_function_t previous = std::move(log_function());
    log_function() = std::move(function);
    return previous;
}

void core_log(const std::string& message)
{
    std::lock_guard<std::recursive_mutex> lock(log_mutex());
    if (log_function())
        log_function()(message);
    else
        std::fprintf(stderr, "quorvel: %s\n", message.c_str());
}

} // namespace quorvel
