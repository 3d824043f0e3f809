// The small dialogs under the toolkit, driven as a user drives them: typed keys through the X server,
// clicks on their buttons, Escape and the close box.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "app/main_window/resolution_dialog.h"

namespace dorevezuvi {
namespace {

using testing::move_mouse_to;
using testing::pump_until;
using testing::show_modal_with;

// Clicks the middle of a window.
void click(wxWindow* window)
{
    ASSERT_TRUE(move_mouse_to(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2)));
    wxUIActionSimulator().MouseClick();
    testing::pump_events();
}

// Clicks into a text field and types; true once the field shows what the validator let through.
bool type_into(wxTextCtrl* field, const wxString& keys, const wxString& shown)
{
    click(field);
    if (!pump_until([&] { return field->HasFocus(); }))
        return false;
    wxUIActionSimulator().Text(keys.utf8_str());
    return pump_until([&] { return field->GetValue() == shown; });
}

// How a dialog is left without OK.
enum class leave_t { cancel_button, escape, close_box };

struct resolution_probe_t : ResolutionDialog {
    using ResolutionDialog::ResolutionDialog;
    using ResolutionDialogGUI::m_cancelButton;
    using ResolutionDialogGUI::m_heightText;
    using ResolutionDialogGUI::m_okButton;
    using ResolutionDialogGUI::m_widthText;
};

TEST(ResolutionDialog, TypedResolutionReturnsWithOk)
{
    resolution_probe_t dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Choose Custom Resolution");
    wxString opened_width = "?", opened_height = "?";
    const int result = show_modal_with(dialog, [&] {
        opened_width = dialog.m_widthText->GetValue();
        opened_height = dialog.m_heightText->GetValue();
        // letters are refused at the keystroke, the exponent letter aside
        EXPECT_TRUE(type_into(dialog.m_widthText, "19x2a0", "1920"));
        EXPECT_TRUE(type_into(dialog.m_heightText, "1e3q", "1e3"));
        dialog.m_heightText->ChangeValue("");
        EXPECT_TRUE(type_into(dialog.m_heightText, "1080", "1080"));
        click(dialog.m_okButton);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(opened_width, "");
    EXPECT_EQ(opened_height, "");
    EXPECT_EQ(dialog.m_width, "1920");
    EXPECT_EQ(dialog.m_height, "1080");
}

TEST(ResolutionDialog, CancelEscapeAndCloseBoxReturnCancel)
{
    for (leave_t leave : {leave_t::cancel_button, leave_t::escape, leave_t::close_box}) {
        SCOPED_TRACE(static_cast<int>(leave));
        resolution_probe_t dialog(nullptr);
        const int result = show_modal_with(dialog, [&] {
            EXPECT_TRUE(type_into(dialog.m_widthText, "640", "640"));
            switch (leave) {
            case leave_t::cancel_button:
                click(dialog.m_cancelButton);
                break;
            case leave_t::escape:
                wxUIActionSimulator().Char(WXK_ESCAPE);
                break;
            case leave_t::close_box:
                dialog.Close();
                break;
            }
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(dialog.m_width, ""); // the fields were not copied back
    }
}

} // namespace
} // namespace dorevezuvi
