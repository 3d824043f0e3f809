// The string list, the result grid and the nested-list controls under the toolkit: what they show, what
// a click or an edit commits, and how they treat values of the wrong type.
#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/application/gui_testing.h"
#include "widgets/params/controls/grid_control.h"
#include "widgets/params/controls/multi_map_control.h"
#include "widgets/params/controls/numeric_control.h"
#include "widgets/params/controls/parameter_vector_control.h"
#include "widgets/params/controls/string_list_control.h"
#include "widgets/params/controls/wavelength_curve_control.h"
#include "widgets/plots/plot_control.h"
#include "widgets/wavelength_curves/ostra_curve_dlg.h"
#include "widgets/params/ostra_params_panel.h"
#include "widgets/prompts/resources.h"

namespace OstrandWidgets {
namespace {

using namespace dorevezuvi::testing;

// A frame whose panel holds a grid-bag sizer, and a record of the value-changed calls.
struct control_fixture_t {
    control_fixture_t() : frame(wxSize(700, 600))
    {
        // Runs in the base constructor, so the folder is set before a derived fixture or a test
        // builds controls that look up their icons.
        set_resources_folder(QUORVEL_WIDGET_RESOURCES);
        sizer = new wxGridBagSizer(0, 0);
        frame.panel->SetSizer(sizer);
    }
    value_changed_function recorder()
    {
        // The lambda keeps a pointer to this fixture, so a control that holds it must be destroyed
        // first. Tests declare the fixture before the control, and derived fixtures hold the
        // control as a member, which dies before the base.
        return [this](const std::string& bind) { changes.push_back(bind); };
    }
    void lay_out()
    {
        frame.panel->Layout();
        pump_events();
    }
    test_frame_t frame;
    wxGridBagSizer* sizer;
    std::vector<std::string> changes;
};

void click(wxWindow* window)
{
    // A failed ASSERT_TRUE returns from this helper alone: the click is skipped and the calling
    // test runs on, so its later expectations may fail as well. The pointer goes to the centre of
    // the client area, e.g. (20, 15) for a window of 40 by 30.
    ASSERT_TRUE(move_mouse_to(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2)));
    wxUIActionSimulator().MouseClick();
    pump_events();
}

std::vector<std::wstring> shown_texts(wxListCtrl* list)
{
    std::vector<std::wstring> texts;
    for (int i = 0; i < list->GetItemCount(); ++i)
        texts.push_back(list->GetItemText(i).ToStdWstring());
    return texts;
}

// The search starts before the first entry because of the -1, and returns -1 when nothing is
// selected; with several selected entries it gives the first.
long selected_entry(wxListCtrl* list) { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void select_entry(wxListCtrl* list, long at)
{
    list->SetItemState(at, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    pump_events();
}

// Null when the control holds anything but a wide-string list. That tells the two stored forms
// apart: set_value leaves a UTF-8 list, a commit leaves a wide one. The pointer leads into the
// control's value, so read it before the control stores another.
const std::vector<std::wstring>* committed_list(const ParamDescriptorGUI& control)
{
    return boost::any_cast<std::vector<std::wstring>>(&control.value());
}

parameter_map string_list_descriptor()
{
    return {{"type", std::string("string_list")}, {"bind", std::string("names")}, {"name", std::string("Names")},
            {"size", wxSize(200, 120)}};
}

struct string_list_fixture_t : control_fixture_t {
    // The base part is complete before control is initialised, so recorder() can be called here.
    // The frame is shown only after the layout, and the simulated mouse needs it on screen.
    explicit string_list_fixture_t(const parameter_map& descriptor = string_list_descriptor())
        : control(descriptor, recorder(), {}, {}, wxString())
    {
        control.create_controls(frame.panel, sizer, PanelOptions(), 0, 0);
        lay_out();
        EXPECT_TRUE(frame.show());
    }
    StringListDescriptorGUI control;
};

TEST(StringListControl, ShowsWideNarrowAndDefaultValues)
{
    parameter_map with_default = string_list_descriptor();
    with_default["default"] = std::vector<std::string>{"x"};
    // The UTF-8 literal is split before its last letter because "e" is a hex digit and would
    // otherwise join the escape \x9F. Bytes C3 BC and C3 9F become U+00FC and U+00DF. A float and
    // a vector of ints are both wrong types: the float gives an empty list without a default, and
    // both give "x" with one.
    const struct {
        parameter_map descriptor;
        boost::any value;
        std::vector<std::wstring> shown;
    } cases[] = {
        {string_list_descriptor(), std::vector<std::wstring>{L"a", L"b", L"c"}, {L"a", L"b", L"c"}},
        {string_list_descriptor(), std::vector<std::string>{"Gr\xC3\xBC\xC3\x9F" "e"}, {L"Gr\u00FC\u00DFe"}},
        {string_list_descriptor(), 1.5f, {}},
        {with_default, 1.5f, {L"x"}},
        {with_default, std::vector<int>{1, 2}, {L"x"}},
    };
    for (const auto& c : cases) {
        string_list_fixture_t fixture(c.descriptor);
        fixture.control.set_value(c.value);
        EXPECT_EQ(shown_texts(fixture.control.list()), c.shown);
        // The stored form until the next commit is the UTF-8 list.
        EXPECT_NE(boost::any_cast<std::vector<std::string>>(&fixture.control.value()), nullptr);
        EXPECT_TRUE(fixture.changes.empty());
    }
}

TEST(StringListControl, ButtonsEditTheListAndCommitOnce)
{
    string_list_fixture_t fixture;
    wxListCtrl* list = fixture.control.list();
    fixture.control.set_value(std::vector<std::wstring>{L"a", L"b", L"c"});
    // The width after the first fill is the reference: setting an equal list again must not resize
    // the column.
    const int width = list->GetColumnWidth(0);
    fixture.control.set_value(std::vector<std::wstring>{L"a", L"b", L"c"});
    EXPECT_EQ(list->GetColumnWidth(0), width);
    for (wxBitmapButton* button : {fixture.control.add_button(), fixture.control.remove_button(),
                                   fixture.control.up_button(), fixture.control.down_button()})
        EXPECT_TRUE(button->GetBitmapLabel().IsOk());

    // Down on b: a, c, b with b still selected; one call with the bind.
    select_entry(list, 1);
    click(fixture.control.down_button());
    EXPECT_EQ(shown_texts(list), (std::vector<std::wstring>{L"a", L"c", L"b"}));
    EXPECT_EQ(selected_entry(list), 2);
    EXPECT_EQ(fixture.changes, std::vector<std::string>{"names"});
    ASSERT_NE(committed_list(fixture.control), nullptr);
    EXPECT_EQ(*committed_list(fixture.control), (std::vector<std::wstring>{L"a", L"c", L"b"}));

    // Down on the last entry and up on the first do nothing.
    click(fixture.control.down_button());
    select_entry(list, 0);
    click(fixture.control.up_button());
    EXPECT_EQ(fixture.changes.size(), 1u);
    EXPECT_EQ(shown_texts(list), (std::vector<std::wstring>{L"a", L"c", L"b"}));

    // Two moves up from index 2 turn a, c, b into a, b, c and then b, a, c. The second click works
    // without a new selection because the selection travels with the moved entry.
    select_entry(list, 2);
    click(fixture.control.up_button());
    click(fixture.control.up_button());
    EXPECT_EQ(shown_texts(list), (std::vector<std::wstring>{L"b", L"a", L"c"}));
    EXPECT_EQ(selected_entry(list), 0);

    // Remove takes the selected entry; without a selection it does nothing.
    click(fixture.control.remove_button());
    EXPECT_EQ(shown_texts(list), (std::vector<std::wstring>{L"a", L"c"}));
    EXPECT_EQ(selected_entry(list), -1);
    const std::size_t calls = fixture.changes.size();
    // The removal left nothing selected, so this click takes the path without a selection. The
    // count is compared with the one taken just before and not with a fixed number.
    click(fixture.control.remove_button());
    EXPECT_EQ(fixture.changes.size(), calls);

    // Add puts the new entry on top.
    click(fixture.control.add_button());
    EXPECT_EQ(shown_texts(list), (std::vector<std::wstring>{L"New item", L"a", L"c"}));
    EXPECT_EQ(*committed_list(fixture.control), shown_texts(list));
}

TEST(StringListControl, AddOnEmptyListAndEditInPlace)
{
    string_list_fixture_t fixture;
    fixture.control.set_value(boost::any());
    click(fixture.control.add_button());
    EXPECT_EQ(shown_texts(fixture.control.list()), std::vector<std::wstring>{L"New item"});

    // An in-place edit commits one event-loop turn after the list took the new text.
    wxListCtrl* list = fixture.control.list();
    // Add has already reported one change; clearing it lets the empty check below speak for the
    // edit alone.
    fixture.changes.clear();
    list->SetItemText(0, "renamed");
    // The end of the edit is simulated: the text is set by hand, then the event is sent straight
    // to the handler. ProcessEvent returns before the event loop turns, so the list of changes is
    // still empty here and fills only while pump_until runs.
    wxListEvent edit(wxEVT_LIST_END_LABEL_EDIT, list->GetId());
    edit.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(edit);
    EXPECT_TRUE(fixture.changes.empty());
    ASSERT_TRUE(pump_until([&] { return !fixture.changes.empty(); }));
    EXPECT_EQ(*committed_list(fixture.control), std::vector<std::wstring>{L"renamed"});
}

TEST(StringListControl, MissingIconsLeaveWorkingButtons)
{
    control_fixture_t fixture;
    StringListDescriptorGUI control(string_list_descriptor(), fixture.recorder(), {}, {}, "/no/such/folder");
    control.create_controls(fixture.frame.panel, fixture.sizer, PanelOptions(), 0, 0);
    fixture.lay_out();
    ASSERT_TRUE(fixture.frame.show());
    EXPECT_FALSE(control.add_button()->GetBitmapLabel().IsOk());
    click(control.add_button());
    EXPECT_EQ(shown_texts(control.list()), std::vector<std::wstring>{L"New item"});
}

// A grid of results: a text column, a sorting number column and a temperature in °C.
parameter_map grid_descriptor(const char* sorting = "n")
{
    // The binds "s", "n" and "t" are the keys under which grid_rows stores its cells, and the
    // sorting argument must equal one of them for the grid to sort. The degree sign is split from
    // "C" because C is a hex digit and would extend the escape.
    descriptor_vector columns = {
        {{"type", std::string("string")}, {"bind", std::string("s")}, {"name", std::string("Label")}},
        {{"type", std::string("string")}, {"bind", std::string("n")}, {"name", std::string("Key")}},
        {{"type", std::string("float")}, {"bind", std::string("t")}, {"name", std::string("Surface temperature")},
         {"unit", std::string("\xC2\xB0"
                              "C")},
         {"format", std::string("%.1f")}},
    };
    return {{"type", std::string("grid")}, {"bind", std::string("results")}, {"name", std::string("Results")},
            {"grid_cols", columns}, {"sorting_col", std::string(sorting)}};
}

descriptor_vector grid_rows(const std::vector<std::pair<const char*, float>>& rows)
{
    // The pair {"10", 1.0f} becomes the row "row 10", "10", 1.0. Label and key share the same
    // text, so a test can tell whether whole rows moved.
    descriptor_vector maps;
    for (const auto& [key, t] : rows)
        maps.push_back({{"s", std::string("row ") + key}, {"n", std::string(key)}, {"t", t}});
    return maps;
}

std::vector<wxString> column_texts(wxGrid* grid, int column)
{
    std::vector<wxString> texts;
    for (int j = 0; j < grid->GetNumberRows(); ++j)
        texts.push_back(grid->GetCellValue(j, column));
    return texts;
}

TEST(GridControl, TitlesUnitsAndHeaderHeight)
{
    for (const wchar_t* system : {L"SI", L"US"}) {
        control_fixture_t fixture;
        // Both unit systems start from the same stored 100 degrees Celsius: SI shows 100.0, US
        // shows 100 * 9 / 5 + 32 = 212.0. The unit in the title changes along with the cells.
        auto units = boost::make_shared<UnitSystem>(kx::get_unit_table().at(system));
        GridDescriptorGUI control(grid_descriptor(), fixture.recorder(), {}, units, -1);
        control.create_controls(fixture.frame.panel, fixture.sizer, PanelOptions(), 0, 0);
        EXPECT_EQ(control.grid()->GetColLabelValue(2),
                  std::wstring(system) == L"SI" ? wxString::FromUTF8("Surface\ntemperature\n[\xC2\xB0"
                                                                     "C]")
                                                : wxString("Surface\ntemperature\n[F]"));
        // The title breaks into three lines, so the header is 3 * 20 = 60 pixels instead of the
        // initial 30.
        EXPECT_EQ(control.grid()->GetColLabelSize(), 60);
        EXPECT_EQ(control.rows_used(), 2);
        control.set_value(grid_rows({{"1", 100.0f}}));
        EXPECT_EQ(control.grid()->GetCellValue(0, 2), std::wstring(system) == L"SI" ? "100.0" : "212.0");
    }
}

TEST(GridControl, RowsSortAndHeaderClicksFlipTheDirection)
{
    control_fixture_t fixture;
    GridDescriptorGUI control(grid_descriptor(), fixture.recorder(), {}, {}, -1);
    control.create_controls(fixture.frame.panel, fixture.sizer, PanelOptions(), 0, 0);
    // Numeric keys sort by value and come before text, so 9 precedes 10 and "x" is last; compared
    // as text, "10" would lead. NAN is in the second row to show that a float without a number
    // appears as "-".
    const descriptor_vector rows = grid_rows({{"10", 1.0f}, {"9", NAN}, {"x", 12.34f}});
    control.set_value(rows);
    wxGrid* grid = control.grid();
    EXPECT_EQ(column_texts(grid, 1), (std::vector<wxString>{"9", "10", "x"}));
    // Whole rows move with their key.
    EXPECT_EQ(column_texts(grid, 0), (std::vector<wxString>{"row 9", "row 10", "row x"}));
    EXPECT_EQ(column_texts(grid, 2), (std::vector<wxString>{"-", "1.0", "12.3"}));

    // Sent to the handler directly with row -1 and column 1. Column 1 is already the sorting
    // column, so the two sends flip ascending to descending and back.
    wxGridEvent header(grid->GetId(), wxEVT_GRID_COL_SORT, grid, -1, 1);
    grid->GetEventHandler()->ProcessEvent(header);
    EXPECT_EQ(column_texts(grid, 1), (std::vector<wxString>{"x", "10", "9"}));
    grid->GetEventHandler()->ProcessEvent(header);
    EXPECT_EQ(column_texts(grid, 1), (std::vector<wxString>{"9", "10", "x"}));

    // Another column keeps the direction; the same rows again leave the grid as it is.
    wxGridEvent other(grid->GetId(), wxEVT_GRID_COL_SORT, grid, -1, 0);
    grid->GetEventHandler()->ProcessEvent(other);
    EXPECT_EQ(grid->GetSortingColumn(), 0);
    EXPECT_TRUE(grid->IsSortOrderAscending());
    // These keys are not numbers, so they compare as text: "row 10" comes before "row 9" because 1
    // sorts before 9.
    EXPECT_EQ(column_texts(grid, 0), (std::vector<wxString>{"row 10", "row 9", "row x"}));
    control.set_value(rows);
    EXPECT_EQ(grid->GetSortingColumn(), 0);
    EXPECT_EQ(column_texts(grid, 0), (std::vector<wxString>{"row 10", "row 9", "row x"}));
    EXPECT_TRUE(fixture.changes.empty());
}

TEST(GridControl, WithoutSortingColumnRowsStayInOrder)
{
    control_fixture_t fixture;
    GridDescriptorGUI control(grid_descriptor("nothing"), fixture.recorder(), {}, {}, -1);
    control.create_controls(fixture.frame.panel, fixture.sizer, PanelOptions(), 0, 0);
    control.set_value(grid_rows({{"10", 1.0f}, {"9", 2.0f}}));
    EXPECT_EQ(column_texts(control.grid(), 1), (std::vector<wxString>{"10", "9"}));
    // A value of another type becomes the (missing) default: no rows.
    control.set_value(std::string("not rows"));
    EXPECT_EQ(control.grid()->GetNumberRows(), 0);
}

TEST(GridControl, ManyRowsStopAt500PixelsWithRoomForTheScrollBar)
{
    control_fixture_t fixture;
    GridDescriptorGUI control(grid_descriptor(), fixture.recorder(), {}, {}, -1);
    control.create_controls(fixture.frame.panel, fixture.sizer, PanelOptions(), 0, 0);
    // Thirty equal rows add up to more than the 500 pixel limit, so the height is cut there. The
    // width is the row labels plus all columns as sized after the fill, plus 28.
    std::vector<std::pair<const char*, float>> many(30, {"1", 1.0f});
    control.set_value(grid_rows(many));
    wxGrid* grid = control.grid();
    int width = grid->GetRowLabelSize();
    for (int i = 0; i < grid->GetNumberCols(); ++i)
        width += grid->GetColSize(i);
    EXPECT_EQ(grid->GetMinSize(), wxSize(width + 28, 500));
}

// A control without windows for float rows of nested panels: it keeps its value and commits on request.
class number_row_t : public ParamDescriptorGUI {
public:
    using ParamDescriptorGUI::ParamDescriptorGUI;
    void ensure_value(boost::any& value) override { ensure_float_value(value, descriptor_); }
    void set_value(const boost::any& value) override
    {
        value_ = value;
        // The value is stored first and then repaired in place, so a value of a wrong type is
        // replaced by what ensure_float_value chooses.
        ensure_value(value_);
    }
    void commit(float number)
    {
        // Stored before the notification, so that a callback reading value() sees the new number.
        value_ = number;
        notify_changed();
    }
};

// Float rows are made by the test control while the object lives (its row comes first in the table).
struct number_rows_t {
    // The new row goes to the front to be found before the library's own float row. The table is
    // shared, so control creation is changed for every panel built while this object lives.
    number_rows_t()
    {
        auto& table = descriptor_control_table();
        table.insert(table.begin(), {"float", [](const control_arguments& a) {
                                         return control_ptr(new number_row_t(a.descriptor, a.on_value_changed,
                                                                             a.on_callback_button, a.units));
                                     }});
    }
    ~number_rows_t()
    {
        auto& table = descriptor_control_table();
        // Removes whatever row is first, which is this object's own only if nothing else was put
        // in front meanwhile. Two of these objects must therefore be destroyed in reverse order of
        // construction, as nested scopes do.
        table.erase(table.begin());
    }
};

parameter_map element_map_of(const wchar_t* name, float value) { return {{"name", std::wstring(name)}, {"value", value}}; }

parameter_map layers_descriptor(bool element_named = true)
{
    // Describes one element; the control repeats it for each entry of the list. Without "name" the
    // row labels consist of the element's own name, which the unnamed case of the rows test
    // checks.
    parameter_map element = {{"type", std::string("float")}, {"default", 0.5f}};
    if (element_named)
        element["name"] = std::wstring(L"Thickness");
    return {{"type", std::string("parameter_vector")}, {"bind", std::string("layers")},
            {"name", std::wstring(L"Layers")}, {"parameter_map", element}};
}

std::vector<std::wstring> row_names(const descriptor_vector& rows)
{
    std::vector<std::wstring> names;
    for (const parameter_map& row : rows) {
        std::wstring name;
        get_param_string("name", row, name);
        // Key and label are joined into one text, such as "0=Thickness - Top", so one comparison
        // covers both.
        names.push_back(utf8_to_wide(param_narrow_string("bind", row)) + L"=" + name);
    }
    return names;
}

TEST(ParameterVectorRows, LabelsKeysAndValues)
{
    const parameter_map named = boost::any_cast<parameter_map>(layers_descriptor().at("parameter_map"));
    const parameter_map unnamed = boost::any_cast<parameter_map>(layers_descriptor(false).at("parameter_map"));
    const any_vector elements = {element_map_of(L"Top", 0.1f), element_map_of(L"Bottom", 0.2f)};
    // Three irregular elements: a bare float, a map without a name, and a map with a narrow name
    // but no value. Only the second has a "value", so only key "1" is expected among the values.
    const any_vector odd = {3.0f, parameter_map{{"value", 1.0f}}, parameter_map{{"name", std::string("Gr\xC3\xBCn")}}};
    const struct {
        const parameter_map& element;
        const any_vector& elements;
        std::vector<std::wstring> rows;
        std::vector<std::string> valued;
    } cases[] = {
        {named, elements, {L"0=Thickness - Top", L"1=Thickness - Bottom"}, {"0", "1"}},
        {unnamed, elements, {L"0=Top", L"1=Bottom"}, {"0", "1"}},
        // Not a map: the element name stays; a map without a name keeps the element name too.
        {named, odd, {L"0=Thickness", L"1=Thickness", L"2=Thickness - Gr\u00FCn"}, {"1"}},
        {named, {}, {}, {}},
    };
    for (const auto& c : cases) {
        descriptor_vector rows;
        // The stale entry must be gone afterwards, which shows that the function clears its output
        // before filling it.
        parameter_map values = {{"stale", 1}};
        parameter_vector_rows(c.elements, c.element, rows, values);
        EXPECT_EQ(row_names(rows), c.rows);
        std::vector<std::string> valued;
        for (const auto& entry : values)
            valued.push_back(entry.first);
        EXPECT_EQ(valued, c.valued);
    }
}

TEST(ParameterVectorRows, MatchingListsSkipTheRebuild)
{
    const parameter_map element = {{"type", std::string("float")}};
    const any_vector base = {element_map_of(L"Top", 0.1f), element_map_of(L"Bottom", 0.2f)};
    const struct {
        any_vector other;
        bool match;
    } cases[] = {
        {base, true},
        {{element_map_of(L"Top", 0.1f), element_map_of(L"Bottom", 0.25f)}, false},
        {{element_map_of(L"Top", 0.1f), element_map_of(L"Base", 0.2f)}, false},
        {{element_map_of(L"Top", 0.1f)}, false},
        // Without a value the pair is not compared further; a missing name differs from a present one.
        {{element_map_of(L"Top", 0.1f), parameter_map{{"name", std::wstring(L"Bottom")}}}, true},
        {{element_map_of(L"Top", 0.1f), parameter_map{{"value", 0.2f}}}, false},
        {{element_map_of(L"Top", 0.1f), 0.2f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameter_vectors_match(base, c.other, element), c.match);
    EXPECT_TRUE(parameter_vectors_match({}, {}, element));
}

TEST(ParameterVectorRows, CommitPlacesValuesByKeyNumber)
{
    // Five entries give a list of five slots, 0 to 4. Keys "1" and "0" land in their slots; "7"
    // lies past the end, "x" is no number and "-1" is negative, so those values are dropped and
    // slots 2 to 4 stay empty.
    const parameter_map values = {{"1", 0.2f}, {"0", 0.15f}, {"7", 9.0f}, {"x", 1.0f}, {"-1", 2.0f}};
    const any_vector list = parameter_vector_from_values(values);
    ASSERT_EQ(list.size(), values.size());
    EXPECT_EQ(boost::any_cast<float>(list[0]), 0.15f);
    EXPECT_EQ(boost::any_cast<float>(list[1]), 0.2f);
    for (std::size_t i = 2; i < list.size(); ++i)
        EXPECT_TRUE(list[i].empty()) << i;
    EXPECT_TRUE(parameter_vector_from_values({}).empty());
}

TEST(ParameterVectorRows, LookupsTakeExactlyTheirType)
{
    const parameter_map map = {{"names", std::vector<std::string>{"a"}}, {"wide", std::wstring(L"w")},
                               {"narrow", std::string("n")}, {"swap", swap_callback()}};
    // The list starts with one element so that a refused lookup can be seen to leave it alone.
    any_vector list = {1};
    EXPECT_FALSE(get_param_any_vector("names", map, list));
    EXPECT_EQ(list.size(), 1u);
    const std::wstring* text = nullptr;
    EXPECT_TRUE(get_param_wstring_ptr("wide", map, text));
    // The pointer leads to the string inside the map and not to a copy, so it is valid only while
    // that entry exists.
    EXPECT_EQ(text, boost::any_cast<std::wstring>(&map.at("wide")));
    EXPECT_FALSE(get_param_wstring_ptr("narrow", map, text));
    swap_callback swap;
    // A default-constructed callback still counts as found: the lookup goes by type, not by
    // whether the callback can be called.
    EXPECT_TRUE(get_param_swap_callback("swap", map, swap));
    list_name_callback names;
    EXPECT_FALSE(get_param_list_name_callback("swap", map, names));
    EXPECT_FALSE(get_param_list_name_callback("absent", map, names));
}

struct vector_fixture_t : control_fixture_t {
    explicit vector_fixture_t(const parameter_map& descriptor = layers_descriptor())
        : number_rows(), control(descriptor, recorder(), {}, {}, wxString())
    {
        control.create_controls(frame.panel, sizer, PanelOptions(), 0, 0);
        lay_out();
    }
    // Null when there is no such row or when its control is not the test's own. The panel's table
    // owns the control, so the pointer must not be used after the rows have been rebuilt.
    number_row_t* row(const char* key)
    {
        auto found = control.panel()->controls().find(key);
        return found == control.panel()->controls().end() ? nullptr : dynamic_cast<number_row_t*>(found->second.get());
    }
    // Declared before control: the float entry is then registered before control is built and
    // removed only after it is destroyed. Members are constructed in this order whatever the
    // initialiser list says.
    number_rows_t number_rows;
    ParameterVectorDescriptorGUI control;
};

TEST(ParameterVectorControl, RowsCommitAndSkip)
{
    vector_fixture_t fixture;
    const any_vector value = {element_map_of(L"Top", 0.1f), element_map_of(L"Bottom", 0.2f)};
    fixture.control.set_value(value);
    ASSERT_NE(fixture.row("0"), nullptr);
    ASSERT_NE(fixture.row("1"), nullptr);
    EXPECT_EQ(fixture.control.panel()->descriptors().size(), 2u);
    EXPECT_EQ(boost::any_cast<float>(fixture.row("1")->value()), 0.2f);

    // The same list again keeps the rows.
    number_row_t* first = fixture.row("0");
    fixture.control.set_value(value);
    EXPECT_EQ(fixture.row("0"), first);

    first->commit(0.15f);
    EXPECT_EQ(fixture.changes, std::vector<std::string>{"layers"});
    const any_vector* committed = boost::any_cast<any_vector>(&fixture.control.value());
    ASSERT_NE(committed, nullptr);
    ASSERT_EQ(committed->size(), 2u);
    // The committed elements are bare floats, although the value that was set held maps with
    // names. The untouched second row contributes its 0.2 too.
    EXPECT_EQ(boost::any_cast<float>((*committed)[0]), 0.15f);
    EXPECT_EQ(boost::any_cast<float>((*committed)[1]), 0.2f);
}

TEST(ParameterVectorControl, WrongValuesTakeTheDefault)
{
    parameter_map descriptor = layers_descriptor();
    descriptor["default"] = any_vector{element_map_of(L"A", 1.0f)};
    vector_fixture_t fixture(descriptor);
    fixture.control.set_value(2.0f);
    ASSERT_EQ(fixture.control.panel()->descriptors().size(), 1u);
    std::wstring name;
    get_param_string("name", fixture.control.panel()->descriptors()[0], name);
    EXPECT_EQ(name, L"Thickness - A");
    EXPECT_EQ(boost::any_cast<float>(fixture.row("0")->value()), 1.0f);

    // An empty list is of the right type, so it is shown as no rows and is not replaced by the
    // default.
    fixture.control.set_value(any_vector());
    EXPECT_TRUE(fixture.control.panel()->descriptors().empty());
    EXPECT_TRUE(fixture.control.panel()->controls().empty());
}

TEST(MultiMapItems, KeysDescriptorsAndNewKeys)
{
    // Keys come in text order, so "step 10" stands before "step 2"; the "__descriptor_name__"
    // entry is not an item and is left out.
    const parameter_map value = {{"step 1", 1}, {"step 10", 1}, {"step 2", 1}, {"__descriptor_name__", std::string("x")}};
    EXPECT_EQ(multi_map_item_keys(value), (std::vector<std::string>{"step 1", "step 10", "step 2"}));

    const descriptor_vector items = {{{"bind", std::string("a")}, {"name", std::string("A")}},
                                     {{"bind", std::string("b")}, {"name", std::wstring(L"B")}}};
    // Two keys times two item descriptors give four rows. The number in the name counts rows, not
    // keys, so "step 3" gets A 3 and B 4; the bind repeats the item's key and replaces "a" and
    // "b".
    const descriptor_vector list = multi_map_descriptors({"step 1", "step 3"}, DescriptorList(&items));
    std::vector<std::wstring> rows;
    for (const parameter_map& row : list) {
        std::wstring name;
        get_param_string("name", row, name);
        rows.push_back(utf8_to_wide(param_narrow_string("bind", row)) + L"=" + name);
    }
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"step 1=A 1", L"step 1=B 2", L"step 3=A 3", L"step 3=B 4"}));

    // The lowest free number wins: with 1 and 3 taken the new key is "step 2", with 2 and 3 taken
    // it is "step 1". A plain "step" takes up no number.
    const struct {
        std::vector<const char*> binds;
        const char* key;
        int number;
    } cases[] = {
        {{}, "step 1", 1},
        {{"step 1", "step 2"}, "step 3", 3},
        {{"step 1", "step 3"}, "step 2", 2},
        {{"step 2", "step 3"}, "step 1", 1},
        {{"step", "step 1"}, "step 2", 2},
    };
    for (const auto& c : cases) {
        descriptor_vector taken;
        for (const char* bind : c.binds)
            taken.push_back({{"bind", std::string(bind)}});
        int number = 0;
        EXPECT_EQ(next_multi_map_key("step", taken, number), c.key);
        EXPECT_EQ(number, c.number);
    }
}

// Items of one nested map each ("step 1", "step 2", ...) holding a float "t".
parameter_map steps_descriptor()
{
    // The default of 1.5 is what an item created by Add holds, which lets a test tell it from the
    // items it set itself.
    const descriptor_vector inner = {{{"type", std::string("float")}, {"bind", std::string("t")}, {"name", std::string("T")},
                                      {"default", 1.5f}}};
    const descriptor_vector items = {{{"type", std::string("parameter_map")}, {"bind", std::string("item")},
                                      {"name", std::string("Item")}, {"parameter_map", inner}}};
    return {{"type", std::string("multi_map")}, {"bind", std::string("step")}, {"name", std::string("Step")},
            {"parameter_map", items}};
}

parameter_map steps(const std::vector<std::pair<const char*, float>>& items)
{
    parameter_map value;
    for (const auto& [key, t] : items)
        value[key] = parameter_map{{"t", t}};
    return value;
}

float step_t(const parameter_map& value, const char* key)
{
    // at() throws for a key that is not there. An item that is not a map gives NAN, which equals
    // nothing, so the caller's EXPECT_EQ fails.
    const parameter_map* item = boost::any_cast<parameter_map>(&value.at(key));
    return item ? boost::any_cast<float>(item->at("t")) : NAN;
}

struct multi_map_fixture_t : control_fixture_t {
    explicit multi_map_fixture_t(const parameter_map& descriptor = steps_descriptor())
        : number_rows(), control(descriptor, recorder(), {}, {}, wxString())
    {
        // SetSizer deletes the sizer the base fixture installed, so the inherited sizer pointer
        // must not be used from here on; create_controls gets null instead.
        frame.panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        PanelOptions options;
        options.map_style = tabbed;
        control.create_controls(frame.panel, nullptr, options, 0, 0);
        lay_out();
        EXPECT_TRUE(frame.show());
    }
    std::vector<std::wstring> labels() { return shown_texts(control.list()); }
    // Throws boost::bad_any_cast when the value is not a map. The reference leads into the
    // control, so copy what has to outlive the next change.
    const parameter_map& value() { return boost::any_cast<const parameter_map&>(control.value()); }
    wxAuiNotebook* book() { return control.panel()->creator().notebook(); }
    number_rows_t number_rows;
    MultiMapDescriptorGUI control;
};

TEST(MultiMapControl, LabelsAddAndRemove)
{
    multi_map_fixture_t fixture;
    fixture.control.set_value(steps({{"step 1", 1.0f}, {"step 2", 2.0f}}));
    EXPECT_EQ(fixture.labels(), (std::vector<std::wstring>{L"Step 1", L"Step 2"}));
    EXPECT_EQ(selected_entry(fixture.control.list()), 0);
    ASSERT_NE(fixture.book(), nullptr);
    EXPECT_EQ(fixture.book()->GetPageCount(), 2u);

    // Add: nothing is stored or reported until the event loop runs.
    click(fixture.control.button(0));
    EXPECT_EQ(fixture.labels().size(), 3u);
    ASSERT_TRUE(pump_until([&] { return !fixture.changes.empty(); }));
    EXPECT_EQ(fixture.changes, std::vector<std::string>{"step"});
    EXPECT_EQ(multi_map_item_keys(fixture.value()), (std::vector<std::string>{"step 1", "step 2", "step 3"}));
    EXPECT_EQ(step_t(fixture.value(), "step 3"), 1.5f);
    EXPECT_EQ(selected_entry(fixture.control.list()), 2);

    // Remove step 2: its entry, page and value go, the others keep theirs; Add then picks step 2 again.
    select_entry(fixture.control.list(), 1);
    click(fixture.control.button(1));
    pump_events();
    EXPECT_EQ(multi_map_item_keys(fixture.value()), (std::vector<std::string>{"step 1", "step 3"}));
    EXPECT_EQ(step_t(fixture.value(), "step 1"), 1.0f);
    EXPECT_EQ(fixture.book()->GetPageCount(), 2u);
    click(fixture.control.button(0));
    pump_events();
    EXPECT_EQ(multi_map_item_keys(fixture.value()), (std::vector<std::string>{"step 1", "step 2", "step 3"}));

    // Remove without a selection does nothing.
    fixture.control.list()->SetItemState(2, 0, wxLIST_STATE_SELECTED);
    const std::size_t calls = fixture.changes.size();
    click(fixture.control.button(1));
    pump_events();
    EXPECT_EQ(fixture.changes.size(), calls);
}

TEST(MultiMapControl, LabelsCountPositionsOrComeFromTheItems)
{
    {
        multi_map_fixture_t fixture;
        // The keys start at 2 but the labels count list positions, so "step 2" is shown as Step 1.
        fixture.control.set_value(steps({{"step 2", 1.0f}, {"step 3", 2.0f}}));
        EXPECT_EQ(fixture.labels(), (std::vector<std::wstring>{L"Step 1", L"Step 2"}));
    }
    {
        parameter_map descriptor = steps_descriptor();
        descriptor["__list_name_from_par__"] = true;
        multi_map_fixture_t fixture(descriptor);
        parameter_map value = steps({{"step 1", 1.0f}, {"step 2", 2.0f}});
        // The cast to a reference edits the item inside value; a cast by value would rename a
        // copy. Step 2 has no name of its own, so it falls back to the counted label, and
        // "__descriptor_name__" adds no entry.
        boost::any_cast<parameter_map&>(value["step 1"])["name"] = std::wstring(L"Morning");
        value["__descriptor_name__"] = std::string("steps");
        fixture.control.set_value(value);
        EXPECT_EQ(fixture.labels(), (std::vector<std::wstring>{L"Morning", L"Step 2"}));
    }
    {
        parameter_map descriptor = steps_descriptor();
        descriptor["__list_name_callback__"] =
            list_name_callback([](const std::string& key, int index, const boost::any&, std::wstring& label) {
                // The label is written for both items but the callback returns true only for index
                // 0, so "step 2#1" is discarded and the second entry keeps the counted label.
                label = utf8_to_wide(key) + L"#" + std::to_wstring(index);
                return index == 0;
            });
        multi_map_fixture_t fixture(descriptor);
        fixture.control.set_value(steps({{"step 1", 1.0f}, {"step 2", 2.0f}}));
        EXPECT_EQ(fixture.labels(), (std::vector<std::wstring>{L"step 1#0", L"Step 2"}));
    }
}

TEST(MultiMapControl, MovesSwapValuesButNotKeys)
{
    parameter_map descriptor = steps_descriptor();
    // Declared before the fixture because the callback refers to it for as long as the control
    // lives.
    std::vector<std::string> swaps;
    descriptor["__swap_callback__"] =
        swap_callback([&](const std::string& a, const std::string& b) { swaps.push_back(a + "|" + b); });
    multi_map_fixture_t fixture(descriptor);
    fixture.control.set_value(steps({{"step 1", 1.0f}, {"step 2", 2.0f}, {"step 3", 3.0f}}));

    // Up on the first entry and down on the last change nothing.
    click(fixture.control.button(2));
    select_entry(fixture.control.list(), 2);
    click(fixture.control.button(3));
    pump_events();
    EXPECT_TRUE(fixture.changes.empty());

    select_entry(fixture.control.list(), 0);
    // Down on the first entry exchanges the values 1.0 and 2.0 while the keys stay put, so "step
    // 1" now holds 2.0. The list selection and the notebook page follow the moved item to position
    // 1.
    click(fixture.control.button(3));
    pump_events();
    EXPECT_EQ(swaps, std::vector<std::string>{"step 1|step 2"});
    EXPECT_EQ(multi_map_item_keys(fixture.value()), (std::vector<std::string>{"step 1", "step 2", "step 3"}));
    EXPECT_EQ(step_t(fixture.value(), "step 1"), 2.0f);
    EXPECT_EQ(step_t(fixture.value(), "step 2"), 1.0f);
    EXPECT_EQ(selected_entry(fixture.control.list()), 1);
    EXPECT_EQ(fixture.book()->GetSelection(), 1);

    // Works on entry 1, where the last move left the selection, and restores the first order; the
    // two moves make two reports.
    click(fixture.control.button(2));
    pump_events();
    EXPECT_EQ(step_t(fixture.value(), "step 1"), 1.0f);
    EXPECT_EQ(selected_entry(fixture.control.list()), 0);
    EXPECT_EQ(fixture.changes.size(), 2u);
}

TEST(MultiMapControl, ListAndPagesFollowEachOther)
{
    parameter_map descriptor = steps_descriptor();
    // Here "default" holds a key, and it picks the item selected at first. Not being a map, it
    // cannot serve as a fallback value, so the float set at the end leaves no items.
    descriptor["default"] = std::string("step 2");
    multi_map_fixture_t fixture(descriptor);
    fixture.control.set_value(steps({{"step 1", 1.0f}, {"step 2", 2.0f}, {"step 3", 3.0f}}));
    EXPECT_EQ(selected_entry(fixture.control.list()), 1);
    EXPECT_EQ(fixture.book()->GetSelection(), 1);
    fixture.book()->SetSelection(2);
    pump_events();
    EXPECT_EQ(selected_entry(fixture.control.list()), 2);
    // A value of another type becomes the (missing) map default: no items.
    fixture.control.set_value(3.0f);
    EXPECT_TRUE(fixture.labels().empty());
    EXPECT_TRUE(fixture.value().empty());
}

TEST(MultiMapControl, ReadOnlyAndOtherStyles)
{
    parameter_map descriptor = steps_descriptor();
    descriptor["read_only"] = true;
    multi_map_fixture_t fixture(descriptor);
    EXPECT_FALSE(fixture.control.list()->IsEnabled());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(fixture.control.button(i)->IsEnabled());

    control_fixture_t plain;
    MultiMapDescriptorGUI in_place(steps_descriptor(), plain.recorder(), {}, {}, wxString());
    // Default options build no list, yet set_value still stores the map and value() returns it.
    in_place.create_controls(plain.frame.panel, plain.sizer, PanelOptions(), 0, 0);
    EXPECT_EQ(in_place.list(), nullptr);
    in_place.set_value(steps({{"step 1", 1.0f}}));
    EXPECT_EQ(multi_map_item_keys(boost::any_cast<const parameter_map&>(in_place.value())),
              std::vector<std::string>{"step 1"});
}

parameter_map curve_descriptor()
{
    return {{"type", std::string("irregular_spectrum")}, {"bind", std::string("emission")},
            {"name", std::string("Emission")}};
}

QorvIrregularSpectrum red_curve()
{
    QorvIrregularSpectrum curve;
    curve.lambdas = {400.0f, 500.0f, 600.0f};
    curve.values = {0.1f, 0.2f, 0.9f};
    curve.gain = 2.0f;
    curve.name = L"Red";
    // Differs from the descriptor's bind so that a commit can be seen to overwrite it with
    // "emission".
    curve.bind = "elsewhere";
    return curve;
}

struct curve_fixture_t : control_fixture_t {
    explicit curve_fixture_t(const parameter_map& descriptor = curve_descriptor())
        : number_rows(), control(descriptor, recorder(), {}, {}, -1, wxString())
    {
        control.create_controls(frame.panel, sizer, PanelOptions(), 0, 0);
        lay_out();
        EXPECT_TRUE(frame.show());
    }
    const QorvIrregularSpectrum& value() { return boost::any_cast<const QorvIrregularSpectrum&>(control.value()); }
    number_row_t* gain() { return dynamic_cast<number_row_t*>(control.gain_gui().get()); }
    number_rows_t number_rows;
    SpectrumDescriptorGUI control;
};

// What the dialog showed when it opened.
struct opened_t {
    std::vector<float> lambdas, values;
    std::wstring name;
    bool tools_enabled = false;
};

std::function<void(OstraSpectrumDlg&)> answer(opened_t& opened, int result, const wxString& new_name = wxString())
{
    // The returned function runs while the dialog is open and writes through the reference, so
    // opened must outlive the edit call. It reads the points and the name before putting in the
    // new one, so opened holds what the dialog showed at first. new_name is copied.
    return [&opened, result, new_name](OstraSpectrumDlg& dialog) {
        dialog.get_spectrum(opened.lambdas, opened.values, opened.name);
        opened.tools_enabled = dialog.add_point_button->IsEnabled() && dialog.plot->IsEnabled() &&
                               dialog.name_text->IsEnabled();
        if (!new_name.empty())
            dialog.name_text->ChangeValue(new_name);
        dialog.EndModal(result);
    };
}

TEST(SpectrumControl, DefaultsWhenNothingFits)
{
    parameter_map odd_default = curve_descriptor();
    odd_default["default"] = 3.0f;
    parameter_map with_default = curve_descriptor();
    with_default["default"] = red_curve();
    // A default that is not a spectrum counts as none: the float 3.0 gives an empty curve with the
    // gain 1.0, just as having no default does. A proper default supplies three points, the label
    // and the gain 2.0 at once.
    const struct {
        parameter_map descriptor;
        boost::any value;
        const wchar_t* label;
        float gain;
        std::size_t points;
    } cases[] = {
        {curve_descriptor(), boost::any(), L"", 1.0f, 0},
        {odd_default, std::string("no curve"), L"", 1.0f, 0},
        {with_default, 1.0f, L"Red", 2.0f, 3},
        {curve_descriptor(), red_curve(), L"Red", 2.0f, 3},
    };
    for (const auto& c : cases) {
        curve_fixture_t fixture(c.descriptor);
        fixture.control.set_value(c.value);
        EXPECT_EQ(fixture.control.button()->GetLabel(), wxString(c.label));
        ASSERT_NE(fixture.gain(), nullptr);
        EXPECT_EQ(boost::any_cast<float>(fixture.gain()->value()), c.gain);
        opened_t opened;
        fixture.control.edit(answer(opened, wxID_CANCEL));
        EXPECT_EQ(opened.lambdas.size(), c.points);
        EXPECT_EQ(opened.name, c.label);
        EXPECT_TRUE(opened.tools_enabled);
        // Cancel changes nothing.
        EXPECT_TRUE(fixture.changes.empty());
        EXPECT_EQ(fixture.control.button()->GetLabel(), wxString(c.label));
    }
}

TEST(SpectrumControl, OkCommitsTheDialogsPointsAndName)
{
    curve_fixture_t fixture;
    fixture.control.set_value(red_curve());
    opened_t opened;
    fixture.control.edit(answer(opened, wxID_OK, "Blue"));
    EXPECT_EQ(opened.lambdas, red_curve().lambdas);
    EXPECT_EQ(fixture.changes, std::vector<std::string>{"emission"});
    EXPECT_EQ(fixture.value().lambdas, red_curve().lambdas);
    EXPECT_EQ(fixture.value().values, red_curve().values);
    EXPECT_EQ(fixture.value().name, L"Blue");
    // The dialog's get_spectrum hands back no gain, so the 2.0 set before must survive the commit.
    EXPECT_EQ(fixture.value().gain, 2.0f);
    EXPECT_EQ(fixture.value().bind, "emission");
    EXPECT_EQ(fixture.control.button()->GetLabel(), "Blue");

    // The gain field alone keeps the points and the name.
    fixture.gain()->commit(0.5f);
    EXPECT_EQ(fixture.changes.size(), 2u);
    EXPECT_EQ(fixture.value().gain, 0.5f);
    EXPECT_EQ(fixture.value().name, L"Blue");
    EXPECT_EQ(fixture.value().lambdas.size(), 3u);
}

TEST(SpectrumControl, EmptyCurveStillCommits)
{
    curve_fixture_t fixture;
    // No value is set first, so the dialog opens without points. OK still stores a spectrum:
    // value() would throw if there were none.
    opened_t opened;
    fixture.control.edit(answer(opened, wxID_OK));
    EXPECT_EQ(fixture.changes, std::vector<std::string>{"emission"});
    EXPECT_TRUE(fixture.value().lambdas.empty());
    EXPECT_TRUE(fixture.value().values.empty());
    EXPECT_EQ(fixture.value().bind, "emission");
}

TEST(SpectrumControl, ReadOnlyShowsButCommitsNothing)
{
    parameter_map descriptor = curve_descriptor();
    descriptor["read_only"] = true;
    curve_fixture_t fixture(descriptor);
    fixture.control.set_value(red_curve());
    opened_t opened;
    // The name field is disabled, but code can still change its text, so the dialog does close
    // with OK and a new name; the control has to ignore both.
    fixture.control.edit(answer(opened, wxID_OK, "Blue"));
    EXPECT_EQ(opened.lambdas, red_curve().lambdas);
    EXPECT_FALSE(opened.tools_enabled);
    EXPECT_TRUE(fixture.changes.empty());
    EXPECT_EQ(fixture.value().name, L"Red");
    EXPECT_EQ(fixture.control.button()->GetLabel(), "Red");
}

TEST(ListControlsInPanel, EachTypeGetsItsControl)
{
    control_fixture_t fixture;
    parameter_map vector = layers_descriptor();
    // No number_rows_t lives in this test, so float descriptors get the library's field with a
    // real text control.
    descriptor_vector list = {string_list_descriptor(), grid_descriptor(), vector, curve_descriptor()};
    auto* panel = new OstraParamsPanel(fixture.frame.panel, wxID_ANY, wxDefaultPosition, wxSize(600, 500),
                                       wxTAB_TRAVERSAL, 0, 0, 0, 5, 5, "OstraParamsPanel", PanelOptions(), {});
    parameter_map values = {{"names", std::vector<std::wstring>{L"a", L"b"}},
                            {"layers", any_vector{element_map_of(L"Top", 0.1f)}},
                            {"emission", red_curve()}};
    panel->set_descriptor(list, values);
    const controls_table& controls = panel->controls();
    auto* names = dynamic_cast<StringListDescriptorGUI*>(controls.at("names").get());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(shown_texts(names->list()), (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_NE(dynamic_cast<GridDescriptorGUI*>(controls.at("results").get()), nullptr);
    auto* layers = dynamic_cast<ParameterVectorDescriptorGUI*>(controls.at("layers").get());
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->panel()->descriptors().size(), 1u);
    auto* emission = dynamic_cast<SpectrumDescriptorGUI*>(controls.at("emission").get());
    ASSERT_NE(emission, nullptr);
    EXPECT_EQ(emission->button()->GetLabel(), "Red");
    // The gain is the library's own float field, showing the spectrum's gain.
    auto* gain = dynamic_cast<FloatDescriptorGUI*>(emission->gain_gui().get());
    ASSERT_NE(gain, nullptr);
    ASSERT_NE(gain->field(), nullptr);
    double shown = 0;
    // Parsed as a number so that the check does not depend on how the field writes it, "2" or
    // "2.0".
    EXPECT_TRUE(gain->field()->GetValue().ToCDouble(&shown));
    EXPECT_EQ(shown, 2.0);
    // Collecting the panel's values takes a typed gain and a typed row that were not confirmed yet.
    gain->field()->ChangeValue("3");
    auto* layer = dynamic_cast<FloatDescriptorGUI*>(layers->panel()->controls().at("0").get());
    ASSERT_NE(layer, nullptr);
    layer->field()->ChangeValue("0.75");
    // rows and curve point into the collected map, so they are read before the values are
    // collected again.
    const parameter_map& collected = panel->get_values();
    const auto* rows = boost::any_cast<any_vector>(&collected.at("layers"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(boost::any_cast<float>((*rows)[0]), 0.75f);
    const auto* curve = boost::any_cast<QorvIrregularSpectrum>(&collected.at("emission"));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->gain, 3.0f);
    EXPECT_EQ(curve->name, L"Red");
}

} // namespace
} // namespace OstrandWidgets
