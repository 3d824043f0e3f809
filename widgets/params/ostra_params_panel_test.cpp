// The panel, its creator, the nested-map control and the dialogs under the toolkit, with two small test
// controls made of the shared building blocks: a text row (float or text) and nothing else.
#include "widgets/params/ostra_params_panel.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <functional>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/application/gui_testing.h"
#include "widgets/ostra_scroll_bar.h"
#include "widgets/params/ostra_params_dialogs.h"
#include "widgets/params/parameter_map_gui.h"

namespace OstrandWidgets {
namespace {

using dorevezuvi::testing::grab_screen;
using dorevezuvi::testing::pixel_at;
using dorevezuvi::testing::pump_events;
using dorevezuvi::testing::pump_until;
using dorevezuvi::testing::show_modal_with;
using dorevezuvi::testing::test_frame_t;

// A label and a text field; the value is a float ("test_float") or a narrow text ("test_text").
class text_row_t : public ParamDescriptorGUI {
public:
    // Everything is handed to the base. `alternatives` comes back in create_controls as
    // `alternatives_`, where the value 1 moves the field one column further right.
    text_row_t(const parameter_map& descriptor, value_changed_function changed, callback_button_function button,
               unit_system_ptr units, int alternatives)
        : ParamDescriptorGUI(descriptor, std::move(changed), std::move(button), std::move(units), alternatives)
    {
    }
    // Decides the value's kind for the whole row: a descriptor whose type is not exactly
    // "test_float" is treated as text. ensure_value and notify_changed both branch on it, so the
    // two agree on what value_ holds.
    bool numeric() const { return type() == "test_float"; }
    // Fits `value` in place to the row's type. The descriptor goes along because a misfit is
    // replaced by its "default": the tests show a float row given text ending at its default.
    void ensure_value(boost::any& value) override
    {
        if (numeric())
            ensure_float_value(value, descriptor_);
        else
            ensure_text_value(value, descriptor_);
    }
    // The incoming value is copied first and the copy is fitted, so the caller's value stays as it
    // was. The field may still be null, since a value can arrive before the windows exist;
    // create_controls then shows what was kept here. ChangeValue is used because, unlike SetValue,
    // it sends no text event, so showing a value is not taken for an edit.
    void set_value(const boost::any& value) override
    {
        value_ = value;
        ensure_value(value_);
        if (field)
            field->ChangeValue(shown());
    }
    wxPoint position() const override { return field ? field->GetPosition() : wxPoint(0, 0); }
    // Places the label at `column` and the field after it, then reports the columns taken so that
    // the next control in a horizontal form knows where to start. With a label, start column 4 and
    // alternatives_ 1 the field goes to 4 + 1 + 1 = 6 and cols_used_ is 3; with start column 0 and
    // no choice above it the field goes to 1 and cols_used_ is 2.
    void create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options, int row, int column) override
    {
        const bool labelled = make_param_label(descriptor_, parent, sizer, options, row, column, false, false, 1, nullptr, true);
        const int at = column + (labelled ? 1 : 0) + (alternatives_ == 1 ? 1 : 0);
        field = make_param_text_field(descriptor_, parent, sizer, options, row, at, false, true, true);
        field->ChangeValue(shown());
        rows_used_ = 1;
        cols_used_ = at - column + 1;
    }
    // Takes the field's text into value_ before the base reports the change, because whoever hears
    // the report reads the value and would otherwise get the one from before the edit. Without a
    // field the kept value is reported as it is.
    void notify_changed() override
    {
        if (field) {
            if (numeric()) {
                double number = 0;
                field->GetValue().ToDouble(&number);
                value_ = float(number);
            } else {
                value_ = field->GetValue().utf8_string();
            }
        }
        ParamDescriptorGUI::notify_changed();
    }
    // Text for the field, chosen by what value_ really holds and not by the descriptor. "%g" drops
    // trailing zeros, so 2.0f shows as "2", which the tests compare literally. A value that is
    // neither a float nor a narrow text shows as an empty field.
    wxString shown() const
    {
        if (const float* number = boost::any_cast<float>(&value_))
            return wxString::Format("%g", *number);
        if (const std::string* text = boost::any_cast<std::string>(&value_))
            return wxString::FromUTF8(*text);
        return wxString();
    }
    // Null until create_controls has run. The window belongs to its wx parent, so the row neither
    // deletes it nor keeps it alive.
    wxTextCtrl* field = nullptr;
};

// One factory serves both type names, since the row reads its kind from the descriptor it is
// given.
control_ptr make_text_row(const control_arguments& a)
{
    return control_ptr(new text_row_t(a.descriptor, a.on_value_changed, a.on_callback_button, a.units, a.alternatives));
}

// The control table outlives a single test and this function is called by many of them, so it adds
// the rows just once. Looking for "test_float" is enough because both rows are added together.
void register_test_rows()
{
    auto& table = descriptor_control_table();
    // The table's type is wrapped in std::string so that the comparison is by characters and not
    // by pointer.
    if (std::none_of(table.begin(), table.end(), [](const control_row& row) { return std::string(row.type) == "test_float"; })) {
        table.push_back({"test_float", make_text_row});
        table.push_back({"test_text", make_text_row});
    }
}

// The name is stored as a wide string here and as a narrow one in text(), so the forms built from
// both helpers also cover both ways of storing a name. `fallback` has to stay a float: an int in
// the any would not be found by an any_cast to float.
parameter_map number(const char* bind, const char* name, float fallback = 0)
{
    return {{"type", std::string("test_float")}, {"bind", std::string(bind)}, {"name", std::wstring(wxString(name).ToStdWstring())},
            {"default", fallback}};
}

// The default is wrapped in std::string because a bare const char* in the any would be a different
// type from the one text rows look for.
parameter_map text(const char* bind, const char* name, const char* fallback = "")
{
    return {{"type", std::string("test_text")}, {"bind", std::string(bind)}, {"name", std::string(name)},
            {"default", std::string(fallback)}};
}

// A nested map's descriptor: its own list goes under "parameter_map", and `descriptor_name` is
// what the tests later find in the value under "__descriptor_name__". Two entries with the same
// bind but different names, such as "A" and "B", form one group whose type choice switches between
// them.
parameter_map map_of(const char* bind, const char* name, const char* descriptor_name, descriptor_vector list,
                     const char* style = "in_place")
{
    return {{"type", std::string("parameter_map")}, {"bind", std::string(bind)}, {"name", std::string(name)},
            {"__descriptor_name__", std::string(descriptor_name)}, {"parameter_map", list},
            {"parameter_map_style", std::string(style)}};
}

// A missing key and a value of another type both give NAN. NAN equals nothing, itself included, so
// an EXPECT_EQ on the result fails in either case without a separate check for the key. The
// pointer form of any_cast returns null where the reference form would throw.
float float_at(const parameter_map& map, const std::string& key)
{
    auto found = map.find(key);
    const float* value = found == map.end() ? nullptr : boost::any_cast<float>(&found->second);
    return value ? *value : NAN;
}

// Returns a reference into `map`, or a shared empty map when the key is missing or holds something
// else. Calls can therefore be nested, as in map_at(map_at(root, "a"), "b"), and a break in the
// chain simply ends in an empty map. The reference lasts only as long as the entry it points to.
const parameter_map& map_at(const parameter_map& map, const std::string& key)
{
    static const parameter_map none;
    auto found = map.find(key);
    const parameter_map* value = found == map.end() ? nullptr : boost::any_cast<parameter_map>(&found->second);
    return value ? *value : none;
}

// Same keys holding the same floats, texts and (recursively) maps.
bool same_maps(const parameter_map& a, const parameter_map& b)
{
    if (a.size() != b.size())
        return false;
    // Both maps iterate in key order and have the same size by now, so stepping the two iterators
    // together pairs equal keys and `y` cannot run past its end.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        // The types are compared before the values, which is what lets the any_casts on `y` below
        // succeed without throwing. Values that are not maps, floats or narrow texts count as
        // equal as soon as their types match.
        if (x->first != y->first || x->second.type() != y->second.type())
            return false;
        if (const auto* map = boost::any_cast<parameter_map>(&x->second)) {
            if (!same_maps(*map, boost::any_cast<const parameter_map&>(y->second)))
                return false;
        } else if (const auto* number = boost::any_cast<float>(&x->second)) {
            if (*number != boost::any_cast<float>(y->second))
                return false;
        } else if (const auto* text = boost::any_cast<std::string>(&x->second)) {
            if (*text != boost::any_cast<const std::string&>(y->second))
                return false;
        }
    }
    return true;
}

// A frame with one panel in it, and lookups into what the panel has built. The lookups go to the
// panel on each call and keep nothing, because a rebuild replaces controls and a pointer saved
// earlier may then be stale.
struct panel_fixture_t {
    // The test rows are registered first, since a descriptor shown before that would find no entry
    // for its type. The options are passed twice, once spread over the constructor's separate
    // arguments and once whole, so both come from the same object. The frame's panel is the parent
    // and therefore owns the new panel.
    explicit panel_fixture_t(PanelOptions options = {}) : frame(wxSize(900, 700))
    {
        register_test_rows();
        panel = new OstraParamsPanel(frame.panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, options.flags(),
                                     options.direction, options.map_style, options.border, options.notebook_border,
                                     "OstraParamsPanel", options, {});
    }
    // Gives (-1, -1) for a window that is not directly in the panel's own grid, for example one
    // that sits on a notebook page; FindItem does not descend into other sizers.
    wxGBPosition cell(wxWindow* window) const
    {
        wxGBSizerItem* item = grid()->FindItem(window);
        return item ? item->GetPos() : wxGBPosition(-1, -1);
    }
    // The fallback for an unknown window is the default span of 1 x 1, which looks like a real
    // answer; cell() is the one that tells whether the window is in the grid.
    wxGBSpan span(wxWindow* window) const
    {
        wxGBSizerItem* item = grid()->FindItem(window);
        return item ? item->GetSpan() : wxGBSpan();
    }
    // Null until a descriptor has been set and the form built.
    wxGridBagSizer* grid() const
    {
        // the grid is the one grid-bag sizer inside the panel's row sizer
        for (wxSizerItem* row : panel->GetSizer()->GetChildren())
            if (wxSizer* row_sizer = row->GetSizer())
                for (wxSizerItem* item : row_sizer->GetChildren())
                    if (auto* grid = dynamic_cast<wxGridBagSizer*>(item->GetSizer()))
                        return grid;
        return nullptr;
    }
    // Null when the bind is unknown or its control is not a text row, so tests can also use it to
    // check that a parameter is not on the current page. `in` looks inside a nested panel instead
    // of the outer one.
    text_row_t* row(const std::string& bind, OstraParamsPanel* in = nullptr) const
    {
        const auto& controls = (in ? in : panel)->controls();
        auto found = controls.find(bind);
        return found == controls.end() ? nullptr : dynamic_cast<text_row_t*>(found->second.get());
    }
    ParameterMapDescriptorGUI* map_row(const std::string& bind) const
    {
        auto found = panel->controls().find(bind);
        return found == panel->controls().end() ? nullptr : dynamic_cast<ParameterMapDescriptorGUI*>(found->second.get());
    }
    // Stands in for a user's pick. SetSelection on its own sends no event, so one is made with the
    // choice's id, object and item. ProcessWindowEvent runs the handlers before it returns, so the
    // type switch and its rebuild are finished when choose() returns.
    void choose(wxChoice* choice, int item) const
    {
        choice->SetSelection(item);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(item);
        choice->ProcessWindowEvent(event);
    }
    test_frame_t frame;
    OstraParamsPanel* panel;
};

// Each stored value is put under both "size" and "span" and read both ways, which shows where the
// two readers differ. A pair {2, 0} is the size 2 x 0 but the span 2 x 1, since a span below one
// cell is raised to one. Three ints, two floats or a text are not recognised and give the
// defaults, wxDefaultSize and 1 x 1. A wxGBSpan is understood only as a span.
TEST(BuildingBlocks, SizesAndSpansReadEveryStoredForm)
{
    struct size_case {
        const char* label;
        boost::any stored;
        wxSize size;
        wxGBSpan span;
    } cases[] = {
        {"wxSize", wxSize(200, 60), wxSize(200, 60), wxGBSpan(1, 1)},
        {"vec2 of int", kx::math::vec2<int>(2, 3), wxSize(2, 3), wxGBSpan(2, 3)},
        {"two int anys", any_vector{2, 0}, wxSize(2, 0), wxGBSpan(2, 1)},
        {"three ints", any_vector{1, 2, 3}, wxDefaultSize, wxGBSpan(1, 1)},
        {"two floats", any_vector{1.0f, 2.0f}, wxDefaultSize, wxGBSpan(1, 1)},
        {"a span", wxGBSpan(3, 4), wxDefaultSize, wxGBSpan(3, 4)},
        {"text", std::string("2x3"), wxDefaultSize, wxGBSpan(1, 1)},
    };
    for (const auto& c : cases) {
        const parameter_map descriptor = {{"size", c.stored}, {"span", c.stored}};
        EXPECT_EQ(get_param_size(descriptor, "size"), c.size) << c.label;
        EXPECT_EQ(get_param_span(descriptor), c.span) << c.label;
    }
    EXPECT_EQ(get_param_size({}, "size"), wxDefaultSize);

    // The middle map is empty on purpose: it is still a map and must be returned, with its missing
    // bind reading as an empty string. In the second case the element 5 holds no map and is left
    // out, so four elements give three pointers.
    const descriptor_vector inner = {{{"bind", std::string("a")}}, {}, {{"bind", std::string("b")}}};
    struct sub_case {
        const char* label;
        parameter_map descriptor;
        std::vector<std::string> binds; // of the maps returned, in order
    } sub_cases[] = {
        {"maps, an empty one among them", {{"parameter_map", inner}}, {"a", "", "b"}},
        {"anys: the element holding no map is skipped", {{"parameter_map", any_vector{inner[0], 5, parameter_map(), inner[2]}}},
         {"a", "", "b"}},
        {"no list", {}, {}},
    };
    // The same vector is passed to each case and starts with a leftover pointer, so a function
    // that appended to it instead of replacing its contents would give one bind too many.
    std::vector<const parameter_map*> storage = {&inner[0]}; // what the storage held before goes
    for (const auto& c : sub_cases) {
        std::vector<std::string> binds;
        for (const parameter_map* map : get_sub_descriptors(c.descriptor, storage))
            binds.push_back(param_narrow_string("bind", *map));
        EXPECT_EQ(binds, c.binds) << c.label;
    }
}

// Checks the shared building blocks on a bare grid without a parameter panel. Each item gets a row
// of its own, because a grid-bag sizer does not accept two items over the same cell.
TEST(BuildingBlocks, LabelTextFieldAndCallbackButton)
{
    test_frame_t frame(wxSize(400, 200));
    auto* grid = new wxGridBagSizer(0, 0);
    frame.panel->SetSizer(grid);
    PanelOptions options;
    wxStaticText* label = nullptr;
    // An empty name makes no label and returns false, which is how a row learns that its field can
    // start in the label's column. The out pointer stays null.
    EXPECT_FALSE(make_param_label({{"name", std::string()}}, frame.panel, grid, options, 0, 0, false, false, 1, &label, true));
    EXPECT_EQ(label, nullptr);
    // The narrow name is read as UTF-8, so the two bytes C3 A9 become one letter. The 2 is the
    // label's column span, checked below as 1 x 2.
    EXPECT_TRUE(make_param_label({{"name", std::string("N\xC3\xA9")}, {"tooltip", std::string("tip")}}, frame.panel, grid, options,
                                 0, 0, true, true, 2, &label, true));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetLabel(), wxString::FromUTF8("N\xC3\xA9"));
    EXPECT_EQ(grid->FindItem(label)->GetSpan(), wxGBSpan(1, 2));

    // The height in the descriptor decides whether the field takes several lines: 60 gives a
    // multi-line field and 50 does not, with the same width of 200.
    struct field_case {
        const char* label;
        parameter_map descriptor;
        bool multi_line;
        bool editable;
    } cases[] = {
        {"default size", {}, false, true},
        {"200 x 60", {{"size", kx::math::vec2<int>(200, 60)}}, true, true},
        {"200 x 50", {{"size", kx::math::vec2<int>(200, 50)}}, false, true},
        {"read only", {{"read_only", true}}, false, false},
    };
    int row = 1;
    for (const auto& c : cases) {
        wxTextCtrl* field = make_param_text_field(c.descriptor, frame.panel, grid, options, row++, 0, true, true, true);
        EXPECT_EQ(field->IsMultiLine(), c.multi_line) << c.label;
        EXPECT_EQ(field->IsEditable(), c.editable) << c.label;
    }

    // A plain base control is enough here, since the button needs only its descriptor and
    // callback. With one column used so far, the button goes to column 0 + 1 in row 6 and the
    // count becomes 2.
    std::string pressed;
    ParamDescriptorGUI control({{"bind", std::string("b")}, {"callback_button", std::string("Go")}}, {},
                               [&](const std::string& bind, ParamDescriptorGUI&) { pressed = bind; }, {}, -1);
    int cols_used = 1;
    add_callback_button(control, frame.panel, grid, options, 6, 0, cols_used);
    EXPECT_EQ(cols_used, 2);
    // Found by its window name, which for a wxButton is "button" unless another one is given; the
    // caption "Go" plays no part in the search.
    auto* button = dynamic_cast<wxButton*>(frame.panel->FindWindow("button"));
    ASSERT_TRUE(button);
    EXPECT_EQ(grid->FindItem(button)->GetPos(), wxGBPosition(6, 1));
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    EXPECT_EQ(pressed, "b");

    // An empty caption means no button: the count keeps the 2 left by the button before.
    ParamDescriptorGUI no_button({{"bind", std::string("c")}, {"callback_button", std::string()}}, {}, {}, {}, -1);
    add_callback_button(no_button, frame.panel, grid, options, 7, 0, cols_used);
    EXPECT_EQ(cols_used, 2);
}

// Type names are matched exactly. A capital letter or a trailing blank is enough to miss the
// entry, and a miss still gives a control, the plain base, and not a null pointer.
TEST(ControlsCreator, TypeTableMakesKnownRowsAndThePlainBaseOtherwise)
{
    register_test_rows();
    struct factory_case {
        const char* type;
        bool map_control;
        bool text_row;
    } cases[] = {
        {"parameter_map", true, false}, {"test_float", false, true}, {"Parameter_map", false, false},
        {"parameter_map ", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        control_ptr control = create_descriptor_control({{"type", std::string(c.type)}}, {}, {}, {}, 1, wxString());
        ASSERT_TRUE(control) << c.type;
        EXPECT_EQ(dynamic_cast<ParameterMapDescriptorGUI*>(control.get()) != nullptr, c.map_control) << c.type;
        EXPECT_EQ(dynamic_cast<text_row_t*>(control.get()) != nullptr, c.text_row) << c.type;
    }
    // the plain base shows nothing, keeps any value and reports it
    std::string reported;
    ParamDescriptorGUI base({{"bind", std::string("b")}}, [&](const std::string& bind) { reported = bind; }, {}, {}, -1);
    // Null parent and sizer are acceptable because the base creates no windows. Rows and columns
    // used stay 0, so such a parameter takes no room in the form.
    base.create_controls(nullptr, nullptr, PanelOptions(), 3, 3);
    EXPECT_EQ(base.rows_used(), 0);
    EXPECT_EQ(base.cols_used(), 0);
    base.set_value(std::wstring(L"kept"));
    base.notify_changed();
    EXPECT_EQ(reported, "b");
    EXPECT_EQ(boost::any_cast<std::wstring>(base.value()), L"kept");
    // A control made without a change callback can exist, but reporting a change calls an empty
    // boost::function, which throws. Controls that will report edits need the callback at
    // construction.
    ParamDescriptorGUI silent({}, {}, {}, {}, -1);
    EXPECT_THROW(silent.notify_changed(), boost::bad_function_call);
}

TEST(ControlsCreator, PlacesRowsChoicesAndDirections)
{
    // one alternative: no choice; a float/text group: choice in column 1; an all-maps group: choice across 0..3
    panel_fixture_t f;
    // Rows as they come out: "single" in 0; the choice of "either" in 1 and its field in 2; the
    // choice of "m" in 3 and its map in 4; "after" in 5. Entries with the same bind that follow
    // each other take one place in the form, where only the chosen one is shown.
    const descriptor_vector list = {
        number("single", "Single"),
        number("either", "Either", 1), text("either", "Either"),
        map_of("m", "Map", "A", {number("a", "A")}), map_of("m", "Map", "B", {number("b", "B")}),
        number("after", "After"),
    };
    f.panel->set_descriptor(list, {{"either", std::string("t")}});
    ASSERT_EQ(f.panel->type_choices().size(), 2u);
    EXPECT_EQ(f.cell(f.row("single")->field), wxGBPosition(0, 1));
    std::vector<wxChoice*> choices;
    for (const auto& [id, record] : f.panel->type_choices())
        choices.push_back(record.choice);
    // The table is keyed by window id, which says nothing about the place on screen, so the
    // choices are put in row order before they are compared.
    std::sort(choices.begin(), choices.end(), [&](wxChoice* a, wxChoice* b) { return f.cell(a).GetRow() < f.cell(b).GetRow(); });
    EXPECT_EQ(f.cell(choices[0]), wxGBPosition(1, 1));
    EXPECT_EQ(f.span(choices[0]), wxGBSpan(1, 1));
    EXPECT_EQ(choices[0]->GetSelection(), 1) << "the text alternative holds the value";
    EXPECT_EQ(f.cell(f.row("either")->field), wxGBPosition(2, 2)) << "one column further after the choice";
    EXPECT_EQ(f.cell(choices[1]), wxGBPosition(3, 0));
    EXPECT_EQ(f.span(choices[1]), wxGBSpan(1, 4));
    EXPECT_EQ(f.cell(f.row("after")->field), wxGBPosition(5, 1));

    // direction 1: one row, moving right by the columns each control used; a choice still pushes a row down
    PanelOptions across;
    across.direction = 1;
    panel_fixture_t g(across);
    g.panel->set_descriptor({number("a", "A"), number("b", "B"), number("c", "C", 1), text("c", "C")}, {});
    // Label and field take two columns each: "a" has 0 and 1, "b" has 2 and 3, so "c" starts at 4.
    // Its choice keeps row 0 and pushes the row itself down to row 1, where the field goes to 4 +
    // 1 for the label + 1 for the choice = 6.
    EXPECT_EQ(g.cell(g.row("a")->field), wxGBPosition(0, 1));
    EXPECT_EQ(g.cell(g.row("b")->field), wxGBPosition(0, 3));
    EXPECT_EQ(g.cell(g.row("c")->field), wxGBPosition(1, 6));
}

// A rebuild makes the notebook anew, so the picked tab has to be carried over explicitly; without
// that the form would jump back to its first page.
TEST(ControlsCreator, TabSelectionSurvivesARebuild)
{
    panel_fixture_t f;
    const descriptor_vector list = {map_of("p", "P", "P", {number("x", "X")}, "tabbed"),
                                    map_of("q", "Q", "Q", {number("y", "Y")}, "tabbed"),
                                    map_of("r", "R", "R", {number("z", "Z")}, "tabbed")};
    f.panel->set_descriptor(list, {});
    wxAuiNotebook* notebook = f.panel->creator().notebook();
    ASSERT_TRUE(notebook);
    EXPECT_EQ(notebook->GetPageCount(), 3u);
    EXPECT_EQ(f.panel->creator().tab_binds(), (std::vector<std::string>{"p", "q", "r"}));
    notebook->SetSelection(2);
    // The values passed in are the panel's own root map by reference, so set_descriptor must not
    // clear or overwrite that map before it has taken what it needs. The notebook is fetched again
    // afterwards, as the pointer from before the rebuild may no longer be valid.
    f.panel->set_descriptor(list, f.panel->root_values());
    ASSERT_TRUE(f.panel->creator().notebook());
    EXPECT_EQ(f.panel->creator().notebook()->GetSelection(), 2);
    EXPECT_EQ(f.panel->child_panels().size(), 3u) << "each page's nested panel registers with the panel";
}

// Follows navigation through the tree, where the panel shows one map at a time: root_values() is
// the whole tree of values and page_values() the map at the end of path().
TEST(OstraParamsPanel, TreeItemsNavigateIntoNestedMaps)
{
    PanelOptions tree_layout;
    tree_layout.layout = 1;
    panel_fixture_t f(tree_layout);
    // "type_name" is added to the item's text, giving "Medium - Volume", while the map without it
    // shows just its name. The plain number "top" gets no item, so the first child of the root is
    // "Medium".
    parameter_map typed = map_of("m", "Medium", "A", {number("x", "X"), map_of("deep", "Deep", "D", {number("y", "Y")})});
    typed["type_name"] = std::string("Volume");
    f.panel->set_descriptor({number("top", "Top"), typed, map_of("plain", "Plain", "P", {number("z", "Z")})},
                            {{"m", parameter_map{{"__descriptor_name__", std::string("A")}, {"x", 4.0f}}}});
    wxTreeCtrl* tree = f.panel->tree();
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->IsShown());
    wxTreeItemIdValue cookie;
    const wxTreeItemId medium = tree->GetFirstChild(tree->GetRootItem(), cookie);
    EXPECT_EQ(tree->GetItemText(medium), "Medium - Volume");
    EXPECT_EQ(tree->GetItemText(tree->GetNextChild(tree->GetRootItem(), cookie)), "Plain");

    // Each key selects a child of the item before it. "deep" is missing from the given values, so
    // the map is created on the way down, with its descriptor name and the default of "y".
    f.panel->select_tree_path({"m", "deep"});
    EXPECT_EQ(f.panel->path(), (std::vector<std::string>{"m", "deep"}));
    EXPECT_EQ(f.panel->page_values().count("y"), 1u);
    EXPECT_EQ(boost::any_cast<std::string>(f.panel->page_values().at("__descriptor_name__")), "D")
        << "an absent nested map starts with its name";
    // The text is only typed and not reported, so it is get_values that has to commit the field
    // and carry the page up its path: 9 arrives at m, deep, y, and the sibling "x" keeps its 4.
    f.row("y")->field->ChangeValue("9");
    const parameter_map& root = f.panel->get_values();
    EXPECT_EQ(float_at(map_at(map_at(root, "m"), "deep"), "y"), 9.0f);
    EXPECT_EQ(float_at(map_at(root, "m"), "x"), 4.0f);

    // Selecting the root item empties the path and brings back the controls of the outermost list.
    tree->SelectItem(tree->GetRootItem());
    EXPECT_TRUE(f.panel->path().empty());
    EXPECT_TRUE(f.row("top"));

    // without a nested map the tree stays hidden; without the tree layout there is none
    panel_fixture_t flat(tree_layout);
    flat.panel->set_descriptor({number("a", "A")}, {});
    EXPECT_FALSE(flat.panel->tree()->IsShown());
    panel_fixture_t none;
    none.panel->set_descriptor({map_of("m", "M", "A", {number("x", "X")})}, {});
    EXPECT_EQ(none.panel->tree(), nullptr);
    none.panel->select_tree_path({"m"});
    EXPECT_TRUE(none.panel->path().empty());
}

// In the tree layout a popup map still has its button, but pressing it goes down to that map on
// the same panel. The button of "d" exists only once "m" has been entered, so the two presses have
// to come in this order.
TEST(OstraParamsPanel, MapButtonsOfTheTreeLayoutNavigate)
{
    PanelOptions tree_layout;
    tree_layout.layout = 1;
    tree_layout.map_style = popup;
    panel_fixture_t f(tree_layout);
    f.panel->set_descriptor({map_of("m", "M", "A", {number("x", "X"), map_of("d", "D", "D", {number("y", "Y")}, "popup")}, "popup")},
                            {});
    // The control is looked up at each press, because navigation replaces the controls on the
    // page. A failing ASSERT in here leaves the lambda only; the checks after the call still run.
    const auto press = [&](const char* bind) {
        auto found = f.panel->controls().find(bind);
        ASSERT_TRUE(found != f.panel->controls().end()) << bind;
        wxButton* button = dynamic_cast<ParameterMapDescriptorGUI*>(found->second.get())->button();
        ASSERT_TRUE(button) << bind;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    };
    press("m");
    EXPECT_EQ(f.panel->path(), (std::vector<std::string>{"m"}));
    EXPECT_TRUE(f.row("x"));
    EXPECT_FALSE(f.map_row("m") && f.map_row("m")->popup()) << "no dialog in the tree layout";
    press("d");
    EXPECT_EQ(f.panel->path(), (std::vector<std::string>{"m", "d"}));
    EXPECT_TRUE(f.row("y"));
}

// Both pages hold a popup with the same bind "pop". If it is open while the user changes tabs, the
// one on the old page closes and its counterpart on the new page opens. Being modeless, the dialog
// lets the test go on while it is shown.
TEST(OstraParamsPanel, AnOpenPopupFollowsToTheNewPage)
{
    panel_fixture_t f;
    parameter_map popup = map_of("pop", "Pop", "P", {number("y", "Y")}, "popup");
    popup["read_only"] = true; // modeless
    f.panel->set_descriptor({map_of("p", "P", "P", {popup}, "tabbed"), map_of("q", "Q", "Q", {popup}, "tabbed")}, {});
    ASSERT_TRUE(f.frame.show());
    int pages = -1;
    f.panel->page_hook = [&](int page) { pages = page; };
    const auto popup_of = [&](const char* page) {
        OstraParamsPanel* nested = f.map_row(page)->nested_panel();
        return dynamic_cast<ParameterMapDescriptorGUI*>(nested->controls().at("pop").get());
    };
    // open_path answers before the dialog is up, as the button click is only posted; hence the
    // wait for the event loop.
    ASSERT_TRUE(f.panel->open_path({"p", "pop"}));
    ASSERT_TRUE(pump_until([&] { return popup_of("p")->popup_dialog() && popup_of("p")->popup_dialog()->IsShown(); }));
    // wxAuiNotebook::SetSelection sends the page events as a click on the tab would. The old
    // dialog is already hidden when it returns, while the new one appears from the event loop.
    f.panel->creator().notebook()->SetSelection(1);
    EXPECT_EQ(pages, 1);
    EXPECT_FALSE(popup_of("p")->popup_dialog()->IsShown());
    EXPECT_TRUE(pump_until([&] { return popup_of("q")->popup_dialog() && popup_of("q")->popup_dialog()->IsShown(); }));
    popup_of("q")->popup_dialog()->Hide();
}

// Maps "A" and "B" both have a field "x", so the switch has something it could carry over. With
// clear_on_switch off, x stays 5; with it on, x starts at its default 0. Either way the map takes
// the name "B" and the host hears of it once, although the form is rebuilt.
TEST(OstraParamsPanel, TypeSwitchKeepsOrClearsNestedFields)
{
    for (bool clear : {false, true}) {
        PanelOptions options;
        options.clear_on_switch = clear;
        panel_fixture_t f(options);
        int notices = 0;
        f.panel->set_descriptor({map_of("m", "M", "A", {number("x", "X")}), map_of("m", "M", "B", {number("x", "X")}),
                                 number("v", "V", 2), text("v", "V", "fallback")},
                                {{"m", parameter_map{{"__descriptor_name__", std::string("A")}, {"x", 5.0f}}}, {"v", 1.0f}});
        // Kept in a named variable because set_change_notice takes a non-const reference and a
        // temporary would not bind to it.
        boost::function<void()> notice = [&] { ++notices; };
        f.panel->set_change_notice(notice);
        wxChoice* map_choice = nullptr;
        wxChoice* value_choice = nullptr;
        // There is one group of maps and one of plain values, so the control's type is enough to
        // tell the two choices apart.
        for (const auto& [id, record] : f.panel->type_choices())
            (record.control->type() == "parameter_map" ? map_choice : value_choice) = record.choice;
        ASSERT_TRUE(map_choice && value_choice);
        f.choose(map_choice, 1);
        const parameter_map& nested = map_at(f.panel->root_values(), "m");
        EXPECT_EQ(boost::any_cast<std::string>(nested.at("__descriptor_name__")), "B");
        EXPECT_EQ(float_at(nested, "x"), clear ? 0.0f : 5.0f) << (clear ? "a cleared switch starts from the default"
                                                                         : "the fields of the old map stay");
        EXPECT_EQ(notices, 1);

        // the triggered rebuild kept the other group's choice alive and bound
        bool found = false;
        // The second switch sends its event to the choice object found before the first rebuild,
        // so the table must still list that same object. The float 1 is no text and cannot be
        // carried over, so "v" takes the text alternative's default.
        for (const auto& [id, record] : f.panel->type_choices())
            if (record.choice == value_choice)
                found = true;
        ASSERT_TRUE(found);
        f.choose(value_choice, 1);
        EXPECT_EQ(boost::any_cast<std::string>(f.panel->root_values().at("v")), "fallback");
        EXPECT_EQ(f.row("v")->field->GetValue(), "fallback");
    }
}

// The choice in the grid can outlive the rebuild it triggers, but the one on the tab page is a
// child of the notebook and goes with it. The panel must make that one again, on the new page, and
// handle its events.
TEST(OstraParamsPanel, SwitchOffThePagesRemakesTheChoicesOnThem)
{
    // a type choice on a tab page goes with the notebook when another group's switch rebuilds the form
    panel_fixture_t f;
    f.panel->set_descriptor({map_of("t", "T", "A", {number("x", "X")}, "tabbed"), map_of("t", "T", "B", {number("y", "Y")}, "tabbed"),
                             number("v", "V", 2), text("v", "V", "fallback")},
                            {});
    wxChoice* page_choice = nullptr;
    wxChoice* grid_choice = nullptr;
    for (const auto& [id, record] : f.panel->type_choices())
        (record.control->type() == "parameter_map" ? page_choice : grid_choice) = record.choice;
    ASSERT_TRUE(page_choice && grid_choice);
    f.choose(grid_choice, 1);
    // The pointer found before the switch is not used again; the table is searched for the choice
    // that now belongs to the map group. Only one tabbed group exists, so its page is page 0.
    wxChoice* remade = nullptr;
    for (const auto& [id, record] : f.panel->type_choices())
        if (record.control->type() == "parameter_map")
            remade = record.choice;
    ASSERT_TRUE(remade);
    ASSERT_TRUE(f.panel->creator().notebook());
    EXPECT_EQ(remade->GetParent(), f.panel->creator().notebook()->GetPage(0));
    f.choose(remade, 1); // a page switch with the remade choice
    EXPECT_EQ(boost::any_cast<std::string>(map_at(f.panel->root_values(), "t").at("__descriptor_name__")), "B");
    EXPECT_EQ(boost::any_cast<std::string>(f.panel->root_values().at("v")), "fallback");
}

// What a panel shows, as text: every window of its grid and of its notebook's pages (with each page's kind and
// whether it is the one shown) with its cell, its text and whether it sits where the toolkit lays it out (its
// parent is the window whose sizer holds it), the type choices with their selection and whether the panel
// handles them, and each nested panel the same way, with whether it is registered with the panel.
void describe_sizer(wxSizer* sizer, wxWindow* owner, const std::string& at, const OstraParamsPanel& panel,
                    std::vector<std::string>& out);

// Writes one line for the window and goes on into nested panels and notebook pages. `owner` is the
// window whose sizer holds it, `at` the trail of cells leading there, and `panel` the one whose
// tables should know the controls.
void describe_window(wxWindow* window, wxWindow* owner, const std::string& at, const OstraParamsPanel& panel,
                     std::vector<std::string>& out)
{
    std::string line = at + " " + wxString(window->GetClassInfo()->GetClassName()).utf8_string();
    if (window->GetParent() != owner)
        line += " [parented elsewhere]";
    if (auto* choice = dynamic_cast<wxChoice*>(window)) {
        // A choice counts as handled when the table has it under its own window id and the record
        // points at the control now in use for that bind. A record left over from a replaced
        // control fails the last test and shows as NOT HANDLED.
        bool handled = false;
        for (const auto& [id, record] : panel.type_choices())
            handled = handled || (record.choice == choice && id == choice->GetId() &&
                                  record.control == panel.controls().at(record.control->bind()));
        line += " '" + choice->GetStringSelection().utf8_string() + (handled ? "' handled" : "' NOT HANDLED");
    } else if (auto* field = dynamic_cast<wxTextCtrl*>(window)) {
        line += " '" + field->GetValue().utf8_string() + "'";
    } else if (auto* label = dynamic_cast<wxStaticText*>(window)) {
        line += " '" + label->GetLabel().utf8_string() + "'";
    }
    out.push_back(line);
    // From here down the nested panel is the one asked for type choices and children, as each
    // panel keeps its own tables. Registration is checked from both ends: the child must name this
    // panel as its parent, and this panel must list the child.
    if (auto* nested = dynamic_cast<OstraParamsPanel*>(window)) {
        out.push_back(at + " nested panel" + (nested->parent_panel() == &panel && panel.child_panels().count(nested)
                                                  ? " registered"
                                                  : " NOT REGISTERED"));
        describe_sizer(nested->GetSizer(), nested, at + " >", *nested, out);
    } else if (auto* notebook = dynamic_cast<wxAuiNotebook*>(window)) {
        // Controls on a page belong to the panel that owns the notebook, so `panel` is passed on
        // unchanged; only the owner becomes the page, since that is the window whose sizer holds
        // them.
        for (std::size_t page = 0; page < notebook->GetPageCount(); ++page) {
            wxWindow* window = notebook->GetPage(page);
            const std::string tab = at + " tab " + std::to_string(page) + " '" + notebook->GetPageText(page).utf8_string() +
                                    "' " + wxString(window->GetClassInfo()->GetClassName()).utf8_string() +
                                    (window->IsShown() ? " shown" : " hidden");
            out.push_back(tab);
            describe_sizer(notebook->GetPage(page)->GetSizer(), notebook->GetPage(page), tab, panel, out);
        }
    }
}

// Walks the sizer's items in order. Grid items are named by position and span, so a control that
// moved shows up in the text; other items get their running number. Each item is a window, a
// nested sizer or, failing both, a spacer.
void describe_sizer(wxSizer* sizer, wxWindow* owner, const std::string& at, const OstraParamsPanel& panel,
                    std::vector<std::string>& out)
{
    // A window without a sizer, such as a nested panel with nothing laid out, adds no lines.
    if (!sizer)
        return;
    std::size_t index = 0;
    for (wxSizerItem* item : sizer->GetChildren()) {
        std::string cell = at + " #" + std::to_string(index++);
        if (auto* grid_item = dynamic_cast<wxGBSizerItem*>(item)) {
            const wxGBPosition pos = grid_item->GetPos();
            const wxGBSpan span = grid_item->GetSpan();
            cell = at + " (" + std::to_string(pos.GetRow()) + "," + std::to_string(pos.GetCol()) + " span " +
                   std::to_string(span.GetRowspan()) + "x" + std::to_string(span.GetColspan()) + ")";
        }
        if (wxWindow* window = item->GetWindow())
            describe_window(window, owner, cell, panel, out);
        else if (wxSizer* nested = item->GetSizer())
            describe_sizer(nested, owner, cell, panel, out);
        else
            out.push_back(cell + " spacer");
    }
}

// The panel is its own owner here, as the windows in its sizers should be its direct children. The
// const_cast only satisfies the non-const parameters; the walk changes nothing.
std::vector<std::string> describe_panel(const OstraParamsPanel& panel)
{
    std::vector<std::string> out;
    describe_sizer(const_cast<OstraParamsPanel&>(panel).GetSizer(), const_cast<OstraParamsPanel*>(&panel), "", panel, out);
    return out;
}

// One string for the whole form lets a single comparison cover it, and a failure prints both forms
// in full.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Each case makes a series of switches on one panel, then builds a second panel from the resulting
// values and compares the two as text. The rule it holds the panel to is that the form depends on
// the list and the values alone, not on the switches that led there.
TEST(OstraParamsPanel, SwitchesOnTabPagesLeaveTheRestOfTheFormAsAFullBuildMakesIt)
{
    // Group t: two tabbed maps, B's page scrolled, and a plain alternative; group u: two tabbed maps; group v:
    // float or text.
    parameter_map scrolled_b = map_of("t", "T of B", "B", {number("y", "Y", 2)}, "tabbed");
    // Makes B's page of another window kind than A's, so a switch between them cannot simply reuse
    // the page.
    scrolled_b["scrolled"] = true;
    const descriptor_vector list = {
        map_of("t", "T", "A", {number("x", "X", 1)}, "tabbed"), scrolled_b, number("t", "T", 4),
        map_of("u", "U", "C", {number("z", "Z", 3)}, "tabbed"), map_of("u", "U", "D", {number("w", "W", 5)}, "tabbed"),
        number("v", "V", 2), text("v", "V", "fallback"),
    };
    struct step_t {
        const char* bind; // the group whose choice the user changes; null: the user picks tab `item`
        int item;
    };
    // For "page to plain, then the other page" the steps are t to item 2, which is the float, and
    // u to item 1, which is D; v is left alone and stays a float. The items count the alternatives
    // of a group in list order, from 0.
    struct switch_case {
        const char* label;
        std::vector<step_t> steps;
        std::map<std::string, std::string> expected; // bind -> descriptor name, or the value's type
    } cases[] = {
        {"page, then grid", {{"t", 1}, {"v", 1}}, {{"t", "B"}, {"u", "C"}, {"v", "text"}}},
        {"page, then another page", {{"t", 1}, {"u", 1}}, {{"t", "B"}, {"u", "D"}, {"v", "float"}}},
        {"grid, then page", {{"v", 1}, {"t", 1}}, {{"t", "B"}, {"u", "C"}, {"v", "text"}}},
        {"page to the plain alternative, then grid", {{"t", 2}, {"v", 1}}, {{"t", "float"}, {"u", "C"}, {"v", "text"}}},
        {"page to plain and back to a page", {{"t", 2}, {"t", 1}}, {{"t", "B"}, {"u", "C"}, {"v", "float"}}},
        {"page to plain, then the other page", {{"t", 2}, {"u", 1}}, {{"t", "float"}, {"u", "D"}, {"v", "float"}}},
        {"page there and back, then grid", {{"t", 1}, {"t", 0}, {"v", 1}}, {{"t", "A"}, {"u", "C"}, {"v", "text"}}},
        {"a plain page to a scrolled one", {{"t", 1}}, {{"t", "B"}, {"u", "C"}, {"v", "float"}}},
        {"a scrolled page to a plain one", {{"t", 1}, {"v", 1}, {"t", 0}}, {{"t", "A"}, {"u", "C"}, {"v", "text"}}},
        {"a picked tab to a page of the other kind", {{nullptr, 1}, {nullptr, 0}, {"t", 1}}, {{"t", "B"}, {"u", "C"}, {"v", "float"}}},
    };
    // A lambda, so that a failing ASSERT ends only its own case and the loop goes on with the next
    // one.
    const auto run = [&](const switch_case& c) {
        panel_fixture_t f;
        f.panel->set_descriptor(list, {});
        std::string trace = c.label;
        for (const step_t& step : c.steps) {
            if (!step.bind) {
                // The case that picks tabs goes to tab 1 and back to tab 0 before its switch. The
                // description tells shown pages from hidden ones, so the tab on view at the end
                // matters for the comparison.
                f.panel->creator().notebook()->SetSelection(std::size_t(step.item));
                trace += " / tab " + std::to_string(step.item);
                continue;
            }
            // Searched again at every step, since a switch may have replaced the choice; `trace`
            // collects the steps so that a failure tells how far the case got.
            wxChoice* choice = nullptr;
            for (const auto& [id, record] : f.panel->type_choices())
                if (record.control->bind() == step.bind)
                    choice = record.choice;
            ASSERT_TRUE(choice) << trace << ": no handled choice for " << step.bind;
            f.choose(choice, step.item);
            trace += std::string(" / ") + step.bind + " " + std::to_string(step.item);
        }
        const parameter_map& root = f.panel->root_values();
        for (const auto& [bind, expected] : c.expected) {
            ASSERT_TRUE(root.count(bind)) << trace << ": " << bind;
            const boost::any& value = root.at(bind);
            // Names the value by what it holds: "float", "text", or for a map its descriptor name,
            // which tells the maps of a group apart.
            std::string seen = boost::any_cast<float>(&value)                ? "float"
                               : boost::any_cast<std::string>(&value)        ? "text"
                               : boost::any_cast<parameter_map>(&value)      ? param_narrow_string("__descriptor_name__",
                                                                                             *boost::any_cast<parameter_map>(&value))
                                                                             : "?";
            EXPECT_EQ(seen, expected) << trace << ": " << bind;
        }

        // the same values built afresh place everything alike
        panel_fixture_t fresh;
        fresh.panel->set_descriptor(list, root);
        EXPECT_EQ(joined(describe_panel(*f.panel)), joined(describe_panel(*fresh.panel))) << trace;
        EXPECT_EQ(f.panel->child_panels().size(), fresh.panel->child_panels().size()) << trace;
        EXPECT_EQ(f.panel->type_choices().size(), fresh.panel->type_choices().size()) << trace;
    };
    for (const auto& c : cases)
        run(c);
}

// Three nested panels use the same inner list, each with its own values: one in place, one on a
// tab page and one in a popup. An edit reported inside goes up to the outer panel by itself,
// whereas one that was only typed needs get_values on the outer panel.
TEST(OstraParamsPanel, NestedPanelsReportEditsAndOpenPaths)
{
    panel_fixture_t f;
    descriptor_vector inner = {number("x", "X")};
    f.panel->set_descriptor({number("f", "F"), map_of("in", "In", "I", inner), map_of("tab", "Tab", "T", inner, "tabbed"),
                             map_of("pop", "Pop", "P", inner, "popup")},
                            {{"in", parameter_map{{"x", 2.0f}}}});
    ParameterMapDescriptorGUI* in_place = f.map_row("in");
    ASSERT_TRUE(in_place && in_place->nested_panel());
    EXPECT_EQ(float_at(in_place->nested_panel()->root_values(), "x"), 2.0f);
    // From here on the panel also writes reported edits to this map, which the host shares with
    // it. Only notify_changed gets them there, hence the explicit call after the text is set.
    f.panel->bound_values.reset(new parameter_map);
    f.row("x", in_place->nested_panel())->field->ChangeValue("7.5");
    f.row("x", in_place->nested_panel())->notify_changed();
    EXPECT_EQ(float_at(map_at(*f.panel->bound_values, "in"), "x"), 7.5f) << "an edit inside reaches the outer panel";
    f.row("x", f.map_row("tab")->nested_panel())->field->ChangeValue("3");
    const parameter_map& root = f.panel->get_values();
    EXPECT_EQ(float_at(map_at(root, "tab"), "x"), 3.0f);
    EXPECT_EQ(float_at(map_at(root, "in"), "x"), 7.5f);

    // Opening works for a plain parameter, a tab page and a parameter on that page. It gives false
    // for an empty path, an unknown key at any depth, and the in-place map itself, which is part
    // of the form and has nothing to open.
    struct path_case {
        std::vector<std::string> path;
        bool opened;
    } cases[] = {
        {{}, false}, {{"missing"}, false}, {{"f"}, true}, {{"in"}, false}, {{"tab"}, true}, {{"tab", "x"}, true},
        {{"tab", "missing"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.panel->open_path(c.path), c.opened) << (c.path.empty() ? "(empty)" : c.path.back());
    int x = 0, y = 0;
    EXPECT_TRUE(f.panel->path_offset({"tab", "x"}, x, y));
    EXPECT_GT(y, 0);
}

// Counts layouts through the hooks on all three levels. If each level laid itself out after a
// rebuild, one change at the bottom would cost a layout per level; here the outermost panel does
// it once for all.
TEST(OstraParamsPanel, NestedRebuildLaysOutTheOutermostPanelOnce)
{
    panel_fixture_t f;
    f.panel->set_descriptor({map_of("a", "A", "A", {map_of("b", "B", "B", {number("x", "X", 1)})})}, {});
    int outer_layouts = 0, inner_layouts = 0;
    f.panel->layout_hook = [&] { ++outer_layouts; };
    OstraParamsPanel* middle = f.map_row("a")->nested_panel();
    auto* inner_map = dynamic_cast<ParameterMapDescriptorGUI*>(middle->controls().at("b").get());
    OstraParamsPanel* inner = inner_map->nested_panel();
    middle->layout_hook = [&] { ++inner_layouts; };
    inner->layout_hook = [&] { ++inner_layouts; };
    // A text cannot be shown in a float row, so this forces a rebuild and not just new contents,
    // and "x" ends at its default 1.
    inner->apply_values({{"x", std::string("misfit")}}); // rebuilds the innermost controls
    EXPECT_EQ(outer_layouts, 1);
    EXPECT_EQ(inner_layouts, 0) << "nested panels leave their layout to the outermost one";
    EXPECT_EQ(float_at(inner->root_values(), "x"), 1.0f);
}

// Reported edits go up level by level. A level copies its nested map whole when more than one
// entry may have changed and otherwise only the entry that was edited; the cases check both the
// values and that the cheaper way is really taken.
TEST(OstraParamsPanel, EditsDeepInsideReachTheRootAndCopyOnlyTheEditedEntry)
{
    panel_fixture_t f;
    f.panel->set_descriptor({number("f", "F"), map_of("a", "A", "A", {number("y", "Y"), map_of("b", "B", "B", {number("x", "X"),
                                                                                                             number("z", "Z")})})},
                            {{"a", parameter_map{{"y", 1.0f}, {"b", parameter_map{{"x", 2.0f}, {"z", 3.0f}}}}}});
    OstraParamsPanel* middle = f.map_row("a")->nested_panel();
    OstraParamsPanel* inner = dynamic_cast<ParameterMapDescriptorGUI*>(middle->controls().at("b").get())->nested_panel();
    ASSERT_TRUE(middle && inner);
    auto edit = [&](OstraParamsPanel* in, const char* bind, const char* typed) {
        f.row(bind, in)->field->ChangeValue(typed);
        f.row(bind, in)->notify_changed();
    };
    // Fetched on each use, as an edit may replace the nested maps in the root and leave an older
    // reference behind.
    auto inner_at_root = [&]() -> const parameter_map& { return map_at(map_at(f.panel->root_values(), "a"), "b"); };

    // The cases build on each other: x goes 2, 4, 5, then 6 shown and 7 typed, then the misfit and
    // 1 typed, while z goes 3, 3, 9, 8. Values shown with apply_values inside are not reported, so
    // they reach the root only with the next edit; copying just "x" then would leave an old z
    // there.
    struct edit_case {
        const char* label;
        std::function<void()> before; // what happens inside first, unreported
        const char* typed;
        float x, z;
    } cases[] = {
        {"a first edit copies the nested maps whole", [] {}, "4", 4, 3},
        {"a second edit copies only its entry", [] {}, "5", 5, 3},
        {"values shown inside are taken whole at the next edit",
         [&] { inner->apply_values({{"x", 6.0f}, {"z", 9.0f}}); }, "7", 7, 9},
        {"a rebuild inside is taken whole too", [&] { inner->apply_values({{"x", std::string("misfit")}, {"z", 8.0f}}); }, "1",
         1, 8},
    };
    for (const auto& c : cases) {
        c.before();
        // The address is kept for identity only. A copied entry would hold a new float elsewhere,
        // so an equal address afterwards means this entry was not touched. It is compared by
        // address and not read, as the other cases may have replaced it.
        const float* z_before = boost::any_cast<float>(&inner_at_root().at("z"));
        edit(inner, "x", c.typed);
        EXPECT_EQ(float_at(inner_at_root(), "x"), c.x) << c.label;
        EXPECT_EQ(float_at(inner_at_root(), "z"), c.z) << c.label;
        EXPECT_TRUE(same_maps(map_at(f.panel->root_values(), "a"), middle->root_values())) << c.label;
        // The address check runs for the case whose label contains "only", so the label is part of
        // the logic and must keep that word.
        if (std::string(c.label).find("only") != std::string::npos) {
            EXPECT_EQ(boost::any_cast<float>(&inner_at_root().at("z")), z_before) << "the untouched entry is not copied again";
        }
    }
    // an edit in the middle, then a commit of everything, still agree level by level
    edit(middle, "y", "2");
    EXPECT_EQ(float_at(map_at(f.panel->root_values(), "a"), "y"), 2.0f);
    // Committing all controls must not bring back older nested values: x is still the 1 typed
    // inside and y the 2 typed in the middle.
    const parameter_map& root = f.panel->get_values();
    EXPECT_EQ(float_at(map_at(map_at(root, "a"), "b"), "x"), 1.0f);
    EXPECT_EQ(float_at(map_at(root, "a"), "y"), 2.0f);
}

// The control needs no windows for this. Whatever it is given, the result is a map with one entry
// for each described bind, of a type one of its alternatives accepts, plus the descriptor name.
TEST(ParameterMapDescriptorGUI, FittingANestedValueKeepsOnlyChosenDescriptors)
{
    register_test_rows();
    ParameterMapDescriptorGUI control(map_of("m", "M", "Named", {number("x", "X", 3), number("y", "Y", 1), text("y", "Y")}), {},
                                      {}, {}, wxString());
    // "y" has a float and a text alternative. A given text picks the second; without a given value
    // the first one wins and "y" becomes a float.
    struct ensure_case {
        const char* label;
        boost::any given;
        std::map<std::string, std::string> expected_types; // key -> "float" or "text"
    } cases[] = {
        {"not a map", 5, {{"x", "float"}, {"y", "float"}}},
        {"stray keys dropped", parameter_map{{"x", 2.0f}, {"stray", 1}}, {{"x", "float"}, {"y", "float"}}},
        {"the text alternative", parameter_map{{"y", std::string("t")}}, {{"x", "float"}, {"y", "text"}}},
    };
    for (const auto& c : cases) {
        boost::any value = c.given;
        control.ensure_value(value);
        const auto* map = boost::any_cast<parameter_map>(&value);
        ASSERT_TRUE(map) << c.label;
        EXPECT_EQ(boost::any_cast<std::string>(map->at("__descriptor_name__")), "Named") << c.label;
        // The extra one is "__descriptor_name__". Together with the loop below, the exact size
        // proves that "stray" is gone.
        EXPECT_EQ(map->size(), c.expected_types.size() + 1) << c.label;
        for (const auto& [key, type] : c.expected_types) {
            ASSERT_TRUE(map->count(key)) << c.label << " " << key;
            EXPECT_EQ(boost::any_cast<std::string>(&map->at(key)) != nullptr, type == "text") << c.label << " " << key;
        }
    }
}

// The control and its windows have separate owners and may go in either order, so each side must
// let go of the other. The weak references turn null when their windows are destroyed, which makes
// this visible without touching freed memory.
TEST(ParameterMapDescriptorGUI, PopupControlGoesBeforeOrAfterItsWindows)
{
    register_test_rows();
    test_frame_t frame(wxSize(300, 200));
    PanelOptions options;
    options.map_style = popup;
    const parameter_map descriptor = map_of("pop", "Pop", "P", {number("y", "Y")}, "popup");
    for (bool control_first : {true, false}) {
        auto* page = new wxPanel(frame.panel);
        auto* grid = new wxGridBagSizer(0, 0);
        page->SetSizer(grid);
        auto control = boost::make_shared<ParameterMapDescriptorGUI>(descriptor, [](const std::string&) {}, callback_button_function(),
                                                                     unit_system_ptr(), wxString());
        control->create_controls(page, grid, options, 0, 0);
        // Creates the dialog without showing it, so that there is a second window to clean up.
        control->ensure_popup();
        wxWeakRef<wxDialog> dialog = control->popup_dialog();
        wxWeakRef<wxButton> button = control->button();
        ASSERT_TRUE(dialog && button);
        if (control_first) {
            // the popup goes with the control, and the button it leaves behind reaches nothing
            control.reset();
            // A dialog is a top-level window, and wxWidgets deletes those from the event loop and
            // not at once; the weak reference is null only after pumping.
            pump_events();
            EXPECT_FALSE(dialog);
            ASSERT_TRUE(button);
            wxCommandEvent click(wxEVT_BUTTON, button->GetId());
            click.SetEventObject(button);
            // False means that no handler took the click: the button's connection to the control
            // ended with the control.
            EXPECT_FALSE(button->ProcessWindowEvent(click));
            page->Destroy();
        } else {
            // the windows go first; the control forgets them and its destructor touches none
            page->Destroy();
            pump_events();
            EXPECT_FALSE(control->button());
            EXPECT_FALSE(control->popup_dialog());
            control.reset();
        }
    }
}

// The handler sits on the panel's parent and still sees the event sent to the panel, as command
// events travel up until somebody handles them without skipping. One event is processed at once
// and a copy of it goes through the queue, so both ways are covered.
TEST(OstraParamsPanel, PanelEventsTravelOnToTheWindowsAboveWithEveryField)
{
    panel_fixture_t f;
    std::vector<OstraParamsPanelEvent> seen;
    f.frame.panel->Bind(OSTRA_PARAMS_PANEL_EVENT, [&](OstraParamsPanelEvent& event) { seen.push_back(event); });
    OstraParamsPanelEvent sent(7);
    // The constructor's type argument defaults to wxEVT_NULL, which the event replaces with its
    // own type; without that, handlers bound to it would not be called.
    EXPECT_EQ(sent.GetEventType(), OSTRA_PARAMS_PANEL_EVENT) << "the event's own type by default";
    EXPECT_TRUE(sent.text.empty());
    EXPECT_EQ(sent.wide_value, 0);
    sent.SetEventObject(f.panel);
    // The literal is split before the "e" because a hex escape takes all hex digits that follow,
    // and \x9Fe would be read as a single character.
    sent.text = wxString::FromUTF8("Gr\xC3\xBC\xC3\x9F" "e");
    sent.int_values[1] = -3;
    sent.double_values[0] = 2.5;
    sent.flag = true;
    sent.more_int_values[3] = 9;
    // Lies above the 32-bit range, so a copy that narrowed the field would lose it.
    sent.wide_value = std::int64_t(1) << 40;
    f.panel->ProcessWindowEvent(sent);
    // wxQueueEvent takes ownership of the pointer, so it needs a heap copy; Clone() also keeps the
    // derived fields, which a copy as a plain wxCommandEvent would cut off.
    wxQueueEvent(f.panel, sent.Clone()); // a queued copy keeps every field
    pump_events();
    ASSERT_EQ(seen.size(), 2u);
    for (const OstraParamsPanelEvent& event : seen) {
        EXPECT_EQ(event.kind, 7);
        EXPECT_EQ(event.text, sent.text);
        EXPECT_EQ(event.int_values[0], 0);
        EXPECT_EQ(event.int_values[1], -3);
        EXPECT_EQ(event.double_values[0], 2.5);
        EXPECT_EQ(event.double_values[1], 0.0);
        EXPECT_TRUE(event.flag);
        EXPECT_EQ(event.more_int_values[3], 9);
        EXPECT_EQ(event.wide_value, std::int64_t(1) << 40);
    }
}

// The parent keeps plain pointers to its nested panels, so a panel that dies first has to take
// itself out of that set; a later layout of the parent would otherwise reach a dead window. A
// child window is deleted inside Destroy(), which is why the set can be checked straight away.
TEST(OstraParamsPanel, NestedPanelLeavesItsParentWhenDestroyed)
{
    panel_fixture_t f;
    f.panel->set_descriptor({map_of("in", "In", "I", {number("x", "X")})}, {});
    ASSERT_EQ(f.panel->child_panels().size(), 1u);
    OstraParamsPanel* nested = *f.panel->child_panels().begin();
    nested->Destroy();
    EXPECT_TRUE(f.panel->child_panels().empty());
    f.panel->apply_values({{"in", parameter_map{{"x", 1.0f}}}}); // lays out without the dead panel
}

TEST(OstraParamsPanel, SelfNamingRegistryListShowsFinitely)
{
    // two maps of a registry list name the list itself: each style, the tree and the fitting of a value end
    const auto self = [](const char* bind, const char* style) {
        // The reference is a pair of registry group and list name and points at the very list that
        // holds this entry, so following it blindly would never end.
        return parameter_map{{"type", std::string("parameter_map")}, {"bind", std::string(bind)}, {"name", std::string(bind)},
                             {"parameter_map_style", std::string(style)},
                             {"parameter_map_ref", std::make_pair(std::string("panel"), std::string("loop"))}};
    };
    for (const char* style : {"in_place", "tabbed", "popup"}) {
        // Written anew for each style, since both maps in the list carry the style in their
        // descriptors.
        descriptor_registry()["panel"]["loop"] = {self("m", style), self("n", style), number("x", "X")};
        PanelOptions tree_layout;
        tree_layout.layout = 1;
        panel_fixture_t f(tree_layout);
        f.panel->set_descriptor(descriptor_registry()["panel"]["loop"], {});
        EXPECT_TRUE(f.panel->controls().count("m")) << style;
        // The limit of 7 is the root, its two maps, and two more below each of them: 1 + 2 + 4.
        // There the list is met again and the walk stops.
        EXPECT_LE(f.panel->tree()->GetCount(), 7u) << style << ": the list is walked once below the root";
        // Not each style puts a nested panel on the form in the tree layout, so the panel checks
        // are made only where there is one. The first nested panel shows the list in full, and the
        // ones inside it are empty.
        if (auto* map = f.map_row("m"); map && map->nested_panel()) {
            EXPECT_TRUE(map->nested_panel()->controls().count("x")) << style;
            for (OstraParamsPanel* child : map->nested_panel()->child_panels())
                EXPECT_TRUE(child->descriptors().empty()) << style << ": the list met again shows empty";
        }
        // Fitting a value follows the same descriptors without any windows and needs its own end;
        // an empty any is the case where the whole map has to be made up.
        boost::any value;
        f.map_row("m")->ensure_value(value);
        EXPECT_TRUE(boost::any_cast<parameter_map>(&value)) << style;
    }
    // The registry is shared by the whole process, so the looping list is taken out again before
    // other tests run.
    descriptor_registry().erase("panel");
}

// Uses the control's address to tell a rebuild from a mere change of contents: the same address
// means the row was kept.
TEST(OstraParamsPanel, UnitSystemsTemplatesAndMisfittingValues)
{
    panel_fixture_t f;
    f.panel->set_descriptor({number("x", "X", 1)}, {{"x", 2.0f}});
    const ParamDescriptorGUI* before = f.panel->controls().at("x").get();
    unit_system_ptr si(new UnitSystem(kx::get_unit_table().at(L"SI")));
    unit_system_ptr us(new UnitSystem(kx::get_unit_table().at(L"US")));
    // The first unit system rebuilds nothing, while going from one system to another does. By the
    // time the new controls are made the panel must already hold the new units, as the controls
    // get them at construction. The value 2 comes through unchanged.
    f.panel->set_unit_system(si);
    EXPECT_EQ(f.panel->controls().at("x").get(), before) << "the first system rebuilds nothing";
    f.panel->set_unit_system(us);
    EXPECT_NE(f.panel->controls().at("x").get(), before);
    EXPECT_EQ(f.panel->controls().at("x")->units(), us) << "the rebuild already uses the new system";
    EXPECT_EQ(float_at(f.panel->root_values(), "x"), 2.0f);

    // a value of another type rebuilds and shows the default
    const ParamDescriptorGUI* shown = f.panel->controls().at("x").get();
    // A misfit is not an error: the controls are rebuilt and "x" falls back to its default 1, not
    // to the 2 it had before.
    f.panel->apply_values({{"x", std::string("not a number")}});
    EXPECT_NE(f.panel->controls().at("x").get(), shown);
    EXPECT_EQ(float_at(f.panel->root_values(), "x"), 1.0f);
    EXPECT_EQ(f.row("x")->field->GetValue(), "1");

    // templates describe undescribed keys once, however often the values are shown
    panel_fixture_t t;
    // A template has no bind; it stands for its type. "extra" holds a float and "label" a text, so
    // each takes the matching template and gets a descriptor of its own. The list then has x,
    // extra and label, and must stay at 3 when the same values are shown again.
    t.panel->type_templates = {number("", "", 0), text("", "")};
    t.panel->set_descriptor({number("x", "X")}, {{"x", 1.0f}, {"extra", 2.0f}, {"label", std::string("a")}});
    for (int showing = 0; showing < 3; ++showing)
        t.panel->apply_values({{"x", 1.0f}, {"extra", 2.0f}, {"label", std::string("a")}});
    EXPECT_EQ(t.panel->descriptors().size(), 3u);
    ASSERT_TRUE(t.row("extra"));
    EXPECT_EQ(t.row("extra")->field->GetValue(), "2");
    EXPECT_EQ(t.row("label")->field->GetValue(), "a");
}

// True from open_path means that the path exists and its opening is under way, not that the dialog
// is already on screen. A path that ends in an unknown key gives false even though its first part
// is a popup that can be opened.
TEST(OstraParamsPanel, ReadOnlyPopupOpensOnItsPath)
{
    panel_fixture_t f;
    parameter_map popup = map_of("pop", "Pop", "P", {number("y", "Y")}, "popup");
    popup["read_only"] = true;
    f.panel->set_descriptor({popup}, {});
    ASSERT_TRUE(f.frame.show());
    EXPECT_TRUE(f.panel->open_path({"pop"}));
    ParameterMapDescriptorGUI* control = f.map_row("pop");
    ASSERT_TRUE(control->popup());
    EXPECT_TRUE(pump_until([&] { return control->popup_dialog()->IsShown(); })) << "the posted click opens it";
    EXPECT_FALSE(control->popup_dialog()->IsModal());
    EXPECT_FALSE(f.panel->open_path({"pop", "missing"}));
    control->popup_dialog()->Hide();
}

TEST(OstraParamsDialogs, OkReturnsTheEditCancelLeavesIt)
{
    register_test_rows();
    const descriptor_vector list = {number("x", "X"), map_of("in", "In", "I", {number("y", "Y")})};
    const parameter_map given = {{"x", 1.0f}, {"in", parameter_map{{"y", 2.0f}}}};
    // OK commits the typed 4 into the dialog's values; Cancel leaves the 1 it was opened with. The
    // nested "in" was not edited and must come back as 2 both times.
    for (int answer : {wxID_OK, wxID_CANCEL}) {
        auto* dialog = new OstraParamsDlg(nullptr, list, &given, PanelOptions(), wxString(), {}, {});
        OstraParamsPanel* panel = dialog->panel();
        // The lambda acts while the dialog is modal, and one of its branches has to end the
        // dialog. Should the OK button be missing, the test fails but still calls EndModal, as the
        // modal loop would otherwise not return.
        const int result = show_modal_with(*dialog, [&] {
            dynamic_cast<text_row_t*>(panel->controls().at("x").get())->field->ChangeValue("4");
            wxWindow* button = dialog->FindWindow(wxID_OK);
            if (answer == wxID_OK && button) {
                wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                ok.SetEventObject(button);
                button->ProcessWindowEvent(ok);
            } else {
                EXPECT_TRUE(answer != wxID_OK) << "the dialog has no OK button";
                dialog->EndModal(wxID_CANCEL);
            }
        });
        EXPECT_EQ(result, answer);
        EXPECT_EQ(float_at(dialog->values(), "x"), answer == wxID_OK ? 4.0f : 1.0f);
        EXPECT_EQ(float_at(map_at(dialog->values(), "in"), "y"), 2.0f);
        dialog->Destroy();
    }
}

// Presses a popup map's Edit button; inside the dialog's modal loop `inside` is given the dialog's panel and
// says how the dialog ends (OK through its button, or Cancel). False when the dialog never came up.
bool open_popup(ParameterMapDescriptorGUI* control, const std::function<int(OstraParamsPanel&)>& inside)
{
    bool ended = false;
    // Queued before the button is pressed, because the click blocks in the dialog's modal loop
    // until the dialog ends; the queued call is then run by that very loop. The captured
    // references stay valid, since this function returns only after the click has been processed.
    control->button()->CallAfter([&] {
        if (!pump_until([&] { return control->popup_dialog() && control->popup_dialog()->IsModal(); }))
            return; // the caller's false says so
        const int answer = inside(*control->popup()->panel());
        wxWindow* button = control->popup_dialog()->FindWindow(wxID_OK);
        if (answer == wxID_OK && button) {
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            button->ProcessWindowEvent(ok);
        } else {
            EXPECT_TRUE(answer != wxID_OK) << "the popup's dialog has no OK button";
            control->popup_dialog()->EndModal(wxID_CANCEL);
        }
        // Set last, so true means that the dialog came up, `inside` ran and an answer was given.
        ended = true;
    });
    wxCommandEvent click(wxEVT_BUTTON, control->button()->GetId());
    click.SetEventObject(control->button());
    control->button()->ProcessWindowEvent(click);
    return ended;
}

// The same, with the popup's value field of "y" given to `inside`, and the dialog ending with `answer`.
template <typename Inside>
bool answer_popup(ParameterMapDescriptorGUI* control, int answer, Inside inside)
{
    // The field is looked up among the controls of the dialog's own panel, so this works only for
    // a popup whose list has "y" at its top level.
    return open_popup(control, [&](OstraParamsPanel& panel) {
        inside(*dynamic_cast<text_row_t*>(panel.controls().at("y").get())->field);
        return answer;
    });
}

TEST(OstraParamsDialogs, PopupCancelRestoresAndOkCommits)
{
    panel_fixture_t f;
    f.frame.show();
    f.panel->set_descriptor({map_of("pop", "Pop", "P", {number("y", "Y")}, "popup")},
                            {{"pop", parameter_map{{"y", 2.0f}}}});
    ParameterMapDescriptorGUI* control = f.map_row("pop");
    ASSERT_TRUE(control && control->button());
    // Cancel comes first on purpose: it has to find the 2 it restores. After an OK the value would
    // be 8, and a Cancel could not be told from a commit.
    for (int answer : {wxID_CANCEL, wxID_OK}) {
        EXPECT_TRUE(answer_popup(control, answer, [&](wxTextCtrl& field) {
            field.ChangeValue("8");
            // Commits the typed 8 into the popup's panel before the answer, so Cancel has to undo
            // a value already taken over and not merely ignore the text in a field.
            control->popup()->panel()->get_values();
        }));
        const float expected = answer == wxID_OK ? 8.0f : 2.0f;
        EXPECT_EQ(float_at(map_at(f.panel->root_values(), "pop"), "y"), expected);
        EXPECT_EQ(float_at(control->popup()->values(), "y"), expected) << "the next showing starts from these";
    }
}

// The first edit commits 8 over the initial 2 in each case. The second opening must show 8 and not
// 2, and whatever its answer, no step may bring the 2 back.
TEST(OstraParamsDialogs, APopupReopensWithWhatTheLastOkCommitted)
{
    // Edit, type, OK; Edit again: the dialog starts from the committed values, whatever the second answer
    struct reopen_case {
        const char* label;
        int second_answer;
        const char* typed_second; // nothing typed when null
        float shown_on_reopen;
        float after;
    } cases[] = {
        {"OK without a change keeps the edit", wxID_OK, nullptr, 8, 8},
        {"cancel keeps the edit", wxID_CANCEL, "3", 8, 8},
        {"a second edit and OK", wxID_OK, "5", 8, 5},
    };
    for (const auto& c : cases) {
        panel_fixture_t f;
        f.frame.show();
        f.panel->set_descriptor({map_of("pop", "Pop", "P", {number("y", "Y")}, "popup")}, {{"pop", parameter_map{{"y", 2.0f}}}});
        ParameterMapDescriptorGUI* control = f.map_row("pop");
        ASSERT_TRUE(control && control->button()) << c.label;
        float shown = NAN;
        // Notes what the field shows before typing, so `shown` is the value the dialog opened
        // with. A null `typed` leaves the field alone and only gives the answer.
        const auto edit = [&](int answer, const char* typed) {
            EXPECT_TRUE(answer_popup(control, answer, [&](wxTextCtrl& field) {
                double number = NAN;
                field.GetValue().ToDouble(&number);
                shown = float(number);
                if (typed)
                    field.ChangeValue(typed);
            })) << c.label;
        };
        edit(wxID_OK, "8");
        EXPECT_EQ(float_at(map_at(f.panel->root_values(), "pop"), "y"), 8.0f) << c.label;
        edit(c.second_answer, c.typed_second);
        EXPECT_EQ(shown, c.shown_on_reopen) << c.label << ": the dialog shows the committed value";
        EXPECT_EQ(float_at(map_at(f.panel->root_values(), "pop"), "y"), c.after) << c.label;
        // get_values commits the popup map's control as well, so a control still holding an old
        // value would write it over the root here.
        const parameter_map& committed = f.panel->get_values();
        EXPECT_EQ(float_at(map_at(committed, "pop"), "y"), c.after) << c.label << ": committing every control keeps it";
    }
}

TEST(OstraParamsDialogs, WhatACancelThrowsAwayStaysAwayAtEveryDepth)
{
    // A chain of popup maps, each holding the next under "m" and the last holding "y" (2 at first). A session
    // opens the chain's dialogs down to `depth`, types into the last one's field when it is open, and answers
    // the open dialogs innermost first.
    struct session_t {
        int depth;
        const char* typed;        // nothing typed when null
        std::vector<int> answers; // innermost first
        const char* shown;        // the last dialog's field on opening; null when the session does not reach it
        float outermost_holds;    // "y" in the outermost dialog as it is answered
        float committed;          // "y" in the root afterwards
    };
    const int ok = wxID_OK, cancel = wxID_CANCEL;
    struct cancel_case {
        const char* label;
        int levels;
        // The first case, session by session: 8 is typed in the inner dialog and accepted there,
        // so the outer dialog holds 8, but its Cancel leaves the root at 2. Then an OK without a
        // change, and one with both dialogs open, must each find and leave 2. An 8 surviving in an
        // inner control would come back in one of them.
        std::vector<session_t> sessions;
    } cases[] = {
        {"an outer Cancel throws away the inner OK, and an OK without a change later keeps it away", 2,
         {{2, "8", {ok, cancel}, "2", 8, 2}, {1, nullptr, {ok}, nullptr, 2, 2}, {2, nullptr, {ok, ok}, "2", 2, 2}}},
        {"three deep, the outermost cancelled", 3,
         {{3, "8", {ok, ok, cancel}, "2", 8, 2},
          {1, nullptr, {ok}, nullptr, 2, 2},
          {2, nullptr, {ok, ok}, nullptr, 2, 2},
          {3, nullptr, {ok, ok, ok}, "2", 2, 2}}},
        {"three deep, the middle cancelled", 3,
         {{3, "8", {ok, cancel, ok}, "2", 2, 2}, {1, nullptr, {ok}, nullptr, 2, 2}, {3, nullptr, {ok, ok, ok}, "2", 2, 2}}},
        {"OK at every depth commits, and a later outer Cancel keeps that", 3,
         {{3, "8", {ok, ok, ok}, "2", 8, 8},
          {3, "5", {ok, ok, cancel}, "8", 5, 8},
          {1, nullptr, {ok}, nullptr, 8, 8},
          {3, nullptr, {ok, ok, ok}, "8", 8, 8}}},
    };
    // Follows "m" `hops` times and reads "y" there. A broken chain ends in an empty map and gives
    // NAN, so the comparison fails.
    const auto y_after = [](const parameter_map& map, int hops) {
        const parameter_map* at = &map;
        for (int hop = 0; hop < hops; ++hop)
            at = &map_at(*at, "m");
        return float_at(*at, "y");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        descriptor_vector list = {number("y", "Y")};
        parameter_map values = {{"y", 2.0f}};
        // Builds from the inside out: each round wraps the list and the values so far in one more
        // "m". With 3 levels the names go M3, M2, M1, so M1 is the outermost map and "y" lies
        // three steps below the root.
        for (int level = c.levels; level >= 1; --level) {
            const std::string name = "M" + std::to_string(level);
            list = {map_of("m", name.c_str(), name.c_str(), list, "popup")};
            values = {{"m", values}};
        }
        panel_fixture_t f;
        f.frame.show();
        f.panel->set_descriptor(list, values);
        for (std::size_t index = 0; index < c.sessions.size(); ++index) {
            SCOPED_TRACE("session " + std::to_string(index + 1));
            const session_t& s = c.sessions[index];
            std::string shown;
            float outermost_holds = NAN;
            // Calls itself once for each open dialog, with level 1 the outermost; it is a
            // std::function because a lambda cannot name itself. The next dialog is opened and
            // answered within the call for this one, so the answers fall innermost first.
            std::function<int(OstraParamsPanel&, int)> answer = [&](OstraParamsPanel& panel, int level) {
                if (level < s.depth) {
                    auto* inner = dynamic_cast<ParameterMapDescriptorGUI*>(panel.controls().at("m").get());
                    EXPECT_TRUE(inner && inner->button() &&
                                open_popup(inner, [&](OstraParamsPanel& next) { return answer(next, level + 1); }));
                } else if (level == c.levels) {
                    wxTextCtrl* field = dynamic_cast<text_row_t*>(panel.controls().at("y").get())->field;
                    shown = field->GetValue().utf8_string();
                    if (s.typed)
                        field->ChangeValue(s.typed);
                }
                // Read after the inner dialogs are answered and before this one is, which shows
                // what the inner answers handed up. The outermost dialog's map already lies inside
                // the first "m", hence one step fewer than from the root.
                if (level == 1)
                    outermost_holds = y_after(panel.root_values(), c.levels - 1);
                // With depth 3, level 3 takes answer 0, level 2 answer 1 and level 1 answer 2,
                // which matches the innermost-first order of the list.
                return s.answers.at(std::size_t(s.depth - level));
            };
            EXPECT_TRUE(open_popup(f.map_row("m"), [&](OstraParamsPanel& panel) { return answer(panel, 1); }));
            EXPECT_EQ(shown, s.shown ? s.shown : "");
            EXPECT_EQ(outermost_holds, s.outermost_holds);
            EXPECT_EQ(y_after(f.panel->root_values(), c.levels), s.committed);
            EXPECT_EQ(y_after(f.panel->get_values(), c.levels), s.committed) << "committing every control keeps it";
        }
    }
}

TEST(OstraParamsDialogs, ReadOnlyListsHaveNoButtonsAndTheScrolledDialogFitsItsPanel)
{
    register_test_rows();
    parameter_map locked = number("x", "X");
    locked["read_only"] = true;
    // One editable parameter is enough to bring the buttons; they are hidden only when the whole
    // list is read only.
    struct buttons_case {
        descriptor_vector list;
        bool buttons;
    } cases[] = {{{locked}, false}, {{locked, number("y", "Y")}, true}, {{number("y", "Y")}, true}};
    for (const auto& c : cases) {
        auto* plain = new OstraParamsDlg(nullptr, c.list, nullptr, PanelOptions(), wxString(), {}, {});
        const wxWindow* plain_ok = plain->FindWindow(wxID_OK);
        // The button exists in either case and is merely hidden, so its own shown flag is asked.
        // The dialog is not on screen here, and a test for visibility on screen would be false
        // throughout.
        EXPECT_TRUE(plain_ok && plain_ok->IsShown() == c.buttons) << "the plain dialog's OK button";
        plain->Destroy();
        auto* scrolled = new OstraParamsScrolledDlg(nullptr, c.list, nullptr, PanelOptions(), wxString(), {}, {});
        const wxWindow* scrolled_ok = scrolled->FindWindow(wxID_OK);
        EXPECT_TRUE(scrolled_ok && scrolled_ok->IsShown() == c.buttons) << "the scrolled dialog's OK button";
        // the panel widens with the area afterwards; its best size is the width it was fitted to
        EXPECT_EQ(scrolled->GetSize().GetWidth(),
                  scrolled->vertical_bar()->GetSize().GetWidth() + scrolled->panel()->GetBestSize().GetWidth() + 40);
        // An empty path leads nowhere: the answer is false and the view stays at the top.
        EXPECT_FALSE(scrolled->select_path({}));
        EXPECT_EQ(scrolled->scrolled_window()->GetViewStart(), wxPoint(0, 0));
        scrolled->Destroy();
    }
    // Lets the event loop carry out the pending deletions of the dialogs before the test ends.
    pump_events();
}

TEST(OstraParamsDialogs, ScrolledDialogScrollsToTheRowOfAPath)
{
    register_test_rows();
    descriptor_vector list;
    std::vector<std::string> binds;
    for (int i = 0; i < 40; ++i)
        binds.push_back("r" + std::to_string(i));
    for (const std::string& bind : binds)
        list.push_back(number(bind.c_str(), "Row"));
    auto* dialog = new OstraParamsScrolledDlg(nullptr, list, nullptr, PanelOptions(), wxString(), {}, {});
    // Small enough that forty rows cannot fit, which the check of y against 250 confirms;
    // otherwise the scrolling below would prove nothing.
    dialog->SetSize(400, 250);
    dialog->Show();
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    int x = 0, y = 0;
    ASSERT_TRUE(dialog->panel()->path_offset({"r30"}, x, y));
    EXPECT_GT(y, 250) << "the row lies below the first screenful";
    EXPECT_TRUE(dialog->select_path({"r30"})) << "a plain parameter's path is open once scrolled to";
    int unit_x = 0, unit_y = 0;
    dialog->scrolled_window()->GetScrollPixelsPerUnit(&unit_x, &unit_y);
    ASSERT_GT(unit_y, 0);
    // GetViewStart counts in scroll units and path_offset in pixels, hence the division, which
    // rounds down: with a unit of 10, a row at 655 would put the view at 65.
    EXPECT_EQ(dialog->scrolled_window()->GetViewStart().y, y / unit_y);
    EXPECT_FALSE(dialog->select_path({"missing"}));
    dialog->Destroy();
    pump_events();
}

TEST(OstraParamsDialogs, PopupSitsBesideItsButtonWithinTheDisplay)
{
    // read-only popups open modeless, so the place can be read off the screen
    int display_width = 0, display_height = 0;
    wxDisplaySize(&display_width, &display_height);
    // The frame is 110 high. At the top of the display there may be no room above the button for
    // the whole dialog, and near the bottom the frame ends just above the display's edge, so both
    // limits of the placement are tried.
    struct placement_case {
        const char* label;
        wxPoint frame_at;
    } cases[] = {{"near the top", wxPoint(40, 0)}, {"near the bottom", wxPoint(40, display_height - 120)}};
    for (const auto& c : cases) {
        register_test_rows();
        test_frame_t frame(wxSize(300, 110), wxColour(20, 20, 20), c.frame_at);
        auto* panel = new OstraParamsPanel(frame.panel, wxID_ANY, wxDefaultPosition, wxSize(300, 110), wxTAB_TRAVERSAL, 0, 0, 0, 5,
                                           5, "OstraParamsPanel", PanelOptions(), {});
        parameter_map popup = map_of("pop", "Pop", "P", {number("a", "A"), number("b", "B"), number("c", "C")}, "popup");
        popup["read_only"] = true;
        panel->set_descriptor({popup}, {});
        ASSERT_TRUE(frame.show()) << c.label;
        auto* control = dynamic_cast<ParameterMapDescriptorGUI*>(panel->controls().at("pop").get());
        wxCommandEvent click(wxEVT_BUTTON, control->button()->GetId());
        click.SetEventObject(control->button());
        control->button()->ProcessWindowEvent(click);
        wxDialog* dialog = control->popup_dialog();
        ASSERT_TRUE(dialog && dialog->IsShown()) << c.label;
        ASSERT_TRUE(pump_until([&] { return dialog->GetScreenRect().GetWidth() > 0; }));
        const wxRect button = control->button()->GetScreenRect();
        const wxRect placed = dialog->GetRect();
        // GetRight is the last pixel column inside the button, so the dialog begins in the very
        // next one, without gap or overlap.
        EXPECT_EQ(placed.GetLeft(), button.GetRight() + 1) << c.label;
        EXPECT_GE(placed.GetTop(), 0) << c.label;
        EXPECT_LE(placed.GetBottom(), display_height - 1) << c.label;
        // The bottom edges line up only when the dialog fits above the button's lower edge. A
        // button ending at 99 leaves 100 pixels: a dialog 80 high goes from 20 to 99, while one
        // 150 high would start at -50, so for it only the two limits above are checked.
        if (button.GetBottom() + 1 >= placed.GetHeight()) {
            EXPECT_EQ(placed.GetBottom(), std::min(button.GetBottom(), display_height - 1)) << c.label;
        }
        // the dialog is on the screen there: its middle is not the frame's dark background
        const wxImage seen = grab_screen(placed);
        // The frame's background was given a known dark colour so that a single pixel can tell the
        // dialog from the frame behind it.
        const wxColour middle = pixel_at(seen, wxPoint(placed.GetWidth() / 2, placed.GetHeight() / 2));
        EXPECT_NE(middle, wxColour(20, 20, 20)) << c.label;
        dialog->Hide();
    }
}

} // namespace
} // namespace OstrandWidgets
