// The colour, boolean and string attribute controls. The colour control shows a swatch that opens the
// colour popup, an intensity field and an intensity slider; the boolean control a check box; the string
// control a field and, for image paths to be saved, a file button.
#pragma once

#include <wx/checkbox.h>

#include "app/attribute_editor/node_ctrl.h"
#include "app/attribute_editor/plug_metadata.h"
#include "app/attribute_editor/value_recorder.h"

class wxStaticBitmap;
class wxScrollEvent;

namespace OstrandWidgets {
class OstraSlider;
}

namespace dorevezuvi {

class RGBPopupWindow;
class wxColorPanelEvent;

class RGBCtrl final : public NodeCtrl {
public:
    RGBCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
    ~RGBCtrl() override;
    void refresh_from_node() override;

    wxPanel* swatch() const { return swatch_; }
    wxTextCtrl* field() const { return field_; }
    OstrandWidgets::OstraSlider* slider() const { return slider_; }
    RGBPopupWindow* popup() const { return popup_; }
    const rgb_metadata_t& metadata() const { return metadata_; }
    const rgb_value_t& shown_value() const { return shown_; }
    // What a press on the swatch does.
    void open_popup();

private:
    void update_display();
    void commit_intensity();
    void on_swatch_down(wxMouseEvent& event);
    void on_enter(wxCommandEvent& event);
    void on_kill_focus(wxFocusEvent& event);
    void on_slider(wxScrollEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void on_colour(wxColorPanelEvent& event);
    void on_popup_activate(wxActivateEvent& event);

    wxPanel* swatch_ = nullptr;
    wxTextCtrl* field_ = nullptr;
    OstrandWidgets::OstraSlider* slider_ = nullptr;
    RGBPopupWindow* popup_ = nullptr;
    bool dragging_ = false;
    rgb_value_t shown_;
    rgb_value_t start_;
    rgb_metadata_t metadata_;
    value_recorder_t<rgb_node_change_command_t, rgb_value_t> recorder_;
};

class BoolCtrl final : public NodeCtrl {
public:
    BoolCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
    void refresh_from_node() override;
    virtual void on_check(wxCommandEvent& event);

    wxCheckBox* check_box() const { return check_; }

private:
    wxCheckBox* check_ = nullptr;
    bool shown_ = false;
    value_recorder_t<bool_node_change_command_t, bool> recorder_;
};

class StringCtrl final : public NodeCtrl {
public:
    StringCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
    ~StringCtrl() override;
    void refresh_from_node() override;

    wxTextCtrl* field() const { return field_; }
    wxStaticBitmap* file_button() const { return file_button_; }
    // What a press on the file button does.
    void choose_save_path();

private:
    void on_kill_focus(wxFocusEvent& event);
    void on_enter(wxCommandEvent& event);
    void on_file_button(wxMouseEvent& event);

    wxTextCtrl* field_ = nullptr;
    std::string shown_;
    shown_text_t text_;
    wxStaticBitmap* file_button_ = nullptr;
    value_recorder_t<string_node_change_command_t, std::string> recorder_;
};

// The file types the save button offers.
extern const char* const save_image_wildcard;

} // namespace dorevezuvi
