// The frame of every texture node, written once: borrowed pointers to the interfaces of the nodes on its
// plugs, taken during update, with the plug's default standing in for a source that lacks an interface;
// the makers of the textures' default sources; and the plug metadata the textures share.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/api/image_texture.h"
#include "core/framework/class_table.h"
#include "core/framework/core_object.h"
#include "core/framework/node.h"
#include "core/framework/preview_requests.h"
#include "core/values/evaluation.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/mapping.h"
#include "core/values/mapping_3d.h"
#include "core/values/rgb_color.h"
#include "core/values/uv_mapping.h"

namespace quorvel {

// The documentation links of the texture classes.
namespace texture_refs {
inline const std::string fractional_brownian_motion = "http://en.wikipedia.org/wiki/Fractional_Brownian_motion";
inline const std::string perlin_noise = "http://en.wikipedia.org/wiki/Perlin_noise";
inline const std::string texture_mapping = "http://en.wikipedia.org/wiki/Texture_mapping";
inline const std::string procedural_texture = "http://en.wikipedia.org/wiki/Procedural_texture";
} // namespace texture_refs

// Default sources: each call makes a new node with the maker's own defaults.
inline std::function<iface::iptr<api::i_node1_t>()> default_mapping_3d()
{
    return [] {
        iface::iptr<api::i_node1_t> node;
        mapping_3d_t::create(nullptr, api::i_node1_t::iid, node.slot());
        return node;
    };
}
inline std::function<iface::iptr<api::i_node1_t>()> default_uv_mapping()
{
    return [] {
        iface::iptr<api::i_node1_t> node;
        uv_mapping_t::create(nullptr, api::i_node1_t::iid, node.slot());
        return node;
    };
}

// Plug information: "ui-name" (left out when null) and "desc", and the slider keys of a number input.
iface::any_map texture_plug_info(const char* ui_name, const char* desc);
iface::any_map texture_slider_info(const char* ui_name, const char* desc, float min, float max, float slider_min,
                                   float slider_max);

// The static data of a texture class: names from its row of the class table, the interfaces its node
// answers, its texts and its plugs.
template <class Imp>
node_class_description_t texture_class_description(const iface::guid_t& clsid, std::string desc,
                                                   std::vector<std::string> refs,
                                                   std::vector<plug_declaration_t> plugs)
{
    return node_class_description_t{clsid, node_class_info(clsid, Imp::answered_interfaces()), std::move(desc),
                                    std::move(refs), std::move(plugs)};
}

// The inner object of a texture node over `Base`: node_t<Class, Interfaces...>, or previewable_node_t for
// the textures that have thumbnails (they forward their thumbnail calls and every invalidation to the
// preview manager). `Class` derives from it as node_t asks.
template <class Class, class Base>
class texture_node_t : public Base {
public:
    using Base::Base;

protected:
    // The first source of `plug` as I, held without a reference (the connection keeps the source alive).
    // The node body restores connections without the accepted-interface test, so a source that does not
    // offer everything the plug accepts reads as the plug's default; null only for a plug without one.
    template <class I>
    I* borrow(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context)
    {
        if (!plug->connections().empty() && fits(*plug, **plug->connections().begin()))
            if (I* found = iface::query<I>(*plug->connections().begin()).get())
                return found;
        return stand_in<I>(plug, context);
    }

    static bool fits(const api::i_plug1_t& plug, const api::i_node1_t& source)
    {
        const iface::guid_set& supported = source.supported_interfaces();
        for (const iface::guid_t& id : plug.accepted_interfaces())
            if (supported.count(id) == 0)
                return false;
        return true;
    }

    // Only the plug's own source as I, or null.
    template <class I>
    static I* connected_as(const iface::iptr<api::i_plug1_t>& plug)
    {
        return plug->connections().empty() ? nullptr : iface::query<I>(*plug->connections().begin()).get();
    }

    // The plug's default, made once per plug and kept by the node, as I.
    template <class I>
    I* stand_in(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t context)
    {
        iface::iptr<api::i_node1_t>& held = stand_ins_[plug->index()];
        if (!held) {
            held = Class::class_data().default_source(plug);
            if (!held)
                return nullptr;
            held->update(context, false);
        }
        return iface::query<I>(held).get();
    }

private:
    std::map<std::int32_t, iface::iptr<api::i_node1_t>> stand_ins_;
};

} // namespace quorvel
