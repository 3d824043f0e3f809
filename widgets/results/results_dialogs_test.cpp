// The results parameters under the toolkit: their buttons in a panel, the dialogs they open (with a click,
// pages and the step slider changed through the X server), which controls each kind of record shows, and
// values of other types.
#include "widgets/results/ostra_hc2d_dynamic_lag_results_dlg.h"
#include "widgets/results/ostra_section_lines_results_dlg.h"
#include "widgets/results/results_controls.h"

#include "app/application/gui_testing.h"
#include "widgets/kx/text_codec.h"
#include "widgets/kx/text_ring.h"
#include "widgets/params/ostra_params_panel.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/eventfilter.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace OstrandWidgets {
namespace {

using namespace dorevezuvi::testing;
namespace hc = kx::heat_conduction_2d;

class PlainTexts : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The converter decodes the text as UTF-8 and writes the result into the slot it is given.
        kx::text_ring().converter = [](const char* text, std::wstring& slot) { slot = kx::utf8_to_wide(text); };
    }
};
// Registration happens during static initialization, so SetUp runs before the first test. The
// framework owns the environment and deletes it, and the variable exists only to make the call.
const auto* const plain_texts = ::testing::AddGlobalTestEnvironment(new PlainTexts);

void click(wxWindow* window, wxPoint at = wxDefaultPosition)
{
    // Without a position the click goes to the middle of the client area: a window of 100 by 30 is
    // clicked at (50, 15).
    if (at == wxDefaultPosition)
        at = wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2);
    // A failed assertion returns from this function only, and the calling test goes on.
    ASSERT_TRUE(move_mouse_to(window, at));
    wxUIActionSimulator().MouseClick();
    // The simulated click arrives as an ordinary event, so the queue has to be worked off before
    // its effect can be seen.
    pump_events();
}

// Runs the actions on the first dialog of the type that a control opens by itself, inside its modal loop,
// then ends it.
template <class Dialog>
class when_opened_t : public wxEventFilter {
public:
    explicit when_opened_t(std::function<void(Dialog&)> actions) : actions_(std::move(actions))
    {
        // Filters see the events of the whole application, so a dialog can be caught without the
        // test holding a pointer to it. The object must therefore exist before the click that
        // opens the dialog.
        wxEvtHandler::AddFilter(this);
    }
    // The toolkit keeps a plain pointer to the filter, so it has to be taken out before the object
    // goes.
    ~when_opened_t() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // Events from other windows, or without an object, give null here and pass by.
        auto* dialog = dynamic_cast<Dialog*>(event.GetEventObject());
        if (dialog && !seen_) {
            // The flag is set before the call is queued, since a dialog sends many events and each
            // would otherwise queue another run.
            seen_ = true;
            // The first event may come before the modal loop has started, when EndModal would be
            // too early. Queued, the run waits until events are dispatched.
            dialog->CallAfter([this, dialog] { run(*dialog); });
        }
        // The filter only watches; the event goes on to its normal handlers.
        return Event_Skip;
    }
    // Set only after the actions have returned, so tests can wait on it to know that the dialog
    // was handled.
    bool ran = false;

private:
    void run(Dialog& dialog)
    {
        // The failure is recorded without leaving the function. EndModal below must be reached in
        // any case, or the modal loop would hold up the test for good.
        if (!pump_until([&] { return dialog.IsShownOnScreen(); }))
            ADD_FAILURE() << "the dialog did not appear";
        // An ASSERT that fails inside the actions leaves only their lambda, so the dialog is still
        // ended.
        actions_(dialog);
        ran = true;
        dialog.EndModal(wxID_OK);
    }
    std::function<void(Dialog&)> actions_;
    bool seen_ = false;
};

// Runs the actions once the dialog that `open` shows is on the screen, then ends it.
template <class Dialog>
std::function<void(Dialog&)> while_shown(std::function<void(Dialog&)> actions, bool& ran)
{
    // The actions are copied into the returned function, but ran is held by reference and must
    // outlive the call to open. Nothing is filtered here, because open itself hands over the
    // dialog.
    return [actions, &ran](Dialog& dialog) {
        if (!pump_until([&] { return dialog.IsShownOnScreen(); }))
            ADD_FAILURE() << "the dialog did not appear";
        actions(dialog);
        ran = true;
        dialog.EndModal(wxID_OK);
    };
}

boost::shared_ptr<hc::DynamicLagResults> dynamic_results()
{
    auto results = boost::make_shared<hc::DynamicLagResults>();
    results->period = 86400;
    results->transmittance_modulus = 0.125;
    hc::DynamicLagElementResults element;
    // The loop gives 49 samples over one full wave, with the first and last nearly equal. At i =
    // 12 the angle is about 1.57, so the internal temperature is about 21, the external one about
    // 10, and both flows are close to 0.
    for (int i = 0; i <= 48; ++i) {
        element.internal_temperatures.push_back(20 + std::sin(i / 48.0 * 6.283));
        element.external_temperatures.push_back(10 * std::sin(i / 48.0 * 6.283));
        element.internal_flows.push_back(std::cos(i / 48.0 * 6.283));
        element.external_flows.push_back(-3 * std::cos(i / 48.0 * 6.283));
    }
    element.modulus = 2;
    // Modulus 2 at an angle of minus a quarter turn is the complex number 0 - 2i, which the dialog
    // test expects to read as "0.000 - i2.000000".
    element.argument = -1.5707963267948966;
    // All four elements are copies of the same data, so the pages can be told apart only by their
    // element index.
    results->elements.assign(4, element);
    return results;
}

boost::shared_ptr<hc::SectionElementResultsInputGlaserSimulation> simulation_results(std::size_t steps)
{
    auto s = boost::make_shared<hc::SectionElementResultsInputGlaserSimulation>();
    // Two layers have three faces, which is why each step below holds three values. The boundary
    // at 0.3 is the sum of the widths 0.1 and 0.2.
    s->materials.resize(2);
    s->materials[1].name = L"B";
    s->layer_widths = {0.1, 0.2};
    s->boundary_positions = {0.3};
    // Looping over pointers fills the three members themselves. Each step gets its own row of
    // three values.
    for (auto* per_step : {&s->interface_temperatures, &s->saturation_pressures, &s->partial_pressures})
        per_step->assign(steps, {1000, 900, 800});
    s->layer_width_values = {0, 1, 2};
    s->step_condensation.assign(steps, 0);
    s->start_time = 0;
    // This is 365 days of 86400 seconds. Starting from 0, the end falls exactly on the turn of the
    // year, which the slider test relies on for its "January" label.
    s->end_time = 31536000;
    s->width_type = hc::width_real;
    return s;
}

boost::shared_ptr<hc::SectionElementResultsInputGlaser13788> monthly_results()
{
    auto m = boost::make_shared<hc::SectionElementResultsInputGlaser13788>();
    m->materials.resize(2);
    m->layer_widths = {0.1, 0.2};
    m->boundary_positions = {0.3};
    // Five tables share one shape, twelve months by three values, so the month choice can take any
    // index from 0 to 11.
    for (auto* per_month : {&m->interface_temperatures, &m->saturation_pressures, &m->partial_pressures,
                            &m->month_amounts, &m->accumulated_amounts})
        per_month->assign(12, {1000, 900, 800});
    m->month_totals.assign(12, 0);
    m->layer_width_values = {0, 1, 2};
    m->total_amounts.assign(3, 0);
    m->max_amounts.assign(3, 0);
    // The dialog starts with these two types. The test later picks different ones, so it can tell
    // the dialog's state from the record's.
    m->width_type = hc::width_even;
    m->label_type = label_pressure;
    return m;
}

parameter_map results_descriptor(const char* type, const char* bind, const char* name)
{
    parameter_map descriptor = {{"type", std::string(type)}, {"bind", std::string(bind)}};
    // A null name leaves the key out altogether, which is a different case from an empty name.
    if (name)
        descriptor["name"] = std::string(name);
    return descriptor;
}

struct panel_fixture_t {
    explicit panel_fixture_t(const parameter_map& values, int direction = 0) : frame(wxSize(700, 400))
    {
        PanelOptions options;
        options.direction = direction;
        // The parent window destroys the panel along with the frame, so the fixture keeps only a
        // plain pointer.
        panel = new OstraParamsPanel(frame.panel, wxID_ANY, wxDefaultPosition, wxSize(600, 300), wxTAB_TRAVERSAL, 0,
                                     direction, 0, 5, 5, "OstraParamsPanel", options, {});
        const parameter_map number = {{"type", std::string("float")}, {"bind", std::string("after")},
                                      {"name", std::string("After")}};
        // Both result rows are always built, even when a test gives a value for just one of them.
        panel->set_descriptor({results_descriptor("hc2d_dynamic_lag_result_dlg", "lag", "Dynamic results"),
                               results_descriptor("section_line_result_dlg", "section", "Section lines"), number},
                              values);
        // The panel fits itself to its rows; the frame's sizer gives it the frame's room.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.panel->SetSizer(sizer);
        frame.panel->Layout();
        // ASSERT macros can't be used in a constructor because they return from the function, so a
        // failure is only recorded here.
        EXPECT_TRUE(frame.show());
    }
    template <class Control>
    Control* control(const char* bind)
    {
        // A control of another class gives null, so the tests check the pointer before using it.
        return dynamic_cast<Control*>(panel->controls().at(bind).get());
    }
    test_frame_t frame;
    OstraParamsPanel* panel;
};

TEST(ResultsControls, ButtonsCarryTheNameAndAreEnabledByTheRecord)
{
    // The any holds a pointer to the sample kind, not to the base. The section button is enabled
    // only if that derived pointer type is recognised.
    panel_fixture_t fixture({{"lag", dynamic_results()}, {"section", boost::make_shared<hc::SectionElementResultsInputSample>()}});
    auto* lag = fixture.control<HC2DDynamicLagResultsDescriptorGUI>("lag");
    auto* section = fixture.control<SectionLineResultsDescriptorGUI>("section");
    ASSERT_NE(lag, nullptr);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(lag->button()->GetLabel(), "Dynamic results");
    EXPECT_EQ(section->button()->GetLabel(), "Section lines");
    EXPECT_TRUE(lag->button()->IsEnabled());
    EXPECT_TRUE(section->button()->IsEnabled());
    EXPECT_EQ(lag->cols_used(), 1);
    EXPECT_EQ(section->cols_used(), 2);
    EXPECT_EQ(lag->position(), lag->button()->GetPosition());

    // Values of other types become empty records and disable the buttons; no value is ever reported.
    const struct {
        // For the lag control all four rows are foreign types. For the section control only the
        // first two are; the last two are accepted types that hold no record.
        const char* name;
        boost::any value;
    } others[] = {
        {"a number", 5},
        {"nothing", boost::any()},
        {"an empty base record", boost::shared_ptr<hc::SectionElementResultsInput>()},
        {"an empty monthly record", boost::shared_ptr<hc::SectionElementResultsInputGlaser13788>()},
    };
    for (const auto& other : others) {
        lag->set_value(other.value);
        section->set_value(other.value);
        EXPECT_FALSE(lag->button()->IsEnabled()) << other.name;
        EXPECT_FALSE(section->button()->IsEnabled()) << other.name;
        // The cast succeeds only if the foreign value was replaced by an empty pointer of the
        // control's own type.
        EXPECT_NE(boost::any_cast<boost::shared_ptr<hc::DynamicLagResults>>(&lag->value()), nullptr) << other.name;
        EXPECT_TRUE(SectionLineResultsDescriptorGUI::record_of(section->value()) == nullptr) << other.name;
    }
    // Kept as given: the monthly pointer type stays, and an empty one opens nothing.
    EXPECT_NE(boost::any_cast<boost::shared_ptr<hc::SectionElementResultsInputGlaser13788>>(&section->value()), nullptr);
    // One flag serves both controls, as neither may open. If a dialog did come up, while_shown
    // would end it, and the test would fail rather than hang.
    bool ran = false;
    section->open(while_shown<OstraSectionLinesResultsDlg>([](auto&) {}, ran));
    lag->open(while_shown<OstraHC2DDynamicLagResultsDlg>([](auto&) {}, ran));
    EXPECT_FALSE(ran);
    lag->notify_changed();
    section->notify_changed();

    // Without a name the button's label is empty; it stands at its cell with the descriptor's span.
    test_frame_t frame(wxSize(300, 100));
    auto* sizer = new wxGridBagSizer();
    frame.panel->SetSizer(sizer);
    parameter_map unnamed_descriptor = results_descriptor("section_line_result_dlg", "s", nullptr);
    // The span is given as rows, then columns. Three columns differ from the 2 the control reports
    // as used, so the checks below show that the two are independent.
    unnamed_descriptor["span"] = kx::math::vec2<int>(1, 3);
    SectionLineResultsDescriptorGUI unnamed(unnamed_descriptor, {}, {}, {}, -1);
    unnamed.create_controls(frame.panel, sizer, PanelOptions(), 1, 2);
    EXPECT_EQ(unnamed.button()->GetLabel(), "");
    EXPECT_EQ(sizer->GetItemPosition(unnamed.button()), wxGBPosition(1, 2));
    EXPECT_EQ(sizer->GetItemSpan(unnamed.button()), wxGBSpan(1, 3));
    EXPECT_EQ(unnamed.cols_used(), 2);
}

TEST(ResultsControls, DynamicLagButtonOpensTheDialogAndPagesChangeWithTheMouse)
{
    const auto results = dynamic_results();
    panel_fixture_t fixture({{"lag", results}});
    auto* lag = fixture.control<HC2DDynamicLagResultsDescriptorGUI>("lag");
    ASSERT_NE(lag, nullptr);
    int opened = 0;
    // Counted once the panel has its own copies, so any higher count at the end comes from a
    // dialog that still holds the record.
    const long holders = results.use_count();
    // Each round builds a new filter, because one filter handles only the first dialog it sees.
    for (int round = 0; round < 2; ++round) {
        when_opened_t<OstraHC2DDynamicLagResultsDlg> when_opened([&](OstraHC2DDynamicLagResultsDlg& dialog) {
            ++opened;
            EXPECT_EQ(dialog.GetTitle(), "Results");
            ASSERT_EQ(dialog.notebook->GetPageCount(), 4u);
            EXPECT_EQ(dialog.notebook->GetPageText(3), "Z22");
            EXPECT_EQ(dialog.notebook->GetSelection(), 0);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(dialog.charts[i]->element_index(), i);
            // The panel shows the record's values, read-only.
            const parameter_map& values = dialog.params_panel->root_values();
            EXPECT_EQ(boost::any_cast<double>(values.at("dynamic_u_modulus")), 0.125);
            const auto& advanced = boost::any_cast<const parameter_map&>(values.at("advanced"));
            // The text is the element's modulus and argument turned into real and imaginary parts:
            // 2 cos(-90°) = 0 and 2 sin(-90°) = -2.
            EXPECT_EQ(boost::any_cast<std::string>(advanced.at("z_12")), "0.000 - i2.000000");
            EXPECT_EQ(dialog.params_panel->controls().count("k_2"), 1u);

            // Click the third tab: find it along the tabs' row.
            wxNotebook* book = dialog.notebook;
            // The tabs' positions depend on the theme and font, so a grid of points 3 pixels apart
            // is tested until one hits page index 2. A negative x means nothing has been found yet
            // and keeps both loops going.
            wxPoint tab(-1, -1);
            for (int y = 2; y < 40 && tab.x < 0; y += 3)
                for (int x = 2; x < book->GetClientSize().x && tab.x < 0; x += 3)
                    if (book->HitTest(wxPoint(x, y)) == 2)
                        tab = wxPoint(x + 3, y + 3);
            ASSERT_GE(tab.x, 0) << "no tab of page 2 found";
            click(book, tab);
            // The page changes only when the click has come back from the X server, so the test
            // waits for it instead of checking at once.
            EXPECT_TRUE(pump_until([&] { return book->GetSelection() == 2; }));
            // The shown page paints its element's chart: the internal surface temperature in red.
            const wxImage picture = grab_window(dialog.charts[2]);
            // Only a pixel of exactly (255, 0, 0) counts, and one is enough to end both loops.
            bool red_seen = false;
            for (int y = 0; y < picture.GetHeight() && !red_seen; ++y)
                for (int x = 0; x < picture.GetWidth() && !red_seen; ++x)
                    red_seen = picture.GetRed(x, y) == 255 && picture.GetGreen(x, y) == 0 && picture.GetBlue(x, y) == 0;
            EXPECT_TRUE(red_seen);
        });
        // The modal loop may run inside this call, so the dialog can already be over when it
        // returns. The wait below covers the case where the click is handled later.
        click(lag->button());
        EXPECT_TRUE(pump_until([&] { return when_opened.ran; }));
    }
    EXPECT_EQ(opened, 2) << "each press opens a dialog of its own";
    EXPECT_EQ(results.use_count(), holders) << "the dialogs are gone and let the record go";
}

TEST(ResultsControls, SectionButtonOpensTheDialogAndTheSliderSelectsTheStep)
{
    // Five steps give the slider a range to move over; a one-step simulation hides it.
    const auto simulation = simulation_results(5);
    panel_fixture_t fixture({{"section", simulation}});
    auto* section = fixture.control<SectionLineResultsDescriptorGUI>("section");
    ASSERT_NE(section, nullptr);
    when_opened_t<OstraSectionLinesResultsDlg> when_opened([&](OstraSectionLinesResultsDlg& dialog) {
        EXPECT_EQ(dialog.GetSize(), wxSize(800, 566));
        EXPECT_FALSE(dialog.month_choice->IsShown());
        EXPECT_FALSE(dialog.label_type_choice->IsShown());
        EXPECT_TRUE(dialog.width_type_choice->IsShown());
        EXPECT_TRUE(dialog.step_slider->IsShown());
        EXPECT_EQ(dialog.width_type_choice->GetSelection(), hc::width_real);
        EXPECT_EQ(dialog.start_time_label->GetLabel(), "0.00 s");
        EXPECT_EQ(dialog.end_time_label->GetLabel(), "January") << "a whole year reduced into the year";
        EXPECT_EQ(dialog.results_control->results, simulation.get());

        wxSlider* slider = dialog.step_slider;
        const wxSize size = slider->GetClientSize();
        // The exact value reached by a click at three quarters is up to the toolkit's slider, so
        // the test asks only for the upper half.
        click(slider, wxPoint(size.x * 3 / 4, size.y / 2));
        EXPECT_TRUE(pump_until([&] { return slider->GetValue() > 500; }));
        // The expected step is worked out from the value actually reached, using the slider's
        // range of 0 to 1000 and the record's five steps.
        EXPECT_EQ(dialog.results_control->period, hc::slider_step(slider->GetValue(), 0, 1000, 5));
        EXPECT_NE(dialog.time_label->GetLabel(), "-");

        // The keyboard's End moves to the last step and the exact end time.
        slider->SetFocus();
        wxUIActionSimulator().Char(WXK_END);
        EXPECT_TRUE(pump_until([&] { return slider->GetValue() == 1000; }));
        // The slider's value can change before its handler has updated the dialog, so the
        // remaining events are worked off before the step is read.
        pump_events();
        EXPECT_EQ(dialog.results_control->period, 4);
        // The end of a 365-day run reduced into the year falls in January, as the right end says.
        EXPECT_EQ(dialog.time_label->GetLabel(), dialog.end_time_label->GetLabel());
        wxUIActionSimulator().Char(WXK_HOME);
        // Waiting for the step instead of the slider's value means that the handler has already
        // run when the value is checked.
        EXPECT_TRUE(pump_until([&] { return dialog.results_control->period == 0; }));
        EXPECT_EQ(slider->GetValue(), 0);
    });
    click(section->button());
    EXPECT_TRUE(pump_until([&] { return when_opened.ran; }));
    EXPECT_EQ(simulation->step_condensation.size(), 5u) << "the record is read, never changed";
}

void choose(wxChoice* choice, int index)
{
    // SetSelection changes the choice without sending an event, so the event a user's pick would
    // cause is built by hand below.
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    // ProcessEvent calls the handlers before it returns, so callers can check the result without
    // pumping events.
    choice->GetEventHandler()->ProcessEvent(event);
}

TEST(SectionLinesDialog, EachKindShowsItsControls)
{
    bool ran = false;
    {
        // Monthly: month, width-type and label-type choices, no slider; the record's types are the start.
        SectionLineResultsDescriptorGUI control(results_descriptor("section_line_result_dlg", "m", "M"), {}, {}, {}, -1);
        test_frame_t frame(wxSize(300, 100));
        auto* sizer = new wxGridBagSizer();
        frame.panel->SetSizer(sizer);
        control.create_controls(frame.panel, sizer, PanelOptions(), 0, 0);
        EXPECT_TRUE(frame.show());
        const auto monthly = monthly_results();
        // The button already exists here, so setting the value enables it directly.
        control.set_value(monthly);
        control.open(while_shown<OstraSectionLinesResultsDlg>([&](OstraSectionLinesResultsDlg& dialog) {
            EXPECT_TRUE(dialog.month_choice->IsShown());
            EXPECT_TRUE(dialog.label_type_choice->IsShown());
            EXPECT_TRUE(dialog.width_type_choice->IsShown());
            EXPECT_FALSE(dialog.step_slider->IsShown());
            EXPECT_EQ(dialog.month_choice->GetCount(), 12u);
            EXPECT_EQ(dialog.month_choice->GetString(11), "December");
            EXPECT_EQ(dialog.width_type_choice->GetSelection(), hc::width_even);
            EXPECT_EQ(dialog.label_type_choice->GetSelection(), label_pressure);
            EXPECT_EQ(dialog.results_control->label_type, label_pressure);
            // Each pick differs from the state the dialog started with, so the checks below hold
            // only if the handlers ran. Index 11 is December, which makes 6 July.
            choose(dialog.month_choice, 6);
            choose(dialog.width_type_choice, hc::width_real);
            choose(dialog.label_type_choice, label_saturation);
            EXPECT_EQ(dialog.results_control->period, 6);
            EXPECT_EQ(dialog.results_control->width_type, hc::width_real);
            EXPECT_EQ(dialog.results_control->label_type, label_saturation);
            // The dialog works on its own copy of the type: the control now shows width_real while
            // the record still has width_even.
            EXPECT_EQ(monthly->width_type, hc::width_even) << "the record keeps its own";
        }, ran));
        EXPECT_TRUE(ran);
    }
    const struct {
        const char* name;
        boost::any value;
        // The expected visibility of the width-type choice, the only control in which these three
        // kinds differ.
        bool width_type;
    } kinds[] = {
        {"sample", boost::make_shared<hc::SectionElementResultsInputSample>(), false},
        {"one-step simulation", simulation_results(1), true},
        {"none of the kinds", boost::make_shared<hc::SectionElementResultsInput>(), false},
    };
    for (const auto& kind : kinds) {
        // Without the reset, a true left from the round before would hide a dialog that never
        // opened.
        ran = false;
        SectionLineResultsDescriptorGUI control(results_descriptor("section_line_result_dlg", "k", "K"), {}, {}, {}, -1);
        test_frame_t frame(wxSize(300, 100));
        auto* sizer = new wxGridBagSizer();
        frame.panel->SetSizer(sizer);
        control.create_controls(frame.panel, sizer, PanelOptions(), 0, 0);
        EXPECT_TRUE(frame.show());
        control.set_value(kind.value);
        EXPECT_TRUE(control.button()->IsEnabled()) << kind.name;
        control.open(while_shown<OstraSectionLinesResultsDlg>([&](OstraSectionLinesResultsDlg& dialog) {
            EXPECT_FALSE(dialog.month_choice->IsShown()) << kind.name;
            EXPECT_FALSE(dialog.label_type_choice->IsShown()) << kind.name;
            EXPECT_FALSE(dialog.step_slider->IsShown()) << kind.name;
            EXPECT_EQ(dialog.width_type_choice->IsShown(), kind.width_type) << kind.name;
        }, ran));
        // The checks on the dialog sit inside the lambda, so without this one a dialog that never
        // opened would pass unnoticed.
        EXPECT_TRUE(ran) << kind.name;
    }
}

} // namespace
} // namespace OstrandWidgets
