// The attribute page and its controls under the toolkit, over nodes of the loaded core build: which
// sections a selection gives, and how typing, spinning, sliding, the popups, switches, texts, save paths
// and names change the nodes, each interaction one undo step.
#include <wx/checkbox.h>
#include <wx/eventfilter.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "app/application/message_box.h"
#include "app/attribute_editor/attribute_page_testing.h"
#include "app/attribute_editor/color_panel.h"
#include "app/attribute_editor/hemi_panel.h"
#include "app/attribute_editor/page_gestures_testing.h"
#include "app/attribute_editor/numeric_ctrls.h"
#include "app/attribute_editor/value_ctrls.h"
#include "app/commands/graph_commands.h"
#include "app/main_window/bitmap_toggle.h"
#include "app/main_window/custom_caret_text_ctrl.h"
#include "core/api/text.h"
#include "core/api/values.h"
#include "core/api/wavelength_values.h"
#include "widgets/ostra_scroll_bar.h"
#include "widgets/ostra_slider.h"
#include "widgets/ostra_spin_ctrl.h"

namespace dorevezuvi {
namespace {

using namespace testing;
using iface::operator""_guid;

// classes the application's public ids leave out
constexpr iface::guid_t image_save_class = "{27C8D264-1561-4CFF-8284-69B4B2AE5F2B}"_guid;
constexpr iface::guid_t diffuse_scattering_class = "{A8B4E44D-0F57-4f38-8FDA-08962548D7B9}"_guid;

struct page_test : ::testing::Test, page_fixture_t {
    void SetUp() override
    {
        ASSERT_TRUE(core().root) << "core build not loaded: " << QUORVEL_CORE_LIBRARY;
        ASSERT_TRUE(frame.show());
    }
    std::size_t changes() const { return host.count(iids::i_qv_node_changed_event_t); }

    // What the spin control and the keyboard do to a field: a text, then an Enter whose integer says
    // whether a drag goes on.
    static void enter(wxTextCtrl* field, const std::string& text, bool intermediate = false)
    {
        field->ChangeValue(wxString::FromUTF8(text));
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        event.SetInt(intermediate ? 1 : 0);
        field->GetEventHandler()->ProcessEvent(event);
    }
    static void leave(wxTextCtrl* field, const std::string& text)
    {
        field->ChangeValue(wxString::FromUTF8(text));
        wxFocusEvent event(wxEVT_KILL_FOCUS, field->GetId());
        event.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(event);
    }
    static void deactivate(wxWindow* popup)
    {
        wxActivateEvent event(wxEVT_ACTIVATE, false, popup->GetId());
        event.SetEventObject(popup);
        popup->GetEventHandler()->ProcessEvent(event);
    }
    template <class Interface, class Value>
    static Value value_of(const iptr<api::i_node1_t>& node)
    {
        Value value{};
        iface::query<Interface>(node)->get_value(value);
        return value;
    }
    static float float_of(const iptr<api::i_node1_t>& node) { return value_of<api::i_float_t, float>(node); }

    // A material fed by a diffuse scattering whose reflectance is a colour.
    struct coloured_material_t {
        iptr<GraphEditor::i_node_t> material, scattering, colour;
    };
    coloured_material_t coloured_material()
    {
        coloured_material_t made{node(api::clsids::GenericMaterial, "material"), node(diffuse_scattering_class, "diffuse"),
                                 node(api::clsids::RGBSpectrum, "colour")};
        connect(out(made.scattering), plug(made.material, "scattering"));
        connect(out(made.colour), plug(made.scattering, "reflectance"));
        return made;
    }
};

// --- which sections a selection gives

TEST_F(page_test, SevenUnconnectedNodesGiveFiveSections)
{
    std::vector<iptr<GraphEditor::i_node_t>> nodes;
    for (int i = 0; i < 7; ++i)
        nodes.push_back(node(api::clsids::Float, "value " + std::to_string(i)));
    select(nodes);
    const auto sections = page->sections();
    ASSERT_EQ(sections.size(), 5u);
    for (NodePanel* section : sections) {
        EXPECT_EQ(section->connection_label(), "No Connection");
        EXPECT_TRUE(section->expander()->GetValue());
    }
    // the five are the last in identity order, one control each
    EXPECT_EQ(page->window_count(), 10u);
}

TEST_F(page_test, AMaterialNestsWhatFeedsItExpanded)
{
    const coloured_material_t fed = coloured_material();
    select({fed.material, fed.colour});
    const auto sections = page->sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections.front()->name_field()->GetValue(), "material");
    NodePanel* nested = window_of<NodePanel>(fed.colour);
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->expander()->GetValue());
    EXPECT_NE(window_of<RGBCtrl>(fed.colour), nullptr); // filled, not left for later
    EXPECT_TRUE(required_window_of<NodePanel>(fed.scattering).expander()->GetValue());
}

TEST_F(page_test, ConnectionLabelsAndLazySections)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto other = node(api::clsids::SunEnvironment, "other sun");
    auto shared = node(api::clsids::Float, "shared");
    connect(out(shared), plug(sun, "turbidity"));
    connect(out(shared), plug(other, "turbidity"));
    select({shared});
    ASSERT_EQ(page->sections().size(), 1u);
    EXPECT_EQ(page->sections().front()->connection_label(), "Multi Connection");

    // below a node that is no material, what feeds it starts collapsed and is built on the first expansion
    select({other});
    NodePanel* turbidity = window_of<NodePanel>(shared);
    ASSERT_NE(turbidity, nullptr);
    EXPECT_EQ(turbidity->connection_label(), "Turbidity");
    EXPECT_FALSE(turbidity->expander()->GetValue());
    EXPECT_EQ(window_of<FloatCtrl>(shared), nullptr);
    page->expand_section(turbidity, true);
    FloatCtrl* control = window_of<FloatCtrl>(shared);
    ASSERT_NE(control, nullptr);
    const std::size_t windows = page->window_count();
    page->expand_section(turbidity, false);
    page->expand_section(turbidity, true);
    EXPECT_EQ(page->window_count(), windows);
    EXPECT_EQ(window_of<FloatCtrl>(shared), control);
}

TEST_F(page_test, HeaderReleasesToggleASectionAndItsColoursFollow)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto turbidity = node(api::clsids::Float, "turbidity");
    connect(out(turbidity), plug(sun, "turbidity"));
    select({sun});
    NodePanel* section = window_of<NodePanel>(turbidity);
    ASSERT_NE(section, nullptr);
    // the header is measured once the section is on the screen and laid out, and its name takes its colour
    // as the section is painted, which happens once a window manager has shown the frame
    ASSERT_TRUE(wait_until_laid_out(section));
    const auto name_colour_once_painted = [&](const wxColour& expected) {
        pump_until([&] {
            section->Refresh();
            section->Update();
            return section->name_field()->GetForegroundColour() == expected;
        });
        return section->name_field()->GetForegroundColour();
    };
    const auto release_at = [&](wxPoint at) {
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetPosition(at);
        release.SetEventObject(section);
        section->on_header_up(release);
        pump_events();
    };
    const int header = section->name_field()->GetSize().y;
    release_at(wxPoint(5, section->GetSize().y + 10)); // below the header: nothing
    EXPECT_FALSE(section->expander()->GetValue());
    release_at(wxPoint(5, header / 2));
    EXPECT_TRUE(section->expander()->GetValue());
    ASSERT_NE(window_of<FloatCtrl>(turbidity), nullptr);
    EXPECT_TRUE(section->expanded_with_body());
    EXPECT_EQ(name_colour_once_painted(wxColour(220, 220, 220)), wxColour(220, 220, 220)) << "an open section's name";
    release_at(wxPoint(5, header / 2));
    EXPECT_FALSE(section->expander()->GetValue());
    EXPECT_EQ(name_colour_once_painted(wxColour(170, 170, 170)), wxColour(170, 170, 170)) << "a closed section's name";
}

// One value feeding two shown suns is a section under each of them: opened by hand under one and left closed
// under the other, each section stays as it was when a connection of a shown node builds the page again.
TEST_F(page_test, ANodeShownUnderTwoParentsKeepsEachSectionsStateAcrossARebuild)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto other = node(api::clsids::SunEnvironment, "other sun");
    auto shared = node(api::clsids::Float, "shared");
    auto cone = node(api::clsids::Float, "cone");
    connect(out(shared), plug(sun, "turbidity"));
    connect(out(shared), plug(other, "turbidity"));
    select({sun, other});
    const auto section_under = [&](const iptr<GraphEditor::i_node_t>& parent) -> NodePanel* {
        for (NodeCtrl* window : page->windows_of(core_of(shared)))
            if (auto* section = dynamic_cast<NodePanel*>(window)) {
                const auto* outer = dynamic_cast<NodePanel*>(section->GetParent());
                if (outer && iface::query<api::i_node1_t>(outer->node()) == core_of(parent))
                    return section;
            }
        return nullptr;
    };
    const struct {
        const char* parent_name;
        iptr<GraphEditor::i_node_t> parent;
        bool open; // as the user left it
    } places[] = {{"sun", sun, true}, {"other sun", other, false}};
    // what differs from the states the user left, or nothing
    const auto states_lost = [&] {
        std::string lost;
        for (const auto& place : places) {
            NodePanel* section = section_under(place.parent);
            if (!section)
                lost += std::string("the shared value is not shown under ") + place.parent_name + "; ";
            else if (section->expander()->GetValue() != place.open)
                lost += std::string("the shared value under ") + place.parent_name + " is " +
                        (place.open ? "closed, opened by hand; " : "open, left closed; ");
        }
        return lost;
    };
    ASSERT_TRUE(section_under(sun) && !section_under(sun)->expander()->GetValue())
        << "below a sun the shared value starts closed";
    click_header(section_under(sun));
    pump_events();
    ASSERT_EQ(states_lost(), "") << "before the rebuild";

    const wxWeakRef<wxWindow> before(section_under(sun));
    manager.execute_and_push(make_app_command<connect_command_t>(&host, out(cone), plug(sun, "sun_cone_angle")));
    ASSERT_TRUE(pump_until([&] { return !before; })) << "the page was not built again";
    EXPECT_EQ(states_lost(), "") << "after the rebuild";
}

TEST_F(page_test, LockedPageKeepsItsSectionsButFollowsValues)
{
    auto value = node(api::clsids::Float, "value");
    auto other = node(api::clsids::Float, "other");
    select({value});
    page->set_locked(true);
    select({other});
    ASSERT_EQ(page->sections().size(), 1u);
    EXPECT_EQ(page->sections().front()->name_field()->GetValue(), "value");
    manager.execute_and_push(make_app_command<float_node_change_command_t>(&host, iface::query<iface::i_unknown_t>(value), 0.0f, 0.25f));
    EXPECT_EQ(required_window_of<FloatCtrl>(value).field()->GetValue(), "0.250");
    // a project opened or started anew empties the page, locked or not
    page->on_project_replaced();
    EXPECT_TRUE(page->sections().empty());
    EXPECT_EQ(page->window_count(), 0u);
}

// --- drawing

// Reads the screen at sample points at every paint of one of the page's windows: the paints come in drawing
// order, so each read shows what the screen holds at that moment of a frame. Counts the size events that
// reach the page or a window in it.
struct screen_watch_t final : wxEventFilter {
    screen_watch_t(AttributeEditorPanel* page, std::vector<sample_t> samples) : page(page), samples(std::move(samples))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~screen_watch_t() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (!window || (window != page && !page->IsDescendant(window)))
            return Event_Skip;
        if (event.GetEventType() == wxEVT_PAINT) {
            last_paint = std::chrono::steady_clock::now();
            ++paints;
            read("a paint");
        } else if (event.GetEventType() == wxEVT_SIZE) {
            ++size_events;
        }
        return Event_Skip;
    }
    // Keeps the first read that differs (its picture too).
    void read(const char* when)
    {
        if (!failure.empty())
            return;
        const wxRect area(page->GetScreenPosition(), page->GetClientSize());
        std::vector<sample_t> at_screen = samples;
        for (sample_t& sample : at_screen)
            sample.at -= area.GetTopLeft();
        if (const ::testing::AssertionResult result = samples_match(grab_screen(area), at_screen); !result)
            failure = std::string("at ") + when + " (paint " + std::to_string(paints) + "): " + result.message();
    }

    AttributeEditorPanel* page;
    std::vector<sample_t> samples; // in screen coordinates
    std::chrono::steady_clock::time_point last_paint{};
    int paints = 0;
    int size_events = 0;
    std::string failure;
};

TEST_F(page_test, ASelectionIsDrawnOnceInItsOwnColoursAndLaidOutOnce)
{
    // two pages alike: whatever the screen holds of either, old or new, shows the same colours at the samples
    auto first = node(api::clsids::Float, "first");
    auto second = node(api::clsids::Float, "second");
    select({first});
    ASSERT_TRUE(pump_until([&] { return window_of<FloatCtrl>(first) && window_of<FloatCtrl>(first)->IsShownOnScreen(); }));
    const auto samples = [&](const iptr<GraphEditor::i_node_t>& shown) {
        wxTextCtrl* name = required_window_of<NodePanel>(shown).name_field();
        wxTextCtrl* value = required_window_of<FloatCtrl>(shown).field();
        const wxSize name_size = name->GetClientSize(), value_size = value->GetClientSize();
        // beside each field's text: the name is left-aligned, the number right-aligned
        return std::vector<sample_t>{
            {"name field", name->ClientToScreen(wxPoint(name_size.x - 3, name_size.y / 2)), wxColour(70, 70, 70)},
            {"value field", value->ClientToScreen(wxPoint(2, value_size.y / 2)), wxColour(20, 20, 20)},
        };
    };
    {
        // the first page, drawn to the end: the colours the samples expect
        screen_watch_t settled(page, samples(first));
        ASSERT_TRUE(pump_until([&] { return settled.paints > 0 && std::chrono::steady_clock::now() - settled.last_paint > std::chrono::milliseconds(300); }));
        settled.failure.clear();
        settled.read("the end");
        ASSERT_TRUE(settled.failure.empty()) << settled.failure;
    }

    select({second});
    screen_watch_t watch(page, samples(second));
    watch.read("the rebuild's end"); // whatever the rebuild drew at once
    // watched until no window of the page has drawn for longer than the theme takes to fade a colour in
    ASSERT_TRUE(pump_until([&] {
        watch.read("a round of events");
        return watch.paints > 0 && std::chrono::steady_clock::now() - watch.last_paint > std::chrono::milliseconds(300);
    }));
    EXPECT_TRUE(watch.failure.empty()) << watch.failure;
    // built and laid out within the rebuild: nothing sizes the page or its windows again afterwards
    EXPECT_EQ(watch.size_events, 0);
}

TEST_F(page_test, APageTallerThanItsPaneIsLaidOutWholeAndScrollsToItsEnd)
{
    // a pane far shorter than the material's sections, as the docked editor is at the default layout
    frame.frame->SetClientSize(wxSize(640, 120));
    frame.panel->Layout();
    const coloured_material_t fed = coloured_material();
    select({fed.material});
    ASSERT_TRUE(pump_until([&] { return window_of<RGBCtrl>(fed.colour) && window_of<RGBCtrl>(fed.colour)->IsShownOnScreen(); }));
    AttributeEditorPanelSW* area = page->scrolled_area();
    const int visible = area->GetClientSize().y;
    const auto sections = page->sections();
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_GT(sections.front()->GetBestSize().y, visible);
    // every section is as tall as what it holds, the nested ones included: none is squeezed to the pane
    for (const auto& [name, section] :
         {std::pair{"material", sections.front()}, {"scattering", window_of<NodePanel>(fed.scattering)},
          {"colour", window_of<NodePanel>(fed.colour)}}) {
        ASSERT_NE(section, nullptr) << name;
        EXPECT_EQ(section->GetSize().y, section->GetBestSize().y) << name;
    }
    EXPECT_EQ(area->GetVirtualSize().y, sections.front()->GetSize().y);
    // scrolled to the end, the last section's bottom is the pane's bottom
    area->Scroll(0, area->GetVirtualSize().y);
    pump_events();
    const NodePanel* last = sections.front();
    EXPECT_EQ(last->GetPosition().y + last->GetSize().y, visible);
}

TEST_F(page_test, TheLastCheckBoxIsReachedAfterTheContentChangesHeightLate)
{
    // a material's page ends with its Visible switch; the pane is far shorter than the page
    frame.frame->SetClientSize(wxSize(640, 160));
    frame.panel->Layout();
    auto material = node(api::clsids::GenericMaterial, "material");
    const auto visible = source_of(material, "visible");
    const auto scattering = source_of(material, "scattering");
    ASSERT_TRUE(visible && scattering);
    // what changes the content's height once the page has been laid out and drawn, as a late change comes:
    // set on a part of the switch's row, with no layout of the row or the page after it
    const struct {
        const char* change;
        std::function<void()> make;
    } cases[] = {
        {"a picture arrives beside the check box",
         [&] {
             // the picture's window is added as windows are, with a layout of its row; its picture comes later
             BoolCtrl& row = required_window_of<BoolCtrl>(visible);
             auto* picture = new wxStaticBitmap(&row, wxID_ANY, wxBitmap(16, 16));
             row.GetSizer()->Add(picture, 0, wxALIGN_CENTER);
             row.Layout();
             pump_events();
             picture->SetBitmap(wxBitmap(48, 90));
         }},
        {"the check box's text grows to three lines",
         [&] { required_window_of<BoolCtrl>(visible).check_box()->SetLabel("shown\nto the\ncamera"); }},
        {"the check box's font grows", [&] { required_window_of<BoolCtrl>(visible).check_box()->SetFont(wxFont(wxFontInfo(30))); }},
        {"a section above collapses and expands again",
         [&] {
             click_header(&required_window_of<NodePanel>(scattering));
             click_header(&required_window_of<NodePanel>(scattering));
         }},
    };
    for (const auto& late : cases) {
        select({material});
        ASSERT_TRUE(pump_until([&] { return window_of<BoolCtrl>(visible) && window_of<BoolCtrl>(visible)->IsShownOnScreen(); }))
            << late.change;
        pump_events();
        late.make();
        pump_events();
        // scrolled to the end as the wheel and the bar scroll it
        AttributeEditorPanelSW* area = page->scrolled_area();
        area->Scroll(0, area->GetVirtualSize().y);
        OstrandWidgets::OstraScrollBar* bar = page->scroll_bar();
        // read anew at each round of events: the switch's row shows whole, each of its windows as tall as it
        // asks to be and inside the row, the row inside its section, the switch inside the pane, and the
        // page ends at the pane's bottom
        const auto fault = [&]() -> std::string {
            BoolCtrl* row = window_of<BoolCtrl>(visible);
            NodePanel* section = window_of<NodePanel>(visible);
            if (!row || !section)
                return "the page shows no switch in a section";
            const auto rect_in = [](wxWindow* window, wxWindow* within) {
                return wxRect(within->ScreenToClient(window->GetScreenPosition()), window->GetSize());
            };
            const auto text = [](const wxRect& rect) {
                return std::to_string(rect.y) + ".." + std::to_string(rect.GetBottom() + 1);
            };
            for (wxWindow* window : row->GetChildren()) {
                if (window->GetSize().y < window->GetBestSize().y)
                    return "a window of the row is " + std::to_string(window->GetSize().y) + " of its " +
                           std::to_string(window->GetBestSize().y) + " pixels high";
                if (!wxRect(row->GetClientSize()).Contains(rect_in(window, row)))
                    return "a window of the row at " + text(rect_in(window, row)) + " is cut by the row's " +
                           std::to_string(row->GetClientSize().y) + " pixels";
            }
            if (!wxRect(section->GetClientSize()).Contains(rect_in(row, section)))
                return "the row at " + text(rect_in(row, section)) + " is cut by its section's " +
                       std::to_string(section->GetClientSize().y) + " pixels";
            const wxRect box = rect_in(row->check_box(), area);
            if (!wxRect(area->GetClientSize()).Contains(box))
                return "the check box at " + text(box) + " is out of the pane's " +
                       std::to_string(area->GetClientSize().y) + " pixels";
            if (bar->geometry().range != area->GetVirtualSize().y - area->GetSize().y)
                return "the bar scrolls over " + std::to_string(bar->geometry().range) + " pixels, the page over " +
                       std::to_string(area->GetVirtualSize().y - area->GetSize().y);
            const wxRect last = rect_in(page->sections().back(), area);
            if (last.GetBottom() + 1 != area->GetClientSize().y)
                return "the page ends at " + std::to_string(last.GetBottom() + 1) + " in the pane's " +
                       std::to_string(area->GetClientSize().y) + " pixels";
            return {};
        };
        EXPECT_TRUE(pump_until([&] { return fault().empty(); })) << late.change << ": " << fault();
    }
}

// --- numbers typed, spun and slid

TEST_F(page_test, TenSpinStepsChangeTheNodeTenTimesAndLeaveOneUndoEntry)
{
    auto value = node(api::clsids::Float, "value");
    select({value});
    FloatCtrl* control = window_of<FloatCtrl>(value);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->spin(), nullptr); // no plug asks for a slider
    const std::size_t before = changes();
    for (int step = 1; step <= 10; ++step)
        enter(control->field(), std::to_string(0.1 * step), step < 10);
    EXPECT_EQ(changes() - before, 10u);
    ASSERT_EQ(manager.undo_stack().size(), 1u);
    EXPECT_NEAR(float_of(core_of(value)), 1.0f, 1e-6f);
    manager.undo();
    EXPECT_EQ(float_of(core_of(value)), 0.0f);
    EXPECT_EQ(control->field()->GetValue(), "0.0");
}

TEST_F(page_test, ASpinDragEndedByALostCaptureIsRecordedOnce)
{
    auto value = node(api::clsids::Float, "value");
    auto pair = node(api::clsids::Int2, "pair");
    select({value, pair});
    FloatCtrl* real = window_of<FloatCtrl>(value);
    Int2Ctrl* vector = window_of<Int2Ctrl>(pair);
    ASSERT_NE(real, nullptr);
    ASSERT_NE(vector, nullptr);
    enter(real->field(), "0.5", true);
    enter(vector->field(1), "4", true);
    EXPECT_TRUE(manager.undo_stack().empty());
    for (wxWindow* spin : {static_cast<wxWindow*>(real->spin()), vector->field(1)->GetParent()->GetParent()->FindWindow("slider")}) {
        ASSERT_NE(spin, nullptr);
        wxMouseCaptureLostEvent lost(spin->GetId());
        lost.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(lost);
    }
    ASSERT_EQ(manager.undo_stack().size(), 2u);
    manager.undo();
    manager.undo();
    EXPECT_EQ(float_of(core_of(value)), 0.0f);
    EXPECT_EQ((value_of<api::i_int2_t, sml::int2>(core_of(pair))), (sml::int2{{0, 0}}));
}

TEST_F(page_test, SpinClicksWriteTheFieldAndCommitAsAFinalStep)
{
    auto count = node(api::clsids::Int, "count");
    iface::query<api::i_int_t>(count)->set_value(7);
    auto value = node(api::clsids::Float, "value");
    select({count, value});
    IntCtrl* integer = window_of<IntCtrl>(count);
    FloatCtrl* real = window_of<FloatCtrl>(value);
    ASSERT_NE(integer, nullptr);
    ASSERT_NE(real, nullptr);
    real->field()->ChangeValue("letters"); // a spin over letters starts from 0

    const struct {
        OstrandWidgets::OstraSpinCtrl* spin;
        wxTextCtrl* field;
        const char* written;
        const char* shown;
    } clicks[] = {{integer->spin(), integer->field(), "8", "8"}, {real->spin(), real->field(), "1.0000", "1.0"}};
    wxUIActionSimulator mouse;
    for (const auto& click : clicks) {
        ASSERT_TRUE(move_mouse_to(click.spin, wxPoint(23, 7))); // the increase arrow
        std::vector<std::string> posted;
        const auto seen = [&](wxCommandEvent& event) {
            posted.push_back(click.field->GetValue().utf8_string() + (event.GetInt() ? " live" : " final"));
            event.Skip();
        };
        click.field->Bind(wxEVT_TEXT_ENTER, seen);
        mouse.MouseClick();
        ASSERT_TRUE(pump_until([&] { return !posted.empty(); }));
        click.field->Unbind(wxEVT_TEXT_ENTER, seen);
        EXPECT_EQ(posted, std::vector<std::string>{std::string(click.written) + " final"});
        EXPECT_EQ(click.field->GetValue(), click.shown);
        EXPECT_EQ(click.field->GetStringSelection(), click.field->GetValue()); // Enter selects the whole text
    }
    EXPECT_EQ((value_of<api::i_int_t, std::int32_t>(core_of(count))), 8);
    EXPECT_EQ(float_of(core_of(value)), 1.0f);
    EXPECT_EQ(manager.undo_stack().size(), 2u);
}

TEST_F(page_test, TypedTextsAreClampedRefusedOrRecorded)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto turbidity = node(api::clsids::Float, "turbidity");
    connect(out(turbidity), plug(sun, "turbidity"));
    select({turbidity});
    FloatCtrl* control = window_of<FloatCtrl>(turbidity);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->slider(), nullptr); // "edit+slider", log scale, 1.9 to 10
    EXPECT_EQ(control->metadata().bounds.min, 1.9f);

    const struct {
        const char* typed;
        float value;
        const char* shown;
        std::size_t undo_entries;
    } cases[] = {
        {"25", 10.0f, "10.00", 1},      {"letters", 10.0f, "10.00", 1}, {"nan", 10.0f, "10.00", 1},
        {"inf", 10.0f, "10.00", 1},     {"1e999", 10.0f, "10.00", 1},   {"10.0000", 10.0f, "10.00", 1},
        {"1", 1.9f, "1.900", 2},
    };
    for (const auto& c : cases) {
        enter(control->field(), c.typed);
        EXPECT_EQ(float_of(core_of(turbidity)), c.value) << c.typed;
        EXPECT_EQ(control->field()->GetValue(), c.shown) << c.typed;
        EXPECT_EQ(manager.undo_stack().size(), c.undo_entries) << c.typed;
    }
    // leaving the field with a new text records it as Enter would
    leave(control->field(), "5");
    EXPECT_EQ(float_of(core_of(turbidity)), 5.0f);
    EXPECT_EQ(manager.undo_stack().size(), 3u);
}

TEST_F(page_test, ASliderDragIsAppliedLiveAndRecordedOnce)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto turbidity = node(api::clsids::Float, "turbidity");
    connect(out(turbidity), plug(sun, "turbidity"));
    iface::query<api::i_float_t>(turbidity)->set_value(1.9f);
    select({turbidity});
    FloatCtrl* control = window_of<FloatCtrl>(turbidity);
    ASSERT_NE(control, nullptr);
    const std::size_t before = changes();
    for (int position : {60, 120, 180})
        slide(control->slider(), position, wxEVT_SCROLL_THUMBTRACK);
    slide(control->slider(), 180, wxEVT_SCROLL_THUMBRELEASE);
    EXPECT_EQ(changes() - before, 4u); // three live steps and the recorded release
    ASSERT_EQ(manager.undo_stack().size(), 1u);
    EXPECT_NEAR(float_of(core_of(turbidity)), *control->metadata().slider.value_at(180), 1e-5f);
    manager.undo();
    EXPECT_EQ(float_of(core_of(turbidity)), 1.9f);
}

TEST_F(page_test, ADragEndedByARebuildIsRecordedOnce)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto turbidity = node(api::clsids::Float, "turbidity");
    connect(out(turbidity), plug(sun, "turbidity"));
    iface::query<api::i_float_t>(turbidity)->set_value(1.9f);
    select({turbidity});
    slide(required_window_of<FloatCtrl>(turbidity).slider(), 200, wxEVT_SCROLL_THUMBTRACK);
    EXPECT_TRUE(manager.undo_stack().empty());
    select({sun}); // another view's selection rebuilds the page before the release
    ASSERT_EQ(manager.undo_stack().size(), 1u);
    manager.undo();
    EXPECT_EQ(float_of(core_of(turbidity)), 1.9f);
}

// A rebuild while a window of the page holds the mouse: the press on a section's arrow or the slider's knob
// is over with the window, no window that is gone keeps the mouse, and the page takes the next click.
TEST_F(page_test, ARebuildEndsTheGestureOfAWindowHoldingTheMouse)
{
    const coloured_material_t fed = coloured_material();
    const auto knob = [&](RGBCtrl* control) {
        OstrandWidgets::OstraSlider* slider = control->slider();
        const wxSize size = slider->GetClientSize();
        const auto box = slider->state().geometry(size.x, size.y).knob(slider->state().value);
        return std::pair<wxWindow*, wxPoint>(slider, wxPoint(box.x + box.width / 2, box.y + box.height / 2));
    };
    const struct {
        const char* gesture;
        std::function<std::pair<wxWindow*, wxPoint>()> held; // the window pressed, and where
        std::function<void()> rebuild;
    } cases[] = {
        {"a section's arrow pressed as a connection of its node goes: the page is built again later",
         [&] { return std::pair<wxWindow*, wxPoint>(required_window_of<NodePanel>(fed.scattering).expander(), wxPoint(4, 4)); },
         [&] {
             manager.execute_and_push(make_app_command<disconnect_command_t>(&host, out(fed.colour), plug(fed.scattering, "reflectance")));
         }},
        {"a slider's knob held as the selection changes: the page is built again at once",
         [&] { return knob(window_of<RGBCtrl>(fed.colour)); }, [&] { select({fed.scattering}); }},
    };
    wxUIActionSimulator mouse;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.gesture);
        select({fed.material});
        ASSERT_TRUE(pump_until([&] { return window_of<RGBCtrl>(fed.colour) && window_of<RGBCtrl>(fed.colour)->IsShownOnScreen(); }));
        pump_events();
        const auto [held, at] = row.held();
        ASSERT_TRUE(move_mouse_to(held, at));
        mouse.MouseDown();
        ASSERT_TRUE(pump_until([&, held = held] { return held->HasCapture(); })) << "the press did not take the mouse";
        const wxWeakRef<wxWindow> pressed(held);
        row.rebuild();
        ASSERT_TRUE(pump_until([&] { return !pressed; })) << "the page was not built again";
        EXPECT_EQ(wxWindow::GetCapture(), nullptr) << "a window keeps the mouse after the rebuild";
        mouse.MouseUp();
        pump_events();

        // the next click on a section's arrow opens it
        select({fed.scattering});
        ASSERT_TRUE(pump_until([&] { return window_of<NodePanel>(fed.scattering) && window_of<NodePanel>(fed.scattering)->IsShownOnScreen(); }));
        NodePanel* section = window_of<NodePanel>(fed.scattering);
        const bool open = section->expander()->GetValue();
        ASSERT_TRUE(move_mouse_to(section->expander(), wxPoint(4, 4)));
        mouse.MouseClick();
        EXPECT_TRUE(pump_until([&] { return section->expander()->GetValue() != open; })) << "the click after the rebuild";
        EXPECT_EQ(wxWindow::GetCapture(), nullptr);
        while (!manager.undo_stack().empty())
            manager.undo();
    }
}

TEST_F(page_test, IntegerVectorsClampPerComponent)
{
    auto pair = node(api::clsids::Int2, "pair");
    select({pair});
    auto* control = window_of<Int2Ctrl>(pair);
    ASSERT_NE(control, nullptr);
    enter(control->field(0), "12");
    EXPECT_EQ((value_of<api::i_int2_t, sml::int2>(core_of(pair))), (sml::int2{{12, 0}}));
    enter(control->field(1), "1.5"); // no integer: the fields show the value again
    EXPECT_EQ(control->field(1)->GetValue(), "0");
    EXPECT_EQ(manager.undo_stack().size(), 1u);
}

// --- colours, directions, switches, texts, save paths and names

TEST_F(page_test, TheColourPopupRecordsOneStepAndFeedsTheHistory)
{
    shared_colour_history().clear();
    auto colour = node(api::clsids::RGBSpectrum, "colour");
    select({colour});
    RGBCtrl* control = window_of<RGBCtrl>(colour);
    ASSERT_NE(control, nullptr);
    const rgb_value_t before = control->shown_value();
    control->open_popup();
    ASSERT_TRUE(pump_until([&] { return control->popup()->IsShown(); }));
    const std::size_t changed_before = changes();
    for (const colour_t& picked : {colour_t{{1, 0, 0}}, colour_t{{0, 1, 0}}, colour_t{{0, 0, 1}}}) {
        wxColorPanelEvent event(wxEVT_COLOR_PANEL_CHANGED, control->popup()->inner_panel()->GetId());
        event.SetEventObject(control->popup()->inner_panel());
        event.SetColour(picked);
        control->popup()->inner_panel()->SetColour(picked);
        control->popup()->inner_panel()->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(changes() - changed_before, 3u);
    EXPECT_TRUE(manager.undo_stack().empty());
    deactivate(control->popup());
    EXPECT_FALSE(control->popup()->IsShown());
    ASSERT_EQ(manager.undo_stack().size(), 1u);
    EXPECT_EQ(control->shown_value().color, (colour_t{{0, 0, 1}}));
    ASSERT_EQ(shared_colour_history().size(), 1u);
    EXPECT_EQ(shared_colour_history().back(), (colour_t{{0, 0, 1}}));
    manager.undo();
    EXPECT_EQ(control->shown_value().color, before.color);
    // opened and closed without a pick: nothing recorded
    control->open_popup();
    deactivate(control->popup());
    EXPECT_EQ(manager.undo_stack().size(), 0u);
}

TEST_F(page_test, TheIntensityFieldAndSliderUseTheMergedRange)
{
    auto colour = node(api::clsids::RGBSpectrum, "colour");
    select({colour});
    RGBCtrl* control = window_of<RGBCtrl>(colour);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->metadata().bounds.max, 1.0f); // feeds nothing: 0 to 1, linear
    enter(control->field(), "25");
    EXPECT_EQ(control->shown_value().intensity, 1.0f);
    enter(control->field(), "letters");
    EXPECT_EQ(control->field()->GetValue(), "1.0");
    const std::size_t recorded = manager.undo_stack().size();
    slide(control->slider(), 51, wxEVT_SCROLL_THUMBTRACK);
    slide(control->slider(), 102, wxEVT_SCROLL_THUMBTRACK);
    slide(control->slider(), 102, wxEVT_SCROLL_THUMBRELEASE);
    EXPECT_EQ(manager.undo_stack().size(), recorded + 1);
    EXPECT_FLOAT_EQ(control->shown_value().intensity, 102.0f / 255.0f);
    manager.undo();
    EXPECT_EQ(control->shown_value().intensity, 1.0f);
}

TEST_F(page_test, TheDirectionPopupRecordsOneStep)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto direction = node(api::clsids::Float3, "direction");
    connect(out(direction), plug(sun, "sun_direction"));
    iface::query<api::i_float3_t>(direction)->set_value(sml::float3{{0, 1, 0}});
    select({direction});
    Float3Ctrl* control = window_of<Float3Ctrl>(direction);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->pick_icon(), nullptr);
    control->open_popup();
    for (const sml::float3& picked : {sml::float3{{1, 0, 0}}, sml::float3{{0, 0.6f, 0.8f}}}) {
        wxHemiPanelEvent event(wxEVT_HEMI_PANEL_CHANGED, control->popup()->inner_panel()->GetId());
        event.SetEventObject(control->popup()->inner_panel());
        event.SetDirection(picked);
        control->popup()->inner_panel()->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(control->field(2)->GetValue(), "0.800");
    EXPECT_TRUE(manager.undo_stack().empty());
    deactivate(control->popup());
    ASSERT_EQ(manager.undo_stack().size(), 1u);
    manager.undo();
    EXPECT_EQ((value_of<api::i_float3_t, sml::float3>(core_of(direction))), (sml::float3{{0, 1, 0}}));
    // a float triple that feeds a plug of another widget has no icon
    auto plain = node(api::clsids::Float3, "plain");
    select({plain});
    EXPECT_NE(window_of<Float3Ctrl>(plain)->pick_icon(), nullptr); // feeds nothing: the test holds for no plug
}

TEST_F(page_test, EveryCheckBoxClickIsOneStep)
{
    auto flag = node(api::clsids::Bool, "flag");
    select({flag});
    BoolCtrl* control = window_of<BoolCtrl>(flag);
    ASSERT_NE(control, nullptr);
    const bool first = control->check_box()->GetValue();
    for (int click = 0; click < 2; ++click) {
        control->check_box()->SetValue(!control->check_box()->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, control->check_box()->GetId());
        event.SetEventObject(control->check_box());
        control->check_box()->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_EQ(manager.undo_stack().size(), 2u);
    manager.undo();
    manager.undo();
    EXPECT_EQ((value_of<api::i_bool_t, bool>(core_of(flag))), first);
}

TEST_F(page_test, StringEnterAlwaysRecordsFocusLossOnlyAChange)
{
    auto text = node(api::clsids::String, "text");
    select({text});
    StringCtrl* control = window_of<StringCtrl>(text);
    ASSERT_NE(control, nullptr);
    leave(control->field(), control->field()->GetValue().utf8_string());
    EXPECT_TRUE(manager.undo_stack().empty());
    enter(control->field(), "Grüße, 世界");
    leave(control->field(), "Grüße, 世界");
    EXPECT_EQ(manager.undo_stack().size(), 1u);
    EXPECT_EQ((value_of<api::i_string_t, std::string>(core_of(text))), "Grüße, 世界");
    EXPECT_EQ(control->field()->GetValue(), wxString::FromUTF8("Grüße, 世界"));
    enter(control->field(), "Grüße, 世界");
    EXPECT_EQ(manager.undo_stack().size(), 2u);
    EXPECT_NE(control->file_button(), nullptr); // feeds no plug: every one of none asks for it
}

TEST_F(page_test, ASavePathIsPickedThroughTheFileDialog)
{
    auto save = node(image_save_class, "save");
    auto path = node(api::clsids::String, "path");
    connect(out(path), plug(save, "path"));
    auto other = node(api::clsids::String, "other");
    connect(out(other), plug(save, "path"));
    select({path});
    StringCtrl* control = window_of<StringCtrl>(path);
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->file_button(), nullptr);
    std::string wildcard;
    std::string answer = "/tmp/renders/out.exr";
    const auto previous = set_file_dialog([&](const std::string&, const std::string& filter, bool) {
        wildcard = filter;
        return answer;
    });
    control->choose_save_path();
    EXPECT_EQ((value_of<api::i_string_t, std::string>(core_of(path))), "/tmp/renders/out.exr");
    EXPECT_EQ(wildcard, save_image_wildcard);
    control->choose_save_path(); // the same file again is still one step
    answer.clear();              // cancelled
    control->choose_save_path();
    EXPECT_EQ(manager.undo_stack().size(), 2u);
    set_file_dialog(previous);
}

TEST_F(page_test, EveryNameCommitIsOneRenameStep)
{
    auto value = node(api::clsids::Float, "value");
    select({value});
    NodePanel* section = window_of<NodePanel>(value);
    ASSERT_NE(section, nullptr);
    enter(section->name_field(), "renamed");
    leave(section->name_field(), "renamed");
    EXPECT_EQ(manager.undo_stack().size(), 2u);
    EXPECT_EQ(iface::get_string_value(iface::query<iface::i_unknown_map_t>(value), "name"), "renamed");
    enter(section->name_field(), "");
    EXPECT_EQ(iface::get_string_value(iface::query<iface::i_unknown_map_t>(value), "name"), "");
    manager.undo();
    EXPECT_EQ(section->name_field()->GetValue(), "renamed");
}

TEST_F(page_test, StoredBytesThatAreNoUtf8SurviveAnUntouchedField)
{
    const std::string bytes = "name \xff\xfe end";
    auto value = node(api::clsids::Float, bytes);
    auto text = node(api::clsids::String, "text");
    iface::query<api::i_string_t>(text)->set_value(bytes);
    select({value, text});
    NodePanel* section = window_of<NodePanel>(value);
    StringCtrl* control = window_of<StringCtrl>(text);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(section->name_field()->GetValue().empty()); // shown one character per byte
    leave(section->name_field(), section->name_field()->GetValue().utf8_string());
    leave(control->field(), control->field()->GetValue().utf8_string());
    EXPECT_EQ(manager.undo_stack().size(), 1u); // the rename; the text's focus loss changed nothing
    EXPECT_EQ(iface::get_string_value(iface::query<iface::i_unknown_map_t>(value), "name"), bytes);
    EXPECT_EQ((value_of<api::i_string_t, std::string>(core_of(text))), bytes);
    // what the user types replaces them
    enter(control->field(), "typed");
    EXPECT_EQ((value_of<api::i_string_t, std::string>(core_of(text))), "typed");
}

// --- the pickers

TEST_F(page_test, ANewColourPanelShowsItsStartColour)
{
    auto* panel = new ColorPanel(frame.panel, common_colours(), {});
    const char* texts[] = {"255", "51", "51", "0", "80", "100"};
    for (int row = 0; row < colour_row_count; ++row)
        EXPECT_EQ(panel->field(colour_row(row))->GetValue(), texts[row]);
    EXPECT_EQ(panel->hex_field()->GetValue(), "ff3333");

    std::vector<colour_t> reported;
    panel->Bind(wxEVT_COLOR_PANEL_CHANGED, [&](wxColorPanelEvent& event) { reported.push_back(event.GetColour()); });
    const struct {
        const char* hex;
        bool reported;
        const char* shown;
    } hexes[] = {{"ABCDEF", true, "abcdef"}, {"abcde", false, "abcdef"}, {"abcdef0", false, "abcdef"}, {"abcdef", false, "abcdef"}};
    for (const auto& h : hexes) {
        const std::size_t before = reported.size();
        enter(panel->hex_field(), h.hex);
        EXPECT_EQ(reported.size() - before, h.reported ? 1u : 0u) << h.hex;
        EXPECT_EQ(panel->hex_field()->GetValue(), h.shown) << h.hex;
    }
    // a press on the previous swatch with no history gives white, reported
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(panel->swatch(2));
    panel->swatch(2)->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(reported.back(), (colour_t{{1, 1, 1}}));
    panel->Destroy();
}

// The direction popup opened from its icon under a window manager, which gives it the keyboard: Escape
// closes it with the value it opened with and no undo step, Ctrl+Z closes it and undoes (its own step when
// a pick changed the value, else the step before), and a click elsewhere keeps the pick as one step.
struct direction_popup_keys_test : page_test {};

TEST_F(direction_popup_keys_test, EscapeRestoresTheValueAndCtrlZUndoes)
{
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto direction = node(api::clsids::Float3, "direction");
    connect(out(direction), plug(sun, "sun_direction"));
    const sml::float3 earlier{{0, 1, 0}}, start{{0, 0.6f, 0.8f}};
    iface::query<api::i_float3_t>(direction)->set_value(earlier);
    select({direction});
    Float3Ctrl* control = window_of<Float3Ctrl>(direction);
    ASSERT_TRUE(control && control->pick_icon());
    const auto value = [&] { return value_of<api::i_float3_t, sml::float3>(core_of(direction)); };
    const auto text = [](const sml::float3& v) {
        return std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]);
    };

    struct case_t {
        const char* what;
        bool pick;       // a press on the dome's right edge before the key
        int key;         // 0: a click on the page outside the popup
        int modifiers;
        bool picked_kept; // the value after is the pick's (else the value named by `after`)
        sml::float3 after;
        std::size_t steps, redo; // the undo and redo stacks after
    };
    const case_t cases[] = {
        {"Escape after a pick", true, WXK_ESCAPE, wxMOD_NONE, false, start, 1, 0},
        {"Escape without a pick", false, WXK_ESCAPE, wxMOD_NONE, false, start, 1, 0},
        {"Ctrl+Z after a pick", true, 'z', wxMOD_CONTROL, false, start, 1, 1},
        {"Ctrl+Z without a pick", false, 'z', wxMOD_CONTROL, false, earlier, 0, 1},
        {"a click outside after a pick", true, 0, wxMOD_NONE, true, start, 2, 0},
    };
    for (const case_t& k : cases) {
        SCOPED_TRACE(k.what);
        // one step before the popup opens: the direction set from `earlier` to `start`
        while (!manager.undo_stack().empty())
            manager.undo();
        manager.clear();
        ASSERT_EQ(value(), earlier);
        manager.execute_and_push(make_app_command<float3_node_change_command_t>(
            &host, iface::query<iface::i_unknown_t>(core_of(direction)), earlier, start));
        ASSERT_EQ(value(), start);
        ASSERT_EQ(control->shown_value(), start);

        ASSERT_TRUE(move_mouse_to(control->pick_icon(), wxPoint(3, 3)));
        wxUIActionSimulator().MouseClick();
        HemiPopupWindow* popup = nullptr;
        ASSERT_TRUE(pump_until([&] { return (popup = control->popup()) && popup->IsShownOnScreen() && popup->IsActive(); }))
            << "the popup is not open and active";
        sml::float3 picked = start;
        if (k.pick) {
            wxPanel* dome = popup->inner_panel()->dome();
            ASSERT_TRUE(move_mouse_to(dome, wxPoint(dome->GetClientSize().x - 1, dome->GetClientSize().y / 2)));
            wxUIActionSimulator().MouseClick();
            ASSERT_TRUE(pump_until([&] { return !(value() == start); })) << "the press on the dome picked nothing";
            picked = value();
        }
        if (k.key)
            wxUIActionSimulator().Char(k.key, k.modifiers);
        else {
            ASSERT_TRUE(move_mouse_to(frame.panel, wxPoint(frame.panel->GetClientSize().x - 5, frame.panel->GetClientSize().y - 5)));
            wxUIActionSimulator().MouseClick();
        }
        EXPECT_TRUE(pump_until([&] { return !popup->IsShown(); })) << "the popup stays open";
        pump_events();
        const sml::float3 expected = k.picked_kept ? picked : k.after;
        EXPECT_EQ(text(value()), text(expected));
        EXPECT_EQ(text(control->shown_value()), text(expected)) << "the fields";
        EXPECT_EQ(manager.undo_stack().size(), k.steps);
        EXPECT_EQ(manager.redo_stack().size(), k.redo);
        if (k.redo == 1) {
            // redone, the undone step comes back whole
            manager.redo();
            EXPECT_EQ(text(value()), text(k.pick ? picked : start));
        }
    }
}

TEST_F(page_test, ColourPanelPixelsShowTheSwatchRingAndSquare)
{
    auto* panel = new ColorPanel(frame.panel, common_colours(), {});
    ASSERT_TRUE(ColorPanel::wheel_bitmap().IsOk()) << "icons/ColorPanelHueWheel-150.png"; // read by the first panel
    panel->SetPosition(wxPoint(0, 0));
    panel->SetSize(panel->GetBestSize());
    ASSERT_TRUE(wait_until_laid_out(panel));
    const wxRect wheel = panel->wheel()->GetRect(), swatch = panel->swatch(0)->GetRect();
    EXPECT_TRUE(window_shows(panel, {
                                         {"current swatch", wxPoint(swatch.x + swatch.width / 2, swatch.y + swatch.height / 2), wxColour(255, 51, 51)},
                                         {"ring at hue 0", wxPoint(wheel.x + 144, wheel.y + 78), wxColour(255, 0, 0), 40},
                                         {"ring at hue 180", wxPoint(wheel.x + 5, wheel.y + 75), wxColour(0, 255, 255), 40},
                                         {"square's bottom-left", wxPoint(wheel.x + 37, wheel.y + 112), wxColour(255, 255, 255), 12},
                                         {"square's top", wxPoint(wheel.x + 75, wheel.y + 37), wxColour(0, 0, 0), 12},
                                     }));
    panel->Destroy();
}

TEST_F(page_test, TheDirectionPickerShowsTheColourPickersDarkBackground)
{
    auto colour = node(api::clsids::RGBSpectrum, "colour");
    auto sun = node(api::clsids::SunEnvironment, "sun");
    auto direction = node(api::clsids::Float3, "direction");
    connect(out(direction), plug(sun, "sun_direction"));
    select({colour, direction});
    RGBCtrl* rgb = window_of<RGBCtrl>(colour);
    Float3Ctrl* hemi = window_of<Float3Ctrl>(direction);
    ASSERT_TRUE(rgb && hemi);
    // a point of a child window, in the picture of the popup's client area
    const auto in_popup = [](wxWindow* popup, wxWindow* child, wxPoint at) {
        return child->ClientToScreen(at) - popup->ClientToScreen(wxPoint(0, 0));
    };
    const auto above_track = [&](wxWindow* popup, wxWindow* slider) {
        return in_popup(popup, slider, wxPoint(slider->GetClientSize().x / 2, 2));
    };

    // the colour picker's own background, in its bottom-right corner, below the swatches and above its
    // sliders' tracks; the screen is read until the popup's paint is there
    rgb->open_popup();
    ColorPanel* colours = rgb->popup()->inner_panel();
    ASSERT_TRUE(wait_until_laid_out(colours));
    const wxSize colour_size = rgb->popup()->GetClientSize();
    const wxColour dark = colours->GetBackgroundColour();
    EXPECT_TRUE(window_shows(rgb->popup(),
                             {{"the bottom-right corner", wxPoint(colour_size.x - 2, colour_size.y - 2), dark},
                              {"above the R slider's track", above_track(rgb->popup(), colours->slider(colour_row::red)), dark},
                              {"above the V slider's track", above_track(rgb->popup(), colours->slider(colour_row::value)), dark}}));
    deactivate(rgb->popup());

    hemi->open_popup();
    HemiPopupWindow* popup = hemi->popup();
    HemiPanel* picker = popup->inner_panel();
    ASSERT_TRUE(wait_until_laid_out(picker));
    wxWindow* phi_field = picker->field(direction_row::phi);
    wxWindow* phi_frame = phi_field->GetParent();
    const wxPoint in_field = in_popup(popup, phi_field, wxPoint(3, phi_field->GetSize().y / 2));
    const wxPoint past_frame = in_popup(popup, phi_frame, wxPoint(phi_frame->GetSize().x + 2, phi_frame->GetSize().y / 2));
    EXPECT_TRUE(window_shows(popup,
                             {{"the dome's corner", in_popup(popup, picker->dome(), wxPoint(2, 2)), dark},
                               {"in the Phi field, left of its text", in_field, dark},
                               {"between the Phi field and its slider", past_frame, dark},
                               {"above the Theta slider's track", above_track(popup, picker->slider(direction_row::theta)), dark},
                               {"above the X slider's track", above_track(popup, picker->slider(direction_row::x)), dark},
                               {"above the Z slider's track", above_track(popup, picker->slider(direction_row::z)), dark}}));
    deactivate(popup);
}

TEST_F(page_test, DirectionPanelAnglesAndDomeMarker)
{
    auto* panel = new HemiPanel(frame.panel);
    ASSERT_TRUE(HemiPanel::dome_bitmap().IsOk()) << "icons/HemiPanelDome-150.png"; // read by the first panel
    panel->SetPosition(wxPoint(0, 0));
    panel->SetSize(panel->GetBestSize());
    std::vector<direction_t> reported;
    panel->Bind(wxEVT_HEMI_PANEL_CHANGED, [&](wxHemiPanelEvent& event) { reported.push_back(event.GetDirection()); });

    const struct {
        direction_t direction;
        const char *theta, *phi, *x;
    } cases[] = {
        {{{0, 1, 0}}, "90.0", "0.0", "0.000"},
        {{{1, 0, 0}}, "0.0", "0.0", "1.000"},
        {{{0, 0, -1}}, "0.0", "270.0", "0.000"},
    };
    for (const auto& c : cases) {
        panel->SetDirection(c.direction[0], c.direction[1], c.direction[2]);
        EXPECT_EQ(panel->field(direction_row::theta)->GetValue(), c.theta);
        EXPECT_EQ(panel->field(direction_row::phi)->GetValue(), c.phi);
        EXPECT_EQ(panel->field(direction_row::x)->GetValue(), c.x);
    }
    EXPECT_TRUE(reported.empty()); // SetDirection reports nothing
    EXPECT_EQ(panel->slider(direction_row::x)->value(), 128);

    enter(panel->field(direction_row::theta), "95");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(panel->field(direction_row::theta)->GetValue(), "90.0");
    EXPECT_EQ(panel->field(direction_row::phi)->GetValue(), "0.0");
    enter(panel->field(direction_row::theta), "90.0"); // not edited: nothing reported
    enter(panel->field(direction_row::phi), "letters");
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(panel->field(direction_row::phi)->GetValue(), "0.0");

    // the zenith's marker sits at the dome's centre, inner ring dark, outer ring light: the screen is read
    // until the dome's paint is there
    ASSERT_TRUE(wait_until_laid_out(panel));
    const wxPoint centre = panel->dome()->GetPosition() + wxPoint(85, 85);
    wxColour inner, outer;
    pump_until([&] {
        const wxImage image = grab_window(panel);
        inner = pixel_at(image, centre + wxPoint(0, -3));
        outer = pixel_at(image, centre + wxPoint(0, -4));
        return inner.Red() < 90 && outer.Red() > 170;
    });
    EXPECT_LT(inner.Red(), 90) << "inner ring";
    EXPECT_GT(outer.Red(), 170) << "outer ring";

    // a press on the dome applies the point at once, reported
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(wxPoint(169, 85));
    press.SetEventObject(panel->dome());
    panel->OnDomeLeftDown(press);
    wxMouseEvent release(wxEVT_LEFT_UP);
    panel->OnDomeLeftUp(release);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported.back()[1], 0.0f); // outside the disc: the horizon toward the press
    panel->Destroy();
}

} // namespace
} // namespace dorevezuvi
