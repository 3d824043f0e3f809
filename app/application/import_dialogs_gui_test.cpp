// The toolkit's dialogs behind the model importers' seam: the units question stands above the main window
// with the focus on its OK, and the importers' boxes keep the icon they ask for.
#include "app/application/import_dialogs.h"

#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "app/application/message_box.h"
#include "app/import/import_ui.h"

namespace dorevezuvi::testing {
namespace {

// The toolkit's dialogs installed for one test, the previous seam put back after it.
struct toolkit_dialogs_t {
    toolkit_dialogs_t()
    {
        previous = install_import_ui(nullptr);
        install_import_dialogs();
    }
    ~toolkit_dialogs_t() { install_import_ui(previous); }
    std::shared_ptr<import_ui_t> previous;
};

TEST(ImportDialogs, TheUnitsQuestionStandsAboveTheMainWindowWithItsOkFocused)
{
    test_frame_t main_window(wxSize(640, 480));
    ASSERT_TRUE(main_window.show());
    wxWindow* const previous_top = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(main_window.frame);
    toolkit_dialogs_t dialogs;

    bool focused = false;
    wxWindow* parent = nullptr;
    first_modal_t hook([&](wxDialog& dialog) {
        parent = dialog.GetParent();
        wxWindow* ok = dialog.FindWindow(wxID_OK);
        focused = ok && pump_until([&] { return dialog.IsActive() && wxWindow::FindFocus() == ok; });
        // answered as a user does: a click on OK where the dialog stands
        if (ok && move_mouse_to(ok, wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2))) {
            wxUIActionSimulator().MouseClick();
        } else {
            dialog.EndModal(wxID_OK);
        }
    });
    const float scale = import_ui().ask_units({2, 3, 4}, "feet", true);
    wxTheApp->SetTopWindow(previous_top);

    ASSERT_TRUE(hook.seen);
    EXPECT_EQ(parent, main_window.frame);
    EXPECT_TRUE(focused);
    EXPECT_FLOAT_EQ(scale, 0.3048f);
}

TEST(ImportDialogs, TheImportersBoxesKeepTheirIcon)
{
    toolkit_dialogs_t dialogs;
    std::vector<long> styles;
    auto previous = set_message_box([&](const std::string&, const std::string&, long style) {
        styles.push_back(style);
        return long(message_ok);
    });
    const struct {
        message_icon icon;
        long style;
    } cases[] = {{message_icon::information, message_icon_information},
                 {message_icon::warning, message_icon_warning},
                 {message_icon::error, message_icon_error}};
    for (const auto& c : cases)
        import_ui().message("The OpenNURBS file doesn't contain render meshes", "Warning", c.icon);
    set_message_box(previous);
    ASSERT_EQ(styles.size(), std::size(cases));
    const long icons = message_icon_information | message_icon_warning | message_icon_error;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(styles[i] & icons, cases[i].style) << i;
        EXPECT_EQ(styles[i] & ~icons, long(message_ok | message_centre)) << i;
    }
}

} // namespace
} // namespace dorevezuvi::testing
