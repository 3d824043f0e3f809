// The family's registry and its one line per class.
#include "integration/object_factory.h"

#include "integration/environment_classes.h"
#include "integration/geometry_classes.h"
#include "integration/scene_classes.h"

namespace QuorvelIntegration {

namespace {

// The fold over the comma operator makes one register_class call per type, in the order of the
// list. Each class must supply class_guid and work with the create, class_info and deserialize
// templates.
template <class... Classes>
void register_classes(iface::i_object_factory_t& registry)
{
    (registry.register_class(Classes::class_guid, create<Classes>, class_info<Classes>(), deserialize<Classes>,
                             iface::init_function()),
     ...);
}

} // namespace

void register_integration_classes(iface::i_object_factory_t& registry)
{
    register_classes<instance_t, hdri_environment_t, sun_sky_environment_t, scene_t, pinhole_camera_t,
                     orthographic_camera_t, matrix_transform_t, basic_material_t, triangle_mesh_t, image_texture_t,
                     uv_mapping_t>(registry);
}

bool object_factory_t::query_interface(const guid_t& iid, void* out)
{
    // Whatever the slot held is let go before the id is examined, so a refused id does not leave
    // the caller with an old pointer.
    iface::release_slot(out);
    if (iid == iface::i_unknown_t::iid) {
        *static_cast<iface::i_unknown_t**>(out) = this;
        add_ref();
        return true;
    }
    if (iid == iface::i_object_factory_t::iid)
        return inner_->query_interface(iid, out);
    return false;
}

std::int32_t object_factory_t::add_ref() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

std::int32_t object_factory_t::release()
{
    // Taking a reference needs no ordering, but the last release does: acquire-release makes the
    // other threads' writes visible before the delete. The count is kept in a local because the
    // member is gone after it.
    const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

const iface::any_map& object_factory_t::class_info()
{
    static const iface::any_map info =
        iface::make_class_info("qvi_object_factory", iface::interface_ids<iface::i_object_factory_t>());
    return info;
}

bool register_integration_factory(const iface::iptr<iface::i_unknown_t>& outer, const guid_t& iid, void* out)
{
    // An outer object needs the inner object's own i_unknown_t to control its lifetime, so any
    // other interface is refused at creation.
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    // The count starts at 0 and this pointer raises it to 1. It keeps the wrapper alive through
    // the steps below and deletes it on the early return.
    const iface::iptr<object_factory_t> wrapper(new object_factory_t);
    const iface::iptr<iface::i_unknown_t> controller = outer ? outer : iface::iptr<iface::i_unknown_t>(wrapper);
    if (!iface::basic_object_factory_t::create(controller, iface::i_unknown_t::iid, wrapper->inner_.slot()))
        return false;
    register_integration_classes(*iface::query<iface::i_object_factory_t>(wrapper->inner_));
    // The caller's reference is added before the local one goes; if the id is refused, the wrapper
    // dies on return.
    return wrapper->query_interface(iid, out);
}

iface::iptr<iface::i_object_factory_t> make_integration_factory()
{
    iface::iptr<iface::i_object_factory_t> registry;
    register_integration_factory(nullptr, iface::i_object_factory_t::iid, registry.slot());
    return registry;
}

} // namespace QuorvelIntegration
