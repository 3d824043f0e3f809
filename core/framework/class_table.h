// The table of every node class of the render core: its place, names, class id and deprecated mark. The
// registry registers from it, and each node class builds its class information from its own row.
#pragma once

#include <array>
#include <cstddef>

#include "core/api/ids.h"
#include "object_model/object.h"

namespace quorvel {

// Class ids of the node classes that the application does not name (those it names are in api::clsids).
// Deprecated classes end in _Deprecated; where two older variants share a name, a number tells them apart.
namespace clsids {
using namespace iface::literals;
constexpr iface::guid_t DiffuseScattering = "{A8B4E44D-0F57-4f38-8FDA-08962548D7B9}"_guid;
constexpr iface::guid_t MetallicPaintScattering = "{27B2FBBC-50AB-40d1-9793-D8EB928C7CE6}"_guid;
constexpr iface::guid_t MetalScattering = "{8AF463C1-7B0C-48bb-BCCD-00BD37769C90}"_guid;
constexpr iface::guid_t DielectricScattering = "{E72D8FA8-5366-418e-9A68-806DC5A23AC8}"_guid;
constexpr iface::guid_t MirrorScattering = "{5BC30D46-5978-4a69-9A6C-53C45C9FCF91}"_guid;
constexpr iface::guid_t VelvetScattering = "{D0976E44-38A9-4520-8A3D-FAF5296F3769}"_guid;
constexpr iface::guid_t PlasticScattering = "{45F85D70-1719-4987-ACC3-63C2A6FEA150}"_guid;
constexpr iface::guid_t ThinDielectricScattering = "{2EC6968F-0B12-46ad-9C54-8BF81B8ACB03}"_guid;
constexpr iface::guid_t DiffuseTranslucentScattering = "{7827FD9C-ABA0-4B79-BF1D-868C56AD48A1}"_guid;
constexpr iface::guid_t MixScattering = "{2EA35F83-4049-4B6A-A1D4-5C56BD92EF43}"_guid;
constexpr iface::guid_t GlossyScattering = "{A0BA3572-07B9-4F23-8DFB-72B9A6DB8B2D}"_guid;
constexpr iface::guid_t GlossyDiffuseScattering = "{78E72B8E-FF12-4C3D-811D-0EF8757A1072}"_guid;
constexpr iface::guid_t GlossyDiffuseTranslucent = "{1A28CFB1-947F-4DAD-AE45-2181D2FC747F}"_guid;
constexpr iface::guid_t NullDisplacement = "{3C8135DF-4298-440e-B8B9-8AF6BF95FB33}"_guid;
constexpr iface::guid_t DielectricMedium1_Deprecated = "{5DE06ACD-12CD-4ccd-B669-575E2911688B}"_guid;
constexpr iface::guid_t DielectricMedium_Deprecated = "{D5B4221C-9065-430c-8DD0-E5011B26D5F2}"_guid;
constexpr iface::guid_t VacuumMedium = "{5B083EFA-1B21-477c-AB80-1EA73539E8B4}"_guid;
constexpr iface::guid_t DielectricMedium = "{BC5DCF8D-6B73-4E81-AD22-671C95B0098A}"_guid;
constexpr iface::guid_t HomogeneousMedium = "{04FDBC77-BDA2-47C9-90CB-CDA62EF01B61}"_guid;
constexpr iface::guid_t HGPhaseFunction = "{B4B4DD8A-5AE4-4CA4-AC7D-EE8CA2C3AEBC}"_guid;
constexpr iface::guid_t IsotropicPhaseFunction = "{A5289CBC-C401-4B6C-9CAE-0ABE712A9719}"_guid;
constexpr iface::guid_t RayleighPhaseFunction = "{238A6424-064B-45AC-BE80-C2BCBF209695}"_guid;
constexpr iface::guid_t PinholeCamera_Deprecated = "{0BD33516-84BB-4e67-B790-316CB797D42E}"_guid;
// The older sun-sky environment: the all-zero id, the only value under which stored files name it.
constexpr iface::guid_t SunSkyEnvironment_Deprecated{};
constexpr iface::guid_t NullEnvironment = "{4B32D45F-135B-41AD-91D9-B69131A9993F}"_guid;
constexpr iface::guid_t NullEmission = "{11C66ED2-A4C9-46d8-8931-3F156FFE088A}"_guid;
constexpr iface::guid_t UniformAreaEmission = "{DBFFB792-088E-4622-BF7D-EE94ACED5080}"_guid;
constexpr iface::guid_t NonuniformEmission = "{06C3E3D4-B685-4508-BC6D-5E558E4C4F17}"_guid;
constexpr iface::guid_t EnvironmentAreaEmission = "{A3EA4ABF-ECB8-4f6c-A9FF-4A7433978329}"_guid;
constexpr iface::guid_t OmniEmission = "{67B28457-177B-41f6-AE9D-27F5A877DF43}"_guid;
constexpr iface::guid_t HemiEmission = "{608C234A-66D2-4301-869C-E8DB7459721C}"_guid;
constexpr iface::guid_t DirectionalEmission = "{4D00C23A-DD8A-4b80-9F6E-BFDE1D175D26}"_guid;
constexpr iface::guid_t ConeEmission = "{AA6A5B13-E023-4580-87AB-6921B528F5C4}"_guid;
constexpr iface::guid_t IntegratorRenderer_Deprecated = "{3185E7CB-3560-44d0-92B1-07BB58837FB1}"_guid;
constexpr iface::guid_t IntegratorRenderer2_Deprecated = "{BD8C2425-C473-479A-9AB9-D64F34DC37D4}"_guid;
constexpr iface::guid_t PathTraceIntegrator1_Deprecated = "{4032B01C-4693-41bc-8471-8A06861710B4}"_guid;
constexpr iface::guid_t OcclusionIntegrator = "{311FA577-B591-4f55-A0B1-64BF0669F555}"_guid;
constexpr iface::guid_t DirectLightingIntegrator = "{2ED747F0-D3CB-4D4B-A18E-DC9C6715C4FE}"_guid;
constexpr iface::guid_t BidirectionalIntegrator_Deprecated = "{B3217E2A-F1E7-4C6F-ADCE-69D71D264EE7}"_guid;
constexpr iface::guid_t BidirectionalIntegrator11_Deprecated = "{2043CADC-2713-48F0-8317-ED6D0F2D8369}"_guid;
constexpr iface::guid_t BidirectionalIntegrator = "{A7A2EB12-1BFA-4F26-A3F4-9C1323111B6F}"_guid;
constexpr iface::guid_t MultiJitteredSampler = "{F47CCF9A-7FC0-4f3c-A8C2-DF7893049319}"_guid;
constexpr iface::guid_t MetropolisSampler = "{5C90141D-9BA8-4cd7-A176-D91E534632E2}"_guid;
constexpr iface::guid_t LowDiscrepancySampler = "{C2A508EC-0DFF-4A1A-9606-62F6BEE18FAD}"_guid;
constexpr iface::guid_t ImageFilm = "{138EB464-D9F9-42cd-8932-B23A743EC065}"_guid;
constexpr iface::guid_t LDRImager = "{DDC53896-E82B-4fd7-BD4D-50274CF8BB68}"_guid;
constexpr iface::guid_t LPE_Gray32F_Output_Deprecated = "{ABB71798-E85D-4F14-A4D6-E1457DE97D92}"_guid;
constexpr iface::guid_t LPE_RGB32F_Output_Deprecated = "{A83AA147-3CE3-4F74-9193-EC79769B1190}"_guid;
constexpr iface::guid_t LPE_RGBA32F_Output_Deprecated = "{78F2799B-3A47-4E27-AA5D-BCE393E92C27}"_guid;
constexpr iface::guid_t NullOutputList = "{0852D1A3-F65B-420B-A2B8-4CF1B587A2D1}"_guid;
constexpr iface::guid_t NullOutputImage = "{FDE01275-60FC-48A7-8123-3D675D4AE529}"_guid;
constexpr iface::guid_t LinearToneMapping = "{155BD92B-51E8-434B-ABA2-B1BF7171F6D7}"_guid;
constexpr iface::guid_t ReinhardToneMapping = "{F5B93A09-77F0-44EA-B5AC-B74700AB6C53}"_guid;
constexpr iface::guid_t ImageSum = "{2BF547D9-865D-4C39-B824-71E5C93D2731}"_guid;
constexpr iface::guid_t RGBACombine = "{ED50966D-9AFE-42BF-80BA-83F797130642}"_guid;
constexpr iface::guid_t ImageSave = "{27C8D264-1561-4CFF-8284-69B4B2AE5F2B}"_guid;
constexpr iface::guid_t ImageLuminance = "{6B70B180-2960-4F21-A272-94FD96919D85}"_guid;
constexpr iface::guid_t BoxFilter = "{4AAD1F5F-18A3-449B-BA72-2EAAFB2BC145}"_guid;
constexpr iface::guid_t BSplineFilter = "{A7B5BFEB-DB41-43a0-B872-65F71262D315}"_guid;
constexpr iface::guid_t MitchellFilter = "{5F8960F2-BFAB-48FA-9802-8DED211C591C}"_guid;
constexpr iface::guid_t MitchellFilter_Deprecated = "{745B0D38-DF8F-4979-91DB-1A0C2979052B}"_guid;
constexpr iface::guid_t SRTTransform_Deprecated = "{1EF46251-8263-4c53-A915-FC2E57EC521C}"_guid;
constexpr iface::guid_t FBmTexture_Deprecated = "{2E38C15A-FA8C-4242-9D7D-D3627DD923E0}"_guid;
constexpr iface::guid_t TurbolenceTexture_Deprecated = "{E8C68998-B947-45dd-8266-72C1F7002B99}"_guid;
constexpr iface::guid_t WindyTexture_Deprecated = "{16150B5C-E52F-474f-BD18-353377D57E62}"_guid;
constexpr iface::guid_t CircleTexture = "{D256F80F-657C-4D4B-9E58-CADDB6044E15}"_guid;
constexpr iface::guid_t MultiplyTexture = "{A488B230-F7A6-4E0E-B4F2-A757A937CB7C}"_guid;
} // namespace clsids

struct class_row_t {
    int order; // place in the table, 1 to class_count: the order of registration
    const char* class_name;
    const char* ui_name; // null for the classes that show no name
    iface::guid_t clsid;
    bool deprecated; // lists api::iids::i_deprecated_t, which keeps the class out of the node menus
};

constexpr std::size_t class_count = 130;

const std::array<class_row_t, class_count>& class_table();

// The row of `clsid`; null when no class of the table has that id.
const class_row_t* find_class_row(const iface::guid_t& clsid);

// The class information of a node class, made from its row so that the two cannot disagree:
// "class_name", "ui-name" where the row has one, and "supported_interfaces" = `interfaces` plus the
// deprecated marker where the row is marked. `interfaces` holds the ids the class lists, markers included,
// but never the deprecated marker: the row decides that. A class keeps the map as a static and answers
// its node's `supported_interfaces` from the same set:
//     static const iface::any_map info = node_class_info(clsids::X, {api::iids::i_node1_t, ...});
//     any_map_get<const iface::guid_set&>(info, "supported_interfaces")
// Throws std::logic_error for a class id outside the table or an `interfaces` that names the marker.
iface::any_map node_class_info(const iface::guid_t& clsid, iface::guid_set interfaces);

} // namespace quorvel
