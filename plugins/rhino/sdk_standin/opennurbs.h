// A stand-in for the modelling host's geometry library, holding only what the Rhino plug-in calls: texts,
// colours, transforms, materials and their textures, meshes, layers, object attributes, viewports and the
// document archive's chunk version and compressed buffer. Data classes are complete here; the archive's
// functions and the unit table live in the fake host's runtime (rhino-sim), which exports them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#define ON_DECL __attribute__((visibility("default")))

using BOOL = int;
using HWND = void*;

struct ON_UUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0, Data3 = 0;
    std::uint8_t Data4[8] = {};
};
using UUID = ON_UUID;
using GUID = ON_UUID;

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", braces allowed; the nil id for anything else.
ON_DECL ON_UUID ON_UuidFromString(const char* text);
ON_DECL ON_UUID ON_UuidFromString(const wchar_t* text);

template <class T>
class ON_SimpleArray {
public:
    int Count() const { return int(items_.size()); }
    T& operator[](int i) { return items_[std::size_t(i)]; }
    const T& operator[](int i) const { return items_[std::size_t(i)]; }
    void Append(const T& item) { items_.push_back(item); }
    void Empty() { items_.clear(); }

private:
    std::vector<T> items_;
};

class ON_wString {
public:
    ON_wString() = default;
    ON_wString(const wchar_t* text) : text_(text ? text : L"") {}
    ON_wString(const std::wstring& text) : text_(text) {}
    operator const wchar_t*() const { return text_.c_str(); }
    int Length() const { return int(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    // Ordinal order of the wide characters.
    int Compare(const wchar_t* other) const { return text_.compare(other ? other : L""); }
    const std::wstring& str() const { return text_; }

private:
    std::wstring text_;
};

// 8 bits a channel; alpha is kept but never read by the plug-in.
class ON_Color {
public:
    ON_Color() = default;
    ON_Color(unsigned int packed) : packed_(packed) {}
    ON_Color(int red, int green, int blue, int alpha = 0)
        : packed_(std::uint32_t(red & 0xff) | std::uint32_t(green & 0xff) << 8 | std::uint32_t(blue & 0xff) << 16 |
                  std::uint32_t(alpha & 0xff) << 24)
    {
    }
    int Red() const { return int(packed_ & 0xff); }
    int Green() const { return int(packed_ >> 8 & 0xff); }
    int Blue() const { return int(packed_ >> 16 & 0xff); }
    int Alpha() const { return int(packed_ >> 24 & 0xff); }
    int Compare(const ON_Color& other) const
    {
        return packed_ < other.packed_ ? -1 : packed_ > other.packed_ ? 1 : 0;
    }

private:
    std::uint32_t packed_ = 0;
};

class ON_Interval {
public:
    ON_Interval() = default;
    ON_Interval(double t0, double t1) : m_t{t0, t1} {}
    int Compare(const ON_Interval& other) const
    {
        for (int i = 0; i < 2; ++i)
            if (m_t[i] != other.m_t[i])
                return m_t[i] < other.m_t[i] ? -1 : 1;
        return 0;
    }
    double m_t[2] = {0, 0};
};

// 4 x 4, row by row; the translation is in the last column.
class ON_Xform {
public:
    ON_Xform() = default;
    explicit ON_Xform(double diagonal)
    {
        for (int i = 0; i < 4; ++i)
            m_xform[i][i] = i < 3 ? diagonal : 1.0;
    }
    static ON_Xform Identity() { return ON_Xform(1.0); }
    int Compare(const ON_Xform& other) const
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (m_xform[r][c] != other.m_xform[r][c])
                    return m_xform[r][c] < other.m_xform[r][c] ? -1 : 1;
        return 0;
    }
    double* operator[](int row) { return m_xform[row]; }
    const double* operator[](int row) const { return m_xform[row]; }
    double m_xform[4][4] = {};
};

struct ON_3fPoint {
    float x = 0, y = 0, z = 0;
};
using ON_3fVector = ON_3fPoint;
struct ON_2fPoint {
    float x = 0, y = 0;
};
struct ON_3dPoint {
    double x = 0, y = 0, z = 0;
};
using ON_3dVector = ON_3dPoint;

class ON_Texture {
public:
    enum TYPE : int { no_texture_type = 0, bitmap_texture = 1, bump_texture = 2, transparency_texture = 3 };

    ON_wString m_filename;
    bool m_bOn = true;
    TYPE m_type = bitmap_texture;
    ON_Xform m_uvw = ON_Xform::Identity();
    ON_Interval m_bump_scale{0.0, 1.0};
};

class ON_Material {
public:
    const ON_wString& MaterialName() const { return m_material_name; }
    void SetMaterialName(const wchar_t* name) { m_material_name = ON_wString(name); }
    // The index in m_textures of the first texture at or after i0 + 1 of that type (and that file name, when
    // one is given); -1 when there is none.
    int FindTexture(const wchar_t* file_name, ON_Texture::TYPE type, int i0 = -1) const
    {
        for (int i = i0 < 0 ? 0 : i0 + 1; i < int(m_textures.size()); ++i) {
            const ON_Texture& texture = m_textures[std::size_t(i)];
            if (texture.m_type == type && (!file_name || !*file_name || texture.m_filename.Compare(file_name) == 0))
                return i;
        }
        return -1;
    }

    ON_wString m_material_name;
    ON_Color m_ambient{0, 0, 0};
    ON_Color m_diffuse{128, 128, 128};
    ON_Color m_emission{0, 0, 0};
    ON_Color m_specular{255, 255, 255};
    ON_Color m_reflection{255, 255, 255};
    ON_Color m_transparent{255, 255, 255};
    double m_index_of_refraction = 1.0;
    double m_reflectivity = 0.0;
    double m_shine = 0.0;
    double m_transparency = 0.0;
    std::vector<ON_Texture> m_textures;
};

struct ON_MeshFace {
    int vi[4] = {0, 0, 0, 0};
    bool IsTriangle() const { return vi[2] == vi[3]; }
    bool IsQuad() const { return vi[2] != vi[3]; }
};

class ON_Mesh {
public:
    int VertexCount() const { return int(m_V.size()); }
    int FaceCount() const { return int(m_F.size()); }
    const std::vector<ON_3fPoint>& SinglePrecisionVertices() const { return m_V; }
    bool HasVertexNormals() const { return !m_V.empty() && m_N.size() == m_V.size(); }
    bool HasTextureCoordinates() const { return !m_V.empty() && m_T.size() == m_V.size(); }

    std::vector<ON_3fPoint> m_V;
    std::vector<ON_3fVector> m_N;
    std::vector<ON_2fPoint> m_T;
    std::vector<ON_MeshFace> m_F;
};

class ON_MeshParameters {
public:
    double m_relative_tolerance = 0.0;
};

namespace ON {
enum unit_system : int {
    no_unit_system = 0,
    microns = 1,
    millimeters = 2,
    centimeters = 3,
    meters = 4,
    kilometers = 5,
    inches = 8,
    feet = 9,
};
// The factor that turns lengths in `from` into lengths in `to`.
ON_DECL double UnitScale(unit_system from, unit_system to);

enum object_material_source : int {
    material_from_layer = 0,
    material_from_object = 1,
    material_from_parent = 3,
};
enum view_projection : int { unknown_view = 0, parallel_view = 1, perspective_view = 2 };
enum mesh_type : int { default_mesh = 0, render_mesh = 1 };
} // namespace ON

class ON_3dmObjectAttributes {
public:
    ON::object_material_source MaterialSource() const { return m_material_source; }

    ON::object_material_source m_material_source = ON::material_from_layer;
    int m_layer_index = 0;
    int m_material_index = -1;
};

class ON_Layer {
public:
    const ON_wString& LayerName() const { return m_name; }
    ON_Color Color() const { return m_color; }
    bool IsVisible() const { return m_bVisible; }
    int RenderMaterialIndex() const { return m_material_index; }

    ON_wString m_name;
    ON_Color m_color{0, 0, 0};
    bool m_bVisible = true;
    int m_material_index = -1;
};

class ON_Viewport {
public:
    ON::view_projection Projection() const { return m_projection; }
    bool GetFrustum(double* left, double* right, double* bottom, double* top, double* near_dist,
                    double* far_dist) const
    {
        if (!m_frustum_valid)
            return false;
        *left = m_frustum[0];
        *right = m_frustum[1];
        *bottom = m_frustum[2];
        *top = m_frustum[3];
        if (near_dist)
            *near_dist = m_frustum[4];
        if (far_dist)
            *far_dist = m_frustum[5];
        return true;
    }
    ON_UUID ViewportId() const { return m_viewport_id; }
    ON_3dPoint CameraLocation() const { return m_location; }
    ON_3dVector CameraDirection() const { return m_direction; }
    ON_3dVector CameraUp() const { return m_up; }

    ON::view_projection m_projection = ON::perspective_view;
    bool m_frustum_valid = true;
    double m_frustum[6] = {-1, 1, -1, 1, 1, 1000};
    ON_UUID m_viewport_id;
    ON_3dPoint m_location{0, 0, 10};
    ON_3dVector m_direction{0, 0, -1};
    ON_3dVector m_up{0, 1, 0};
};

// The document archive: a byte buffer read or written from its start. Rhino hands one to the plug-in's
// document callbacks; the encodings are the host's.
class ON_DECL ON_BinaryArchive {
public:
    enum mode_t { write_mode, read_mode };
    // An archive that writes into an empty buffer.
    ON_BinaryArchive();
    // An archive that reads `bytes`.
    explicit ON_BinaryArchive(std::vector<unsigned char> bytes);
    ~ON_BinaryArchive();
    ON_BinaryArchive(const ON_BinaryArchive&) = delete;
    ON_BinaryArchive& operator=(const ON_BinaryArchive&) = delete;

    bool Write3dmChunkVersion(int major_version, int minor_version);
    bool Read3dmChunkVersion(int* major_version, int* minor_version);
    bool WriteCompressedBuffer(std::size_t size, const void* buffer);
    bool ReadCompressedBufferSize(std::size_t* size);
    bool ReadCompressedBuffer(std::size_t size, void* buffer, int* failed_crc);

    const std::vector<unsigned char>& Bytes() const { return bytes_; }

private:
    mode_t mode_;
    std::vector<unsigned char> bytes_;
    std::size_t position_ = 0;
};
