// The part of a .3dm model file that model import uses, read by our own reader: the unit system, the saved
// views, materials, layers, instance definitions and objects (meshes, breps with their render meshes,
// extrusions and instance references with their attributes).
//
// Layout, as the modeller saves archive versions 2 to 5, 50, 60, 70 and 80. The file starts with the 24
// characters "3D Geometry File Format " and the archive version as 8 characters, right-aligned with spaces.
// Then come chunks (integration/archive_3dm.h), little-endian, with 4-byte lengths below version 50 and 8-byte
// ones from it: the start comments and the properties, the settings, then one chunk per table, each holding its
// record chunks and a short end-of-table chunk, and last the end mark, whose body holds the file's length.
// Unknown chunks are skipped at every level. Materials, layers, definitions and objects' geometry are class
// chunks: the class's UUID, then its data, which begins with a chunk version byte. Strings are UTF-16: a
// 32-bit count of code units (with the terminating zero, 0 for the empty string), then the units. UUIDs are
// 16 bytes (32-bit, 16-bit, 16-bit, 8 bytes). Colours are packed red, green, blue, alpha bytes. Archives
// below version 4 differ only in their materials, which lay out their fields without a chunk of their own.
// From version 60 materials and instance definitions start with an anonymous chunk of their own (its major
// and minor version as two 32-bit numbers) that holds the component's id and name before their fields; the
// rest is laid out as in version 50, with later minor versions adding fields after the ones read here.
//
// A mesh stores its faces as one array of 1-, 2- or 4-byte indices (by its vertex count) and its vertices,
// normals and texture coordinates as compressed buffers. A mesh kept in double precision also stores its
// vertices in single precision, which are the ones read here. A brep stores its render meshes, one flag per
// face and a mesh class chunk for each flagged face, in one chunk after its curves, surfaces and topology,
// which are skipped by their chunk lengths. A mesh or brep of a major version other than 3 is left out, its
// object kept with the reason (the rest of the file is read).
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorevezuvi::opennurbs {

// Chunk type codes, as they stand in the file (short chunks with their short bit).
namespace code {
constexpr std::uint32_t start_comments = 0x00000001;
constexpr std::uint32_t properties_table = 0x10000014;
constexpr std::uint32_t settings_table = 0x10000015;
constexpr std::uint32_t material_table = 0x10000010;
constexpr std::uint32_t layer_table = 0x10000011;
constexpr std::uint32_t definition_table = 0x10000021;
constexpr std::uint32_t object_table = 0x10000013;
constexpr std::uint32_t end_of_table = 0xFFFFFFFF; // short
constexpr std::uint32_t end_of_file = 0x00007FFF;  // its body: the file's length
// In the settings table.
constexpr std::uint32_t units_and_tolerances = 0x20008031; // version, unit system, tolerances
constexpr std::uint32_t view_list = 0x20008037;            // a 32-bit count, then view records
constexpr std::uint32_t view_record = 0x2000803B;
constexpr std::uint32_t view_viewport = 0x2000823B;
constexpr std::uint32_t view_name = 0x20008A3B;
// Table records.
constexpr std::uint32_t material_record = 0x20008040;
constexpr std::uint32_t layer_record = 0x20008050;
constexpr std::uint32_t definition_record = 0x20008076;
constexpr std::uint32_t object_record = 0x20008070;
// Inside an object record: its type, its geometry's class chunk, its attributes, its end.
constexpr std::uint32_t object_type = 0x82000071; // short
constexpr std::uint32_t attributes = 0x02008072;
constexpr std::uint32_t object_end = 0x8200007F; // short
// A class chunk and its parts.
constexpr std::uint32_t class_chunk = 0x00027FFA;
constexpr std::uint32_t class_uuid = 0x0002FFFB;
constexpr std::uint32_t class_data = 0x0002FFFC;
constexpr std::uint32_t class_end = 0x80027FFF; // short
constexpr std::uint32_t anonymous = 0x40008000;
constexpr std::uint32_t model_component = 0x40008002; // a component's id, index and name, from version 60
} // namespace code

constexpr const char* file_signature = "3D Geometry File Format ";

struct uuid_t {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0, data3 = 0;
    std::array<std::uint8_t, 8> data4{};
    bool is_nil() const { return *this == uuid_t{}; }
    constexpr bool operator==(const uuid_t& o) const
    {
        return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && data4 == o.data4;
    }
    constexpr bool operator!=(const uuid_t& o) const { return !(*this == o); }
    bool operator<(const uuid_t& o) const;
};

// The classes whose data is read.
namespace class_id {
constexpr uuid_t mesh{0x4ED7D4E4, 0xE947, 0x11D3, {0xBF, 0xE5, 0x00, 0x10, 0x83, 0x01, 0x22, 0xF0}};
constexpr uuid_t brep{0x60B5DBC5, 0xE660, 0x11D3, {0xBF, 0xE4, 0x00, 0x10, 0x83, 0x01, 0x22, 0xF0}};
constexpr uuid_t instance_reference{0xF9CFB638, 0xB9D4, 0x4340, {0x87, 0xE3, 0xC5, 0x6E, 0x78, 0x65, 0xD9, 0x6A}};
constexpr uuid_t material{0x60B5DBBC, 0xE660, 0x11D3, {0xBF, 0xE4, 0x00, 0x10, 0x83, 0x01, 0x22, 0xF0}};
constexpr uuid_t layer{0x95809813, 0xE985, 0x11D3, {0xBF, 0xE5, 0x00, 0x10, 0x83, 0x01, 0x22, 0xF0}};
constexpr uuid_t definition{0x26F8BFF6, 0x2618, 0x417F, {0xA1, 0x58, 0x15, 0x3D, 0x64, 0xA9, 0x49, 0x89}};
constexpr uuid_t extrusion{0x36F53175, 0x72B8, 0x4D47, {0xBF, 0x1F, 0xB4, 0xE6, 0xFC, 0x24, 0xF4, 0xB9}};
} // namespace class_id

// Red in the low byte, then green, blue and alpha.
struct colour_t {
    std::uint32_t packed = 0;
    static colour_t rgb(int r, int g, int b) { return {std::uint32_t(r & 255) | std::uint32_t(g & 255) << 8 | std::uint32_t(b & 255) << 16}; }
    int red() const { return int(packed & 255); }
    int green() const { return int(packed >> 8 & 255); }
    int blue() const { return int(packed >> 16 & 255); }
};

struct mesh_t {
    std::vector<std::array<float, 3>> vertices;
    // Four vertex indices; a triangle repeats its third one.
    std::vector<std::array<std::int32_t, 4>> faces;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> texture_coordinates;
    bool has_normals() const { return !vertices.empty() && normals.size() == vertices.size(); }
    bool has_texture_coordinates() const { return !vertices.empty() && texture_coordinates.size() == vertices.size(); }
    // Indices inside the vertices and every value finite.
    bool is_valid() const;
};

enum class material_source_t : std::uint8_t { from_layer = 0, from_object = 1, from_parent = 3 };

struct attributes_t {
    std::u32string name;
    std::int32_t layer_index = 0;
    std::int32_t material_index = -1;
    std::uint8_t material_source = 0; // read as from_layer unless 1 or 3
    std::uint8_t mode = 0;            // 0 normal, 1 hidden, 2 locked, 3 part of an instance definition
    material_source_t source() const
    {
        return material_source == 1 ? material_source_t::from_object
               : material_source == 3 ? material_source_t::from_parent : material_source_t::from_layer;
    }
    bool is_instance_definition_object() const { return mode == 3; }
};

enum class object_type_t : std::uint32_t { brep = 0x10, mesh = 0x20, instance_reference = 0x1000, extrusion = 0x40000000 };

struct object_t {
    std::uint32_t type = 0;
    uuid_t id;
    attributes_t attributes;
    mesh_t mesh;                   // a mesh object's mesh
    std::vector<mesh_t> render_meshes; // a brep's faces' render meshes (faces without one left out)
    uuid_t definition_id;          // an instance reference's definition
    std::array<double, 16> xform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row by row
    // Why the object's geometry was left out (a mesh or brep of a class version this reader does not
    // know; the object's type is then 0); empty when it was read.
    std::string left_out;
    bool is(object_type_t t) const { return type == std::uint32_t(t); }
};

struct material_t {
    std::u32string name;
    colour_t ambient{0}, diffuse = colour_t::rgb(128, 128, 128), emission{0}, specular = colour_t::rgb(255, 255, 255),
        reflection = colour_t::rgb(255, 255, 255), transparent = colour_t::rgb(255, 255, 255);
    double index_of_refraction = 1.0, reflectivity = 0.0, shine = 0.0, transparency = 0.0;
};

struct layer_t {
    std::u32string name;
    colour_t colour{0};
    std::int32_t material_index = -1;
};

struct definition_t {
    uuid_t id;
    std::u32string name;
    std::vector<uuid_t> object_ids;
};

// As the file stores it.
enum class projection_t : std::int32_t { parallel = 1, perspective = 2 };

struct view_t {
    std::u32string name;
    std::int32_t projection = 2;
    double left = -1, right = 1, bottom = -1, top = 1, near = 1, far = 1000;
    std::array<double, 3> location{0, 0, 10}, direction{0, 0, -1}, up{0, 1, 0};
    bool is_perspective() const { return projection == std::int32_t(projection_t::perspective); }
    // The frustum can be used: finite, non-empty and in front of the eye.
    bool frustum_readable() const;
};

struct model_t {
    int archive_version = 50;
    std::int32_t unit_system = 0;
    std::vector<view_t> views;
    std::vector<material_t> materials;
    std::vector<layer_t> layers;
    std::vector<definition_t> definitions;
    std::vector<object_t> objects;

    // Lookups; null when nothing has that id (the first of equal ids wins).
    const definition_t* find_definition(const uuid_t& id) const;
    const object_t* find_object(const uuid_t& id) const;
};

struct read_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a whole file image; throws read_error on anything it cannot read (bad signature, archive versions
// other than 2 to 5, 50, 60, 70 and 80, truncated or damaged chunks, records of versions it does not know
// other than meshes and breps, counts beyond the bytes there are).
model_t read_model(const void* bytes, std::size_t size);

// Nesting of instance definitions and the copies a model expands to are bounded.
constexpr int definition_depth_limit = 64;
constexpr std::uint64_t expansion_limit = std::uint64_t(1) << 22;

// The model's own check: meshes' indices and values, finite transforms, materials and views, unique
// definition ids, no definition that reaches itself through references, nesting and expansion within the
// limits. Empty when valid, else the first reason.
std::string check_model(const model_t& model);

// How many meshes the placed objects yield, references expanded (saturating at the limit); objects inside
// definitions count only through the references that place them.
std::uint64_t expanded_mesh_count(const model_t& model);

std::string to_utf8(const std::u32string& text);

} // namespace dorevezuvi::opennurbs
