// The toolkit's save dialog as the program installs it, typed into as a user types: Return in its name
// field saves, also right after the last letter, under the name with the extension asked for, and still asks
// before it replaces a file, also one that only the extension names.
#include "app/application/dorevezuvi_app.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "app/application/test_folder.h"

namespace dorevezuvi::testing {
namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, named in small letters and digits: the test types its path.
struct typed_folder_t {
    typed_folder_t() : path(fs::temp_directory_path() / ("save-dialog-" + std::to_string(getpid())))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~typed_folder_t()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// The dialog's window that has the keyboard and what has it there: the name field of a file chooser, or
// the button of a question asked over it.
GtkWidget* active_toolkit_window(GType kind)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window; window = window->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(window->data, kind) && gtk_widget_get_mapped(GTK_WIDGET(window->data)) &&
            gtk_window_has_toplevel_focus(GTK_WINDOW(window->data)))
            found = GTK_WIDGET(window->data);
    g_list_free(windows);
    return found;
}

bool name_field_has_the_keys(GtkWidget* chooser)
{
    GtkWidget* focus = chooser ? gtk_window_get_focus(GTK_WINDOW(chooser)) : nullptr;
    return focus && GTK_IS_ENTRY(focus);
}

// Answers the question the dialog asks before it replaces a file, No, whenever it stands on the screen: the
// dialog asks it in a loop of its own, in which the toolkit's timers still run.
struct replace_question_t {
    replace_question_t()
    {
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (active_toolkit_window(GTK_TYPE_MESSAGE_DIALOG) && !answering) {
                answering = true;
                ++asked;
                wxUIActionSimulator().Char(WXK_ESCAPE); // do not replace it: back to the dialog
            } else if (!active_toolkit_window(GTK_TYPE_MESSAGE_DIALOG)) {
                answering = false;
            }
        });
        timer.Start(50);
    }
    wxTimer timer;
    int asked = 0;
    bool answering = false;
};

TEST(SaveDialog, ReturnInTheNameFieldSavesUnderTheNameWithItsExtension)
{
    test_frame_t main_window(wxSize(640, 480));
    ASSERT_TRUE(main_window.show());
    typed_folder_t folder;
    std::ofstream(folder.path / "taken.qvt") << "a project of before";
    const struct {
        const char* typed;
        std::string chosen; // empty: the dialog stays open
        bool asks;          // whether it asks before replacing a file
    } cases[] = {
        {"fresh", "fresh.qvt", false},
        {"given.qvt", "given.qvt", false},
        {"taken.qvt", "", true},
    };
    // the dialog as the program installs it, the previous one back after the test
    const std::shared_ptr<file_chooser_function> previous(new file_chooser_function(set_file_chooser(toolkit_file_choice)),
                                                          [](file_chooser_function* chooser) {
                                                              set_file_chooser(*chooser);
                                                              delete chooser;
                                                          });
    // Types `name` and Return into the dialog: what it chose, whether it stayed open, how often it asked before
    // replacing a file (answered No), and whether the name field ever had the keyboard.
    struct typed_t {
        file_choice choice;
        bool stayed = false, typed_in = false;
        int asked = 0;
    };
    const auto type_and_return = [&](const char* name) {
        const std::string typed = (folder.path / name).string();
        typed_t result;
        replace_question_t question;
        first_modal_t hook([&](wxDialog& dialog) {
            result.typed_in = pump_until([&] { return name_field_has_the_keys(active_toolkit_window(GTK_TYPE_FILE_CHOOSER_DIALOG)); });
            if (result.typed_in) {
                // the path and Return at once, as a quick typist sends them
                wxUIActionSimulator keys;
                keys.Text(typed.c_str());
                keys.Char(WXK_RETURN);
            }
            result.stayed = !pump_until([&] { return !dialog.IsModal(); }, std::chrono::milliseconds(3000));
            if (result.stayed)
                gtk_dialog_response(GTK_DIALOG(dialog.GetHandle()), GTK_RESPONSE_CANCEL);
        });
        result.choice = choose_file_and_filter("Save project as...", "*.qvt", true, {main_window.frame, true, ".qvt"});
        result.asked = question.asked;
        return result;
    };
    message_recorder_t answers(message_no); // the question asked once the dialog has closed
    for (const auto& e : cases) {
        const typed_t result = type_and_return(e.typed);
        ASSERT_TRUE(result.typed_in) << e.typed << ": the dialog's name field never had the keyboard";
        EXPECT_EQ(result.asked, e.asks ? 1 : 0) << e.typed;
        EXPECT_EQ(result.stayed, e.chosen.empty()) << e.typed;
        EXPECT_EQ(result.choice.path, e.chosen.empty() ? "" : (folder.path / e.chosen).string()) << e.typed;
    }
    EXPECT_TRUE(answers.messages.empty());

    // "taken" names a file of the folder once the extension is added: the dialog asks if it completes the name
    // to "taken.qvt" before the Return, the program asks once the dialog has closed if not, never both
    const typed_t result = type_and_return("taken");
    ASSERT_TRUE(result.typed_in) << "the dialog's name field never had the keyboard";
    EXPECT_EQ(result.asked + int(answers.messages.size()), 1);
    EXPECT_EQ(result.choice.path, "");
}

} // namespace
} // namespace dorevezuvi::testing
