// The editor's graph.
#include "app/GraphEditor/graph.h"

#include <cmath>

#include <GL/gl.h>

#include "app/GraphEditor/item_drawing.h"
#include "app/GraphEditor/view_math.h"

namespace GraphEditor {

// Implements a graph that plays two roles, chosen by the traversal depth. At depth 0 it is the
// shown graph, with its edges and nodes in graph space and its ports along the window's edges;
// deeper down it is a box in its parent with its points on the box's sides. draw and pick follow
// the same branches, matrices and zoom limit for points, so that picking matches the picture.
// Changes to points or attributes run the size rule on sides_ afterwards, and serialize and
// deserialize must keep the same field order. graph_t wraps this for creation, either building the
// attribute map or reading it from a stream.
graph_imp_t::graph_imp_t(iface::i_unknown_t* controller, const iface::iptr<i_item_t>& owner) : inner_t(controller)
{
    owner_.set(owner);
}

// The containers are emptied in the body, while all members still exist, so whatever a release
// sets off does not meet a half-destroyed graph. Spelling out the order also keeps it independent
// of the order in which the members are declared.
graph_imp_t::~graph_imp_t()
{
    // the attribute map first, then bottom points, top points, edges and nodes
    attributes_.reset();
    sides_.bottom.clear();
    sides_.top.clear();
    edges_.clear();
    nodes_.clear();
}

vector2f graph_imp_t::window_port_position(const iface::iptr<i_viewport_context_t>& viewport, std::int32_t index,
                                           std::size_t count, bool top)
{
    const auto size = viewport->size();
    // Dividing by count + 1 spaces the ports evenly and keeps them off the corners: in a window
    // 800 wide, three ports stand at 200, 400 and 600. This relies on indexes running from 0 to
    // count - 1.
    const double x = static_cast<double>(size[0]) * (static_cast<double>(index) + 1) / static_cast<double>(count + 1);
    // Both rows lie two pixels inside the window, as the last row is size[1] - 1. The result is in
    // graph coordinates, so it changes whenever the view moves or zooms and should not be kept.
    return viewport->window_to_graph(pixel2i{{to_pixel(x), top ? 2 : size[1] - 3}});
}

// The walk shared by draw and pick; Interface selects which of the two an item must support, and
// items without it are skipped. Every enter needs its leave, since items choose between their
// shown and nested forms by the depth.
template <class Interface, class Visit>
void graph_imp_t::visit_edges_and_ports(const item_view_t& view, float g, Visit&& visit)
{
    // edges only once the view is close enough to tell them apart, and of those only the ones in view
    const box2f visible = view.viewport->visible_box();
    if (g > 2)
        for (const auto& edge : edges_) {
            auto target = iface::query<Interface>(edge);
            if (!target || !edge_in_view(view.traversal, visible, edge))
                continue;
            view.traversal->enter();
            visit(*target);
            view.traversal->leave();
        }
    // the ports of the shown graph stand along the window's top and bottom edges, wherever the view is
    for (const bool top : {true, false}) {
        const point_map& side = top ? sides_.top : sides_.bottom;
        for (const auto& [index, point] : side) {
            auto target = iface::query<Interface>(point);
            if (!target)
                continue;
            // The spacing uses the number of points on this side alone, as
            // connection_point_position does, so that a port and the position reported for it
            // agree.
            const vector2f at = window_port_position(view.viewport, index, side.size(), top);
            glPushMatrix();
            // The port's position becomes the origin for the visit; the pop afterwards keeps one
            // port's offset from adding to the next.
            glTranslatef(at[0], at[1], 0);
            view.traversal->enter();
            visit(*target);
            glPopMatrix();
            view.traversal->leave();
        }
    }
}

void graph_imp_t::draw(const iface::iptr<i_draw_context_t>& context)
{
    const item_view_t view = item_view_of(context);
    if (!view.valid())
        return;
    // Detail follows g, twice the larger scale. At scale 1.5, g is 3 and everything is drawn; at
    // 0.5, g is 1 and edges, captions and points of nested graphs drop out; at 0.25, g is 0.5 and
    // the nodes merge into one block.
    const float g = 2 * larger_scale(view.viewport);
    if (view.traversal->depth() == 0) {
        visit_edges_and_ports<i_drawable_t>(view, g, [&](i_drawable_t& item) { item.draw(context); });
        if (g > 0.6f) {
            for (const auto& node : nodes_)
                if (auto drawable = iface::query<i_drawable_t>(node)) {
                    view.traversal->enter();
                    drawable->draw(context);
                    view.traversal->leave();
                }
        } else if (!nodes_.empty()) {
            // far out, the whole content is one block
            box2f block = nodes_bounds();
            // The centre is taken before the box is extended; extending evenly around it then
            // leaves it in place.
            const float cx = (block.min_x + block.max_x) / 2, cy = (block.min_y + block.max_y) / 2;
            // Keeps the block at least 4 / g units on each side, so it does not vanish as the view
            // zooms out: at g = 0.5 that is 8 units, and at any g it is 2 once multiplied by the
            // scale.
            block.extend(box2f{cx - 2 / g, cy - 2 / g, cx + 2 / g, cy + 2 / g});
            const float w = block.max_x - block.min_x, h = block.max_y - block.min_y;
            glPushMatrix();
            glTranslatef((block.min_x + block.max_x) / 2, (block.min_y + block.max_y) / 2, 0);
            glColor4f(70 / 255.0f, 70 / 255.0f, 70 / 255.0f, 1);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, context->textures()[1]);
            // The one-unit inset at each end cannot turn the quad inside out: g is at most 0.6
            // here, so w is at least about 6.7.
            textured_quad(-w / 2 + 1, -h / 2, w / 2 - 1, h / 2);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
            glPopMatrix();
        }
        return;
    }
    // a nested graph: a box in its parent
    if (!sides_.bounds().overlaps(view.viewport->visible_box()))
        return;
    const float w = sides_.size[0], h = sides_.size[1];
    glPushMatrix();
    glTranslatef(sides_.position[0], sides_.position[1], 0);
    // The highlight and selection sets and the icon lookup take an i_item_t, so the graph looks
    // itself up through that base.
    auto item = iface::iptr<i_item_t>(static_cast<i_item_t*>(this));
    const bool highlighted = context->highlighted().count(item) > 0;
    // Highlighting wins over selection when an item is in both sets.
    const float grey = highlighted ? 0.8f : context->selection().count(item) ? 120 / 255.0f : 65 / 255.0f;
    glColor4f(grey, grey, grey, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    const auto& textures = context->textures();
    glBindTexture(GL_TEXTURE_2D, textures[2]);
    // Clamping across the width keeps filtering from blending in the texture's opposite edge.
    // These settings belong to the bound texture, so the bind must come first.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // The bar is two end caps, each one unit wide, and a stretched middle. With w = 5 the caps
    // cover -2.5 to -1.5 and 1.5 to 2.5 and the middle fills the gap between them.
    textured_quad(-w / 2, -h / 2, -w / 2 + 1, h / 2);
    textured_quad(w / 2 - 1, -h / 2, w / 2, h / 2, 1.0f, 0.0f);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    textured_quad(-w / 2 + 1, -h / 2, w / 2 - 1, h / 2);
    // Under GL's default modulate mode the current colour tints textures, so white lets the icon
    // and the highlight mark show their own colours.
    glColor4f(1, 1, 1, 1);
    if (g > 2) {
        // A zero means the item has no icon. The icon is 0.7 wide and stays within the left cap.
        if (const int icon = context->icon_texture(item)) {
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(icon));
            textured_quad(-w / 2 + 0.15f, -h / 2 + 0.15f, -w / 2 + 0.85f, h / 2 - 0.15f);
        }
    }
    // The mark is a unit square outside the box's upper left corner, drawn at every zoom level.
    if (highlighted) {
        glBindTexture(GL_TEXTURE_2D, textures[3]);
        textured_quad(-w / 2 - 1, h / 2, -w / 2, h / 2 + 1);
    }
    // Blending and texturing are switched off before the points and the caption, which therefore
    // start from untextured state.
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    if (g > 2) {
        draw_side(context, *view.traversal, sides_.top, w, h / 2);
        draw_side(context, *view.traversal, sides_.bottom, w, -h / 2);
        std::string name;
        // A graph without a readable name gets no caption.
        if (item_name(attributes_.map(), name))
            draw_caption(context, name);
    }
    glPopMatrix();
}

// Mirrors draw without colours or textures. The shown graph offers no target for itself, only its
// contents, so a pick on empty canvas does not return it. Nodes are visited at every zoom, also
// where draw merges them into a block.
void graph_imp_t::pick(const iface::iptr<i_pick_context_t>& context)
{
    const item_view_t view = item_view_of(context);
    if (!view.valid())
        return;
    const float g = 2 * larger_scale(view.viewport);
    if (view.traversal->depth() == 0) {
        visit_edges_and_ports<i_pickable_t>(view, g, [&](i_pickable_t& item) { item.pick(context); });
        for (const auto& node : nodes_)
            if (auto pickable = iface::query<i_pickable_t>(node)) {
                view.traversal->enter();
                pickable->pick(context);
                view.traversal->leave();
            }
        return;
    }
    if (!sides_.bounds().overlaps(view.viewport->visible_box()))
        return;
    const float w = sides_.size[0], h = sides_.size[1];
    glPushMatrix();
    glTranslatef(sides_.position[0], sides_.position[1], 0);
    // One rectangle stands for caps and middle together, registered under this object's
    // i_pickable_t; the highlight mark outside the box is not part of it.
    pick_named(context, iface::iptr<i_pickable_t>(static_cast<i_pickable_t*>(this)),
               [&] { plain_quad(-w / 2, -h / 2, w / 2, h / 2); });
    // The same limit as in draw, so points are pickable only at zooms where they are visible.
    if (g > 2) {
        pick_side(context, *view.traversal, sides_.top, w, h / 2);
        pick_side(context, *view.traversal, sides_.bottom, w, -h / 2);
    }
    glPopMatrix();
}

void graph_imp_t::add_top_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    point_sides_t::add(sides_.top, point, "Adding null top connection point");
    // Runs after the change so that the rule sees the new set of points; if the add throws, the
    // size stays as it was. The other three point methods follow the same order.
    sides_.apply_size_rule(attributes_.map());
}

void graph_imp_t::remove_top_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    point_sides_t::remove(sides_.top, point, "Top connection point not found");
    sides_.apply_size_rule(attributes_.map());
}

bool graph_imp_t::has_top_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    return point_sides_t::holds(sides_.top, point);
}

void graph_imp_t::add_bottom_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    point_sides_t::add(sides_.bottom, point, "Adding null bottom connection point");
    sides_.apply_size_rule(attributes_.map());
}

void graph_imp_t::remove_bottom_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    point_sides_t::remove(sides_.bottom, point, "Bottom connection point not found");
    sides_.apply_size_rule(attributes_.map());
}

bool graph_imp_t::has_bottom_connection_point(const iface::iptr<i_connection_point_t>& point)
{
    return point_sides_t::holds(sides_.bottom, point);
}

vector2f graph_imp_t::connection_point_position(const iface::iptr<i_traversal_context_t>& context,
                                                const iface::iptr<i_connection_point_t>& point)
{
    // The top side is looked up first and so decides for a point held on both sides. A point on
    // neither side yields the origin, which callers cannot tell from a real position.
    const bool top = point_sides_t::holds(sides_.top, point);
    if (!top && !point_sides_t::holds(sides_.bottom, point))
        return vector2f{{0.0f, 0.0f}};
    // shown on the canvas, the graph's ports sit on the window's top and bottom edges
    if (context && context->graph().get() == static_cast<i_graph_t*>(this)) {
        // A traversal context without a viewport has no window edges to offer, so the lookup falls
        // through to the position on the box.
        if (auto viewport = iface::query<i_viewport_context_t>(context))
            return window_port_position(viewport, point->index(), top ? sides_.top.size() : sides_.bottom.size(), top);
    }
    return sides_.box_point_position(point);
}

void graph_imp_t::add_node(const iface::iptr<i_node_t>& node)
{
    // Keeps null out of the set, because deserialize refuses a graph that contains one; add_edge
    // does the same for edges.
    if (!node)
        throw std::runtime_error("Adding null node");
    nodes_.insert(node);
}

void graph_imp_t::remove_node(const iface::iptr<i_node_t>& node)
{
    // erase reports how many entries went, so 0 means the node was not here. Edges joined to the
    // node's points are not touched; a caller that wants them gone must call remove_edge.
    if (nodes_.erase(node) == 0)
        throw std::runtime_error("Node not found");
}

void graph_imp_t::add_edge(const iface::iptr<i_edge_t>& edge)
{
    if (!edge)
        throw std::runtime_error("Adding null edge");
    edges_.insert(edge);
}

void graph_imp_t::remove_edge(const iface::iptr<i_edge_t>& edge)
{
    if (edges_.erase(edge) == 0)
        throw std::runtime_error("Edge not found");
}

// Nodes without an i_shape_t add nothing, and with no nodes the result is a default box, which is
// why draw checks for an empty set first.
box2f graph_imp_t::nodes_bounds()
{
    box2f box;
    for (const auto& node : nodes_)
        if (auto shape = iface::query<i_shape_t>(node))
            box.extend(shape->bounds());
    return box;
}

void graph_imp_t::set(const std::string& key, const iface::iptr<iface::i_unknown_t>& value)
{
    // Values set through attributes() directly bypass the size rule below, so changes to a live
    // graph should come through here.
    attributes_.map().set(key, value);
    sides_.apply_size_rule(attributes_.map());
}

void graph_imp_t::serialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // The version leads the body, and each set is preceded by its 32-bit count, which tells
    // deserialize how many references to read. A field added here must be read at the same place
    // there.
    iface::write_value(serializer, static_cast<std::uint32_t>(model_body_version));
    attributes_.serializable().serialize(serializer);
    write_reference(serializer, owner_.get());
    iface::write_value(serializer, static_cast<std::uint32_t>(nodes_.size()));
    for (const auto& node : nodes_)
        write_reference(serializer, node);
    iface::write_value(serializer, static_cast<std::uint32_t>(edges_.size()));
    for (const auto& edge : edges_)
        write_reference(serializer, edge);
    sides_.write_side(serializer, sides_.top);
    sides_.write_side(serializer, sides_.bottom);
    iface::write_value(serializer, sides_.position);
    iface::write_value(serializer, sides_.size);
}

void graph_imp_t::deserialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // The version is read to move past it; its value does not affect how the rest is read.
    iface::read_value<std::uint32_t>(serializer);
    attributes_.serializable().deserialize(serializer);
    owner_.set(read_reference<i_item_t>(serializer));
    // Each container is cleared before it is filled, so the stream replaces earlier content
    // instead of adding to it.
    nodes_.clear();
    for (std::uint32_t i = 0, count = iface::read_value<std::uint32_t>(serializer); i < count; ++i)
        nodes_.insert(read_reference<i_node_t>(serializer));
    edges_.clear();
    for (std::uint32_t i = 0, count = iface::read_value<std::uint32_t>(serializer); i < count; ++i)
        edges_.insert(read_reference<i_edge_t>(serializer));
    point_sides_t::read_side(serializer, sides_.top);
    point_sides_t::read_side(serializer, sides_.bottom);
    sides_.position = iface::read_value<vector2f>(serializer);
    sides_.size = iface::read_value<vector2f>(serializer);
    // The null checks wait until the whole body is read, so when one throws, the graph already
    // holds the new content and should be discarded.
    for (const auto& entry : sides_.top)
        if (!entry.second)
            throw std::runtime_error("Graph has null top connection points");
    for (const auto& entry : sides_.bottom)
        if (!entry.second)
            throw std::runtime_error("Graph has null bottom connection points");
    // The sets are keyed by the pointer itself, so one lookup finds a null; the sides are keyed by
    // index and had to be walked.
    if (edges_.count(iface::iptr<i_edge_t>()))
        throw std::runtime_error("Graph has null edges");
    if (nodes_.count(iface::iptr<i_node_t>()))
        throw std::runtime_error("Graph has null nodes");
    // Comes last because the rule works on the attributes and on the sides, including the size
    // just read.
    sides_.apply_size_rule(attributes_.map());
}

graph_t::graph_t(iface::i_unknown_t* controller, bool make_map, const iface::iptr<i_item_t>& owner)
    : outer_t(controller, owner)
{
    // make_map is false only for deserialize_function, where the map comes from the stream;
    // building one here as well would create it twice.
    if (make_map)
        build_parts([this](const iface::iptr<iface::i_unknown_t>& self) {
            if (!imp().attributes().make(self.get()))
                throw std::runtime_error("");
        });
}

bool graph_t::create_function(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>&,
                              const iface::guid_t& iid, void* out)
{
    // The arguments map is ignored; the null owner makes a graph that stands alone until set_owner
    // is called.
    return create(outer, nullptr, iid, out);
}

bool graph_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_item_t>& owner,
                     const iface::guid_t& iid, void* out)
{
    return iface::create_object<graph_t>(outer, iid, out, true, owner);
}

bool graph_t::deserialize_function(const iface::iptr<iface::i_unknown_t>& outer,
                                   const iface::iptr<iface::i_serializer_t>& serializer,
                                   iface::iptr<iface::i_unknown_t>& out)
{
    auto* made = new graph_t(outer.get(), false, nullptr);
    // hold takes charge of the new object before anything can fail, and out is assigned only on
    // success, so a failed read leaves the caller's pointer as it was.
    iface::iptr<iface::i_unknown_t> hold(made);
    // Reads what write_parts wrote, the attribute map alone; the graph's body is read separately
    // by deserialize.
    if (!made->imp().attributes().read_part(made->imp().controller(), serializer))
        return false;
    out = std::move(hold);
    return true;
}

const iface::any_map& graph_t::class_info()
{
    // Built on the first call and shared afterwards. The list names the same eight interfaces as
    // the base of graph_imp_t, so an interface added there has to be added here to be reported.
    static const iface::any_map info = iface::make_class_info(
        "graph", iface::interface_ids<iface::i_unknown_map_t, i_shape_t, i_drawable_t, i_pickable_t, i_node_t, i_graph_t,
                                      i_item_t, iface::i_serializable_t>());
    return info;
}

} // namespace GraphEditor
