// Test helper: takes the client's message box for its lifetime, records every box and answers as told.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "integration/message.h"
#include "integration/text.h"

namespace QuorvelIntegration {

struct shown_message_t {
    void* owner;
    std::string caption;
    std::string text;
    int buttons;
    std::thread::id thread;
};

class message_recorder_t {
public:
    message_recorder_t()
    {
        previous_ = set_message_function([this](void* owner, const std::wstring& caption, const std::wstring& text,
                                                int buttons) {
            std::lock_guard<std::mutex> hold(lock_);
            shown.push_back({owner, wide_to_utf8(caption), wide_to_utf8(text), buttons, std::this_thread::get_id()});
            return answer;
        });
    }
    ~message_recorder_t() { set_message_function(previous_); }
    message_recorder_t(const message_recorder_t&) = delete;
    message_recorder_t& operator=(const message_recorder_t&) = delete;

    std::vector<shown_message_t> taken()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return std::move(shown);
    }

    // What the user chooses in every box.
    int answer = message_ok;
    std::vector<shown_message_t> shown;

private:
    std::mutex lock_;
    message_function_t previous_;
};

} // namespace QuorvelIntegration
