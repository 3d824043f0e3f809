// The application's one message-box function. Libraries and the controller call show_message; the program
// installs the toolkit's box, tests install their own to answer and read every text.
#pragma once

#include <functional>
#include <string>

namespace dorevezuvi {

// Styles and answers, with the toolkit's values.
enum message_flags : long {
    message_centre = 0x1,
    message_yes = 0x2,
    message_ok = 0x4,
    message_no = 0x8,
    message_yes_no = message_yes | message_no,
    message_cancel = 0x10,
    message_icon_warning = 0x100,
    message_icon_error = 0x200,
    message_icon_information = 0x800,
};

// (text, caption, style) -> the button chosen (message_ok, message_yes, message_no or message_cancel).
using message_box_function = std::function<long(const std::string& text, const std::string& caption, long style)>;

// Replaces the function; returns the one it replaced. The default writes the text to the standard error
// stream and answers message_ok.
message_box_function set_message_box(message_box_function function);

long show_message(const std::string& text, const std::string& caption, long style = message_ok | message_centre);

// A fixed English text as the toolkit's translation catalogue gives it, in UTF-8 (the text itself when the
// catalogue has none).
std::string translated(const char* text);

} // namespace dorevezuvi

class wxWindow;

namespace dorevezuvi {

// Where a file dialog opens and what it takes: its parent, the window it stays above (null: the window
// that has the focus); for an open dialog, whether only an existing file may be named; for a save, the
// extension (".qvt") that a name chosen without it is given.
struct file_dialog_options {
    wxWindow* parent = nullptr;
    bool must_exist = true;
    std::string extension = {};
};

// The application's one file-dialog function: (title, wildcard, save, options) -> the chosen path, empty
// when cancelled, and the index of the wildcard's filter that was chosen; a save's path has the options'
// extension, whichever function chose it. The program installs the toolkit's dialog (a save asks before
// replacing a file); tests install their own. Before a file that only the added extension names is
// replaced, the message box asks what the toolkit's dialog asks, titled as the dialog: an answer other than
// Yes counts as cancelled.
struct file_choice {
    std::string path;
    int filter = 0;
};
using file_chooser_function = std::function<file_choice(const std::string& title, const std::string& wildcard, bool save,
                                                        const file_dialog_options& options)>;
file_chooser_function set_file_chooser(file_chooser_function function);
file_choice choose_file_and_filter(const std::string& title, const std::string& wildcard, bool save,
                                   const file_dialog_options& options = {});

// The path with the extension added, unless its name ends with it already (in small or capital letters) or
// the extension is empty.
std::string with_extension(const std::string& path, const std::string& extension);

// The same dialog for callers that need only the path (the filter counts as 0), and tests that answer
// with a path alone.
using file_dialog_function = std::function<std::string(const std::string& title, const std::string& wildcard, bool save)>;
file_dialog_function set_file_dialog(file_dialog_function function);
std::string choose_file(const std::string& title, const std::string& wildcard, bool save,
                        const file_dialog_options& options = {});

// The folder form: (title) -> the chosen folder, empty when cancelled. The default chooses nothing.
using folder_dialog_function = std::function<std::string(const std::string& title)>;
folder_dialog_function set_folder_dialog(folder_dialog_function function);
std::string choose_folder(const std::string& title);

} // namespace dorevezuvi

namespace dorevezuvi {

// The application's one launcher of web addresses: (address) -> whether a browser was started. The
// program installs the system's browser (a relative "file:" address is taken from the application
// folder); tests install their own and read the address. The default launches nothing.
using address_launcher_function = std::function<bool(const std::string& address)>;
address_launcher_function set_address_launcher(address_launcher_function function);
bool open_address(const std::string& address);

} // namespace dorevezuvi
