// The small dialogs under the toolkit, driven as a user drives them: typed keys through the X server,
// clicks on their buttons, Escape and the close box.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "app/main_window/create_instance_dialog.h"
#include "app/main_window/preferences_dialog.h"
#include "app/main_window/resolution_dialog.h"
#include "app/main_window/units_dialog.h"

namespace dorevezuvi {
namespace {

using testing::move_mouse_to;
using testing::pump_until;
using testing::show_modal_with;

// Clicks the middle of a window.
void click(wxWindow* window)
{
    // A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
    // goes on without the click.
    ASSERT_TRUE(move_mouse_to(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2)));
    wxUIActionSimulator().MouseClick();
    testing::pump_events();
}

// Clicks into a text field and types; true once the field shows what the validator let through.
bool type_into(wxTextCtrl* field, const wxString& keys, const wxString& shown)
{
    // The click gives the field the keyboard. Simulated keys go to whatever has the focus, so
    // typing waits until the field really has it.
    click(field);
    if (!pump_until([&] { return field->HasFocus(); }))
        return false;
    wxUIActionSimulator().Text(keys.utf8_str());
    // `shown` is the whole content of the field, not just what was typed, so a field that already
    // holds text has to be cleared first.
    return pump_until([&] { return field->GetValue() == shown; });
}

// How a dialog is left without OK.
enum class leave_t { cancel_button, escape, close_box };

// Leaves the dialog the given way; the button is its Cancel button (or OK where it has no other).
void leave(wxDialog& dialog, leave_t how, wxWindow* button)
{
    // Only the first way uses the button; Escape goes to the focused window and Close() sends the
    // dialog a close event as the close box would.
    switch (how) {
    case leave_t::cancel_button:
        click(button);
        break;
    case leave_t::escape:
        wxUIActionSimulator().Char(WXK_ESCAPE);
        break;
    case leave_t::close_box:
        dialog.Close();
        break;
    }
}

// The using-declarations make the layout's controls public, so a test can type into them and click
// them. The probe adds no behaviour of its own.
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
    // The question marks differ from the empty text expected below, so a lambda that never ran
    // cannot pass for fields that opened empty.
    wxString opened_width = "?", opened_height = "?";
    // The lambda works on the dialog while it is shown and ends with the step that closes it. The
    // strings are compared only afterwards, because OK is what copies the fields into them.
    const int result = show_modal_with(dialog, [&] {
        opened_width = dialog.m_widthText->GetValue();
        opened_height = dialog.m_heightText->GetValue();
        // letters are refused at the keystroke, the exponent letter aside
        EXPECT_TRUE(type_into(dialog.m_widthText, "19x2a0", "1920"));
        // The q is dropped and the e stays, so the field holds "1e3". It is cleared next, or
        // "1080" would be typed into that text.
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
    for (leave_t how : {leave_t::cancel_button, leave_t::escape, leave_t::close_box}) {
        SCOPED_TRACE(static_cast<int>(how));
        // A dialog is built anew for each way of leaving, so no typed text or result carries over
        // from the one before.
        resolution_probe_t dialog(nullptr);
        const int result = show_modal_with(dialog, [&] {
            EXPECT_TRUE(type_into(dialog.m_widthText, "640", "640"));
            leave(dialog, how, dialog.m_cancelButton);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(dialog.m_width, ""); // the fields were not copied back
    }
}

struct units_probe_t : UnitsDialog {
    using UnitsDialog::UnitsDialog;
    using UnitsDialogGUI::m_okButton;
    using UnitsDialogGUI::m_sizeText;
    using UnitsDialogGUI::m_unitChoice;
    // The text of the selected item as the user reads it, including the suffix if there is one.
    wxString shown() const { return m_unitChoice->GetString(m_unitChoice->GetSelection()); }
};

TEST(UnitsDialog, UnitWordsAndTheDetectedSuffix)
{
    // An unknown or empty word falls back to index 2, metres with scale 1. The suffix follows the
    // flag and not the match: "Meters" is no unit word, yet its fallback item still reads as
    // detected.
    struct case_t {
        const char* word;
        bool detected;
        int selected;
        const char* shown;
        float scale;
    } cases[] = {
        {"millimeters", true, 0, "Millimeters (Autodetected)", 0.001f},
        {"feet", false, 5, "Feet", 0.3048f},
        {"Meters", true, 2, "Meters (Autodetected)", 1.0f}, // compared exactly: the label is no unit word
        {"furlongs", false, 2, "Meters", 1.0f},
        {"", false, 2, "Meters", 1.0f},
        {"miles", true, 7, "Miles (Autodetected)", 1609.34f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.word);
        units_probe_t dialog(nullptr, 1, 2, 3, c.word, c.detected);
        EXPECT_EQ(dialog.m_unitChoice->GetSelection(), c.selected);
        EXPECT_EQ(dialog.shown(), c.shown);
        // The check after this one looks at an item that is not selected: index 2 as a rule, or
        // index 3 when 2 is itself the selection.
        EXPECT_EQ(dialog.m_unitChoice->GetCount(), 8u);
        // only the selected item carries the suffix
        EXPECT_EQ(dialog.m_unitChoice->GetString(c.selected == 2 ? 3 : 2), c.selected == 2 ? "Kilometers" : "Meters");
        EXPECT_EQ(show_modal_with(dialog, [&] { click(dialog.m_okButton); }), wxID_OK);
        // The comparison is exact, so the dialog has to deliver the very float of the literal and
        // not a value calculated close to it.
        EXPECT_EQ(dialog.m_scale, c.scale);
    }
}

TEST(UnitsDialog, SizesShowSixDecimals)
{
    // 1.5, 20 and 0.25 are exact as floats, so the six decimals show no rounding noise.
    struct case_t {
        float x, y, z;
        const char* shown;
    } cases[] = {{0, 0, 0, "0.000000 x 0.000000 x 0.000000"}, {1.5f, 20, 0.25f, "1.500000 x 20.000000 x 0.250000"}};
    for (const case_t& c : cases) {
        units_probe_t dialog(nullptr, c.x, c.y, c.z, "meters", false);
        EXPECT_EQ(dialog.m_sizeText->GetLabel(), c.shown);
        EXPECT_EQ(dialog.GetTitle(), "Units");
    }
}

TEST(UnitsDialog, EscapeAndTheCloseBoxActAsOk)
{
    // the user changes the detected unit to miles: 1609.34, not 1609.344
    for (leave_t how : {leave_t::cancel_button, leave_t::escape, leave_t::close_box}) {
        SCOPED_TRACE(static_cast<int>(how));
        units_probe_t dialog(nullptr, 1, 1, 1, "millimeters", true);
        const int result = show_modal_with(dialog, [&] {
            // SetSelection sends no choice event, so the scale expected below can only come from
            // reading the selection as the dialog is left. Had the opening unit been kept, it
            // would be 0.001.
            dialog.m_unitChoice->SetSelection(7);
            leave(dialog, how, dialog.m_okButton); // no Cancel button: its place is taken by OK
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.m_scale, 1609.34f);
    }
}

// strings() reads the bound members and shown() the controls. Both go in the order of `values`, so
// one expected list serves for either.
struct create_instance_probe_t : CreateInstanceDialog {
    using CreateInstanceDialog::CreateInstanceDialog;
    using CreateInstanceDialogGUI::m_cancelButton;
    using CreateInstanceDialogGUI::m_fields;
    using CreateInstanceDialogGUI::m_okButton;
    std::vector<wxString> strings() const
    {
        std::vector<wxString> result;
        for (auto member : values)
            result.push_back(this->*member);
        return result;
    }
    std::vector<wxString> shown() const
    {
        std::vector<wxString> result;
        for (wxTextCtrl* field : m_fields)
            result.push_back(field->GetValue());
        return result;
    }
};

// Ones stand at 0 to 2 (the counts), 6 to 8 (the translation deltas) and 18 to 20 (the scales);
// the other places are zero.
const std::vector<wxString> instance_defaults = {"1", "1", "1", "0", "0", "0", "1", "1", "1", "0", "0",
                                                 "0", "0", "0", "0", "0", "0", "0", "1", "1", "1", "0"};

TEST(CreateInstanceDialog, AcceptedUnchangedGivesTheDefaultsInMemberOrder)
{
    create_instance_probe_t dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Create Instances");
    EXPECT_TRUE(dialog.HasFlag(wxCLIP_CHILDREN));
    std::vector<wxString> shown;
    // The controls are read inside the lambda because they receive the strings only as the dialog
    // opens.
    const int result = show_modal_with(dialog, [&] {
        shown = dialog.shown(); // the layout made the delta and scale fields with "0"
        click(dialog.m_okButton);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(shown, instance_defaults);
    EXPECT_EQ(dialog.strings(), instance_defaults);
    // Addresses are compared because many defaults are equal: two swapped members with the same
    // default would pass a comparison by value.
    EXPECT_EQ(&(dialog.*CreateInstanceDialogGUI::values[0]), &dialog.m_numX);
    EXPECT_EQ(&(dialog.*CreateInstanceDialogGUI::values[21]), &dialog.m_scaleVariance);
}

TEST(CreateInstanceDialog, TypedFieldsReturnAsTextForTheCallerToConvert)
{
    create_instance_probe_t dialog(nullptr);
    const int result = show_modal_with(dialog, [&] {
        // The field opens with its default "1", which would otherwise mix with the typed text.
        dialog.m_fields[0]->ChangeValue("");
        EXPECT_TRUE(type_into(dialog.m_fields[0], "2.5", "2.5")); // numeric: the caller's integer reading refuses it
        dialog.m_fields[21]->ChangeValue("");
        // The x is refused, while the sign, the point and the exponent letter pass, so seven keys
        // leave six characters.
        EXPECT_TRUE(type_into(dialog.m_fields[21], "-x0.5e1", "-0.5e1"));
        click(dialog.m_okButton);
    });
    EXPECT_EQ(result, wxID_OK);
    // Starting from the defaults also checks that the twenty fields left alone come back
    // unchanged.
    std::vector<wxString> expected = instance_defaults;
    expected[0] = "2.5";
    expected[21] = "-0.5e1";
    EXPECT_EQ(dialog.strings(), expected);
}

TEST(CreateInstanceDialog, CancelEscapeAndCloseBoxKeepTheDefaults)
{
    for (leave_t how : {leave_t::cancel_button, leave_t::escape, leave_t::close_box}) {
        SCOPED_TRACE(static_cast<int>(how));
        create_instance_probe_t dialog(nullptr);
        const int result = show_modal_with(dialog, [&] {
            // Field 3 is m_translationX, whose default is "0". If leaving copied the controls
            // back, the "7" would show up in the strings.
            dialog.m_fields[3]->ChangeValue("");
            EXPECT_TRUE(type_into(dialog.m_fields[3], "7", "7"));
            leave(dialog, how, dialog.m_cancelButton);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(dialog.strings(), instance_defaults);
    }
}

// m_notifyCheck needs no using-declaration here: the tests reach it as it is.
struct preferences_probe_t : PrefDlg {
    using PrefDlg::PrefDlg;
    using PrefDlgGUI::m_cancelButton;
    using PrefDlgGUI::m_okButton;
};

TEST(PrefDlg, BoxShowsNotify)
{
    // Only a stored bool decides the box. The int 0 and the text "false" both leave it ticked,
    // just as a missing entry does.
    struct case_t {
        const char* name;
        iface::any_map settings;
        bool ticked;
    } cases[] = {
        {"true", {{"notify", true}}, true},
        {"false", {{"notify", false}}, false},
        {"absent: the start-up default", {}, true},
        {"another type: the start-up default", {{"notify", 0}}, true},
        {"text: the start-up default", {{"notify", std::string("false")}}, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy is taken before the dialog sees the map. Comparing sizes afterwards reveals an
        // entry added or removed, for example a default written into the empty map.
        const iface::any_map before = c.settings;
        preferences_probe_t dialog(nullptr, c.settings);
        EXPECT_EQ(dialog.GetTitle(), "Preferences");
        EXPECT_EQ(dialog.m_notifyCheck->GetValue(), c.ticked);
        EXPECT_EQ(dialog.m_notifyCheck->GetLabel(), "Send anonymous statistical data");
        EXPECT_EQ(c.settings.size(), before.size());
    }
}

TEST(PrefDlg, OkReturnsTheBoxOthersCancel)
{
    const iface::any_map settings{{"notify", true}};
    // `how` counts only when `ok` is false, so its value in the first case has no effect.
    struct case_t {
        bool ok;
        leave_t how;
    } cases[] = {{true, leave_t::cancel_button},
                 {false, leave_t::cancel_button},
                 {false, leave_t::escape},
                 {false, leave_t::close_box}};
    for (const case_t& c : cases) {
        // OK is traced as -1, since 0 already stands for the Cancel button.
        SCOPED_TRACE(c.ok ? -1 : static_cast<int>(c.how));
        preferences_probe_t dialog(nullptr, settings);
        const int result = show_modal_with(dialog, [&] {
            click(dialog.m_notifyCheck);
            // The box opens ticked and the click clears it. Waiting for that keeps the dialog from
            // closing before the click has taken effect.
            EXPECT_TRUE(pump_until([&] { return !dialog.m_notifyCheck->GetValue(); }));
            if (c.ok)
                click(dialog.m_okButton);
            else
                leave(dialog, c.how, dialog.m_cancelButton);
        });
        EXPECT_EQ(result, c.ok ? wxID_OK : wxID_CANCEL);
        // The box stays cleared after a cancel too, so a caller must look at the result before it
        // uses the box.
        EXPECT_FALSE(dialog.m_notifyCheck->GetValue());
        EXPECT_TRUE(iface::any_map_get<bool>(settings, "notify")); // the dialog never writes the settings
    }
}

// Return in a dialog's text field, as on its other controls, acts as OK, in each of the dialogs: what the
// fields hold is taken.
TEST(Dialogs, ReturnActsAsOk)
{
    {
        // Each dialog has a block of its own, so its trace text and the dialog itself are gone
        // before the next one starts.
        SCOPED_TRACE("the custom resolution, Return in the height");
        resolution_probe_t dialog(nullptr);
        const int result = show_modal_with(dialog, [&] {
            EXPECT_TRUE(type_into(dialog.m_widthText, "640", "640"));
            EXPECT_TRUE(type_into(dialog.m_heightText, "480", "480"));
            // Typing left the focus in the height field, so Return is pressed there and not on a
            // button.
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.m_width.utf8_string(), "640");
        EXPECT_EQ(dialog.m_height.utf8_string(), "480");
    }
    {
        SCOPED_TRACE("the create instances, Return in the first field");
        create_instance_probe_t dialog(nullptr);
        const int result = show_modal_with(dialog, [&] {
            dialog.m_fields[0]->ChangeValue("");
            EXPECT_TRUE(type_into(dialog.m_fields[0], "3", "3"));
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        EXPECT_EQ(result, wxID_OK);
        // The string started as "1", so "3" shows that Return copied the fields back and did not
        // merely close the dialog.
        EXPECT_EQ(dialog.m_numX.utf8_string(), "3");
    }
    {
        SCOPED_TRACE("the units, Return on OK, which the importer gives the keyboard as the dialog shows");
        units_probe_t dialog(nullptr, 1, 1, 1, "feet", true);
        const int result = show_modal_with(dialog, [&] {
            dialog.m_okButton->SetFocus();
            // The focus change must be processed before the key is sent, or Return could reach
            // another control.
            testing::pump_events();
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.m_scale, 0.3048f);
    }
    {
        SCOPED_TRACE("the preferences, Return on the box");
        preferences_probe_t dialog(nullptr, iface::any_map{{"notify", true}});
        const int result = show_modal_with(dialog, [&] {
            // A check box has no text to accept, so this covers Return from a control that is
            // neither a text field nor a button.
            dialog.m_notifyCheck->SetFocus();
            testing::pump_events();
            wxUIActionSimulator().Char(WXK_RETURN);
        });
        EXPECT_EQ(result, wxID_OK);
    }
}

} // namespace
} // namespace dorevezuvi
