// The render view's OpenGL canvas: the image over a checkerboard with the selection outline and the
// selection's box and manipulator, the camera navigation, the picking, the manipulator's hit test and its
// drags with their one undo step.
#include <GL/glew.h>

#include <cmath>
#include <limits>

#include <GL/glu.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/image.h>
#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "app/GraphEditor/events.h"
#include "app/GraphEditor/own_context.h"
#include "app/GraphEditor/queries.h"
#include "app/RenderView/render_view.h"
#include "app/application/app_manager.h"
#include "app/application/window_at_point.h"
#include "app/commands/graph_commands.h"
#include "app/commands/instancing.h"
#include "app/commands/node_helpers.h"
#include "app/commands/transform_helpers.h"
#include "app/commands/value_commands.h"
#include "app/commands/view_helpers.h"
#include "app/main_window/window_ids.h"
#include "core/api/camera.h"
#include "core/api/node.h"
#include "core/scene/scene_interfaces.h"

namespace dorevezuvi {

namespace api = quorvel::api;
namespace ids = window_ids;
using view_math::matrix4x4;

// --- qv_item_t

qv_item_t::qv_item_t(const iface::iptr<GraphEditor::i_item_t>& owner, iface::iptr<iface::i_unknown_t> object)
    : owner_(owner.get()), object_(std::move(object))
{
}

// The wrapper answers for the graph item interface itself and passes other requests to the wrapped
// object. That is why querying a selected wrapper for i_node1_t gives the wrapped node, which
// pick_and_select relies on to recognise a material that is already selected. With no wrapped
// object the answer is false.
bool qv_item_t::query_interface(const iface::guid_t& iid, void* out)
{
    if (iid == GraphEditor::i_item_t::iid) {
        iface::release_slot(out);
        *static_cast<void**>(out) = static_cast<GraphEditor::i_item_t*>(this);
        // The pointer handed out carries its own reference, which the caller gives back with
        // release.
        add_ref();
        return true;
    }
    return object_ ? object_->query_interface(iid, out) : false;
}

// fetch_add returns the count before the change, so one is added to report the new count.
std::int32_t qv_item_t::add_ref() { return count_.fetch_add(1) + 1; }

// The object deletes itself when the last reference goes, so an instance has to come from new, as
// in pick_and_select. The count is copied to a local first because no member may be read after the
// delete.
std::int32_t qv_item_t::release()
{
    const std::int32_t left = count_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

iface::iptr<GraphEditor::i_item_t> qv_item_t::owner() { return iface::iptr<GraphEditor::i_item_t>(owner_); }

namespace {

// Follows the named plug of a node to its first connection and asks that for T. The result is null
// when the object is not a node, lacks the plug, has nothing connected or the connected object
// does not offer T, so callers can chain calls and test just the last result.
template <class T, class U>
iface::iptr<T> first_connected_as(const iface::iptr<U>& object, const char* plug_name)
{
    auto node = iface::query<api::i_node1_t>(object);
    if (!node)
        return {};
    auto plug = node->find_plug(plug_name);
    if (!plug || plug->connections().empty())
        return {};
    return iface::query<T>(*plug->connections().begin());
}

float3 to_float3(const sml::float3& v) { return {v[0], v[1], v[2]}; }
sml::float3 to_sml(const float3& v) { return sml::float3{{v[0], v[1], v[2]}}; }
// A missing node gives the fallback, so callers pass the neutral value of the plug they read: one
// for a scale, zero for a rotation or a translation.
float3 read_value(const iface::iptr<api::i_float3_t>& node, const float3& fallback)
{
    if (!node)
        return fallback;
    sml::float3 value{};
    node->get_value(value);
    return to_float3(value);
}

matrix4x4 identity4()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The parent's inverse world matrix; the identity without a parent.
matrix4x4 parent_inverse(const iface::iptr<api::i_transform_t>& transform)
{
    matrix4x4 m = identity4();
    if (auto parent = first_connected_as<api::i_transform_t>(transform, "parent"))
        parent->get_inverse_matrix(m.data());
    // An inverse with an infinite or NaN element would spread into the translations written during
    // a drag, so the identity takes its place and the world movement is then used as it is.
    for (float v : m)
        if (!std::isfinite(v))
            return identity4();
    return m;
}

// The matrices here are stored row by row with the translation in elements 3, 7 and 11, while
// OpenGL reads column by column. Element m[3] (row 0, column 3) goes to t[12], where OpenGL
// expects the x translation.
void load_transposed(const float* m)
{
    GLfloat t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[c * 4 + r] = m[r * 4 + c];
    glLoadMatrixf(t);
}

// The same reordering as load_transposed, but multiplied onto the current matrix, so the caller's
// translation and scale stay in effect.
void mult_transposed(const matrix4x4& m)
{
    GLfloat t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[c * 4 + r] = m[std::size_t(r * 4 + c)];
    glMultMatrixf(t);
}

// Fills both matrices from the one camera connected to the renderer; with none, or more than one,
// it fails and the outputs stay as they were. The view matrix has to come first, because the near
// and far depths are fitted to the box as seen through it.
bool renderer_camera_matrices(const iface::iptr<iface::i_unknown_t>& renderer, const std::array<float, 6>& box,
                              matrix4x4& view, matrix4x4& projection)
{
    auto node = iface::query<api::i_node1_t>(renderer);
    if (!node)
        return false;
    auto plug = node->find_plug("camera");
    if (!plug || plug->connections().size() != 1)
        return false;
    auto camera = iface::query<api::i_projection_camera_t>(*plug->connections().begin());
    if (!camera)
        return false;
    camera->get_view_matrix(view.data());
    const auto depth = view_math::fit_depth_range(view, box);
    camera->get_projection_matrix(projection.data(), depth[0], depth[1]);
    return true;
}

// Draws the edge of the selection mask. A linearly filtered sample strictly between 0 and 1 lies
// where marked and unmarked texels meet, so it counts as 1 and the flat areas count as 0. Nine
// such samples half a texel apart are blended with the weights 1, 2 and 4 over 16, which add up to
// 4/16 + 8/16 + 4/16 = 1, and the sum becomes the alpha of a yellow pixel.
const char* const outline_source = R"(#extension GL_ARB_texture_rectangle : enable
uniform sampler2DRect tex;
float tex_sample(vec2 at)
{
    float t = texture2DRect(tex, at).r;
    return (t != 0.0 && t != 1.0) ? 1.0 : 0.0;
}
void main()
{
    float fs = 0.5;
    vec2 st = gl_TexCoord[0].st;
    float sum = (tex_sample(st + vec2(-fs, fs)) + tex_sample(st + vec2(fs, fs)) + tex_sample(st + vec2(-fs, -fs)) +
                 tex_sample(st + vec2(fs, -fs))) / 16.0 +
                (tex_sample(st + vec2(0.0, fs)) + tex_sample(st + vec2(-fs, 0.0)) + tex_sample(st + vec2(fs, 0.0)) +
                 tex_sample(st + vec2(0.0, -fs))) * 2.0 / 16.0 +
                tex_sample(st) * 4.0 / 16.0;
    gl_FragColor = vec4(1.0, 1.0, 0.0, sum);
}
)";

// Rectangle textures take coordinates in texels, hence tw and th rather than 1. The vertical
// coordinate is flipped: the bottom edge y0 gets th and the top edge y1 gets 0, so the first row
// of the buffer appears at the top.
void draw_quad_textured(float x0, float y0, float x1, float y1, float tw, float th)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, th);
    glVertex2f(x0, y0);
    glTexCoord2f(tw, th);
    glVertex2f(x1, y0);
    glTexCoord2f(tw, 0);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y1);
    glEnd();
}

} // namespace

// --- manipulator_t

namespace {

// The arrow points along +z: a thin shaft of length 1 with a cone of length 0.15 on its end. The
// half turn about x makes the disk that closes the cone's base face back along the shaft.
// manipulator_t::draw turns the shape onto the other axes.
void compile_arrow()
{
    GLUquadric* q = gluNewQuadric();
    gluCylinder(q, 0.00975, 0.015, 1.0, 16, 2);
    glPushMatrix();
    glTranslatef(0, 0, 1);
    gluCylinder(q, 0.08, 0.0, 0.15, 16, 2);
    glRotatef(180, 1, 0, 0);
    gluDisk(q, 0, 0.08, 16, 2);
    glPopMatrix();
    gluDeleteQuadric(q);
}

// A torus around the z axis with a ring radius of 0.7 and a tube radius of 0.015, made of 64 x 8
// patches of two triangles. Its distance from the centre therefore lies between 0.685 and 0.715,
// which keeps it inside the scale cubes that are drawn at 0.8.
void compile_ring()
{
    const double pi = 3.14159265358979323846;
    const int around = 64, tube = 8;
    const auto vertex = [](double phi, double theta) {
        const double r = 0.7 + 0.015 * std::cos(theta);
        glNormal3d(std::cos(phi) * std::cos(theta), -std::sin(phi) * std::cos(theta), std::sin(theta));
        glVertex3d(std::cos(phi) * r, -std::sin(phi) * r, 0.015 * std::sin(theta));
    };
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < around; ++i) {
        const double p0 = 2 * pi * i / around, p1 = 2 * pi * (i + 1) / around;
        for (int j = 0; j < tube; ++j) {
            // Eight steps of pi/4 close the tube: the last one, j = 7, ends at 2 pi.
            const double t0 = pi / 4 * j, t1 = pi / 4 * (j + 1);
            vertex(p0, t0), vertex(p1, t0), vertex(p1, t1);
            vertex(p0, t0), vertex(p1, t1), vertex(p0, t1);
        }
    }
    glEnd();
}

// A cube with its centre at the origin and an edge of 0.15. For a face with its normal along x,
// the corners vary in y and z; for one along z, they vary in x and y.
void compile_cube()
{
    const float s = 0.075f;
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    glBegin(GL_QUADS);
    for (const auto& n : faces) {
        glNormal3fv(n);
        // two axes across the face
        const int a = n[0] != 0 ? 1 : 0, b = n[2] != 0 ? 1 : 2;
        const int normal_axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        const float sign = n[normal_axis];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            const int at = sign > 0 ? k : 3 - k;
            float p[3];
            p[normal_axis] = sign * s;
            p[a] = corners[at][0] * s;
            p[b] = corners[at][1] * s;
            glVertex3fv(p);
        }
    }
    glEnd();
}

} // namespace

// Draws ten parts, numbered from name_base: 0 to 2 are the arrows along x, y and z, 3 to 5 the
// rings, 6 to 8 the cubes on the axes and 9 the cube in the centre. on_left_down chooses the kind
// of drag by these numbers, so a change here has to be made there too. The caller sets the
// position and the size in the modelview matrix.
void manipulator_t::draw(int name_base, const matrix4x4& orientation, int highlight)
{
    // The three display lists are built at the first draw, since they need a current context:
    // arrow, ring and cube, in the order that shape uses as an offset. If no list numbers can be
    // had, nothing is drawn and the next call tries again.
    if (list_base == 0) {
        list_base = int(glGenLists(3));
        if (list_base == 0)
            return;
        glNewList(GLuint(list_base), GL_COMPILE);
        compile_arrow();
        glEndList();
        glNewList(GLuint(list_base + 1), GL_COMPILE);
        compile_ring();
        glEndList();
        glNewList(GLuint(list_base + 2), GL_COMPILE);
        compile_cube();
        glEndList();
    }
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    const GLfloat ambient[] = {0.5f, 0.5f, 0.5f, 1}, specular[] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 30);
    const GLfloat p0[] = {10, 10, 10, 1}, a0[] = {0.1f, 0.1f, 0.1f, 1}, p1[] = {-10, -10, -10, 1}, white[] = {1, 1, 1, 1};
    // OpenGL transforms a light's position by the modelview matrix in force at this call, so both
    // lights stand in the manipulator's own units and move and scale along with it.
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, p0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, a0);
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, p1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT1, GL_SPECULAR, white);
    static const GLfloat colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const GLfloat yellow[] = {1, 1, 0, 1};
    const auto shape = [&](int number, int list, const GLfloat* colour) {
        // The centre cube scales along the three axes together, so a highlight of 9 lights the
        // cubes 6 to 8 as well as itself. A highlight of -1 matches no part.
        const bool lit = number == highlight || (highlight == 9 && number >= 6 && number <= 8);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, lit ? yellow : colour);
        // The name is recorded when the part is drawn in selection mode, and hit_manipulator reads
        // it back. In normal rendering OpenGL ignores the name calls.
        glPushName(GLuint(name_base + number));
        glCallList(GLuint(list_base + list));
        glPopName();
    };
    glPushMatrix();
    // The shapes are built along z; a turn of 90 degrees about y brings z onto x.
    glRotatef(90, 0, 1, 0);
    shape(0, 0, colours[0]);
    glPopMatrix();
    glPushMatrix();
    // The arrows are drawn before the orientation is applied, so they follow the world axes, while
    // the rings and cubes follow the object's own rotation. The drags match this: a translation
    // moves in world space, a rotation turns about the object's own axis.
    mult_transposed(orientation);
    glRotatef(90, 0, 1, 0);
    shape(3, 1, colours[0]);
    glTranslatef(0, 0, 0.8f);
    shape(6, 2, colours[0]);
    glPopMatrix();
    glPushMatrix();
    // A turn of -90 degrees about x brings z onto y.
    glRotatef(-90, 1, 0, 0);
    shape(1, 0, colours[1]);
    glPopMatrix();
    glPushMatrix();
    mult_transposed(orientation);
    glRotatef(-90, 1, 0, 0);
    shape(4, 1, colours[1]);
    glTranslatef(0, 0, 0.8f);
    shape(7, 2, colours[1]);
    glPopMatrix();
    glPushMatrix();
    shape(2, 0, colours[2]);
    // The z axis needs no turn of its own, so the orientation can be applied in the same matrix
    // block once the arrow has been drawn.
    mult_transposed(orientation);
    shape(5, 1, colours[2]);
    glTranslatef(0, 0, 0.8f);
    shape(8, 2, colours[2]);
    glPopMatrix();
    glPushMatrix();
    mult_transposed(orientation);
    shape(9, 2, white);
    glPopMatrix();
    // Depth test and lighting are left off for the code that follows; in draw_overlay this puts
    // the box lines on top of the manipulator, unlit.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

// The lists belong to the context in which they were made, so it has to be current here. Resetting
// the base to zero makes a later draw build them again and a second destroy do nothing.
void manipulator_t::destroy()
{
    if (list_base != 0)
        glDeleteLists(GLuint(list_base), 3);
    list_base = 0;
}

// --- the canvas

namespace {

// The attribute list for wxGLCanvas ends with a zero, which has to stay the last element. With
// samples equal to zero the multisampling attributes are left out.
std::vector<int> canvas_attributes(int samples)
{
    std::vector<int> list{WX_GL_RGBA, WX_GL_DOUBLEBUFFER, WX_GL_DEPTH_SIZE, 16};
    if (samples != 0)
        list.insert(list.end(), {WX_GL_SAMPLE_BUFFERS, 1, WX_GL_SAMPLES, samples});
    list.push_back(0);
    return list;
}

} // namespace

// The canvas starts in the idle state, and state_ holds an object from here until the destructor,
// which is why the handlers use it without a test. No OpenGL call is made here: the context can be
// made current only once the window is shown, so the set-up waits for make_current.
RenderViewGLCanvas::RenderViewGLCanvas(RenderViewPage* page, int samples)
    : wxGLCanvas(page, wxID_ANY, canvas_attributes(samples).data(), wxDefaultPosition, wxDefaultSize,
                 wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, "GLCanvas"),
      page_(page), state_(std::make_shared<idle_t>())
{
    context_ = std::make_unique<wxGLContext>(this);
    manipulator_ = std::make_shared<manipulator_t>();
    SetBackgroundColour(wxColour(20, 20, 20, 255));
    Bind(wxEVT_PAINT, &RenderViewGLCanvas::on_paint, this);
    Bind(wxEVT_MOTION, &RenderViewGLCanvas::on_mouse_motion, this);
    Bind(wxEVT_LEFT_DOWN, &RenderViewGLCanvas::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &RenderViewGLCanvas::on_left_up, this);
    // The empty handlers do not skip the event, so it goes no further. The second press of a
    // double click therefore neither picks nor starts a drag, and the handler for lost mouse
    // capture is one that wxWidgets requires of a window that captures the mouse.
    Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent&) {});
    Bind(wxEVT_RIGHT_DOWN, &RenderViewGLCanvas::on_right_down, this);
    Bind(wxEVT_RIGHT_UP, &RenderViewGLCanvas::on_right_up, this);
    Bind(wxEVT_MIDDLE_DOWN, &RenderViewGLCanvas::on_middle_down, this);
    Bind(wxEVT_MIDDLE_UP, &RenderViewGLCanvas::on_middle_up, this);
    Bind(wxEVT_KEY_DOWN, &RenderViewGLCanvas::on_key_down, this);
    Bind(wxEVT_KEY_UP, &RenderViewGLCanvas::on_key_up, this);
    Bind(wxEVT_MOUSEWHEEL, &RenderViewGLCanvas::on_mouse_wheel, this);
    Bind(wxEVT_ENTER_WINDOW, [](wxMouseEvent&) {});
    Bind(wxEVT_LEAVE_WINDOW, &RenderViewGLCanvas::on_leave, this);
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(EVT_RENDER_VIEW_FRAME, &RenderViewGLCanvas::on_frame_ready, this);
}

RenderViewGLCanvas::~RenderViewGLCanvas()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture, which is
    // the case when the view closes in the middle of a drag.
    if (HasCapture())
        ReleaseMouse();
    // the manipulator's lists are freed in this context only; the textures and the program go with it
    if (prepared_ && manipulator_ && GraphEditor::make_current_to_free(*this, *context_))
        manipulator_->destroy();
    // The context may go only after the manipulator's lists have been deleted above, since that
    // deletion needs it current.
    context_.reset();
    manipulator_.reset();
    state_.reset();
}

// Reads error flags until none is left. The same code twice in a row ends the loop, because
// glGetError can go on returning an error when there is no usable context, and the loop would not
// finish.
void RenderViewGLCanvas::CheckGLError()
{
    GLenum previous = GL_NO_ERROR;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        if (error == previous) {
            wxLogError("OpenGL error state couldn't be reset.");
            return;
        }
        previous = error;
        wxLogError("OpenGL error %d", int(error));
    }
}

// The page may stand without a render view around it; the accessors below then fall back to the
// page's own controller, and tool_on reports each tool as off.
RenderView* RenderViewGLCanvas::render_view() const { return page_ ? page_->render_view() : nullptr; }
app_manager_t* RenderViewGLCanvas::controller() const
{
    RenderView* view = render_view();
    return view ? view->controller() : page_->controller();
}
iface::i_event_handler_t* RenderViewGLCanvas::controller_events() const
{
    RenderView* view = render_view();
    return view ? view->controller_events() : static_cast<iface::i_event_handler_t*>(page_->controller());
}

bool RenderViewGLCanvas::tool_on(int id) const
{
    RenderView* view = render_view();
    return view && view->tool_on(id);
}

iface::iptr<iface::i_unknown_t> RenderViewGLCanvas::renderer() const { return page_->renderer(); }

// Every use of OpenGL outside the destructor goes through here. It fails while the canvas is not
// on screen, and callers then have to leave without a GL call. The first success also runs the
// one-time set-up, which needs a current context.
bool RenderViewGLCanvas::make_current()
{
    if (!context_ || !IsShownOnScreen() || !SetCurrent(*context_))
        return false;
    if (!prepared_)
        set_up_gl();
    return true;
}

// Runs once per canvas and creates what lives as long as the context: the textures for the frame,
// the checkerboard and the selection mask, and the outline program.
void RenderViewGLCanvas::set_up_gl()
{
    prepared_ = true;
    glewInit();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // The manipulator is drawn under glScalef, which scales the normals too. Without this its
    // brightness would change with its size.
    glEnable(GL_NORMALIZE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, reinterpret_cast<GLint*>(&max_rectangle_));
    glGenTextures(1, &frame_texture_);
    glBindTexture(GL_TEXTURE_RECTANGLE, frame_texture_);
    // Nearest filtering keeps the pixels of a magnified render sharp, and without mipmaps the
    // default minifying filter would leave the checkerboard's texture incomplete.
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenTextures(1, &checker_texture_);
    glBindTexture(GL_TEXTURE_2D, checker_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // One tile is 24 x 24 texels in four squares of 12: texel (3, 5) has both indices below 12 and
    // is white, (3, 20) has one below and is grey (160).
    std::uint8_t checker[24 * 24];
    for (int i = 0; i < 24; ++i)
        for (int j = 0; j < 24; ++j)
            checker[i * 24 + j] = ((i < 12) == (j < 12)) ? 255 : 160;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 24, 24, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, checker);
    glGenTextures(1, &mask_texture_);
    glBindTexture(GL_TEXTURE_RECTANGLE, mask_texture_);
    // The outline program needs linear filtering: it finds edges by the in-between values that
    // appear where a marked and an unmarked texel are blended. With nearest filtering a sample
    // would just return one of the stored values.
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The program is built just when the driver offers shaders; otherwise outline_program_ keeps
    // its value and draw tests it against zero before using it.
    if (GLEW_ARB_fragment_program && glCreateShader) {
        const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
        glShaderSource(shader, 1, &outline_source, nullptr);
        glCompileShader(shader);
        outline_program_ = glCreateProgram();
        glAttachShader(outline_program_, shader);
        glLinkProgram(outline_program_);
        GLint linked = 0;
        glGetProgramiv(outline_program_, GL_LINK_STATUS, &linked);
        if (!linked) { // the view works without the outline
            glDeleteProgram(outline_program_);
            outline_program_ = 0;
        }
    }
    CheckGLError();
}

// This event asks for a repaint and uploads nothing itself: the pixels are taken in draw.
// Refresh(false) leaves the background alone, since draw clears the canvas anyway.
void RenderViewGLCanvas::on_frame_ready(wxThreadEvent&)
{
    page_->frames().repaint_started();
    Refresh(false);
}

void RenderViewGLCanvas::on_paint(wxPaintEvent&)
{
    // The paint device has to be created even when nothing can be drawn; without it the window's
    // damaged region stays invalid and the system would keep sending paint events.
    wxPaintDC dc(this);
    page_->refresh_visibility();
    if (!make_current())
        return;
    draw();
    glFlush();
    SwapBuffers();
}

void RenderViewGLCanvas::paint_now()
{
    // a repaint at once during a drag
    wxClientDC dc(this);
    if (!make_current())
        return;
    draw();
    glFlush();
    SwapBuffers();
}

// Uploads without drawing, for callers that want the transfer alone. True means that the context
// could be used, not that a new frame was waiting.
bool RenderViewGLCanvas::upload_latest_frame()
{
    if (!make_current())
        return false;
    upload_pending_frame();
    return true;
}

// Moves the newest frame, if there is one, from the page into the texture. Each early return keeps
// the texture and its recorded size, so the previous image stays on the canvas. A current context
// is required, which both callers make sure of.
void RenderViewGLCanvas::upload_pending_frame()
{
    int w = 0, h = 0;
    if (!page_->frames().take(upload_buffer_, w, h))
        return;
    // The buffer has to hold at least one entry for each of the w x h pixels, since OpenGL reads
    // that many without knowing the vector's length.
    if (w <= 0 || h <= 0 || upload_buffer_.size() < std::size_t(w) * std::size_t(h))
        return;
    // A frame wider or higher than the driver's limit cannot become a texture. The log line is
    // written once per canvas, as this code would otherwise repeat it with every new frame of the
    // render. A limit of zero or less counts as unknown and does not stop the upload.
    if (max_rectangle_ > 0 && (w > max_rectangle_ || h > max_rectangle_)) {
        if (!size_warning_logged_ && controller())
            controller()->log_line("Render view: the image (" + std::to_string(w) + " x " + std::to_string(h) +
                                   ") is larger than the display's largest texture (" + std::to_string(max_rectangle_) +
                                   "); it is not shown.");
        size_warning_logged_ = true;
        return;
    }
    glBindTexture(GL_TEXTURE_RECTANGLE, frame_texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // New storage is needed just when the size changes; a frame of the same size overwrites the
    // existing texture, which is cheaper. The recorded size also tells draw the extent of the
    // texture coordinates.
    if (w != frame_width_ || h != frame_height_)
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, upload_buffer_.data());
    else
        glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, upload_buffer_.data());
    frame_width_ = w;
    frame_height_ = h;
}

// Stores the mask as a texture together with its size and the rectangle around its marked pixels,
// which draw uses to limit the outline. The caller records the mask's version so that an unchanged
// mask is not sent again.
void RenderViewGLCanvas::upload_selection_mask(int width, int height, const std::uint8_t* bytes)
{
    mask_width_ = width;
    mask_height_ = height;
    // the outline can only show next to a marked pixel: two pixels cover the filter's reach
    mask_marked_ = view_math::marked_bounds(bytes, width, height, 2);
    glBindTexture(GL_TEXTURE_RECTANGLE, mask_texture_);
    // The mask has one byte per pixel, so its rows need not end on a multiple of four bytes. With
    // the default alignment of 4, a mask 510 pixels wide would be read as if it had 512 bytes per
    // row, and the outline would slant.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, bytes);
}

// Draws one picture from back to front: background, a black border, the checkerboard, the image,
// the selection outline and at last the overlay with manipulator and box. It expects a current
// context and leaves the swap to the caller. Without a renderer, an output or an uploaded frame,
// just the cleared background remains.
void RenderViewGLCanvas::draw()
{
    upload_pending_frame();
    const wxSize client = GetClientSize();
    glViewport(0, 0, client.x, client.y);
    const wxColour background = page_->GetBackgroundColour();
    glClearColor(background.Red() / 255.0f, background.Green() / 255.0f, background.Blue() / 255.0f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const auto& record = page_->output();
    if (!renderer() || !record || !record->image || !record->region || frame_width_ == 0)
        return;
    const float W = float(record->size[0]), H = float(record->size[1]);
    const view_math::rect_t r = page_->image_rect();
    glDisable(GL_DEPTH_TEST);
    // The flat layers do not write depth, so the cleared depth buffer is still empty when the
    // manipulator is drawn with its depth test.
    glDepthMask(GL_FALSE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // border
    glViewport(r.x - 1, r.y - 1, r.width + 2, r.height + 2);
    // With identity matrices the corners -1 and 1 are the edges of the viewport. The viewport is
    // one pixel larger than the image on each side, so a black frame of one pixel remains once the
    // image covers the middle.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glColor3f(0, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1), glVertex2f(1, -1), glVertex2f(1, 1), glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    // checkerboard
    glViewport(r.x, r.y, r.width, r.height);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // Scales the texture coordinates so that one tile covers 24 screen pixels at whatever zoom: an
    // image shown 480 pixels wide gets 480 / 24 = 20 tiles across.
    glScalef(float(r.width) / 24.0f, float(r.height) / 24.0f, 1);
    // it shows only through an image blended by its alpha; an opaque image covers all of it
    if (page_->channel_mask() & 8) {
        glColor3f(1, 1, 1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, checker_texture_);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2f(-1, -1);
        glTexCoord2f(1, 0), glVertex2f(1, -1);
        glTexCoord2f(1, 1), glVertex2f(1, 1);
        glTexCoord2f(0, 1), glVertex2f(-1, 1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // image
    const sml::int2 origin = record->region->get_origin();
    const sml::int2 size = record->region->get_size();
    const float x0 = float(origin[0]), y0 = float(origin[1]), x1 = float(origin[0] + size[0]), y1 = float(origin[1] + size[1]);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, W, 0, H);
    const int mask = page_->channel_mask();
    // Bits 1, 2 and 4 of the mask show red, green and blue. In GL_MODULATE mode the texel is
    // multiplied by this colour, so a mask of 5 gives (1, 0, 1) and hides green. Bit 8 turns on
    // blending by the image's alpha.
    glColor3f(mask & 1 ? 1.0f : 0.0f, mask & 2 ? 1.0f : 0.0f, mask & 4 ? 1.0f : 0.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (mask & 8) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glEnable(GL_TEXTURE_RECTANGLE);
    glBindTexture(GL_TEXTURE_RECTANGLE, frame_texture_);
    draw_quad_textured(x0, y0, x1, y1, float(frame_width_), float(frame_height_));
    // selection outline, only from a mask of what is selected now
    const RenderViewPage::selection_mask_t* outline =
        dynamic_cast<idle_t*>(state_.get()) && outline_program_ != 0 ? page_->selection_mask() : nullptr;
    // The pointer is null during a drag, because the state is then not idle, so the outline is
    // left out until the drag ends.
    if (outline && outline->width > 0) {
        // The upload depends on the version alone, so a mask with new bytes has to carry a new
        // version or the old outline stays.
        if (outline->version != mask_version_) {
            upload_selection_mask(outline->width, outline->height, outline->bytes.data());
            mask_version_ = outline->version;
        }
        glUseProgram(outline_program_);
        glColor3f(1, 0, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_RECTANGLE, mask_texture_);
        if (mask_marked_.width > 0) {
            // only the part of the image around the selection: elsewhere the outline adds nothing
            const float sx = (x1 - x0) / float(mask_width_), sy = (y1 - y0) / float(mask_height_);
            // Mask rows count from the top and image coordinates from the bottom, hence the
            // subtraction from y1. With a mask half the image's height, sy is 2 and mask row 10
            // lies 20 pixels below the image's upper edge.
            const view_math::rect_t& m = mask_marked_;
            const float left = float(m.x), right = float(m.x + m.width), top = float(m.y), bottom = float(m.y + m.height);
            glBegin(GL_QUADS);
            glTexCoord2f(left, bottom), glVertex2f(x0 + left * sx, y1 - bottom * sy);
            glTexCoord2f(right, bottom), glVertex2f(x0 + right * sx, y1 - bottom * sy);
            glTexCoord2f(right, top), glVertex2f(x0 + right * sx, y1 - top * sy);
            glTexCoord2f(left, top), glVertex2f(x0 + left * sx, y1 - top * sy);
            glEnd();
        }
        glUseProgram(0);
    }
    // The projection is still the selected matrix stack here, so its push is undone first and the
    // modelview push after the switch. The order has to mirror the pushes above, or the stacks
    // grow with each paint.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_TEXTURE_RECTANGLE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    draw_overlay();
    // The texture mode goes back to the one chosen in set_up_gl, as the image was drawn with
    // GL_MODULATE.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    CheckGLError();
}

// Selected items that offer no transform are left out. The result is a set, so two items that lead
// to the same transform count once.
transform_set RenderViewGLCanvas::selected_transforms() const
{
    transform_set transforms;
    if (app_manager_t* c = controller())
        for (const auto& item : c->selection())
            if (auto transform = iface::query<api::i_transform_t>(item))
                transforms.insert(transform);
    return transforms;
}

// Gathers the selected transforms and the surface instances to be enclosed: those picked directly
// and those collected through a selected transform. Without a transform in the selection neither
// the manipulator nor the box is drawn.
void RenderViewGLCanvas::draw_overlay()
{
    app_manager_t* c = controller();
    if (!c)
        return;
    bbox_t box;
    bbox_reset(box);
    transform_set transforms;
    core_node_set instances;
    for (const auto& item : c->selection()) {
        if (auto transform = iface::query<api::i_transform_t>(item)) {
            transforms.insert(transform);
            collect_transform_chain(iface::query<iface::i_unknown_t>(item), instances);
        }
        if (auto node = iface::query<api::i_node1_t>(item); node && iface::query<api::i_surface_instance_t>(node))
            instances.insert(node);
    }
    for (const auto& node : instances)
        if (auto instance = iface::query<api::i_surface_instance_t>(node))
            bbox_extend(box, instance->bounds());
    if (transforms.empty())
        return;
    float3 center{};
    matrix4x4 orientation = identity4();
    float size = 1.0f;
    if (!manipulator_frame(transforms, center, orientation, size))
        return;
    // The depth range has to cover the manipulator as well as the objects, or its handles would be
    // cut off by the near or far plane when they reach beyond the box. The box itself stays
    // unchanged because it is drawn below.
    bbox_t grown = box;
    bbox_extend(grown, {center[0] - size, center[1] - size, center[2] - size, center[0] + size, center[1] + size, center[2] + size});
    if (!load_camera_matrices(grown))
        return;
    // During a drag the grabbed handle is lit. The two state types are tested separately since the
    // handle is a member of each; in other states -1 lights nothing.
    int highlight = -1;
    if (auto* t = dynamic_cast<translate_t*>(state_.get()))
        highlight = t->handle;
    else if (auto* v = dynamic_cast<value_drag_t*>(state_.get()))
        highlight = v->handle;
    glPushMatrix();
    // Translation first, then scale: OpenGL applies them to the vertices in reverse, so the shape
    // is scaled about its own centre and then moved into place.
    glTranslatef(center[0], center[1], center[2]);
    glScalef(size, size, size);
    manipulator_->draw(0, orientation, highlight);
    glPopMatrix();
    bbox_t empty;
    bbox_reset(empty);
    // The box stays empty when no instance was found, and its reset bounds must not be drawn.
    // Elements 0 to 2 are one corner and 3 to 5 the opposite one. Two closed outlines at the x
    // ends and four lines along x make the twelve edges.
    if (box != empty) {
        glColor3f(1, 1, 0);
        glLineWidth(0.5f);
        for (float x : {box[0], box[3]}) {
            glBegin(GL_LINE_STRIP);
            glVertex3f(x, box[1], box[2]), glVertex3f(x, box[1], box[5]), glVertex3f(x, box[4], box[5]);
            glVertex3f(x, box[4], box[2]), glVertex3f(x, box[1], box[2]);
            glEnd();
        }
        glBegin(GL_LINES);
        for (float y : {box[1], box[4]})
            for (float z : {box[2], box[5]})
                glVertex3f(box[0], y, z), glVertex3f(box[3], y, z);
        glEnd();
    }
}

// Sets viewport, projection and modelview so that world coordinates fall on the displayed image.
// Drawing and hit testing both come through here, which keeps the handles seen and the handles hit
// in the same place. On failure no GL state has been changed.
bool RenderViewGLCanvas::load_camera_matrices(const std::array<float, 6>& box)
{
    matrix4x4 view{}, projection{};
    if (!renderer() || !renderer_camera_matrices(renderer(), box, view, projection))
        return false;
    const view_math::rect_t r = page_->image_rect();
    glViewport(r.x, r.y, r.width, r.height);
    glMatrixMode(GL_PROJECTION);
    load_transposed(projection.data());
    glMatrixMode(GL_MODELVIEW);
    load_transposed(view.data());
    return true;
}

// Finds where the manipulator stands, how it is turned and how large it is in world units. The
// centre is the mean of the transforms' positions, so two objects at x = 2 and x = 6 put it at 4.
// It fails without transforms, without a usable camera or when a result is not finite, and the
// outputs must then not be used.
bool RenderViewGLCanvas::manipulator_frame(const transform_set& transforms, float3& center, matrix4x4& orientation,
                                           float& size)
{
    center = {0, 0, 0};
    orientation = identity4();
    if (transforms.empty())
        return false;
    for (const auto& transform : transforms) {
        matrix4x4 world{};
        transform->get_matrix(world.data());
        matrix3x4 m{};
        std::copy(world.begin(), world.begin() + 12, m.begin());
        float3 s{}, angles{}, t{};
        decompose_transform_3x4(m, s, angles, t);
        center = view_math::add(center, t);
        // Only a single selected transform gives the rings and cubes its rotation; several may
        // disagree, so the identity stays and the handles line up with the world.
        if (transforms.size() == 1) {
            const matrix3x3 r = view_math::rotation_from_euler_degrees(angles);
            orientation = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
        }
    }
    center = view_math::scale(center, 1.0f / float(transforms.size()));
    if (!view_math::finite(center))
        return false;
    bbox_t empty;
    bbox_reset(empty);
    matrix4x4 view{}, projection{};
    if (!renderer_camera_matrices(renderer(), empty, view, projection))
        return false;
    GLdouble model[16], proj[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // GLU expects column order, the same reordering as in load_transposed.
            model[c * 4 + r] = view[std::size_t(r * 4 + c)];
            proj[c * 4 + r] = projection[std::size_t(r * 4 + c)];
        }
    const view_math::rect_t rect = page_->image_rect();
    const GLint viewport[4] = {rect.x, rect.y, rect.width, rect.height};
    GLdouble wx = 0, wy = 0, wz = 0, ux = 0, uy = 0, uz = 0;
    // The centre is projected to the window, moved 100 pixels to the right at the same depth and
    // projected back. The world distance between the two points becomes the size, so an arrow of
    // length 1 covers about 100 pixels however far away the object is.
    if (gluProject(center[0], center[1], center[2], model, proj, viewport, &wx, &wy, &wz) != GL_TRUE ||
        gluUnProject(wx + 100, wy, wz, model, proj, viewport, &ux, &uy, &uz) != GL_TRUE)
        return false;
    size = view_math::length(view_math::subtract({float(ux), float(uy), float(uz)}, center));
    return std::isfinite(size) && size > 0;
}

// Draws the manipulator in OpenGL's selection mode, which changes no pixel through the shapes but
// records the names of those inside a small window around the pointer. The handle is written only
// on a hit and is then the part's number, since the name base is 0.
bool RenderViewGLCanvas::hit_manipulator(const wxPoint& point, int& handle)
{
    const transform_set transforms = selected_transforms();
    if (transforms.empty() || !renderer())
        return false;
    wxClientDC dc(this);
    if (!make_current())
        return false;
    float3 center{};
    matrix4x4 orientation{};
    float size = 1.0f;
    if (!manipulator_frame(transforms, center, orientation, size))
        return false;
    // The part outside the depth range would be clipped and could not be hit, so the range is
    // fitted around the manipulator's full extent.
    const std::array<float, 6> box{center[0] - size, center[1] - size, center[2] - size,
                                   center[0] + size, center[1] + size, center[2] + size};
    if (!load_camera_matrices(box))
        return false;
    const int height = GetClientSize().y;
    // The pick matrix has to be applied after the camera's projection, which means multiplying it
    // in first. The projection is therefore read back here and put behind the pick matrix below.
    GLfloat saved[16];
    glGetFloatv(GL_PROJECTION_MATRIX, saved);
    std::vector<GLuint> buffer(32000, 0);
    glSelectBuffer(GLsizei(buffer.size()), buffer.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The pointer's y counts from the top and OpenGL's from the bottom: in a canvas 600 high, y =
    // 0 becomes 599. The 5 x 5 pixel window makes the thin shafts and rings easier to catch.
    gluPickMatrix(point.x, height - point.y - 1, 5, 5, viewport);
    glMultMatrixf(saved);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(center[0], center[1], center[2]);
    glScalef(size, size, size);
    manipulator_->draw(0, orientation, -1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // Leaving selection mode returns the number of hit records, or a negative number if they did
    // not fit into the buffer. The buffer may be read only after this call.
    const GLint records = glRenderMode(GL_RENDER);
    const int found = view_math::nearest_hit(buffer.data(), buffer.size(), records);
    if (found < 0)
        return false;
    handle = found;
    return true;
}

// --- camera navigation

bool RenderViewGLCanvas::camera_ray(view_math::point_t pixel, float3& origin, float3& direction) const
{
    auto core = iface::query<api::i_renderer_t>(renderer());
    if (!core)
        return false;
    const auto ray = core->get_camera_ray(sml::float2{{float(pixel.x), float(pixel.y)}});
    origin = {ray.origin[0], ray.origin[1], ray.origin[2]};
    direction = {ray.direction[0], ray.direction[1], ray.direction[2]};
    return view_math::finite(origin) && view_math::finite(direction);
}

// Prepares a drag or a wheel step from the camera's three look-at nodes. It fails if they cannot
// be found or hold values that are not finite, and the caller must then drop the state without
// using it.
bool RenderViewGLCanvas::init_camera_drag(camera_status_t& state, int x, int y)
{
    if (!get_camera_lookat(renderer(), state.eye_node, state.target_node, state.up_node))
        return false;
    state.pose.eye = read_value(state.eye_node, {});
    state.pose.target = read_value(state.target_node, {});
    state.pose.up = read_value(state.up_node, {});
    if (!view_math::finite(state.pose.eye) || !view_math::finite(state.pose.target) || !view_math::finite(state.pose.up))
        return false;
    state.frame = view_math::drag_frame(state.pose);
    const view_math::point_t pixel = page_->window_to_image({x, y});
    float3 origin{}, direction{};
    // The pivot comes from the best source at hand: the look-at target, replaced by a point on the
    // ray under the pointer, replaced in turn by the surface point that the picker finds there.
    // Each later source takes over just when it gives a result.
    state.frame.pivot = state.pose.target;
    if (camera_ray(pixel, origin, direction))
        state.frame.pivot = view_math::ray_pivot(origin, direction, state.pose);
    const auto size = page_->image_size();
    if (auto picker = iface::query<api::i_screen_interceptor_t>(renderer());
        picker && view_math::inside_image(pixel, size[0], size[1])) {
        api::screen_hit_t hit;
        if (picker->pick(sml::float2{{float(pixel.x), float(pixel.y)}}, hit)) {
            const float3 at{hit.position[0], hit.position[1], hit.position[2]};
            if (view_math::finite(at))
                state.frame.pivot = at;
        }
    }
    return view_math::finite(state.frame.pivot);
}

// A drag begins only from the idle state, so a second button pressed during a drag does not
// replace it. The middle button pans; the right one follows the tool that is switched on, rotation
// going before pan, and dollies when neither is on.
void RenderViewGLCanvas::start_camera_drag(bool right)
{
    if (dynamic_cast<idle_t*>(state_.get()) && renderer()) {
        std::shared_ptr<camera_status_t> next;
        if (!right || tool_on(ids::pan_mode))
            next = std::make_shared<pan_camera_t>();
        if (right && tool_on(ids::rotation_mode))
            next = std::make_shared<rotate_camera_t>();
        if (!next) {
            auto dolly = std::make_shared<dolly_camera_t>();
            // The dolly keeps the place of the press and goes on moving toward it while the
            // pointer travels.
            dolly->x = mouse_x_;
            dolly->y = mouse_y_;
            next = dolly;
        }
        if (init_camera_drag(*next, mouse_x_, mouse_y_)) {
            // The square preview belongs to the state object, so each change of state has to carry
            // it over. Otherwise releasing the key would find no command to undo and the changed
            // resolution would stay.
            next->take_preview_from(*state_);
            state_ = next;
        }
    }
}

void RenderViewGLCanvas::on_middle_down(wxMouseEvent& event)
{
    SetFocus();
    mouse_x_ = event.GetX();
    mouse_y_ = event.GetY();
    if (!tool_on(ids::lock_view))
        start_camera_drag(false);
    // With the capture held, motion and the button's release arrive even when the pointer leaves
    // the canvas, so a drag can end properly.
    if (!HasCapture())
        CaptureMouse();
}

void RenderViewGLCanvas::on_right_down(wxMouseEvent& event)
{
    SetFocus();
    mouse_x_ = event.GetX();
    mouse_y_ = event.GetY();
    if (!tool_on(ids::lock_view))
        start_camera_drag(true);
    if (!HasCapture())
        CaptureMouse();
}

void RenderViewGLCanvas::release_capture()
{
    if (HasCapture())
        ReleaseMouse();
}

// Of the camera drags just the pan ends here, as that is the one the middle button starts. The
// capture is released whatever the state was.
void RenderViewGLCanvas::on_middle_up(wxMouseEvent& event)
{
    if (dynamic_cast<pan_camera_t*>(state_.get())) {
        auto next = std::make_shared<idle_t>();
        next->take_preview_from(*state_);
        state_ = next;
        Refresh();
    }
    mouse_x_ = event.GetX();
    mouse_y_ = event.GetY();
    release_capture();
}

void RenderViewGLCanvas::on_right_up(wxMouseEvent& event)
{
    if (dynamic_cast<camera_status_t*>(state_.get())) {
        auto next = std::make_shared<idle_t>();
        next->take_preview_from(*state_);
        state_ = next;
        Refresh();
    }
    mouse_x_ = event.GetX();
    mouse_y_ = event.GetY();
    release_capture();
}

void RenderViewGLCanvas::on_mouse_motion(wxMouseEvent& event)
{
    const std::shared_ptr<status_t> state = state_; // a step may replace the state
    // Old position minus new: moving the pointer up by 10 pixels gives dy = 10, since window y
    // grows downwards. For a dolly that makes an amount of 0.2 * 10 = 2.
    const float dx = float(mouse_x_ - event.GetX()), dy = float(mouse_y_ - event.GetY());
    // the pan and the move follow the ray under the pointer where it is now
    mouse_x_ = event.GetX();
    mouse_y_ = event.GetY();
    if (renderer()) {
        bool stepped = true;
        if (auto* rotate = dynamic_cast<rotate_camera_t*>(state.get()))
            orbit_camera(dx, dy, *rotate);
        else if (auto* pan = dynamic_cast<pan_camera_t*>(state.get()))
            pan_camera(*pan);
        else if (auto* dolly = dynamic_cast<dolly_camera_t*>(state.get()))
            dolly_camera(0.2f * dy, *dolly);
        else if (auto* translate = dynamic_cast<translate_t*>(state.get())) {
            // A translation needs the ray under the pointer and not the distance moved, so the
            // object stays at the pointer along its axis. Rotation and scale use the vertical
            // movement alone.
            float3 origin{}, direction{};
            if (camera_ray(page_->window_to_image({mouse_x_, mouse_y_}), origin, direction))
                drag_translate(origin, direction, *translate);
        } else if (auto* rotate_drag = dynamic_cast<rotate_t*>(state.get()))
            drag_rotate(dy, *rotate_drag);
        else if (auto* scale_drag = dynamic_cast<scale_t*>(state.get()))
            drag_scale(dy, *scale_drag);
        else
            stepped = false;
        // The paint happens at once, as a queued repaint could wait behind further motion events
        // and the drag would lag. Plain motion without a drag paints nothing.
        if (stepped)
            paint_now();
    }
}

// Writes the pose to the three nodes inside one edit scope, which closes before the change is
// announced. Camera moves push no command, so they do not appear among the undo steps.
void RenderViewGLCanvas::write_camera(camera_status_t& state)
{
    const auto& p = state.pose;
    if (!view_math::finite(p.eye) || !view_math::finite(p.target) || !view_math::finite(p.up))
        return; // a step that went wrong writes nothing
    {
        edit_scope_t edit(controller() ? controller()->get_core() : nullptr);
        state.eye_node->set_value(to_sml(p.eye));
        state.target_node->set_value(to_sml(p.target));
        state.up_node->set_value(to_sml(p.up));
    }
    announce_writes_without_undo(controller_events(), {iface::identity(state.eye_node), iface::identity(state.target_node),
                                                       iface::identity(state.up_node)});
}

// Each step starts from the pose the previous one left, while the frame with the pivot stays as it
// was at the start of the drag.
void RenderViewGLCanvas::orbit_camera(float dx, float dy, camera_status_t& state)
{
    state.pose = view_math::orbit(state.pose, state.frame, dx, dy);
    write_camera(state);
}

void RenderViewGLCanvas::pan_camera(camera_status_t& state)
{
    float3 origin{}, direction{};
    if (!camera_ray(page_->window_to_image({mouse_x_, mouse_y_}), origin, direction))
        return;
    // When no pan can be computed for this ray, the pose stays and the next motion tries again.
    if (auto moved = view_math::pan(state.pose, state.frame, origin, direction)) {
        state.pose = *moved;
        write_camera(state);
    }
}

// Zooms toward the point where the drag began, in one of two ways: an orthographic camera has its
// window scaled, another camera has its pose moved along the ray. A starting point outside the
// image does nothing.
void RenderViewGLCanvas::dolly_camera(float amount, dolly_camera_t& state)
{
    const view_math::point_t pixel = page_->window_to_image({state.x, state.y});
    const auto size = page_->image_size();
    if (!view_math::inside_image(pixel, size[0], size[1]) || !std::isfinite(amount))
        return;
    auto camera = first_connected_as<api::i_node1_t>(renderer(), "camera");
    // A camera with a number connected to "left" is taken for an orthographic one, since moving it
    // along its view would not change the size of what it shows.
    if (first_connected_as<api::i_float_t>(camera, "left")) {
        // The same factor goes to the four sides, which keeps the window's proportions: with 0.5 a
        // window from -4 to 4 by -3 to 3 becomes -2 to 2 by -1.5 to 1.5.
        const float f = view_math::ortho_zoom_factor(amount);
        std::vector<iface::iptr<api::i_float_t>> sides;
        for (const char* side : {"left", "right", "bottom", "top"})
            if (auto value = first_connected_as<api::i_float_t>(camera, side))
                sides.push_back(value);
        {
            edit_scope_t edit(controller() ? controller()->get_core() : nullptr);
            for (const auto& value : sides) {
                float v = 0;
                value->get_value(v);
                // A side whose product would overflow keeps its old value.
                if (std::isfinite(v * f))
                    value->set_value(v * f);
            }
        }
        for (const auto& value : sides)
            announce_writes_without_undo(controller_events(), {iface::identity(value)});
    } else {
        float3 origin{}, direction{};
        if (!camera_ray(pixel, origin, direction))
            return;
        api::screen_hit_t hit;
        auto picker = iface::query<api::i_screen_interceptor_t>(renderer());
        // The distance to the surface under the starting point feeds the step's length. A picked
        // distance that is not finite counts as no hit. dolly_memory_ lives in the canvas and not
        // in the state, so it outlasts a single drag or wheel step.
        const bool picked = picker && picker->pick(sml::float2{{float(pixel.x), float(pixel.y)}}, hit) && std::isfinite(hit.t);
        const double step = view_math::dolly_step(amount, picked, hit.t, dolly_memory_, mouse_x_, mouse_y_);
        state.pose = view_math::dolly(state.pose, direction, step);
        write_camera(state);
    }
}

// A wheel turn is a complete dolly of one step with a state on the stack, so state_ stays idle and
// there is nothing to end. It is refused during a drag, where two writers would work from
// different poses.
void RenderViewGLCanvas::on_mouse_wheel(wxMouseEvent& event)
{
    if (tool_on(ids::lock_view) || !dynamic_cast<idle_t*>(state_.get()) || !renderer())
        return;
    dolly_camera_t dolly;
    dolly.x = mouse_x_;
    dolly.y = mouse_y_;
    if (!init_camera_drag(dolly, mouse_x_, mouse_y_))
        return;
    const float amount = view_math::wheel_amount(event.GetWheelRotation(), event.GetWheelDelta());
    if (amount != 0.0f)
        dolly_camera(amount, dolly);
    paint_now();
}

void RenderViewGLCanvas::on_key_down(wxKeyEvent& event)
{
    // keys the view does not use go on to the menus' shortcuts
    const int code = event.GetKeyCode();
    if (code != WXK_DELETE && code != 'M' && code != 'm')
        event.Skip();
    if (tool_on(ids::lock_view))
        return;
    app_manager_t* c = controller();
    if (!c)
        return;
    // The deletion stands between a begin and an end event so that it is handled as one action.
    // The selection is copied into the event, as deleting the items may change the controller's
    // own set.
    if (dynamic_cast<idle_t*>(state_.get()) && event.GetKeyCode() == WXK_DELETE) {
        auto* events = controller_events();
        GraphEditor::post_event<GraphEditor::begin_action_event_t>(events);
        GraphEditor::post_event<GraphEditor::delete_event_t>(events, GraphEditor::item_set(c->selection()));
        GraphEditor::post_event<GraphEditor::end_action_event_t>(events);
        return;
    }
    const int key = event.GetKeyCode();
    // While M is held the view shows a square preview. Holding a key sends repeated key-down
    // events, and the test of square_preview keeps them from running the commands again, which
    // would record the preview's values as the old ones.
    if (!state_->square_preview && (key == 'M' || key == 'm') && renderer()) {
        if (window_at_pointer() != this)
            return;
        auto resolution = first_connected_as<api::i_int2_t>(renderer(), "resolution");
        auto node = iface::query<api::i_node1_t>(renderer());
        if (!node || !node->find_plug("resolution"))
            return;
        std::vector<iface::iptr<iface::i_command_t>> commands;
        auto camera = first_connected_as<api::i_node1_t>(renderer(), "camera");
        // The aspect ratio changes together with the resolution, or the square image would be
        // distorted. The old values are stored in the commands and come back from there when the
        // key is released.
        if (auto aspect = first_connected_as<api::i_float_t>(camera, "aspect_ratio")) {
            float old_value = 1;
            aspect->get_value(old_value);
            commands.push_back(make_app_command<float_node_change_command_t>(c, iface::query<iface::i_unknown_t>(aspect), old_value, 1.0f));
        }
        if (resolution) {
            sml::int2 old_value{};
            resolution->get_value(old_value);
            commands.push_back(make_app_command<int2_node_change_command_t>(c, iface::query<iface::i_unknown_t>(resolution),
                                                                            old_value, sml::int2{{128, 128}}));
        }
        auto group = make_app_command<multi_command_t>(c, commands);
        // The command is executed but not pushed, so the preview is no undo step of its own. The
        // state keeps it because end_square_preview needs this very command to take the change
        // back.
        state_->preview_command = group;
        c->execute(group);
        state_->square_preview = true;
        page_->update_layout();
    }
}

// Called on release of the key and when the pointer leaves the canvas, whichever is first; the
// second call finds the flag cleared and does nothing. That matters because undoing twice would
// write the old values over later changes.
void RenderViewGLCanvas::end_square_preview()
{
    if (!state_ || !state_->square_preview)
        return;
    if (app_manager_t* c = controller(); c && state_->preview_command)
        c->undo_command(state_->preview_command);
    state_->square_preview = false;
    state_->preview_command = nullptr;
}

void RenderViewGLCanvas::on_key_up(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // M is consumed here just as in on_key_down; other keys go on to the menus.
    if (key != 'M' && key != 'm')
        event.Skip();
    if (state_->square_preview && (key == 'M' || key == 'm')) {
        end_square_preview();
        page_->update_layout();
    }
}

void RenderViewGLCanvas::on_leave(wxMouseEvent&) { end_square_preview(); }

// --- picking

bool RenderViewGLCanvas::pick_at(const wxPoint& point, api::screen_hit_t& hit)
{
    auto picker = iface::query<api::i_screen_interceptor_t>(renderer());
    if (!picker)
        return false;
    const view_math::point_t pixel = page_->window_to_image({point.x, point.y});
    const auto size = page_->image_size();
    if (!view_math::inside_image(pixel, size[0], size[1]))
        return false;
    return picker->pick(sml::float2{{float(pixel.x), float(pixel.y)}}, hit);
}

// One press has three possible meanings, tried in this order: during the square preview it starts
// dragging the image out, on a handle it starts a manipulator drag, elsewhere it picks. The handle
// goes before the pick because the manipulator is drawn over the objects.
void RenderViewGLCanvas::on_left_down(wxMouseEvent& event)
{
    SetFocus();
    mouse_x_ = event.GetX();
    mouse_y_ = event.GetY();
    app_manager_t* c = controller();
    if (state_->square_preview) {
        auto image = std::make_shared<wxImage>();
        if (page_->read_output_rgb8(*image) && controller_events())
            controller_events()->handle(iface::iptr<iface::i_event_t>(static_cast<iface::i_event_t*>(new drag_image_event_t(image))));
        return;
    }
    if (!renderer() || !c)
        return;
    const bool control = event.ControlDown();
    int handle = -1;
    if (hit_manipulator(wxPoint(mouse_x_, mouse_y_), handle)) {
        // The numbers are those given out by manipulator_t::draw: 0 to 2 translate, 3 to 5 rotate,
        // 6 to 9 scale.
        if (handle >= 0 && handle <= 2) {
            const view_math::point_t pixel = page_->window_to_image({mouse_x_, mouse_y_});
            const auto size = page_->image_size();
            float3 origin{}, direction{};
            if (!view_math::inside_image(pixel, size[0], size[1]) || !camera_ray(pixel, origin, direction))
                return;
            auto next = std::make_shared<translate_t>();
            next->take_preview_from(*state_);
            next->handle = handle;
            state_ = next;
            begin_translate_drag(origin, direction, control, *next);
        } else if (handle >= 3 && handle <= 5) {
            auto next = std::make_shared<rotate_t>();
            next->take_preview_from(*state_);
            next->handle = handle;
            state_ = next;
            // The fallback is the neutral value for the plug, zero for a rotation and one for a
            // scale, used when a transform has no value node connected.
            begin_value_drag(control, *next, "rotation", {0, 0, 0});
        } else if (handle >= 6 && handle <= 9) {
            auto next = std::make_shared<scale_t>();
            next->take_preview_from(*state_);
            next->handle = handle;
            state_ = next;
            begin_value_drag(control, *next, "scale", {1, 1, 1});
        } else {
            return;
        }
        if (!HasCapture())
            CaptureMouse();
        return;
    }
    pick_and_select(control);
}

// Works out the selection that the click asks for and applies it as one command if it differs from
// the current one. A hit outside the image, or on something the graph does not know, leaves the
// new set empty and so clears the selection.
void RenderViewGLCanvas::pick_and_select(bool control)
{
    app_manager_t* c = controller();
    GraphEditor::item_set next;
    const view_math::point_t pixel = page_->window_to_image({mouse_x_, mouse_y_});
    const auto size = page_->image_size();
    auto picker = iface::query<api::i_screen_interceptor_t>(renderer());
    if (picker && view_math::inside_image(pixel, size[0], size[1])) {
        api::screen_hit_t hit;
        if (picker->pick(sml::float2{{float(pixel.x), float(pixel.y)}}, hit)) {
            // an object: its instance, the material of the face group and the topmost transform
            auto object_item = iface::query<GraphEditor::i_item_t>(hit.object);
            iface::iptr<api::i_node1_t> material;
            if (hit.object) {
                const auto& plugs = hit.object->plugs();
                const auto found = plugs.find(hit.material_plug);
                if (found != plugs.end() && found->second && !found->second->connections().empty())
                    material = *found->second->connections().begin();
            }
            iface::iptr<GraphEditor::i_item_t> material_item = iface::query<GraphEditor::i_item_t>(material);
            // A material that is no graph item itself is represented by a wrapper. If the
            // selection already contains an item for the same node, that one is used again, so the
            // comparison further down recognises it; a new wrapper is made only otherwise, with
            // the owner of the picked object.
            if (material && !material_item) {
                for (const auto& item : c->selection())
                    if (iface::query<api::i_node1_t>(item).get() == material.get()) {
                        material_item = item;
                        break;
                    }
                if (!material_item && object_item)
                    material_item = iface::iptr<GraphEditor::i_item_t>(
                        new qv_item_t(object_item->owner(), iface::query<iface::i_unknown_t>(material)));
            }
            iface::iptr<GraphEditor::i_item_t> top;
            auto transform = first_connected_as<GraphEditor::i_node_t>(hit.object, "transform");
            std::set<GraphEditor::i_node_t*> seen;
            // Climbs from the object's transform through the parents and keeps the last one that
            // was reached. The set of visited nodes ends the walk if the parent connections form a
            // loop.
            while (transform && seen.insert(transform.get()).second) {
                top = iface::query<GraphEditor::i_item_t>(transform);
                transform = first_connected_as<GraphEditor::i_node_t>(transform, "parent");
            }
            if (!object_item || !material_item) {
                // an object the graph does not know: a click on nothing
            } else {
                // With Control the picked items are added to the current selection; without it
                // they replace it.
                if (control)
                    next = c->selection();
                next.insert(object_item);
                next.insert(material_item);
                if (top)
                    next.insert(top);
            }
        } else {
            // the background: the environment of the scene that the renderer renders
            auto scene = first_connected_as<iface::i_unknown_t>(renderer(), "scene");
            auto environment = first_connected_as<GraphEditor::i_item_t>(scene, "environment");
            if (environment) {
                if (control) {
                    next = c->selection();
                    // Control toggles the environment: erase returns 0 when it was not selected,
                    // and it is then added.
                    if (!next.erase(environment))
                        next.insert(environment);
                } else {
                    next.insert(environment);
                }
            }
        }
    }
    const GraphEditor::item_set& current = c->selection();
    // Two sets of equal size are the same when each element of one is found in the other, so one
    // direction is enough.
    bool same = next.size() == current.size();
    for (const auto& item : next)
        if (same && !current.count(item))
            same = false;
    // A click that changes nothing leaves no undo step behind.
    if (same)
        return;
    c->execute_and_push(make_app_command<selection_change_command_t>(c, current, next));
    GraphEditor::post_event<GraphEditor::focus_event_t>(controller_events(), selection_focus_set(next));
}

// --- manipulator drags

void RenderViewGLCanvas::duplicate_selection(GraphEditor::item_set& duplicates, std::vector<iface::iptr<iface::i_command_t>>& commands,
                                             std::vector<iface::iptr<api::i_transform_t>>& transforms)
{
    app_manager_t* c = controller();
    std::vector<iface::iptr<GraphEditor::i_node_t>> created;
    {
        edit_scope_t edit(c->get_core());
        std::vector<iface::iptr<iface::i_command_t>> copies;
        for (const auto& item : c->selection()) {
            auto node = iface::query<GraphEditor::i_node_t>(item);
            iface::iptr<api::i_float3_t> s, r, t;
            // Just the selected nodes that have scale, rotation and translation values and a
            // "geometry" plug are copied; a selected material or a bare transform is passed over.
            if (!node || !get_transform_srt(iface::query<iface::i_unknown_t>(node), s, r, t) || !find_plug_by_name(node, "geometry"))
                continue;
            instance_grid_t grid;
            // The grid takes over the original's own scale, rotation and translation, with the
            // neutral values standing in where a node is missing.
            const float3 sv = read_value(s, {1, 1, 1}), rv = read_value(r, {}), tv = read_value(t, {});
            for (int i = 0; i < 3; ++i) {
                grid.scale[std::size_t(i)] = sv[std::size_t(i)];
                grid.rotation[std::size_t(i)] = rv[std::size_t(i)];
                grid.translation[std::size_t(i)] = tv[std::size_t(i)];
            }
            iface::iptr<iface::i_command_t> command;
            std::vector<iface::iptr<GraphEditor::i_node_t>> made;
            create_surface_instances(command, c, node, grid, made);
            if (command)
                copies.push_back(command);
            created.insert(created.end(), made.begin(), made.end());
        }
        auto group = make_app_command<multi_command_t>(c, copies);
        // The commands are already executed here and also handed back. on_left_up puts them in one
        // group with the movement, so a single undo takes back the copies, their selection and the
        // drag.
        commands.push_back(group);
        c->execute(group);
    }
    duplicates.clear();
    transforms.clear();
    // Collects what the drag and the new selection need from the created nodes: the nodes, their
    // transforms as items, and the transforms to be moved.
    for (const auto& node : created) {
        duplicates.insert(iface::query<GraphEditor::i_item_t>(node));
        if (auto transform = first_connected_as<api::i_transform_t>(node, "transform"))
            transforms.push_back(transform);
        if (auto item = first_connected_as<GraphEditor::i_item_t>(node, "transform"))
            duplicates.insert(item);
    }
    auto select = make_app_command<selection_change_command_t>(c, c->selection(), duplicates);
    commands.push_back(select);
    c->execute(select);
}

// Records where the drag starts: the transforms, the mean of their world positions and the point
// on the handle that was grabbed. state.center stays fixed during the drag, while current_center
// follows the pointer.
void RenderViewGLCanvas::begin_translate_drag(const float3& origin, const float3& direction, bool control, translate_t& state)
{
    state.duplicates.clear();
    float3 sum{};
    for (const auto& transform : selected_transforms()) {
        state.transforms.insert(transform);
        matrix4x4 world{};
        transform->get_matrix(world.data());
        // Elements 3, 7 and 11 hold the translation in the row-by-row layout of the world matrix.
        sum = view_math::add(sum, {world[3], world[7], world[11]});
    }
    if (!state.transforms.empty())
        state.center = view_math::scale(sum, 1.0f / float(state.transforms.size()));
    if (!view_math::finite(state.center))
        state.center = {0, 0, 0};
    state.current_center = state.center;
    if (control) {
        std::vector<iface::iptr<api::i_transform_t>> copies;
        duplicate_selection(state.duplicates, state.commands, copies);
        // With Control the copies are dragged and the originals stay where they are. The centre is
        // still the one computed from the originals.
        state.transforms = transform_set(copies.begin(), copies.end());
    }
    state.grab_point = view_math::grab_point(state.center, state.handle, origin, direction);
}

// Keeps the value each transform has before the drag. A scale is computed from it at each step,
// and for both kinds of drag it becomes the old value of the undo command.
void RenderViewGLCanvas::begin_value_drag(bool control, value_drag_t& state, const char* plug, const float3& fallback)
{
    state.duplicates.clear();
    for (const auto& transform : selected_transforms())
        state.start_values[transform] = read_value(first_connected_as<api::i_float3_t>(transform, plug), fallback);
    if (control) {
        std::vector<iface::iptr<api::i_transform_t>> copies;
        duplicate_selection(state.duplicates, state.commands, copies);
        // The originals have to leave the map, or they would be turned or scaled together with
        // their copies.
        state.start_values.clear();
        for (const auto& transform : copies)
            state.start_values[transform] = read_value(first_connected_as<api::i_float3_t>(transform, plug), fallback);
    }
}

// The new centre is computed from the fixed start of the drag, and the nodes then receive the
// difference to the last step. With the centre at 5, last at 7 and now at 8, this step adds 1 to
// them.
void RenderViewGLCanvas::drag_translate(const float3& origin, const float3& direction, translate_t& state)
{
    const auto moved = view_math::translate_center(state.center, state.handle, state.grab_point, origin, direction);
    if (!moved || !view_math::finite(*moved))
        return; // a ray parallel to the axis
    const float3 delta = view_math::subtract(*moved, state.current_center);
    state.current_center = *moved;
    std::vector<iface::iptr<api::i_float3_t>> written;
    {
        edit_scope_t edit(controller()->get_core());
        for (const auto& transform : state.transforms) {
            auto value = first_connected_as<api::i_float3_t>(transform, "translation");
            if (!value)
                continue;
            // A translation is stored relative to the parent, so the movement in world space is
            // turned into the parent's frame first. Under a parent scaled by 2, a world movement
            // of 4 is a local one of 2.
            const float3 next = view_math::add(read_value(value, {}), view_math::parent_frame_delta(parent_inverse(transform), delta));
            if (!view_math::finite(next))
                continue;
            value->set_value(to_sml(next));
            written.push_back(value);
        }
    }
    for (const auto& value : written)
        announce_writes_without_undo(controller_events(), {iface::identity(value)});
}

// One pixel turns by one degree, converted to radians here. The turn is added to the value as it
// now stands, not to the start value, because it goes about the axis as the object is turned at
// this moment.
void RenderViewGLCanvas::drag_rotate(float dy, value_drag_t& state)
{
    const float angle = dy * 3.14159265358979323846f / 180.0f;
    for (const auto& entry : state.start_values) {
        auto value = first_connected_as<api::i_float3_t>(entry.first, "rotation");
        if (!value)
            continue;
        const float3 next = view_math::rotate_about_own_axis(read_value(value, {}), state.handle, angle);
        if (!view_math::finite(next))
            continue;
        value->set_value(to_sml(next));
        announce_writes_without_undo(controller_events(), {iface::identity(value)});
    }
}

// The movement is summed up and the factor is applied to the start value, so rounding does not
// build up: 5 pixels up and 5 down bring the sum back to 0 and the scale to what that sum gives.
void RenderViewGLCanvas::drag_scale(float dy, scale_t& state)
{
    state.accumulated += dy;
    const float f = view_math::scale_factor(state.accumulated);
    for (const auto& entry : state.start_values) {
        auto value = first_connected_as<api::i_float3_t>(entry.first, "scale");
        if (!value)
            continue;
        const float3 next = view_math::scaled_value(entry.second, state.handle, f);
        if (!view_math::finite(next))
            continue;
        value->set_value(to_sml(next));
        announce_writes_without_undo(controller_events(), {iface::identity(value)});
    }
}

// Ends a manipulator drag and turns it into one undo step: the commands of a Control copy come
// first, then one old and new value for each moved node. In other states just the pointer's
// position is stored and the capture released.
void RenderViewGLCanvas::on_left_up(wxMouseEvent& event)
{
    app_manager_t* c = controller();
    std::vector<iface::iptr<iface::i_command_t>>* commands = nullptr;
    if (auto* translate = dynamic_cast<translate_t*>(state_.get())) {
        // The whole way of the drag. Translations did not keep their start values, so the old
        // value is the present one minus this movement in the parent's frame: a value of 13 after
        // a movement of 3 is undone to 10.
        const float3 delta = view_math::subtract(translate->current_center, translate->center);
        for (const auto& transform : translate->transforms) {
            auto value = first_connected_as<api::i_float3_t>(transform, "translation");
            if (!value)
                continue;
            const float3 d = view_math::parent_frame_delta(parent_inverse(transform), delta);
            const float3 now = read_value(value, {});
            translate->commands.push_back(make_app_command<float3_node_change_command_t>(
                c, iface::query<iface::i_unknown_t>(value), to_sml(view_math::subtract(now, d)), to_sml(now)));
        }
        commands = &translate->commands;
    } else if (auto* drag = dynamic_cast<value_drag_t*>(state_.get())) {
        const char* plug = dynamic_cast<scale_t*>(drag) ? "scale" : "rotation";
        for (const auto& entry : drag->start_values) {
            auto value = first_connected_as<api::i_float3_t>(entry.first, plug);
            if (!value)
                continue;
            drag->commands.push_back(make_app_command<float3_node_change_command_t>(
                c, iface::query<iface::i_unknown_t>(value), to_sml(entry.second), to_sml(read_value(value, {}))));
        }
        commands = &drag->commands;
    }
    if (commands && c) {
        // The group is pushed without being executed, because the nodes already hold the new
        // values and the copies already exist.
        c->push(make_app_command<multi_command_t>(c, *commands));
        auto next = std::make_shared<idle_t>();
        next->take_preview_from(*state_);
        state_ = next;
        Refresh();
    }
    mouse_x_ = event.GetX();
    mouse_y_ = event.GetY();
    release_capture();
}

} // namespace dorevezuvi
