// GenericMaterial: class data, plug defaults, the material interface and the thumbnail block.
#include "core/scattering/generic_material.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/api/ids.h"
#include "core/framework/allocation.h"
#include "core/framework/class_table.h"
#include "core/framework/core.h"
#include "core/framework/node_class.h"
#include "core/lights/emission.h"
#include "core/media/medium.h"
#include "core/media/vacuum_medium.h"
#include "core/scattering/null_displacement.h"
#include "core/scattering/obj_scattering.h"
#include "core/scattering/scattering_node.h"
#include "core/scattering/single_bsdf.h"
#include "core/scattering/straight_transmission.h"
#include "core/lights/null_emission.h"
#include "core/lights/omni_emission.h"
#include "core/values/bool.h"
#include "core/values/float.h"
#include "core/values/int.h"

namespace quorvel {

namespace {

using make_function_t = bool (*)(const iface::iptr<iface::i_unknown_t>&, const iface::guid_t&, void*);

// The default source that `make` makes, as the declaration of a plug takes it.
std::function<iface::iptr<api::i_node1_t>()> made_by(make_function_t make)
{
    // Only the function pointer is captured, by value, so the closure may outlive this call. The
    // node is made when the closure runs, not when the plug is declared.
    return [make] {
        iface::iptr<api::i_node1_t> node;
        make(nullptr, api::i_node1_t::iid, node.slot());
        return node;
    };
}

// Pixels are read this many at a time, so that a stored size costs at most one chunk beyond the bytes the
// stream really holds.
constexpr std::int64_t chunk_pixels = 1 << 14;

// Room for three floats per pixel, aligned to 16 bytes. A count of 0 is raised to 1, so an empty
// thumbnail still asks for 12 bytes and not for none. The memory comes from aligned_allocate, so
// the pointer has to carry aligned_free as its deleter.
std::shared_ptr<float> aligned_pixels(std::int64_t pixel_count)
{
    const std::size_t bytes = static_cast<std::size_t>(std::max<std::int64_t>(pixel_count, 1)) * 3 * sizeof(float);
    return std::shared_ptr<float>(static_cast<float*>(aligned_allocate(bytes, 16)), aligned_free);
}

} // namespace

const node_class_data_t& generic_material_imp_t::class_data()
{
    // Built on the first call and shared by all later ones. The entries use the indices of
    // plug_index_t, by which on_plug_update later tells the plugs apart, so the enum, this table
    // and that switch have to change together.
    static const node_class_data_t data(node_class_description_t{
        api::clsids::GenericMaterial,
        node_class_info(api::clsids::GenericMaterial, {api::iids::i_node1_t, api::iids::i_material_t, iids::i_material_t,
                                                       api::iids::i_image_preview_t, iface::i_serializable_t::iid}),
        "Implements a generic, highly customizable material.",
        {},
        {
            {scattering_plug, "scattering", {iids::i_surface_scattering_t}, false, made_by(&obj_t::create),
             scattering_plug_info("Scattering",
                       "How light is scattered when hitting the material surface, for example glossy, diffuse, etc.")},
            {displacement_plug, "displacement", {iids::i_surface_displacement_t}, false,
             made_by(&null_displacement_t::create),
             scattering_plug_info("Displacement", "Surface perturbation, for example bumps and wrinkles (i.e. Normal Mapping).")},
            {area_emission_plug, "area_emission", {iids::i_surface_area_emission_t}, false,
             made_by(&make_null_emission_node),
             scattering_plug_info("Area Emission", "For emissive materials, how light is emitted on each point on the surface.")},
            {directional_emission_plug, "directional_emission", {iids::i_surface_directional_emission_t}, false,
             made_by(&make_omni_emission_node),
             scattering_plug_info("Directional Emission", "For emissive materials, which directions light is emitted to for "
                                               "every emission point on the surface.")},
            {medium_plug, "medium", {iids::i_medium_t}, false, made_by(&make_vacuum_medium_node),
             scattering_plug_info("Medium", "The medium contained inside the surface this material is applied to.")},
            {visible_plug, "visible", {iids::i_bool_t}, false, bool_t::default_source(true),
             scattering_plug_info("Visible", "Whether the material is visible or not.")},
        }});
    return data;
}

iface::iptr<api::i_node1_t> generic_material_imp_t::default_value(const iface::iptr<api::i_plug1_t>& plug)
{
    const std::int32_t index = plug->index();
    // Plugs 6 to 8 get an Integer 0, which on_plug_update turns into a count of 1 << 0 = 1. Plugs
    // 9 to 16 get a Float 1, and everything else falls through to the base class.
    if (index >= first_count_plug && index <= first_count_plug + 2)
        return int_t::default_source(0)();
    if (index > first_count_plug + 2 && index <= last_stored_plug)
        return float_t::default_source(1.0f)();
    return node_t::default_value(plug);
}

// Keeps the source of each plug as a plain pointer, so that the accessors and create_bsdf read a
// member and need no plug lookup. A pointer may be null, which is why its users test it first.
void generic_material_imp_t::on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t)
{
    const std::int32_t index = plug->index();
    switch (index) {
    case scattering_plug:
        scattering_ = source_as<i_surface_scattering_t>(index);
        return;
    case displacement_plug:
        displacement_ = source_as<i_surface_displacement_t>(index);
        return;
    case area_emission_plug:
        area_emission_ = source_as<i_surface_area_emission_t>(index);
        return;
    case directional_emission_plug:
        directional_emission_ = source_as<i_surface_directional_emission_t>(index);
        return;
    case medium_plug:
        medium_ = source_as<i_medium_t>(index);
        return;
    case visible_plug: {
        const i_bool_t* visible = source_as<i_bool_t>(index);
        // A plug without a usable source counts as visible; only a source that says false hides
        // the material.
        visible_ = !visible || visible->value();
        return;
    }
    // The count plugs have no enumerator, so they leave the switch here and are matched by range
    // below. Plugs 9 to 16 match neither and change nothing.
    default:
        break;
    }
    if (index >= first_count_plug && index <= first_count_plug + 2) {
        const i_int_t* count = source_as<i_int_t>(index);
        const std::int32_t limit = index == first_count_plug + 2 ? 8 : 10;
        // The plug holds an exponent, and the clamp keeps the shift in range. Without a source it
        // is 0, giving 1; -3 also gives 1; 12 gives 1 << 10 = 1024 on the first two plugs and 1 <<
        // 8 = 256 on the third.
        const std::int32_t power = std::min(std::max(count ? count->value() : 0, 0), limit);
        settings_.counts[index - first_count_plug] = std::int32_t(1) << power;
    }
}

// Derives the flags from visible_ and area_emission_, so it relies on on_plug_update having
// refreshed both.
void generic_material_imp_t::on_update(update_context_t)
{
    if (!visible_) {
        // Clears the emission flag as well: an invisible material is not flagged as emitting, even
        // if its area emission has light to give.
        material_flags_ = 0;
        return;
    }
    material_flags_ = material_visible | (area_emission_ && area_emission_->emits() ? material_emits : 0u);
}

float generic_material_imp_t::emission_weight(const wavelength_quadrature_t& quadrature) const
{
    return area_emission_ ? area_emission_->emitted_power(quadrature) : 0.0f;
}

bsdf_t* generic_material_imp_t::create_bsdf(const ray_t& ray, const surface_hit_t& hit, render_context_t& context) const
{
    // The same condition decides may_pass_straight in the header. If one changes the other must
    // follow, or a surface that passes paths straight would not be announced as such.
    if (visible_ && scattering_)
        return scattering_->create_bsdf(ray, hit, context);
    // an invisible surface lets every path through unchanged
    straight_transmission_t through;
    through.flags = straight_transmission_t::default_flags;
    // A transmittance of 1 in every lane leaves the light carried by a path unscaled.
    through.transmittance = spectral_value_t(1.0f);
    return make_bsdf<single_bsdf<straight_transmission_t>>(context, hit, through);
}

std::vector<thumbnail_t> generic_material_imp_t::thumbnails() const
{
    const iface::iptr<i_preview_manager_t>& manager = core().preview_manager();
    // The returned vector is a copy, but its entries share their pixel buffers with the held ones.
    if (!manager)
        return held_thumbnails_;
    std::vector<preview_image_t> images;
    manager->get_previews(identity(), images);
    std::vector<thumbnail_t> thumbnails;
    // The list is local, so each image can give up its pixel pointer; no pixels are copied.
    for (preview_image_t& image : images)
        thumbnails.push_back(thumbnail_t{image.width, image.height, std::move(image.image)});
    return thumbnails;
}

void generic_material_imp_t::set_thumbnails(std::vector<thumbnail_t> thumbnails)
{
    const iface::iptr<i_preview_manager_t>& manager = core().preview_manager();
    if (!manager) {
        held_thumbnails_ = std::move(thumbnails);
        return;
    }
    // The manager's image type takes a pointer to mutable floats, so the const is cast away below.
    // Both sides then share one buffer, and writing through either pointer would change the
    // other's picture.
    std::vector<preview_image_t> images;
    // an empty thumbnail (a stored size of 0) has nothing to show and is not handed on
    for (const thumbnail_t& thumbnail : thumbnails)
        if (thumbnail.width > 0 && thumbnail.height > 0)
            images.push_back(preview_image_t{thumbnail.width, thumbnail.height,
                                             std::const_pointer_cast<float>(thumbnail.pixels)});
    manager->set_previews(identity(), images);
}

void generic_material_imp_t::write_fields(const iface::iptr<iface::i_serializer_t>& serializer)
{
    // The list is fetched once, so the count written first matches the records that follow.
    const std::vector<thumbnail_t> thumbnails = this->thumbnails();
    iface::write_value(serializer, static_cast<std::int32_t>(thumbnails.size()));
    for (const thumbnail_t& thumbnail : thumbnails) {
        // Eight bytes that read_fields reads and drops; leaving them out would shift every field
        // after them.
        iface::write_value(serializer, std::uint64_t(0));
        iface::write_value(serializer, thumbnail.width);
        iface::write_value(serializer, thumbnail.height);
        // The cast comes first, so the whole product is computed as size_t. A 2 x 2 thumbnail has
        // 12 floats, 48 bytes; an empty one is written as its header alone, and the reader then
        // expects no pixels.
        const std::size_t floats = static_cast<std::size_t>(thumbnail.width) * thumbnail.height * 3;
        if (floats)
            serializer->write(thumbnail.pixels.get(), floats * sizeof(float));
    }
}

// Reads what write_fields wrote, in the same order. Everything goes into a local list first, and a
// value out of bounds throws before that list replaces the current thumbnails.
void generic_material_imp_t::read_fields(const iface::iptr<iface::i_serializer_t>& serializer,
                                         std::uint32_t node_version)
{
    // what the displacement plug accepts is the class's, whatever the stream says
    if (iface::iptr<api::i_plug1_t> plug = plug_at(displacement_plug))
        plug->set_accepted_interfaces({iids::i_surface_displacement_t});
    // Older bodies end before the block, so reading on would take bytes that are not part of it.
    // The displacement plug is handled before this return because those bodies need it too.
    if (node_version < thumbnail_version)
        return;
    const auto count = iface::read_value<std::int32_t>(serializer);
    // Checked before the reserve below, so a damaged count cannot ask for a huge or negative
    // capacity.
    if (count < 0 || count > max_stored_thumbnails)
        throw std::runtime_error("stored thumbnail count " + std::to_string(count) + " outside [0, " +
                                 std::to_string(max_stored_thumbnails) + "]");
    std::vector<thumbnail_t> read;
    read.reserve(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) {
        iface::read_value<std::uint64_t>(serializer);
        thumbnail_t thumbnail;
        thumbnail.width = iface::read_value<std::int32_t>(serializer);
        thumbnail.height = iface::read_value<std::int32_t>(serializer);
        // Negative sides are refused on their own, since two of them would multiply to a positive
        // area. The product is taken in 64 bits, so it cannot wrap around and slip under the pixel
        // bound.
        if (thumbnail.width < 0 || thumbnail.height < 0 || thumbnail.width > max_thumbnail_side ||
            thumbnail.height > max_thumbnail_side ||
            std::int64_t(thumbnail.width) * thumbnail.height > max_thumbnail_pixels)
            throw std::runtime_error("stored thumbnail size " + std::to_string(thumbnail.width) + " x " +
                                     std::to_string(thumbnail.height) + " outside the bounds of a thumbnail");
        const std::int64_t pixels = std::int64_t(thumbnail.width) * thumbnail.height;
        // grown chunk by chunk: a size the stream cannot back ends the read before it is allocated
        std::vector<float> staging;
        // A 100 x 200 thumbnail has 20000 pixels and takes two rounds, of 16384 and 3616, with
        // staging growing to 49152 and then 60000 floats. With 0 pixels the loop does not run.
        for (std::int64_t done = 0; done < pixels;) {
            const std::int64_t n = std::min(chunk_pixels, pixels - done);
            staging.resize(static_cast<std::size_t>((done + n) * 3));
            serializer->read(staging.data() + done * 3, static_cast<std::size_t>(n) * 3 * sizeof(float));
            done += n;
        }
        // The staging vector promises no 16-byte alignment, so the finished pixels move to a
        // buffer that has it.
        std::shared_ptr<float> buffer = aligned_pixels(pixels);
        std::copy(staging.begin(), staging.end(), buffer.get());
        thumbnail.pixels = std::move(buffer);
        read.push_back(std::move(thumbnail));
    }
    // Reached only when every record was read, so a failure at the last thumbnail also leaves the
    // earlier state untouched.
    set_thumbnails(std::move(read));
}

// Names generic_material_t, the type with create(), and not generic_material_imp_t, which holds
// class_data() and the behaviour.
QUORVEL_NODE_CLASS(node_class_of<generic_material_t>());

} // namespace quorvel
