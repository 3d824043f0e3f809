// SurfaceInstance: one geometry node placed in the scene under a transform, with one "material" plug per
// face group of the geometry, added and removed as the geometry changes. The node side written here once
// also serves SurfaceInstance-Deprecated (surface_instance_deprecated.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/scene/surface_instance_base.h"

namespace quorvel {

// Class data whose metadata holds what no declared plug gives: the "plug_info" entry of the material
// plugs made at run time, and "refs" kept even when empty.
class instance_class_data_t : public node_class_data_t {
public:
    instance_class_data_t(node_class_description_t description, const iface::any_map* material_plug_info,
                          bool keep_empty_refs);
    // Hides the base's: the node is made with this map.
    const iface::any_map& metadata() const { return metadata_; }

private:
    iface::any_map metadata_;
};

// The interfaces every surface instance class lists, markers aside.
iface::guid_set surface_instance_interfaces();

// Default sources of the plugs every surface instance has.
iface::iptr<api::i_node1_t> make_default_geometry_node();
iface::iptr<api::i_node1_t> make_default_transform_node();
iface::iptr<api::i_node1_t> make_default_material_node();
// The plugs 0 ("geometry") and 1 ("transform"), with their editor texts.
plug_declaration_t geometry_plug_declaration();
plug_declaration_t transform_plug_declaration();

// The inner object of a surface instance node. `Class` derives from it and supplies
//     static const instance_class_data_t& class_data();
//     static constexpr std::int32_t first_material_plug;   (material plug of face group g: this + g)
//     static constexpr bool measures_scale;                (false keeps the instance's scale at 1)
template <class Class>
class surface_instance_node_t : public surface_instance_base_imp_t, public node_t<Class> {
    using node_base_t = node_t<Class>;

public:
    static constexpr std::int32_t geometry_plug = 0;
    static constexpr std::int32_t transform_plug = 1;

    explicit surface_instance_node_t(iface::i_unknown_t* controller)
        : surface_instance_base_imp_t(controller), node_base_t(controller)
    {
    }

    // Both bases forward to the controlling object; these make the one answer explicit.
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        return node_base_t::query_interface(iid, out);
    }
    std::int32_t add_ref() override { return node_base_t::add_ref(); }
    std::int32_t release() override { return node_base_t::release(); }
    iface::i_unknown_t* controller() const noexcept { return node_base_t::controller(); }
    void* find_interface(const iface::guid_t& iid) noexcept
    {
        if (void* found = surface_instance_base_imp_t::find_interface(iid))
            return found;
        return node_base_t::find_interface(iid);
    }

    // A new GenericMaterial for the material plug of an existing face group; the declared plugs' own
    // defaults otherwise; none past the last face group.
    iface::iptr<api::i_node1_t> default_value(const iface::iptr<api::i_plug1_t>& plug) override
    {
        if (plug) {
            const std::int64_t g = static_cast<std::int64_t>(plug->index()) - Class::first_material_plug;
            if (g >= 0 && g < static_cast<std::int64_t>(shading().face_groups.size()))
                return make_default_material_node();
        }
        return node_base_t::default_value(plug);
    }

    // The material plugs follow the geometry before the update walks the plugs: the walk reads the plug
    // map as it goes, so the plugs it must visit (new or restored ones, flagged changed) are in place
    // first and none is added or removed under it. The geometry plug's source is updated (and a default
    // connected) here for that, which the walk then finds done.
    void on_update_begin(api::i_node1_t::update_context_t context, bool) override
    {
        auto& active = this->plug_map();
        const auto found = active.find(geometry_plug);
        if (found == active.end() || !found->second->is_changed())
            return;
        const iface::iptr<api::i_plug1_t> plug = found->second;
        if (plug->connections().empty())
            if (iface::iptr<api::i_node1_t> source = this->default_value(plug)) {
                source->update(context, false);
                this->connect(plug, source);
            }
        const std::vector<iface::iptr<api::i_node1_t>> sources(plug->connections().begin(),
                                                               plug->connections().end());
        for (const auto& source : sources)
            source->update(context, false);

        const std::int32_t n = face_groups_of(this->template source_as<i_surface_geometry_t>(geometry_plug));
        const std::int32_t end = Class::first_material_plug + n;
        // surplus material plugs leave the active plugs; the node keeps them, with their connections
        active.erase(active.lower_bound(end), active.end());
        for (std::int32_t index = Class::first_material_plug; index < end; ++index) {
            if (active.count(index))
                continue;
            if (iface::iptr<api::i_plug1_t> kept = this->plug_at(index)) {
                // back with its old connection, which is read again
                kept->set_changed();
                active.emplace(index, kept);
            } else {
                active.insert(node_imp_t::add_plug(*this, index, "material", {iids::i_material_t}, false));
            }
        }
    }

    // The node base has connected a default to an unconnected plug before this runs.
    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const std::int32_t index = plug->index();
        if (index == geometry_plug) {
            auto* geometry = this->template source_as<i_surface_geometry_t>(geometry_plug);
            set_geometry(geometry, this->template source_as<i_surface_samplable_t>(geometry_plug));
            resize_face_groups(face_groups_of(geometry));
        } else if (index == transform_plug) {
            // a source that is not a transform (only a crafted stream connects one) keeps the last matrices
            if (const i_transform_t* transform = this->template source_as<i_transform_t>(transform_plug))
                if (const transform_data_t* matrices = transform->matrices())
                    set_transform(*matrices);
        } else if (index >= Class::first_material_plug) {
            set_face_group(static_cast<std::size_t>(index - Class::first_material_plug),
                           this->template source_as<i_material_t>(index));
        }
    }

    void on_update(api::i_node1_t::update_context_t) override { build_instance(Class::measures_scale); }
};

class surface_instance_imp_t final : public surface_instance_node_t<surface_instance_imp_t> {
public:
    using surface_instance_node_t::surface_instance_node_t;
    static const instance_class_data_t& class_data();

    static constexpr std::int32_t first_material_plug = 2;
    static constexpr bool measures_scale = true;
};

class surface_instance_t final : public node_object_t<surface_instance_imp_t> {
public:
    using surface_instance_imp_t = quorvel::surface_instance_imp_t;
    using core_object_t::core_object_t;

    // A new SurfaceInstance with plugs "geometry" and "transform", for callers outside the class registry.
    // With an outer object only i_unknown_t may be asked for.
    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        return create_node<surface_instance_t>(outer, iid, out);
    }
};

} // namespace quorvel
