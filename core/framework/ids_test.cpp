// The render core's identifier tables: values as stored in every project file, and their completeness.
#include "core/framework/ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "object_model/commands.h"
#include "object_model/interfaces.h"
#include "object_model/test_bytes.h"

using namespace quorvel;

namespace {

// Copies the 16 bytes in memory order. The explicit length matters: an id may contain a zero byte,
// and a string built from the pointer alone would stop there.
std::string bytes_of(const iface::guid_t& id) { return std::string(reinterpret_cast<const char*>(id.data), 16); }

// Every constant of each table, in the table's order.
const std::vector<iface::guid_t> public_class_ids{
    api::clsids::plug, api::clsids::IntegratorRenderer, api::clsids::Scene, api::clsids::SurfaceInstance_Deprecated,
    api::clsids::SurfaceInstance, api::clsids::Instancer, api::clsids::GenericMaterial, api::clsids::BumpMapping,
    api::clsids::NormalMapping, api::clsids::HDRIEnvironment, api::clsids::SunEnvironment,
    api::clsids::SunSkyEnvironment, api::clsids::CompositeEnvironment, api::clsids::PinholeCamera,
    api::clsids::OrthographicCamera, api::clsids::PathTraceIntegrator, api::clsids::RGBSpectrum,
    api::clsids::CauchySpectrum, api::clsids::BlackbodySPD, api::clsids::RegularSPD, api::clsids::Float,
    api::clsids::Float2, api::clsids::Float3, api::clsids::Int, api::clsids::Int2, api::clsids::Int3,
    api::clsids::Bool, api::clsids::String, api::clsids::SRTTransform, api::clsids::RotationTransform,
    api::clsids::LookAtTransform, api::clsids::IdentityTransform, api::clsids::UVMapping, api::clsids::UVWMapping,
    api::clsids::Mapping3D, api::clsids::TriangleMeshSurface, api::clsids::SphereSurface, api::clsids::PlaneSurface,
    api::clsids::Box, api::clsids::Point, api::clsids::ObjScattering, api::clsids::ImageTextureGray8,
    api::clsids::ImageTextureRGB8, api::clsids::ImageTextureGray16, api::clsids::ImageTextureRGB16,
    api::clsids::ImageTextureRGB16F, api::clsids::ImageTextureRGB32F, api::clsids::ImageTextureRGBE8,
    api::clsids::VDBFloatGrid, api::clsids::VDBVec3fGrid, api::clsids::Checker2DTexture, api::clsids::MixTexture,
    api::clsids::SumTexture, api::clsids::FBmTexture, api::clsids::TurbolenceTexture, api::clsids::WindyTexture,
    api::clsids::ColorSpace, api::clsids::LPE_RGBA32F_Output, api::clsids::LPE_RGB32F_Output,
    api::clsids::LPE_Gray32F_Output, api::clsids::ExtractOutputImage, api::clsids::NullScattering,
    api::clsids::HeterogeneousMedium};
// Many names here also occur in the next table, such as i_camera_t and i_float_t, but with their
// own ids. Keep the api::iids qualifier on each row: a shared name without api:: still compiles,
// and the core id then turns up twice in the merged set of TablesAreCompleteDistinctAndSet.
const std::vector<iface::guid_t> public_interface_ids{
    api::iids::i_quorvel_t, api::iids::i_node1_t, api::iids::i_plug1_t, api::iids::i_camera_t,
    api::iids::i_environment_t, api::iids::i_environment_emission_t, api::iids::i_film_t, api::iids::i_filter_t,
    api::iids::i_sampler_t, api::iids::i_integrator_t, api::iids::i_transform_t, api::iids::i_material_t,
    api::iids::i_medium_t, api::iids::i_phase_function_t, api::iids::i_renderer_t, api::iids::i_selection_mask_t,
    api::iids::i_screen_interceptor_t, api::iids::i_imager_t, api::iids::i_scene_t,
    api::iids::i_surface_area_emission_t, api::iids::i_surface_directional_emission_t,
    api::iids::i_surface_displacement_t, api::iids::i_surface_geometry_t, api::iids::i_surface_instance_t,
    api::iids::i_instancer_t, api::iids::i_surface_scattering_t, api::iids::i_portal_instance_t,
    api::iids::i_cauchy_spectrum_t, api::iids::i_rgb_spectrum_t, api::iids::i_spd_t, api::iids::i_regular_spd_t,
    api::iids::i_blackbody_spd_t, api::iids::i_float_t, api::iids::i_float2_t, api::iids::i_float3_t,
    api::iids::i_int_t, api::iids::i_int2_t, api::iids::i_int3_t, api::iids::i_bool_t, api::iids::i_string_t,
    api::iids::i_srt_transform_t, api::iids::i_triangle_mesh_t, api::iids::i_texture_t,
    api::iids::i_image_texture_t, api::iids::i_image_texture_gray8_t, api::iids::i_image_texture_rgb8_t,
    api::iids::i_image_texture_gray16_t, api::iids::i_image_texture_rgb16_t, api::iids::i_image_texture_rgb16f_t,
    api::iids::i_image_texture_rgb32f_t, api::iids::i_image_texture_rgbe8_t, api::iids::i_vdb_grid_t,
    api::iids::i_vdb_grid_float_t, api::iids::i_vdb_grid_vec3f_t, api::iids::i_image_preview_t,
    api::iids::i_preview_finished_t, api::iids::i_projection_camera_t, api::iids::i_color_space_t,
    api::iids::i_framebuffer_debug_info_t,
    api::iids::i_output_t, api::iids::i_lpe_output_t, api::iids::i_output_image_t,
    api::iids::i_output_image_region_t, api::iids::i_output_list_t, api::iids::i_deprecated_t,
    api::iids::i_imaging_t};
// The tables are filled by hand, so a new constant is tested for a duplicate or null value only
// once it has a row.
const std::vector<iface::guid_t> core_interface_ids{
    iids::i_camera_t, iids::i_camera_factory_t, iids::i_camera_instance_t, iids::i_emission_t,
    iids::i_environment_emission_t, iids::i_output_image_region_t, iids::i_film_t, iids::i_filter_t,
    iids::i_sampler_t, iids::i_sampler_factory_t, iids::i_integrator_t, iids::i_integrator_factory_t,
    iids::i_integrator_instance_t, iids::i_transform_t, iids::i_material_t, iids::i_medium_t,
    iids::i_phase_function_t, iids::i_renderer_t, iids::i_imager_t, iids::i_color_space_t, iids::i_scene_t,
    iids::i_instance_t, iids::i_portal_instance_t, iids::i_surface_area_emission_t,
    iids::i_surface_directional_emission_t, iids::i_surface_displacement_t, iids::i_surface_geometry_t,
    iids::i_surface_instance_t, iids::i_multi_surface_instance_t, iids::i_surface_scattering_t,
    iids::i_2d_mapping_t, iids::i_3d_mapping_t, iids::i_surface_2d_mapping_t, iids::i_surface_3d_mapping_t,
    iids::i_rgb_color_t, iids::i_spectrum_t, iids::i_pspectrum_t, iids::i_float_t, iids::i_float2_t,
    iids::i_float3_t, iids::i_int_t, iids::i_int2_t, iids::i_int3_t, iids::i_bool_t, iids::i_string_t,
    iids::i_surface_samplable_t, iids::i_surface_spectrum_t, iids::i_surface_numeric_t, iids::i_2d_numeric_t,
    iids::i_3d_numeric_t, iids::i_surface_normal_t, iids::i_y_samplable_2d_t, iids::i_y_samplable_latlong_t,
    iids::i_2d_spectrum_t, iids::i_3d_spectrum_t, iids::i_line_integrable_3d_t, iids::i_latlong_spectrum_t,
    iids::i_2d_rgb_color_t, iids::i_output_t, iids::i_output_desc_t, iids::i_lpe_output_desc_t,
    iids::i_lpe_gray_output_desc_t, iids::i_lpe_rgb_output_desc_t, iids::i_lpe_rgba_output_desc_t};

} // namespace

// The comparison is on memory, not on parsed values. For plug the first group 57DFF57D must lie in
// memory as 57 DF F5 7D; a layout that kept the group as a little-endian integer would hold 7D F5
// DF 57 and fail.
TEST(Identifiers, HoldTheBytesOfTheirTextInOrder)
{
    struct case_t {
        const char* name;
        iface::guid_t id;
        const char* bytes; // the digits of the text, dashes dropped: no group is swapped
    };
    // The rows draw on all three tables and include the first and last entries of public_class_ids
    // and core_interface_ids. The digits are written out rather than derived from the constants,
    // so changing one of these ids fails here.
    const case_t cases[] = {
        {"plug", api::clsids::plug, "57DFF57D ED05 4F3B 8745 13A26F5E0F68"},
        {"HeterogeneousMedium", api::clsids::HeterogeneousMedium, "4A1D7238 7AF8 4837 8891 47E3BA2C7E7E"},
        {"SurfaceInstance-Deprecated", api::clsids::SurfaceInstance_Deprecated, "BE1D696C E64D 4E2E 8197 2DEC1F91C57B"},
        {"api i_plug1_t", api::iids::i_plug1_t, "8EAF5A41 3C63 4B4C A44C 7CD8FD9E5DDA"},
        {"api i_deprecated_t", api::iids::i_deprecated_t, "16654F63 4359 4968 9431 73BCCA564594"},
        {"api i_imaging_t", api::iids::i_imaging_t, "1806F54E F5B1 4778 9F96 3C837FF68417"},
        {"api i_surface_geometry_t", api::iids::i_surface_geometry_t, "072A8785 4FBE 4754 9D9B D24DD2B20F29"},
        {"core i_camera_t", iids::i_camera_t, "78ADD2C0 0F97 47F2 8FC3 5937CADDF5C6"},
        {"core i_spectrum_t", iids::i_spectrum_t, "E8037024 E65E 47EB B6D7 06BCFB7D053E"},
        {"core i_lpe_rgba_output_desc_t", iids::i_lpe_rgba_output_desc_t, "70E33B3D 6E52 405A A21C B80AA588CB5A"},
    };
    // Both sides end in to_hex, so the blanks in the expected text play no part and a mismatch
    // shows two comparable hex strings.
    for (const case_t& c : cases)
        EXPECT_EQ(test_bytes::to_hex(bytes_of(c.id)), test_bytes::to_hex(test_bytes::hex(c.bytes))) << c.name;
}

// Each id is parsed from both spellings, and both results are compared with the constant rather
// than with each other. A parser that misread the two in the same way would still fail.
TEST(Identifiers, TextCaseCarriesNoMeaning)
{
    struct case_t {
        iface::guid_t id;
        const char* lower;
        const char* upper;
    };
    // One public interface, one public class and one core interface. Their texts contain hex
    // digits from A to F, without which the two spellings would be identical and the test would
    // show nothing.
    const case_t cases[] = {
        {api::iids::i_node1_t, "{9051f1b2-2644-47ca-b073-525025598090}", "{9051F1B2-2644-47CA-B073-525025598090}"},
        {api::clsids::Float2, "{d32a1c2b-3a21-46be-9593-d83cb8d75edf}", "{D32A1C2B-3A21-46BE-9593-D83CB8D75EDF}"},
        {iids::i_transform_t, "{7ec45240-04a2-49ad-ae7d-06202f2c09fc}", "{7EC45240-04A2-49AD-AE7D-06202F2C09FC}"},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(iface::guid_t::parse(std::string(c.lower)), c.id) << c.upper;
        EXPECT_EQ(iface::guid_t::parse(std::string(c.upper)), c.id) << c.upper;
    }
}

TEST(Identifiers, TablesAreCompleteDistinctAndSet)
{
    // The literals do not depend on the tables, so a row lost in an edit fails here. Adding a
    // constant means raising its table's number in the same change.
    EXPECT_EQ(public_class_ids.size(), 63u);
    EXPECT_EQ(public_interface_ids.size(), 66u);
    EXPECT_EQ(core_interface_ids.size(), 64u);

    // A set keeps one copy of equal ids, so one repeated class id would leave 62 entries against
    // 63 rows. Class ids are compared only among themselves, not with interface ids.
    EXPECT_EQ(std::set<iface::guid_t>(public_class_ids.begin(), public_class_ids.end()).size(),
              public_class_ids.size());
    // interface ids of the three tables and of the object model never name two interfaces
    std::set<iface::guid_t> interfaces(public_interface_ids.begin(), public_interface_ids.end());
    // Inserting an id that is already present does nothing and reports nothing here. A clash
    // therefore shows only in the size compared after the last insert.
    interfaces.insert(core_interface_ids.begin(), core_interface_ids.end());
    // The object model has its own i_string_t beside those of api::iids and iids, so that one name
    // needs three different ids.
    const iface::guid_t object_model[] = {
        iface::i_unknown_t::iid, iface::i_unknown_map_t::iid, iface::i_string_t::iid, iface::i_serializer_t::iid,
        iface::i_serializable_t::iid, iface::i_ostream_t::iid, iface::i_object_factory_t::iid,
        iface::i_istream_t::iid, iface::i_command_t::iid, iface::i_event_t::iid, iface::i_event_handler_t::iid,
        iface::i_command_manager_t::iid};
    interfaces.insert(std::begin(object_model), std::end(object_model));
    // With the table sizes expected above, this is 66 + 64 + 12 = 142. One id shared by two rows,
    // within a table or across them, leaves 141.
    EXPECT_EQ(interfaces.size(), public_interface_ids.size() + core_interface_ids.size() + std::size(object_model));

    // The uniqueness checks would let a single null id through, since it differs from its
    // neighbours. This loop catches it in the class table and both interface tables.
    for (const auto* table : {&public_class_ids, &public_interface_ids, &core_interface_ids})
        for (const iface::guid_t& id : *table)
            EXPECT_FALSE(id.is_null()) << test_bytes::to_hex(bytes_of(id));
}
