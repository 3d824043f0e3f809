// The one message box of the host-link client and the plug-ins. A plug-in installs its host's box; tests
// install their own to read every text and choose the answer.
#pragma once

#include <functional>
#include <string>

namespace QuorvelIntegration {

enum message_buttons_t : int { message_ok = 1, message_cancel = 2 };

// (owner window or null, caption, text, button mask) -> message_ok or message_cancel.
using message_function_t =
    std::function<int(void* owner, const std::wstring& caption, const std::wstring& text, int buttons)>;

// Replaces the function; returns the one it replaced. The default writes the caption and text to the
// standard error stream and answers OK when OK is the only button, else Cancel: with nobody to ask, nothing
// that needs a yes is done.
message_function_t set_message_function(message_function_t function);

// Shows OK and Cancel when both bits of the mask are set, else OK alone; returns 1 for OK and 2 otherwise.
int show_message(void* owner, const std::wstring& caption, const std::wstring& text, int buttons);

} // namespace QuorvelIntegration
