/*
 * Keeps one message function for the whole process behind a mutex and sends each message through
 * it. Installing a function swaps it in and returns the previous one, so a caller can put that
 * back later. Showing a message copies the function under the lock, calls the copy unlocked and
 * reduces the answer to OK or Cancel.
 */
#include "integration/message.h"

#include <iostream>
#include <mutex>

#include "integration/text.h"

namespace QuorvelIntegration {

namespace {

std::mutex& function_lock()
{
    static std::mutex lock;
    return lock;
}

message_function_t& current_function()
{
    static message_function_t function;
    return function;
}

} // namespace

message_function_t set_message_function(message_function_t function)
{
    std::lock_guard<std::mutex> hold(function_lock());
    std::swap(current_function(), function);
    return function;
}

int show_message(void* owner, const std::wstring& caption, const std::wstring& text, int buttons)
{
    // Cancel is offered only when both bits are set: mask 3 shows both buttons, while mask 2 alone
    // shows OK.
    const bool with_cancel = (buttons & (message_ok | message_cancel)) == (message_ok | message_cancel);
    const int shown = with_cancel ? (message_ok | message_cancel) : message_ok;
    message_function_t function;
    {
        // The lock covers the copy alone. The mutex is not recursive, so a function that showed
        // another message or installed a replacement would deadlock if it were called under the
        // lock.
        std::lock_guard<std::mutex> hold(function_lock());
        function = current_function();
    }
    if (!function) {
        std::cerr << wide_to_utf8(caption) << ": " << wide_to_utf8(text) << std::endl;
        return with_cancel ? message_cancel : message_ok;
    }
    const int answer = function(owner, caption, text, shown);
    // A box with OK alone answers OK however it is closed.
    return !with_cancel || answer == message_ok ? message_ok : message_cancel;
}

} // namespace QuorvelIntegration
