// The material record: defaults, conductivity, label and the stored form of every version.
#include "widgets/kx/material.h"

#include "widgets/kx/archive_io.h"
#include "widgets/kx/text_codec.h"
#include "widgets/kx/text_ring.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <cstdio>
#include <stdexcept>

// Gives a heat-conduction material its defaults, answers conductivity queries, builds its label,
// compares materials and moves them through Boost binary archives. Conductivity comes from fixed
// values for two material types, otherwise from a constant vector or from curves built on demand
// out of key builders. The flag curves_dirty links these parts: load sets it, rebuild_curves
// clears it, and code that edits a conductivity builder has to call invalidate_curves before the
// next query. Saving knows one layout, the newest, while loading walks the same field order and
// skips what an older version did not hold.
BOOST_CLASS_EXPORT_IMPLEMENT(kx::heat_conduction_2d::Material)
BOOST_CLASS_EXPORT_IMPLEMENT(kx::heat_conduction_2d::stored_material_counter)

namespace kx {
namespace heat_conduction_2d {
namespace {

Material::curve_builder two_key_builder(double y)
{
    // Both keys carry the same y, so a default curve starts level: an argument of 0.5 gives the
    // keys (0, 0.5) and (10, 0.5).
    Material::curve_builder builder;
    builder.keys = {Material::curve_builder::key_t(0, y), Material::curve_builder::key_t(10, y)};
    return builder;
}

template <class Archive>
void flag(Archive& ar, const bool& value)
{
    // One helper serves both directions, so it takes a const reference for save, whose members are
    // const, and casts that away. When loading, the member behind it belongs to a non-const
    // material, so writing through the cast is allowed.
    archive::item(ar, const_cast<bool&>(value));
}

// The placeholder of a field that older versions kept; read and dropped.
constexpr double specific_heat_placeholder = 0;

} // namespace

Material::Material()
    : name(translate_text("Material")),
      conductivity_x_builder(two_key_builder(0.5)),
      conductivity_y_builder(two_key_builder(0.5)),
      volumetric_mass_builder(two_key_builder(1.0)),
      specific_thermal_capacity_builder(two_key_builder(1000.0))
{
}

void Material::rebuild_curves()
{
    // Lets the curve getters call this on each access at the cost of one test. An edited builder
    // goes unnoticed here until the flag is set.
    if (!curves_dirty)
        return;
    conductivity_x_builder.build_curve(conductivity_x_cache);
    conductivity_y_builder.build_curve(conductivity_y_cache);
    conductivity_z_builder.build_curve(conductivity_z_cache);
    // Cleared last, so a build that throws leaves the flag set and the next access builds all
    // three curves again.
    curves_dirty = false;
}

numeric::InterpolationCurve& Material::conductivity_curve_x()
{
    rebuild_curves();
    return conductivity_x_cache;
}

numeric::InterpolationCurve& Material::conductivity_curve_y()
{
    rebuild_curves();
    return conductivity_y_cache;
}

std::pair<double, double> Material::conductivity_at(double temperature)
{
    // The two fixed types are decided first, so neither the temperature nor any conductivity field
    // affects them.
    if (material_type == 2)
        return {0, 0};
    if (material_type == 4)
        return {0.035, 0.035};
    if (isotropic) {
        // An isotropic material reports x in both directions: a constant conductivity of {0.5,
        // 1.2, 0} gives (0.5, 0.5) here, but (0.5, 1.2) once isotropic is false.
        if (constant_conductivity)
            return {conductivity.x, conductivity.x};
        const double x = numeric::evaluate_curve(conductivity_curve_x(), temperature);
        return {x, x};
    }
    if (constant_conductivity)
        return {conductivity.x, conductivity.y};
    const double x = numeric::evaluate_curve(conductivity_curve_x(), temperature);
    return {x, numeric::evaluate_curve(conductivity_curve_y(), temperature)};
}

const std::wstring& Material::material_label()
{
    // Starting again from the name keeps repeated calls from appending a second suffix. The
    // returned reference is to this member, so a later call changes the text that an earlier
    // caller still refers to.
    display_name = name;
    if (material_type == 0) {
        // With non-constant conductivity this query may rebuild the curves, which is one reason
        // the method is not const.
        const auto [x, y] = conductivity_at(10);
        char text[128];
        if (isotropic)
            std::snprintf(text, sizeof text, " (%.3f)", x);
        else
            std::snprintf(text, sizeof text, " (%.3f;%.3f)", x, y);
        display_name += utf8_to_wide(text);
    }
    return display_name;
}

bool Material::stored_fields_equal(const Material& o) const
{
    auto same_map = [](const parameter_map& a, const parameter_map& b) {
        if (a.size() != b.size())
            return false;
        // The sizes are already known to match, so testing i alone also keeps j inside its map.
        // Both maps iterate in key order, so entries pair up by position.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i->first != j->first || stored_tag(i->second) != stored_tag(j->second))
                return false;
        return true;
    };
    // Leaves out volumetric_mass_builder and specific_thermal_capacity_builder because save does
    // not write them; a material can therefore pass this check after a round trip and still differ
    // under operator==.
    return material_type == o.material_type && aux_type_1 == o.aux_type_1 &&
           cavity_heat_transmission == o.cavity_heat_transmission && aux_type_2 == o.aux_type_2 && name == o.name &&
           conductivity == o.conductivity && isotropic == o.isotropic &&
           constant_conductivity == o.constant_conductivity && emissivity == o.emissivity &&
           vapourDiffusion == o.vapourDiffusion && volumetricMass == o.volumetricMass &&
           constant_volumetric_mass == o.constant_volumetric_mass && dynamicViscosity == o.dynamicViscosity &&
           gasConductivity == o.gasConductivity && specificThermalCapacity == o.specificThermalCapacity &&
           constant_specific_thermal_capacity == o.constant_specific_thermal_capacity && color == o.color &&
           textureLibraryID == o.textureLibraryID && textureID == o.textureID && textureSize == o.textureSize &&
           thickness == o.thickness && layer_thickness == o.layer_thickness && jamb_height == o.jamb_height &&
           opacity == o.opacity && notes == o.notes && same_map(additional_parameters, o.additional_parameters) &&
           gas_mixture == o.gas_mixture && gas_mixture_algorithm == o.gas_mixture_algorithm &&
           gas_mixture_algorithm_temp == o.gas_mixture_algorithm_temp && u_factor_surface == o.u_factor_surface &&
           mask == o.mask && conductivity_x_builder == o.conductivity_x_builder &&
           conductivity_y_builder == o.conductivity_y_builder && conductivity_z_builder == o.conductivity_z_builder;
}

bool Material::operator==(const Material& o) const
{
    // Unlike stored_fields_equal, this includes the mass and capacity builders and ignores
    // additional_parameters. Caches and curves_dirty stay out, so asking a material for a curve
    // does not make it unequal to its copy.
    return material_type == o.material_type && aux_type_1 == o.aux_type_1 &&
           cavity_heat_transmission == o.cavity_heat_transmission && aux_type_2 == o.aux_type_2 && name == o.name &&
           conductivity == o.conductivity && conductivity_x_builder == o.conductivity_x_builder &&
           conductivity_y_builder == o.conductivity_y_builder && conductivity_z_builder == o.conductivity_z_builder &&
           isotropic == o.isotropic && constant_conductivity == o.constant_conductivity &&
           emissivity == o.emissivity && vapourDiffusion == o.vapourDiffusion && volumetricMass == o.volumetricMass &&
           volumetric_mass_builder == o.volumetric_mass_builder &&
           constant_volumetric_mass == o.constant_volumetric_mass && dynamicViscosity == o.dynamicViscosity &&
           gasConductivity == o.gasConductivity && specificThermalCapacity == o.specificThermalCapacity &&
           specific_thermal_capacity_builder == o.specific_thermal_capacity_builder &&
           constant_specific_thermal_capacity == o.constant_specific_thermal_capacity && color == o.color &&
           textureLibraryID == o.textureLibraryID && textureID == o.textureID && textureSize == o.textureSize &&
           thickness == o.thickness && layer_thickness == o.layer_thickness && jamb_height == o.jamb_height &&
           opacity == o.opacity && notes == o.notes && gas_mixture == o.gas_mixture &&
           gas_mixture_algorithm == o.gas_mixture_algorithm &&
           gas_mixture_algorithm_temp == o.gas_mixture_algorithm_temp && u_factor_surface == o.u_factor_surface &&
           mask == o.mask;
}

template <class Archive>
void Material::save(Archive& ar, const unsigned int version) const
{
    // The version passed in comes from BOOST_CLASS_VERSION in the header; raising that number
    // without stored_version makes every save throw.
    if (version > stored_version)
        throw std::runtime_error("Obsolete software");
    // The binary archive stores no field names, so this order is the format. A new field needs a
    // higher class version and a matching version test in load.
    ar << material_type << aux_type_1 << aux_type_2;
    archive::save_string(ar, wide_to_utf8(up_to_nul(name)));
    ar << conductivity;
    flag(ar, isotropic);
    flag(ar, constant_conductivity);
    ar << conductivity_x_builder << conductivity_y_builder << conductivity_z_builder;
    ar << emissivity << vapourDiffusion << volumetricMass;
    flag(ar, constant_volumetric_mass);
    ar << dynamicViscosity << gasConductivity << specificThermalCapacity;
    flag(ar, constant_specific_thermal_capacity);
    ar << color << textureLibraryID << textureID << textureSize << thickness << layer_thickness;
    // Holds the place of a double that load expects from version 3 on; without it, all later
    // fields would be read from the wrong offset.
    ar << specific_heat_placeholder;
    ar << cavity_heat_transmission;
    archive::save_string(ar, wide_to_utf8(up_to_nul(notes)));
    ar << jamb_height << additional_parameters << u_factor_surface;
    ar << gas_mixture << gas_mixture_algorithm << gas_mixture_algorithm_temp << opacity;
    ar << mask;
}

template <class Archive>
void Material::load(Archive& ar, const unsigned int version)
{
    // Thrown before any member is touched, so a refused archive leaves this object as it was.
    if (version > stored_version)
        throw std::runtime_error("Obsolete software");
    // Set before the first read, so curves are rebuilt even if the archive ends after only some
    // builders were replaced.
    curves_dirty = true;
    ar >> material_type >> aux_type_1 >> aux_type_2;
    auto load_text = [&](std::wstring& text, bool wide) {
        if (wide) {
            archive::load_wide_string(ar, text);
        } else {
            std::string utf8;
            archive::load_string(ar, utf8);
            text = utf8_to_wide(utf8);
        }
    };
    // Name and notes changed from wide text to UTF-8 one version apart: a version 6 archive has a
    // UTF-8 name but wide notes.
    load_text(name, version < 6);
    if (version >= 15) {
        ar >> conductivity;
    } else {
        math::vec2<double> pair;
        ar >> pair;
        // Older archives hold two components, and z takes the value of x: (1.5, 2.5) becomes {1.5,
        // 2.5, 1.5}.
        conductivity = {pair.x, pair.y, pair.x};
    }
    flag(ar, isotropic);
    // A field skipped by a version test keeps what the object already held, which is the
    // constructor's default in a new material. Version 7 thus leaves constant_conductivity true.
    if (version >= 8) {
        flag(ar, constant_conductivity);
        ar >> conductivity_x_builder >> conductivity_y_builder;
    }
    if (version >= 15)
        ar >> conductivity_z_builder;
    ar >> emissivity >> vapourDiffusion >> volumetricMass;
    if (version >= 9)
        flag(ar, constant_volumetric_mass);
    ar >> dynamicViscosity >> gasConductivity >> specificThermalCapacity;
    if (version >= 9)
        flag(ar, constant_specific_thermal_capacity);
    ar >> color >> textureLibraryID >> textureID >> textureSize >> thickness;
    if (version >= 2)
        ar >> layer_thickness;
    if (version >= 3) {
        double placeholder = 0;
        // The value is dropped, but it has to be read to bring the archive to the next field.
        ar >> placeholder;
    }
    if (version >= 4)
        ar >> cavity_heat_transmission;
    if (version >= 5)
        load_text(notes, version < 7);
    if (version >= 10)
        ar >> jamb_height;
    if (version >= 11)
        ar >> additional_parameters;
    if (version >= 12)
        ar >> u_factor_surface;
    if (version >= 13)
        ar >> gas_mixture >> gas_mixture_algorithm >> gas_mixture_algorithm_temp >> opacity;
    if (version >= 14)
        ar >> mask;
}

// The bodies of save and load are visible only in this source file, while serialize in the header
// calls them from elsewhere. These instantiations provide the binary archive versions to link
// against; another archive type needs its own pair.
template void Material::save(boost::archive::binary_oarchive&, const unsigned int) const;
template void Material::load(boost::archive::binary_iarchive&, const unsigned int);

} // namespace heat_conduction_2d
} // namespace kx
