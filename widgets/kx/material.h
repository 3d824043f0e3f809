// The material record of the two-dimensional heat-conduction calculation: its fields, its conductivity by
// temperature, its label and its stored form (class version 15; every older version reads).
#pragma once

#include "widgets/kx/interpolation_curve.h"
#include "widgets/kx/tagged_any.h"
#include "widgets/kx/vec.h"

#include <boost/serialization/export.hpp>
// the older format's reader first: the shared-pointer load then reads both formats
#include <boost/serialization/shared_ptr_132.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/version.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kx {
namespace heat_conduction_2d {

enum GasType : std::int32_t { gas_air = 0, gas_argon = 1, gas_krypton = 2, gas_xenon = 3 };

using gas_mixture_entry = std::pair<GasType, double>;
using gas_mixture_t = std::vector<gas_mixture_entry>;

class Material {
public:
    using curve_builder = numeric::InterpolationCurveBuilder<double>;

    Material();
    virtual ~Material() = default;

    // The built conductivity curves, rebuilt from their builders first when a builder changed or a load ran.
    numeric::InterpolationCurve& conductivity_curve_x();
    numeric::InterpolationCurve& conductivity_curve_y();
    // Conductivity (x, y) at a temperature.
    std::pair<double, double> conductivity_at(double temperature);
    // The name with the conductivity at 10 degrees for ordinary materials; rewrites display_name.
    const std::wstring& material_label();
    // Says that a builder changed.
    void invalidate_curves() { curves_dirty = true; }

    // The fields that the archive holds, compared (display texts and built curves are not).
    bool stored_fields_equal(const Material& other) const;
    // Same material for the section-line charts, which merge neighbouring layers of one material: every
    // field but the display name, the additional parameters and the built curves; a NaN is never equal.
    bool operator==(const Material& other) const;
    bool operator!=(const Material& other) const { return !(*this == other); }

    std::int32_t material_type = 0;
    std::int32_t aux_type_1 = 3;
    std::int32_t cavity_heat_transmission = 1;
    std::int32_t aux_type_2 = 0;
    std::wstring name;
    std::wstring display_name;
    math::vec3<double> conductivity{0.5, 0.5, 0.5};
    bool isotropic = true;
    bool constant_conductivity = true;
    double emissivity = 0.9;
    double vapourDiffusion = 5.0;
    double volumetricMass = 1.0;
    bool constant_volumetric_mass = true;
    double dynamicViscosity = 0;
    double gasConductivity = 0;
    double specificThermalCapacity = 1000.0;
    bool constant_specific_thermal_capacity = true;
    math::vec4<float> color{1, 1, 1, 1};
    std::int32_t textureLibraryID = -1;
    std::int32_t textureID = -1;
    double textureSize = 1.0;
    double thickness = 0;
    double layer_thickness = 0.001;
    double jamb_height = 1.0;
    double opacity = 1.0;
    std::wstring notes;
    parameter_map additional_parameters;
    gas_mixture_t gas_mixture{{gas_air, 1.0}};
    std::int32_t gas_mixture_algorithm = 0;
    double gas_mixture_algorithm_temp = 0;
    std::int32_t u_factor_surface = -1;
    std::int32_t mask = 0;
    curve_builder conductivity_x_builder;
    curve_builder conductivity_y_builder;
    curve_builder conductivity_z_builder;
    numeric::InterpolationCurve conductivity_x_cache;
    numeric::InterpolationCurve conductivity_y_cache;
    numeric::InterpolationCurve conductivity_z_cache;
    bool curves_dirty = true;
    curve_builder volumetric_mass_builder;
    numeric::InterpolationCurve volumetric_mass_cache;
    curve_builder specific_thermal_capacity_builder;
    numeric::InterpolationCurve specific_thermal_capacity_cache;

    static constexpr unsigned int stored_version = 15;

    template <class Archive>
    void save(Archive& archive, const unsigned int version) const;
    template <class Archive>
    void load(Archive& archive, const unsigned int version);
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version)
    {
        if constexpr (Archive::is_saving::value)
            save(archive, version);
        else
            load(archive, version);
    }

private:
    void rebuild_curves();
};

} // namespace heat_conduction_2d
} // namespace kx

BOOST_CLASS_VERSION(kx::heat_conduction_2d::Material, 15)
BOOST_CLASS_EXPORT_KEY2(kx::heat_conduction_2d::Material, "kx_heat_conduction_2d_material")

namespace kx {
namespace heat_conduction_2d {
// The counter that the older shared-pointer storage format writes beside a material; archives in that
// format name it, so it is registered for shared pointers to materials to read.
using stored_material_counter = boost_132::detail::sp_counted_base_impl<Material*, boost::checked_deleter<Material>>;
} // namespace heat_conduction_2d
} // namespace kx
BOOST_CLASS_EXPORT_KEY2(kx::heat_conduction_2d::stored_material_counter, "__shared_ptr_kx_heat_conduction_2d_material")
