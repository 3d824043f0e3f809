// What an item needs from the canvas for one paint or one pick: the viewport (size and transforms), the
// traversal (shown graph and depth), and for a paint the selection, highlight, font and textures, or for a
// pick the table of selection names. Each lives for one paint or one pick.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/GraphEditor/interfaces.h"
#include "object_model/object.h"

namespace GraphEditor {

class viewport_context_imp_t : public iface::inner_t<i_viewport_context_t> {
public:
    viewport_context_imp_t(iface::i_unknown_t* controller, const std::array<std::int32_t, 2>& size,
                           const std::array<float, 2>& extent, const matrix3f& view, const matrix3f& window);

    std::array<std::int32_t, 2> size() override { return size_; }
    vector2f window_to_graph(const pixel2i& pixel) override;
    matrix3f transform() override { return transform_; }
    std::array<float, 2> scale() override { return scale_; }
    box2f visible_box() override { return visible_; }

private:
    std::array<std::int32_t, 2> size_;
    [[maybe_unused]] std::array<float, 2> extent_; // kept as the canvas gives it; no operation reads it
    matrix3f view_;
    matrix3f window_;
    matrix3f transform_;
    matrix3f inverse_transform_;
    std::array<float, 2> scale_;
    box2f visible_;
};

class viewport_context_t final : public iface::outer_t<viewport_context_imp_t> {
public:
    using outer_t::outer_t;
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const std::array<std::int32_t, 2>& size,
                       const std::array<float, 2>& extent, const matrix3f& view, const matrix3f& window,
                       const iface::guid_t& iid, void* out);
};

class traversal_context_imp_t : public iface::inner_t<i_traversal_context_t> {
public:
    traversal_context_imp_t(iface::i_unknown_t* controller, iface::iptr<i_graph_t> graph)
        : inner_t(controller), graph_(std::move(graph))
    {
    }

    iface::iptr<i_graph_t>& graph() override { return graph_; }
    int depth() override { return depth_; }
    void enter() override { ++depth_; }
    void leave() override { --depth_; }

private:
    iface::iptr<i_graph_t> graph_;
    int depth_ = 0;
};

class traversal_context_t final : public iface::outer_t<traversal_context_imp_t> {
public:
    using outer_t::outer_t;
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_graph_t>& graph,
                       const iface::guid_t& iid, void* out);
};

// The viewport and traversal parts of a draw or pick context, which answer what the context does not.
struct context_parts_t {
    iface::iptr<iface::i_unknown_t> viewport;
    iface::iptr<iface::i_unknown_t> traversal;

    bool make(iface::i_unknown_t* controller, const iface::iptr<i_graph_t>& graph,
              const std::array<std::int32_t, 2>& size, const std::array<float, 2>& extent, const matrix3f& view,
              const matrix3f& window);
    bool query(const iface::guid_t& iid, void* out) const;
};

class pick_context_imp_t : public iface::inner_t<i_pick_context_t> {
public:
    using inner_t::inner_t;
    ~pick_context_imp_t() override;

    unsigned next_name() override { return next_name_++; }
    // A name never handed out is not kept: it would stand for nothing drawn, and an arbitrary one would size
    // the table.
    void register_name(unsigned name, const iface::iptr<i_pickable_t>& object) override;
    const pick_name_map& name_map() override { return names_; }

    context_parts_t parts;

private:
    std::uint32_t next_name_ = 0;
    pick_name_map names_;
};

class pick_context_t final : public iface::outer_t<pick_context_imp_t> {
public:
    using outer_t::outer_t;
    bool query_interface(const iface::guid_t& iid, void* out) override;
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_graph_t>& graph,
                       const std::array<std::int32_t, 2>& size, const std::array<float, 2>& extent,
                       const matrix3f& view, const matrix3f& window, const iface::guid_t& iid, void* out);
};

// What a paint lends to the draw context: the canvas owns the textures and outlives the context.
struct draw_resources_t {
    std::shared_ptr<glfont::font_t> font;
    const std::array<unsigned, 4>* textures = nullptr;
    const std::vector<unsigned>* icon_textures = nullptr;
};

class draw_context_imp_t : public iface::inner_t<i_draw_context_t> {
public:
    draw_context_imp_t(iface::i_unknown_t* controller, iface::iptr<i_graph_manager_t> manager, item_set selection,
                       item_set highlighted, draw_resources_t resources);
    ~draw_context_imp_t() override;

    const item_set& selection() override { return selection_; }
    const item_set& highlighted() override { return highlighted_; }
    std::shared_ptr<glfont::font_t> font() override { return resources_.font; }
    const std::array<unsigned, 4>& textures() override;
    // The GL texture of the item's icon; 0 when the manager gives no icon the canvas has a texture for.
    int icon_texture(const iface::iptr<i_item_t>& item) override;

    const iface::iptr<i_graph_manager_t>& manager() const { return manager_; }
    context_parts_t parts;

private:
    iface::iptr<i_graph_manager_t> manager_;
    item_set selection_;
    item_set highlighted_;
    draw_resources_t resources_;
    icon_list_t* icon_list_ = nullptr;
};

class draw_context_t final : public iface::outer_t<draw_context_imp_t> {
public:
    using outer_t::outer_t;
    bool query_interface(const iface::guid_t& iid, void* out) override;
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::iptr<i_graph_manager_t>& manager,
                       const iface::iptr<i_graph_t>& graph, const item_set& selection, const item_set& highlighted,
                       const std::array<std::int32_t, 2>& size, const std::array<float, 2>& extent,
                       const matrix3f& view, const matrix3f& window, const draw_resources_t& resources,
                       const iface::guid_t& iid, void* out);
};

// The items of a selection pass's hit records: for each record (name count, two depths, names) the object
// registered under its innermost name. `hits` is what leaving select mode returned; negative (an overflow)
// yields nothing. Records running past `words` are not read.
std::vector<iface::iptr<i_pickable_t>> picked_objects(const std::uint32_t* buffer, std::size_t words, int hits,
                                                      const pick_name_map& names);

// Leaves out the repeats of an object (one registered under several names), keeping the first of each in its
// place. Most passes have none: a sorted copy of the pointers tells that before any set is built.
void drop_repeated_objects(std::vector<iface::iptr<i_pickable_t>>& objects);

} // namespace GraphEditor
