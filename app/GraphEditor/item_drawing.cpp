// OpenGL pieces of the model's drawing and picking.
#include "app/GraphEditor/item_drawing.h"

#include <algorithm>

#include <GL/gl.h>

#include "app/GraphEditor/glfont.h"
#include "app/GraphEditor/model_support.h"
#include "app/GraphEditor/queries.h"

namespace GraphEditor {

// Draws and picks a box-shaped item in its own coordinates, centred on the origin, with
// fixed-function OpenGL. The quads are the building blocks of the bar, while the side functions
// move the matrix to each connection point and hand over to the point's own draw or pick. Every
// matrix push and traversal enter is paired with a pop and leave, so nested items start from the
// right state. edge_in_view works on positions alone and needs no OpenGL.
float larger_scale(const iface::iptr<i_viewport_context_t>& viewport)
{
    const auto scale = viewport->scale();
    return std::max(scale[0], scale[1]);
}

void textured_quad(float x0, float y0, float x1, float y1, float s0, float s1)
{
    glBegin(GL_QUADS);
    // glVertex takes the texture coordinate current at that moment, so each glTexCoord has to come
    // before its vertex.
    glTexCoord2f(s0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(s1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(s1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(s0, 1);
    glVertex2f(x0, y1);
    glEnd();
}

void plain_quad(float x0, float y0, float x1, float y1)
{
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
}

void draw_bar(const iface::iptr<i_draw_context_t>& context, const iface::iptr<i_item_t>& item, float width,
              float height)
{
    const auto& textures = context->textures();
    const float hw = width / 2, hh = height / 2;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The caps are one unit wide each and share a texture; the right one swaps s to mirror it. At
    // width 4 they cover -2 to -1 and 1 to 2, and the body fills -1 to 1.
    textured_quad(-hw, -hh, -hw + 1, hh);
    textured_quad(hw - 1, -hh, hw, hh, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    textured_quad(-hw + 1, -hh, hw - 1, hh);
    // Under the default modulating texture environment white leaves the icon's colours as they
    // are. The colour stays white after the call.
    glColor4f(1, 1, 1, 1);
    // an item without an icon texture shows no icon (an empty texture would draw a white square)
    if (const int icon = context->icon_texture(item)) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(icon));
        textured_quad(-hw + 0.15f, -hh + 0.15f, -hw + 0.85f, hh - 0.15f);
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

void draw_side(const iface::iptr<i_draw_context_t>& context, i_traversal_context_t& traversal, const point_map& side,
               float width, float edge_y)
{
    for (const auto& [index, point] : side) {
        auto drawable = iface::query<i_drawable_t>(point);
        if (!drawable)
            continue;
        glPushMatrix();
        // The count includes points skipped as not drawable, so the others keep their places. With
        // width 3 and two points they land at -0.5 and 0.5.
        glTranslatef(point_sides_t::spread(width, index, side.size()), edge_y, 0);
        traversal.enter();
        drawable->draw(context);
        traversal.leave();
        glPopMatrix();
    }
}

void pick_side(const iface::iptr<i_pick_context_t>& context, i_traversal_context_t& traversal, const point_map& side,
               float width, float edge_y)
{
    for (const auto& [index, point] : side) {
        auto pickable = iface::query<i_pickable_t>(point);
        if (!pickable)
            continue;
        glPushMatrix();
        // Same placement as in draw_side; the two must change together or clicks miss the drawn
        // point.
        glTranslatef(point_sides_t::spread(width, index, side.size()), edge_y, 0);
        traversal.enter();
        pickable->pick(context);
        traversal.leave();
        glPopMatrix();
    }
}

bool item_name(iface::i_unknown_map_t& attributes, std::string& name)
{
    auto text = iface::query<iface::i_string_t>(attributes.get("name"));
    if (!text)
        return false;
    name = text->str();
    return true;
}

void draw_caption(const iface::iptr<i_draw_context_t>& context, const std::string& name)
{
    const auto font = context->font();
    if (!font)
        return;
    glColor4f(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1);
    const float s = font->height();
    const float t = font->text_width("%s", name.c_str());
    glPushMatrix();
    // Moves before scaling, so the offset is in item units. The scaled text is t / (2 * s) wide
    // and starts half of that to the left: s = 16 and t = 64 give width 2 and start -1.
    glTranslatef(-t / (4 * s), -0.25f, 0);
    glScalef(0.5f / s, 0.5f / s, 1);
    font->print(0, 0, "%s", name.c_str());
    glPopMatrix();
}

void push_pick_name(unsigned name)
{
    glPushName(name);
}

void pop_pick_name()
{
    glPopName();
}

bool edge_in_view(const iface::iptr<i_traversal_context_t>& traversal, const box2f& visible,
                  const iface::iptr<i_edge_t>& edge)
{
    vector2f ends[2];
    const iface::iptr<i_connection_point_t> points[2] = {edge->from_point(), edge->to_point()};
    for (int i = 0; i < 2; ++i) {
        auto owner = owner_node_of(points[i]);
        if (!owner)
            return false;
        ends[i] = owner->connection_point_position(traversal, points[i]);
    }
    // Compares squares to avoid a root; the limit is a distance of about 31.6.
    const float dx = ends[0][0] - ends[1][0], dy = ends[0][1] - ends[1][1];
    if (dx * dx + dy * dy < 1000.0f)
        return true;
    // Each end is tested as a box of zero size. A long edge crossing the view with both ends
    // outside is therefore rejected.
    for (const auto& end : ends)
        if (visible.overlaps(box2f{end[0], end[1], end[0], end[1]}))
            return true;
    return false;
}

} // namespace GraphEditor
