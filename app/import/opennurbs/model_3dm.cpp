#include "app/import/opennurbs/model_3dm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "integration/archive_3dm.h"

namespace dorevezuvi::opennurbs {

using QuorvelIntegration::archive_reader_t;
using QuorvelIntegration::chunk_t;

namespace {

// Any single array of a mesh stays below 2^31 bytes.
constexpr std::uint64_t array_byte_limit = std::uint64_t(1) << 31;

[[noreturn]] void fail(const std::string& what) { throw read_error(what); }

// Geometry of a class version this reader does not know: its object is left out, the rest of the file read.
struct unknown_layout_t : read_error {
    using read_error::read_error;
};

[[noreturn]] void unknown_layout(const char* what, int major, int minor)
{
    throw unknown_layout_t(std::string(what) + " of version " + std::to_string(major) + "." + std::to_string(minor) +
                           ", which this reader does not know");
}

class body_reader_t {
public:
    body_reader_t(const unsigned char* bytes, std::size_t size, int version) : in_(bytes, size, version) {}
    body_reader_t(const chunk_t& chunk, int version) : in_(chunk.body, chunk.body_size, version), chunk_(&chunk) {}

    // Checks the chunk's CRC once its whole body has been read; a body read only in part cannot be checked,
    // since the CRC leaves its nested chunks out and their places are known only to a full reading.
    void done()
    {
        if (chunk_ && chunk_->has_crc() && in_.remaining() == 0 && in_.crc() != chunk_->crc)
            fail("a chunk's CRC does not match its bytes");
    }

    template <class T>
    T get()
    {
        T value{};
        if (!in_.read(&value, sizeof value))
            fail("a record ends early");
        return value;
    }
    void get_bytes(void* out, std::size_t size)
    {
        if (!in_.read(out, size))
            fail("a record ends early");
    }
    void skip(std::size_t size)
    {
        if (!in_.skip(size))
            fail("a record ends early");
    }
    std::u32string string()
    {
        const auto count = get<std::uint32_t>();
        if (count == 0)
            return {};
        if (std::uint64_t(count) * 2 > in_.remaining())
            fail("a string runs past its record");
        std::u16string units(count, u'\0');
        get_bytes(units.data(), std::size_t(count) * 2);
        while (!units.empty() && units.back() == 0)
            units.pop_back();
        // UTF-16 to code points; unpaired surrogates are dropped.
        std::u32string text;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char32_t u = units[i];
            if (u >= 0xD800 && u < 0xDC00) {
                if (i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
                    text.push_back(0x10000 + ((u - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
                    ++i;
                }
            } else if (!(u >= 0xDC00 && u < 0xE000)) {
                text.push_back(u);
            }
        }
        return text;
    }
    uuid_t uuid()
    {
        uuid_t id;
        id.data1 = get<std::uint32_t>();
        id.data2 = get<std::uint16_t>();
        id.data3 = get<std::uint16_t>();
        get_bytes(id.data4.data(), 8);
        return id;
    }
    colour_t colour() { return {get<std::uint32_t>()}; }
    int version_major()
    {
        int minor = 0;
        return version(minor);
    }
    int version(int& minor)
    {
        int major = 0;
        if (!QuorvelIntegration::read_chunk_version(in_, major, minor))
            fail("a record has no version");
        return major;
    }
    // The next chunk of this body; false at its end.
    bool chunk(chunk_t& out)
    {
        if (in_.remaining() == 0)
            return false;
        if (!QuorvelIntegration::read_chunk(in_, out))
            fail("a chunk runs past its table");
        return true;
    }
    // A chunk with a body that must come next.
    chunk_t body_chunk()
    {
        chunk_t out;
        if (!chunk(out) || out.is_short())
            fail("a record lacks one of its chunks");
        return out;
    }
    // A count of elements of `element_size` bytes that must fit in what remains and stay below the array
    // limit.
    std::uint32_t count(std::size_t element_size)
    {
        const auto n = get<std::int32_t>();
        if (n < 0 || std::uint64_t(n) * element_size >= array_byte_limit ||
            std::uint64_t(n) * element_size > in_.remaining())
            fail("a count exceeds the bytes there are");
        return std::uint32_t(n);
    }
    // A compressed buffer of `n` elements, or of none when `may_be_empty` allows it.
    template <class T>
    void compressed_array(std::vector<T>& out, std::uint32_t n, bool may_be_empty)
    {
        const std::size_t bytes = std::size_t(n) * sizeof(T);
        std::size_t stored = 0;
        if (!QuorvelIntegration::read_compressed_buffer_size(in_, stored) ||
            (stored != bytes && !(may_be_empty && stored == 0)))
            fail("a compressed array does not hold its count");
        out.resize(stored / sizeof(T));
        bool failed_crc = false;
        if (!QuorvelIntegration::read_compressed_buffer(in_, stored, out.data(), failed_crc) || failed_crc)
            fail("a compressed array is damaged");
    }
    std::size_t remaining() const { return in_.remaining(); }
    // Whether a chunk of this code comes next (nothing is read).
    bool next_is(std::uint32_t code) const
    {
        std::uint32_t next = 0;
        if (in_.remaining() < 4)
            return false;
        std::memcpy(&next, in_.data() + in_.position(), 4);
        return next == code;
    }

private:
    archive_reader_t in_;
    const chunk_t* chunk_ = nullptr;
};

// A class chunk's class and its data.
struct class_data_t {
    uuid_t id;
    chunk_t data;
};

class_data_t read_class(const chunk_t& class_chunk, int version)
{
    if (class_chunk.code != code::class_chunk)
        fail("a record holds no class chunk");
    body_reader_t in(class_chunk, version);
    class_data_t out;
    const chunk_t id = in.body_chunk();
    if (id.code != code::class_uuid)
        fail("a class chunk does not start with its class");
    body_reader_t id_reader(id, version);
    out.id = id_reader.uuid();
    id_reader.done();
    out.data = in.body_chunk();
    if (out.data.code != code::class_data)
        fail("a class chunk holds no data");
    return out;
}

// A record whose body is one class chunk of the expected class.
chunk_t class_record_data(const chunk_t& record, int version, const uuid_t& expected)
{
    body_reader_t in(record, version);
    const class_data_t found = read_class(in.body_chunk(), version);
    in.done();
    if (found.id != expected)
        fail("a table record holds an object of another class");
    return found.data;
}

// Skips a flagged optional part of a mesh, which is a chunk of its own.
void skip_flagged_chunk(body_reader_t& in)
{
    if (in.get<std::uint8_t>() != 0)
        in.body_chunk();
}

mesh_t read_mesh(const chunk_t& data, int version)
{
    body_reader_t in(data, version);
    int minor = 0;
    if (const int major = in.version(minor); major != 3)
        unknown_layout("a mesh", major, minor);
    mesh_t mesh;
    const auto vertex_count = in.get<std::int32_t>();
    const auto face_count = in.get<std::int32_t>();
    if (vertex_count < 0 || face_count < 0 || std::uint64_t(vertex_count) * 12 >= array_byte_limit)
        fail("a mesh's counts cannot be real");
    // Texture and surface domains, surface scale, vertex, normal and texture boxes, and the closed flag.
    in.skip(4 * 16 + 2 * 8 + 6 * 4 + 6 * 4 + 4 * 4 + 4);
    skip_flagged_chunk(in); // meshing parameters
    for (int i = 0; i < 4; ++i)
        skip_flagged_chunk(in); // curvature statistics
    const auto index_size = in.get<std::int32_t>();
    if (index_size != 1 && index_size != 2 && index_size != 4)
        fail("a mesh's faces have an unknown index size");
    if (std::uint64_t(face_count) * 4 * std::uint64_t(index_size) > in.remaining())
        fail("a mesh's faces run past its record");
    mesh.faces.resize(std::size_t(face_count));
    const std::size_t index_count = std::size_t(face_count) * 4;
    auto* bytes = reinterpret_cast<unsigned char*>(mesh.faces.data());
    in.get_bytes(bytes, index_count * std::size_t(index_size));
    if (index_size < 4) {
        // Widened in place from the back, so that no index is overwritten before it is read.
        for (std::size_t i = index_count; i-- > 0;) {
            std::int32_t value = bytes[i * std::size_t(index_size)];
            if (index_size == 2)
                value |= std::int32_t(bytes[i * 2 + 1]) << 8;
            std::memcpy(bytes + i * 4, &value, 4);
        }
    }
    if (vertex_count > 0) {
        const auto n = std::uint32_t(vertex_count);
        in.compressed_array(mesh.vertices, n, false);
        in.compressed_array(mesh.normals, n, true);
        in.compressed_array(mesh.texture_coordinates, n, true);
    }
    return mesh;
}

// A brep's render meshes: after its eight arrays (curves, surfaces, topology) and its bounding box.
std::vector<mesh_t> read_brep_render_meshes(const chunk_t& data, int version)
{
    body_reader_t in(data, version);
    int minor = 0;
    if (const int major = in.version(minor); major != 3)
        unknown_layout("a brep", major, minor);
    for (int array = 0; array < 8; ++array)
        in.body_chunk();
    in.skip(6 * 8);
    std::vector<mesh_t> meshes;
    if (in.remaining() == 0)
        return meshes;
    body_reader_t faces(in.body_chunk(), version);
    while (faces.remaining() > 0) {
        if (faces.get<std::uint8_t>() == 0)
            continue;
        const class_data_t mesh = read_class(faces.body_chunk(), version);
        if (mesh.id != class_id::mesh)
            fail("a brep's render mesh is not a mesh");
        try {
            meshes.push_back(read_mesh(mesh.data, version));
        } catch (const unknown_layout_t& error) {
            throw unknown_layout_t(std::string("a render mesh of its faces is ") + error.what());
        }
    }
    return meshes;
}

attributes_t read_attributes(const chunk_t& chunk, int version, uuid_t& id)
{
    body_reader_t in(chunk, version);
    const int major = in.version_major();
    attributes_t a;
    id = in.uuid();
    a.layer_index = in.get<std::int32_t>();
    if (major == 1) {
        a.material_index = in.get<std::int32_t>();
        in.skip(4 + 2 + 2 + 8 + 8 + 4); // colour, line pattern, line width and scale, wire density
        a.mode = in.get<std::uint8_t>();
        in.skip(2); // colour and line type sources
        a.material_source = in.get<std::uint8_t>();
        a.name = in.string();
        return a;
    }
    if (major != 2)
        fail("object attributes of an unknown version");
    // Only the values that differ from their defaults, each after its item number, in increasing order,
    // ended by 0. Reading stops after the material source: nothing needed comes later.
    for (;;) {
        const auto item = in.get<std::uint8_t>();
        switch (item) {
        case 1: a.name = in.string(); break;
        case 2: in.string(); break; // address
        case 3: in.skip(4); break;  // line type
        case 4: a.material_index = in.get<std::int32_t>(); break;
        case 5: in.body_chunk(); break; // rendering attributes
        case 6:
        case 7: in.skip(4); break; // colours
        case 8: in.skip(8); break; // plot weight
        case 9: in.skip(1); break; // decoration
        case 10: in.skip(4); break; // wire density
        case 11: in.skip(1); break; // visibility
        case 12: a.mode = in.get<std::uint8_t>(); break;
        case 13:
        case 14:
        case 15: in.skip(1); break; // colour, plot colour and plot weight sources
        case 16:
            a.material_source = in.get<std::uint8_t>();
            // Usually the last item: then the whole body has been read and its CRC can be checked.
            if (in.remaining() == 1 && in.get<std::uint8_t>() == 0)
                in.done();
            return a;
        case 0: in.done(); return a;
        default: return a;
        }
    }
}

void read_geometry(const chunk_t& class_chunk, int version, object_t& object)
{
    const class_data_t geometry = read_class(class_chunk, version);
    if (object.is(object_type_t::mesh) && geometry.id == class_id::mesh) {
        object.mesh = read_mesh(geometry.data, version);
    } else if (object.is(object_type_t::brep) && geometry.id == class_id::brep) {
        object.render_meshes = read_brep_render_meshes(geometry.data, version);
    } else if (object.is(object_type_t::instance_reference) && geometry.id == class_id::instance_reference) {
        body_reader_t in(geometry.data, version);
        if (in.version_major() != 1)
            fail("an instance reference of an unknown version");
        object.definition_id = in.uuid();
        for (double& value : object.xform)
            value = in.get<double>();
    } else if (!object.is(object_type_t::extrusion)) {
        // Geometry of a class this reader does not know yields nothing.
        object.type = 0;
    }
}

object_t read_object(const chunk_t& record, int version)
{
    body_reader_t in(record, version);
    object_t object;
    chunk_t chunk;
    bool typed = false;
    while (in.chunk(chunk)) {
        if (chunk.code == code::object_type) {
            object.type = std::uint32_t(chunk.value);
            typed = true;
        } else if (chunk.code == code::class_chunk) {
            if (!typed)
                fail("an object's geometry comes before its type");
            try {
                read_geometry(chunk, version, object);
            } catch (const unknown_layout_t& error) {
                object.left_out = error.what();
                object.type = 0;
                object.mesh = {};
                object.render_meshes.clear();
            }
        } else if (chunk.code == code::attributes) {
            object.attributes = read_attributes(chunk, version, object.id);
        } else if (chunk.code == code::object_end) {
            break;
        }
    }
    in.done();
    return object;
}

// Materials of archive versions 2 and 3: the colours and scalars among the fields of old textures, the name
// near the end and, from minor version 1, the reflection and transparent colours and the index of refraction.
// Reflectivity is not stored.
material_t read_old_material(body_reader_t& in, int minor)
{
    material_t m;
    for (colour_t* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular})
        *c = in.colour();
    m.shine = in.get<double>();
    m.transparency = in.get<double>();
    in.skip(4 + 4 + 2 + 2 + 8 + 8); // shadow and wire flags, wire colour, line style
    for (int texture = 0; texture < 3; ++texture) {
        in.string();  // bitmap, bump and environment file names
        in.skip(8);   // mode and index
        if (texture == 1)
            in.skip(8); // bump scale
    }
    in.skip(4); // index
    in.uuid();  // renderer
    in.string(); // renderer library
    m.name = in.string();
    if (minor >= 1) {
        in.uuid();
        m.reflection = in.colour();
        m.transparent = in.colour();
        m.index_of_refraction = in.get<double>();
    }
    return m;
}

// The body of the next chunk, which must be of `code` and start with its own major and minor version as two
// 32-bit numbers (the chunks of archive versions 60 and later), read past them; the major version must be 1.
body_reader_t versioned_body(body_reader_t& in, int version, std::uint32_t code, const char* what)
{
    const chunk_t chunk = in.body_chunk();
    if (chunk.code != code)
        fail(std::string(what) + " lacks its chunk");
    body_reader_t body(chunk.body, chunk.body_size, version);
    if (body.get<std::int32_t>() != 1)
        fail(std::string(what) + " of an unknown version");
    body.skip(4);
    return body;
}

// What a model component of archive versions 60 and later says of itself, in a versioned chunk of its own:
// a bit field, then the id (1), the parent's id (2), the index (4), the name (8) and the locked and hidden
// state (16) as far as the bits say.
std::u32string read_component_name(body_reader_t& in, int version)
{
    body_reader_t fields = versioned_body(in, version, code::anonymous, "a component's attributes");
    const auto bits = fields.get<std::uint32_t>();
    if (bits & 1)
        fields.uuid();
    if (bits & 2)
        fields.uuid();
    if (bits & 4)
        fields.skip(4);
    std::u32string name;
    if (bits & 8)
        name = fields.string();
    if (bits & 16)
        fields.skip(8);
    return name;
}

// The same in the longer form some components use (a chunk of its own code): for the serial numbers, the
// id, the type, the index and the name in turn a byte, 1 when the value follows.
struct component_t {
    uuid_t id;
    std::u32string name;
};

component_t read_model_component(body_reader_t& in, int version)
{
    body_reader_t fields = versioned_body(in, version, code::model_component, "a component's attributes");
    component_t out;
    if (fields.get<std::uint8_t>() == 1)
        fields.skip(3 * 4); // serial numbers
    if (fields.get<std::uint8_t>() == 1)
        out.id = fields.uuid();
    if (fields.get<std::uint8_t>() == 1)
        fields.skip(4); // type
    if (fields.get<std::uint8_t>() == 1)
        fields.skip(4); // index
    if (fields.get<std::uint8_t>() == 1)
        out.name = fields.string();
    return out;
}

// A material's renderer, colours and scalars, as versions 4 and later order them.
void read_material_values(body_reader_t& fields, material_t& m)
{
    fields.uuid(); // renderer
    for (colour_t* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular, &m.reflection, &m.transparent})
        *c = fields.colour();
    for (double* d : {&m.index_of_refraction, &m.reflectivity, &m.shine, &m.transparency})
        *d = fields.get<double>();
}

material_t read_material(const chunk_t& record, int version)
{
    body_reader_t in(class_record_data(record, version, class_id::material), version);
    material_t m;
    // From version 60 the library writes the newer layout, which starts with a chunk where older ones start
    // with a version byte (a file of those versions saved by an older library can still hold the older one):
    // the component's attributes, then the values.
    if (version >= 60 && in.next_is(code::anonymous)) {
        body_reader_t fields = versioned_body(in, version, code::anonymous, "a material");
        m.name = read_component_name(fields, version);
        read_material_values(fields, m);
        return m;
    }
    int minor = 0;
    const int major = in.version(minor);
    if (major == 1)
        return read_old_material(in, minor);
    if (major != 2)
        fail("a material of an unknown version");
    body_reader_t fields(in.body_chunk(), version);
    fields.skip(4 + 4); // the chunk's own version
    fields.uuid();
    fields.skip(4); // index
    m.name = fields.string();
    read_material_values(fields, m);
    return m;
}

layer_t read_layer(const chunk_t& record, int version)
{
    body_reader_t in(class_record_data(record, version, class_id::layer), version);
    if (in.version_major() != 1)
        fail("a layer of an unknown version");
    in.skip(4 + 4 + 4); // mode, index, level
    layer_t l;
    l.material_index = in.get<std::int32_t>();
    in.skip(4); // light
    l.colour = in.colour();
    in.skip(2 + 2 + 8 + 8); // line style
    l.name = in.string();
    return l;
}

// Instance definitions of archive versions 60 and later: the component's id and name, the definition's
// type, units, description, address and its tag, its bounding box, then whether the list of its objects'
// ids follows (a linked definition keeps its objects in another file).
definition_t read_component_definition(body_reader_t& in, int version)
{
    body_reader_t fields = versioned_body(in, version, code::anonymous, "an instance definition");
    definition_t d;
    const component_t component = read_model_component(fields, version);
    d.id = component.id;
    d.name = component.name;
    fields.skip(4);        // type
    fields.body_chunk();   // units
    for (int i = 0; i < 3; ++i)
        fields.string();
    fields.skip(6 * 8);    // bounding box
    if (fields.get<std::uint8_t>() != 0) {
        const auto n = fields.count(16);
        d.object_ids.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i)
            d.object_ids.push_back(fields.uuid());
    }
    return d;
}

definition_t read_definition(const chunk_t& record, int version)
{
    body_reader_t in(class_record_data(record, version, class_id::definition), version);
    if (version >= 60 && in.next_is(code::anonymous))
        return read_component_definition(in, version);
    if (in.version_major() != 1)
        fail("an instance definition of an unknown version");
    definition_t d;
    d.id = in.uuid();
    const auto n = in.count(16);
    d.object_ids.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        d.object_ids.push_back(in.uuid());
    d.name = in.string();
    return d;
}

view_t read_view(const chunk_t& record, int version)
{
    body_reader_t in(record, version);
    view_t v;
    chunk_t chunk;
    while (in.chunk(chunk)) {
        if (chunk.code == code::view_name) {
            body_reader_t name(chunk, version);
            v.name = name.string();
            name.done();
        } else if (chunk.code == code::view_viewport) {
            body_reader_t port(chunk, version);
            if (port.version_major() != 1)
                fail("a viewport of an unknown version");
            port.skip(3 * 4); // valid camera, frustum and port
            v.projection = port.get<std::int32_t>();
            for (auto* vector : {&v.location, &v.direction, &v.up})
                for (double& d : *vector)
                    d = port.get<double>();
            port.skip(9 * 8); // the camera frame
            for (double* d : {&v.left, &v.right, &v.bottom, &v.top, &v.near, &v.far})
                *d = port.get<double>();
        }
    }
    in.done();
    return v;
}

void read_settings(const chunk_t& table, int version, model_t& model)
{
    body_reader_t in(table, version);
    chunk_t item;
    while (in.chunk(item)) {
        if (item.code == code::units_and_tolerances) {
            body_reader_t units(item, version);
            units.skip(4);
            model.unit_system = units.get<std::int32_t>();
        } else if (item.code == code::view_list) {
            body_reader_t list(item, version);
            list.skip(4); // the count; the records say it again
            chunk_t view;
            while (list.chunk(view))
                if (view.code == code::view_record)
                    model.views.push_back(read_view(view, version));
            list.done();
        }
    }
}

template <class Record, class Reader>
void read_table(const chunk_t& table, int version, std::uint32_t record_code, std::vector<Record>& out, Reader reader)
{
    body_reader_t in(table, version);
    chunk_t chunk;
    while (in.chunk(chunk))
        if (chunk.code == record_code)
            out.push_back(reader(chunk, version));
}

bool finite(double d) { return std::isfinite(d); }

template <class Array>
bool all_finite(const Array& values)
{
    return std::all_of(std::begin(values), std::end(values),
                       [](const auto& v) { return std::all_of(std::begin(v), std::end(v), finite); });
}

} // namespace

bool uuid_t::operator<(const uuid_t& o) const
{
    return std::tie(data1, data2, data3, data4) < std::tie(o.data1, o.data2, o.data3, o.data4);
}

bool mesh_t::is_valid() const
{
    const auto n = std::int64_t(vertices.size());
    for (const auto& face : faces)
        for (const auto index : face)
            if (index < 0 || index >= n)
                return false;
    if (!normals.empty() && normals.size() != vertices.size())
        return false;
    if (!texture_coordinates.empty() && texture_coordinates.size() != vertices.size())
        return false;
    return all_finite(vertices) && all_finite(normals) && all_finite(texture_coordinates);
}

bool view_t::frustum_readable() const
{
    for (const double d : {left, right, bottom, top, near, far})
        if (!finite(d))
            return false;
    return left < right && bottom < top && near > 0 && far > near;
}

const definition_t* model_t::find_definition(const uuid_t& id) const
{
    for (const auto& d : definitions)
        if (d.id == id)
            return &d;
    return nullptr;
}

const object_t* model_t::find_object(const uuid_t& id) const
{
    for (const auto& o : objects)
        if (o.id == id)
            return &o;
    return nullptr;
}

model_t read_model(const void* bytes, std::size_t size)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    if (size < 32 || std::memcmp(data, file_signature, 24) != 0)
        fail("not a .3dm file");
    int version = 0;
    bool digits = false;
    for (int i = 24; i < 32; ++i) {
        const char c = char(data[i]);
        if (c == ' ' && !digits)
            continue;
        if (c < '0' || c > '9')
            fail("the archive version is not a number");
        digits = true;
        version = version * 10 + (c - '0');
    }
    if ((version < 2 || version > 5) && version != 50 && version != 60 && version != 70 && version != 80)
        fail("archive version " + std::to_string(version) + " is not read");

    model_t model;
    model.archive_version = version;
    body_reader_t in(data + 32, size - 32, version);
    chunk_t chunk;
    bool ended = false;
    while (!ended && in.chunk(chunk)) {
        switch (chunk.code) {
        case code::settings_table: read_settings(chunk, version, model); break;
        case code::material_table: read_table(chunk, version, code::material_record, model.materials, read_material); break;
        case code::layer_table: read_table(chunk, version, code::layer_record, model.layers, read_layer); break;
        case code::definition_table:
            read_table(chunk, version, code::definition_record, model.definitions, read_definition);
            break;
        case code::object_table: read_table(chunk, version, code::object_record, model.objects, read_object); break;
        case code::end_of_file: ended = true; break;
        default: break;
        }
    }
    if (!ended)
        fail("the file has no end mark");
    return model;
}

namespace {

// Meshes an object yields when placed, references expanded, and how deep its definitions nest. Throws on a
// definition that reaches itself or nests too deep.
struct expansion_t {
    struct result_t {
        std::uint64_t meshes = 0;
        int depth = 0;
    };
    const model_t& model;
    std::map<const definition_t*, result_t> done;
    std::set<const definition_t*> walking;

    static std::uint64_t add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, expansion_limit + 1); }

    result_t of_object(const object_t& object)
    {
        if (object.is(object_type_t::mesh))
            return {1, 0};
        if (object.is(object_type_t::brep))
            return {std::min<std::uint64_t>(object.render_meshes.size(), expansion_limit + 1), 0};
        if (!object.is(object_type_t::instance_reference))
            return {};
        const definition_t* definition = model.find_definition(object.definition_id);
        return definition ? of_definition(*definition) : result_t{};
    }
    result_t of_definition(const definition_t& definition)
    {
        if (auto found = done.find(&definition); found != done.end())
            return found->second;
        if (walking.size() > std::size_t(definition_depth_limit))
            throw read_error("instance definitions nest too deep");
        if (!walking.insert(&definition).second)
            throw read_error("an instance definition refers to itself");
        result_t total{0, 1};
        for (const auto& id : definition.object_ids)
            if (const object_t* object = model.find_object(id)) {
                const result_t inner = of_object(*object);
                total.meshes = add(total.meshes, inner.meshes);
                total.depth = std::max(total.depth, inner.depth + 1);
            }
        if (total.depth > definition_depth_limit)
            throw read_error("instance definitions nest too deep");
        walking.erase(&definition);
        done[&definition] = total;
        return total;
    }
    std::uint64_t of_model()
    {
        std::uint64_t total = 0;
        for (const auto& object : model.objects) {
            if (object.attributes.is_instance_definition_object())
                continue;
            total = add(total, of_object(object).meshes);
        }
        // Definitions nobody places are checked too.
        for (const auto& definition : model.definitions)
            of_definition(definition);
        return total;
    }
};

} // namespace

std::uint64_t expanded_mesh_count(const model_t& model)
{
    try {
        expansion_t expansion{model, {}, {}};
        return expansion.of_model();
    } catch (const read_error&) {
        return expansion_limit + 1;
    }
}

std::string check_model(const model_t& model)
{
    for (const auto& object : model.objects) {
        if (object.is(object_type_t::mesh) && !object.mesh.is_valid())
            return "a mesh has indices outside its vertices or values that are not finite";
        if (!all_finite(std::array<std::array<double, 16>, 1>{object.xform}))
            return "an instance reference's transform is not finite";
        for (const auto& mesh : object.render_meshes)
            if (!all_finite(mesh.vertices))
                return "a render mesh's vertices are not finite";
    }
    for (const auto& m : model.materials)
        for (const double d : {m.index_of_refraction, m.reflectivity, m.shine, m.transparency})
            if (!finite(d))
                return "a material's values are not finite";
    for (const auto& v : model.views)
        if (!all_finite(std::array<std::array<double, 3>, 3>{v.location, v.direction, v.up}))
            return "a view's position is not finite";
    std::set<uuid_t> ids;
    for (const auto& d : model.definitions)
        if (!ids.insert(d.id).second)
            return "two instance definitions share an id";
    try {
        expansion_t expansion{model, {}, {}};
        if (expansion.of_model() > expansion_limit)
            return "the model places too many copies";
    } catch (const read_error& error) {
        return error.what();
    }
    return {};
}

std::string to_utf8(const std::u32string& text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace dorevezuvi::opennurbs
