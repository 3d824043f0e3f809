// Collects the core log's lines, from any thread, for as long as it lives; then puts the previous log
// function back.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/framework/core_log.h"

namespace quorvel::testing {

class core_log_capture_t {
public:
    core_log_capture_t()
        : previous_(set_core_log([this](const std::string& line) {
              std::lock_guard<std::mutex> hold(mutex_);
              lines_.push_back(line);
          }))
    {
    }
    ~core_log_capture_t() { set_core_log(std::move(previous_)); }
    core_log_capture_t(const core_log_capture_t&) = delete;
    core_log_capture_t& operator=(const core_log_capture_t&) = delete;

    // The lines so far, and forgets them.
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> hold(mutex_);
        std::vector<std::string> lines;
        lines.swap(lines_);
        return lines;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    core_log_function_t previous_;
};

} // namespace quorvel::testing
