// The replaceable message-box function.
#include "app/application/message_box.h"

#include <iostream>

namespace dorevezuvi {
namespace {

// Ignores the style and answers message_ok even when the style asks a yes/no question, so a caller
// without a window goes on without waiting.
long write_to_stderr(const std::string& text, const std::string& caption, long)
{
    std::cerr << caption << ": " << text << '\n';
    return message_ok;
}

message_box_function& current()
{
    // Built on the first call, so a setter that runs during another unit's static initialization
    // still finds it ready.
    static message_box_function function = write_to_stderr;
    return function;
}

} // namespace

message_box_function set_message_box(message_box_function function)
{
    message_box_function previous = std::move(current());
    // An empty function puts the stderr writer back, so show_message can call the stored one
    // without a test.
    current() = function ? std::move(function) : message_box_function(write_to_stderr);
    return previous;
}

long show_message(const std::string& text, const std::string& caption, long style)
{
    return current()(text, caption, style);
}

} // namespace dorevezuvi

namespace dorevezuvi {
namespace {
file_dialog_function& current_dialog()
{
    // The default answers every question with an empty path, the same answer choose_file gives
    // when no function is set.
    static file_dialog_function function = [](const std::string&, const std::string&, bool) { return std::string(); };
    return function;
}
} // namespace

file_dialog_function set_file_dialog(file_dialog_function function)
{
    file_dialog_function previous = std::move(current_dialog());
    // Unlike set_message_box, an empty function is stored as it is; choose_file has to test for it
    // before calling.
    current_dialog() = std::move(function);
    return previous;
}

std::string choose_file(const std::string& title, const std::string& wildcard, bool save)
{
    return current_dialog() ? current_dialog()(title, wildcard, save) : std::string();
}

} // namespace dorevezuvi

namespace dorevezuvi {
namespace {
address_launcher_function& current_launcher()
{
    static address_launcher_function function = [](const std::string&) { return false; };
    return function;
}
} // namespace

address_launcher_function set_address_launcher(address_launcher_function function)
{
    address_launcher_function previous = std::move(current_launcher());
    current_launcher() = std::move(function);
    return previous;
}

// False comes both from the default launcher and from an empty one, which set_address_launcher
// stores unchanged.
bool open_address(const std::string& address) { return current_launcher() ? current_launcher()(address) : false; }

} // namespace dorevezuvi
