// Our stand-in for the SketchUp C interface the .skp importer calls: models, entities, faces, groups,
// component instances and definitions, drawing-element materials, the per-face triangulation, materials,
// textures and their pixels, strings as UTF-8, the camera and the length unit. It reads the JSON model
// described in README.md; a binary .skp file is refused with its reason written to the standard error
// stream. References are handles to objects owned by their model; a material or texture reference stays
// usable as a key after the model is released, but must then not be passed to a call.
#pragma once

#include <cstddef>
#include <cstdint>

enum SUResult {
    SU_ERROR_NONE = 0,
    SU_ERROR_NULL_POINTER_INPUT,
    SU_ERROR_INVALID_INPUT,
    SU_ERROR_NULL_POINTER_OUTPUT,
    SU_ERROR_INVALID_OUTPUT,
    SU_ERROR_OVERWRITE_VALID,
    SU_ERROR_GENERIC,
    SU_ERROR_SERIALIZATION,
    SU_ERROR_OUT_OF_RANGE,
    SU_ERROR_NO_DATA,
    SU_ERROR_INSUFFICIENT_SIZE,
    SU_ERROR_UNKNOWN_EXCEPTION,
    SU_ERROR_MODEL_INVALID,
    SU_ERROR_MODEL_VERSION,
};

#define SU_STANDIN_REF(name)                                                                                           \
    struct name {                                                                                                      \
        void* ptr = nullptr;                                                                                           \
    };
SU_STANDIN_REF(SUModelRef)
SU_STANDIN_REF(SUEntitiesRef)
SU_STANDIN_REF(SUFaceRef)
SU_STANDIN_REF(SUGroupRef)
SU_STANDIN_REF(SUComponentInstanceRef)
SU_STANDIN_REF(SUComponentDefinitionRef)
SU_STANDIN_REF(SUDrawingElementRef)
SU_STANDIN_REF(SUMaterialRef)
SU_STANDIN_REF(SUTextureRef)
SU_STANDIN_REF(SUStringRef)
SU_STANDIN_REF(SUCameraRef)
SU_STANDIN_REF(SUMeshHelperRef)
#undef SU_STANDIN_REF

inline bool SUIsInvalid(const void* ref_ptr) { return ref_ptr == nullptr; }

struct SUPoint3D {
    double x, y, z;
};
struct SUVector3D {
    double x, y, z;
};
// 16 values in column order: row r, column c is values[4c + r]; 12, 13 and 14 hold the translation.
struct SUTransformation {
    double values[16];
};
typedef unsigned char SUByte;
struct SUColor {
    SUByte red, green, blue, alpha;
};

enum SUMaterialType { SUMaterialType_Colored = 0, SUMaterialType_Textured = 1, SUMaterialType_ColorizedTexture = 2 };
// Other values than these may come from a model file: the type holds any int.
enum SUModelUnits : int {
    SUModelUnits_Inches = 0,
    SUModelUnits_Feet = 1,
    SUModelUnits_Millimeters = 2,
    SUModelUnits_Centimeters = 3,
    SUModelUnits_Meters = 4
};

// The stand-in's own setting, not an interface call: how many faces a model may place, its instances
// expanded (4,194,304 unless set); a model beyond it is refused.
void su_standin_set_face_limit(std::uint64_t faces);

void SUInitialize();
void SUTerminate();

SUResult SUModelCreateFromFile(SUModelRef* model, const char* file_path);
SUResult SUModelRelease(SUModelRef* model);
SUResult SUModelGetEntities(SUModelRef model, SUEntitiesRef* entities);
SUResult SUModelGetCamera(SUModelRef model, SUCameraRef* camera);
SUResult SUModelGetUnits(SUModelRef model, SUModelUnits* units);

SUResult SUCameraGetPerspective(SUCameraRef camera, bool* perspective);
SUResult SUCameraGetOrientation(SUCameraRef camera, SUPoint3D* position, SUPoint3D* target, SUVector3D* up_vector);
SUResult SUCameraGetPerspectiveFrustumFOV(SUCameraRef camera, double* fov);

SUResult SUEntitiesGetNumFaces(SUEntitiesRef entities, std::size_t* count);
SUResult SUEntitiesGetFaces(SUEntitiesRef entities, std::size_t len, SUFaceRef faces[], std::size_t* count);
SUResult SUEntitiesGetNumGroups(SUEntitiesRef entities, std::size_t* count);
SUResult SUEntitiesGetGroups(SUEntitiesRef entities, std::size_t len, SUGroupRef groups[], std::size_t* count);
SUResult SUEntitiesGetNumInstances(SUEntitiesRef entities, std::size_t* count);
SUResult SUEntitiesGetInstances(SUEntitiesRef entities, std::size_t len, SUComponentInstanceRef instances[],
                                std::size_t* count);

SUDrawingElementRef SUGroupToDrawingElement(SUGroupRef group);
SUDrawingElementRef SUComponentInstanceToDrawingElement(SUComponentInstanceRef instance);
SUDrawingElementRef SUComponentDefinitionToDrawingElement(SUComponentDefinitionRef definition);
SUResult SUDrawingElementGetMaterial(SUDrawingElementRef element, SUMaterialRef* material);

SUResult SUGroupGetEntities(SUGroupRef group, SUEntitiesRef* entities);
SUResult SUGroupGetTransform(SUGroupRef group, SUTransformation* transform);
SUResult SUComponentInstanceGetTransform(SUComponentInstanceRef instance, SUTransformation* transform);
SUResult SUComponentInstanceGetDefinition(SUComponentInstanceRef instance, SUComponentDefinitionRef* definition);
SUResult SUComponentDefinitionGetEntities(SUComponentDefinitionRef definition, SUEntitiesRef* entities);

SUResult SUFaceGetFrontMaterial(SUFaceRef face, SUMaterialRef* material);
SUResult SUFaceGetBackMaterial(SUFaceRef face, SUMaterialRef* material);

SUResult SUMeshHelperCreate(SUMeshHelperRef* mesh, SUFaceRef face);
SUResult SUMeshHelperRelease(SUMeshHelperRef* mesh);
SUResult SUMeshHelperGetNumVertices(SUMeshHelperRef mesh, std::size_t* count);
SUResult SUMeshHelperGetVertices(SUMeshHelperRef mesh, std::size_t len, SUPoint3D vertices[], std::size_t* count);
SUResult SUMeshHelperGetNormals(SUMeshHelperRef mesh, std::size_t len, SUVector3D normals[], std::size_t* count);
SUResult SUMeshHelperGetNumTriangles(SUMeshHelperRef mesh, std::size_t* count);
SUResult SUMeshHelperGetVertexIndices(SUMeshHelperRef mesh, std::size_t len, std::size_t indices[], std::size_t* count);
SUResult SUMeshHelperGetFrontSTQCoords(SUMeshHelperRef mesh, std::size_t len, SUPoint3D stq[], std::size_t* count);

SUResult SUMaterialCreate(SUMaterialRef* material);
SUResult SUMaterialRelease(SUMaterialRef* material);
SUResult SUMaterialSetName(SUMaterialRef material, const char* name);
SUResult SUMaterialGetName(SUMaterialRef material, SUStringRef* name);
SUResult SUMaterialSetType(SUMaterialRef material, SUMaterialType type);
SUResult SUMaterialGetType(SUMaterialRef material, SUMaterialType* type);
SUResult SUMaterialSetColor(SUMaterialRef material, const SUColor* color);
SUResult SUMaterialGetColor(SUMaterialRef material, SUColor* color);
SUResult SUMaterialSetUseOpacity(SUMaterialRef material, bool use_opacity);
SUResult SUMaterialGetUseOpacity(SUMaterialRef material, bool* use_opacity);
SUResult SUMaterialSetOpacity(SUMaterialRef material, double opacity);
SUResult SUMaterialGetOpacity(SUMaterialRef material, double* opacity);
SUResult SUMaterialGetTexture(SUMaterialRef material, SUTextureRef* texture);

SUResult SUTextureGetDimensions(SUTextureRef texture, std::size_t* width, std::size_t* height, double* s_scale,
                                double* t_scale);
SUResult SUTextureGetUseAlphaChannel(SUTextureRef texture, bool* alpha_channel_used);
SUResult SUTextureGetImageDataSize(SUTextureRef texture, std::size_t* data_size, std::size_t* bits_per_pixel);
SUResult SUTextureGetImageData(SUTextureRef texture, std::size_t data_size, SUByte* pixel_data);
SUResult SUTextureGetFileName(SUTextureRef texture, SUStringRef* file_name);

SUResult SUStringCreate(SUStringRef* out_string);
SUResult SUStringRelease(SUStringRef* string);
SUResult SUStringGetUTF8Length(SUStringRef string, std::size_t* out_length);
SUResult SUStringGetUTF8(SUStringRef string, std::size_t char_array_length, char out_char_array[], std::size_t* out_number_of_chars_copied);
