// The replaceable message-box, file-dialog and address-launcher functions.
#include "widgets/prompts/prompts.h"

#include <iostream>

#include <boost/algorithm/string/predicate.hpp>

namespace dorevezuvi {
namespace {

long write_to_stderr(const std::string& text, const std::string& caption, long)
{
    std::cerr << caption << ": " << text << '\n';
    return message_ok;
}

message_box_function& current()
{
    static message_box_function function = write_to_stderr;
    return function;
}

} // namespace

message_box_function set_message_box(message_box_function function)
{
    message_box_function previous = std::move(current());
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
file_chooser_function& current_chooser()
{
    static file_chooser_function function = [](const std::string&, const std::string&, bool, const file_dialog_options&) {
        return file_choice{};
    };
    return function;
}
} // namespace

file_chooser_function set_file_chooser(file_chooser_function function)
{
    file_chooser_function previous = std::move(current_chooser());
    current_chooser() = std::move(function);
    return previous;
}

file_choice choose_file_and_filter(const std::string& title, const std::string& wildcard, bool save,
                                   const file_dialog_options& options)
{
    file_choice choice = current_chooser() ? current_chooser()(title, wildcard, save, options) : file_choice{};
    if (save && !choice.path.empty())
        choice.path = with_extension(choice.path, options.extension);
    return choice;
}

std::string with_extension(const std::string& path, const std::string& extension)
{
    return boost::algorithm::iends_with(path, extension) ? path : path + extension;
}

file_dialog_function set_file_dialog(file_dialog_function function)
{
    file_chooser_function previous = set_file_chooser(
        function ? file_chooser_function([function](const std::string& title, const std::string& wildcard, bool save,
                                                    const file_dialog_options&) {
            return file_choice{function(title, wildcard, save), 0};
        })
                 : file_chooser_function());
    if (!previous)
        return file_dialog_function();
    return [previous](const std::string& title, const std::string& wildcard, bool save) {
        return previous(title, wildcard, save, file_dialog_options{}).path;
    };
}

std::string choose_file(const std::string& title, const std::string& wildcard, bool save,
                        const file_dialog_options& options)
{
    return choose_file_and_filter(title, wildcard, save, options).path;
}

namespace {
folder_dialog_function& current_folder_dialog()
{
    static folder_dialog_function function;
    return function;
}
} // namespace

folder_dialog_function set_folder_dialog(folder_dialog_function function)
{
    folder_dialog_function previous = std::move(current_folder_dialog());
    current_folder_dialog() = std::move(function);
    return previous;
}

std::string choose_folder(const std::string& title)
{
    return current_folder_dialog() ? current_folder_dialog()(title) : std::string();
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

bool open_address(const std::string& address) { return current_launcher() ? current_launcher()(address) : false; }

} // namespace dorevezuvi
