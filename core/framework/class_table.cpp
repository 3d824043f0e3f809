// The node class table, in registration order, and the class information that node classes build from it.
#include "core/framework/class_table.h"

#include <stdexcept>
#include <string>

namespace quorvel {

namespace {

// Constant-initialised, so classes may read it while the library loads.
constexpr std::array<class_row_t, class_count> rows{{
    {1, "plug", nullptr, api::clsids::plug, false},
    {2, "GenericMaterial", "Generic Material", api::clsids::GenericMaterial, false},
    {3, "DiffuseScattering", "Diffuse Scattering", clsids::DiffuseScattering, false},
    {4, "MetallicPaintScattering", "Metallic Paint Scattering", clsids::MetallicPaintScattering, false},
    {5, "MetalScattering", "Metal Scattering", clsids::MetalScattering, false},
    {6, "DielectricScattering", "Dielectric Scattering", clsids::DielectricScattering, false},
    {7, "MirrorScattering", "Mirror Scattering", clsids::MirrorScattering, false},
    {8, "VelvetScattering", "Velvet Scattering", clsids::VelvetScattering, false},
    {9, "PlasticScattering", "Plastic Scattering", clsids::PlasticScattering, false},
    {10, "ObjScattering", "Obj Scattering", api::clsids::ObjScattering, false},
    {11, "ThinDielectricScattering", "Thin Dielectric Scattering", clsids::ThinDielectricScattering, false},
    {12, "DiffuseTranslucentScattering", "Diffuse Translucent Scattering", clsids::DiffuseTranslucentScattering, false},
    {13, "MixScattering", "Mix Scattering", clsids::MixScattering, false},
    {14, "NullScattering", "Null Scattering", api::clsids::NullScattering, false},
    {15, "GlossyScattering", "Glossy Scattering", clsids::GlossyScattering, false},
    {16, "GlossyDiffuseScattering", "Glossy Diffuse Scattering", clsids::GlossyDiffuseScattering, false},
    {17, "GlossyDiffuseTranslucent", "Glossy Diffuse Translucent Scattering", clsids::GlossyDiffuseTranslucent, false},
    {18, "NullDisplacement", "Null Displacement", clsids::NullDisplacement, false},
    {19, "BumpMapping", "Bump Mapping", api::clsids::BumpMapping, false},
    {20, "NormalMapping", "Normal Mapping", api::clsids::NormalMapping, false},
    {21, "DielectricMedium", nullptr, clsids::DielectricMedium1_Deprecated, true},
    {22, "DielectricMedium-Deprecated", nullptr, clsids::DielectricMedium_Deprecated, true},
    {23, "VacuumMedium", "Vacuum Medium", clsids::VacuumMedium, false},
    {24, "DielectricMedium", "Dielectric Medium", clsids::DielectricMedium, false},
    {25, "HomogeneousMedium", "Homogeneous Medium", clsids::HomogeneousMedium, false},
    {26, "HeterogeneousMedium", "Heterogeneous Medium", api::clsids::HeterogeneousMedium, false},
    {27, "HGPhaseFunction", "H-G Phase Function", clsids::HGPhaseFunction, false},
    {28, "IsotropicPhaseFunction", "Isotropic Phase Function", clsids::IsotropicPhaseFunction, false},
    {29, "RayleighPhaseFunction", "Rayleigh Phase Function", clsids::RayleighPhaseFunction, false},
    {30, "PinholeCamera", "Pinhole Camera - Deprecated", clsids::PinholeCamera_Deprecated, true},
    {31, "PinholeCamera", "Pinhole Camera", api::clsids::PinholeCamera, false},
    {32, "OrthographicCamera", "Orthographic Camera", api::clsids::OrthographicCamera, false},
    {33, "SunSkyEnvironment", "Sun-Sky Environment-Deprecated", clsids::SunSkyEnvironment_Deprecated, true},
    {34, "NullEnvironment", "Null Environment", clsids::NullEnvironment, false},
    {35, "HDRIEnvironment", "HDRI Environment", api::clsids::HDRIEnvironment, false},
    {36, "SunEnvironment", "Sun Environment", api::clsids::SunEnvironment, false},
    {37, "SunSkyEnvironment", "Sun-Sky Environment", api::clsids::SunSkyEnvironment, false},
    {38, "CompositeEnvironment", "Composite Environment", api::clsids::CompositeEnvironment, false},
    {39, "NullEmission", "Null Emission", clsids::NullEmission, false},
    {40, "UniformAreaEmission", "Uniform Area Emission", clsids::UniformAreaEmission, false},
    {41, "NonuniformEmission", "Nonuniform Area Emission", clsids::NonuniformEmission, false},
    {42, "EnvironmentAreaEmission", "Environment Area Emission", clsids::EnvironmentAreaEmission, false},
    {43, "OmniEmission", "Omni Emission", clsids::OmniEmission, false},
    {44, "HemiEmission", "Hemi Emission", clsids::HemiEmission, false},
    {45, "DirectionalEmission", "Directional Emission", clsids::DirectionalEmission, false},
    {46, "ConeEmission", "Cone Emission", clsids::ConeEmission, false},
    {47, "IntegratorRenderer - Deprecated", "Integrator Renderer - Deprecated", clsids::IntegratorRenderer_Deprecated,
     true},
    {48, "IntegratorRenderer", "Integrator Renderer - Deprecated", clsids::IntegratorRenderer2_Deprecated, true},
    {49, "IntegratorRenderer", "Integrator Renderer", api::clsids::IntegratorRenderer, false},
    {50, "PathTraceIntegrator", "Path Trace Integrator", api::clsids::PathTraceIntegrator, false},
    {51, "PathTraceIntegrator1-Deprecated", nullptr, clsids::PathTraceIntegrator1_Deprecated, true},
    {52, "OcclusionIntegrator", "Occlusion Integrator", clsids::OcclusionIntegrator, false},
    {53, "DirectLightingIntegrator", "Direct Integrator", clsids::DirectLightingIntegrator, false},
    {54, "BidirectionalIntegrator-Deprecated", nullptr, clsids::BidirectionalIntegrator_Deprecated, true},
    {55, "BidirectionalIntegrator11-Deprecated", nullptr, clsids::BidirectionalIntegrator11_Deprecated, true},
    {56, "BidirectionalIntegrator", "Bidirectional Integrator", clsids::BidirectionalIntegrator, false},
    {57, "MultiJitteredSampler", "Multi-Jittered Sampler", clsids::MultiJitteredSampler, false},
    {58, "MetropolisSampler", "Metropolis Sampler", clsids::MetropolisSampler, false},
    {59, "LowDiscrepancySampler", "Low Discrepancy Sampler", clsids::LowDiscrepancySampler, false},
    {60, "TriangleMeshSurface", "Triangle Mesh Surface", api::clsids::TriangleMeshSurface, false},
    {61, "SphereSurface", "Sphere Surface", api::clsids::SphereSurface, false},
    {62, "PlaneSurface", "Plane Surface", api::clsids::PlaneSurface, false},
    {63, "Point", nullptr, api::clsids::Point, true},
    {64, "Box", "Box Surface", api::clsids::Box, false},
    {65, "SurfaceInstance-Deprecated", nullptr, api::clsids::SurfaceInstance_Deprecated, true},
    {66, "SurfaceInstance", "Surface Instance", api::clsids::SurfaceInstance, false},
    {67, "Instancer", "Instancer", api::clsids::Instancer, false},
    {68, "Scene", "Scene", api::clsids::Scene, false},
    {69, "ImageFilm", "Image Film", clsids::ImageFilm, false},
    {70, "LDRImager", nullptr, clsids::LDRImager, false},
    {71, "ColorSpace", "Color Space", api::clsids::ColorSpace, false},
    {72, "LPE-Gray32F-Output-Deprecated", nullptr, clsids::LPE_Gray32F_Output_Deprecated, true},
    {73, "LPE-RGB32F-Output-Deprecated", nullptr, clsids::LPE_RGB32F_Output_Deprecated, true},
    {74, "LPE-RGBA32F-Output-Deprecated", nullptr, clsids::LPE_RGBA32F_Output_Deprecated, true},
    {75, "LPE-Gray32F-Output", "LPE Gray32F Output", api::clsids::LPE_Gray32F_Output, false},
    {76, "LPE-RGB32F-Output", "LPE RGB32F Output", api::clsids::LPE_RGB32F_Output, false},
    {77, "LPE-RGBA32F-Output", "LPE RGBA32F Output", api::clsids::LPE_RGBA32F_Output, false},
    {78, "NullOutputList", "Null Output List", clsids::NullOutputList, false},
    {79, "NullOutputImage", nullptr, clsids::NullOutputImage, false},
    {80, "ExtractOutputImage", "Extract Output Image", api::clsids::ExtractOutputImage, false},
    {81, "LinearToneMapping", "Linear Tone Mapping", clsids::LinearToneMapping, false},
    {82, "ReinhardToneMapping", "Reinhard Tone Mapping", clsids::ReinhardToneMapping, false},
    {83, "ImageSum", "Image Sum", clsids::ImageSum, false},
    {84, "RGBACombine", "RGBA Combine", clsids::RGBACombine, false},
    {85, "ImageSave", "Image Save", clsids::ImageSave, false},
    {86, "ImageLuminance", "Image Luminance", clsids::ImageLuminance, false},
    {87, "BoxFilter", "Box Filter", clsids::BoxFilter, false},
    {88, "BSplineFilter", "BSpline Filter", clsids::BSplineFilter, false},
    {89, "MitchellFilter", "Mitchell Filter", clsids::MitchellFilter, false},
    {90, "MitchellFilter-Deprecated", nullptr, clsids::MitchellFilter_Deprecated, true},
    {91, "CauchySpectrum", "Cauchy Spectrum", api::clsids::CauchySpectrum, false},
    {92, "RGBSpectrum", "RGB Color", api::clsids::RGBSpectrum, false},
    {93, "BlackbodySPD", "Blackbody SPD", api::clsids::BlackbodySPD, false},
    {94, "RegularSPD", "Regular SPD", api::clsids::RegularSPD, false},
    {95, "Float", "Real Number", api::clsids::Float, false},
    {96, "Float2", "Real Number x 2", api::clsids::Float2, false},
    {97, "Float3", "Real Number x 3", api::clsids::Float3, false},
    {98, "Int", "Integer Number", api::clsids::Int, false},
    {99, "Int2", "Integer Number x 2", api::clsids::Int2, false},
    {100, "Int3", "Integer Number x 3", api::clsids::Int3, false},
    {101, "Bool", "Boolean", api::clsids::Bool, false},
    {102, "String", "Text", api::clsids::String, false},
    {103, "SRTTransform - Deprecated", "SRT Transform - Deprecated", clsids::SRTTransform_Deprecated, false},
    {104, "SRTTransform", "SRT Transform", api::clsids::SRTTransform, false},
    {105, "RotationTransform", "Rotation Transform", api::clsids::RotationTransform, false},
    {106, "LookAtTransform", "LookAt Transform", api::clsids::LookAtTransform, false},
    {107, "IdentityTransform", "Identity Transform", api::clsids::IdentityTransform, false},
    {108, "UVMapping", "UV Mapping", api::clsids::UVMapping, false},
    {109, "UVWMapping", "UVW Mapping", api::clsids::UVWMapping, false},
    {110, "Mapping3D", "Mapping 3D", api::clsids::Mapping3D, false},
    {111, "FBmTexture-Deprecated", nullptr, clsids::FBmTexture_Deprecated, true},
    {112, "TurbolenceTexture-Deprecated", nullptr, clsids::TurbolenceTexture_Deprecated, true},
    {113, "WindyTexture-Deprecated", nullptr, clsids::WindyTexture_Deprecated, true},
    {114, "ImageTextureGray16", "Image Texture Gray16", api::clsids::ImageTextureGray16, false},
    {115, "ImageTextureRGB16", "Image Texture RGB16", api::clsids::ImageTextureRGB16, false},
    {116, "ImageTextureRGB16F", "Image Texture RGB16F", api::clsids::ImageTextureRGB16F, false},
    {117, "ImageTextureRGB32F", "Image Texture RGB32F", api::clsids::ImageTextureRGB32F, false},
    {118, "ImageTextureGray8", "Image Texture Gray8", api::clsids::ImageTextureGray8, false},
    {119, "ImageTextureRGB8", "Image Texture RGB8", api::clsids::ImageTextureRGB8, false},
    {120, "ImageTextureRGBE8", "Image Texture RGBE8", api::clsids::ImageTextureRGBE8, false},
    {121, "Checker2DTexture", "Checker 2D Texture", api::clsids::Checker2DTexture, false},
    {122, "CircleTexture", "Circle Texture", clsids::CircleTexture, false},
    {123, "MixTexture", "Mix Texture", api::clsids::MixTexture, false},
    {124, "SumTexture", "Sum Texture", api::clsids::SumTexture, false},
    {125, "MultiplyTexture", "Multiply Texture", clsids::MultiplyTexture, false},
    {126, "FBmTexture", "FBM Texture", api::clsids::FBmTexture, false},
    {127, "TurbolenceTexture", "Turbolence Texture", api::clsids::TurbolenceTexture, false},
    {128, "WindyTexture", "Windy Texture", api::clsids::WindyTexture, false},
    {129, "VDBFloatGrid", "VDB Float Grid", api::clsids::VDBFloatGrid, false},
    {130, "VDBVec3fGrid", "VDB Vec3f Grid", api::clsids::VDBVec3fGrid, false},
}};

} // namespace

// The table has static storage, so the reference stays good for the whole run and can be taken
// even by static initialisers in other translation units. Rows are numbered from 1 and the array
// is indexed from 0: row 1, "plug", is element 0 and row 130, "VDBVec3fGrid", is element 129. A
// new class needs its row and a matching class_count: one row too many does not compile, while one
// too few leaves a value-initialised element at the end, without a name.
const std::array<class_row_t, class_count>& class_table() { return rows; }

// Compares identifiers one after the other from the first row on and gives back the address of the
// match inside the table itself, so the caller owns nothing and the pointer never goes stale. The
// identifier is the only usable key, since names repeat: "PinholeCamera" is the class name of rows
// 30 and 31, "DielectricMedium" of rows 21 and 24, and rows 47 and 48 share one display name.
const class_row_t* find_class_row(const iface::guid_t& clsid)
{
    // The loop variable has to be a reference: with a copy, the address returned would be that of
    // a local that is gone once the function ends. Should two rows ever carry the same identifier,
    // the earlier one answers and the later one is never found.
    for (const class_row_t& row : rows)
        if (row.clsid == clsid)
            return &row;
    // An identifier without a row is an ordinary answer here, not an error. Callers have to test
    // for null before they read the row; node_class_info below turns it into an exception.
    return nullptr;
}

// Joins what the class itself knows, its interfaces, with what the table knows: its name, its
// display name and whether it is deprecated. The set is taken by value because it is changed and
// then moved from, which leaves a set the caller passes by name as it was. For row 30 the result
// has the class name "PinholeCamera", the display name "Pinhole Camera - Deprecated" and
// i_deprecated_t among the interfaces; row 31 has the same class name and gets no such mark. Both
// failures throw std::logic_error, before any information is built.
iface::any_map node_class_info(const iface::guid_t& clsid, iface::guid_set interfaces)
{
    // The row lies in the constant table, so the pointer can be used down to the end of the
    // function without a copy.
    const class_row_t* row = find_class_row(clsid);
    // This test has to stay ahead of everything else, as each later step reads the row, even the
    // text of the next exception. It also means that a node class cannot describe itself until it
    // has a row.
    if (!row)
        throw std::logic_error("node class outside the class table");
    // A class may not pass the deprecated mark itself, not even one whose row is flagged as
    // deprecated; the flag in the row stays the only source, so that class and table cannot
    // disagree. The test must run before the insertion below, or it would reject every deprecated
    // class for the mark this function adds. The message starts from a std::string because two
    // plain character pointers cannot be joined with a plus sign.
    if (interfaces.count(api::iids::i_deprecated_t))
        throw std::logic_error(std::string("the class table decides whether a class is deprecated: ") +
                               row->class_name);
    // The flag decides, not the wording of the name: row 63 is plainly called "Point" and still
    // gets the mark. The insertion has to come before the set is moved into make_class_info,
    // otherwise the mark would be missing from the information.
    if (row->deprecated)
        interfaces.insert(api::iids::i_deprecated_t);
    // Every row has a class name, so no null test is needed here, unlike for the display name. The
    // set is given away in this call and must not be read after it.
    iface::any_map info = iface::make_class_info(row->class_name, std::move(interfaces));
    // Some rows have no display name, for instance "plug" in row 1 and "LDRImager" in row 70.
    // Building a std::string from a null pointer is undefined, so for them the step is skipped and
    // this function adds no "ui-name" entry at all, not an empty one; whoever reads the
    // information has to allow for its absence. The text goes in as a std::string, not as a
    // character pointer, so the entry holds its own copy.
    if (row->ui_name)
        info["ui-name"] = std::string(row->ui_name);
    return info;
}

} // namespace quorvel
