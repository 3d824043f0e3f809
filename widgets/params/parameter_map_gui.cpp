// The nested parameter-map control: in place, on a tab page or in a popup dialog beside its button.
#include "widgets/params/parameter_map_gui.h"

#include <algorithm>

#include <boost/bind/bind.hpp>

#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/statbox.h>

#include "widgets/params/controls_creator.h"
#include "widgets/params/ostra_params_dialogs.h"

namespace OstrandWidgets {
namespace {

const int map_flags = wxEXPAND | wxALL;

descriptor_vector nested_list_of(const parameter_map& descriptor)
{
    descriptor_vector list;
    const DescriptorList view = nested_descriptors(descriptor);
    for (std::size_t i = 0; i < view.size(); ++i)
        list.push_back(view[i]);
    return list;
}

} // namespace

ParameterMapDescriptorGUI::ParameterMapDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                                     callback_button_function on_callback_button, unit_system_ptr units,
                                                     const wxString& working_folder)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), -1),
      working_folder_(working_folder)
{
    options_.set_flags(0xF);
}

ParameterMapDescriptorGUI::~ParameterMapDescriptorGUI()
{
    if (popup_dialog_)
        popup_dialog_->Destroy();
    if (button_)
        button_->Unbind(wxEVT_BUTTON, &ParameterMapDescriptorGUI::on_edit, this);
}

OstraParamsWindow* ParameterMapDescriptorGUI::popup() const
{
    return popup_dialog_ ? dynamic_cast<OstraParamsWindow*>(popup_dialog_.get()) : nullptr;
}

void ParameterMapDescriptorGUI::ensure_value(boost::any& value)
{
    ensure_map_value(value, descriptor_);
    const parameter_map old = boost::any_cast<const parameter_map&>(value);
    parameter_map fitted;
    const std::string name = param_narrow_string("__descriptor_name__", descriptor_);
    if (!name.empty())
        fitted["__descriptor_name__"] = name;
    // a list that names itself, directly or further down, is empty the second time
    const nested_list_walk walk(nested_descriptors(descriptor_));
    const DescriptorList list = walk.list();
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> chosen;
    group_descriptors_by_bind(list, groups);
    select_descriptors(list, groups, old, chosen);
    for (std::size_t index : chosen) {
        if (index >= list.size())
            continue;
        const parameter_map& nested = list[index];
        const std::string bind = param_narrow_string("bind", nested);
        control_ptr temporary = create_descriptor_control(nested, {}, {}, {}, -1, wxString());
        auto found = old.find(bind);
        boost::any entry = found == old.end() ? boost::any() : found->second;
        temporary->ensure_value(entry);
        fitted[bind] = entry;
    }
    value = fitted;
}

void ParameterMapDescriptorGUI::set_value(const boost::any& value)
{
    stale_ = false;
    value_ = value;
    ensure_value(value_);
    current_values_ = boost::any_cast<const parameter_map&>(value_);
    if (nested_panel_)
        nested_panel_->show_values(current_values_, true);
}

void ParameterMapDescriptorGUI::notify_changed()
{
    stale_ = false;
    if (nested_panel_) {
        // commit what the nested controls hold first; their reports must not come back here meanwhile
        if (!committing_) {
            committing_ = true;
            nested_panel_->get_values();
            committing_ = false;
        }
        if (nested_panel_)
            value_ = nested_panel_->root_values();
    } else {
        // a popup's content counts only when its OK takes it (on_edit): a hidden dialog may still hold an edit
        // that an outer dialog's Cancel threw away, and ensure_popup reloads it before it shows again
        value_ = current_values_;
    }
    ParamDescriptorGUI::notify_changed();
}

void ParameterMapDescriptorGUI::report_nested_change()
{
    if (!nested_panel_ || committing_)
        return;
    stale_ = true;
    ParamDescriptorGUI::notify_changed();
}

const boost::any& ParameterMapDescriptorGUI::value() const
{
    if (stale_) {
        stale_ = false;
        if (nested_panel_)
            const_cast<ParameterMapDescriptorGUI*>(this)->value_ = nested_panel_->root_values();
    }
    return value_;
}

wxPoint ParameterMapDescriptorGUI::position() const
{
    if (nested_panel_)
        return nested_panel_->GetPosition();
    if (button_)
        return button_->GetPosition();
    return wxPoint(0, 0);
}

PanelOptions ParameterMapDescriptorGUI::centred_options() const
{
    PanelOptions centred = options_;
    bool flag = false;
    if (get_param_bool("center_horizontal", descriptor_, flag))
        centred.centre_horizontal = flag ? 1 : 0;
    if (get_param_bool("center_vertical", descriptor_, flag))
        centred.centre_vertical = flag ? 1 : 0;
    return centred;
}

void ParameterMapDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options,
                                                int row, int column)
{
    parent_ = parent;
    options_ = options;
    const wxSize size = get_param_size(descriptor_, "size");
    const PanelOptions centred = centred_options();
    OstraParamsPanel* owner = owner_panel();
    // the lists on the way from the outermost panel: a list met again (a registry entry naming itself) or a
    // path too deep shows empty
    std::vector<const void*> lists = owner ? owner->nested_lists() : std::vector<const void*>();
    const void* identity = nested_descriptors(descriptor_).identity();
    const bool endless = lists.size() >= std::size_t(max_descriptor_depth) ||
                         (identity && std::find(lists.begin(), lists.end(), identity) != lists.end());
    const descriptor_vector nested = endless ? descriptor_vector() : nested_list_of(descriptor_);
    lists.push_back(identity);
    // a change inside is already stored in the nested panel: report it without committing every row again
    boost::function<void()> notice = boost::bind(&ParameterMapDescriptorGUI::report_nested_change, this);

    auto make_nested = [&](wxWindow* nested_parent) {
        const int flags = owner ? owner->option_flags() : centred.flags();
        auto* panel = new OstraParamsPanel(nested_parent, wxID_ANY, wxDefaultPosition, size, wxTAB_TRAVERSAL, flags,
                                           options.direction, options.map_style, options.border, options.notebook_border,
                                           "OstraParamsPanel", centred, on_callback_button_);
        panel->SetBackgroundColour(nested_parent->GetBackgroundColour());
        panel->set_nested_lists(lists);
        panel->attach_to_parent(owner);
        panel->set_working_folder(working_folder_);
        boost::function<void()> change = notice;
        panel->set_change_notice(change);
        panel->set_unit_system(units_);
        return panel;
    };

    if (options.map_style == MapStyle::in_place) {
        nested_panel_ = make_nested(parent);
        const bool suppressed = owner && owner->layout_suppressed();
        if (suppressed)
            nested_panel_->set_layout_suppressed(true);
        if (!nested.empty())
            nested_panel_->set_descriptor(nested, parameter_map());
        if (suppressed)
            nested_panel_->set_layout_suppressed(false);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, get_param_wxstring("name", descriptor_));
        box->GetStaticBox()->Move(-1000, -1000);
        sizer->Add(box, wxGBPosition(row, column), wxGBSpan(1, 4), map_flags, options.border);
        box->Add(nested_panel_, 0, box_sizer_flags(map_flags, wxVERTICAL), options.border);
        rows_used_ = 1;
        cols_used_ = 4;
    } else if (options.map_style == MapStyle::tabbed) {
        wxSizer* page_sizer = parent->GetSizer();
        if (options.centre_vertical && page_sizer)
            page_sizer->AddStretchSpacer(1);
        nested_panel_ = make_nested(parent);
        wxString label = get_param_wxstring("name", descriptor_);
        if (descriptor_.count("type_name"))
            label += " - " + get_param_wxstring("type_name", descriptor_);
        nested_panel_->SetLabel(label);
        if (!nested.empty())
            nested_panel_->reset_descriptors(nested, parameter_map());
        if (page_sizer) {
            page_sizer->Add(nested_panel_, 0, box_sizer_flags(map_flags, wxVERTICAL), options.border);
            if (options.centre_vertical)
                page_sizer->AddStretchSpacer(1);
        }
        rows_used_ = 1;
        cols_used_ = 4;
    } else if (options.map_style == MapStyle::popup) {
        if (popup_dialog_ && popup_dialog_->IsShown())
            popup_dialog_->Hide();
        const bool just_button = param_narrow_string("control_type", descriptor_) == "just_button";
        wxString label = wxGetTranslation("Edit");
        int button_column = column + 2;
        if (just_button) {
            label = get_param_wxstring("name", descriptor_);
            button_column = column;
        } else {
            make_param_label(descriptor_, parent, sizer, options, row, column, false, false, 1, nullptr, true);
        }
        button_ = new wxButton(parent, wxID_ANY, label, wxPoint(0, -100), wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
        sizer->Add(button_, wxGBPosition(row, button_column), wxGBSpan(1, 1), wxEXPAND | wxALL, options.border);
        if (options.layout == 1 && owner) {
            button_->SetClientObject(new wxStringClientData(get_param_wxstring("bind", descriptor_)));
            button_->Bind(wxEVT_BUTTON, &OstraParamsPanel::on_nested_map_button, owner);
        } else {
            button_->Bind(wxEVT_BUTTON, &ParameterMapDescriptorGUI::on_edit, this);
        }
        rows_used_ = 1;
        cols_used_ = 3;
    }
}

void ParameterMapDescriptorGUI::ensure_popup()
{
    if (OstraParamsWindow* window = popup()) {
        bool read_only = false;
        get_param_bool("read_only", descriptor_, read_only);
        if (!read_only && !values_equal(boost::any(window->values()), boost::any(current_values_), descriptor_))
            window->reload(current_values_);
        return;
    }
    bool scrolled = false;
    get_param_bool("scrolled", descriptor_, scrolled);
    const descriptor_vector nested = nested_list_of(descriptor_);
    wxDialog* dialog = nullptr;
    if (scrolled)
        dialog = new OstraParamsScrolledDlg(parent_, nested, &current_values_, centred_options(), working_folder_, units_,
                                            on_callback_button_);
    else
        dialog = new OstraParamsDlg(parent_, nested, &current_values_, centred_options(), working_folder_, units_,
                                    on_callback_button_);
    popup_dialog_ = dialog;
    dialog->SetTitle(descriptor_.count("type_name") ? get_param_wxstring("type_name", descriptor_)
                                                    : get_param_wxstring("name", descriptor_));
    const wxPoint at = dialog->GetPosition();
    dialog->SetSize(at.x, at.y, get_param_size(descriptor_, "size").GetWidth(), get_param_size(descriptor_, "size").GetHeight(),
                    wxSIZE_AUTO);
}

void ParameterMapDescriptorGUI::click_edit()
{
    if (!button_)
        return;
    auto* click = new wxCommandEvent(wxEVT_BUTTON, 0);
    click->SetEventObject(button_.get());
    button_->GetEventHandler()->QueueEvent(click);
}

void ParameterMapDescriptorGUI::on_edit(wxCommandEvent& event)
{
    event.Skip();
    ensure_popup();
    OstraParamsWindow* window = popup();
    if (!window || !popup_dialog_)
        return;
    wxDialog* dialog = popup_dialog_.get();
    if (button_) {
        const wxRect button = button_->GetScreenRect();
        const wxSize size = dialog->GetSize();
        int display_height = 0;
        wxDisplaySize(nullptr, &display_height);
        int y = button.GetBottom() + 1 - size.GetHeight();
        if (y + size.GetHeight() > display_height)
            y = display_height - size.GetHeight();
        y = std::max(y, 0);
        dialog->Move(button.GetRight() + 1, y);
    }
    const parameter_map before = window->values();
    bool read_only = false;
    get_param_bool("read_only", descriptor_, read_only);
    if (read_only) {
        dialog->Show();
        return;
    }
    wxWeakRef<ParameterMapDescriptorGUI> self(this);
    const int result = dialog->ShowModal();
    if (!self || !popup_dialog_)
        return; // the panel was rebuilt while the dialog was open
    if (result == wxID_OK) {
        // the next showing of the popup compares with what is committed now
        current_values_ = window->values();
        notify_changed();
    } else if (!values_equal(boost::any(window->values()), boost::any(before), descriptor_)) {
        window->reload(before);
    }
}

} // namespace OstrandWidgets
