/*
 * Edits a list of strings in a one-column wxListCtrl with buttons to add, remove and move rows.
 * set_value fills the list, which is then the working copy: an edit changes the list first, and
 * notify_changed reads all rows back into value_ and hands over to the base class. As a result
 * value_ holds UTF-8 strings after set_value and wide strings after an edit. create_controls makes
 * an empty list and does not replay value_, so set_value has to come after it.
 */
#include "widgets/params/controls/string_list_control.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "widgets/params/controls/control_icons.h"
#include "widgets/params/ostra_params_panel.h"

namespace OstrandWidgets {

StringListDescriptorGUI::StringListDescriptorGUI(const parameter_map& descriptor, value_changed_function on_value_changed,
                                                 callback_button_function on_callback_button, unit_system_ptr units,
                                                 const wxString& resources_folder)
    : ParamDescriptorGUI(descriptor, std::move(on_value_changed), std::move(on_callback_button), std::move(units), -1),
      resources_folder_(resources_folder)
{
    // The control listens to itself: on_end_label_edit queues this event and on_panel_event turns
    // it into a commit.
    Bind(OSTRA_PARAMS_PANEL_EVENT, &StringListDescriptorGUI::on_panel_event, this);
}

void StringListDescriptorGUI::ensure_value(boost::any& value) { ensure_string_list_value(value, descriptor_); }

void StringListDescriptorGUI::set_value(const boost::any& value)
{
    boost::any copy = value;
    ensure_value(copy);
    if (list_) {
        // ClearAll removes the column along with the rows, so its width is read first and put back
        // on the new column.
        const int width = list_->GetColumnCount() > 0 ? list_->GetColumnWidth(0) : wxLIST_AUTOSIZE;
        list_->Freeze();
        list_->ClearAll();
        list_->InsertColumn(0, wxListItem());
        list_->SetColumnWidth(0, width);
        // The cast throws unless copy holds exactly a std::vector<std::string>, so ensure_value
        // must also turn the wide strings that notify_changed stores into that form.
        const auto& texts = boost::any_cast<const std::vector<std::string>&>(copy);
        for (std::size_t i = 0; i < texts.size(); ++i)
            list_->InsertItem(long(i), wxString::FromUTF8(texts[i]));
        list_->Thaw();
    }
    // Moved only at the end, because texts above refers into copy.
    value_ = std::move(copy);
}

wxPoint StringListDescriptorGUI::position() const { return list_ ? list_->GetPosition() : wxPoint(0, 0); }

void StringListDescriptorGUI::create_controls(wxWindow* parent, wxGridBagSizer* sizer, const PanelOptions& options,
                                              int row, int column)
{
    wxSize size = wxDefaultSize;
    get_param_wxsize("size", descriptor_, size);
    std::wstring title;
    get_param_string("name", descriptor_, title);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(title));
    // The list and the buttons are made children of the static box, not of parent, which is how
    // wxWidgets expects the contents of a wxStaticBoxSizer to be parented.
    wxStaticBox* frame = box->GetStaticBox();
    list_ = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, size,
                           wxLC_REPORT | wxLC_EDIT_LABELS | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    list_->Bind(wxEVT_LIST_END_LABEL_EDIT, &StringListDescriptorGUI::on_end_label_edit, this);
    list_->InsertColumn(0, wxListItem());
    // Without a "size" the width is -1, which equals wxLIST_AUTOSIZE.
    list_->SetColumnWidth(0, size.x);
    box->Add(list_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, options.border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const auto make = [&](const char* icon, void (StringListDescriptorGUI::*handler)(wxCommandEvent&)) {
        auto* button = new wxBitmapButton(frame, wxID_ANY, load_control_icon(resources_folder_, icon));
        button->Bind(wxEVT_BUTTON, handler, this);
        buttons->Add(button, 0, wxEXPAND, options.border);
        return button;
    };
    add_button_ = make("Icons/paramsPanelPlus.png", &StringListDescriptorGUI::on_add);
    remove_button_ = make("Icons/paramsPanelMinus.png", &StringListDescriptorGUI::on_remove);
    up_button_ = make("Icons/paramsPanelUp.png", &StringListDescriptorGUI::on_up);
    down_button_ = make("Icons/paramsPanelDown.png", &StringListDescriptorGUI::on_down);
    box->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, options.border);

    sizer->Add(box, wxGBPosition(row, column), wxGBSpan(1, 3), wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, options.border);
    rows_used_ = 1;
    cols_used_ = 3;
}

void StringListDescriptorGUI::notify_changed()
{
    if (list_) {
        std::vector<std::wstring> texts;
        const int count = list_->GetItemCount();
        texts.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            texts.push_back(list_->GetItemText(i, 0).ToStdWstring());
        value_ = std::move(texts);
    }
    ParamDescriptorGUI::notify_changed();
}

long StringListDescriptorGUI::selected() const
{
    // The search starts before the first row, and the list allows a single selection, so the first
    // hit is the selected row. The result is -1 for no selection and for no list.
    return list_ ? list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

void StringListDescriptorGUI::on_add(wxCommandEvent&)
{
    if (!list_)
        return;
    // New rows go to the top and are reported at once with the placeholder text; a later label
    // edit reports again.
    list_->InsertItem(0, wxGetTranslation("New item"));
    notify_changed();
}

void StringListDescriptorGUI::on_remove(wxCommandEvent&)
{
    const long at = selected();
    if (at < 0)
        return;
    list_->DeleteItem(at);
    notify_changed();
}

void StringListDescriptorGUI::move_selected(int step)
{
    const long at = selected();
    const long to = at + step;
    // at needs its own test: with nothing selected, a step of +1 gives to = 0, which looks valid.
    // Testing it first also keeps a null list_ from being used, since selected() returns -1 then.
    // With three rows, moving row 0 up gives -1 and moving row 2 down gives 3, and both are
    // refused.
    if (at < 0 || to < 0 || to >= list_->GetItemCount())
        return;
    const wxString text = list_->GetItemText(at, 0);
    list_->DeleteItem(at);
    // to is still the right place after the deletion: moving A down in A, B, C leaves B, C, and
    // inserting at 1 gives B, A, C.
    list_->InsertItem(to, text);
    // The selection went with the deleted row. Setting it on the new one lets repeated clicks
    // carry the same text further.
    list_->SetItemState(to, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    notify_changed();
}

void StringListDescriptorGUI::on_up(wxCommandEvent&) { move_selected(-1); }
void StringListDescriptorGUI::on_down(wxCommandEvent&) { move_selected(+1); }

void StringListDescriptorGUI::on_end_label_edit(wxListEvent& event)
{
    // The list shows the new text only after this handler; the commit runs one event-loop turn later.
    event.Skip();
    OstraParamsPanelEvent commit(1, OSTRA_PARAMS_PANEL_EVENT, 0);
    // AddPendingEvent queues a copy, so the local event may go out of scope here.
    AddPendingEvent(commit);
}

void StringListDescriptorGUI::on_panel_event(OstraParamsPanelEvent& event)
{
    if (event.kind == 1)
        notify_changed();
}

} // namespace OstrandWidgets
