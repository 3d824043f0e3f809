// How a node asks for thumbnails. A node class offers them by answering api::i_image_preview_t and
// api::i_preview_finished_t: it forwards their calls, with its own identity, to the engine core's preview
// manager, and reports every invalidation to the manager so that its thumbnails render again after the edit.
// A class derives from
//     previewable_node_t<Class, Interfaces...>
// instead of node_t<Class, Interfaces...> (and inherits its constructors under that name); a class that
// overrides `invalidate` itself calls previewable_node_t's. The manager itself lives with the renderers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "core/api/image_preview.h"
#include "core/framework/core.h"
#include "core/framework/node.h"

namespace quorvel {

// Thumbnails are small pictures: a request or a stored thumbnail beyond these bounds is refused before
// anything is allocated for it.
constexpr std::int32_t max_preview_side = 4096;
constexpr std::int64_t max_preview_pixels = std::int64_t(1) << 22;

// Whether (width, height) is a thumbnail size the manager accepts.
inline bool is_preview_size(std::int32_t width, std::int32_t height)
{
    return width > 0 && height > 0 && width <= max_preview_side && height <= max_preview_side &&
           std::int64_t(width) * height <= max_preview_pixels;
}

// The preview manager lives with the renderers, above this folder: its source announces, while the library
// loads, how the engine core's one manager is made, and the core's first initialisation makes it so. The
// budget is the work items a pass gets once no request is recent.
using preview_manager_maker_t = iface::iptr<i_preview_manager_t> (*)(std::uint64_t idle_thread_budget);
struct preview_manager_announcement_t {
    explicit preview_manager_announcement_t(preview_manager_maker_t maker);
};

namespace preview_forwarding {

// The call holds a reference on the manager, so that a core shutting down meanwhile cannot free it.
inline std::uint32_t request_preview(iface::i_unknown_t* node, const std::int32_t* size,
                                     const preview_callback_t& callback)
{
    iface::iptr<i_preview_manager_t> manager = core().preview_manager();
    if (!manager)
        throw std::runtime_error("thumbnails need an initialised engine core");
    return manager->request_preview(node, size, callback);
}

inline void cancel_preview(const std::uint32_t& id)
{
    if (iface::iptr<i_preview_manager_t> manager = core().preview_manager())
        manager->cancel_preview(id);
}

// Finished: the manager lists the entry among the node's finished thumbnails. Its bookkeeping after a pass,
// the deliveries and the entry's end, happens under the lock that this call takes as well.
inline bool preview_finished(iface::i_unknown_t* node, const std::int32_t* size)
{
    iface::iptr<i_preview_manager_t> manager = core().preview_manager();
    if (!manager || !size)
        return false;
    std::vector<preview_image_t> finished;
    manager->get_previews(node, finished);
    return std::any_of(finished.begin(), finished.end(), [size](const preview_image_t& image) {
        return image.width == size[0] && image.height == size[1];
    });
}

inline void node_changed(iface::i_unknown_t* node)
{
    if (iface::iptr<i_preview_manager_t> manager = core().preview_manager())
        manager->node_changed(node);
}

} // namespace preview_forwarding

template <class Class, class... Interfaces>
class previewable_node_t
    : public node_t<Class, Interfaces..., api::i_image_preview_t, api::i_preview_finished_t> {
    using base_t = node_t<Class, Interfaces..., api::i_image_preview_t, api::i_preview_finished_t>;

public:
    using base_t::base_t;

    // Answered but not listed: the classes' "supported_interfaces", which the application's menus and plug
    // checks read, keep the ids they always had.
    static iface::guid_set answered_interfaces()
    {
        iface::guid_set answered = base_t::answered_interfaces();
        answered.erase(api::i_preview_finished_t::iid);
        return answered;
    }

    std::uint32_t request_preview(const std::int32_t* size, const preview_callback_t& callback) override
    {
        return preview_forwarding::request_preview(this->identity(), size, callback);
    }
    void cancel_preview(const std::uint32_t& id) override { preview_forwarding::cancel_preview(id); }
    bool preview_finished(const std::int32_t* size) override
    {
        return preview_forwarding::preview_finished(this->identity(), size);
    }
    void invalidate() override
    {
        preview_forwarding::node_changed(this->identity());
        node_imp_t::invalidate();
    }
};

} // namespace quorvel
