// The attribute editor panel.
#include "app/attribute_editor/attribute_editor2.h"

#include <wx/menu.h>
#include <wx/statbmp.h>

#include "app/application/app_manager.h"
#include "app/application/panels.h"
#include "app/attribute_editor/icon_recolouring.h"
#include "app/main_window/aui_art.h"
#include "app/main_window/custom_caret_text_ctrl.h"
#include "app/main_window/main_frame.h"
#include "app/main_window/tool_bar_items.h"
#include "app/main_window/window_ids.h"

namespace dorevezuvi {

namespace ids = window_ids;

namespace {

// The events reach the page and the outliner panel on their own; the panel's handler has nothing to do.
class ae2_event_handler_t final : public iface::listed_object_t<iface::i_event_handler_t> {
public:
    explicit ae2_event_handler_t(AttributeEditor2* panel) : panel_(panel) {}
    void handle(const iface::iptr<iface::i_event_t>&) override {}

private:
    AttributeEditor2* panel_;
};

// The controller as the page sees it.
class controller_attribute_host_t final : public attribute_host_t {
public:
    explicit controller_attribute_host_t(app_manager_t* controller) : controller_(controller) {}
    command_host_t& controller() override { return *controller_; }
    void register_panel(wxWindow* panel) override { controller_->register_panel(panel); }
    void unregister_panel(wxWindow* panel) override { controller_->unregister_panel(panel); }
    wxPoint main_window_position() override
    {
        // Falls back to the screen's origin while the controller has no main frame.
        return controller_->main_frame() ? controller_->main_frame()->GetPosition() : wxPoint(0, 0);
    }

private:
    app_manager_t* controller_;
};

// Tints a copy of the control's bitmap and puts it back, since a wxBitmap's pixels are changed
// through a wxImage. A control without a valid image keeps what it has.
void tint_end(wxStaticBitmap* end)
{
    wxImage image = end->GetBitmap().ConvertToImage();
    if (!image.IsOk())
        return;
    tint_icon_image(image, wxColour(20, 20, 20), wxColour(70, 70, 70));
    end->SetBitmap(wxBitmap(image));
}

} // namespace

// The second controller argument is unused. host_ is built in the initializer list because the
// page created in the body takes a raw pointer to it.
AttributeEditor2::AttributeEditor2(wxWindow* parent, app_manager_t* controller, app_manager_t*, bool floating)
    : AttributeEditor2GUI(parent, wxID_ANY, wxDefaultPosition, wxSize(500, 337), wxTAB_TRAVERSAL),
      event_handler(static_cast<iface::i_event_handler_t*>(new ae2_event_handler_t(this))), controller_(controller),
      host_(std::make_unique<controller_attribute_host_t>(controller)), floating_(floating)
{
    SetDoubleBuffered(true);
    if (floating_)
        title_bar_ = std::make_unique<panel_title_bar_t>(this, m_toolBar);
    m_filterText->Bind(wxEVT_TEXT, &AttributeEditor2::on_filter_text, this);
    // These two tool states must match the set_auto_expand and set_locked calls on the page below:
    // the handlers copy the tool's state to the page, so a mismatch would last until the first
    // click.
    m_toolBar->ToggleTool(ids::auto_expand, true);
    m_toolBar->ToggleTool(ids::attribute_lock_view, false);

    SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetBackgroundColour(wxColour(20, 20, 20));
    m_filterText->SetForegroundColour(wxColour(200, 200, 200));
    tint_end(m_filterLeft);
    tint_end(m_filterRight);
    recolour_tools(*m_toolBar);
    m_toolBar->SetArtProvider(controller_->new_aui_tool_bar_art());

    splitter_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxSP_LIVE_UPDATE | wxCLIP_CHILDREN | wxSP_NOBORDER, "splitter");
    splitter_->SetBackgroundColour(GetBackgroundColour());
    // Both panes are children of the splitter, which owns them; outliner_ and page_ only point at
    // them.
    outliner_ = new OutlinerPanel(splitter_, controller_, controller_, false);
    page_ = new AttributeEditorPanel(splitter_, host_.get());
    page_->set_auto_expand(true);
    page_->set_locked(false);
    // The outliner gets the left 180 pixels and the page the rest.
    splitter_->SplitVertically(outliner_, page_, 180);
    GetSizer()->Add(splitter_, 1, wxEXPAND);
    Layout();
    controller_->register_panel(this);
    // an editor opened while nodes are selected shows them as it shows every selection after it
    page_->on_selection_changed();
}

// Left to wxWidgets, the child windows would be deleted in the base class's destructor, which runs
// after this class's members, host_ among them, are gone. Destroying the splitter here takes the
// outliner and the page with it while host_ and controller_ can still be used.
AttributeEditor2::~AttributeEditor2()
{
    // the page goes before the controller's view of it that it unregisters through
    splitter_->Destroy();
    controller_->unregister_panel(this);
}

void AttributeEditor2::on_lock_view(wxCommandEvent& event)
{
    // The tool bar has already flipped a check tool when its event arrives, so the state read here
    // is the new one.
    page_->set_locked(m_toolBar->GetToolToggled(ids::attribute_lock_view));
    event.Skip();
}

void AttributeEditor2::on_auto_expand(wxCommandEvent& event)
{
    page_->set_auto_expand(m_toolBar->GetToolToggled(ids::auto_expand));
    event.Skip();
}

// Collapses the outliner's tree only; the page's sections are left as they are.
void AttributeEditor2::on_collapse_all(wxCommandEvent& event)
{
    outliner_->collapse_all();
    event.Skip();
}

void AttributeEditor2::on_filter_items(wxCommandEvent&)
{
    // The menu can live on the stack because PopupMenu returns only once it has been dismissed.
    wxMenu menu;
    outliner_->show_filter_menu(&menu);
    const wxRect tool = m_toolBar->GetToolRect(ids::filter_items);
    PopupMenu(&menu, tool.GetTopLeft());
}

// Bound by hand in the constructor, unlike the tool handlers, which are reached through the base
// class's virtual methods.
void AttributeEditor2::on_filter_text(wxCommandEvent& event) { outliner_->on_filter_text(event); }

} // namespace dorevezuvi
