// The plot under the toolkit: what draw_plot paints at sample points, the "plot" control in a panel's grid
// (placement, parsing again only on a new seed, never a commit), the hover readout driven by the mouse and
// the expand dialog opened by a click on the icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "widgets/params/controls_creator.h"
#include "widgets/params/ostra_params_panel.h"
#include "widgets/plots/plot_descriptor_gui.h"
#include "widgets/plots/plot_drawing.h"

namespace OstrandWidgets {
namespace {

using dorevezuvi::testing::drawn_texts;
using dorevezuvi::testing::grab_window;
using dorevezuvi::testing::move_mouse_to;
using dorevezuvi::testing::paint_to_image;
using dorevezuvi::testing::pump_events;
using dorevezuvi::testing::pump_until;
using dorevezuvi::testing::samples_match;
using dorevezuvi::testing::test_frame_t;

// Checks the plot from its drawing routine up to a live window. The drawing tests paint into an
// image and sample pixels at positions computed from the layout that draw_plot returns. The
// control tests build a "plot" control either directly in a grid or through a whole parameter
// panel, then feed it values and real mouse input. Since paints and mouse events arrive through
// the event loop, those tests pump events until the expected state appears before they assert on
// it.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

// Points travel as a two-element list of floats, x first, as the descriptor's "points" and
// "position" entries hold them here.
any_vector point(float x, float y) { return any_vector{x, y}; }

// Over x and y from -1 to 1: a red curve at y = 0.5 with a gap around x = -0.4, a curve coloured "Red"
// (no colour name, so black) at y = -0.5, and a value marker at (0.6, -1).
parameter_map sample_plot(int seed)
{
    // The NaN y at x = -0.4 splits the curve: one piece runs from -1 to -0.6 and the other from
    // -0.2 to 1, with nothing drawn between them.
    parameter_map red_curve = {{"points", any_vector{point(-1, 0.5f), point(-0.6f, 0.5f), point(-0.4f, nan_value),
                                                     point(-0.2f, 0.5f), point(1, 0.5f)}},
                               {"color", std::string("red")}};
    parameter_map capital_curve = {{"points", any_vector{point(-1, -0.5f), point(1, -0.5f)}}, {"color", std::string("Red")}};
    // The value is given in the system's base unit and shown in millimetres, so 2.5 has to come
    // out as 2500.00 with this format.
    parameter_map marker = {{"value", 2.5}, {"position", point(0.6f, -1)}, {"unit", std::string("mm")}, {"format", std::string("%.2f")},
                            {"color", std::string("blue")}};
    // "%s" does not suit a number and there is no unit, which exercises both the fallback format
    // and an empty unit label.
    parameter_map top = {{"value", 1.0}, {"position", point(1, 1)}, {"format", std::string("%s")}};
    return {{"title", std::string("Sample")},
            {"unit", std::string("mm")},
            {"curves", any_vector{red_curve, capital_curve}},
            {"values", any_vector{marker, top}},
            {"legends", any_vector{parameter_map{{"value", std::string("inside")}, {"color", std::string("green")}}}},
            {"__seed__", seed}};
}

// Makes a fresh copy of the table entry for each call, so two calls give pointers that compare
// unequal even though the units are the same.
unit_system_ptr si() { return unit_system_ptr(new kx::unit_system_t(kx::get_unit_table().at(L"SI"))); }

TEST(PlotDrawing, PixelsAtSamplePoints)
{
    const plot_input_ptr input = parse_plot_descriptor(sample_plot(1));
    // Passing a record in makes draw_plot leave its layout there, so the samples below follow the
    // computed geometry instead of fixed pixels.
    const plot_precomputation_ptr layout(new PlotDescriptorGUIControlPrecomputation);
    const wxImage image = paint_to_image(wxSize(400, 320), wxColour(20, 20, 20), [&](wxDC& dc) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        draw_plot(dc, wxRect(0, 0, 400, 320), input, si(), layout);
    });
    ASSERT_TRUE(layout->computed);
    const wxRect& plot = layout->plot_area;
    auto at = [&](float x, float y) { return map_to_screen(layout->transform, plot, x, y); };
    // The legend's first square starts one font height right of the band and one line below its
    // top. With a font height of 16 that is 16 and 3 * (16 / 2) = 24, and the added 8 reaches the
    // middle of the square.
    const wxPoint legend_square(layout->legend_band.x + 16 + 8, layout->legend_band.y + 24 + 8);
    // Points are chosen away from other strokes: (0.5, 0.8) lies above the red curve and right of
    // the zero line. The value marker is sampled one pixel up and left, since its 2 by 2 square
    // starts there.
    EXPECT_TRUE(samples_match(image, {
                                         {"frame", {0, 160}, *wxBLACK, 24},
                                         {"background", at(0.5f, 0.8f), *wxWHITE},
                                         {"vertical zero line", at(0, 0.8f), *wxBLACK},
                                         {"horizontal zero line", at(0.8f, 0), *wxBLACK},
                                         {"red curve", at(0.5f, 0.5f), *wxRED},
                                         {"gap in the red curve", at(-0.4f, 0.5f), *wxWHITE},
                                         {"curve coloured \"Red\" is black", at(0.5f, -0.5f), *wxBLACK},
                                         {"value marker", at(0.6f, -1) - wxPoint(1, 1), *wxBLUE},
                                         {"legend square", legend_square, *wxGREEN},
                                     }));
    EXPECT_EQ(layout->value_label_texts[0], "2500.00 mm");
    // The trailing space is expected: it separates the number from the unit, which is empty for
    // this value.
    EXPECT_EQ(layout->value_label_texts[1], "1.00 ") << "a bad format falls back to %.2f";
}

TEST(PlotDrawing, NothingButTheBackgroundWithoutAnInput)
{
    const wxImage image = paint_to_image(wxSize(60, 40), wxColour(20, 20, 20), [&](wxDC& dc) {
        // draw_plot fills the background with whatever pen the DC has. A visible pen would outline
        // the rectangle and colour the corner sampled below, because without an input no later
        // step runs.
        dc.SetPen(*wxTRANSPARENT_PEN);
        draw_plot(dc, wxRect(0, 0, 60, 40), plot_input_ptr(), si());
    });
    EXPECT_TRUE(samples_match(image, {{"corner", {0, 0}, *wxWHITE}, {"middle", {30, 20}, *wxWHITE}}));
}

// A "plot" control made through the type table into a shown frame's grid; commits are counted.
struct plot_fixture_t {
    // The frame is declared before the control, so it is destroyed after it and the plot's parent
    // outlives the control object.
    explicit plot_fixture_t(parameter_map descriptor = {{"type", std::string("plot")}, {"bind", std::string("chart")}})
        : frame(wxSize(700, 400))
    {
        grid = new wxGridBagSizer(0, 0);
        frame.panel->SetSizer(grid);
        // The callback counts commits in this fixture, so the fixture must stay where it was built
        // for as long as the control can call back.
        control = create_descriptor_control(descriptor, [this](const std::string&) { ++commits; }, {}, si(), -1, "");
        control->create_controls(frame.panel, grid, PanelOptions(), 1, 0);
        // The sizer only assigns positions and sizes during a layout; the placement test compares
        // them without showing the frame.
        frame.panel->Layout();
    }
    PlotDescriptorGUI* gui() const { return dynamic_cast<PlotDescriptorGUI*>(control.get()); }
    test_frame_t frame;
    wxGridBagSizer* grid;
    control_ptr control;
    int commits = 0;
};

TEST(PlotDescriptorGUI, PlacedInTheGrid)
{
    plot_fixture_t f;
    ASSERT_TRUE(f.gui());
    PlotDescriptorGUIControl* plot = f.gui()->plot();
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->GetName(), "PlotDescriptorGUIControl");
    EXPECT_EQ(plot->GetMinSize(), wxSize(600, 300));
    EXPECT_TRUE(plot->expandable);
    // FindItem returns null for a window the sizer does not manage, so this also proves that the
    // plot was added to this grid.
    wxGBSizerItem* item = f.grid->FindItem(plot);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetPos(), wxGBPosition(1, 0));
    EXPECT_EQ(item->GetSpan(), wxGBSpan(1, 4));
    EXPECT_EQ(f.control->rows_used(), 1);
    EXPECT_EQ(f.control->cols_used(), 4);
    EXPECT_EQ(f.control->position(), plot->GetPosition());

    // The size may also come as an integer pair, which replaces the default of 600 by 300.
    plot_fixture_t sized({{"type", std::string("plot")}, {"size", kx::math::vec2<int>(320, 200)}});
    EXPECT_EQ(sized.gui()->plot()->GetMinSize(), wxSize(320, 200));
}

TEST(PlotDescriptorGUI, ParsesAgainOnlyForANewSeed)
{
    plot_fixture_t f;
    PlotDescriptorGUIControl* plot = f.gui()->plot();
    f.control->set_value(sample_plot(4));
    const plot_input_ptr first = plot->input();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, L"Sample");

    // Seed 4 again but a different title: if the value were parsed, the input pointer compared
    // below would change.
    parameter_map same_seed = sample_plot(4);
    same_seed["title"] = std::string("Changed");
    f.control->set_value(same_seed);
    EXPECT_EQ(plot->input(), first) << "an equal seed keeps the plot";
    EXPECT_EQ(boost::any_cast<parameter_map>(f.control->value()).count("title"), 1u);

    // With no "__seed__" there is nothing to compare with the shown input, so even an otherwise
    // equal value has to be parsed.
    parameter_map unseeded = same_seed;
    unseeded.erase("__seed__");
    f.control->set_value(unseeded);
    EXPECT_NE(plot->input(), first) << "a value without a seed is always parsed";
    EXPECT_EQ(plot->input()->title, L"Changed");

    const plot_input_ptr second = plot->input();
    // A float cannot be cast to a parameter map, so the seed check is passed over and the parser
    // gets the value as it is.
    f.control->set_value(3.0f);
    EXPECT_NE(plot->input(), second);
    EXPECT_TRUE(plot->input()->curves.empty()) << "a value that is no map is an empty plot";

    f.control->notify_changed();
    EXPECT_EQ(f.commits, 0) << "the plot never reports a change";
}

// Counts the expanded dialogs that show while `action` runs and closes each from inside its modal loop.
struct dialog_watch_t {
    // The timer is needed because ShowModal does not return until the dialog ends: test code after
    // the click cannot run meanwhile, but timer events still arrive inside the modal loop.
    explicit dialog_watch_t(PlotDescriptorGUIControl* owner)
    {
        timer.Bind(wxEVT_TIMER, [this, owner](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<PlotDescriptorGUIExpandedDlg*>(window);
                // A closed dialog can still be listed at the next tick; remembering it in seen
                // keeps one dialog from being counted twice.
                if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen() || dialog == seen)
                    continue;
                seen = dialog;
                ++opened;
                title = dialog->GetTitle();
                // Compares pointers, so it is true only when the dialog shows the very same input
                // and unit objects as the owner, not equal copies.
                shares_input = dialog->plot()->input() == owner->input() && dialog->plot()->units == owner->units;
                expandable = dialog->plot()->expandable;
                min_size = dialog->plot()->GetMinSize();
                // Ends the modal loop, which lets ShowModal return to the click handler.
                // Everything of interest is read before this, while the dialog still exists.
                dialog->EndModal(wxID_CANCEL);
            }
        });
        timer.Start(20);
    }
    wxTimer timer;
    wxDialog* seen = nullptr;
    int opened = 0;
    wxString title;
    // Both flags start at the value the test does not expect, so a watch that never saw a dialog
    // cannot satisfy the checks.
    bool shares_input = false, expandable = true;
    wxSize min_size;
};

// A failed ASSERT leaves only this helper, not the calling test; the caller goes on with the
// failure recorded.
void click_at(wxWindow* window, wxPoint at)
{
    ASSERT_TRUE(move_mouse_to(window, at));
    wxUIActionSimulator().MouseClick();
    pump_events();
}

// A parameter panel holding a "plot" parameter, filling a shown frame.
struct panel_plot_t {
    panel_plot_t() : frame(wxSize(700, 400))
    {
        PanelOptions options;
        panel = new OstraParamsPanel(frame.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                     options.flags(), options.direction, options.map_style, options.border,
                                     options.notebook_border, "OstraParamsPanel", options, {});
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.panel->SetSizer(sizer);
        panel->set_unit_system(si());
        // The bind name "chart" ties the descriptor to its value and is also the key under which
        // plot() finds the control.
        panel->set_descriptor({{{"type", std::string("plot")}, {"bind", std::string("chart")}, {"name", std::string("Chart")}}},
                              {{"chart", sample_plot(1)}});
        frame.panel->Layout();
    }
    // Gives null when the panel has no "chart" control or when it is of another class, so a test
    // can assert on the result.
    PlotDescriptorGUIControl* plot() const
    {
        auto found = panel->controls().find("chart");
        auto* gui = found == panel->controls().end() ? nullptr : dynamic_cast<PlotDescriptorGUI*>(found->second.get());
        return gui ? gui->plot() : nullptr;
    }
    test_frame_t frame;
    OstraParamsPanel* panel;
};

TEST(PlotDescriptorControl, HoverMarkersInAPanel)
{
    panel_plot_t f;
    PlotDescriptorGUIControl* plot = f.plot();
    ASSERT_TRUE(plot && plot->input());
    EXPECT_EQ(plot->input()->title, L"Sample");
    ASSERT_TRUE(f.frame.show());
    // The plot area and transform are set by a paint, so reading them earlier would map data to
    // the wrong pixels.
    ASSERT_TRUE(pump_until([&] { return plot->paint_count() > 0 && plot->plot_area().width > 0; }));
    const wxRect area = plot->plot_area();
    const plot_transform transform = plot->transform();
    const wxPoint over = map_to_screen(transform, area, 0.5f, 0.5f);

    ASSERT_TRUE(move_mouse_to(plot, over));
    // At x = 0.5 both curves have a value, so two markers appear, in the order of the curves: 0.5
    // and then -0.5.
    ASSERT_TRUE(pump_until([&] { return plot->hover().values.size() == 2; }));
    EXPECT_NEAR(plot->hover().values[0].y, 0.5f, 1e-5f);
    EXPECT_NEAR(plot->hover().values[1].y, -0.5f, 1e-5f);
    // The marker is a 2 by 2 square starting one pixel up and left of its point, hence the offset
    // in the sample.
    const wxPoint marker(int(plot->hover().points[0].x), int(plot->hover().points[0].y));
    EXPECT_TRUE(samples_match(grab_window(plot), {{"hover marker over the red curve", marker - wxPoint(1, 1), *wxBLACK}}));

    // each marker's read-out: the curve's value in the plot's unit ("mm"), converted into the unit system
    struct readout_case {
        const wchar_t* system;
        std::vector<std::string> texts;
    } readouts[] = {
        {L"SI", {"500 mm", "-500 mm"}},
        {L"US", {"19.69 in.", "-19.69 in."}},
    };
    const unit_system_ptr shown_units = plot->units;
    for (const auto& c : readouts) {
        // Only the units change here, not the mouse position. The stored 0.5 is converted while
        // painting: 0.5 m is 500 mm, or 0.5 * 39.37 = 19.69 inches with four significant digits.
        plot->units = unit_system_ptr(new kx::unit_system_t(kx::get_unit_table().at(c.system)));
        const wxSize client = plot->GetClientSize();
        // Calling paint directly records the texts without a window paint, so paint_count() is not
        // affected.
        const std::vector<std::string> texts =
            drawn_texts(client, [&](wxDC& dc) { plot->paint(dc, wxRect(wxPoint(0, 0), client)); });
        for (const std::string& text : c.texts)
            EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << "\"" << text << "\" in " << c.system;
    }
    plot->units = shown_units;

    // Over the gap only the lower curve has a value; left of every curve nothing shows.
    ASSERT_TRUE(move_mouse_to(plot, map_to_screen(transform, area, -0.4f, 0)));
    ASSERT_TRUE(pump_until([&] { return plot->hover().values.size() == 1; }));
    ASSERT_TRUE(move_mouse_to(plot, wxPoint(area.x - 4, over.y)));
    ASSERT_TRUE(pump_until([&] { return plot->hover().values.empty(); }));

    // Moving where no marker changes paints nothing.
    pump_events();
    // The count is taken after the pending events are handled, since clearing the markers above
    // has itself requested a paint.
    const int before = plot->paint_count();
    // Both positions lie left of the plot area, so empty markers are compared with empty markers
    // and no refresh is requested.
    ASSERT_TRUE(move_mouse_to(plot, wxPoint(area.x - 6, over.y + 5)));
    ASSERT_TRUE(move_mouse_to(plot, wxPoint(area.x - 7, over.y + 9)));
    pump_events();
    EXPECT_EQ(plot->paint_count(), before);

    // Leaving the window takes every marker away at once.
    ASSERT_TRUE(move_mouse_to(plot, over));
    ASSERT_TRUE(pump_until([&] { return !plot->hover().values.empty(); }));
    ASSERT_TRUE(move_mouse_to(f.frame.panel, wxPoint(690, 390)));
    EXPECT_TRUE(pump_until([&] { return plot->hover().values.empty(); }));

    // Collecting the panel's values hands the plot's value back unchanged.
    const parameter_map& values = f.panel->get_values();
    ASSERT_EQ(values.count("chart"), 1u);
    // The pointer form of any_cast gives null on a wrong type instead of throwing, which the next
    // assertion reports.
    const parameter_map* chart = boost::any_cast<parameter_map>(&values.at("chart"));
    ASSERT_TRUE(chart);
    EXPECT_EQ(boost::any_cast<int>(chart->at("__seed__")), 1);
}

TEST(PlotDescriptorControl, ExpandIconOpensTheLargerPlot)
{
    plot_fixture_t f;
    PlotDescriptorGUIControl* plot = f.gui()->plot();
    f.control->set_value(sample_plot(1));
    ASSERT_TRUE(f.frame.show());
    // The pixel positions below are worked out for a client area of exactly 600 by 300; with
    // another size they would miss the icon.
    ASSERT_EQ(plot->GetClientSize(), wxSize(600, 300));
    const wxImage shown = grab_window(plot);
    EXPECT_TRUE(samples_match(shown, {{"left arm", {579, 15}, *wxBLACK}, {"upper arm", {584, 8}, *wxBLACK}}));

    // The watch has to exist before the clicks: click_at pumps events, so the handler's ShowModal
    // blocks inside it until this timer closes the dialog.
    dialog_watch_t watch(plot);
    // One pixel left of the square's first column, 563, so together with the click at (563, 6) it
    // pins down that edge.
    click_at(plot, wxPoint(562, 21)); // just left of the hit square
    pump_events();
    EXPECT_EQ(watch.opened, 0);
    click_at(plot, wxPoint(563, 6)); // its top-left corner
    ASSERT_TRUE(pump_until([&] { return watch.opened == 1; }));
    pump_events();
    EXPECT_EQ(watch.title, "Plot");
    EXPECT_TRUE(watch.shares_input);
    EXPECT_FALSE(watch.expandable) << "the expanded plot cannot expand again";
    EXPECT_EQ(watch.min_size, wxSize(500, 400));
    // No dialog is expected any more, so the polling ends before the fixture is taken down.
    watch.timer.Stop();
}

} // namespace
} // namespace OstrandWidgets
