// Instancer copies: construction from a source surface instance and a matrix, the interface lookup that
// hands the node id to the source, and the emissive primitives shared with the source.
#include "core/scene/instancer_instance.h"

#include <string>

namespace quorvel {

namespace {

using namespace iface::literals;

// Listed among a copy's supported interfaces; no class answers it and nothing asks for it.
constexpr iface::guid_t unanswered_copy_marker = "{448BE3AD-68C6-406b-A028-4298E7CBFCB5}"_guid;

const iface::any_map& copy_metadata()
{
    static const iface::any_map metadata = [] {
        iface::any_map map;
        map["desc"] = std::string("Instancer instance.");
        map["refs"] = std::vector<std::string>{"http://en.wikipedia.org/wiki/Geometry_instancing"};
        map["plug_info"] = iface::any_map{};
        return map;
    }();
    return metadata;
}

} // namespace

instancer_instance_imp_t::instancer_instance_imp_t(iface::i_unknown_t* controller,
                                                   quorvel::i_surface_instance_t* source,
                                                   const surface_instance_base_imp_t& source_base,
                                                   const affine_matrix_t& matrix)
    : surface_instance_base_imp_t(controller, source_base), node_imp_t(&copy_metadata(), controller), source_(source)
{
    // the inverse and normal matrix by the same estimate-and-refine steps as every transform record
    place_copy(make_transform_data(identity_affine_matrix, matrix));
}

bool instancer_instance_imp_t::query_interface(const iface::guid_t& iid, void* out)
{
    return surface_instance_base_imp_t::query_interface(iid, out);
}

std::int32_t instancer_instance_imp_t::add_ref() { return surface_instance_base_imp_t::add_ref(); }

std::int32_t instancer_instance_imp_t::release() { return surface_instance_base_imp_t::release(); }

const std::vector<light_element_t>& instancer_instance_imp_t::light_elements() const
{
    if (const iface::iptr<i_emission_t> emission = iface::query<i_emission_t>(source_))
        return emission->light_elements();
    return surface_instance_base_imp_t::light_elements();
}

const iface::guid_set& instancer_instance_imp_t::supported_interfaces() const
{
    static const iface::guid_set ids{api::i_node1_t::iid,        api::i_surface_instance_t::iid,
                                     quorvel::i_surface_instance_t::iid, i_multi_surface_instance_t::iid,
                                     i_instance_t::iid,           i_emission_t::iid,
                                     unanswered_copy_marker,      iface::i_serializable_t::iid};
    return ids;
}

bool instancer_instance_t::create(const iface::iptr<iface::i_unknown_t>& outer, i_surface_instance_t* source,
                                  const affine_matrix_t& matrix, const iface::guid_t& iid, void* out)
{
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    const auto* source_base = dynamic_cast<const surface_instance_base_imp_t*>(source);
    if (!source_base)
        return false;
    return iface::create_object<instancer_instance_t>(outer, iid, out, source, *source_base, matrix);
}

bool instancer_instance_t::query_interface(const iface::guid_t& iid, void* out)
{
    if (iid == api::i_node1_t::iid) {
        iface::release_slot(out);
        return imp().source()->query_interface(iid, out);
    }
    return core_object_t::query_interface(iid, out);
}

} // namespace quorvel
