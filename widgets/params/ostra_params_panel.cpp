// The parameter panel: value stack and path, rebuild test, tree navigation, type switches, notebook pages
// and the one relayout of the outermost panel.
#include "widgets/params/ostra_params_panel.h"

#include <boost/bind/bind.hpp>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clntdata.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "widgets/params/ostra_params_dialogs.h"
#include "widgets/params/parameter_map_gui.h"

namespace OstrandWidgets {

wxDEFINE_EVENT(OSTRA_PARAMS_PANEL_EVENT, OstraParamsPanelEvent);

OstraParamsPanelEvent::OstraParamsPanelEvent(int kind, wxEventType type, int id)
    : wxCommandEvent(type == wxEVT_NULL ? wxEventType(OSTRA_PARAMS_PANEL_EVENT) : type, id), kind(kind)
{
}

namespace {

template <class T>
const T* held_at(const parameter_map& map, const std::string& key)
{
    auto found = map.find(key);
    return found == map.end() ? nullptr : boost::any_cast<T>(&found->second);
}

std::string text_of(const parameter_map& map, const char* key) { return param_narrow_string(key, map); }

// Does a value fit the control that shows it, or must the controls be built again?
bool value_fits(const boost::any& value, const parameter_map& descriptor)
{
    const std::string type = text_of(descriptor, "type");
    if (type == "none")
        return true;
    if (type == "multi_map")
        return boost::any_cast<parameter_map>(&value) != nullptr;
    if (type == "parameter_map") {
        const auto* map = boost::any_cast<parameter_map>(&value);
        return map && map->count("__descriptor_name__") && descriptor.count("__descriptor_name__") &&
               text_of(*map, "__descriptor_name__") == text_of(descriptor, "__descriptor_name__");
    }
    if (type == "grid")
        return boost::any_cast<descriptor_vector>(&value) || boost::any_cast<any_vector>(&value);
    if (type == "parameter_vector")
        return boost::any_cast<any_vector>(&value) != nullptr;
    if (type == "string")
        return boost::any_cast<std::string>(&value) || boost::any_cast<std::wstring>(&value);
    auto fallback = descriptor.find("default");
    return fallback != descriptor.end() && fallback->second.type() == value.type();
}

// The descriptor shown for a bind key among a list's chosen alternatives, or none.
const parameter_map* chosen_by_bind(const descriptor_vector& list, const parameter_map& values, const std::string& bind)
{
    const DescriptorList view(&list);
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> chosen;
    group_descriptors_by_bind(view, groups);
    select_descriptors(view, groups, values, chosen);
    for (std::size_t index : chosen)
        if (index < list.size() && text_of(list[index], "bind") == bind)
            return &list[index];
    return nullptr;
}

void copy_list(const DescriptorList& view, descriptor_vector& out)
{
    out.clear();
    for (std::size_t i = 0; i < view.size(); ++i)
        out.push_back(view[i]);
}

ParameterMapDescriptorGUI* map_control(const control_ptr& control)
{
    return dynamic_cast<ParameterMapDescriptorGUI*>(control.get());
}

// Copies the entry that the nested panel's edit changed (its edited path from its root) into the outer copy of
// that root; false when there is no edit being reported or the copy does not have the path.
bool copy_edited_entry(boost::any& stored, const OstraParamsPanel& nested)
{
    const std::vector<std::string>& path = nested.edited_path();
    if (path.empty())
        return false;
    parameter_map* target = boost::any_cast<parameter_map>(&stored);
    const parameter_map* source = &nested.root_values();
    for (std::size_t i = 0; target && source && i + 1 < path.size(); ++i) {
        auto into = target->find(path[i]);
        auto from = source->find(path[i]);
        if (into == target->end() || from == source->end())
            return false;
        target = boost::any_cast<parameter_map>(&into->second);
        source = boost::any_cast<parameter_map>(&from->second);
    }
    if (!target || !source)
        return false;
    auto from = source->find(path.back());
    if (from == source->end())
        return false;
    (*target)[path.back()] = from->second;
    return true;
}

} // namespace

OstraParamsPanel::OstraParamsPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                   long style, int option_flags, int direction, int map_style, int border,
                                   int notebook_border, const wxString& name, const PanelOptions& options,
                                   callback_button_function on_callback_button)
    : wxPanel(parent, id, position, size, style, name), on_callback_button_(std::move(on_callback_button)),
      options_(options), option_flags_(option_flags)
{
    on_callback_button.clear();
    options_.direction = direction;
    options_.map_style = map_style;
    options_.border = border;
    options_.notebook_border = notebook_border;
    options_.set_flags(option_flags);

    main_sizer_ = new wxBoxSizer(wxVERTICAL);
    row_sizer_ = new wxBoxSizer(wxHORIZONTAL);
    if (options_.layout == 1) {
        tree_ = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
        tree_->SetMinSize(wxSize(180, 200));
        tree_->Bind(wxEVT_TREE_SEL_CHANGED, &OstraParamsPanel::on_tree_selection, this);
        row_sizer_->Add(tree_, 0, wxEXPAND | wxALL, options_.border);
    }
    const bool centre = options_.centre_horizontal != 0;
    if (centre)
        row_sizer_->AddStretchSpacer(1);
    grid_ = new wxGridBagSizer(0, 0);
    grid_->AddGrowableCol(0, 0);
    grid_->SetFlexibleDirection(wxBOTH);
    grid_->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_NONE);
    row_sizer_->Add(grid_, centre ? 0 : 1, wxEXPAND, 0);
    if (centre)
        row_sizer_->AddStretchSpacer(1);
    main_sizer_->Add(row_sizer_, 0, wxEXPAND, 0);
    SetSizer(main_sizer_);
    Layout();
    main_sizer_->Fit(this);

    creator_.reset(new ControlsCreator(this, grid_, options_, boost::bind(&OstraParamsPanel::on_value_changed, this, boost::placeholders::_1),
                                       on_callback_button_, units_, working_folder_));
    Bind(OSTRA_PARAMS_PANEL_EVENT, [](OstraParamsPanelEvent& event) { event.Skip(); });
}

OstraParamsPanel::~OstraParamsPanel()
{
    if (tree_)
        tree_->Unbind(wxEVT_TREE_SEL_CHANGED, &OstraParamsPanel::on_tree_selection, this);
    unbind_type_choices();
    // a nested panel may go before its parent rebuilds: leave the parent's set, and let the children forget us
    if (parent_panel_)
        parent_panel_->child_panels_.erase(this);
    for (OstraParamsPanel* child : child_panels_)
        child->parent_panel_ = nullptr;
    child_panels_.clear();
    controls_.clear();
    creator_.reset();
}

void OstraParamsPanel::set_working_folder(const wxString& folder)
{
    working_folder_ = folder;
    creator_->set_working_folder(folder);
}

void OstraParamsPanel::attach_to_parent(OstraParamsPanel* parent)
{
    if (parent_panel_)
        parent_panel_->child_panels_.erase(this);
    parent_panel_ = parent;
    if (parent)
        parent->child_panels_.insert(this);
}

void OstraParamsPanel::detach_children(wxWindow* within)
{
    for (auto child = child_panels_.begin(); child != child_panels_.end();) {
        if (within && !within->IsDescendant(*child)) {
            ++child;
            continue;
        }
        (*child)->parent_panel_ = nullptr;
        child = child_panels_.erase(child);
    }
}

void OstraParamsPanel::set_change_notice(boost::function<void()>& notice)
{
    change_notice_ = notice;
    notice.clear();
}

void OstraParamsPanel::set_descriptor(const descriptor_vector& list, const parameter_map& values)
{
    wxWindowUpdateLocker freeze(this);
    rebuilding_ = true;
    const parameter_map given = values; // the values may live in this panel
    reset_descriptors(list, given);
    show_values(values_.front(), false);
    rebuilding_ = false;
    update_layout();
}

void OstraParamsPanel::reset_descriptors(const descriptor_vector& list, const parameter_map& values)
{
    ++root_version_;
    const parameter_map given = values;
    if (&list != &descriptors_)
        descriptors_ = list;
    shown_ = descriptors_;
    values_.resize(1);
    path_.clear();
    if (type_templates.empty())
        fit_values(values_.front(), given, DescriptorList(&descriptors_));
    else
        values_.front() = given;
    rebuild_tree();
    build_controls(nullptr);
    layout_dirty_ = true;
}

void OstraParamsPanel::unbind_type_choices()
{
    for (auto& [id, record] : type_choices_)
        if (record.choice)
            record.choice->Unbind(wxEVT_CHOICE, &OstraParamsPanel::on_type_choice, this);
    type_choices_.clear();
}

void OstraParamsPanel::build_controls(wxChoice* trigger)
{
    filters_.clear();
    for (const parameter_map& descriptor : shown_)
        if (text_of(descriptor, "type") == "parameter_filter") {
            get_param_string_pair_map("parameter_filter", descriptor, filters_);
            break;
        }
    const DescriptorList view(&shown_);
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> chosen;
    group_descriptors_by_bind(view, groups);
    select_descriptors(view, groups, values_.back(), chosen);
    // the nested panels of the controls about to go: all of them, or those on the one page built again
    detach_children(creator_->rebuilt_page(shown_, chosen, trigger));
    filter_names_.clear();
    for (const auto& [key, pair] : filters_)
        filter_names_.insert(pair.first);
    unbind_type_choices();
    controls_ = creator_->create_controls(shown_, groups, chosen, type_choices_, trigger);
    for (auto& [id, record] : type_choices_)
        record.choice->Bind(wxEVT_CHOICE, &OstraParamsPanel::on_type_choice, this);
}

bool OstraParamsPanel::needs_rebuild(const parameter_map& root, parameter_map& page, bool& has_page) const
{
    has_page = false;
    const parameter_map* at = &root;
    for (const std::string& key : path_) {
        auto found = at->find(key);
        if (found == at->end())
            return false;
        const auto* nested = boost::any_cast<parameter_map>(&found->second);
        if (!nested) {
            page = *at;
            has_page = true;
            return true;
        }
        at = nested;
    }
    page = *at;
    has_page = true;
    for (const auto& [bind, control] : controls_) {
        const parameter_map& descriptor = control->descriptor();
        if (!descriptor.count("__descriptor_name__"))
            continue;
        auto found = page.find(bind);
        if (found == page.end() || found->second.empty())
            continue;
        const auto* map = boost::any_cast<parameter_map>(&found->second);
        if (!map)
            return true;
        if (map->count("__descriptor_name__") &&
            text_of(*map, "__descriptor_name__") != text_of(descriptor, "__descriptor_name__"))
            return true;
    }
    std::set<std::string> untyped;
    for (const parameter_map& descriptor : shown_)
        if (text_of(descriptor, "type") == "none")
            untyped.insert(text_of(descriptor, "bind"));
    for (const auto& [key, value] : page) {
        if (value.empty() || key == "__descriptor_name__" || untyped.count(key))
            continue;
        auto control = controls_.find(key);
        if (control == controls_.end() || !value_fits(value, control->second->descriptor()))
            return true;
    }
    return false;
}

bool OstraParamsPanel::add_template_descriptors(const parameter_map& page)
{
    bool added = false;
    std::set<std::string> described;
    for (const parameter_map& descriptor : descriptors_)
        described.insert(text_of(descriptor, "bind"));
    for (const auto& [key, value] : page) {
        if (described.count(key))
            continue; // a described key would only gain a duplicate alternative at every showing
        for (const parameter_map& template_descriptor : type_templates) {
            auto fallback = template_descriptor.find("default");
            if (fallback == template_descriptor.end() || fallback->second.type() != value.type())
                continue;
            parameter_map descriptor = template_descriptor;
            descriptor["name"] = utf8_to_wide(key);
            descriptor["bind"] = key;
            descriptors_.push_back(std::move(descriptor));
            described.insert(key);
            added = true;
            break;
        }
    }
    return added;
}

void OstraParamsPanel::show_values(const parameter_map& root, bool freeze)
{
    ++root_version_;
    parameter_map page;
    bool has_page = false;
    const parameter_map given_root = root; // the root may be this panel's own map
    const bool rebuild = needs_rebuild(given_root, page, has_page);
    if (!has_page)
        page.clear();
    if (freeze)
        Freeze();
    if (add_template_descriptors(page) || rebuild)
        reset_descriptors(descriptors_, given_root);
    for (const auto& [bind, control] : controls_) {
        bool visible = true;
        get_param_bool("visible", control->descriptor(), visible);
        auto found = page.find(bind);
        boost::any value;
        if (visible) {
            control->set_value(found == page.end() ? boost::any() : found->second);
            value = control->value();
            if (control->type() == "grid")
                layout_dirty_ = true;
        } else if (found != page.end()) {
            value = found->second;
        }
        if (!value.empty())
            values_.back()[bind] = value;
    }
    if (const auto* name = held_at<std::string>(page, "__descriptor_name__"))
        values_.back()["__descriptor_name__"] = *name;
    else if (const auto* wide = held_at<std::wstring>(page, "__descriptor_name__"))
        values_.back()["__descriptor_name__"] = wide_to_utf8(*wide);
    if (freeze)
        Thaw();
}

void OstraParamsPanel::apply_values(const parameter_map& values)
{
    const parameter_map given = values;
    rebuilding_ = true;
    values_.back().clear();
    show_values(given, true);
    rebuilding_ = false;
    update_layout();
}

void OstraParamsPanel::rebuild_tree()
{
    if (!tree_)
        return;
    tree_->DeleteAllItems();
    selected_item_ = wxTreeItemId();
    const wxTreeItemId root = tree_->AddRoot(GetLabel(), -1, -1, new StringTreeItemData(std::string()));
    add_tree_items(root, DescriptorList(&descriptors_), values_.front());
    tree_->Show(tree_->GetCount() > 1);
}

void OstraParamsPanel::add_tree_items(const wxTreeItemId& parent, const DescriptorList& list, const parameter_map& values)
{
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> chosen;
    group_descriptors_by_bind(list, groups);
    select_descriptors(list, groups, values, chosen);
    for (std::size_t index : chosen) {
        if (index >= list.size())
            continue;
        const parameter_map& descriptor = list[index];
        if (!is_map_type(text_of(descriptor, "type")))
            continue;
        wxString text = get_param_wxstring("name", descriptor);
        if (descriptor.count("type_name"))
            text += " - " + get_param_wxstring("type_name", descriptor);
        const std::string bind = text_of(descriptor, "bind");
        const wxTreeItemId item = tree_->AppendItem(parent, text, -1, -1, new StringTreeItemData(bind));
        parameter_map nested;
        if (const auto* map = held_at<parameter_map>(values, bind))
            nested = *map;
        const nested_list_walk walk(nested_descriptors(descriptor)); // a list met again adds no items
        add_tree_items(item, walk.list(), nested);
    }
}

void OstraParamsPanel::on_tree_selection(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk() || tree_rebuild_ || item == selected_item_)
        return;
    selected_item_ = item;
    shown_ = descriptors_;
    values_.resize(1);
    path_.clear();
    const wxTreeItemId root = tree_->GetRootItem();
    for (wxTreeItemId at = item; at.IsOk() && at != root; at = tree_->GetItemParent(at))
        if (auto* data = dynamic_cast<StringTreeItemData*>(tree_->GetItemData(at)))
            path_.insert(path_.begin(), data->text);
    descriptor_vector list = descriptors_;
    for (std::size_t level = 0; level < path_.size(); ++level) {
        const std::string& key = path_[level];
        const parameter_map* descriptor = chosen_by_bind(list, values_.back(), key);
        if (!descriptor) {
            path_.resize(level); // a key without a descriptor ends the descent
            break;
        }
        parameter_map next;
        auto found = values_.back().find(key);
        if (found == values_.back().end())
            next["__descriptor_name__"] = text_of(*descriptor, "__descriptor_name__");
        else if (const auto* map = boost::any_cast<parameter_map>(&found->second))
            next = *map;
        descriptor_vector nested;
        copy_list(nested_descriptors(*descriptor), nested);
        values_.push_back(std::move(next));
        list = std::move(nested);
    }
    shown_ = list;
    build_controls(nullptr);
    layout_dirty_ = true;
    apply_values(values_.front());
}

void OstraParamsPanel::select_tree_path(const std::vector<std::string>& path)
{
    if (!tree_)
        return;
    wxTreeItemId at = tree_->GetRootItem();
    for (std::size_t level = 0; level < path.size() && at.IsOk(); ++level) {
        wxTreeItemIdValue cookie;
        wxTreeItemId found;
        for (wxTreeItemId child = tree_->GetFirstChild(at, cookie); child.IsOk(); child = tree_->GetNextChild(at, cookie)) {
            auto* data = dynamic_cast<StringTreeItemData*>(tree_->GetItemData(child));
            if (data && data->text == path[level]) {
                found = child;
                break;
            }
        }
        if (!found.IsOk())
            return;
        if (tree_->ItemHasChildren(at))
            tree_->Expand(at);
        if (level + 1 == path.size()) {
            tree_->SelectItem(found);
            if (tree_->ItemHasChildren(found))
                tree_->Expand(found);
        }
        at = found;
    }
}

void OstraParamsPanel::on_nested_map_button(wxCommandEvent& event)
{
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    auto* data = source ? dynamic_cast<wxStringClientData*>(source->GetClientObject()) : nullptr;
    if (!data)
        return;
    std::vector<std::string> path = path_;
    path.push_back(wide_to_utf8(data->GetData().ToStdWstring()));
    select_tree_path(path);
}

void OstraParamsPanel::write_back()
{
    for (std::size_t level = values_.size() - 1; level >= 1 && level - 1 < path_.size(); --level)
        values_[level - 1][path_[level - 1]] = values_[level];
}

void OstraParamsPanel::on_value_changed(const std::string& bind)
{
    std::vector<std::string> edited = path_;
    edited.push_back(bind);
    auto control = controls_.find(bind);
    if (control != controls_.end()) {
        ParameterMapDescriptorGUI* map = map_control(control->second);
        if (OstraParamsPanel* nested = map ? map->nested_panel() : nullptr) {
            // A nested panel's root is taken directly, not through a copy in its control. While this copy is
            // the nested root as it was before a single edit inside, only the edited entry is copied, so an
            // edit deep inside costs about what a flat one does.
            boost::any& stored = values_.back()[bind];
            if (map->outer_copy_version == nested->root_version() && copy_edited_entry(stored, *nested)) {
                edited.insert(edited.end(), nested->edited_path().begin(), nested->edited_path().end());
            } else {
                stored = nested->root_values();
                map->outer_copy_version = nested->root_version();
            }
        } else {
            values_.back()[bind] = control->second->value();
        }
    }
    write_back();
    edited_path_ = std::move(edited);
    if (change_notice_ && change_notice_enabled)
        change_notice_();
    edited_path_.clear();
    if (bound_values && bound_values.get() != &values_.front())
        *bound_values = values_.front();
}

parameter_map& OstraParamsPanel::get_values()
{
    ++root_version_;
    const controls_table controls = controls_; // a report may rebuild the table
    for (const auto& [bind, control] : controls) {
        control->notify_changed();
        values_.back()[bind] = control->value();
    }
    write_back();
    return values_.front();
}

void OstraParamsPanel::on_type_choice(wxCommandEvent& event)
{
    event.Skip();
    auto record = type_choices_.find(event.GetId());
    if (record == type_choices_.end() || !record->second.choice)
        return;
    wxChoice* choice = record->second.choice;
    const int selection = choice->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    std::string selected;
    if (auto* key = static_cast<wxString*>(choice->GetClientData(unsigned(selection))))
        selected = wide_to_utf8(key->ToStdWstring());
    else
        selected = wide_to_utf8(choice->GetString(unsigned(selection)).ToStdWstring());
    const type_choice_record kept = record->second; // the rebuild replaces the table
    change_parameter_type(kept, selected);
}

void OstraParamsPanel::change_parameter_type(const type_choice_record& record, const std::string& selected)
{
    ++root_version_;
    const std::string bind = record.control->bind();
    const std::string own_name = text_of(record.control->descriptor(), "__descriptor_name__");
    const parameter_map* match = nullptr;
    bool nested_switch = false;
    for (const parameter_map& descriptor : shown_) {
        const std::string type = text_of(descriptor, "type");
        if (is_map_type(type)) {
            const std::string name = text_of(descriptor, "__descriptor_name__");
            if (name == selected && name != own_name) {
                match = &descriptor;
                nested_switch = true;
                break;
            }
        } else if (text_of(descriptor, "bind") == bind && type == selected) {
            match = &descriptor;
            break;
        }
    }
    if (!match)
        return;
    parameter_map& page = values_.back();
    if (nested_switch) {
        parameter_map nested;
        if (!options_.clear_on_switch) {
            const parameter_map& source = bound_values ? *bound_values : page;
            if (const auto* map = held_at<parameter_map>(source, bind))
                nested = *map;
        }
        nested["__descriptor_name__"] = selected;
        page[bind] = nested;
        if (bound_values)
            (*bound_values)[bind] = nested;
    } else {
        auto fallback = match->find("default");
        const boost::any value = fallback == match->end() ? boost::any() : fallback->second;
        page[bind] = value;
        if (bound_values)
            (*bound_values)[bind] = value;
    }
    if (bound_values)
        for (const auto& [key, value] : *bound_values)
            page[key] = value;

    wxWindowUpdateLocker freeze(this);
    rebuilding_ = true;
    write_back();
    rebuild_tree();
    tree_rebuild_ = true;
    select_tree_path(path_);
    tree_rebuild_ = false;
    layout_suppressed_ = true;
    build_controls(record.choice);
    layout_dirty_ = true;
    layout_suppressed_ = false;
    parameter_map root;
    if (!(type_values_hook && type_values_hook(bind, root)))
        root = values_.front();
    apply_values(root);
    rebuilding_ = false;
    update_layout();
    on_value_changed(bind);
}

void OstraParamsPanel::update_layout()
{
    OstraParamsPanel* outermost = this;
    for (OstraParamsPanel* at = this; at; at = at->parent_panel_) {
        if (at->rebuilding_)
            return;
        outermost = at;
    }
    if (layout_suppressed_)
        return;
    outermost->Freeze();
    const bool changed = outermost->fit_children();
    outermost->Thaw();
    if (changed && outermost->layout_hook)
        outermost->layout_hook();
}

bool OstraParamsPanel::fit_children()
{
    int width = 0, height = 0;
    for (OstraParamsPanel* child : child_panels_) {
        if (child->fit_children()) {
            layout_dirty_ = true;
            for (wxWindow* at = child; at && at != this; at = at->GetParent()) {
                at->Layout();
                if (wxSizer* sizer = at->GetSizer())
                    sizer->Fit(at);
            }
        }
        const wxSize size = child->GetSize();
        width = std::max(width, size.GetWidth());
        height = std::max(height, size.GetHeight());
    }
    if (!layout_dirty_)
        return false;
    if (wxAuiNotebook* notebook = creator_->notebook()) {
        for (std::size_t page = 0; page < notebook->GetPageCount(); ++page) {
            wxWindow* window = notebook->GetPage(page);
            wxSize best = window->GetSizer() ? window->GetSizer()->GetMinSize() : window->GetBestSize();
            width = std::max(width, best.GetWidth());
            height = std::max(height, best.GetHeight());
        }
        notebook->SetMinSize(wxSize(width, height + notebook->GetTabCtrlHeight() + 2));
        notebook->InvalidateBestSize();
        notebook->Layout();
    }
    InvalidateBestSize();
    Layout();
    layout_dirty_ = false;
    return true;
}

void OstraParamsPanel::on_page_changing(wxAuiNotebookEvent& event)
{
    if (page_lock_)
        event.Veto();
    else
        event.Skip();
}

void OstraParamsPanel::on_page_changed(wxAuiNotebookEvent& event)
{
    wxAuiNotebook* notebook = creator_->notebook();
    if (!notebook || event.GetEventObject() != notebook) {
        event.Skip();
        return;
    }
    const int page = event.GetSelection();
    if (page_hook)
        page_hook(page);
    // an open modeless popup follows to the same parameter of the new page
    OstraParamsPanel* target_panel = nullptr;
    if (page >= 0 && std::size_t(page) < creator_->tab_binds().size()) {
        auto control = controls_.find(creator_->tab_binds()[page]);
        if (control != controls_.end())
            if (auto* map = map_control(control->second))
                target_panel = map->nested_panel();
    }
    const std::set<OstraParamsPanel*> children = child_panels_;
    for (OstraParamsPanel* child : children) {
        for (const auto& [bind, control] : child->controls_) {
            auto* map = map_control(control);
            wxDialog* dialog = map ? map->popup_dialog() : nullptr;
            if (!dialog || !dialog->IsShown() || dialog->IsModal())
                continue;
            dialog->Hide();
            if (!target_panel)
                continue;
            auto other = target_panel->controls_.find(bind);
            if (other == target_panel->controls_.end())
                continue;
            if (auto* other_map = map_control(other->second)) {
                other_map->ensure_popup();
                other_map->click_edit();
            }
        }
    }
    event.Skip();
}

bool OstraParamsPanel::open_path(const std::vector<std::string>& path)
{
    if (path.empty())
        return false;
    auto found = controls_.find(path.front());
    if (found == controls_.end())
        return false;
    const control_ptr& control = found->second;
    if (control->type() != "parameter_map")
        return true;
    auto* map = map_control(control);
    const std::vector<std::string> rest(path.begin() + 1, path.end());
    const std::string style = text_of(control->descriptor(), "parameter_map_style");
    if (style == "tabbed") {
        wxAuiNotebook* notebook = creator_->notebook();
        if (!notebook)
            return false;
        const auto& binds = creator_->tab_binds();
        auto at = std::find(binds.begin(), binds.end(), path.front());
        if (at == binds.end())
            return false;
        notebook->SetSelection(std::size_t(at - binds.begin()));
        if (!map || !map->nested_panel())
            return false;
        return rest.empty() || map->nested_panel()->open_path(rest);
    }
    if (style == "popup") {
        if (!map)
            return false;
        map->ensure_popup();
        if (!map->popup())
            return false;
        if (!rest.empty() && !map->popup()->select_path(rest))
            return false;
        if (map->button()) {
            wxCommandEvent click(wxEVT_BUTTON, map->button()->GetId());
            click.SetEventObject(map->button());
            wxPostEvent(map->button(), click);
        }
        return true;
    }
    return false;
}

bool OstraParamsPanel::path_offset(const std::vector<std::string>& path, int& x, int& y)
{
    if (path.empty())
        return false;
    auto found = controls_.find(path.front());
    if (found == controls_.end())
        return false;
    const control_ptr& control = found->second;
    if (control->type() != "parameter_map") {
        const wxPoint at = control->position();
        x += at.x;
        y += at.y;
        return true;
    }
    auto* map = map_control(control);
    const std::string style = text_of(control->descriptor(), "parameter_map_style");
    if (style == "popup") {
        if (!map || !map->button())
            return false;
        const wxPoint at = map->button()->GetPosition();
        x += at.x;
        y += at.y;
        return true;
    }
    if (style != "tabbed")
        return false;
    wxAuiNotebook* notebook = creator_->notebook();
    if (!notebook)
        return false;
    const auto& binds = creator_->tab_binds();
    auto at = std::find(binds.begin(), binds.end(), path.front());
    if (at == binds.end() || !map || !map->nested_panel())
        return false;
    x += notebook->GetPosition().x;
    y += notebook->GetPosition().y;
    notebook->SetSelection(std::size_t(at - binds.begin()));
    const wxPoint panel_at = map->nested_panel()->GetPosition();
    x += panel_at.x;
    y += panel_at.y;
    const std::vector<std::string> rest(path.begin() + 1, path.end());
    return rest.empty() || map->nested_panel()->path_offset(rest, x, y);
}

void OstraParamsPanel::set_unit_system(unit_system_ptr units)
{
    // the new system is stored first, so the rebuild already shows its units
    const bool rebuild = units_ != nullptr;
    units_ = std::move(units);
    creator_->set_units(units_);
    if (!rebuild)
        return;
    const parameter_map root = values_.front();
    wxWindowUpdateLocker freeze(this);
    rebuilding_ = true;
    reset_descriptors(descriptors_, root);
    show_values(values_.front(), false);
    rebuilding_ = false;
    update_layout();
}

} // namespace OstrandWidgets
