/*
 * Edits a map of like items through a list of labels, four buttons and a nested parameter panel,
 * and keeps list selection and notebook page in step. The panel works on a flat row list in which
 * each map key owns one consecutive block of rows, as many as there are nested descriptors, so
 * list position times that count finds an item's first row. Edits change the panel first;
 * notify_changed then queues an event whose handler copies the panel's values into value_ and
 * informs the base class. The list and panel are built only for the tabbed style, so methods that
 * use them must cope with their absence.
 */
#include "widgets/params/controls/multi_map_control.h"

#include <algorithm>
#include <boost/bind/bind.hpp>
#include <set>

#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "widgets/kx/vec.h"
#include "widgets/params/controls/control_icons.h"
#include "widgets/params/controls/parameter_vector_control.h"
#include "widgets/params/ostra_params_panel.h"

namespace OstrandWidgets {
namespace {

// Reserved entry that may sit in the map beside the items; it must not be counted or shown as one.
const char* const descriptor_name_key = "__descriptor_name__";

std::wstring numbered(const std::wstring& text, long number)
{
    return text + L" " + std::to_wstring(number);
}

} // namespace

// Returns the item keys in the map's own iteration order. A key's position here serves as its list
// index and, through multi_map_descriptors, fixes where its rows start.
std::vector<std::string> multi_map_item_keys(const parameter_map& value)
{
    std::vector<std::string> keys;
    keys.reserve(value.size());
    for (const auto& entry : value)
        if (entry.first != descriptor_name_key)
            keys.push_back(entry.first);
    return keys;
}

// Expands the nested descriptors into one block of rows per key. With keys "a" and "b" and two
// descriptors, rows 0 and 1 bind to "a" and rows 2 and 3 to "b". remove_item and
// swap_with_previous compute row offsets from this grouping, so the loops must not be exchanged.
descriptor_vector multi_map_descriptors(const std::vector<std::string>& keys, const DescriptorList& items)
{
    descriptor_vector list;
    list.reserve(keys.size() * items.size());
    for (const std::string& key : keys) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            parameter_map copy = items[i];
            std::wstring name;
            get_param_string("name", copy, name);
            copy["bind"] = key;
            // The number runs over the whole list, not per key: list.size() is still the count
            // before this row, so the first row gets 1 and the four rows of the example above get
            // 1 to 4.
            copy["name"] = numbered(name, long(list.size() + 1));
            list.push_back(std::move(copy));
        }
    }
    return list;
}

// Finds the lowest number from 1 up whose key is not bound by any row, and hands that number back
// as well. If "layer 1" and "layer 3" are taken, bind "layer" yields "layer 2" with number 2. The
// loop ends because the set of taken keys is finite.
std::string next_multi_map_key(const std::string& bind, const descriptor_vector& list, int& number)
{
    std::set<std::string> taken;
    for (const parameter_map& descriptor : list)
        taken.insert(param_narrow_string("bind", descriptor));
    for (number = 1;; ++number) {
        const std::string candidate = bind + " " + std::to_string(number);
        if (!taken.count(candidate))
            return candidate;
    }
}

MultiMapDescriptorGUI::MultiMapDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                             callback_button_function on_callback_button, unit_system_ptr units,
                                             const wxString& resources_folder)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), -1),
      resources_folder_(resources_folder)
{
    // notify_changed posts this event to the control itself, so without the binding value_ would
    // not follow the panel.
    Bind(OSTRA_PARAMS_PANEL_EVENT, &MultiMapDescriptorGUI::on_panel_event, this);
}

MultiMapDescriptorGUI::~MultiMapDescriptorGUI()
{
    // The nested panel may outlive this control until its parent window goes: it must not call back.
    if (panel_) {
        panel_->page_hook.clear();
        boost::function<void()> none;
        panel_->set_change_notice(none);
    }
}

void MultiMapDescriptorGUI::ensure_value(boost::any& value) { ensure_map_value(value, descriptor_); }

wxPoint MultiMapDescriptorGUI::position() const { return list_ ? list_->GetPosition() : wxPoint(0, 0); }

// Number of rows that belong to one item, used as the stride through the panel's flat row list.
std::size_t MultiMapDescriptorGUI::item_descriptor_count() const { return nested_descriptors(descriptor_).size(); }

// Tries three sources in turn: the descriptor's callback, the item's own "name" if the descriptor
// asks for it, and last the descriptor's name with a number. Returns true for the first two and
// false for the numbered fallback; add_item uses this to tell whether the label may depend on the
// item's value. The item may be null while it has no value yet.
bool MultiMapDescriptorGUI::item_label(const std::string& key, int index, const boost::any* item, std::wstring& label) const
{
    auto callback = descriptor_.find("__list_name_callback__");
    if (callback != descriptor_.end()) {
        list_name_callback call;
        get_param_list_name_callback("__list_name_callback__", descriptor_, call);
        if (call(key, index, item ? *item : boost::any(), label))
            return true;
    }
    bool from_item = false;
    get_param_bool("__list_name_from_par__", descriptor_, from_item);
    if (from_item && item) {
        if (const parameter_map* map = boost::any_cast<parameter_map>(item)) {
            std::wstring name;
            if (get_param_string("name", *map, name)) {
                label = name;
                return true;
            }
        }
    }
    std::wstring stem;
    get_param_string("name", descriptor_, stem);
    // The index is zero-based and the shown number is not: index 2 with stem "Layer" gives "Layer
    // 3".
    label = numbered(stem, long(index) + 1);
    return false;
}

// Builds the controls into the parent's own sizer, creating one if needed, and leaves the passed
// grid sizer unused. For any style but tabbed it returns before creating anything. The nested
// panel starts out with the bare descriptors and no values; set_value later replaces them with the
// rows of the real items.
void MultiMapDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer*, const PanelOptions& options, int, int)
{
    if (options.map_style != tabbed)
        return;
    wxSizer* target = parent->GetSizer();
    if (!target) {
        target = new wxBoxSizer(wxVERTICAL);
        parent->SetSizer(target);
    }
    if (options.centre_vertical)
        target->AddStretchSpacer(1);

    // Fallback size, used when "__list_size__" can be read neither as a wxSize nor as a pair of
    // integers.
    wxSize size(200, 100);
    kx::math::vec2<int> pair;
    if (!get_param_wxsize("__list_size__", descriptor_, size) && get_param_vec2i("__list_size__", descriptor_, pair))
        size = wxSize(pair.x, pair.y);
    bool read_only = false;
    get_param_bool("read_only", descriptor_, read_only);

    auto* column_sizer = new wxBoxSizer(wxVERTICAL);
    // Single selection is what lets selected() take the first selected entry as the current one.
    list_ = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, size, wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL,
                           wxDefaultValidator, "listCtrl");
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &MultiMapDescriptorGUI::on_item_selected, this);
    list_->InsertColumn(0, wxListItem());
    list_->SetColumnWidth(0, size.x);
    list_->Enable(!read_only);
    column_sizer->Add(list_, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER, options.border);

    auto* button_sizer = new wxBoxSizer(wxHORIZONTAL);
    const struct {
        const char* icon;
        void (MultiMapDescriptorGUI::*action)();
        int flags;
    } rows[] = {
        {"Icons/paramsPanelPlus.png", &MultiMapDescriptorGUI::add_item, wxEXPAND | wxLEFT},
        {"Icons/paramsPanelMinus.png", &MultiMapDescriptorGUI::remove_item, wxEXPAND | wxRIGHT},
        {"Icons/paramsPanelUp.png", &MultiMapDescriptorGUI::move_item_up, wxEXPAND},
        {"Icons/paramsPanelDown.png", &MultiMapDescriptorGUI::move_item_down, wxEXPAND},
    };
    for (int i = 0; i < 4; ++i) {
        auto* button = new wxBitmapButton(parent, wxID_ANY, load_control_icon(resources_folder_, rows[i].icon),
                                          wxDefaultPosition, wxSize(32, -1), 0, wxDefaultValidator, "button");
        // Copied out of the local table because the handler runs after this function has returned;
        // capturing a reference to the row would dangle.
        const auto action = rows[i].action;
        button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent& event) {
            event.Skip();
            (this->*action)();
        });
        button->Enable(!read_only);
        button_sizer->Add(button, 0, rows[i].flags, options.border);
        buttons_[i] = button;
    }
    column_sizer->Add(button_sizer, 0, wxALIGN_CENTER | wxALL, options.border);
    target->Add(column_sizer, 0, wxALIGN_CENTER | wxALL, options.border);

    // A repeated call builds a new panel, so the earlier one is destroyed before its pointer is
    // overwritten.
    if (panel_)
        panel_->Destroy();
    OstraParamsPanel* owner = owner_panel();
    panel_ = new OstraParamsPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                  owner ? owner->option_flags() : options.flags(), options.direction, options.map_style,
                                  options.border, options.notebook_border, "OstraParamsPanel", options,
                                  on_callback_button_);
    panel_->SetBackgroundColour(parent->GetBackgroundColour());
    if (owner)
        panel_->attach_to_parent(owner);
    panel_->set_working_folder(resources_folder_);
    // Both hooks bind a raw this pointer, which is why the destructor has to clear them.
    boost::function<void()> notice = boost::bind(&MultiMapDescriptorGUI::notify_changed, this);
    panel_->set_change_notice(notice);
    panel_->page_hook = boost::bind(&MultiMapDescriptorGUI::on_page_changed, this, boost::placeholders::_1);
    panel_->set_unit_system(units_);
    const DescriptorList items = nested_descriptors(descriptor_);
    descriptor_vector item_list;
    for (std::size_t i = 0; i < items.size(); ++i)
        item_list.push_back(items[i]);
    panel_->reset_descriptors(item_list, parameter_map());
    target->Add(panel_, 0, wxEXPAND | wxALL, options.border);
    if (options.centre_vertical)
        target->AddStretchSpacer(1);
    rows_used_ = 1;
    cols_used_ = 4;
}

// Rebuilds list and panel from the value. The work is done on a copy that ensure_value has first
// turned into a map, since the reference cast below throws on any other content. Without controls
// the value is just stored.
void MultiMapDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    if (list_ && panel_) {
        const parameter_map& items = boost::any_cast<const parameter_map&>(copy);
        const std::vector<std::string> keys = multi_map_item_keys(items);
        // ClearAll drops the column along with the entries, so its width is read beforehand and
        // restored on the new column.
        const int width = list_->GetColumnCount() > 0 ? list_->GetColumnWidth(0) : wxLIST_AUTOSIZE;
        list_->ClearAll();
        list_->InsertColumn(0, wxListItem());
        list_->SetColumnWidth(0, width);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            std::wstring label;
            item_label(keys[i], int(i), &items.at(keys[i]), label);
            list_->InsertItem(long(i), wxString(label));
        }
        if (list_->GetItemCount() > 0 && selected() != 0)
            select_entry(0);
        panel_->set_descriptor(multi_map_descriptors(keys, nested_descriptors(descriptor_)), items);
        // "default" names an item key, not an index: with keys "a" and "b", a default of "b"
        // selects entry 1. An unknown key leaves the selection as it is.
        std::string preselected;
        if (get_param_narrow_string("default", descriptor_, preselected) && !preselected.empty()) {
            const auto at = std::find(keys.begin(), keys.end(), preselected);
            if (at != keys.end())
                select_entry(long(at - keys.begin()));
        }
    }
    value_ = std::move(copy);
}

// Returns -1 both when nothing is selected and when there is no list, so a result of 0 or more
// also tells callers that list_ exists.
long MultiMapDescriptorGUI::selected() const
{
    return list_ ? list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

// Out-of-range indexes are ignored. Setting the state can raise the list's selected event, and
// on_item_selected then turns the notebook page.
void MultiMapDescriptorGUI::select_entry(long index)
{
    if (list_ && index >= 0 && index < list_->GetItemCount())
        list_->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void MultiMapDescriptorGUI::change_page(long index)
{
    wxAuiNotebook* book = panel_ ? panel_->creator().notebook() : nullptr;
    // ChangeSelection, unlike SetSelection, sends no page-changing events, so the page turns
    // without reporting back.
    if (book && index >= 0 && std::size_t(index) < book->GetPageCount())
        book->ChangeSelection(std::size_t(index));
}

// Queues the store and the relabelling instead of running them at once. Pending events of one
// handler are processed in order, so value_ is already refreshed when relabel_items reads it;
// swapping the two calls would draw labels from the old value.
void MultiMapDescriptorGUI::notify_changed()
{
    OstraParamsPanelEvent store(1, OSTRA_PARAMS_PANEL_EVENT, 0);
    AddPendingEvent(store);
    CallAfter(&MultiMapDescriptorGUI::relabel_items);
}

void MultiMapDescriptorGUI::on_panel_event(OstraParamsPanelEvent& event)
{
    if (event.kind != 1)
        return;
    if (panel_)
        value_ = panel_->root_values();
    // The qualified call matters: this class's own notify_changed would post the same event again
    // and never come to rest.
    ParamDescriptorGUI::notify_changed();
}

// Appends an item under a free key. Its rows go to the end of the panel's list and its label to
// the end of the list control, so the two stay aligned.
void MultiMapDescriptorGUI::add_item()
{
    if (!list_ || !panel_)
        return;
    descriptor_vector list = panel_->descriptors();
    int number = 0;
    const std::string key = next_multi_map_key(bind(), list, number);
    std::wstring label;
    // The value does not exist yet, hence the null item. Passing number - 1 makes the fallback
    // label show the same number as the key.
    const bool custom = item_label(key, number - 1, nullptr, label);

    const DescriptorList items = nested_descriptors(descriptor_);
    for (std::size_t i = 0; i < items.size(); ++i) {
        parameter_map copy = items[i];
        std::wstring name;
        get_param_string("name", copy, name);
        copy["bind"] = key;
        copy["name"] = numbered(name, number);
        list.push_back(std::move(copy));
    }
    parameter_map values;
    apply_defaults(values, DescriptorList(&list), false, true);
    // A custom label may depend on the item's content, so it is asked for again now that the
    // defaults have supplied a value.
    if (custom) {
        auto item = values.find(key);
        const boost::any fresh = item == values.end() ? boost::any() : item->second;
        item_label(key, number - 1, &fresh, label);
    }
    list_->InsertItem(list_->GetItemCount(), wxString(label));
    // Defaults were applied to the rows of old items too; copying the panel's current values over
    // them keeps earlier edits, and the new key retains its defaults.
    for (const auto& [existing, value] : panel_->root_values())
        values[existing] = value;
    panel_->set_descriptor(list, values);
    // Selected after set_descriptor, so that the panel already has the new rows when the selection
    // handler looks for the page.
    select_entry(list_->GetItemCount() - 1);
    notify_changed();
}

void MultiMapDescriptorGUI::remove_item()
{
    const long at = selected();
    if (at < 0 || !panel_)
        return;
    list_->DeleteItem(at);
    descriptor_vector list = panel_->descriptors();
    parameter_map values = panel_->root_values();
    const std::size_t count = item_descriptor_count();
    // With two rows per item, removing entry 1 erases rows 2 and 3. The end of the range is
    // clamped to the list's size.
    const std::size_t first = std::size_t(at) * count;
    if (first < list.size()) {
        // The removed item's value goes with its rows, whatever the panel keeps of unbound keys.
        values.erase(param_narrow_string("bind", list[first]));
        list.erase(list.begin() + std::ptrdiff_t(first), list.begin() + std::ptrdiff_t(std::min(list.size(), first + count)));
    }
    panel_->set_descriptor(list, values);
    notify_changed();
}

// Exchanges the entries at index - 1 and index. Keys and rows stay where they are and just the
// values change places: if "a" holds 1 and "b" holds 2, afterwards "a" holds 2 and "b" holds 1.
// Callers must ensure that index is at least 1 and within the list, and that the panel exists.
void MultiMapDescriptorGUI::swap_with_previous(long index)
{
    const wxString previous = list_->GetItemText(index - 1);
    const wxString current = list_->GetItemText(index);
    list_->SetItemText(index - 1, current);
    list_->SetItemText(index, previous);

    const descriptor_vector& list = panel_->descriptors();
    const std::size_t count = item_descriptor_count();
    const std::size_t first = std::size_t(index - 1) * count;
    const std::size_t second = std::size_t(index) * count;
    if (count == 0 || second >= list.size())
        return; // items without rows have no values to exchange
    // The rows of an item share one "bind", so the first row of each block is enough to get its
    // key.
    const std::string k1 = param_narrow_string("bind", list[first]);
    const std::string k2 = param_narrow_string("bind", list[second]);
    parameter_map values = panel_->root_values();
    std::swap(values[k1], values[k2]);
    // The list above refers to what the panel handed out, so a copy is passed back rather than a
    // reference that set_descriptor might change while reading it.
    const descriptor_vector rows = list;
    panel_->set_descriptor(rows, values);
    // Called after the panel has taken the swapped values, with the key of the earlier position
    // first.
    if (descriptor_.count("__swap_callback__")) {
        swap_callback call;
        get_param_swap_callback("__swap_callback__", descriptor_, call);
        call(k1, k2);
    }
}

void MultiMapDescriptorGUI::move_item_up()
{
    const long at = selected();
    // Covers both no selection (-1) and the first entry (0), which has nothing above it.
    if (at < 1 || !panel_)
        return;
    swap_with_previous(at);
    select_entry(at - 1);
    change_page(at - 1);
    notify_changed();
}

void MultiMapDescriptorGUI::move_item_down()
{
    const long at = selected();
    if (at < 0 || !panel_ || at >= list_->GetItemCount() - 1)
        return;
    // Moving entry 1 down is the same as swapping entry 2 with its predecessor, so one helper
    // serves both directions.
    swap_with_previous(at + 1);
    select_entry(at + 1);
    change_page(at + 1);
    notify_changed();
}

// Turns the notebook to the selected entry. The test against the current page, with its
// counterpart in on_page_changed, keeps list and notebook from triggering each other without end.
void MultiMapDescriptorGUI::on_item_selected(wxListEvent& event)
{
    event.Skip();
    wxAuiNotebook* book = panel_ ? panel_->creator().notebook() : nullptr;
    const long index = event.GetIndex();
    if (book && index >= 0 && std::size_t(index) < book->GetPageCount() && book->GetSelection() != index)
        book->SetSelection(std::size_t(index));
}

void MultiMapDescriptorGUI::on_page_changed(int index)
{
    if (list_ && index >= 0 && index < list_->GetItemCount() && selected() != index)
        select_entry(index);
}

// Redraws the labels from value_, since an edit in the panel can change an item's name. It runs
// deferred, so it copes with a value that is not a map and stops at the end of the list if there
// are more keys than entries.
void MultiMapDescriptorGUI::relabel_items()
{
    const parameter_map* items = boost::any_cast<parameter_map>(&value_);
    if (!list_ || !items)
        return;
    int index = 0;
    for (const std::string& key : multi_map_item_keys(*items)) {
        if (index >= list_->GetItemCount())
            break;
        std::wstring label;
        item_label(key, index, &items->at(key), label);
        list_->SetItemText(index, wxString(label));
        ++index;
    }
}

} // namespace OstrandWidgets
