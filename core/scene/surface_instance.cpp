// SurfaceInstance: class data, registration and the defaults that every surface instance shares.
#include "core/scene/surface_instance.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"
#include "core/scene/sphere.h"
#include "core/scattering/generic_material.h"
#include "core/values/srt_transform.h"

namespace quorvel {

namespace {

// Both texts are wrapped in std::string, so the map owns its characters and holds no pointer into
// the caller's arguments.
iface::any_map plug_texts(const char* ui_name, const char* desc)
{
    iface::any_map info;
    info["ui-name"] = std::string(ui_name);
    info["desc"] = std::string(desc);
    return info;
}

// Passes no outer object, which is what lets it ask for i_node1_t at once; with an outer, only
// i_unknown_t may be asked for.
template <class Outer>
iface::iptr<api::i_node1_t> make_node()
{
    iface::iptr<api::i_node1_t> node;
    Outer::create(nullptr, api::i_node1_t::iid, node.slot());
    return node;
}

} // namespace

instance_class_data_t::instance_class_data_t(node_class_description_t description,
                                             const iface::any_map* material_plug_info, bool keep_empty_refs)
    : node_class_data_t(std::move(description)), metadata_(node_class_data_t::metadata())
{
    // The nested map is taken by reference, so the entry lands in metadata_ itself. metadata_ is
    // this object's own copy, and the base's map stays as it was.
    if (material_plug_info)
        iface::any_map_get<iface::any_map&>(metadata_, "plug_info")["material"] = *material_plug_info;
    if (keep_empty_refs && !metadata_.count("refs"))
        metadata_["refs"] = std::vector<std::string>{};
}

// surface_instance_base_imp_t::find_interface answers five of these; i_node1_t and
// i_serializable_t are left to the node base, which is asked second. An id added here needs an
// answer in one of the two.
iface::guid_set surface_instance_interfaces()
{
    return {api::i_node1_t::iid,      api::i_surface_instance_t::iid, i_surface_instance_t::iid,
            i_multi_surface_instance_t::iid, i_instance_t::iid,        i_emission_t::iid,
            iface::i_serializable_t::iid};
}

// Each call makes a new node, so two instances with nothing connected do not share a default.
iface::iptr<api::i_node1_t> make_default_geometry_node() { return make_node<sphere_t>(); }
iface::iptr<api::i_node1_t> make_default_transform_node() { return make_node<srt_transform_t>(); }
iface::iptr<api::i_node1_t> make_default_material_node() { return make_node<generic_material_t>(); }

// The index 0 must stay equal to geometry_plug, by which the node looks this plug up during an
// update.
plug_declaration_t geometry_plug_declaration()
{
    return plug_declaration_t{0, "geometry", {iids::i_surface_geometry_t}, false, make_default_geometry_node,
                              plug_texts("Geometry", "Geometric data for this instance.")};
}

// The index 1 must stay equal to transform_plug, and below first_material_plug, where the run-time
// material plugs begin.
plug_declaration_t transform_plug_declaration()
{
    return plug_declaration_t{1, "transform", {iids::i_transform_t}, false, make_default_transform_node,
                              plug_texts("Transform", "Transformation applied to the geometry.")};
}

// Only two plugs are declared, because the number of material plugs depends on the connected
// geometry. Their editor texts therefore travel through material_info into the metadata.
const instance_class_data_t& surface_instance_imp_t::class_data()
{
    static const iface::any_map material_info =
        plug_texts("Material", "The material assigned to each face group.");
    static const instance_class_data_t data(
        node_class_description_t{
            api::clsids::SurfaceInstance,
            node_class_info(api::clsids::SurfaceInstance, surface_instance_interfaces()),
            "A surface instance represents an object visible in the scene. It takes some geometry information, "
            "material assignments, and a 3d transformation. Since the geometry information, which is where most of "
            "the memory is used, comes from the \"geometry\" input, the surface instance node can be used to place "
            "multiple copies of the same objects (with different in positions and material assignments) in the "
            "scene with very little memory overhead. Just connect the same geometry node to multiple surface "
            "instances.",
            {"http://en.wikipedia.org/wiki/Geometry_instancing"},
            {geometry_plug_declaration(), transform_plug_declaration()}},
        &material_info, false);
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<surface_instance_t>());

} // namespace quorvel
