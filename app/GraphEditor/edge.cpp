// An edge.
#include "app/GraphEditor/edge.h"

#include <algorithm>
#include <cstring>

#include <GL/gl.h>

#include "app/GraphEditor/item_drawing.h"

namespace GraphEditor {

// Draws, picks, caches and stores one connection. Drawing and picking both go through trace, which
// asks the owning nodes where the two points sit, rebuilds the curve when those places differ from
// the last ones, drops edges whose box misses the visible box, and leaves the sampling to
// trace_between. The curve, its bounds and the strip are kept between calls and are tied together
// by built_, built_for_ and strip_samples_, so they must change together. The edge_t functions
// make the objects and begin reading stored ones.
edge_imp_t::edge_imp_t(iface::i_unknown_t* controller, const iface::iptr<i_item_t>& owner,
                       const iface::iptr<i_connection_point_t>& from, const iface::iptr<i_connection_point_t>& to)
    : inner_t(controller), from_(from.get()), to_(to.get())
{
    owner_.set(owner);
}

namespace {
void line_strip(const std::vector<vector2f>& strip)
{
    // An empty strip is how trace reports an edge with no place or out of view, so no GL call is
    // made for it.
    if (strip.empty())
        return;
    glBegin(GL_LINE_STRIP);
    for (const auto& vertex : strip)
        glVertex2f(vertex[0], vertex[1]);
    glEnd();
}
} // namespace

void edge_imp_t::draw(const iface::iptr<i_draw_context_t>& context)
{
    // The set is keyed by i_item_t pointers, and this object has several interface bases, so the
    // lookup needs the cast to that base.
    const bool highlighted = context->highlighted().count(iface::iptr<i_item_t>(static_cast<i_item_t*>(this))) > 0;
    const float grey = highlighted ? 1.0f : 200 / 255.0f;
    glColor3f(grey, grey, grey);
    glLineWidth(highlighted ? 1.0f : 0.5f);
    const item_view_t view = item_view_of(context);
    if (view.valid())
        line_strip(trace(view.traversal, view.viewport->scale(), view.viewport->visible_box()));
    // Line width is GL state that outlasts this call, so it goes back to 1 for whatever is drawn
    // next.
    glLineWidth(1.0f);
}

void edge_imp_t::pick(const iface::iptr<i_pick_context_t>& context)
{
    // a wider line is easier to hit
    glLineWidth(2.5f);
    const item_view_t view = item_view_of(context);
    // The callback emits the strip of the same trace call as draw, so the shape that can be hit
    // follows the one on screen.
    pick_named(context, iface::iptr<i_pickable_t>(static_cast<i_pickable_t*>(this)), [&] {
        if (view.valid())
            line_strip(trace(view.traversal, view.viewport->scale(), view.viewport->visible_box()));
    });
}

bool edge_imp_t::end_positions(const iface::iptr<i_traversal_context_t>& traversal, vector2f& from, vector2f& to)
{
    // Fails, leaving position as it was, for a null point, a point without an owner, or an owner
    // that is not a node.
    auto place = [&](i_connection_point_t* point, vector2f& position) {
        if (!point)
            return false;
        // The edge keeps plain pointers to its points, so a counted one is made for the queries
        // below.
        iface::iptr<i_connection_point_t> held(point);
        auto item = iface::query<i_item_t>(held);
        auto owner = item ? iface::query<i_node_t>(item->owner()) : iface::iptr<i_node_t>();
        if (!owner)
            return false;
        position = owner->connection_point_position(traversal, held);
        return true;
    };
    // Stops at the first end without a place, so on false either output may be unset and neither
    // should be used.
    return place(from_, from) && place(to_, to);
}

void edge_imp_t::build_curve(const vector2f& from, const vector2f& to)
{
    // Both keys share one vertical angle whose sign follows the direction in x. Ends at the same x
    // take the second value, like a leftward edge.
    const float angle = to[0] > from[0] ? -1.5707964f : 1.5707964f;
    curve_.build({key_descriptor_t{from[0], from[1], 0, 0, angle, 2.0f, angle, 2.0f},
                  key_descriptor_t{to[0], to[1], 0, 0, angle, 2.0f, angle, 2.0f}});
    // The box spans the two ends, not the curve's swing beyond them. A leftward edge from (6, 0)
    // to (1, 2) gives 1, 0, 6, 2.
    bounds_ = box2f{std::min(from[0], to[0]), std::min(from[1], to[1]), std::max(from[0], to[0]),
                    std::max(from[1], to[1])};
    const float built[4] = {from[0], from[1], to[0], to[1]};
    std::memcpy(built_for_, built, sizeof built);
    built_ = true;
    strip_samples_ = 0; // the kept strip belonged to the old ends
    ++curve_builds_;
}

const std::vector<vector2f>& edge_imp_t::trace_between(const vector2f& from, const vector2f& to,
                                                       const std::array<float, 2>& scale)
{
    // any difference counts, NaN included, so the comparison is of the values' bits
    const float wanted[4] = {from[0], from[1], to[0], to[1]};
    // When trace is the caller the curve already matches; the test serves direct calls. Comparing
    // bits means a NaN end does not force a rebuild each time.
    if (!built_ || std::memcmp(wanted, built_for_, sizeof wanted) != 0)
        build_curve(from, to);
    const float dx = to[0] - from[0], dy = to[1] - from[1];
    // Compares the squared length with 100 squared: 100 units still gives a curve, 100.5 gives
    // 10100.25 and a straight line.
    if (dx * dx + dy * dy > 10000.0f) {
        strip_ = {to, from, to};
        // Zero can never equal a wanted count, which is at least 2, so this segment is not taken
        // for a sampled strip.
        strip_samples_ = 0;
        return strip_;
    }
    const float larger = std::max(scale[0], scale[1]);
    // truncated and clamped; a NaN scale takes the lower bound
    const float wanted_samples = 2 * larger;
    // The range tests come before the cast because converting NaN or a too large float to int is
    // undefined. A scale of 7.3 gives 14.6, hence 14 samples.
    const int samples = wanted_samples >= 50.0f ? 50 : wanted_samples >= 2.0f ? static_cast<int>(wanted_samples) : 2;
    // build_curve zeroes the kept count, so an equal count also means the same ends.
    if (samples == strip_samples_)
        return strip_;
    const float step = dx / static_cast<float>(samples);
    strip_.clear();
    strip_.reserve(static_cast<std::size_t>(samples) + 1);
    float x = from[0];
    // Samples start at the from end and stop one step short of the other; the exact end is
    // appended afterwards, so rounding summed up in x cannot shift it.
    for (int i = 0; i < samples; ++i) {
        strip_.push_back(vector2f{{x, curve_.evaluate(x)}});
        x += step;
    }
    strip_.push_back(to);
    strip_samples_ = samples;
    return strip_;
}

const std::vector<vector2f>& edge_imp_t::trace(const iface::iptr<i_traversal_context_t>& traversal,
                                               const std::array<float, 2>& scale, const box2f& visible)
{
    vector2f from, to;
    if (!end_positions(traversal, from, to))
        return no_strip_;
    const float wanted[4] = {from[0], from[1], to[0], to[1]};
    // Must come before the visibility test, since build_curve is what brings bounds_ up to date
    // with the ends.
    if (!built_ || std::memcmp(wanted, built_for_, sizeof wanted) != 0)
        build_curve(from, to);
    if (!bounds_.overlaps(visible))
        return no_strip_;
    return trace_between(from, to, scale);
}

void edge_imp_t::serialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // The order of these writes is the stored format; deserialize reads the same fields in the
    // same order.
    iface::write_value(serializer, model_body_version);
    write_reference(serializer, owner_.get());
    write_reference(serializer, iface::iptr<i_connection_point_t>(from_));
    write_reference(serializer, iface::iptr<i_connection_point_t>(to_));
    attributes_.serializable().serialize(serializer);
    iface::write_value(serializer, position_);
    iface::write_value(serializer, bounds_);
}

void edge_imp_t::deserialize(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // Read to move past the version that serialize writes first.
    iface::read_value<std::int32_t>(serializer);
    owner_.set(read_reference<i_item_t>(serializer));
    from_ = read_reference<i_connection_point_t>(serializer).get();
    to_ = read_reference<i_connection_point_t>(serializer).get();
    attributes_.serializable().deserialize(serializer);
    position_ = iface::read_value<vector2f>(serializer);
    bounds_ = iface::read_value<box2f>(serializer);
    // The kept curve may belong to other ends, so the next trace builds it anew; until then
    // bounds() answers with the stored box.
    built_ = false;
}

bool edge_t::create_registered(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_unknown_map_t>&,
                               const iface::guid_t& iid, void* out)
{
    return create(outer, nullptr, nullptr, nullptr, iid, out);
}

bool edge_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_item_t>& owner,
                    const iface::iptr<i_connection_point_t>& from, const iface::iptr<i_connection_point_t>& to,
                    const iface::guid_t& iid, void* out)
{
    return iface::create_object<edge_t>(outer, iid, out, true, owner, from, to);
}

bool edge_t::deserialize(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<iface::i_serializer_t>& serializer,
                         iface::iptr<iface::i_unknown_t>& out)
{
    auto* made = new edge_t(outer.get(), false, nullptr, nullptr, nullptr);
    // Takes hold of the new edge before reading, so a failed read lets it go and leaves out
    // untouched.
    iface::iptr<iface::i_unknown_t> hold(made);
    if (!made->imp().attributes().read_part(made->imp().controller(), serializer))
        return false;
    out = std::move(hold);
    return true;
}

const iface::any_map& edge_t::class_info()
{
    static const iface::any_map info = iface::make_class_info(
        "edge", iface::interface_ids<iface::i_unknown_map_t, i_shape_t, i_drawable_t, i_pickable_t, i_edge_t, i_item_t,
                                     iface::i_serializable_t>());
    return info;
}

} // namespace GraphEditor
