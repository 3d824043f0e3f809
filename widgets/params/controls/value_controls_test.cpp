// The value controls under the toolkit: each shows its value, an edit (typed keys, clicks, slider moves)
// commits the right value once, "no value" shows "-" and unreadable text is refused.
#include <gtest/gtest.h>

#include <cmath>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "widgets/params/controls/bool_control.h"
#include "widgets/params/controls/choice_control.h"
#include "widgets/params/controls/color_control.h"
#include "widgets/params/controls/float_vec_control.h"
#include "widgets/params/controls/numeric_control.h"
#include "widgets/params/controls/string_control.h"
#include "widgets/params/controls_creator.h"
#include "widgets/prompts/prompts.h"

namespace OstrandWidgets {
namespace {

using dorevezuvi::testing::move_mouse_to;
using dorevezuvi::testing::pump_events;
using dorevezuvi::testing::pump_until;
using dorevezuvi::testing::test_frame_t;

// Each call makes a new unit system from the table's entry, owned by the returned pointer, so two
// fixtures do not share one.
unit_system_ptr unit_system(const wchar_t* name)
{
    return unit_system_ptr(new kx::unit_system_t(kx::get_unit_table().at(name)));
}

// One control made through the type table, laid into a grid on a shown frame; commits are recorded.
struct control_fixture_t {
    // The frame is not shown here. Tests that click or type call frame.show() first, because
    // simulated input needs a window on the screen; tests that just set values or send events
    // straight to a control do without it.
    explicit control_fixture_t(const parameter_map& descriptor, unit_system_ptr units = {}, wxWindow* parent = nullptr)
        : frame(wxSize(900, 200))
    {
        host = parent ? parent : static_cast<wxWindow*>(frame.panel);
        grid = new wxGridBagSizer(0, 0);
        host->SetSizer(grid);
        control = create_descriptor_control(
            descriptor, [this](const std::string& bind) { commits.push_back({bind, control->value()}); }, {}, units, -1, "");
        control->create_controls(host, grid, PanelOptions(), 0, 0);
        host->Layout();
    }
    // Gives null when the type table made a control of another class, which is why many tests
    // assert on the result before using it.
    template <class Control>
    Control* as() const
    {
        return dynamic_cast<Control*>(control.get());
    }
    // Value must be the exact type held: a committed float asked for as double gives null. With no
    // commit, or one of another type, the test is marked as failed and a default Value comes back,
    // so the caller's comparison can still run.
    template <class Value>
    Value last() const
    {
        EXPECT_FALSE(commits.empty());
        const Value* value = commits.empty() ? nullptr : boost::any_cast<Value>(&commits.back().second);
        EXPECT_TRUE(value) << "committed value of another type";
        return value ? *value : Value();
    }
    // Finds windows that are items of the grid itself. One that sits in a nested sizer gives (-1,
    // -1), which the span test relies on.
    wxGBPosition cell(wxWindow* window) const
    {
        wxGBSizerItem* item = grid->FindItem(window);
        return item ? item->GetPos() : wxGBPosition(-1, -1);
    }
    // Members are destroyed in reverse order, so the commits and the control object go first and
    // the frame last.
    test_frame_t frame;
    wxWindow* host;
    wxGridBagSizer* grid;
    control_ptr control;
    std::vector<std::pair<std::string, boost::any>> commits;
};

void click(wxWindow* window)
{
    // Aims at the middle of the window, so a 24 by 24 button is hit at (12, 12). A failed ASSERT
    // here leaves this helper but not the calling test, which then fails at its own checks.
    ASSERT_TRUE(move_mouse_to(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2)));
    wxUIActionSimulator().MouseClick();
    // Lets the click's events reach their handlers before the caller looks at the result.
    pump_events();
}

// Replaces the field's text by typed keys and presses Enter.
void type_and_enter(wxTextCtrl* field, const char* keys)
{
    click(field);
    // Simulated keys go to whichever window has the focus, so typing has to wait until the field
    // has it.
    ASSERT_TRUE(pump_until([&] { return field->HasFocus(); }));
    // With everything selected, the first key replaces the old text instead of adding to it.
    field->SelectAll();
    wxUIActionSimulator simulator;
    simulator.Text(keys);
    // The keys arrive through the event queue one after another. Waiting for the full text keeps
    // Enter from committing half of it.
    ASSERT_TRUE(pump_until([&] { return field->GetValue() == keys; }));
    simulator.Char(WXK_RETURN);
    pump_events();
}

void choose(wxChoice* choice, int item)
{
    // SetSelection sends no event, so the one a user's choice would cause is built by hand. It is
    // processed before the function returns, which needs neither a shown frame nor a wait.
    choice->SetSelection(item);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(item);
    choice->ProcessWindowEvent(event);
}

void move_slider(wxSlider* slider, int position)
{
    // As with the choice, SetValue alone tells nobody, so the event is sent too. The position is
    // in slider steps, of which the controls use 0 to 100, not in the value's unit.
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(position);
    slider->ProcessWindowEvent(event);
}

// The three entries set here replace any of the same name in extra. The type has to match a key of
// the type table, and "n" is the bind that commits report.
parameter_map numeric(const char* type, parameter_map extra = {})
{
    extra["type"] = std::string(type);
    extra["bind"] = std::string("n");
    extra["name"] = std::wstring(L"Number");
    return extra;
}

TEST(NumericControls, TypedNumbersAreClampedShownAndCommittedOnce)
{
    control_fixture_t f(numeric("float", {{"min", 0.0f}, {"max", 10.0f}, {"control_type", std::string("slider")}}));
    ASSERT_TRUE(f.frame.show());
    auto* control = f.as<FloatDescriptorGUI>();
    ASSERT_TRUE(control && control->slider());
    control->set_value(2.5f);
    EXPECT_EQ(control->field()->GetValue(), "2.50");
    // 2.5 is a quarter of the range 0 to 10, hence step 25 of 100.
    EXPECT_EQ(control->slider()->GetValue(), 25);
    EXPECT_EQ(f.cell(control->slider()), wxGBPosition(1, 1)); // under the field

    // 12 is above the maximum and becomes 10, in the text, on the slider and in the commit.
    // Rewriting the field and moving the slider must not report again, so one commit is expected.
    type_and_enter(control->field(), "12");
    EXPECT_EQ(control->field()->GetValue(), "10.00");
    EXPECT_EQ(control->slider()->GetValue(), 100);
    ASSERT_EQ(f.commits.size(), 1u);
    EXPECT_EQ(f.commits[0].first, "n");
    EXPECT_EQ(f.last<float>(), 10.0f);

    // unreadable or non-finite text keeps nothing of itself: the default comes back, shown and committed
    for (const char* typed : {"nan", "inf", "1e999"}) {
        // Starting from 4 proves that the control itself puts 0.00 there, and clearing the commits
        // keeps last() from reading the previous round. The text 1e999 is too large for a
        // floating-point number and reads as infinity.
        control->set_value(4.0f);
        f.commits.clear();
        type_and_enter(control->field(), typed);
        EXPECT_EQ(control->field()->GetValue(), "0.00") << typed;
        EXPECT_EQ(f.last<float>(), 0.0f) << typed;
    }
}

TEST(NumericControls, IntFormatsTruncatesAndShowsNoValue)
{
    // The format pads to three digits, so 7 is shown as 007 and the missing default, 0, as 000.
    control_fixture_t f(numeric("int", {{"format", std::wstring(L"%03i")}}));
    ASSERT_TRUE(f.frame.show());
    auto* control = f.as<IntDescriptorGUI>();
    ASSERT_TRUE(control);
    control->set_value(7);
    EXPECT_EQ(control->field()->GetValue(), "007");
    // The fraction is cut off, not rounded: 7.9 gives 7. A commit is expected even though the
    // value was 7 before, since last() needs one.
    type_and_enter(control->field(), "7.9");
    EXPECT_EQ(control->field()->GetValue(), "007");
    EXPECT_EQ(f.last<int>(), 7);
    // The largest int stands for "no value" and is shown as a dash, not as a number.
    control->set_value(2147483647);
    EXPECT_EQ(control->field()->GetValue(), "-");
    control->set_value(std::string("not a number")); // a host value of another type gives the default
    EXPECT_EQ(control->field()->GetValue(), "000");
}

TEST(NumericControls, NoValueMarkersAndSliderSteps)
{
    control_fixture_t f(numeric("float", {{"min", 1.0f}, {"max", 3.0f}, {"control_type", std::string("slider")}}));
    auto* control = f.as<FloatDescriptorGUI>();
    // The largest float is the "no value" mark for this type. It has to be recognised before the
    // limits apply, or it would be clamped to 3 and shown as 3.00. The slider then rests at its
    // start.
    control->set_value(3.4028235e38f);
    EXPECT_EQ(control->field()->GetValue(), "-");
    EXPECT_EQ(control->slider()->GetValue(), 0);
    // Step 50 of 100 in the range 1 to 3 is 1 + 0.5 * 2 = 2.
    move_slider(control->slider(), 50);
    EXPECT_EQ(control->field()->GetValue(), "2.00");
    EXPECT_EQ(f.last<float>(), 2.0f);

    // With min equal to max the range has no width, and working out a slider step would divide by
    // zero. The slider is expected to stay at 0, and step 70 to give 2 + 0.7 * 0 = 2.
    control_fixture_t empty_range(numeric("double", {{"min", 2.0}, {"max", 2.0}, {"control_type", std::string("slider")}}));
    auto* flat = empty_range.as<DoubleDescriptorGUI>();
    flat->set_value(5.0);
    EXPECT_EQ(flat->field()->GetValue(), "2.00");
    EXPECT_EQ(flat->slider()->GetValue(), 0);
    move_slider(flat->slider(), 70);
    EXPECT_EQ(empty_range.last<double>(), 2.0);
    // A double has a mark of its own, the largest double, and it too escapes the clamp to 2.
    flat->set_value(1.7976931348623157e308);
    EXPECT_EQ(flat->field()->GetValue(), "-");
}

TEST(NumericControls, UnitsShowInTheSystemAndCommitInSI)
{
    // In the US row 100 °C is shown as 100 * 9 / 5 + 32 = 212, and a typed 32 goes back as (32 -
    // 32) * 5 / 9 = 0. The committed number stays in °C whatever the system shows.
    struct unit_case {
        const wchar_t* system;
        const char* label;
        const char* shown;  // 100 °C
        const char* typed;
        float committed;
    } cases[] = {
        {L"SI", "°C", "100.00", "20", 20.0f},
        {L"US", "F", "212.00", "32", 0.0f},
    };
    for (const unit_case& c : cases) {
        // The descriptor names °C in both rounds; the unit system alone decides on the label and
        // the conversion.
        control_fixture_t f(numeric("float", {{"unit", std::wstring(L"°C")}}), unit_system(c.system));
        ASSERT_TRUE(f.frame.show());
        auto* control = f.as<FloatDescriptorGUI>();
        control->set_value(100.0f);
        ASSERT_TRUE(control->unit_label());
        EXPECT_EQ(control->unit_label()->GetLabel(), wxString::FromUTF8(c.label));
        EXPECT_EQ(control->field()->GetValue(), c.shown);
        EXPECT_EQ(f.cell(control->unit_label()), wxGBPosition(0, 2));
        type_and_enter(control->field(), c.typed);
        // Compared with a tolerance, because the way through another unit can leave a rounding
        // error in a float.
        EXPECT_NEAR(f.last<float>(), c.committed, 1e-4f);
    }
}

TEST(NumericControls, CallbackButtonFollowsTheUnitLabel)
{
    control_fixture_t f(numeric("float", {{"unit", std::wstring(L"cm")}, {"callback_button", std::wstring(L"Pick")}}));
    auto* control = f.as<FloatDescriptorGUI>();
    wxWindow* button = nullptr;
    // The button is looked up by its label among the host's children, and its cell is then checked
    // like that of the other windows.
    for (wxWindow* child : f.host->GetChildren())
        if (child->GetLabel() == "Pick")
            button = child;
    ASSERT_TRUE(button);
    // The row reads name, field, unit label, button in columns 0 to 3, which makes the four
    // columns that cols_used reports.
    EXPECT_EQ(f.cell(control->unit_label()), wxGBPosition(0, 2));
    EXPECT_EQ(f.cell(button), wxGBPosition(0, 3));
    EXPECT_EQ(control->cols_used(), 4);
}

TEST(NumericControls, EnterInADialogCommitsAndGoesOnToOk)
{
    test_frame_t owner(wxSize(100, 100));
    // Enter has a second meaning in a dialog, where it presses the default button, so this test
    // builds a real dialog instead of using the fixture's frame.
    auto* dialog = new wxDialog(owner.frame, wxID_ANY, "Numbers");
    auto* page = new wxPanel(dialog);
    auto* ok = new wxButton(dialog, wxID_OK, "OK");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(page, 1, wxEXPAND);
    column->Add(ok);
    dialog->SetSizer(column);
    std::vector<float> commits;
    // The lambda refers to control by reference and is first called by a commit, after this
    // assignment has finished.
    control_ptr control = create_descriptor_control(
        numeric("float"), [&](const std::string&) { commits.push_back(boost::any_cast<float>(control->value())); }, {}, {}, -1, "");
    auto* grid = new wxGridBagSizer(0, 0);
    page->SetSizer(grid);
    control->create_controls(page, grid, PanelOptions(), 0, 0);
    control->set_value(1.0f);
    dialog->SetSize(400, 200);
    dialog->Layout();
    dialog->Show();
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    auto* field = dynamic_cast<FloatDescriptorGUI*>(control.get())->field();
    bool ok_focused = false;
    // Records that the focus reached OK. Skip passes the event on, so the button still does its
    // own focus handling.
    ok->Bind(wxEVT_SET_FOCUS, [&](wxFocusEvent& event) {
        ok_focused = true;
        event.Skip();
    });
    type_and_enter(field, "3");
    // the value is committed as the focus moves to OK, and Enter then goes on to end the dialog with OK
    EXPECT_TRUE(pump_until([&] { return ok_focused && !dialog->IsShown(); }));
    // Comparing the whole list shows two things: set_value(1.0f) reported nothing, and Enter
    // together with the loss of focus made one commit, not two.
    EXPECT_EQ(commits, std::vector<float>{3.0f});
    // Destroy only queues a top-level window for deletion. Pumping events lets it go while the
    // control and the commit list, which its handlers may use, still exist.
    dialog->Destroy();
    pump_events();
}

TEST(StringControls, ChoicesFillTheFieldAndCommitWideText)
{
    control_fixture_t f({{"type", std::string("string")}, {"bind", std::string("s")}, {"name", std::string("Text")},
                         {"choices", std::vector<std::wstring>{L"a", L"b"}}});
    auto* control = f.as<StringDescriptorGUI>();
    ASSERT_TRUE(control && control->choice());
    // The two choices come after a prompt at index 0, so "a" is item 1 and "b" is item 2.
    ASSERT_EQ(control->choice()->GetCount(), 3u);
    EXPECT_EQ(control->choice()->GetString(0), "Choose...");
    // Narrow text is read as UTF-8: the two bytes C2 B0 are one degree sign in the field.
    control->set_value(std::string("narrow \xC2\xB0"));
    EXPECT_EQ(control->field()->GetValue(), wxString::FromUTF8("narrow \xC2\xB0"));
    choose(control->choice(), 2);
    EXPECT_EQ(control->field()->GetValue(), "b");
    EXPECT_EQ(f.last<std::wstring>(), L"b");
    // The prompt is no choice. Picking it leaves the text at "b" and the count at the single
    // commit made before.
    choose(control->choice(), 0);
    EXPECT_EQ(f.commits.size(), 1u);
    EXPECT_EQ(control->field()->GetValue(), "b");
}

TEST(StringControls, CommitsOnEnterOnlyWhenTheTextChanged)
{
    control_fixture_t f({{"type", std::string("string")}, {"bind", std::string("s")}, {"name", std::string("Text")}});
    ASSERT_TRUE(f.frame.show());
    auto* control = f.as<StringDescriptorGUI>();
    control->set_value(std::wstring(L"same"));
    // The same text is typed over itself, so Enter finds it equal to the value and reports
    // nothing. The next call, with other text, shows that Enter does commit.
    type_and_enter(control->field(), "same");
    EXPECT_TRUE(f.commits.empty());
    type_and_enter(control->field(), "other");
    EXPECT_EQ(f.last<std::wstring>(), L"other");
    control->set_value(3.5f); // no "default": an empty text
    EXPECT_EQ(control->field()->GetValue(), "");
}

TEST(StringControls, SpanReadOnlyAndUpdateOnText)
{
    // The span is given as rows, then columns: (2, 3) takes two rows and three columns.
    control_fixture_t spanned({{"type", std::string("string")}, {"bind", std::string("s")}, {"name", std::string("Text")},
                               {"span", kx::math::vec2<int>(2, 3)}});
    auto* boxed = spanned.as<StringDescriptorGUI>();
    EXPECT_EQ(boxed->rows_used(), 2);
    EXPECT_EQ(boxed->cols_used(), 3);
    EXPECT_EQ(spanned.cell(boxed->field()), wxGBPosition(-1, -1)); // in the row box, not a grid cell of its own
    EXPECT_EQ(boxed->field()->GetContainingSizer(), boxed->label()->GetContainingSizer());

    // Read-only locks the field and the choice list, but the callback button stays usable, as the
    // loop below checks.
    control_fixture_t read_only({{"type", std::string("string")}, {"bind", std::string("s")}, {"read_only", true},
                                 {"choices", std::vector<std::wstring>{L"a"}}, {"callback_button", std::wstring(L"More")}});
    auto* fixed = read_only.as<StringDescriptorGUI>();
    EXPECT_FALSE(fixed->field()->IsEditable());
    EXPECT_FALSE(fixed->choice()->IsEnabled());
    EXPECT_EQ(read_only.cell(fixed->field()), wxGBPosition(0, 0)); // no name: the field takes the start column
    for (wxWindow* child : read_only.host->GetChildren()) {
        if (child->GetLabel() == "More") {
            EXPECT_TRUE(child->IsEnabled());
        }
    }

    control_fixture_t live({{"type", std::string("string")}, {"bind", std::string("s")}, {"update_on_text", true}});
    ASSERT_TRUE(live.frame.show());
    auto* field = live.as<StringDescriptorGUI>()->field();
    click(field);
    ASSERT_TRUE(pump_until([&] { return field->HasFocus(); }));
    // Each key commits in this mode: first "a", then "ab". The wait is therefore for two commits,
    // and the last one holds the whole text.
    wxUIActionSimulator().Text("ab");
    ASSERT_TRUE(pump_until([&] { return live.commits.size() == 2; }));
    EXPECT_EQ(live.last<std::wstring>(), L"ab");

    // numeric fields ignore it: only Enter or leaving the field commits
    control_fixture_t number(numeric("float", {{"update_on_text", true}}));
    ASSERT_TRUE(number.frame.show());
    // Two keys and Enter would give more than one commit if typing counted here.
    type_and_enter(number.as<FloatDescriptorGUI>()->field(), "12");
    EXPECT_EQ(number.commits.size(), 1u);
}

TEST(FileControls, BrowseAndClearGoThroughTheDialogFunctions)
{
    std::vector<std::string> asked;
    dorevezuvi::file_dialog_options options;
    // Replaces the real dialog with a function that answers at once, so no modal window blocks the
    // test. The setter returns the previous function, kept for the end. The lambdas refer to local
    // variables and must be taken out again before those go.
    auto previous_file = dorevezuvi::set_file_chooser([&](const std::string& title, const std::string& wildcard, bool save,
                                                          const dorevezuvi::file_dialog_options& given) {
        // Adds "|save" for a save dialog. The expected text has no such ending, so the comparison
        // also proves that an open dialog was asked for.
        asked.push_back(title + "|" + wildcard + (save ? "|save" : ""));
        options = given;
        return dorevezuvi::file_choice{"/tmp/a file.txt", 0};
    });
    auto previous_folder = dorevezuvi::set_folder_dialog([&](const std::string& title) {
        asked.push_back(title);
        return std::string("/tmp/folder");
    });
    struct file_case {
        const char* control_type;
        const char* asked;
        const char* chosen;
    } cases[] = {
        {"", "Select a file|all files (*.*)|*", "/tmp/a file.txt"},
        {"folder", "Select a directory", "/tmp/folder"},
    };
    for (const file_case& c : cases) {
        asked.clear();
        control_fixture_t f({{"type", std::string("file")}, {"bind", std::string("path")}, {"name", std::string("Path")},
                             {"control_type", std::string(c.control_type)}});
        ASSERT_TRUE(f.frame.show());
        auto* control = f.as<FileDescriptorGUI>();
        ASSERT_TRUE(control && control->browse_button() && control->clear_button());
        EXPECT_EQ(f.cell(control->browse_button()), wxGBPosition(0, 3));
        EXPECT_EQ(f.cell(control->clear_button()), wxGBPosition(0, 4));
        // Set to the opposite of what is expected, so the checks below pass only if the chooser
        // was really given new options.
        options = {nullptr, true};
        click(control->browse_button());
        ASSERT_TRUE(pump_until([&] { return !f.commits.empty(); }));
        EXPECT_EQ(asked, std::vector<std::string>{c.asked});
        // An empty control type means a file. The folder dialog receives nothing but a title, so
        // it has no options to check.
        if (!*c.control_type) {
            // over the window of the button, and open to a file that is yet to be written
            EXPECT_EQ(options.parent, control->browse_button()->GetParent());
            EXPECT_FALSE(options.must_exist);
        }
        EXPECT_EQ(control->field()->GetValue(), c.chosen);
        EXPECT_EQ(f.last<std::wstring>(), wxString(c.chosen).ToStdWstring());
        click(control->clear_button());
        // The second commit is the clearing. The first, from browsing, is still in the list, hence
        // a count of two.
        ASSERT_TRUE(pump_until([&] { return f.commits.size() == 2; }));
        EXPECT_EQ(f.last<std::wstring>(), L"");
    }
    // Puts the earlier functions back, as other tests in the same process share them.
    dorevezuvi::set_file_chooser(previous_file);
    dorevezuvi::set_folder_dialog(previous_folder);

    // Here read-only also disables the two buttons, because both would change the text. That
    // differs from the callback button of a string control, which stays enabled.
    control_fixture_t read_only({{"type", std::string("file")}, {"bind", std::string("path")}, {"read_only", true}});
    auto* control = read_only.as<FileDescriptorGUI>();
    EXPECT_FALSE(control->browse_button()->IsEnabled());
    EXPECT_FALSE(control->clear_button()->IsEnabled());
    EXPECT_FALSE(control->field()->IsEditable());
}

TEST(FileControls, EveryFileWildcardBecomesAStar)
{
    // Only patterns change, not descriptions. In the second case the parts between the bars
    // alternate: "*.png;*.*" becomes "*.png;*", while "Any (*.*)" keeps its text. As a plain glob,
    // *.* would miss names without a dot.
    struct wildcard_case {
        const char* given;
        const char* used;
    } cases[] = {
        {"all files (*.*)|*.*", "all files (*.*)|*"},
        {"Images|*.png;*.*|Any (*.*)|*.*", "Images|*.png;*|Any (*.*)|*"},
        {"Text|*.txt", "Text|*.txt"},
        {"", ""},
    };
    for (const wildcard_case& c : cases)
        EXPECT_EQ(file_dialog_wildcard(c.given), c.used);
}

TEST(BoolControl, ClickCommitsAndWrongTypesTakeTheDefault)
{
    control_fixture_t f({{"type", std::string("bool")}, {"bind", std::string("on")}, {"name", std::string("On")}});
    ASSERT_TRUE(f.frame.show());
    auto* control = f.as<BoolDescriptorGUI>();
    ASSERT_TRUE(control);
    // Starts unticked, so the click must turn the box on and the committed value must be true.
    control->set_value(false);
    click(control->check_box());
    ASSERT_TRUE(pump_until([&] { return !f.commits.empty(); }));
    EXPECT_TRUE(f.last<bool>());
    control->set_value(1); // an int is no bool: the (missing) default clears the box
    EXPECT_FALSE(control->check_box()->GetValue());
    EXPECT_EQ(f.cell(control->check_box()), wxGBPosition(0, 1));

    control_fixture_t unnamed({{"type", std::string("bool")}, {"bind", std::string("on")}, {"read_only", true}});
    auto* read_only = unnamed.as<BoolDescriptorGUI>();
    // Without a name the box still stands in column 1, whereas a string field moves to column 0.
    EXPECT_EQ(unnamed.cell(read_only->check_box()), wxGBPosition(0, 1));
    EXPECT_FALSE(read_only->check_box()->IsEnabled());
    // Read-only stops the user, not the program: a value set from code is still shown.
    read_only->set_value(true);
    EXPECT_TRUE(read_only->check_box()->GetValue());
}

TEST(FloatVecControls, ComponentsHaveTheirOwnBoundsAndCommitTheVector)
{
    // The limits are vectors here, one bound for each component.
    control_fixture_t f({{"type", std::string("vec3")}, {"bind", std::string("v")}, {"name", std::string("Position")},
                         {"min", kx::math::vec3<float>(0, 0, 0)}, {"max", kx::math::vec3<float>(1, 1, 1)}});
    ASSERT_TRUE(f.frame.show());
    auto* control = f.as<FloatVec3DescriptorGUI>();
    ASSERT_TRUE(control);
    ASSERT_EQ(control->components().size(), 3u);
    EXPECT_EQ(control->cols_used(), 4);
    control->set_value(kx::math::vec3<float>(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(control->components()[1]->field()->GetValue(), "0.50");
    EXPECT_EQ(control->components()[2]->label()->GetLabel(), "Z");
    // 2 exceeds the maximum of the third component and becomes 1. The commit carries the vector's
    // own bind "v" and the whole vector, with the other two components as they were set.
    type_and_enter(control->components()[2]->field(), "2");
    EXPECT_EQ(control->components()[2]->field()->GetValue(), "1.00");
    ASSERT_EQ(f.commits.size(), 1u);
    EXPECT_EQ(f.commits[0].first, "v");
    EXPECT_EQ(f.last<kx::math::vec3<float>>(), kx::math::vec3<float>(0.25f, 0.5f, 1.0f));

    control_fixture_t compact({{"type", std::string("vec2")}, {"bind", std::string("p")}, {"compact", true}, {"min", 0.0f},
                               {"default", kx::math::vec2<float>(3, 4)}});
    auto* pair = compact.as<FloatVec2DescriptorGUI>();
    EXPECT_EQ(pair->cols_used(), 2);
    // A value of another type gives way to the default (3, 4), so the first field shows 3.00.
    pair->set_value(std::string("wrong type"));
    EXPECT_EQ(pair->components()[0]->field()->GetValue(), "3.00");
    pair->set_value(kx::math::vec2<float>(-5, 6)); // a single "min" bounds every component
    EXPECT_EQ(pair->components()[0]->field()->GetValue(), "0.00");

    // "point2" yields the same control class as "vec2". Every component gets a unit label, and 0.5
    // is shown as 50.0 in cm, a factor of 100, with the one decimal the format asks for.
    control_fixture_t with_unit({{"type", std::string("point2")}, {"bind", std::string("p")}, {"unit", std::wstring(L"cm")},
                                 {"format", std::wstring(L"%.1f")}},
                                unit_system(L"SI"));
    auto* point = with_unit.as<FloatVec2DescriptorGUI>();
    ASSERT_TRUE(point);
    EXPECT_EQ(point->cols_used(), 3);
    point->set_value(kx::math::vec2<float>(0.5f, 0.25f));
    for (const auto& component : point->components())
        EXPECT_TRUE(component->unit_label() && component->unit_label()->GetLabel() == "cm");
    EXPECT_EQ(point->components()[0]->field()->GetValue(), "50.0");
    EXPECT_EQ(point->components()[1]->field()->GetValue(), "25.0");
}

// The swatch's colour as painted into its bitmap.
wxColour swatch_pixel(ColorDescriptorGUI* control)
{
    // A single pixel, 4 in from the left and from the top, stands for the whole swatch.
    const wxImage image = control->swatch()->swatch().ConvertToImage();
    return wxColour(image.GetRed(4, 4), image.GetGreen(4, 4), image.GetBlue(4, 4));
}

TEST(ColourControls, SwatchShowsTheColourAndTheDialogCommitsIt)
{
    int asked = 0;
    wxColour answer(10, 20, 30);
    bool accept = true;
    auto previous = set_colour_chooser([&](wxWindow*, wxColour& colour) {
        ++asked;
        colour = answer;
        return accept;
    });
    control_fixture_t f({{"type", std::string("color")}, {"bind", std::string("c")}, {"name", std::string("Colour")}});
    ASSERT_TRUE(f.frame.show());
    auto* control = f.as<ColorDescriptorGUI>();
    ASSERT_TRUE(control && control->swatch());
    control->set_value(kx::math::vec4<float>(0.5f, 0.25f, 1.0f, 0.3f));
    // Each part is scaled to a byte and rounded: 0.5 * 255 = 127.5 becomes 128, and 0.25 * 255 =
    // 63.75 becomes 64.
    EXPECT_EQ(swatch_pixel(control), wxColour(128, 64, 255));
    // For painting, a NaN counts as 0, 7 is cut to 1 and -1 to 0, which gives pure green.
    control->set_value(kx::math::vec4<float>(NAN, 7.0f, -1.0f, 0));
    EXPECT_EQ(swatch_pixel(control), wxColour(0, 255, 0));
    const auto kept = boost::any_cast<kx::math::vec4<float>>(control->value());
    // NaN is not equal even to itself, so comparing whole vectors would fail here; the parts are
    // tested one by one.
    EXPECT_TRUE(std::isnan(kept.x) && kept.y == 7.0f && kept.z == -1.0f) << "only the swatch is clamped";

    click(control->swatch());
    ASSERT_TRUE(pump_until([&] { return !f.commits.empty(); }));
    // The chosen bytes are divided by 255, and alpha becomes 1 although the value set before had
    // 0.
    EXPECT_EQ(f.last<kx::math::vec4<float>>(), kx::math::vec4<float>(10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f));
    EXPECT_EQ(swatch_pixel(control), answer);

    accept = false; // cancelled: swatch, value and commits untouched
    answer = wxColour(200, 0, 0);
    click(control->swatch());
    // Waits until the dialog was asked a second time. Without that, finding no new commit could
    // just mean that the click had not been handled yet.
    pump_until([&] { return asked == 2; });
    EXPECT_EQ(f.commits.size(), 1u);
    EXPECT_EQ(swatch_pixel(control), wxColour(10, 20, 30));

    control->set_value(1.5f); // another type, no default: black
    EXPECT_EQ(swatch_pixel(control), wxColour(0, 0, 0));
    EXPECT_EQ(boost::any_cast<kx::math::vec4<float>>(control->value()), kx::math::vec4<float>(0, 0, 0, 0));

    control_fixture_t read_only({{"type", std::string("color")}, {"bind", std::string("c")}, {"read_only", true}});
    ASSERT_TRUE(read_only.frame.show());
    asked = 0;
    click(read_only.as<ColorDescriptorGUI>()->swatch());
    pump_events();
    EXPECT_EQ(asked, 0);
    set_colour_chooser(previous);
}

TEST(ColourControls, GainedColourPairsTheColourWithItsGain)
{
    auto previous = set_colour_chooser([](wxWindow*, wxColour& colour) {
        colour = wxColour(255, 0, 51);
        return true;
    });
    control_fixture_t f({{"type", std::string("gained_color")}, {"bind", std::string("g")}, {"name", std::string("Tint")}});
    auto* control = f.as<GainedColorDescriptorGUI>();
    ASSERT_TRUE(control);
    // An empty value gives the starting pair: a colour of all zeros and a gain of 1, so that the
    // gain changes nothing.
    control->set_value(boost::any());
    const auto shown = boost::any_cast<gained_colour>(control->value());
    EXPECT_EQ(shown.first, kx::math::vec4<float>(0, 0, 0, 0));
    EXPECT_EQ(shown.second, 1.0f);
    EXPECT_EQ(control->gain_gui()->field()->GetValue(), "1.00");
    EXPECT_EQ(control->gain_gui()->label()->GetLabel(), "Gain");
    EXPECT_EQ(control->cols_used(), 4);

    // Calls the control's own function instead of clicking the swatch, so this frame need not be
    // shown.
    control->choose_colour();
    const auto chosen = f.last<gained_colour>();
    // The byte 51 gives 51 / 255 = 0.2. The gain checked next must survive the change of colour.
    EXPECT_EQ(chosen.first, kx::math::vec4<float>(1.0f, 0, 0.2f, 1.0f)); // alpha 1 even from a value with 0
    EXPECT_EQ(chosen.second, 1.0f);
    set_colour_chooser(previous);
}

TEST(ColourControls, BlackbodyPaintsTheTemperatureInKelvin)
{
    // US units are passed on purpose: the temperature is expected to stay in kelvin and not to be
    // converted.
    control_fixture_t f({{"type", std::string("blackbody")}, {"bind", std::string("b")}, {"name", std::string("Light")}},
                        unit_system(L"US"));
    ASSERT_TRUE(f.frame.show());
    auto* control = f.as<BlackbodyDescriptorGUI>();
    ASSERT_TRUE(control);
    control->set_value(boost::any());
    EXPECT_EQ(boost::any_cast<temperature_and_gain>(control->value()), temperature_and_gain(6500.0f, 1.0f));
    EXPECT_EQ(swatch_pixel(control), wxColour(255, 251, 255));
    EXPECT_EQ(control->temperature_gui()->field()->GetValue(), "6500.00"); // kelvin, unchanged in US
    EXPECT_EQ(control->temperature_gui()->unit_label()->GetLabel(), "K");

    // The swatch takes the colour for 1667, as far down as the painting goes, while the committed
    // temperature remains the typed 1000. Only the painting is limited.
    type_and_enter(control->temperature_gui()->field(), "1000");
    const rgb_bytes lowest = blackbody_colour(1667);
    EXPECT_EQ(swatch_pixel(control), wxColour(lowest[0], lowest[1], lowest[2]));
    EXPECT_EQ(f.last<temperature_and_gain>(), temperature_and_gain(1000.0f, 1.0f));
    // A change of the gain commits the pair, with the temperature typed before still in it.
    type_and_enter(control->gain_gui()->field(), "2.5");
    EXPECT_EQ(f.last<temperature_and_gain>(), temperature_and_gain(1000.0f, 2.5f));
}

TEST(ChoiceControls, KeysSelectEntriesAndUserChoicesCommitKeys)
{
    // Two labels share the key "hi". Setting that key selects the first of them, index 1, so the
    // order of the entries matters.
    const choice_list entries = {{L"Low", "lo"}, {L"High", "hi"}, {L"Again", "hi"}};
    control_fixture_t f({{"type", std::string("choice")}, {"bind", std::string("q")}, {"choices", entries},
                         {"default", std::string("lo")}});
    auto* control = f.as<ChoiceDescriptorGUI>();
    ASSERT_TRUE(control && control->choice());
    EXPECT_EQ(f.cell(control->choice()), wxGBPosition(0, 1)); // no label: the list keeps its column
    control->set_value(std::string("hi"));
    EXPECT_EQ(control->choice()->GetSelection(), 1);
    // What is committed is the key "lo", not the label "Low".
    choose(control->choice(), 0);
    EXPECT_EQ(f.last<std::string>(), "lo");
    // A value that is no string falls back on the default key "lo", and so on its label.
    control->set_value(2.0f);
    EXPECT_EQ(control->choice()->GetStringSelection(), "Low");
    // A string that matches no key leaves the list without a selection, yet the value is kept, so
    // merely showing it does not lose it.
    control->set_value(std::string("none of them"));
    EXPECT_EQ(control->choice()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(boost::any_cast<std::string>(control->value()), "none of them");
}

TEST(ChoiceControls, SeparatorSpansColumnsAndHasNoValue)
{
    // The span is one row by four columns, and the line's grid item is expected to cover all four.
    control_fixture_t f({{"type", std::string("separator")}, {"span", kx::math::vec2<int>(1, 4)}});
    auto* control = f.as<SeparatorDescriptorGUI>();
    ASSERT_TRUE(control && control->line());
    EXPECT_EQ(control->cols_used(), 4);
    EXPECT_EQ(f.grid->FindItem(control->line())->GetSpan(), wxGBSpan(1, 4));
    EXPECT_EQ(f.grid->FindItem(control->line())->GetBorder(), 10);
    // A separator ignores a value set on it and still reports an empty one.
    control->set_value(3.0f);
    EXPECT_TRUE(control->value().empty());
}

} // namespace
} // namespace OstrandWidgets
