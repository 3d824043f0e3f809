// A temporary folder that the test removes again, a file's bytes, and a message box that records what it was
// shown.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// The bytes of a file, empty when there is none.
inline std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct recorded_message_t {
    std::string text, caption;
    long style = 0;
};

// Answers every box with `answer` and keeps its text while it lives.
struct message_recorder_t {
    explicit message_recorder_t(long answer = message_ok)
    {
        previous = set_message_box([this, answer](const std::string& text, const std::string& caption, long style) {
            messages.push_back({text, caption, style});
            return answer;
        });
    }
    ~message_recorder_t() { set_message_box(previous); }
    std::vector<recorded_message_t> messages;
    message_box_function previous;
};

} // namespace dorevezuvi::testing
