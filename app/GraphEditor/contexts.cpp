// The drawing, picking, traversal and viewport contexts.
#include "app/GraphEditor/contexts.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/GraphEditor/view_math.h"

namespace GraphEditor {

// Everything derived from the two matrices is computed once here, which is enough because the
// context has no setters; a changed view needs a new context.
viewport_context_imp_t::viewport_context_imp_t(iface::i_unknown_t* controller, const std::array<std::int32_t, 2>& size,
                                               const std::array<float, 2>& extent, const matrix3f& view,
                                               const matrix3f& window)
    : inner_t(controller), size_(size), extent_(extent), view_(view), window_(window)
{
    // The view is applied first and the window matrix second, so transform_ takes a graph point to
    // window pixels and its inverse takes a pixel back to the graph.
    transform_ = multiply(window_, view_);
    inverse_transform_ = inverse(transform_);
    const matrix3f& t = transform_;
    // The lengths of the first two columns are the pixels covered by one graph unit along x and
    // along y. Taking lengths rather than the diagonal keeps the result right for a rotated view.
    scale_ = {std::sqrt(t(0, 0) * t(0, 0) + t(1, 0) * t(1, 0) + t(2, 0) * t(2, 0)),
              std::sqrt(t(0, 1) * t(0, 1) + t(1, 1) * t(1, 1) + t(2, 1) * t(2, 1))};
    box2f mapped;
    const vector2f a = apply(inverse_transform_, 0.0f, 0.0f);
    const vector2f b = apply(inverse_transform_, static_cast<float>(size_[0]), static_cast<float>(size_[1]));
    // Each corner goes in as a box of no size, and extend sorts out the minimum and maximum. That
    // matters because y may flip between window and graph, so pixel (0, 0) need not be the lower
    // corner.
    mapped.extend(box2f{a[0], a[1], a[0], a[1]});
    mapped.extend(box2f{b[0], b[1], b[0], b[1]});
    // one per cent larger than the window, about the same centre
    const float cx = (mapped.min_x + mapped.max_x) / 2, hx = 0.505f * (mapped.max_x - mapped.min_x);
    // The factor 0.505 is half of 1.01: a mapped height of 4 gives hy = 2.02 and a box 4.04 high,
    // 0.02 more at either end.
    const float cy = (mapped.min_y + mapped.max_y) / 2, hy = 0.505f * (mapped.max_y - mapped.min_y);
    visible_ = box2f{cx - hx, cy - hy, cx + hx, cy + hy};
}

vector2f viewport_context_imp_t::window_to_graph(const pixel2i& pixel)
{
    return apply(inverse(multiply(window_, view_)), static_cast<float>(pixel[0]), static_cast<float>(pixel[1]));
}

bool viewport_context_t::create(const iface::iptr<iface::i_unknown_t>& outer, const std::array<std::int32_t, 2>& size,
                                const std::array<float, 2>& extent, const matrix3f& view, const matrix3f& window,
                                const iface::guid_t& iid, void* out)
{
    return iface::create_object<viewport_context_t>(outer, iid, out, size, extent, view, window);
}

bool traversal_context_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_graph_t>& graph,
                                 const iface::guid_t& iid, void* out)
{
    return iface::create_object<traversal_context_t>(outer, iid, out, graph);
}

// Both parts get the same controller as their outer object, so a query on one can reach the other.
// They are asked for i_unknown_t because creation under an outer object is refused for other
// interfaces. If the viewport fails, the traversal is not attempted.
bool context_parts_t::make(iface::i_unknown_t* controller, const iface::iptr<i_graph_t>& graph,
                           const std::array<std::int32_t, 2>& size, const std::array<float, 2>& extent,
                           const matrix3f& view, const matrix3f& window)
{
    const iface::iptr<iface::i_unknown_t> outer(controller);
    return viewport_context_t::create(outer, size, extent, view, window, iface::i_unknown_t::iid, viewport.slot()) &&
           traversal_context_t::create(outer, graph, iface::i_unknown_t::iid, traversal.slot());
}

bool context_parts_t::query(const iface::guid_t& iid, void* out) const
{
    return (viewport && viewport->query_interface(iid, out)) || (traversal && traversal->query_interface(iid, out));
}

namespace {
// Makes a draw or pick context: the parts inside it, then the query; the object goes when either fails.
template <class Outer, class Fill>
bool create_with_parts(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out,
                       Outer* made, const Fill& make_parts)
{
    // The reference has to be taken before the parts are made. make_parts takes and drops a
    // counted reference to the controller, and when that is this same object the drop would
    // otherwise bring the count to zero and destroy it half built.
    iface::iptr<iface::i_unknown_t> hold(made);
    if (!make_parts(made))
        return false;
    return hold->query_interface(iid, out);
}
} // namespace

// Releases the parts while the other members still exist. Left to member destruction they would go
// after names_, which is declared later.
pick_context_imp_t::~pick_context_imp_t()
{
    parts.traversal.reset();
    parts.viewport.reset();
}

void pick_context_imp_t::register_name(unsigned name, const iface::iptr<i_pickable_t>& object)
{
    // Names run from 0, so next_name_ is the first one not yet handed out. After three calls of
    // next_name, names 0 to 2 are accepted and 3 is refused.
    if (name >= next_name_)
        return;
    // The name is widened before 1 is added, so the sum cannot wrap in 32 bits. Slots skipped by
    // the growth hold null, which picked_objects passes over.
    if (name >= names_.size())
        names_.resize(std::size_t(name) + 1);
    names_[name] = object;
}

bool pick_context_t::query_interface(const iface::guid_t& iid, void* out)
{
    return outer_t::query_interface(iid, out) || imp().parts.query(iid, out);
}

bool pick_context_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_graph_t>& graph,
                            const std::array<std::int32_t, 2>& size, const std::array<float, 2>& extent,
                            const matrix3f& view, const matrix3f& window, const iface::guid_t& iid, void* out)
{
    // The usual aggregation rule: a creator that passes an outer object must ask for i_unknown_t,
    // since the other interfaces hand their queries on to the outer object. Checked before
    // anything is allocated.
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    return create_with_parts(outer, iid, out, new pick_context_t(outer.get()), [&](pick_context_t* made) {
        return made->imp().parts.make(made->imp().controller(), graph, size, extent, view, window);
    });
}

draw_context_imp_t::draw_context_imp_t(iface::i_unknown_t* controller, iface::iptr<i_graph_manager_t> manager,
                                       item_set selection, item_set highlighted, draw_resources_t resources)
    : inner_t(controller), manager_(std::move(manager)), selection_(std::move(selection)),
      highlighted_(std::move(highlighted)), resources_(std::move(resources))
{
    // The icon list is fetched once per context and passed back to the manager with each
    // icon_index call. Without a manager it stays null and icon_texture returns 0 before using it.
    if (manager_)
        icon_list_ = manager_->icon_list();
}

draw_context_imp_t::~draw_context_imp_t()
{
    parts.traversal.reset();
    parts.viewport.reset();
}

const std::array<unsigned, 4>& draw_context_imp_t::textures()
{
    // Static, so the returned reference stays valid after the call. Callers can index it without a
    // check, and name 0 is GL's default texture.
    static const std::array<unsigned, 4> none{0, 0, 0, 0};
    return resources_.textures ? *resources_.textures : none;
}

int draw_context_imp_t::icon_texture(const iface::iptr<i_item_t>& item)
{
    if (!manager_ || !resources_.icon_textures)
        return 0;
    const int index = manager_->icon_index(icon_list_, item);
    if (index < 0 || static_cast<std::size_t>(index) >= resources_.icon_textures->size())
        return 0;
    return static_cast<int>((*resources_.icon_textures)[static_cast<std::size_t>(index)]);
}

bool draw_context_t::query_interface(const iface::guid_t& iid, void* out)
{
    // The manager is a separate object, not a part of this aggregate, so it is answered here with
    // its own pointer ahead of the usual lookup.
    if (iid == i_graph_manager_t::iid) {
        iface::release_slot(out);
        i_graph_manager_t* manager = imp().manager().get();
        if (!manager)
            return false;
        // The caller receives a counted pointer and releases it, so the reference is added before
        // the pointer is handed out.
        manager->add_ref();
        *static_cast<i_graph_manager_t**>(out) = manager;
        return true;
    }
    return outer_t::query_interface(iid, out) || imp().parts.query(iid, out);
}

bool draw_context_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_graph_manager_t>& manager,
                            const iface::iptr<i_graph_t>& graph, const item_set& selection,
                            const item_set& highlighted, const std::array<std::int32_t, 2>& size,
                            const std::array<float, 2>& extent, const matrix3f& view, const matrix3f& window,
                            const draw_resources_t& resources, const iface::guid_t& iid, void* out)
{
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    auto* made = new draw_context_t(outer.get(), manager, selection, highlighted, resources);
    return create_with_parts(outer, iid, out, made, [&](draw_context_t* context) {
        return context->imp().parts.make(context->imp().controller(), graph, size, extent, view, window);
    });
}

std::vector<iface::iptr<i_pickable_t>> picked_objects(const std::uint32_t* buffer, std::size_t words, int hits,
                                                      const pick_name_map& names)
{
    std::vector<iface::iptr<i_pickable_t>> result;
    // A record takes at least three words, so words / 3 caps the reservation whatever hits claims:
    // nine words reserve at most three places.
    result.reserve(hits > 0 ? std::min<std::size_t>(std::size_t(hits), words / 3) : 0);
    std::size_t at = 0;
    for (int hit = 0; hit < hits && at < words; ++hit) {
        // a record is its name count, two depths and the names
        const std::uint32_t count = buffer[at];
        // Comparing against what remains avoids a sum that could wrap for a huge count. The test
        // for three words must come first, or words - at - 3 would itself wrap. With 5 words and a
        // count of 3 at position 0, 3 > 2 ends the reading.
        if (words - at < 3 || count > words - at - 3)
            break;
        const std::size_t first_name = at + 3;
        if (count > 0) {
            // GL writes the name stack from the bottom up, so the last name of a record is the
            // innermost.
            const std::uint32_t name = buffer[first_name + count - 1];
            if (name < names.size() && names[name])
                result.push_back(names[name]);
        }
        // Also reached for a record without names, which moves the position on by its three header
        // words.
        at = first_name + count;
    }
    return result;
}

void drop_repeated_objects(std::vector<iface::iptr<i_pickable_t>>& objects)
{
    std::vector<i_pickable_t*> sorted;
    sorted.reserve(objects.size());
    for (const auto& object : objects)
        sorted.push_back(object.get());
    std::sort(sorted.begin(), sorted.end());
    // In sorted order equal pointers are neighbours, so finding no equal pair proves there is no
    // repeat, and the list is left untouched.
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end())
        return;
    // insert reports false for a pointer already present, which marks the later copies for
    // removal: b, a, b, c becomes b, a, c. The set is captured by reference so that copies of the
    // predicate share it.
    std::unordered_set<i_pickable_t*> seen;
    seen.reserve(objects.size());
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [&](const iface::iptr<i_pickable_t>& object) { return !seen.insert(object.get()).second; }),
                  objects.end());
}

} // namespace GraphEditor
