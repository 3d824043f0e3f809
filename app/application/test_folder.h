// A temporary folder that the test removes again, and a message box that records what it was shown.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application/message_box.h"

namespace dorevezuvi::testing {

struct temp_folder_t {
    temp_folder_t()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvelrt-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~temp_folder_t()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

struct recorded_message_t {
    std::string text, caption;
};

// Answers every box with `answer` and keeps its text while it lives.
struct message_recorder_t {
    explicit message_recorder_t(long answer = message_ok)
    {
        previous = set_message_box([this, answer](const std::string& text, const std::string& caption, long) {
            messages.push_back({text, caption});
            return answer;
        });
    }
    ~message_recorder_t() { set_message_box(previous); }
    std::vector<recorded_message_t> messages;
    message_box_function previous;
};

} // namespace dorevezuvi::testing
