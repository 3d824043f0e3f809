// Identifiers of the interfaces that only the render core uses among its own nodes.
#pragma once

#include "core/api/ids.h"

namespace quorvel {

using namespace iface::literals;

namespace iids {
// The constants are constexpr, so each `_guid` literal is turned into its value during
// compilation, and one that can't be evaluated as a constant stops the build instead of failing at
// run time. At namespace scope they also have internal linkage: each source file that includes
// this header has its own copy, so compare ids by value, never by address.
constexpr iface::guid_t i_camera_t = "{78ADD2C0-0F97-47f2-8FC3-5937CADDF5C6}"_guid;
// Both upper and lower case hex digits occur in these literals; case carries no meaning in a GUID,
// so changing it would not make a new identifier.
constexpr iface::guid_t i_camera_factory_t = "{4435184F-38E5-4CDB-8320-E89086AC33E6}"_guid;
constexpr iface::guid_t i_camera_instance_t = "{61B813A3-6E17-4C96-8406-BA862CB8F3CA}"_guid;
constexpr iface::guid_t i_emission_t = "{38D1EC56-911F-448d-BDCA-CAE542C77F37}"_guid;
constexpr iface::guid_t i_environment_emission_t = "{3CE1DE08-9501-498f-9214-128FE4EE3C99}"_guid;
constexpr iface::guid_t i_output_image_region_t = "{375CC52C-068C-4588-82D8-6ED245F9D269}"_guid;
constexpr iface::guid_t i_film_t = "{484B64AE-50F0-4f4d-92C6-E61E190FA8D7}"_guid;
constexpr iface::guid_t i_filter_t = "{1DC9DD18-303E-4fa9-9814-50D8B32DD2E0}"_guid;
constexpr iface::guid_t i_sampler_t = "{9A7237E6-28B6-4dca-B3C9-685901C5AA3D}"_guid;
constexpr iface::guid_t i_sampler_factory_t = "{5D2BA18F-5AA9-4bc7-B997-46CEBA4705EA}"_guid;
// An integrator, its factory and its instance have separate ids, as for the camera above. The
// shared name prefix exists only in the source; nothing in the values ties the three together, so
// each has to be asked for by its own id.
constexpr iface::guid_t i_integrator_t = "{1AE8BD19-2B2E-4235-BAA0-B9C5A729A5DC}"_guid;
constexpr iface::guid_t i_integrator_factory_t = "{F48C70CA-4614-4E49-B9EA-6933CA67E1F1}"_guid;
constexpr iface::guid_t i_integrator_instance_t = "{A4E0EC47-C802-4F09-9D1A-23EF02AC234E}"_guid;
constexpr iface::guid_t i_transform_t = "{7EC45240-04A2-49ad-AE7D-06202F2C09FC}"_guid;
constexpr iface::guid_t i_material_t = "{37D2D22C-7FE0-4592-9067-2BDEA3CFB668}"_guid;
constexpr iface::guid_t i_medium_t = "{C56C0C09-7750-4a71-8A5C-F1267674D78C}"_guid;
constexpr iface::guid_t i_phase_function_t = "{A83AC3C8-8023-4488-89E7-1AD33EFBA522}"_guid;
constexpr iface::guid_t i_renderer_t = "{FE21C30E-99A0-4f03-B135-3E826F52408C}"_guid;
constexpr iface::guid_t i_imager_t = "{12FB8727-29A1-459e-BCD0-5ACEEA1F6A74}"_guid;
constexpr iface::guid_t i_color_space_t = "{E28B3A0D-25C1-4DA7-970A-B91BE7279EC0}"_guid;
// `i_engine_t::reads_scene` takes a scene as the plain address of this interface. Get the pointer
// as `i_scene_t` before it becomes `const void*`: with several base classes, another interface of
// the same object can sit at a different address, and the comparison would then miss.
constexpr iface::guid_t i_scene_t = "{8CF245AC-8404-4975-81D4-03475C3709F0}"_guid;
// the engine core's face of a renderer or the preview manager
constexpr iface::guid_t i_engine_t = "{8F51DF58-E7C7-4B9B-B1E0-D557DB11CA2E}"_guid;
// These constants carry the same names as the interface structs in the enclosing namespace. Inside
// such a struct the bare name means the struct itself, so its `iid` member has to be written with
// the qualifier, as `iids::i_engine_t` is in engine.h.
constexpr iface::guid_t i_instance_t = "{768AD611-DF29-4B9F-90E7-485A7E7A6345}"_guid;
constexpr iface::guid_t i_portal_instance_t = "{51D95422-3B27-4AF2-8B99-1001A27684AF}"_guid; // marker of the portal instance
constexpr iface::guid_t i_surface_area_emission_t = "{7F3B38E0-2E9B-4f1b-8ECF-5D6BC247CE35}"_guid;
constexpr iface::guid_t i_surface_directional_emission_t = "{E90DD840-2C2D-4d2e-AA97-FBFAC08B4DA4}"_guid;
constexpr iface::guid_t i_surface_displacement_t = "{4A51E404-76AB-4de4-9308-899F540050D1}"_guid;
constexpr iface::guid_t i_surface_geometry_t = "{EF53DA7E-6247-4a1e-A3A2-12545544D701}"_guid;
constexpr iface::guid_t i_surface_instance_t = "{DC04F3C0-E432-458b-8D05-8AD8A5AA1C2D}"_guid;
constexpr iface::guid_t i_multi_surface_instance_t = "{0AED900F-EB3A-4e29-BD78-7CF9BF68D487}"_guid;
constexpr iface::guid_t i_surface_scattering_t = "{03183F4C-6DDE-4a2f-B11B-941022DDBD4E}"_guid;
// The 2D and 3D mappings and their surface forms below are four distinct identities. An object
// that answers to one is not thereby known to answer to another.
constexpr iface::guid_t i_2d_mapping_t = "{9D2702F1-FDA2-421B-AD1B-9B2A91B2E593}"_guid;
constexpr iface::guid_t i_3d_mapping_t = "{73C0D2C1-714B-4E33-B7B8-96EE54A32436}"_guid;
constexpr iface::guid_t i_surface_2d_mapping_t = "{319D7A71-BB3F-4222-97DB-34FD3D0980CF}"_guid;
constexpr iface::guid_t i_surface_3d_mapping_t = "{22DFE79A-589C-42cf-A6F0-C090FDD71DFA}"_guid;
constexpr iface::guid_t i_rgb_color_t = "{CE567DAC-1898-408F-A676-1CEF55D42470}"_guid;
constexpr iface::guid_t i_spectrum_t = "{E8037024-E65E-47eb-B6D7-06BCFB7D053E}"_guid;
constexpr iface::guid_t i_pspectrum_t = "{83444C3B-883F-4495-878A-EA302372F41E}"_guid;
// Scalars, pairs and triples each have an id of their own. When a line is copied to add a width,
// the value must be replaced too: two interfaces with one value would compile, but a lookup by id
// could not tell them apart.
constexpr iface::guid_t i_float_t = "{65CE7607-59EF-49cf-A491-4E2B1C6A6ECF}"_guid;
constexpr iface::guid_t i_float2_t = "{0B7B3169-3DC0-4d95-8327-7DFF87021F6E}"_guid;
constexpr iface::guid_t i_float3_t = "{27BD8DDE-33AB-426D-9FA1-57D09BCE2890}"_guid;
constexpr iface::guid_t i_int_t = "{C80D5890-A36C-454f-9C85-98F2E955BFC1}"_guid;
constexpr iface::guid_t i_int2_t = "{90E689D5-D6C0-4859-B785-B1BE98F31663}"_guid;
constexpr iface::guid_t i_int3_t = "{AE595D81-FFA9-4615-94AD-3E328F104C2B}"_guid;
constexpr iface::guid_t i_bool_t = "{BB782204-7AF9-4ec9-9667-84B3D9485E9F}"_guid;
constexpr iface::guid_t i_string_t = "{8444085D-12D8-4F64-844E-7640361786FA}"_guid;
constexpr iface::guid_t i_surface_samplable_t = "{39A998AA-D0AE-4100-848E-0D78EEE0DE5B}"_guid;
constexpr iface::guid_t i_surface_spectrum_t = "{1CCE511D-B35D-4156-A351-BCA4CC292CBB}"_guid;
constexpr iface::guid_t i_surface_numeric_t = "{50C492D3-90FF-4484-8424-13532D88287B}"_guid;
constexpr iface::guid_t i_2d_numeric_t = "{31D6F486-CE15-43AF-AF44-5272149C5F4B}"_guid;
constexpr iface::guid_t i_3d_numeric_t = "{C0E4255C-3CEC-4E91-A0FE-EEE1A70252B3}"_guid;
constexpr iface::guid_t i_surface_normal_t = "{E8F6DF33-3424-4631-9813-C547AB438B23}"_guid;
constexpr iface::guid_t i_y_samplable_2d_t = "{5DD5C091-F5EF-4fe7-8627-2E03F5646CE5}"_guid;
constexpr iface::guid_t i_y_samplable_latlong_t = "{19C08F32-83A7-42FD-A2B0-0552F913D81A}"_guid;
constexpr iface::guid_t i_2d_spectrum_t = "{2325582E-98D6-45bb-86F5-958086924DBF}"_guid;
constexpr iface::guid_t i_3d_spectrum_t = "{26F6E416-62D2-402C-AD31-7F470E24F231}"_guid;
constexpr iface::guid_t i_line_integrable_3d_t = "{4D6AAC64-84EF-4D2B-9E2C-79F165733D34}"_guid;
constexpr iface::guid_t i_latlong_spectrum_t = "{636AC0C5-1A95-4BE4-84EF-210DE529408A}"_guid;
constexpr iface::guid_t i_2d_rgb_color_t = "{8818A32C-5E54-44D0-906B-847D03312143}"_guid;
constexpr iface::guid_t i_output_t = "{BFA5CC43-63CA-4222-8F8E-3361D4069992}"_guid;
constexpr iface::guid_t i_output_desc_t = "{159D84BF-47B7-443F-8D73-0F645556BBD2}"_guid;
// The general description and its gray, RGB and RGBA forms are separate ids, and no order or
// inheritance can be read from the values.
constexpr iface::guid_t i_lpe_output_desc_t = "{0A303E86-F791-4601-80DE-6546BD548F40}"_guid;
constexpr iface::guid_t i_lpe_gray_output_desc_t = "{6FE3B458-B244-4D28-A216-4B03A9C9BC77}"_guid;
constexpr iface::guid_t i_lpe_rgb_output_desc_t = "{C7B64627-44C1-4837-8789-CED42BF92BB5}"_guid;
// Position in this list means nothing, unlike in an enumeration: lines can be added or moved
// without changing another id. Changing a value is different, since code already built with the
// old one would no longer match.
constexpr iface::guid_t i_lpe_rgba_output_desc_t = "{70E33B3D-6E52-405A-A21C-B80AA588CB5A}"_guid;
} // namespace iids

} // namespace quorvel
