// The controls creator: builds, fully or one tab page at a time, the controls of a panel's chosen alternatives.
#include "widgets/params/controls_creator.h"

#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include "widgets/params/ostra_params_panel.h"

namespace OstrandWidgets {
namespace {

bool descriptor_visible(const parameter_map& descriptor)
{
    bool visible = true;
    get_param_bool("visible", descriptor, visible);
    // A map with no nested descriptors has nothing to show and counts as invisible, even when its
    // own "visible" is true.
    if (visible && is_map_type(param_narrow_string("type", descriptor)))
        visible = !nested_descriptors(descriptor).empty();
    return visible;
}

void collect_windows(wxSizer* sizer, const std::set<wxWindow*>& kept, std::vector<wxWindow*>& doomed)
{
    // Only gathers, so that the sizer's child list is not changed while it is being walked.
    // Spacers have neither a window nor a sizer and fall through.
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (wxWindow* window = item->GetWindow()) {
            if (!kept.count(window))
                doomed.push_back(window);
        } else if (wxSizer* nested = item->GetSizer()) {
            collect_windows(nested, kept, doomed); // a static box's nested panel is the parent's child
        }
    }
}

// Destroys the windows of a sizer's items (nested sizers' too) except the kept ones, then empties the
// sizer without deleting them.
void clear_sizer_keeping(wxSizer* sizer, const std::set<wxChoice*>& kept)
{
    const std::set<wxWindow*> kept_windows(kept.begin(), kept.end());
    // The windows are listed first, since the sizer items are the way to find them and are gone
    // after the clearing.
    std::vector<wxWindow*> doomed;
    collect_windows(sizer, kept_windows, doomed);
    for (wxSizerItem* item : sizer->GetChildren())
        if (wxSizer* nested = item->GetSizer())
            nested->Clear(false);
    // Clearing also deletes the nested sizers, which is why they were emptied above. The windows
    // are destroyed last, when they no longer belong to a sizer, and a kept choice is free to be
    // added to a sizer again.
    sizer->Clear(false);
    for (wxWindow* window : doomed)
        window->Destroy();
}

bool page_scrolled(const parameter_map& descriptor)
{
    bool scrolled = false;
    get_param_bool("scrolled", descriptor, scrolled);
    return scrolled;
}

} // namespace

control_ptr create_descriptor_control(const parameter_map& descriptor, const value_changed_function& on_value_changed,
                                      const callback_button_function& on_callback_button, const unit_system_ptr& units,
                                      int alternatives, const wxString& working_folder)
{
    const std::string type = param_narrow_string("type", descriptor);
    const control_arguments arguments{descriptor, on_value_changed, on_callback_button, units, alternatives, working_folder};
    // The first row whose type matches wins. A type without a row still gets a control, the plain
    // ParamDescriptorGUI below, so callers can use the result without a null test.
    for (const control_row& row : descriptor_control_table())
        if (type == row.type)
            return row.make(arguments);
    return control_ptr(new ParamDescriptorGUI(descriptor, on_value_changed, on_callback_button, units, alternatives));
}

int parse_map_style(const parameter_map& descriptor, int default_style)
{
    // A missing or unknown style falls back to default_style; control_options passes the panel's
    // own style for that.
    const std::string style = param_narrow_string("parameter_map_style", descriptor);
    if (style == "in_place")
        return in_place;
    if (style == "tabbed")
        return tabbed;
    if (style == "popup")
        return popup;
    return default_style;
}

type_choice_entries collect_type_choices(const DescriptorList& list, const std::vector<std::size_t>& group)
{
    // Labels and keys are filled in pairs, so position n in one belongs to position n in the
    // other. For a "float" and a "parameter_map" whose "__descriptor_name__" is "Table", the keys
    // are "float" and "Table", and all_maps ends up false because of the float. An empty group
    // gives no entries and all_maps false.
    type_choice_entries entries;
    entries.all_maps = !group.empty();
    for (std::size_t index : group) {
        const parameter_map& descriptor = list[index];
        std::string type = param_narrow_string("type", descriptor);
        std::string shown = type;
        type_label(shown);
        std::wstring label = utf8_to_wide(shown);
        // The label starts as the text made from the type, and a "type_name" in the descriptor
        // takes its place.
        get_param_string("type_name", descriptor, label);
        bool need = false;
        if (get_param_bool("__need_type_choice__", descriptor, need) && need)
            entries.need_choice = true;
        // Several maps would share the same type string, so a map is keyed by its descriptor name
        // instead of its type.
        if (type == "parameter_map") {
            std::wstring name;
            if (get_param_string("__descriptor_name__", descriptor, name)) {
                entries.labels.push_back(label);
                entries.keys.push_back(name);
            }
        } else {
            entries.keys.push_back(utf8_to_wide(type));
            entries.labels.push_back(label);
            entries.all_maps = false;
        }
    }
    return entries;
}

ControlsCreator::ControlsCreator(OstraParamsPanel* panel, wxGridBagSizer* sizer, const PanelOptions& options,
                                 value_changed_function on_value_changed, callback_button_function on_callback_button,
                                 unit_system_ptr units, const wxString& working_folder)
    : panel_(panel), sizer_(sizer), options_(options), on_value_changed_(std::move(on_value_changed)),
      on_callback_button_(std::move(on_callback_button)), units_(std::move(units)), working_folder_(working_folder)
{
}

control_ptr ControlsCreator::make_control(const parameter_map& descriptor, int alternatives)
{
    control_ptr control = create_descriptor_control(descriptor, on_value_changed_, on_callback_button_, units_,
                                                    alternatives, working_folder_);
    // Both build paths make their controls here, so each control in controls_ knows its creator.
    // The callers pass 1 for alternatives when the group has two or more members and -1 otherwise.
    control->set_creator(this);
    return control;
}

const controls_table& ControlsCreator::create_controls(const descriptor_vector& list,
                                                       const std::vector<std::vector<std::size_t>>& groups,
                                                       const std::vector<std::size_t>& chosen,
                                                       type_choice_table& choice_table, wxChoice* trigger)
{
    // A trigger is the type choice that the user has just switched; null asks for everything to be
    // built anew. When the switch stays within one tab page, just that page is rebuilt and the
    // other controls keep their windows. The returned table is the member itself, so a later call
    // changes what the caller sees.
    if (wxWindow* page = rebuilt_page(list, chosen, trigger))
        page_build(list, groups, chosen, choice_table, trigger, page);
    else
        full_build(list, groups, chosen, choice_table, trigger);
    return controls_;
}

PanelOptions ControlsCreator::control_options(const parameter_map& descriptor, bool& visible, bool& on_page) const
{
    PanelOptions given = options_;
    given.direction = 0;
    // on_page can become true only for a visible map whose style resolves to tabbed. Both build
    // paths and rebuilt_page take the answer from here, so they agree on where a control belongs.
    visible = descriptor_visible(descriptor);
    on_page = false;
    if (visible && is_map_type(param_narrow_string("type", descriptor))) {
        given.map_style = parse_map_style(descriptor, options_.map_style);
        if (param_narrow_string("control_type", descriptor) == "tree")
            given.layout = 1;
        on_page = given.map_style == tabbed;
    }
    return given;
}

wxWindow* ControlsCreator::rebuilt_page(const descriptor_vector& list, const std::vector<std::size_t>& chosen,
                                        wxChoice* trigger) const
{
    // Null means that a full build is needed: there is no trigger, it does not sit on a page, or
    // its group no longer has a valid chosen descriptor.
    auto page = page_by_choice_.find(trigger);
    auto group = group_by_choice_.find(trigger);
    if (!trigger || page == page_by_choice_.end() || group == group_by_choice_.end())
        return nullptr;
    const std::size_t g = std::size_t(group->second);
    if (g >= chosen.size() || chosen[g] >= list.size())
        return nullptr;
    // an alternative that a full build shows elsewhere than on a page needs the full build
    bool visible = false, on_page = false;
    control_options(list[chosen[g]], visible, on_page);
    return on_page ? page->second : nullptr;
}

void ControlsCreator::fill_choice_table(const descriptor_vector& list, const std::vector<std::size_t>& chosen,
                                        type_choice_table& choice_table) const
{
    for (const auto& [g, choice] : choice_by_group_) {
        if (std::size_t(g) >= chosen.size() || chosen[std::size_t(g)] >= list.size())
            continue;
        // Controls are found by the bind of the chosen descriptor. After a page build this points
        // the trigger's record at the new control; a group without a control leaves its record
        // alone.
        auto control = controls_.find(param_narrow_string("bind", list[chosen[std::size_t(g)]]));
        if (control != controls_.end())
            choice_table[choice->GetId()] = type_choice_record{control->second, choice};
    }
}

void ControlsCreator::forget_choices()
{
    // Drops the records but destroys no window. choice_keys_ owns the strings that the choices
    // hold as raw client data, so the choices should be gone before this runs, as they are after
    // sizer_->Clear(true).
    choice_by_group_.clear();
    group_by_choice_.clear();
    choices_.clear();
    page_by_choice_.clear();
    choice_keys_.clear();
}

void ControlsCreator::full_build(const descriptor_vector& list, const std::vector<std::vector<std::size_t>>& groups,
                                 const std::vector<std::size_t>& chosen, type_choice_table& choice_table, wxChoice* trigger)
{
    // The selected page is remembered as an index, because the notebook is an item of sizer_ and
    // is destroyed with the rest below. Clearing the pointer makes create_tab_page build a new one
    // when a tabbed group turns up.
    int selected_page = -1;
    if (notebook_)
        selected_page = notebook_->GetSelection();
    notebook_ = nullptr;
    tab_binds_.clear();
    if (!trigger) {
        sizer_->Clear(true);
        forget_choices();
    } else {
        // the choices on tab pages go with the notebook: forget them so that they are made again; the trigger,
        // whose event is being handled, moves to the panel to be placed again
        for (auto at = page_by_choice_.begin(); at != page_by_choice_.end(); at = page_by_choice_.erase(at)) {
            wxChoice* gone = at->first;
            if (gone == trigger) {
                // The trigger has to leave the page before the notebook is destroyed, or it would
                // be destroyed as the page's child. It stays in choices_ and in the group records,
                // so the clearing below spares it and the loop finds it again.
                if (wxSizer* page_sizer = at->second->GetSizer())
                    page_sizer->Detach(gone);
                gone->Reparent(panel_);
                continue;
            }
            choices_.erase(gone);
            auto group = group_by_choice_.find(gone);
            if (group != group_by_choice_.end()) {
                choice_by_group_.erase(group->second);
                group_by_choice_.erase(group);
            }
        }
        clear_sizer_keeping(sizer_, choices_);
    }
    controls_.clear();

    const DescriptorList view(&list);
    int row = 0, column = 0;
    // groups[g] lists the alternatives of one parameter and chosen[g] is the one shown, both as
    // indexes into list. With groups {0, 1} and {2} and chosen 1 and 2, the first round shows
    // list[1] with alternatives set to 1, and the second shows list[2] with -1. A chosen index
    // beyond the list skips the group.
    for (std::size_t g = 0; g < groups.size() && g < chosen.size(); ++g) {
        if (chosen[g] >= list.size())
            continue;
        const parameter_map& descriptor = list[chosen[g]];
        const std::string bind = param_narrow_string("bind", descriptor);
        const bool alternatives = groups[g].size() >= 2;
        control_ptr control = make_control(descriptor, alternatives ? 1 : -1);
        controls_[bind] = control;

        wxWindow* parent = panel_;
        bool visible = false, on_page = false;
        const PanelOptions given = control_options(descriptor, visible, on_page);
        wxWindow* page = nullptr;
        if (on_page) {
            page = create_tab_page(row, column, descriptor);
            parent = page;
        }
        const type_choice_entries entries = collect_type_choices(view, groups[g]);
        wxChoice* choice = nullptr;
        auto recorded = choice_by_group_.find(int(g));
        // Choices are reused only in a rebuild started by a trigger; without one, forget_choices
        // has already emptied the records.
        if (trigger && recorded != choice_by_group_.end()) {
            choice = recorded->second;
            // a switch may move the group between the grid and a tab page: the choice goes along
            if (choice->GetParent() != parent)
                choice->Reparent(parent);
            if (page)
                page_by_choice_[choice] = page;
            place_type_choice(choice, row, column, page, entries.all_maps);
        } else {
            choice = create_type_choice(entries, row, column, page);
            if (choice) {
                choice_by_group_[int(g)] = choice;
                group_by_choice_[choice] = int(g);
                choices_.insert(choice);
                if (page)
                    page_by_choice_[choice] = page;
                const auto at = std::find(groups[g].begin(), groups[g].end(), chosen[g]);
                choice->SetSelection(at == groups[g].end() ? -1 : int(at - groups[g].begin()));
            }
        }
        if (choice) {
            // The choice takes a row of its own and the control starts below it. With direction 0,
            // a choice at row 0 and a control using one row, the control sits at row 1 and the
            // next group starts at row 2.
            row += 1;
            choice_table[choice->GetId()] = type_choice_record{control, choice};
        }
        if (visible)
            control->create_controls(parent, sizer_, given, row, column);
        // The page joins the notebook after its controls exist. Pages are added in group order,
        // which fixes the order of the tabs.
        if (page)
            add_tab_page(descriptor, page);
        // Read after create_controls, which is where a control such as the spectrum's sets how
        // many rows and columns it takes.
        if (options_.direction == 0)
            row += control->rows_used();
        else if (options_.direction == 1)
            column += control->cols_used();
    }
    // The old index is used only if it still exists: with page 2 selected before and two pages
    // now, the notebook keeps its own selection. SetSelection sends the page events, so the
    // panel's handlers hear of it.
    if (notebook_ && selected_page != -1 && selected_page < int(notebook_->GetPageCount()))
        notebook_->SetSelection(selected_page);
}

void ControlsCreator::page_build(const descriptor_vector& list, const std::vector<std::vector<std::size_t>>& groups,
                                 const std::vector<std::size_t>& chosen, type_choice_table& choice_table, wxChoice* trigger,
                                 wxWindow* page)
{
    // The trigger survives this but is taken out of the page's sizer, so it has to be placed again
    // below.
    if (wxSizer* page_sizer = page->GetSizer())
        clear_sizer_keeping(page_sizer, choices_);
    const std::size_t g = std::size_t(group_by_choice_.at(trigger)); // rebuilt_page found the group
    const parameter_map& descriptor = list[chosen[g]];
    // Whether a page scrolls is decided by its window class, so a change of "scrolled" needs a new
    // window. This comes before the choice and the control are placed, since the old page is
    // deleted with its children.
    if (page_scrolled(descriptor) != (dynamic_cast<wxScrolledWindow*>(page) != nullptr))
        page = replace_tab_page(page, trigger, descriptor);
    place_type_choice(trigger, 0, 0, page, false);
    control_ptr control = make_control(descriptor, groups[g].size() >= 2 ? 1 : -1);
    // Replaces the entry stored under this bind; fill_choice_table below reads the table and so
    // has to run after this.
    controls_[param_narrow_string("bind", descriptor)] = control;
    bool visible = false, on_page = false;
    const PanelOptions given = control_options(descriptor, visible, on_page);
    // Row 1 leaves row 0 to the type choice, as in a full build.
    control->create_controls(page, sizer_, given, 1, 0);
    const int index = notebook_ ? notebook_->GetPageIndex(page) : wxNOT_FOUND;
    if (index != wxNOT_FOUND)
        notebook_->SetPageText(std::size_t(index), get_param_wxstring("name", descriptor));
    // every other control stays: so do its choice and the panel's handling of it
    fill_choice_table(list, chosen, choice_table);
    page->Layout();
}

wxChoice* ControlsCreator::create_type_choice(const type_choice_entries& entries, int row, int column, wxWindow* page)
{
    // One alternative leaves nothing to choose, so there is no choice control unless a descriptor
    // set "__need_type_choice__". Callers must expect null.
    if (entries.keys.size() <= 1 && !entries.need_choice)
        return nullptr;
    wxArrayString labels;
    for (const std::wstring& label : entries.labels)
        labels.Add(wxString(label));
    // The id must be unique, because choice_table is keyed by it.
    auto* choice = new wxChoice(page ? page : static_cast<wxWindow*>(panel_), wxNewId(), wxPoint(0, -100), wxDefaultSize,
                                labels, 0, wxDefaultValidator, "choice");
    for (std::size_t n = 0; n < entries.keys.size() && n < choice->GetCount(); ++n) {
        // The choice stores just the raw pointer and does not delete it; choice_keys_ keeps the
        // string alive for as long as the choice may be asked for it.
        auto key = boost::shared_ptr<wxString>(new wxString(entries.keys[n]));
        choice_keys_.push_back(key);
        choice->SetClientData(unsigned(n), key.get());
    }
    place_type_choice(choice, row, column, page, entries.all_maps);
    return choice;
}

void ControlsCreator::place_type_choice(wxChoice* choice, int row, int column, wxWindow* page, bool all_maps)
{
    if (page) {
        if (wxSizer* page_sizer = page->GetSizer()) {
            // Inserted at position 0 so that the choice stands above whatever the page holds. The
            // choice must already be a child of the page and in no sizer; row, column and all_maps
            // matter only on the grid.
            page_sizer->Insert(0, choice, 0, box_sizer_flags(wxEXPAND | wxALL, wxVERTICAL), options_.border);
            page->Layout();
        }
        return;
    }
    // counted from the parameter's own column, so that side by side parameters do not share a cell
    if (all_maps)
        sizer_->Add(choice, wxGBPosition(row, column), wxGBSpan(1, 4), wxEXPAND | wxALL, options_.border);
    else
        sizer_->Add(choice, wxGBPosition(row, column + 1), wxGBSpan(1, 1), wxEXPAND | wxALL, options_.border);
}

wxWindow* ControlsCreator::create_tab_page(int row, int column, const parameter_map& descriptor)
{
    // The notebook is made for the first tabbed group and takes that group's cell. Later tabbed
    // groups add pages to the same notebook, so their row and column are not used here. The
    // returned window is the notebook's child but becomes a page only in add_tab_page.
    if (!notebook_) {
        long style = wxCLIP_CHILDREN | wxAUI_NB_SCROLL_BUTTONS;
        if (options_.fixed_width_tabs)
            style |= wxAUI_NB_TAB_FIXED_WIDTH;
        notebook_ = new wxAuiNotebook(panel_, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        notebook_->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGING, &OstraParamsPanel::on_page_changing, panel_);
        notebook_->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &OstraParamsPanel::on_page_changed, panel_);
        notebook_->SetDoubleBuffered(true);
        sizer_->Add(notebook_, wxGBPosition(row, column), wxGBSpan(1, 4), wxEXPAND | wxALL, options_.notebook_border);
    }
    return make_page_window(descriptor);
}

wxWindow* ControlsCreator::make_page_window(const parameter_map& descriptor)
{
    wxWindow* page = nullptr;
    if (page_scrolled(descriptor))
        page = new wxScrolledWindow(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxHSCROLL | wxVSCROLL | wxCLIP_CHILDREN | wxTAB_TRAVERSAL, "panel");
    else
        page = new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxTAB_TRAVERSAL, "panel");
    page->SetDoubleBuffered(true);
    page->SetBackgroundColour(notebook_->GetBackgroundColour());
    // place_type_choice and page_build reach the page's content through this sizer, so a page
    // needs one from the start. notebook_ must exist by now.
    page->SetSizer(new wxBoxSizer(wxVERTICAL));
    return page;
}

void ControlsCreator::with_pages_locked(const std::function<void()>& change)
{
    // Adding, inserting or deleting a page can raise page events in the notebook. Such events can
    // travel up through the parent windows, so the panels around this one are locked along with it
    // while the change runs.
    std::vector<OstraParamsPanel*> locked;
    for (OstraParamsPanel* at = panel_; at; at = at->parent_panel())
        locked.push_back(at);
    for (OstraParamsPanel* at : locked)
        at->set_page_lock(true);
    change();
    for (OstraParamsPanel* at : locked)
        at->set_page_lock(false);
}

void ControlsCreator::add_tab_page(const parameter_map& descriptor, wxWindow* page)
{
    with_pages_locked([&] {
        notebook_->AddPage(page, get_param_wxstring("name", descriptor), false);
        // Appended together with the page, so entry n of tab_binds_ belongs to page n of the
        // notebook. The false above adds the page without selecting it.
        tab_binds_.push_back(param_narrow_string("bind", descriptor));
    });
}

wxWindow* ControlsCreator::replace_tab_page(wxWindow* page, wxChoice* trigger, const parameter_map& descriptor)
{
    const int index = notebook_ ? notebook_->GetPageIndex(page) : wxNOT_FOUND;
    if (index == wxNOT_FOUND)
        return page;
    wxWindow* fresh = make_page_window(descriptor);
    // The trigger moves first, because DeletePage destroys the old page together with its
    // children. A page that the notebook does not know is returned unchanged.
    trigger->Reparent(fresh);
    page_by_choice_[trigger] = fresh;
    // the page on screen; a notebook that nobody has switched yet shows its first page with no selection
    const int selected = notebook_->GetSelection();
    const bool shown = page->IsShown();
    with_pages_locked([&] {
        // Inserting at the old index pushes the old page one place on: replacing page 1 puts the
        // fresh page at 1 and the old one at 2, which is then deleted. The page count ends as it
        // began, so the saved selection still means the same tab.
        notebook_->InsertPage(std::size_t(index), fresh, notebook_->GetPageText(std::size_t(index)), false);
        // removing a page selects another one, which the lock refuses: the page on screen is put back silently
        notebook_->DeletePage(std::size_t(index) + 1);
        // ChangeSelection sends no page events, unlike SetSelection, so the panel's handlers do
        // not take this for a switch by the user.
        if (selected != wxNOT_FOUND)
            notebook_->ChangeSelection(std::size_t(selected));
        else if (shown)
            notebook_->ChangeSelection(std::size_t(index));
    });
    return fresh;
}

} // namespace OstrandWidgets
