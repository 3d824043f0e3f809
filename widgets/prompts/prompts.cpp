// The replaceable message-box, file-dialog and address-launcher functions.
#include "widgets/prompts/prompts.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include <boost/algorithm/string/predicate.hpp>
#include <libintl.h>

namespace dorevezuvi {
namespace {

// Keeps one replaceable function for each kind of prompt and sends every call through the one
// installed. Each function sits in a local static made on first use, so it can be reached even
// while other statics are being set up. A setter moves the old function out and returns it, which
// lets a caller put it back later. The path-only file calls are adapters over the file chooser and
// share its slot. A save also passes through the message box when the added extension leads to an
// existing file.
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
    // A null function becomes the default, so show_message can call without a test. The other
    // setters store null as it is, and their callers check for it.
    current() = function ? std::move(function) : message_box_function(write_to_stderr);
    return previous;
}

long show_message(const std::string& text, const std::string& caption, long style)
{
    return current()(text, caption, style);
}

} // namespace dorevezuvi

namespace dorevezuvi {
namespace fs = std::filesystem;
namespace {
file_chooser_function& current_chooser()
{
    // The default returns an empty path, which callers take as cancelled.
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

namespace {

// GTK's text in the language of its own dialogs, its one "%s" given `value` (the English text where the
// catalogue's has no "%s").
std::string toolkit_text(const char* english, const std::string& value)
{
    std::string text = dgettext("gtk30", english);
    // Replacing at npos would throw std::out_of_range, so a translation without the placeholder
    // gives way to the English text, which has one.
    if (text.find("%s") == std::string::npos)
        text = english;
    return text.replace(text.find("%s"), 2, value);
}

// What the toolkit's save dialog asks before it replaces the file at `path`, in its words and language.
std::string replace_question(const std::string& path)
{
    // For "/data/run/a.txt" the folder is named "run". The parent of "/a.txt" is "/", whose
    // filename is empty, so the whole parent path is shown instead.
    const fs::path file(path), folder = file.parent_path();
    const std::string folder_name = folder.filename().empty() ? folder.string() : folder.filename().string();
    // The English texts are the lookup keys in GTK's catalogue. They must match it to the
    // character, curly quotes and double spaces included, or no translation is found.
    return toolkit_text("A file named \u201c%s\u201d already exists.  Do you want to replace it?", file.filename().string()) +
           "\n\n" +
           toolkit_text("The file already exists in \u201c%s\u201d.  Replacing it will overwrite its contents.", folder_name);
}

} // namespace

file_choice choose_file_and_filter(const std::string& title, const std::string& wildcard, bool save,
                                   const file_dialog_options& options)
{
    file_choice choice = current_chooser() ? current_chooser()(title, wildcard, save, options) : file_choice{};
    // This must come before the extension is added: a cancelled save would otherwise turn from an
    // empty path into ".qvt".
    if (!save || choice.path.empty())
        return choice;
    const std::string named = with_extension(choice.path, options.extension);
    // The dialog asked before it replaces the file as it was named, not the one the extension names. A
    // folder of that name is no file to replace: the save refuses it.
    std::error_code unknown;
    // The form with an error code does not throw. A missing file counts as not existing, so the
    // question is skipped.
    const fs::file_status there = fs::status(named, unknown);
    // The question stands last in the chain, so it appears only once the other tests hold. When
    // the chosen name had the extension already, the two paths are equal and nothing is asked.
    if (named != choice.path && fs::exists(there) && !fs::is_directory(there) &&
        show_message(replace_question(named), title, message_yes_no | message_centre) != message_yes)
        return file_choice{};
    choice.path = named;
    return choice;
}

std::string with_extension(const std::string& path, const std::string& extension)
{
    // Every string ends with the empty one, so an empty extension needs no case of its own.
    // "A.QVT" stays as it is for ".qvt", while "a" becomes "a.qvt".
    return boost::algorithm::iends_with(path, extension) ? path : path + extension;
}

file_dialog_function set_file_dialog(file_dialog_function function)
{
    // The adapter holds a copy of the function because it outlives this call. It drops the
    // options, yet a save still gets its extension, which choose_file_and_filter adds afterwards.
    // A null function empties the slot, and each choice then counts as cancelled.
    file_chooser_function previous = set_file_chooser(
        function ? file_chooser_function([function](const std::string& title, const std::string& wildcard, bool save,
                                                    const file_dialog_options&) {
            return file_choice{function(title, wildcard, save), 0};
        })
                 : file_chooser_function());
    if (!previous)
        return file_dialog_function();
    // The wrapper calls the old chooser with default options and keeps only the path. Code that
    // needs to restore a chooser with its filter and options should use set_file_chooser, which
    // returns the chooser itself.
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
    // The slot starts out empty, and calling an empty std::function would throw, hence the test.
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
