// The heat-conduction material: conductivity, label, and its stored form in every version.
#include "widgets/kx/archive_io.h"
#include "widgets/kx/material.h"
#include "widgets/kx/text_codec.h"
#include "widgets/kx/text_ring.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <sstream>
#include <tuple>

namespace kx {
namespace heat_conduction_2d {
namespace {

using builder_t = Material::curve_builder;

// Builds a curve builder from (x, y) points in the order given. Only the mode after the last key
// can be chosen; key weights, the weighted flag and the mode before the first key keep their
// defaults.
builder_t builder(std::vector<std::pair<double, double>> points, int32_t post = 0)
{
    builder_t result;
    for (auto [x, y] : points)
        result.keys.emplace_back(x, y);
    result.post_infinity = post;
    return result;
}

TEST(Material, ConductivityAndLabelFollowTypeAndIsotropy)
{
    // Set before the first Material is constructed, because the constructor fetches its default
    // name through translate_text.
    text_ring().converter = [](const char* text, std::wstring& slot) { slot = utf8_to_wide(text); };
    Material plain;
    EXPECT_EQ(plain.material_label(), L"Material (0.500)");
    EXPECT_EQ(plain.display_name, L"Material (0.500)");

    Material layered;
    layered.name = L"Brick";
    layered.isotropic = false;
    // The z component is 0 and shows up nowhere: the label prints x and y only.
    layered.conductivity = {0.5, 1.2, 0};
    EXPECT_EQ(layered.material_label(), L"Brick (0.500;1.200)");

    Material insulation;
    insulation.material_type = 4;
    insulation.name = L"Gap";
    // Type 4 answers 0.035 at any temperature, and its label below is the bare name because only
    // type 0 gets a conductivity suffix.
    EXPECT_EQ(insulation.conductivity_at(-40), std::make_pair(0.035, 0.035));
    EXPECT_EQ(insulation.material_label(), L"Gap");
    insulation.material_type = 2;
    EXPECT_EQ(insulation.conductivity_at(3), std::make_pair(0.0, 0.0));

    Material curved;
    curved.name = L"Foam";
    curved.constant_conductivity = false;
    // The label asks for the value at 10, which is exactly the second key, so the expected 0.700
    // does not depend on how the curve runs between keys.
    curved.conductivity_x_builder = builder({{0, 0.5}, {10, 0.7}});
    EXPECT_EQ(curved.material_label(), L"Foam (0.700)");
    // Building the label evaluated the x curve, and that rebuild cleared the flag.
    EXPECT_FALSE(curved.curves_dirty);
    curved.conductivity_x_builder = builder({{0, 0.5}, {10, 0.9}});
    // Assigning a builder does not set the flag. Without this call the curve built from the
    // earlier keys would still answer 0.7.
    curved.invalidate_curves();
    EXPECT_EQ(curved.conductivity_at(10), std::make_pair(0.9, 0.9));
    curved.isotropic = false;
    // Both y keys have the value 2, so the level curve gives 2 at 10, and a result of 0.9 would
    // mean that the x curve had been used for both directions.
    curved.conductivity_y_builder = builder({{0, 2}, {20, 2}});
    curved.invalidate_curves();
    EXPECT_EQ(curved.conductivity_at(10).second, 2);
    // Undoes the setting made at the top, so that tests running later in the same process do not
    // inherit it.
    text_ring().converter.clear();
}

// Each stored field gets a value other than its default, so a field lost in storage shows up as a
// difference. The 32-bit integers differ from one another, as do the single doubles, which also
// exposes two swapped fields. The version test relies on this to tell a loaded field from a
// default one.
Material unusual_material()
{
    Material m;
    m.material_type = 5;
    m.aux_type_1 = 6;
    m.cavity_heat_transmission = 7;
    m.aux_type_2 = 8;
    // One letter outside ASCII and one character beyond 16 bits exercise the text conversion: the
    // latter takes four bytes in UTF-8 and two units where wchar_t has 16 bits.
    m.name = L"N\u00e4me \U0001F600";
    m.conductivity = {1.5, 2.5, 3.5};
    m.isotropic = false;
    m.constant_conductivity = false;
    m.emissivity = 0.1;
    m.vapourDiffusion = 0.2;
    m.volumetricMass = 0.3;
    m.constant_volumetric_mass = false;
    m.dynamicViscosity = 0.4;
    m.gasConductivity = 0.5;
    m.specificThermalCapacity = 0.6;
    m.constant_specific_thermal_capacity = false;
    m.color = {0.1f, 0.2f, 0.3f, 0.4f};
    m.textureLibraryID = 9;
    m.textureID = 10;
    m.textureSize = 0.7;
    m.thickness = 0.8;
    m.layer_thickness = 0.9;
    m.jamb_height = 1.1;
    m.opacity = 1.2;
    m.notes = L"n\u00f6tes";
    m.additional_parameters = {{"k", 3.0}, {"s", std::string("v")}};
    m.gas_mixture = {{gas_argon, 0.9}, {gas_air, 0.1}};
    m.gas_mixture_algorithm = 11;
    m.gas_mixture_algorithm_temp = 1.3;
    m.u_factor_surface = 12;
    m.mask = 13;
    // The keys span 40 units, from -10 to 30, and the round-trip test uses that span together with
    // post mode 2.
    m.conductivity_x_builder = builder({{-10, 1}, {0, 2}, {30, 4}}, 2);
    m.conductivity_y_builder = builder({{0, 5}});
    m.conductivity_z_builder = builder({{1, 6}, {2, 7}});
    // Changed although save skips it, so that the round-trip test can see it come back as the
    // default.
    m.volumetric_mass_builder = builder({{1, 1}});
    return m;
}

TEST(Material, EqualityComparesEveryFieldButTheDisplayOnes)
{
    const Material reference;
    EXPECT_TRUE(reference == Material());

    // Fields that take no part: the display name, the additional parameters and the built curves.
    Material shown;
    shown.display_name = L"Shown";
    shown.additional_parameters["anything"] = 1;
    // Called for its side effect: it fills the caches and clears curves_dirty in this material
    // only, and neither may affect equality.
    shown.conductivity_curve_x();
    EXPECT_TRUE(shown == reference);
    EXPECT_FALSE(shown != reference);

    // Each row changes one field of a new material, so a comparison missing from operator== fails
    // under that field's name. A field added to the comparison needs a row here, since nothing
    // else in this test would notice its absence.
    const std::pair<const char*, std::function<void(Material&)>> changes[] = {
        {"material_type", [](Material& m) { m.material_type = 5; }},
        {"aux_type_1", [](Material& m) { m.aux_type_1 = 0; }},
        {"cavity_heat_transmission", [](Material& m) { m.cavity_heat_transmission = 0; }},
        {"aux_type_2", [](Material& m) { m.aux_type_2 = 1; }},
        {"name", [](Material& m) { m.name += L"x"; }},
        {"conductivity z", [](Material& m) { m.conductivity.z = 0.6; }},
        {"x builder out weight", [](Material& m) { m.conductivity_x_builder.keys[1].out_weight = 0.3; }},
        {"y builder weighted", [](Material& m) { m.conductivity_y_builder.weighted = true; }},
        {"z builder post-infinity", [](Material& m) { m.conductivity_z_builder.post_infinity = 1; }},
        {"isotropic", [](Material& m) { m.isotropic = false; }},
        {"constant_conductivity", [](Material& m) { m.constant_conductivity = false; }},
        {"emissivity", [](Material& m) { m.emissivity = 0.8; }},
        {"vapourDiffusion", [](Material& m) { m.vapourDiffusion = 6; }},
        {"volumetricMass", [](Material& m) { m.volumetricMass = 2; }},
        {"volumetric mass builder", [](Material& m) { m.volumetric_mass_builder.keys[0].y = 3; }},
        {"constant_volumetric_mass", [](Material& m) { m.constant_volumetric_mass = false; }},
        {"dynamicViscosity", [](Material& m) { m.dynamicViscosity = 1; }},
        {"gasConductivity", [](Material& m) { m.gasConductivity = 1; }},
        {"specificThermalCapacity", [](Material& m) { m.specificThermalCapacity = 900; }},
        {"capacity builder pre-infinity", [](Material& m) { m.specific_thermal_capacity_builder.pre_infinity = 2; }},
        {"constant_specific_thermal_capacity", [](Material& m) { m.constant_specific_thermal_capacity = false; }},
        {"color alpha", [](Material& m) { m.color.w = 0.5f; }},
        {"textureLibraryID", [](Material& m) { m.textureLibraryID = 2; }},
        {"textureID", [](Material& m) { m.textureID = 2; }},
        {"textureSize", [](Material& m) { m.textureSize = 2; }},
        {"thickness", [](Material& m) { m.thickness = 1; }},
        {"layer_thickness", [](Material& m) { m.layer_thickness = 1; }},
        {"jamb_height", [](Material& m) { m.jamb_height = 2; }},
        {"opacity", [](Material& m) { m.opacity = 0.5; }},
        {"notes", [](Material& m) { m.notes = L"note"; }},
        {"gas mixture proportion", [](Material& m) { m.gas_mixture[0].second = 0.5; }},
        {"gas mixture type", [](Material& m) { m.gas_mixture[0].first = gas_argon; }},
        {"gas mixture entries", [](Material& m) { m.gas_mixture.push_back({gas_argon, 0}); }},
        {"gas_mixture_algorithm", [](Material& m) { m.gas_mixture_algorithm = 1; }},
        {"gas_mixture_algorithm_temp", [](Material& m) { m.gas_mixture_algorithm_temp = 1; }},
        {"u_factor_surface", [](Material& m) { m.u_factor_surface = 1; }},
        {"mask", [](Material& m) { m.mask = 1; }},
    };
    // A new material for each row keeps changes from piling up, so that one working comparison
    // cannot hide a broken one.
    for (const auto& [field, change] : changes) {
        Material changed;
        change(changed);
        EXPECT_FALSE(changed == reference) << field;
        EXPECT_TRUE(changed != reference) << field;
    }

    // Ordinary floating-point equality: a NaN is unequal even to itself, and 0 equals -0.
    Material not_a_number;
    not_a_number.emissivity = std::nan("");
    // The copy carries the same NaN and agrees in all other fields, so emissivity alone makes the
    // two unequal.
    const Material copy = not_a_number;
    EXPECT_FALSE(copy == not_a_number);
    Material zero, negative_zero;
    zero.thickness = 0.0;
    negative_zero.thickness = -0.0;
    EXPECT_TRUE(zero == negative_zero);
}

TEST(Material, RoundTripKeepsEveryStoredField)
{
    const Material saved = unusual_material();
    Material loaded;
    load_from_bytes(save_to_bytes(saved), loaded);
    EXPECT_TRUE(loaded.stored_fields_equal(saved));
    // Load sets the flag, so the loaded builders are turned into curves at the next query.
    EXPECT_TRUE(loaded.curves_dirty);
    EXPECT_EQ(loaded.volumetric_mass_builder, Material().volumetric_mass_builder) << "never stored";
    // Reads the value itself, because stored_fields_equal looks at additional parameters only
    // through their keys and stored_tag.
    EXPECT_EQ(boost::any_cast<std::string>(loaded.additional_parameters.at("s")), "v");
    // The keys run from -10 to 30, a period of 40, so 35 lies 5 past the end and repeats the value
    // at 35 - 40 = -5.
    EXPECT_EQ(loaded.conductivity_at(35).first, evaluate_curve(loaded.conductivity_curve_x(), -5)) << "post mode 2 cycles";

    // through a pointer, under the material's export key
    std::ostringstream out(std::ios::binary);
    {
        // The inner scope destroys the archive before the stream's contents are taken, so that
        // nothing it still has to write is missed.
        boost::archive::binary_oarchive archive(out);
        const Material* pointer = &saved;
        archive << pointer;
    }
    std::istringstream in(out.str(), std::ios::binary);
    boost::archive::binary_iarchive archive(in);
    Material* restored = nullptr;
    archive >> restored;
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->stored_fields_equal(saved));
    // Loading through a raw pointer allocates the material, and the caller owns it.
    delete restored;
}

TEST(Material, SharedPointersReadInTheOlderAndTheCurrentFormat)
{
    const Material saved = unusual_material();
    // Writes with the given callback, then reads two current-format shared pointers from the same
    // archive. They have to share one archive, because object tracking within it is what lets the
    // second pointer find the first one's material. The bytes are returned too, so the caller can
    // inspect what was written.
    const auto round_trip = [&](auto&& write) {
        std::ostringstream out(std::ios::binary);
        {
            boost::archive::binary_oarchive archive(out);
            write(archive);
        }
        const std::string bytes = out.str();
        std::istringstream in(bytes, std::ios::binary);
        boost::archive::binary_iarchive archive(in);
        boost::shared_ptr<const Material> first, second;
        archive >> first >> second;
        return std::make_tuple(bytes, first, second);
    };

    // the older format, its counter named by its export key (a pointer of another static type holds it)
    {
        // The pointer is to const Material but is created from a plain Material*, and that second
        // type is the one in the counter's type, matching stored_material_counter.
        boost_132::shared_ptr<const Material> old_format(new Material(saved));
        const boost_132::shared_ptr<const Material> again = old_format;
        const auto [bytes, first, second] = round_trip([&](auto& archive) { archive << old_format << again; });
        // Shows that the older format really was written; otherwise the checks below could pass on
        // the current format alone.
        EXPECT_NE(bytes.find("__shared_ptr_kx_heat_conduction_2d_material"), std::string::npos);
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->stored_fields_equal(saved));
        // Compares addresses, not contents: two separate but equal materials would fail here.
        EXPECT_EQ(first, second) << "two pointers to one material read as one";
    }
    // the current format
    {
        const boost::shared_ptr<const Material> current(new Material(saved));
        const auto [bytes, first, second] = round_trip([&](auto& archive) { archive << current << current; });
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->stored_fields_equal(saved));
        EXPECT_EQ(first, second);
    }
}

// The stored form of a material of a given class version, written field by field as that version kept it.
std::string material_fixture(unsigned version, const Material& m, bool wide_name, bool wide_notes,
                             double placeholder = 123.0)
{
    // Saving a lone 32-bit integer gives the archive header followed by four bytes of value, so
    // cutting off the last four leaves the header without spelling out its contents.
    const std::string with_int = save_to_bytes(int32_t(0));
    std::string bytes = with_int.substr(0, with_int.size() - 4); // the archive header
    bytes += '\x01';                                              // tracked
    // The version is placed by hand because a normal save always records the current class
    // version. This also allows versions that do not exist yet, such as 16.
    bytes.append(reinterpret_cast<const char*>(&version), 4);
    bytes.append(4, '\0'); // object id
    std::ostringstream body(std::ios::binary);
    {
        // The header is already in the bytes assembled above; a second one here would be read as
        // material fields.
        boost::archive::binary_oarchive ar(body, boost::archive::no_header);
        auto text = [&](const std::wstring& value, bool wide) {
            if (wide)
                archive::save_wide_string(ar, value);
            else
                archive::save_string(ar, wide_to_utf8(value));
        };
        ar << m.material_type << m.aux_type_1 << m.aux_type_2;
        text(m.name, wide_name);
        // Before version 15 the z component is not written at all, so the source's 3.5 is lost and
        // the reader has to supply z itself.
        if (version >= 15)
            ar << m.conductivity;
        else
            ar << math::vec2<double>(m.conductivity.x, m.conductivity.y);
        ar << m.isotropic;
        if (version >= 8)
            ar << m.constant_conductivity << m.conductivity_x_builder << m.conductivity_y_builder;
        if (version >= 15)
            ar << m.conductivity_z_builder;
        ar << m.emissivity << m.vapourDiffusion << m.volumetricMass;
        if (version >= 9)
            ar << m.constant_volumetric_mass;
        ar << m.dynamicViscosity << m.gasConductivity << m.specificThermalCapacity;
        if (version >= 9)
            ar << m.constant_specific_thermal_capacity;
        ar << m.color << m.textureLibraryID << m.textureID << m.textureSize << m.thickness;
        if (version >= 2)
            ar << m.layer_thickness;
        // The default of 123 is deliberately unlike the neighbouring values, so a reader that
        // fails to skip it ends up with visibly wrong fields after it.
        if (version >= 3)
            ar << placeholder; // read and dropped
        if (version >= 4)
            ar << m.cavity_heat_transmission;
        if (version >= 5)
            text(m.notes, wide_notes);
        if (version >= 10)
            ar << m.jamb_height;
        if (version >= 11)
            ar << m.additional_parameters;
        if (version >= 12)
            ar << m.u_factor_surface;
        if (version >= 13)
            ar << m.gas_mixture << m.gas_mixture_algorithm << m.gas_mixture_algorithm_temp << m.opacity;
        if (version >= 14)
            ar << m.mask;
    }
    return bytes + body.str();
}

TEST(Material, EveryStoredVersionReads)
{
    const Material source = unusual_material();
    const Material defaults;
    // Names the first class version whose archives hold a field, with a comparison of that field
    // alone.
    struct gate {
        unsigned first_version;
        const char* field;
        std::function<bool(const Material&, const Material&)> same;
    };
    // Version 3 has no row because it added only the dropped placeholder. Reading it wrongly would
    // still show from version 4 on, in the fields that follow it.
    const gate gates[] = {
        {2, "layer_thickness", [](auto& a, auto& b) { return a.layer_thickness == b.layer_thickness; }},
        {4, "cavity_heat_transmission", [](auto& a, auto& b) { return a.cavity_heat_transmission == b.cavity_heat_transmission; }},
        {5, "notes", [](auto& a, auto& b) { return a.notes == b.notes; }},
        {8, "constant_conductivity", [](auto& a, auto& b) { return a.constant_conductivity == b.constant_conductivity; }},
        {8, "conductivity_x_builder", [](auto& a, auto& b) { return a.conductivity_x_builder == b.conductivity_x_builder; }},
        {8, "conductivity_y_builder", [](auto& a, auto& b) { return a.conductivity_y_builder == b.conductivity_y_builder; }},
        {9, "constant_volumetric_mass", [](auto& a, auto& b) { return a.constant_volumetric_mass == b.constant_volumetric_mass; }},
        {9, "constant_specific_thermal_capacity",
         [](auto& a, auto& b) { return a.constant_specific_thermal_capacity == b.constant_specific_thermal_capacity; }},
        {10, "jamb_height", [](auto& a, auto& b) { return a.jamb_height == b.jamb_height; }},
        {11, "additional_parameters", [](auto& a, auto& b) { return a.additional_parameters.size() == b.additional_parameters.size(); }},
        {12, "u_factor_surface", [](auto& a, auto& b) { return a.u_factor_surface == b.u_factor_surface; }},
        {13, "gas_mixture", [](auto& a, auto& b) { return a.gas_mixture == b.gas_mixture; }},
        {13, "opacity", [](auto& a, auto& b) { return a.opacity == b.opacity; }},
        {13, "gas_mixture_algorithm_temp", [](auto& a, auto& b) { return a.gas_mixture_algorithm_temp == b.gas_mixture_algorithm_temp; }},
        {14, "mask", [](auto& a, auto& b) { return a.mask == b.mask; }},
        {15, "conductivity_z_builder", [](auto& a, auto& b) { return a.conductivity_z_builder == b.conductivity_z_builder; }},
    };
    for (unsigned version = 1; version <= 15; ++version) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        Material loaded;
        // The two conditions repeat load's limits for wide text: versions 1 to 5 have both texts
        // wide, version 6 only the notes, and later ones neither.
        load_from_bytes(material_fixture(version, source, version < 6, version < 7), loaded);
        EXPECT_EQ(loaded.name, source.name);
        EXPECT_EQ(loaded.color, source.color);
        EXPECT_EQ(loaded.thickness, source.thickness);
        // For versions 1 to 14 the expected vector is {1.5, 2.5, 1.5}, with x repeated as z.
        EXPECT_EQ(loaded.conductivity,
                  version >= 15 ? source.conductivity : math::vec3<double>(source.conductivity.x, source.conductivity.y, source.conductivity.x));
        for (const gate& g : gates) {
            SCOPED_TRACE(g.field);
            // Checks both sides of each limit: jamb_height has to be the default 1.0 when version
            // 9 is read and the source's 1.1 from version 10 on.
            EXPECT_TRUE(g.same(loaded, version >= g.first_version ? source : defaults));
        }
    }
}

TEST(Material, SavingWritesTheNewestVersionAndNewerVersionsAreRefused)
{
    const Material source = unusual_material();
    // Comparing whole byte strings ties the handwritten layout to what save produces, so the older
    // fixtures rest on a checked base. The placeholder is 0 here because that is what save writes.
    EXPECT_EQ(save_to_bytes(source), material_fixture(15, source, false, false, 0.0));

    Material kept = unusual_material();
    kept.name = L"kept";
    try {
        // Apart from the number 16 this fixture has the version 15 layout, so the refusal can only
        // come from the version test.
        load_from_bytes(material_fixture(16, source, false, false), kept);
        FAIL() << "a newer version loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Obsolete software");
    }
    EXPECT_EQ(kept.name, L"kept");

    const std::string whole = save_to_bytes(source);
    // Cuts the archive at 0, 7, 14 and so on, always short of its full length, which puts the end
    // inside many different fields. The step of 7 keeps the number of loads down.
    for (size_t length = 0; length < whole.size(); length += 7)
        EXPECT_ANY_THROW(load_from_bytes(whole.substr(0, length), kept)) << length;
    // The name is among the first fields read, so most longer cuts fail after it. It still being
    // "kept" shows that load_from_bytes does not leave a half-read material in its target.
    EXPECT_EQ(kept.name, L"kept");
}

TEST(StoredForms, VectorsAndBuildersHaveTheirFixedWidths)
{
    const std::string four = save_to_bytes(math::vec4<float>(1, 2, 3, 4));
    const std::string two = save_to_bytes(math::vec2<float>(1, 2));
    // Subtracting the sizes cancels the header and class information, leaving the two extra floats
    // at 4 bytes each.
    EXPECT_EQ(four.size() - two.size(), 8u);
    const float components[] = {1, 2, 3, 4};
    // The components are the last 16 bytes, in order and with nothing between or after them.
    EXPECT_EQ(four.substr(four.size() - 16), std::string(reinterpret_cast<const char*>(components), 16));
    EXPECT_EQ(save_to_bytes(math::vec2<int>(1, 2)).size(), save_to_bytes(math::vec2<float>(1, 2)).size());

    builder_t one = builder({{0, 1}}), pair = builder({{0, 1}, {10, 2}});
    pair.weighted = true;
    pair.pre_infinity = 3;
    pair.post_infinity = 4;
    const std::string one_bytes = save_to_bytes(one), pair_bytes = save_to_bytes(pair);
    // The builders differ by one key, and everything stored once per archive or per builder
    // cancels out, so 56 bytes is the cost of each further key.
    EXPECT_EQ(pair_bytes.size() - one_bytes.size(), 56u) << "one key body";
    // The explicit length is needed because the text contains zero bytes: one byte for the flag,
    // then 3 and 4 as 32-bit integers with the low byte first, 1 + 4 + 4 = 9.
    const std::string tail("\x01\x03\0\0\0\x04\0\0\0", 9);
    EXPECT_EQ(pair_bytes.substr(pair_bytes.size() - 9), tail) << "weighted, then both modes";
    builder_t loaded;
    load_from_bytes(pair_bytes, loaded);
    EXPECT_EQ(loaded, pair);
}

} // namespace
} // namespace heat_conduction_2d
} // namespace kx
