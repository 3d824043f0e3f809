// The render view: a dockable panel of tabs, each binding a renderer and one of its outputs and showing the
// converging image on an OpenGL canvas, where the user moves the camera, picks objects and materials and
// moves, turns and scales objects with a manipulator.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <wx/glcanvas.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include "app/GraphEditor/interfaces.h"
#include "app/RenderView/frame_exchange.h"
#include "app/RenderView/view_math.h"
#include "app/commands/commands.h"
#include "app/main_window/render_view_gui.h"
#include "app/main_window/usable_pane.h"
#include "core/api/output.h"
#include "core/api/renderer.h"
#include "core/api/transform.h"
#include "core/api/values.h"
#include "image_files/any_image.h"
#include "object_model/commands.h"

namespace OstrandWidgets {
class OstraScrollBar;
}
class wxImage;

namespace dorevezuvi {

using OstrandWidgets::OstraScrollBar;
class app_manager_t;
class RenderView;
class rv_event_handler_t;
class RenderViewPage;

// Queued to a canvas by a render thread when a new frame was published.
wxDECLARE_EVENT(EVT_RENDER_VIEW_FRAME, wxThreadEvent);

// The nearest top-level ancestor of `window` (its parent first), or null.
wxWindow* find_top_level_parent(wxWindow* window);

// --- interaction states of the canvas

struct status_t {
    virtual ~status_t() = default;
    bool square_preview = false;
    iface::iptr<iface::i_command_t> preview_command;
    // A new state carries the preview of the one it replaces.
    void take_preview_from(const status_t& old)
    {
        square_preview = old.square_preview;
        preview_command = old.preview_command;
    }
};
struct idle_t : status_t {};

struct camera_status_t : status_t {
    iface::iptr<quorvel::api::i_float3_t> eye_node, target_node, up_node;
    view_math::camera_pose_t pose;
    view_math::drag_frame_t frame;
};
struct rotate_camera_t : camera_status_t {};
struct pan_camera_t : camera_status_t {};
struct dolly_camera_t : camera_status_t {
    int x = 0, y = 0; // where the dolly is aimed
};

using transform_set = std::set<iface::iptr<quorvel::api::i_transform_t>, GraphEditor::by_pointer<quorvel::api::i_transform_t>>;
using transform_values = std::map<iface::iptr<quorvel::api::i_transform_t>, float3, GraphEditor::by_pointer<quorvel::api::i_transform_t>>;

struct translate_t : status_t {
    GraphEditor::item_set duplicates;
    transform_set transforms;
    int handle = 0;
    float3 center{}, current_center{}, grab_point{};
    std::vector<iface::iptr<iface::i_command_t>> commands;
};
struct value_drag_t : status_t {
    GraphEditor::item_set duplicates;
    transform_values start_values;
    int handle = 0;
    std::vector<iface::iptr<iface::i_command_t>> commands;
};
struct rotate_t : value_drag_t {};
struct scale_t : value_drag_t {
    float accumulated = 0.0f;
};

// The graph item that a pick puts into the selection for a material without an item of its own: it
// answers GraphEditor::i_item_t itself and forwards every other query to the node it stands for.
class qv_item_t final : public GraphEditor::i_item_t {
public:
    qv_item_t(const iface::iptr<GraphEditor::i_item_t>& owner, iface::iptr<iface::i_unknown_t> object);
    bool query_interface(const iface::guid_t& iid, void* out) override;
    std::int32_t add_ref() override;
    std::int32_t release() override;
    iface::iptr<GraphEditor::i_item_t> owner() override;
    void set_owner(const iface::iptr<GraphEditor::i_item_t>& owner) override { owner_ = owner.get(); }

private:
    ~qv_item_t() = default;
    std::atomic<std::int32_t> count_{0};
    GraphEditor::i_item_t* owner_; // not counted
    iface::iptr<iface::i_unknown_t> object_;
};

// The transform manipulator's display lists.
struct manipulator_t {
    int list_base = 0;
    // Draws the ten handles (names base + number) in the current model-view frame; `orientation` is a
    // row-major 4 x 4 rotation; `highlight` -1 for none.
    void draw(int name_base, const view_math::matrix4x4& orientation, int highlight);
    void destroy();
};

// --- the canvas

class RenderViewGLCanvas : public wxGLCanvas {
public:
    RenderViewGLCanvas(RenderViewPage* page, int samples);
    ~RenderViewGLCanvas() override;

    static void CheckGLError();

    RenderView* render_view() const;
    app_manager_t* controller() const;
    iface::i_event_handler_t* controller_events() const;

    // GUI thread: a frame was published; repaint once.
    void on_frame_ready(wxThreadEvent& event);
    bool pick_at(const wxPoint& point, quorvel::api::screen_hit_t& hit);
    bool hit_manipulator(const wxPoint& point, int& handle);
    const std::shared_ptr<status_t>& state() const { return state_; }
    // Whether the one-time GL set-up ran (at the first paint with the canvas on screen).
    bool gl_ready() const { return prepared_; }
    bool has_outline_program() const { return outline_program_ != 0; }
    // The last frame size uploaded to the frame texture.
    std::array<int, 2> frame_size() const { return {frame_width_, frame_height_}; }

    // The handlers, public for the tests' synthetic events.
    void on_paint(wxPaintEvent& event);
    void on_mouse_motion(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_right_down(wxMouseEvent& event);
    void on_right_up(wxMouseEvent& event);
    void on_middle_down(wxMouseEvent& event);
    void on_middle_up(wxMouseEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_key_up(wxKeyEvent& event);
    void on_mouse_wheel(wxMouseEvent& event);
    void on_leave(wxMouseEvent& event);
    // Undoes a square preview still running (the tab or the project goes).
    void end_square_preview();
    // Paints at once (the drags' repaint); the benchmarks time it.
    void paint_now();
    // Makes the canvas's context current and uploads the newest published frame; false when the canvas
    // cannot draw yet.
    bool upload_latest_frame();

private:
    bool make_current();
    void set_up_gl();
    void draw();
    void upload_pending_frame();
    void upload_selection_mask(int width, int height, const std::uint8_t* bytes);
    void draw_overlay();
    bool load_camera_matrices(const std::array<float, 6>& box);
    bool manipulator_frame(const transform_set& transforms, float3& center, view_math::matrix4x4& orientation, float& size);
    transform_set selected_transforms() const;

    bool tool_on(int id) const;
    iface::iptr<iface::i_unknown_t> renderer() const;
    void start_camera_drag(bool right);
    bool init_camera_drag(camera_status_t& state, int x, int y);
    bool camera_ray(view_math::point_t pixel, float3& origin, float3& direction) const;
    void orbit_camera(float dx, float dy, camera_status_t& state);
    void pan_camera(camera_status_t& state);
    void dolly_camera(float amount, dolly_camera_t& state);
    void write_camera(camera_status_t& state);

    void pick_and_select(bool control);
    void begin_translate_drag(const float3& origin, const float3& direction, bool control, translate_t& state);
    void begin_value_drag(bool control, value_drag_t& state, const char* plug, const float3& fallback);
    void duplicate_selection(GraphEditor::item_set& duplicates, std::vector<iface::iptr<iface::i_command_t>>& commands,
                             std::vector<iface::iptr<quorvel::api::i_transform_t>>& transforms);
    void drag_translate(const float3& origin, const float3& direction, translate_t& state);
    void drag_rotate(float dy, value_drag_t& state);
    void drag_scale(float dy, scale_t& state);
    void release_capture();

    RenderViewPage* page_;
    std::shared_ptr<status_t> state_;
    int mouse_x_ = 0, mouse_y_ = 0;
    int frame_width_ = 0, frame_height_ = 0;
    int mask_width_ = 0, mask_height_ = 0;
    view_math::rect_t mask_marked_; // where the mask holds a selection, in mask pixels (rows top first)
    std::uint64_t mask_version_ = 0; // of the page's mask in the texture
    std::unique_ptr<wxGLContext> context_;
    bool prepared_ = false;
    unsigned frame_texture_ = 0, checker_texture_ = 0, mask_texture_ = 0, outline_program_ = 0;
    int max_rectangle_ = 0;
    bool size_warning_logged_ = false;
    frame_exchange_t::buffer_t upload_buffer_;
    std::shared_ptr<manipulator_t> manipulator_;
    view_math::dolly_memory_t dolly_memory_;
};

// --- a tab

class RenderViewPage : public wxPanel {
public:
    struct output_t {
        std::string name;
        iface::iptr<quorvel::api::i_output_t> output;
        iface::iptr<quorvel::api::i_output_image_t> image;
        iface::iptr<quorvel::api::i_output_image_region_t> region;
        std::int32_t update_callback_id = -1;
        std::int32_t node_callback_id = -1;
        std::array<std::int32_t, 2> size{{0, 0}};
        frame_exchange_t::buffer_t pixels; // the render thread's spare buffer
    };

    RenderViewPage(wxWindow* parent, app_manager_t* controller, int samples);
    ~RenderViewPage() override;

    void bind_renderer();
    void set_renderer(const iface::iptr<iface::i_unknown_t>& renderer);
    void bind_default_output();
    void set_output(const iface::iptr<iface::i_unknown_t>& node, const std::string& name);
    void unbind_output();
    void on_node_updated(const std::shared_ptr<output_t>& record);

    void on_file_opened();
    void on_file_new();
    void on_node_removed(const iface::iptr<iface::i_unknown_t>& node);
    void on_node_added();
    void on_node_renamed() { update_tab_label(); }
    void on_selection_changed();
    void invalidate_selection_mask() { m_maskDirty = true; }

    wxString tab_label() const;
    void update_tab_label();
    wxString caption() const;
    RenderView* render_view() const;
    std::array<int, 2> image_size() const;
    int pick(const wxPoint& point, quorvel::api::screen_hit_t& hit);
    wxPoint mouse_position() const;

    // frame path
    void on_output_update(const std::shared_ptr<output_t>& record);
    void on_progress(const quorvel::api::i_renderer_t::stats_t& stats);
    wxString status_text() const;
    // The selection's mask for the outline: 255 where a selected material shows, made for `materials`.
    struct selection_mask_t {
        int width = 0, height = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<iface::iptr<iface::i_unknown_t>> materials; // held, so that no other takes their address
        std::uint64_t version = 0;
    };
    // The mask to outline at a paint: the last one made, while the materials it marks are those selected
    // now; null while the mask of the selection is being made. A paint never waits for one: a mask out of
    // date is made anew a band of rows at a time between the toolkit's events (the core traces every pixel
    // for it, for seconds under load), and the canvas is repainted once it is whole.
    const selection_mask_t* selection_mask();
    // Makes the mask being made whole at once.
    void finish_selection_mask();
    bool read_output_rgb8(wxImage& image);
    bool read_output_image(boost::shared_ptr<any_image>& out, const float lower[4], const float upper[4], float gamma);
    frame_exchange_t& frames() { return frames_; }
    // GUI thread: whether passes are converted for this tab (it is shown on screen).
    void refresh_visibility();
    bool visible() const { return visible_.load(); }

    // placement
    void update_layout();
    void on_size(wxSizeEvent& event);
    void on_show(wxShowEvent& event);
    void on_scroll(int);
    view_math::rect_t image_rect() const;
    view_math::point_t window_to_image(view_math::point_t point) const;

    RenderViewGLCanvas* canvas() const { return m_canvas; }
    const iface::iptr<iface::i_unknown_t>& renderer() const { return m_renderer; }
    const iface::iptr<iface::i_unknown_t>& output_node() const { return m_outputNode; }
    const std::shared_ptr<output_t>& output() const { return m_output; }
    int channel_mask() const { return m_channelMask; }
    void set_channel_mask(int mask) { m_channelMask = mask; }
    app_manager_t* controller() const { return controller_; }
    OstraScrollBar* horizontal_bar() const { return m_hScrollBar; }
    OstraScrollBar* vertical_bar() const { return m_vScrollBar; }
    bool mask_dirty() const { return m_maskDirty; }
    // Whether the mask of the selection is still to be made.
    bool mask_pending() const { return m_maskDirty || m_maskRowsMade < m_maskMaking.height; }

private:
    void release_renderer();
    void start_selection_mask();
    // Makes rows of the mask being made for about `budget`, at least one band; true once it is whole.
    bool make_mask_rows(std::chrono::steady_clock::duration budget);
    void make_mask_step();
    void bind_record(const iface::iptr<quorvel::api::i_output_list_t>& list, const std::string& name);
    void register_callbacks();
    void remove_callbacks(output_t& record);
    view_math::placement_t placement() const;

    app_manager_t* controller_;
    RenderViewGLCanvas* m_canvas;
    wxFlexGridSizer* m_sizer;
    OstraScrollBar* m_hScrollBar;
    OstraScrollBar* m_vScrollBar;
    int m_margin = 20;
    iface::iptr<iface::i_unknown_t> m_renderer;
    std::int32_t m_progressCallbackId = -1;
    mutable std::mutex stats_lock_;
    quorvel::api::i_renderer_t::stats_t m_stats;
    iface::iptr<iface::i_unknown_t> m_outputNode;
    std::shared_ptr<output_t> m_output;
    int m_channelMask = 7;
    selection_mask_t m_mask, m_maskMaking;
    int m_maskRowsMade = 0;
    std::uint64_t m_maskVersions = 0;
    bool m_maskDirty = true;
    bool m_maskStepQueued = false;
    frame_exchange_t frames_;
    std::atomic<bool> visible_{false};
};

// --- the panel

class RenderView final : public RenderViewGUI, public usable_pane_t {
public:
    RenderView(wxWindow* parent, app_manager_t* controller, app_manager_t* controller_events, int samples,
               bool has_title_bar);
    ~RenderView() override;
    // its tool bar, the tabs, a strip of the picture and the status line
    wxSize usable_size() const override { return usable_below({m_toolBar, m_statusPanel}, 240, 90); }

private:
    rv_event_handler_t* m_ownHandler;
    iface::iptr<iface::i_event_handler_t> m_ownHandlerRef;

public:
    // The handler that the controller's broadcast reaches.
    iface::iptr<iface::i_event_handler_t> event_handler;

    void add_page(const iface::iptr<iface::i_unknown_t>& node, const std::string& output_name);
    iface::iptr<iface::i_unknown_t> current_renderer() const;
    bool pick_at(const wxPoint& point, quorvel::api::screen_hit_t& hit);
    bool mouse_canvas_position(wxPoint& point) const;
    bool is_fit_viewport() const;
    bool tool_on(int id) const;
    RenderViewPage* current_page() const;
    void update_tools();
    wxString caption() const;
    int next_menu_id(std::size_t& cursor);
    void handle(const iface::iptr<iface::i_event_t>& event);
    app_manager_t* controller() const { return m_controller; }
    iface::i_event_handler_t* controller_events() const { return m_controllerEvents.get(); }
    wxPanel* status_panel() const { return m_statusPanel; }
    // Shows `note` in the status line in place of the shown tab's figures, for a few seconds; an empty note
    // takes the one shown away.
    void show_note(const wxString& note);
    // What the status line shows now: a note not yet gone, else the shown tab's figures.
    wxString status_line() const;
    wxAuiToolBar* tool_bar() const { return m_toolBar; }
    wxAuiNotebook* notebook() const { return m_notebook; }

    // menu entries' operations
    void show_renderer(const iface::iptr<iface::i_unknown_t>& renderer);
    void set_num_threads(std::int32_t old_count, std::int32_t new_count);
    void set_render_mode(std::int32_t mode);
    void set_resolution(const view_math::resolution_t& row);
    void connect_camera(const iface::iptr<GraphEditor::i_connection_point_t>& camera,
                        const iface::iptr<GraphEditor::i_connection_point_t>& plug);
    void duplicate_camera(const iface::iptr<iface::i_unknown_t>& camera);
    void select_node(const iface::iptr<iface::i_unknown_t>& node);
    void show_output(const iface::iptr<iface::i_unknown_t>& node, const std::string& name);
    // Builds the menu of a tool (tests read it; the handlers pop it up).
    std::unique_ptr<wxMenu> build_menu(int tool);
    // The menu behind the tool bar's overflow button: the tools the bar has no room for, each entry
    // running its tool as a click on it would, a check tool's entry checked as the tool is.
    std::unique_ptr<wxMenu> overflow_menu();
    // Draws the status line on the strip's `dc`: a note whole, else the fields of the selected tab's status
    // that fit whole.
    void draw_status(wxDC& dc) const;
    // Whether a note given to show_note is still shown.
    bool note_shown() const;
    // The save of the shown image to `path`; false with a message shown when it failed.
    bool save_image(const std::string& path);

    void OnNewTab(wxCommandEvent& event) override;
    void OnResume(wxCommandEvent& event) override;
    void OnPause(wxCommandEvent& event) override;
    void OnSaveImage(wxCommandEvent& event) override;
    void OnChooseRenderer(wxCommandEvent& event) override;
    void OnChangeRenderMode(wxCommandEvent& event) override;
    void OnChangeResolution(wxCommandEvent& event) override;
    void OnFitViewport(wxCommandEvent& event) override;
    void OnChangeCamera(wxCommandEvent& event) override;
    void OnOutput(wxCommandEvent& event) override;
    void OnToggleRedChannel(wxCommandEvent& event) override { on_toggle_channel(event); }
    void OnToggleGreenChannel(wxCommandEvent& event) override { on_toggle_channel(event); }
    void OnToggleBlueChannel(wxCommandEvent& event) override { on_toggle_channel(event); }
    void OnToggleAlphaChannel(wxCommandEvent& event) override { on_toggle_channel(event); }
    void OnToggleRotationMode(wxCommandEvent& event) override;
    void OnTogglePanMode(wxCommandEvent& event) override;
    void OnToggleZoomMode(wxCommandEvent& event) override;
    void OnZoomExtents(wxCommandEvent& event) override;
    void OnZoomExtentsSelected(wxCommandEvent& event) override;
    void OnNotebookPageChanged(wxAuiNotebookEvent& event) override;
    void OnNotebookPageClose(wxAuiNotebookEvent& event) override;

private:
    // Closes every tab but the first (another project came): the first then binds that project's
    // renderer and beauty output, as a new view's tab does.
    void keep_first_tab();
    void on_toggle_channel(wxCommandEvent& event);
    void set_navigation_mode(int id);
    void zoom(bool selected);
    void popup(std::unique_ptr<wxMenu> menu, int tool);
    void on_overflow(wxAuiToolBarEvent& event);
    void click_tool(int id);
    void paint_status(wxPaintEvent& event);
    void set_pane_caption();
    void on_bar_left_down(wxMouseEvent& event);
    void on_bar_left_up(wxMouseEvent& event);
    void on_bar_double_click(wxMouseEvent& event);
    void on_bar_motion(wxMouseEvent& event);

    app_manager_t* m_controller;
    iface::iptr<iface::i_event_handler_t> m_controllerEvents;
    int m_multisamples;
    bool m_hasTitleBar;
    bool m_closing = false;
    bool m_dragging = false;
    wxPoint m_dragLast{0, 0};
    std::unique_ptr<wxTimer> m_statusTimer;
    wxString m_note;
    std::chrono::steady_clock::time_point m_noteUntil;
    std::vector<int> m_menuIds;
};

} // namespace dorevezuvi
