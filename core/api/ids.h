// Identifiers of the classes and interfaces that the application may name; the application compiles
// this same header, so both sides hold the same values. They are stored in every project file.
#pragma once

#include "object_model/guid.h"

namespace quorvel::api {

using namespace iface::literals;

// Public class ids, by the "class_name" the class registers under.
namespace clsids {
// Each constant is constexpr, so its text is parsed at compile time. Both letter cases occur in
// the digits, so the parser has to accept both. Namespace-scope constexpr gives every source file
// that includes this header its own copy: compare ids by value, not by address. Changing a value
// orphans the nodes that saved projects store under the old one. Nothing here checks that two
// entries differ, so a new class needs a freshly generated value.
constexpr iface::guid_t plug = "{57DFF57D-ED05-4f3b-8745-13A26F5E0F68}"_guid;
constexpr iface::guid_t IntegratorRenderer = "{2DB7B694-2529-4C0C-8198-8B5CB8AA1284}"_guid;
constexpr iface::guid_t Scene = "{FF268DF7-C3E0-4540-9C62-373366A4C486}"_guid;
// An id of its own, different from that of SurfaceInstance below. A project file that stores one
// of the two cannot be taken for the other, so neither value may be reused or merged into its
// neighbour.
constexpr iface::guid_t SurfaceInstance_Deprecated = "{BE1D696C-E64D-4e2e-8197-2DEC1F91C57B}"_guid;
constexpr iface::guid_t SurfaceInstance = "{3BCBCA98-5616-401C-B128-8DBE36439C43}"_guid;
constexpr iface::guid_t Instancer = "{15EE394C-602D-4967-803E-2AA90EBFDD16}"_guid;
constexpr iface::guid_t GenericMaterial = "{3DF94030-CFC4-4dd9-9873-2BAB3D937DC8}"_guid;
constexpr iface::guid_t BumpMapping = "{2152FB76-A10A-4b22-B4FD-82F76D315095}"_guid;
constexpr iface::guid_t NormalMapping = "{963C0037-7374-48FC-9746-240C2F8EA480}"_guid;
constexpr iface::guid_t HDRIEnvironment = "{A4DAFB21-774F-49ae-8CDC-C39EFE2CD778}"_guid;
constexpr iface::guid_t SunEnvironment = "{FF1D5E74-E6D2-4421-8425-E1624C1F7390}"_guid;
constexpr iface::guid_t SunSkyEnvironment = "{8AE5F26F-FC4B-4FF5-9751-75DFD373327A}"_guid;
constexpr iface::guid_t CompositeEnvironment = "{CA91FB71-DD1D-426A-BC65-E802E52C6276}"_guid;
// iids has no entry for either kind of camera, just i_camera_t and i_projection_camera_t for
// cameras in general. Within this header the class ids are what tells a pinhole camera from an
// orthographic one.
constexpr iface::guid_t PinholeCamera = "{11CF98CE-7587-4122-B739-7FAB7B16E69F}"_guid;
constexpr iface::guid_t OrthographicCamera = "{DE495460-6E34-4635-9AC3-3B2CC14FDC7E}"_guid;
constexpr iface::guid_t PathTraceIntegrator = "{8084D1D2-4D80-47EB-BBCE-FD6A7202ACD2}"_guid;
constexpr iface::guid_t RGBSpectrum = "{FB722A81-E69A-41e1-9185-E5E4FE5A9580}"_guid;
constexpr iface::guid_t CauchySpectrum = "{9D44D29D-9B9E-4d2f-BD3F-45EC1B42D160}"_guid;
constexpr iface::guid_t BlackbodySPD = "{7FE9FA06-539A-455d-B338-FFC52B654504}"_guid;
constexpr iface::guid_t RegularSPD = "{41190922-F52D-424b-80DA-D190038347CF}"_guid;
// The eight value classes from Float to String stand in the same order as i_float_t to i_string_t
// in iids. The class id names the node's class, the interface id what a caller asks it for. Both
// are plain guid_t, so the compiler does not notice when one is passed in place of the other.
constexpr iface::guid_t Float = "{AD1BA4D0-B1DF-4162-8E41-A126145E598C}"_guid;
constexpr iface::guid_t Float2 = "{D32A1C2B-3A21-46be-9593-D83CB8D75EDF}"_guid;
constexpr iface::guid_t Float3 = "{35959D30-9F43-46d8-977C-6D8B0C9DD0DC}"_guid;
constexpr iface::guid_t Int = "{6421493C-001D-4abe-B878-101E41DFC711}"_guid;
constexpr iface::guid_t Int2 = "{B62E6C1B-124B-43ed-862A-EFF59677DF0C}"_guid;
constexpr iface::guid_t Int3 = "{17C77F77-BD61-4f03-88FB-57D217D7DA0C}"_guid;
// Xlib.h defines Bool as a macro for int. Where that macro is in force, this declaration reads
// `guid_t int` and does not compile, and so does a later use of clsids::Bool. A source file that
// needs both has to keep the macro away from this header and from each use of the name.
constexpr iface::guid_t Bool = "{4170C618-CD35-4301-8CCB-C2EF285B0E45}"_guid;
constexpr iface::guid_t String = "{0E7FAA5C-46C8-43F9-A07C-22D2B54CDC7F}"_guid;
// The one transform class here with an interface id to match, i_srt_transform_t. For the rotation,
// look-at and identity transforms iids has just the general i_transform_t.
constexpr iface::guid_t SRTTransform = "{644C6131-4CDE-44B8-A9AE-2D6C0EBF50B7}"_guid;
constexpr iface::guid_t RotationTransform = "{19233714-C750-4b0f-8FAA-0E400E841547}"_guid;
// The eye, target and up that i_camera_t::frame_bounds gives back are meant for a transform of
// this kind. The camera computes them but does not store them: the caller writes them here.
constexpr iface::guid_t LookAtTransform = "{FFCEB883-8F33-480d-8024-D268A6D50108}"_guid;
constexpr iface::guid_t IdentityTransform = "{90E817F9-C921-4772-88F5-492EBB3899B1}"_guid;
constexpr iface::guid_t UVMapping = "{DF227330-4CF5-455f-8E86-0B2E0C87272E}"_guid;
constexpr iface::guid_t UVWMapping = "{B7068F04-9BDE-4973-B8C1-07B089C95BAF}"_guid;
constexpr iface::guid_t Mapping3D = "{6EC0D2EF-684C-4e4c-8342-977077070926}"_guid;
constexpr iface::guid_t TriangleMeshSurface = "{6BDF2865-762B-4a2e-A53F-6915463F8ACA}"_guid;
constexpr iface::guid_t SphereSurface = "{C186AA0B-AA79-4745-8572-B77C31DB8478}"_guid;
constexpr iface::guid_t PlaneSurface = "{393F5FFD-5250-4930-B5AE-D6803F76EE4E}"_guid;
constexpr iface::guid_t Box = "{2395C5DA-BBB7-40D8-885B-B700CC7CAB8D}"_guid;
constexpr iface::guid_t Point = "{6C6227A1-929C-47e8-903B-211A886461C2}"_guid;
constexpr iface::guid_t ObjScattering = "{976D9F99-F11F-4f65-AA9B-F155770A9D98}"_guid;
// Seven pixel formats, each with an interface id in iids: ImageTextureGray8 goes with
// i_image_texture_gray8_t, and so on in the same order to RGBE8. A new format needs an entry in
// both lists.
constexpr iface::guid_t ImageTextureGray8 = "{2F65BAEC-3FD6-4C8B-A51A-C6A4FC77CF74}"_guid;
constexpr iface::guid_t ImageTextureRGB8 = "{84107052-A8B9-42cd-891D-91583D493937}"_guid;
constexpr iface::guid_t ImageTextureGray16 = "{8E46FCAF-57C7-4EC9-AB36-68CE2B360EE1}"_guid;
constexpr iface::guid_t ImageTextureRGB16 = "{04F0554E-30B1-4435-A9B0-EFA45A071EA8}"_guid;
constexpr iface::guid_t ImageTextureRGB16F = "{1C755365-71D4-441c-8585-4B5BADF77C20}"_guid;
constexpr iface::guid_t ImageTextureRGB32F = "{A3022054-3453-4c40-8F2D-4F4D9C1B3D86}"_guid;
constexpr iface::guid_t ImageTextureRGBE8 = "{5A4670B7-4915-4c22-B5C2-48B08E59238D}"_guid;
constexpr iface::guid_t VDBFloatGrid = "{6E252792-C751-44A4-A8F1-8BA4BCB20BCD}"_guid;
constexpr iface::guid_t VDBVec3fGrid = "{B32FE568-92B2-4794-9323-A33279554063}"_guid;
constexpr iface::guid_t Checker2DTexture = "{23F3826E-1BD7-4ffa-A726-7665B896F392}"_guid;
constexpr iface::guid_t MixTexture = "{0AC1F3A4-198E-4c0b-AB9F-F2CE12AF7151}"_guid;
constexpr iface::guid_t SumTexture = "{62EF1AD5-BBE3-443c-8292-E11CD53A9B4F}"_guid;
constexpr iface::guid_t FBmTexture = "{A5EDB88A-3138-453B-B875-10E4BFDA516E}"_guid;
// The constant is spelled as the class name is registered, so searches and new code have to use
// this form.
constexpr iface::guid_t TurbolenceTexture = "{C520EF7A-A1BF-48E5-AEA6-A6160AF00CDE}"_guid;
constexpr iface::guid_t WindyTexture = "{BB446174-D03A-4EC9-918E-A28697B2456A}"_guid;
constexpr iface::guid_t ColorSpace = "{ACCA77A1-E1C6-43b1-901E-386AA4404D4B}"_guid;
constexpr iface::guid_t LPE_RGBA32F_Output = "{842F8EC6-6917-4401-AFCF-CD93EBAEF2F0}"_guid;
constexpr iface::guid_t LPE_RGB32F_Output = "{CD71D337-B759-4620-BE34-3C6D3C28B321}"_guid;
constexpr iface::guid_t LPE_Gray32F_Output = "{BFFEB65E-C5D2-4934-A0FD-B910D8210F5B}"_guid;
constexpr iface::guid_t ExtractOutputImage = "{DCC7F757-9228-4554-8551-FD3C5B9FE7CF}"_guid;
constexpr iface::guid_t NullScattering = "{C4268AED-4D18-4C14-8B5B-D9C1443C8206}"_guid;
constexpr iface::guid_t HeterogeneousMedium = "{4A1D7238-7AF8-4837-8891-47E3BA2C7E7E}"_guid;
} // namespace clsids

// Interface ids of quorvel::api; markers name categories and are never answered by query_interface.
namespace iids {
// The constants carry the names of the interface structs, and a namespace of their own lets both
// exist: api::i_camera_t is the struct, iids::i_camera_t its id, which the struct repeats as its
// member iid. Keep them qualified, since a using-directive for iids inside quorvel::api would make
// the plain name ambiguous. edit_scope_t calls begin_edit and end_edit through the interface of
// this first id.
constexpr iface::guid_t i_quorvel_t = "{2FA34EE1-500D-4CBA-B88E-06AF46811B03}"_guid;
constexpr iface::guid_t i_node1_t = "{9051F1B2-2644-47ca-B073-525025598090}"_guid;
constexpr iface::guid_t i_plug1_t = "{8EAF5A41-3C63-4B4C-A44C-7CD8FD9E5DDA}"_guid;
// The id for frame_bounds alone. The matrices are behind i_projection_camera_t, and neither struct
// derives from the other, so a caller that needs both queries twice. Give the six window and depth
// variables values before the call: for a box with minimum x 1 and maximum x 0 they come back as
// they went in.
constexpr iface::guid_t i_camera_t = "{6C235792-1A7C-46fb-826C-46C19A8C2D2B}"_guid;
// clsids names four environment classes, fewer than this marker covers, so clsids is not a full
// list of the classes that exist. ImageFilm, LDRImager and the filters have no entry there at all.
constexpr iface::guid_t i_environment_t = "{4C7015C8-F126-45d6-AC9C-BC5C4BAF1230}"_guid; // marker of the six environment classes
constexpr iface::guid_t i_environment_emission_t = "{A7D0F09E-9A5E-4c17-A673-28886A12FEBA}"_guid;
constexpr iface::guid_t i_film_t = "{9D34025F-40DD-4622-B1E8-62C873EFFA29}"_guid; // marker of "ImageFilm"
constexpr iface::guid_t i_filter_t = "{E935657C-B678-4127-A93D-1E4545D2A10B}"_guid; // marker of the four reconstruction filter classes
constexpr iface::guid_t i_sampler_t = "{415FD126-D15B-4c84-9D43-5535C5C6AD99}"_guid;
constexpr iface::guid_t i_integrator_t = "{66FFEB98-D58D-453f-920E-A5C584B2ED48}"_guid;
constexpr iface::guid_t i_transform_t = "{308C5785-1F60-455b-AB65-C83FAED5FBBE}"_guid;
constexpr iface::guid_t i_material_t = "{180C2B0A-8C35-45ac-8FF1-877E14F9092C}"_guid;
constexpr iface::guid_t i_medium_t = "{132D6B07-09C5-47e2-A6A5-79F487EC0C62}"_guid;
constexpr iface::guid_t i_phase_function_t = "{72124394-1E6F-42A8-B0A0-9821C594955C}"_guid; // marker of the three phase-function classes
constexpr iface::guid_t i_renderer_t = "{76C792E6-62EB-43c5-8D86-4DF651931E73}"_guid;
constexpr iface::guid_t i_selection_mask_t = "{2EC1B7EF-544B-4D57-BFD2-959A1FCE2F2C}"_guid;
constexpr iface::guid_t i_screen_interceptor_t = "{A871C90B-FA45-4862-9918-6A431F7F531F}"_guid;
constexpr iface::guid_t i_imager_t = "{7505F3F7-CC3B-45c0-9541-37F5B17E13DB}"_guid; // marker of "LDRImager"
constexpr iface::guid_t i_scene_t = "{367F13E5-74FE-4836-9E7C-438D300CF0F1}"_guid;
constexpr iface::guid_t i_surface_area_emission_t = "{02DEA5D2-ED74-455f-A7DF-4D40D96CE7EC}"_guid;
constexpr iface::guid_t i_surface_directional_emission_t = "{DFE55AC7-2966-41d0-B6B2-F9600BDBF9A0}"_guid;
constexpr iface::guid_t i_surface_displacement_t = "{3CAF7640-B308-449b-83D4-24EC1322DB28}"_guid;
constexpr iface::guid_t i_surface_geometry_t = "{072A8785-4FBE-4754-9D9B-D24DD2B20F29}"_guid;
constexpr iface::guid_t i_surface_instance_t = "{EF3095EF-0135-47fe-8B99-2D60DE3780AE}"_guid;
// A query with this id fails even on an Instancer, since markers are not answered. To recognise
// the class itself, compare with clsids::Instancer.
constexpr iface::guid_t i_instancer_t = "{AFA80E70-8F20-4640-A30A-392F8D694EF3}"_guid; // marker of "Instancer"
constexpr iface::guid_t i_surface_scattering_t = "{A8034FC6-2C2E-411f-A47C-BCF75D0333F8}"_guid;
constexpr iface::guid_t i_portal_instance_t = "{85C8E121-D6CE-4459-A7AB-D76548DAC3D4}"_guid; // marker of the portal instance
constexpr iface::guid_t i_cauchy_spectrum_t = "{96EDB5FB-1255-4074-B6FD-8EC3A2846823}"_guid; // marker of "CauchySpectrum"
constexpr iface::guid_t i_rgb_spectrum_t = "{941D0B6E-7FF0-4835-8DE0-2CB330A6AA67}"_guid;
constexpr iface::guid_t i_spd_t = "{56185F85-26AF-4b18-90A4-546E58068BE1}"_guid;
constexpr iface::guid_t i_regular_spd_t = "{A98EA5B1-9219-46a7-9545-69B4EDA14700}"_guid;
constexpr iface::guid_t i_blackbody_spd_t = "{74D856F5-FB4C-4fd8-B93F-EE52B71B552F}"_guid;
constexpr iface::guid_t i_float_t = "{A25BE00E-94E9-4308-B9BC-CC248CBC0017}"_guid;
constexpr iface::guid_t i_float2_t = "{9F2DE142-C517-45d4-BA4D-A462852C1E6F}"_guid;
constexpr iface::guid_t i_float3_t = "{A494AED2-DA06-4a0e-9A6E-513B68E9C0E7}"_guid;
constexpr iface::guid_t i_int_t = "{E333DBAA-E67B-4e32-8F6E-59947E00E9E2}"_guid;
constexpr iface::guid_t i_int2_t = "{5FFC59E2-DF99-47be-B3D2-FBD44E3E19A5}"_guid;
constexpr iface::guid_t i_int3_t = "{E1D5FF70-0704-4551-84CE-801D2D93D79A}"_guid;
constexpr iface::guid_t i_bool_t = "{A1585940-237D-4c08-B59F-665DE88C3FD1}"_guid;
constexpr iface::guid_t i_string_t = "{4F141799-5F5C-4624-A4C3-392FE82B66D7}"_guid;
constexpr iface::guid_t i_srt_transform_t = "{3B1AFCFF-1322-4a6b-944C-E88B05C51313}"_guid;
constexpr iface::guid_t i_triangle_mesh_t = "{6AD408BC-191E-457f-AE3D-C7992AC13079}"_guid;
// The values carry no hierarchy: nothing in them ties this id to i_image_texture_t or to the ids
// per format below. Each is a separate question to an object.
constexpr iface::guid_t i_texture_t = "{B563E4AC-1F6B-409a-AE49-50A90974A382}"_guid;
constexpr iface::guid_t i_image_texture_t = "{662E5759-03E9-4068-ABD8-861ADED21074}"_guid;
constexpr iface::guid_t i_image_texture_gray8_t = "{5EA2DF9C-40C2-4C49-B56E-BE6910FE45B0}"_guid;
constexpr iface::guid_t i_image_texture_rgb8_t = "{28C8F2EE-BB50-4da3-A115-0DC4E5A1D800}"_guid;
constexpr iface::guid_t i_image_texture_gray16_t = "{B0C8F273-DA3B-4D75-9378-18001BA52C1E}"_guid;
constexpr iface::guid_t i_image_texture_rgb16_t = "{743C88D0-C899-4C5C-AD8E-FA0D27041142}"_guid;
constexpr iface::guid_t i_image_texture_rgb16f_t = "{F29F0498-93FE-41ba-B27B-AACB8264D26B}"_guid;
constexpr iface::guid_t i_image_texture_rgb32f_t = "{48D5C702-F19A-4977-8851-785D55D912F5}"_guid;
constexpr iface::guid_t i_image_texture_rgbe8_t = "{F94CFA2D-E5FD-4dff-9BE7-AEE4FE3933D1}"_guid;
constexpr iface::guid_t i_vdb_grid_t = "{D100617C-60D4-4B47-BC70-981C50485992}"_guid;
constexpr iface::guid_t i_vdb_grid_float_t = "{4AC645AA-DC19-431C-BAF9-4EAEF70D5622}"_guid;
constexpr iface::guid_t i_vdb_grid_vec3f_t = "{4957CE24-A1FB-44A1-A767-E8555F4D0105}"_guid;
constexpr iface::guid_t i_image_preview_t = "{5EDAF3B4-6781-4CB0-97E8-AEB97A45F4B6}"_guid;
constexpr iface::guid_t i_preview_finished_t = "{90D5E40F-11B5-4065-B26C-624C5A44186D}"_guid; // whether a thumbnail has had its last pass
constexpr iface::guid_t i_projection_camera_t = "{A3487A6E-1DFF-46f6-815E-3B4CD609C636}"_guid;
// A marker as well: color_space.h adds no operations to it, so a caller has nothing to gain from
// querying for it.
constexpr iface::guid_t i_color_space_t = "{FF9AFEAF-E08D-4ccb-95B5-79A81035F266}"_guid;
// Unlike i_film_t, which film.h declares beside it, this one is answered by the image film. A
// successful query does not mean that debugging output exists, because both of its calls do
// nothing there.
constexpr iface::guid_t i_framebuffer_debug_info_t = "{167BC6AF-913F-4AB6-B636-9F5AFA9D35B3}"_guid;
constexpr iface::guid_t i_output_t = "{86B3D7E0-1EFC-48BD-80DB-C6EFCFC726CE}"_guid;
// clsids has three of these classes, the LPE_ entries for RGBA32F, RGB32F and Gray32F. Code that
// must cover all six cannot rely on comparing with those three ids.
constexpr iface::guid_t i_lpe_output_t = "{744C5DD7-A4A6-403A-BBF9-CFFE6666340D}"_guid; // marker of the six light-path-expression output classes
constexpr iface::guid_t i_output_image_t = "{AFBACAE7-041D-4E81-8F78-0B6F3055DC3F}"_guid;
constexpr iface::guid_t i_output_image_region_t = "{ED5E5777-284C-40EC-9F5A-36BC9C3F8DD2}"_guid;
constexpr iface::guid_t i_output_list_t = "{CADEF733-BEE1-4C5F-A01A-3D0DF2B80D0B}"_guid;
constexpr iface::guid_t i_deprecated_t = "{16654F63-4359-4968-9431-73BCCA564594}"_guid; // marker of the deprecated classes
constexpr iface::guid_t i_imaging_t = "{1806F54E-F5B1-4778-9F96-3C837FF68417}"_guid; // marker of the seven imaging classes that produce images
} // namespace iids

} // namespace quorvel::api
