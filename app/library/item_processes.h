// Child processes that each write one item of the standard library, a few at a time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace dorevezuvi {

// Runs `count` processes, at most `jobs` at once: `start(index)` starts the one for an index and returns its
// process id, or -1 when it could not. True when every one ended with exit status 0. At the first that could
// not start or did not end so, `failed(index, started)` is told, no further process starts, and those still
// running are ended and reaped before the call returns false.
bool run_item_processes(std::size_t count, std::size_t jobs, const std::function<pid_t(std::size_t)>& start,
                        const std::function<void(std::size_t index, bool started)>& failed);

} // namespace dorevezuvi
