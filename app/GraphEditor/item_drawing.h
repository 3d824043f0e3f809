// OpenGL pieces shared by the model's draw and pick operations: quads, the bar of a node or a nested
// graph, its points along the top and bottom edges, its caption, and the test that decides whether the
// shown graph draws an edge.
#pragma once

#include <string>

#include "app/GraphEditor/interfaces.h"

namespace GraphEditor {

// The contexts an item's draw or pick needs; `valid` is false when the context lacks one.
struct item_view_t {
    iface::iptr<i_traversal_context_t> traversal;
    iface::iptr<i_viewport_context_t> viewport;
    bool valid() const { return traversal && viewport; }
};
template <class Context>
item_view_t item_view_of(const iface::iptr<Context>& context)
{
    item_view_t view;
    view.traversal = iface::query<i_traversal_context_t>(context);
    view.viewport = iface::query<i_viewport_context_t>(view.traversal);
    return view;
}

// The larger of the viewport's two pixels-per-unit scales.
float larger_scale(const iface::iptr<i_viewport_context_t>& viewport);

// A quad with texture coordinates (s0, 0), (s1, 0), (s1, 1), (s0, 1) counter-clockwise from the lower left.
void textured_quad(float x0, float y0, float x1, float y1, float s0 = 0.0f, float s1 = 1.0f);
void plain_quad(float x0, float y0, float x1, float y1);

// The bar of a node or a nested graph, w x h about the origin: side caps, body and the type icon, in the
// current colour (the icon in white). Blending and texturing are on only while it draws.
void draw_bar(const iface::iptr<i_draw_context_t>& context, const iface::iptr<i_item_t>& item, float width,
              float height);

// Draws (or picks) every point of a side spread along y = edge_y of a box `width` wide centred at x = 0.
void draw_side(const iface::iptr<i_draw_context_t>& context, i_traversal_context_t& traversal, const point_map& side,
               float width, float edge_y);
void pick_side(const iface::iptr<i_pick_context_t>& context, i_traversal_context_t& traversal, const point_map& side,
               float width, float edge_y);

// The item's "name" text, or nothing when it has none.
bool item_name(iface::i_unknown_map_t& attributes, std::string& name);

// The name under the bar: half a unit high, centred, its origin 0.25 below the centre.
void draw_caption(const iface::iptr<i_draw_context_t>& context, const std::string& name);

// Pushes a fresh selection name registered for `object`, runs `shape`, pops the name.
template <class Shape>
void pick_named(const iface::iptr<i_pick_context_t>& context, const iface::iptr<i_pickable_t>& object, Shape&& shape);

// The shown graph draws and picks an edge whose ends lie near each other (squared distance below 1000)
// or one of whose ends lies in the visible box. An edge whose ends have no place is not drawn.
bool edge_in_view(const iface::iptr<i_traversal_context_t>& traversal, const box2f& visible,
                  const iface::iptr<i_edge_t>& edge);

void push_pick_name(unsigned name);
void pop_pick_name();

template <class Shape>
void pick_named(const iface::iptr<i_pick_context_t>& context, const iface::iptr<i_pickable_t>& object, Shape&& shape)
{
    const unsigned name = context->next_name();
    context->register_name(name, object);
    push_pick_name(name);
    shape();
    pop_pick_name();
}

} // namespace GraphEditor
