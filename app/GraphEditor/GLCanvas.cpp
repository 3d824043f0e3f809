// The graph canvas and its OpenGL context.
// GLEW before the toolkit's OpenGL header, which the canvas header brings
#include <GL/glew.h>

#include "app/GraphEditor/GLCanvas.h"

#include <algorithm>
#include <cmath>

#include <GL/glu.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/windowid.h>

#include "app/GraphEditor/contexts.h"
#include "app/GraphEditor/icon_list.h"
#include "app/GraphEditor/own_context.h"
#include "app/GraphEditor/queries.h"
#include "app/GraphEditor/view_math.h"
#include "object_model/object.h"

namespace GraphEditor {

// The id is reserved on the first call and kept for the whole run, so the code that queues the
// command and the code that binds it get the same number. It comes from the toolkit's automatic
// range and so cannot meet the fixed ids 10001 to 10003 of the context menu.
int leave_graph_command_id()
{
    static const int id = wxIdManager::ReserveId();
    return id;
}

int enter_graph_command_id()
{
    // The comma operator calls the other function first, so the leave id is reserved before the
    // enter id whichever of the two is asked for first.
    static const int id = (leave_graph_command_id(), wxIdManager::ReserveId());
    return id;
}

namespace {

// The position here is the index into GLContext::fixed_textures, so reordering the names swaps the
// pictures. The paths are relative to the working directory.
constexpr const char* fixed_texture_files[4] = {"icons/GraphEditorConnectionPoint.png", "icons/GraphEditorNode.png",
                                                "icons/GraphEditorNodeSide.png", "icons/GraphEditorHighlightArrow.png"};
// A pick whose hits overflow the selection buffer is retried with twice the buffer, up to this many words.
constexpr std::size_t largest_selection_buffer = std::size_t(1) << 26;

// RGBA bytes of an image turned upside down; an image without alpha is opaque.
std::vector<unsigned char> upside_down_rgba(const wxImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // OpenGL takes the first row of a texture as its bottom, while wxImage stores the top
            // row first. In an image 4 rows high, y = 0 reads row 3 and y = 3 reads row 0.
            const std::size_t from = static_cast<std::size_t>(h - 1 - y) * w + x;
            const std::size_t to = static_cast<std::size_t>(y) * w + x;
            rgba[4 * to] = rgb[3 * from];
            rgba[4 * to + 1] = rgb[3 * from + 1];
            rgba[4 * to + 2] = rgb[3 * from + 2];
            // wxImage keeps alpha in a plane of its own with one byte per pixel, so it is indexed
            // by the pixel and not by three times the pixel.
            rgba[4 * to + 3] = alpha ? alpha[from] : 255;
        }
    return rgba;
}

// Needs a current context and leaves the new texture bound. A bad image still yields a name, but
// one without any picture; drawing with it is as if texturing were off, so shapes keep their plain
// colour.
unsigned texture_of(const wxImage& image)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // This filter samples the smaller levels too, so the texture only works with the full mipmap
    // chain that is built below.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (image.IsOk()) {
        const auto rgba = upside_down_rgba(image);
        // The GLU call also rescales sizes that are not powers of two. Rows of four-byte pixels
        // always meet OpenGL's default row alignment of 4, so no unpack setting is needed.
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, image.GetWidth(), image.GetHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
                          rgba.data());
    }
    return name;
}

// The column-major model-view matrix of V's scale and translation.
void load_view(const matrix3f& view)
{
    // Only the two scales and the two translations are taken; a rotation or shear in the view
    // would be lost. With scale 0.1 and translation 0.2, graph x = 3 lands at 0.5, the right edge
    // of the projection.
    const float m[16] = {view(0, 0), 0, 0, 0, 0, view(1, 1), 0, 0, 0, 0, 1, 0, view(0, 2), view(1, 2), 0, 1};
    glMultMatrixf(m);
}

// The window is always 1 unit wide and `aspect` units high: at 0.75, y runs from -0.375 to 0.375.
// This multiplies the current matrix instead of replacing it, so the caller loads the identity
// first, and a pick can put its own matrix in front.
void load_projection(float aspect)
{
    glOrtho(-0.5, 0.5, -0.5 * aspect, 0.5 * aspect, 1, -1);
}

} // namespace

unsigned load_icon_texture(const char* file_name)
{
    wxImage image;
    image.LoadFile(wxString::FromUTF8(file_name), wxBITMAP_TYPE_ANY);
    return texture_of(image);
}

// No texture can be made here, because the context is not current yet. The icon list is not owned
// and may be null; it has to live until prepare() has read it.
GLContext::GLContext(wxGLCanvas* canvas, icon_list_t* icons) : wxGLContext(canvas), icon_list(icons) {}

GLContext::~GLContext()
{
    // the textures go with the context
}

// Runs after every successful SetCurrent but does its work once. The context must be current,
// since both glewInit and the texture calls act on the current one.
void GLContext::prepare()
{
    if (prepared)
        return;
    // Set before the work, so a picture that fails to load is not tried again at each paint.
    prepared = true;
    glewInit();
    // Without a depth test, whatever is drawn later lies on top, so the drawing order alone
    // decides what covers what.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (int i = 0; i < 4; ++i)
        fixed_textures[i] = load_icon_texture(fixed_texture_files[i]);
    if (icon_list && icon_list->image_list)
        for (int i = 0; i < icon_list->image_list->GetImageCount(); ++i) {
            // An entry without a bitmap still adds an empty texture. That keeps the index into
            // icon_textures equal to the index in the image list: with the second of three bitmaps
            // missing, the third is still at 2.
            const std::size_t at = static_cast<std::size_t>(i);
            wxImage image = at < icon_list->bitmaps.size() && icon_list->bitmaps[at]
                                ? icon_list->bitmaps[at]->ConvertToImage()
                                : wxImage();
            icon_textures.push_back(texture_of(image));
        }
    GLCanvas::CheckGLError();
}

class event_handler_imp_t : public iface::inner_t<iface::i_event_handler_t> {
public:
    event_handler_imp_t(iface::i_unknown_t* controller, GLCanvas* canvas) : inner_t(controller), canvas(canvas) {}
    void handle(const iface::iptr<iface::i_event_t>& event) override
    {
        if (canvas)
            canvas->view().handle(event);
    }
    // cleared when the canvas goes, so that a handler kept by the application does nothing
    GLCanvas* canvas;
};

class event_handler_t final : public iface::outer_t<event_handler_imp_t> {
public:
    using outer_t::outer_t;
};

std::vector<int> GLCanvas::attributes(int multisample_count)
{
    std::vector<int> list{WX_GL_RGBA, WX_GL_DOUBLEBUFFER};
    if (multisample_count != 0)
        list.insert(list.end(), {WX_GL_SAMPLE_BUFFERS, 1, WX_GL_SAMPLES, multisample_count});
    // The toolkit reads the list up to a 0; without it, it would run past the end of the vector.
    list.push_back(0);
    return list;
}

// The view gets this canvas as its port before the constructor's body runs, when context_ is still
// null. The context is made in the body because it needs the finished window. A full repaint on
// resize is requested because the scale of the whole picture depends on the client size.
GLCanvas::GLCanvas(wxWindow* parent, int multisample_count, const wxCursor& cursor,
                   const iface::iptr<i_graph_manager_t>& manager, const iface::iptr<iface::i_event_handler_t>& receiver)
    : wxGLCanvas(parent, wxID_ANY, attributes(multisample_count).data(), wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      cursor_(cursor), view_(*this, manager, receiver)
{
    context_ = std::make_unique<GLContext>(this, manager ? manager->icon_list() : nullptr);
    auto* handler = new event_handler_t(nullptr, this);
    event_handler_ = iface::iptr<iface::i_event_handler_t>(&handler->imp());
    SetBackgroundColour(wxColour(20, 20, 20));
    Bind(wxEVT_PAINT, &GLCanvas::on_paint, this);
    Bind(wxEVT_KEY_DOWN, &GLCanvas::on_key_down, this);
    Bind(wxEVT_MOTION, &GLCanvas::on_motion, this);
    Bind(wxEVT_LEFT_DOWN, &GLCanvas::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &GLCanvas::on_left_up, this);
    Bind(wxEVT_RIGHT_DOWN, &GLCanvas::on_right_down, this);
    Bind(wxEVT_RIGHT_UP, &GLCanvas::on_right_up, this);
    Bind(wxEVT_LEFT_DCLICK, &GLCanvas::on_left_dclick, this);
    Bind(wxEVT_MIDDLE_DOWN, &GLCanvas::on_middle_down, this);
    Bind(wxEVT_MIDDLE_UP, &GLCanvas::on_middle_up, this);
    Bind(wxEVT_MOUSEWHEEL, &GLCanvas::on_mouse_wheel, this);
    Bind(wxEVT_ENTER_WINDOW, [](wxMouseEvent&) {});
    Bind(wxEVT_LEAVE_WINDOW, &GLCanvas::on_leave_window, this);
    Bind(wxEVT_CONTEXT_MENU, &GLCanvas::on_context_menu, this);
    // the toolkit insists that a window which captures the mouse hears when it loses it
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
}

GLCanvas::~GLCanvas()
{
    // The toolkit does not allow a window to be destroyed while it holds the mouse, which can
    // happen when the canvas goes in the middle of a drag.
    if (HasCapture())
        ReleaseMouse();
    // The cast relies on event_handler_ still holding the object made in the constructor.
    // event_handler() hands out a changeable reference, so nothing else may be stored through it.
    static_cast<event_handler_imp_t*>(event_handler_.get())->canvas = nullptr;
    // The font frees its lists and textures only while this context is current; the context's own textures
    // go with it.
    if (font_ && context_)
        make_current_to_free(*this, *context_);
    font_.reset();
    context_.reset();
}

// Painting and picking both start here and must do no OpenGL work when it returns false. A hidden
// canvas is refused, which is why the destructor takes another way to make the context current.
bool GLCanvas::make_current()
{
    if (!context_ || !IsShownOnScreen() || !SetCurrent(*context_))
        return false;
    context_->prepare();
    return true;
}

// glGetError returns and clears one flag per call, so the loop runs until none is left. The same
// error twice in a row is taken as one that cannot be cleared, as may happen without a current
// context, and ends the loop instead of hanging.
void GLCanvas::CheckGLError()
{
    GLenum previous = GL_NO_ERROR;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        if (error == previous) {
            wxLogError("OpenGL error state couldn't be reset.");
            return;
        }
        previous = error;
        wxLogError("OpenGL error %d", static_cast<int>(error));
    }
}

void GLCanvas::on_paint(wxPaintEvent&)
{
    // Made before the early return on purpose: a paint handler must create this object even if it
    // draws nothing, or on some platforms the area stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    if (!make_current())
        return;
    const auto extent = view_extent();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    load_projection(extent[1]);
    render();
    glFlush();
    SwapBuffers();
}

// Expects a current context and the projection already loaded, and leaves the model-view stack as
// deep as it found it. Without a graph only the background is painted.
void GLCanvas::render()
{
    const auto size = client_size();
    const wxColour background = GetParent() ? GetParent()->GetBackgroundColour() : wxColour(20, 20, 20);
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f, 1);
    glViewport(0, 0, size[0], size[1]);
    glClear(GL_COLOR_BUFFER_BIT);
    // The font needs a current context for its lists and textures, so it is made at the first
    // paint. After a failure the flag keeps later paints from trying, and logging, again.
    if (!font_ && !font_failed_) {
        try {
            font_ = std::make_shared<glfont::font_t>("fonts/GraphEditor.ttf", 30);
        } catch (const std::exception& error) {
            // the graph is still drawn, without its labels
            font_failed_ = true;
            wxLogError("The graph view draws no labels: %s", error.what());
        }
    }
    if (!view_.graph)
        return;
    static const item_set nothing;
    draw_resources_t resources{font_, &context_->fixed_textures, &context_->icon_textures};
    iface::iptr<i_draw_context_t> context;
    if (!draw_context_t::create(nullptr, view_.manager, view_.graph,
                                view_.manager ? view_.manager->selection() : nothing, view_.state->highlighted,
                                {size[0], size[1]}, view_extent(), view_.view, inverse(pixel_to_view_matrix()),
                                resources, i_draw_context_t::iid, context.slot()))
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    load_view(view_.view);
    if (auto drawable = iface::query<i_drawable_t>(view_.graph))
        drawable->draw(context);
    // Drawn after the graph to lie over it, and before the pop because the overlay uses graph
    // coordinates.
    draw_overlay(context);
    glPopMatrix();
}

// Adds what belongs to the current gesture and not to the model: the loose edge or the marquee,
// then the labels of highlighted points and the captions of nodes. The view matrix must be loaded.
void GLCanvas::draw_overlay(const iface::iptr<i_draw_context_t>& context)
{
    auto traversal = iface::query<i_traversal_context_t>(context);
    // Gives false and leaves `at` untouched when the point has no owner node; the callers then
    // draw nothing for it.
    auto place = [&](const iface::iptr<i_connection_point_t>& point, vector2f& at) {
        auto owner = owner_node_of(point);
        if (!owner)
            return false;
        at = owner->connection_point_position(traversal, point);
        return true;
    };
    auto rubber_band = [&](const iface::iptr<i_connection_point_t>& anchor, const vector2f& loose_end) {
        vector2f from;
        if (!place(anchor, from))
            return;
        glColor3f(1, 1, 1);
        glLineWidth(2);
        glBegin(GL_LINES);
        glVertex2f(from[0], from[1]);
        glVertex2f(loose_end[0], loose_end[1]);
        glEnd();
    };
    status_t* state = view_.state.get();
    if (auto* adding = dynamic_cast<adding_edge_t*>(state)) {
        rubber_band(adding->start_point, adding->loose_end);
    } else if (auto* moving = dynamic_cast<moving_edge_t*>(state)) {
        rubber_band(moving->fixed_point, moving->loose_end);
    } else if (auto* marquee = dynamic_cast<marquee_selecting_t*>(state)) {
        // The marquee's corners are kept in window pixels and converted at each paint, because the
        // lines are drawn in graph units.
        const vector2f a = window_to_graph(marquee->start_corner), b = window_to_graph(marquee->current_corner);
        glColor3f(1, 1, 1);
        glBegin(GL_LINE_STRIP);
        glVertex2f(a[0], a[1]);
        glVertex2f(b[0], a[1]);
        glVertex2f(b[0], b[1]);
        glVertex2f(a[0], b[1]);
        glVertex2f(a[0], a[1]);
        glEnd();
    }
    if (!font_ || !view_.manager)
        return;
    // Scales the font's own units so that a line of text is 0.4 graph units high. With a font
    // height of 40, k is 0.01, and a text 200 wide takes 2 graph units.
    const float k = 0.4f / font_->height();
    const auto shown_item = to_item(view_.graph);
    for (const auto& item : state->highlighted) {
        auto point = iface::query<i_connection_point_t>(item);
        vector2f at;
        if (!point || !place(point, at))
            continue;
        auto owner = owner_node_of(point);
        const bool top = owner->has_top_connection_point(point);
        // True when the point belongs to the shown graph itself and is therefore seen from inside,
        // not on the edge of a node; the label's offset depends on it.
        const bool inside_shown = to_item(owner) == shown_item && iface::query<i_graph_t>(owner);
        const float offset = point_label_offset(inside_shown, top);
        const std::string text = view_.manager->item_name(item);
        glColor4f(1, 1, 1, 1);
        glPushMatrix();
        glTranslatef(at[0], at[1] + offset, 0);
        glScalef(k, k, 1);
        // The name goes in as an argument and not as the format, so a percent sign in it is
        // printed as it stands.
        font_->print(0, 0, "%s", text.c_str());
        glPopMatrix();
    }
    for (const auto& item : state->captioned) {
        auto node = iface::query<i_node_t>(item);
        // Captions are only for nodes directly in the shown graph; an item nested deeper, or one
        // that is no node, is passed over.
        if (!node || owner_of(item) != shown_item)
            continue;
        const std::string text = view_.manager->item_caption(item);
        const float t = font_->text_width("%s", text.c_str());
        const vector2f origin = caption_origin(shape_position(item), t, k);
        glColor4f(1, 1, 1, 1);
        glPushMatrix();
        glTranslatef(origin[0], origin[1], 0);
        glScalef(k, k, 1);
        font_->print(0, 0, "%s", text.c_str());
        glPopMatrix();
    }
}

picked_list GLCanvas::pick_items_in_rect(const pixel2i& a, const pixel2i& b) { return pick_in_rect(a, b, 6); }

picked_list GLCanvas::pick_items_at(const pixel2i& at) { return pick_in_rect(at, at, 1); }

// Redraws the graph's pick shapes in selection mode, with the projection narrowed to the
// rectangle, and turns the recorded names back into objects. The result is empty when the canvas
// is hidden or shows no pickable graph.
picked_list GLCanvas::pick_in_rect(const pixel2i& a, const pixel2i& b, int least)
{
    picked_list result;
    if (!make_current() || !view_.graph)
        return result;
    auto pickable = iface::query<i_pickable_t>(view_.graph);
    if (!pickable)
        return result;
    const auto size = client_size();
    GLint viewport[4] = {0, 0, size[0], size[1]};
    // Window y counts down from the top and OpenGL's counts up from the bottom. In a window 600
    // high, a pick at y = 10 is centred at 600 - 10 - 1 = 589.
    const double cx = (a[0] + b[0]) / 2, cy = size[1] - (a[1] + b[1]) / 2 - 1;
    // `least` keeps the area from having no size: a click has two equal corners and becomes 1 by
    // 1, and a marquee 2 pixels wide is widened to 6.
    const double pick_w = std::max(std::abs(a[0] - b[0]), least), pick_h = std::max(std::abs(a[1] - b[1]), least);
    // the buffer starts at 32000 words and keeps the size that the largest pick so far needed
    std::vector<GLuint>& buffer = selection_buffer_;
    for (;;) {
        // The buffer must be set before selection mode is entered, and must not be resized until
        // the mode is left, since OpenGL writes to this memory.
        glSelectBuffer(static_cast<GLsizei>(buffer.size()), buffer.data());
        glRenderMode(GL_SELECT);
        glInitNames();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Has to come before the projection, so that it enlarges the picked area of the projected
        // picture to fill the view.
        gluPickMatrix(cx, cy, pick_w, pick_h, viewport);
        load_projection(view_extent()[1]);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        load_view(view_.view);
        auto context = view_.make_pick_context();
        if (context)
            pickable->pick(context);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        const GLint hits = glRenderMode(GL_RENDER);
        // a full buffer reports no hits at all: pick again with room for them
        if (hits < 0 && buffer.size() < largest_selection_buffer) {
            // A hit with one name takes four words, so 9000 of them need 36000: the first pass
            // with 32000 overflows and the second, with 64000, succeeds. The matrices are already
            // popped, so the next pass starts from the same state.
            buffer.assign(buffer.size() * 2, 0);
            continue;
        }
        // Checked only here, so that the matrices and the render mode are restored even when no
        // pick context could be made.
        if (!context)
            return result;
        result = picked_objects(buffer.data(), buffer.size(), hits, context->name_map());
        drop_repeated_objects(result);
        return result;
    }
}

void GLCanvas::show_graph_fitted(wxCommandEvent& event)
{
    view_.show_graph_fitted();
    // Skipping lets other handlers of the same command see it as well.
    event.Skip();
}

void GLCanvas::leave_graph(wxCommandEvent& event)
{
    view_.leave_graph();
    event.Skip();
}

void GLCanvas::on_key_down(wxKeyEvent& event)
{
    // Delete and Backspace are the canvas's own. Every other key goes on: here the main window's menu
    // shortcuts (Ctrl+Z, Ctrl+S, G ...) are reached only by keys that the focused window lets through.
    const int key = event.GetKeyCode();
    if (key == WXK_DELETE || key == WXK_BACK)
        view_.key_down(key);
    else
        event.Skip();
}

namespace {
pixel2i position_of(const wxMouseEvent& event)
{
    return pixel2i{{event.GetX(), event.GetY()}};
}
} // namespace

void GLCanvas::on_motion(wxMouseEvent& event) { view_.motion(position_of(event)); }
void GLCanvas::on_left_down(wxMouseEvent& event) { view_.left_down(position_of(event), event.ControlDown()); }
void GLCanvas::on_left_up(wxMouseEvent& event) { view_.left_up(position_of(event), event.ControlDown()); }
void GLCanvas::on_right_down(wxMouseEvent& event) { view_.right_down(position_of(event)); }
void GLCanvas::on_right_up(wxMouseEvent& event) { view_.right_up(position_of(event)); }
void GLCanvas::on_left_dclick(wxMouseEvent&) { view_.left_dclick(); }
void GLCanvas::on_middle_down(wxMouseEvent& event) { view_.middle_down(position_of(event)); }
void GLCanvas::on_middle_up(wxMouseEvent& event) { view_.middle_up(position_of(event)); }
// The rotation means something only relative to the delta of one notch, so both are passed on.
void GLCanvas::on_mouse_wheel(wxMouseEvent& event) { view_.mouse_wheel(event.GetWheelRotation(), event.GetWheelDelta()); }
void GLCanvas::on_leave_window(wxMouseEvent&) { view_.leave_window(); }

void GLCanvas::on_context_menu(wxContextMenuEvent& event)
{
    const wxPoint at = event.GetPosition();
    view_.show_context_menu(pixel2i{{at.x, at.y}});
}

std::array<int, 2> GLCanvas::client_size()
{
    const wxSize size = GetClientSize();
    return {size.x, size.y};
}

// Captures nest in the toolkit, and each needs its own release. The test keeps it to one, however
// often the view asks.
void GLCanvas::capture_mouse()
{
    if (GetCapture() != this)
        CaptureMouse();
}

void GLCanvas::release_mouse()
{
    // Releasing a mouse that is not held is an error in the toolkit. The capture may have been
    // lost to another window in the meantime, and then nothing is done.
    if (GetCapture() == this)
        ReleaseMouse();
}

void GLCanvas::repaint()
{
    // Only marks the window; the painting comes later from the event loop, so several calls in one
    // handler usually cost one paint.
    Refresh(true);
}

void GLCanvas::take_focus()
{
    SetFocus();
}

pixel2i GLCanvas::pointer_position()
{
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    return pixel2i{{at.x, at.y}};
}

// The menu can live on the stack because PopupMenu returns only after it is closed. Without a
// manager it offers the zoom commands alone.
void GLCanvas::popup_context_menu(const pixel2i& at, const iface::iptr<i_pickable_t>& picked)
{
    wxMenu menu;
    if (view_.manager)
        view_.manager->fill_context_menu(GetParent(), &menu, view_.graph, picked);
    menu.AppendSeparator();
    // These three ids are also those of the panel's zoom tools, so a number changed here must be
    // changed there too.
    menu.Append(10001, "Zoom In", "");
    menu.Append(10002, "Zoom Out", "");
    menu.Append(10003, "Zoom Extents", "");
    menu.AppendSeparator();
    PopupMenu(&menu, at[0], at[1]);
}

void GLCanvas::queue_command(int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    // The event is copied into the queue and handled after the current handler has returned, so
    // the shown graph does not change in the middle of a mouse event. As a command event it
    // travels up from the canvas to its parents.
    AddPendingEvent(command);
}

void GLCanvas::queue_enter_graph()
{
    queue_command(enter_graph_command_id());
}

} // namespace GraphEditor
