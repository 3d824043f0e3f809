// The render core's one log function: refusals and failures that have no caller to throw to (image saves
// on the render thread) are reported here. The application, and tests, replace it.
#pragma once

#include <functional>
#include <string>

namespace quorvel {

using core_log_function_t = std::function<void(const std::string& message)>;

// Installs `function` (an empty one restores the default, which writes to standard error) and returns the
// one it replaces. Safe from any thread; a message is delivered to one function at a time.
core_log_function_t set_core_log(core_log_function_t function);
void core_log(const std::string& message);

} // namespace quorvel
