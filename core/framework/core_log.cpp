// The replaceable log function.
#include "core/framework/core_log.h"

#include <cstdio>
#include <mutex>

#include "core/framework/lock_order.h"

namespace quorvel {

namespace {

// Last in the lock order: a failure is logged under whatever its thread holds.
lock_order::ranked_recursive_mutex_t& log_mutex()
{
    static lock_order::ranked_recursive_mutex_t mutex(lock_order::log);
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
    std::lock_guard<lock_order::ranked_recursive_mutex_t> lock(log_mutex());
    core_log_function_t previous = std::move(log_function());
    log_function() = std::move(function);
    return previous;
}

void core_log(const std::string& message)
{
    std::lock_guard<lock_order::ranked_recursive_mutex_t> lock(log_mutex());
    if (log_function())
        log_function()(message);
    else
        std::fprintf(stderr, "quorvel: %s\n", message.c_str());
}

} // namespace quorvel
