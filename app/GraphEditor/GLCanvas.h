// The OpenGL window on which one graph is shown and edited. It paints the shown graph through the model's
// own drawing, picks in OpenGL selection mode and hands every mouse and key event to `canvas_view_t`,
// which keeps the view and the gesture and posts the requests.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include <wx/cursor.h>
#include <wx/glcanvas.h>

#include "app/GraphEditor/canvas_view.h"
#include "app/GraphEditor/glfont.h"

namespace GraphEditor {

class GLCanvas;

// The command ids with which the canvas asks its panel to leave or enter a nested graph.
int leave_graph_command_id();
int enter_graph_command_id();

// The canvas's OpenGL context and its textures: four fixed pictures and one per node-type icon.
class GLContext : public wxGLContext {
public:
    GLContext(wxGLCanvas* canvas, icon_list_t* icons);
    ~GLContext() override;
    // Makes the textures once the context is first current.
    void prepare();

    std::array<unsigned, 4> fixed_textures{};
    std::vector<unsigned> icon_textures;
    icon_list_t* icon_list;
    bool prepared = false;
};

// Makes a mip-mapped texture of an image file (turned upside down); the texture stays empty when the
// file cannot be read.
unsigned load_icon_texture(const char* file_name);

// The canvas's receiver of the application's events: repaint on refresh, follow the selection.
class event_handler_t;

class GLCanvas : public wxGLCanvas, private canvas_port_t {
public:
    GLCanvas(wxWindow* parent, int multisample_count, const wxCursor& cursor,
             const iface::iptr<i_graph_manager_t>& manager, const iface::iptr<iface::i_event_handler_t>& receiver);
    ~GLCanvas() override;

    // WX_GL_RGBA, WX_GL_DOUBLEBUFFER, the sample buffers when the count is not 0, then 0.
    static std::vector<int> attributes(int multisample_count);

    void set_graph(const iface::iptr<i_graph_manager_t>& manager) { view_.set_graph(manager); }
    void show_graph_fitted(wxCommandEvent& event);
    void leave_graph(wxCommandEvent& event);
    void focus_item(const item_set& items) { view_.focus_item(items); }
    void fit_bounds(const box2f& box) { view_.fit_bounds(box); }
    void fit_content() { view_.fit_content(); }
    void show_box(const box2f& box) { view_.show_box(box); }
    void zoom_extents() { view_.zoom_extents(); }
    void zoom_in() { view_.zoom_in(); }
    void zoom_out() { view_.zoom_out(); }
    vector2f window_to_graph(const pixel2i& pixel) { return view_.window_to_graph(pixel); }
    pixel2i graph_to_window(const vector2f& point) { return view_.graph_to_window(point); }
    matrix3f pixel_to_view_matrix() { return view_.pixel_to_view_matrix(); }
    std::array<float, 2> view_extent() { return view_.view_extent(); }
    void update_highlight(const item_set& selection, item_set& highlighted, item_set& captioned)
    {
        view_.update_highlight(selection, highlighted, captioned);
    }
    picked_list pick_items_in_rect(const pixel2i& a, const pixel2i& b) override;
    picked_list pick_items_at(const pixel2i& at) override;
    iface::iptr<i_pickable_t> pick_item(const pixel2i& at, const pick_filter& filter) { return view_.pick_item(at, filter); }
    iface::iptr<i_graph_t> drop_target_at(const pixel2i& at) { return view_.drop_target_at(at); }
    void show_context_menu(const pixel2i& at) { view_.show_context_menu(at); }
    static void CheckGLError();

    canvas_view_t& view() { return view_; }
    iface::iptr<iface::i_event_handler_t>& event_handler() { return event_handler_; }
    // The shown graph, into which the application inserts new nodes.
    iface::iptr<i_graph_t>& graph() { return view_.graph; }
    const std::shared_ptr<glfont::font_t>& font() const { return font_; }
    GLContext* gl_context() const { return context_.get(); }

private:
    // The objects whose pick shapes meet the rectangle of the two corners, widened to `least` pixels.
    picked_list pick_in_rect(const pixel2i& a, const pixel2i& b, int least);
    void on_paint(wxPaintEvent& event);
    void on_key_down(wxKeyEvent& event);
    void on_motion(wxMouseEvent& event);
    void on_left_down(wxMouseEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_right_down(wxMouseEvent& event);
    void on_right_up(wxMouseEvent& event);
    void on_left_dclick(wxMouseEvent& event);
    void on_middle_down(wxMouseEvent& event);
    void on_middle_up(wxMouseEvent& event);
    void on_mouse_wheel(wxMouseEvent& event);
    void on_leave_window(wxMouseEvent& event);
    void on_context_menu(wxContextMenuEvent& event);
    void render();
    void draw_overlay(const iface::iptr<i_draw_context_t>& context);
    bool make_current();

    // canvas_port_t
    std::array<int, 2> client_size() override;
    void capture_mouse() override;
    void release_mouse() override;
    void repaint() override;
    void take_focus() override;
    pixel2i pointer_position() override;
    void popup_context_menu(const pixel2i& at, const iface::iptr<i_pickable_t>& picked) override;
    void queue_enter_graph() override;
    wxWindow* drag_source() override { return this; }
    void queue_command(int id);

    std::unique_ptr<GLContext> context_;
    std::shared_ptr<glfont::font_t> font_;
    bool font_failed_ = false;
    wxCursor cursor_;
    canvas_view_t view_;
    iface::iptr<iface::i_event_handler_t> event_handler_;
    std::vector<unsigned> selection_buffer_ = std::vector<unsigned>(32000);
};

} // namespace GraphEditor
