// The six numeric attribute controls: one value field per component with a spin control beside it, or,
// for a float plug that asks for it, a slider; the float-triple control of a direction plug also opens
// the direction popup. Every change goes through the value commands: a typed value or a final spin step
// is recorded at once, a drag's live steps are applied and recorded as one step when it ends.
#pragma once

#include <array>

#include "app/attribute_editor/node_ctrl.h"
#include "app/attribute_editor/plug_metadata.h"
#include "app/attribute_editor/value_recorder.h"

class wxStaticBitmap;
class wxScrollEvent;
class wxMouseCaptureLostEvent;

namespace OstrandWidgets {
class OstraSlider;
}

namespace dorevezuvi {

class HemiPopupWindow;
class wxHemiPanelEvent;

class FloatCtrl final : public NodeCtrl {
public:
    FloatCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
    ~FloatCtrl() override;
    void refresh_from_node() override;

    wxTextCtrl* field() const { return field_; }
    OstrandWidgets::OstraSlider* slider() const { return slider_; }
    OstrandWidgets::OstraSpinCtrl* spin() const { return spin_; }
    const float_metadata_t& metadata() const { return metadata_; }
    float shown_value() const { return shown_; }

private:
    void commit_text(bool intermediate);
    void on_enter(wxCommandEvent& event);
    void on_kill_focus(wxFocusEvent& event);
    void on_slider(wxScrollEvent& event);
    void on_capture_lost(wxMouseCaptureLostEvent& event);
    void show_value();

    wxTextCtrl* field_ = nullptr;
    OstrandWidgets::OstraSlider* slider_ = nullptr;
    OstrandWidgets::OstraSpinCtrl* spin_ = nullptr;
    float shown_ = 0.0f;
    float_metadata_t metadata_;
    float start_ = 0.0f;
    value_recorder_t<float_node_change_command_t, float> recorder_;
};

class IntCtrl final : public NodeCtrl {
public:
    IntCtrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
    ~IntCtrl() override;
    void refresh_from_node() override;

    wxTextCtrl* field() const { return field_; }
    OstrandWidgets::OstraSpinCtrl* spin() const { return spin_; }
    const bounds_t<std::int32_t>& bounds() const { return bounds_; }

private:
    void commit_text(bool intermediate);
    void on_enter(wxCommandEvent& event);
    void on_kill_focus(wxFocusEvent& event);

    wxTextCtrl* field_ = nullptr;
    OstrandWidgets::OstraSpinCtrl* spin_ = nullptr;
    std::int32_t shown_ = 0;
    bounds_t<std::int32_t> bounds_;
    std::int32_t start_ = 0;
    value_recorder_t<int_node_change_command_t, std::int32_t> recorder_;
};

// The vector controls share one shape; the integer ones clamp each component into its bounds.
template <class Value, class Interface, class Command>
class vector_ctrl_t : public NodeCtrl {
public:
    vector_ctrl_t(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level,
                  int field_width);
    ~vector_ctrl_t() override;
    void refresh_from_node() override;

    wxTextCtrl* field(int index) const { return fields_[std::size_t(index)]; }
    const Value& shown_value() const { return shown_; }

protected:
    static constexpr bool integer = std::is_integral_v<component_t<Value>>;
    void finish_layout();
    void show_value();
    vector_texts_t<Value> texts() const;
    void on_enter(wxCommandEvent& event);
    void on_kill_focus(wxFocusEvent& event);

    wxBoxSizer* row_ = nullptr;
    std::array<wxTextCtrl*, Value::rows> fields_{};
    Value shown_{};
    Value start_{};
    vector_bounds_t<Value> bounds_{};
    value_recorder_t<Command, Value> recorder_;
};

class Float2Ctrl final : public vector_ctrl_t<sml::float2, quorvel::api::i_float2_t, float2_node_change_command_t> {
public:
    Float2Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
};

class Int2Ctrl final : public vector_ctrl_t<sml::int2, quorvel::api::i_int2_t, int2_node_change_command_t> {
public:
    Int2Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
};

class Int3Ctrl final : public vector_ctrl_t<sml::int3, quorvel::api::i_int3_t, int3_node_change_command_t> {
public:
    Int3Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
};

// With "hemi" on every plug it feeds, a pick-direction icon opens the direction popup; the popup's
// directions are applied live and recorded as one step when it closes. Escape in the popup closes it and
// gives back the value it opened with, recording nothing; Ctrl+Z closes it and undoes (the popup's own
// step when it changed the value).
class Float3Ctrl final : public vector_ctrl_t<sml::float3, quorvel::api::i_float3_t, float3_node_change_command_t> {
public:
    Float3Ctrl(wxWindow* parent, AttributeEditorPanel* page, iface::iptr<iface::i_unknown_t> node, int level);
    ~Float3Ctrl() override;

    wxStaticBitmap* pick_icon() const { return icon_; }
    HemiPopupWindow* popup() const { return popup_; }
    // What a release over the icon does.
    void open_popup();

private:
    void on_icon_up(wxMouseEvent& event);
    void on_direction(wxHemiPanelEvent& event);
    void on_popup_activate(wxActivateEvent& event);
    void on_popup_key(wxKeyEvent& event);
    // Ends the popup's interaction (once for each opening): records its one step when the value changed.
    void finish_popup();

    wxStaticBitmap* icon_ = nullptr;
    HemiPopupWindow* popup_ = nullptr;
    bool popup_open_ = false; // opened and its interaction not yet ended
};

} // namespace dorevezuvi
