#include "app/import/opennurbs/model_3dm.h"

#include <cmath>
#include <cstring>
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

class body_reader_t {
public:
    body_reader_t(const unsigned char* bytes, std::size_t size, int version) : in_(bytes, size, version) {}
    explicit body_reader_t(const chunk_t& chunk, int version) : in_(chunk.body, chunk.body_size, version) {}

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
        int major = 0, minor = 0;
        if (!QuorvelIntegration::read_chunk_version(in_, major, minor))
            fail("a record has no version");
        return major;
    }
    bool chunk(chunk_t& out)
    {
        if (in_.remaining() == 0)
            return false;
        if (!QuorvelIntegration::read_chunk(in_, out))
            fail("a chunk runs past its table");
        if (out.failed_crc)
            fail("a chunk's CRC does not match its bytes");
        return true;
    }
    // A count of elements of `element_size` bytes that must fit in what remains (or, compressed, in what
    // the remaining bytes can inflate to) and stay below the array limit.
    std::uint32_t count(std::size_t element_size, bool compressed)
    {
        const auto n = get<std::uint32_t>();
        const std::uint64_t bytes = std::uint64_t(n) * element_size;
        if (bytes >= array_byte_limit || (!compressed && bytes > in_.remaining()))
            fail("a count exceeds the bytes there are");
        return n;
    }
    template <class T>
    void array(std::vector<T>& out, std::uint32_t n, bool compressed)
    {
        const std::size_t bytes = std::size_t(n) * sizeof(T);
        if (!compressed) {
            if (bytes > in_.remaining())
                fail("an array runs past its record");
            out.resize(n);
            get_bytes(out.data(), bytes);
            return;
        }
        std::size_t stored = 0;
        if (!QuorvelIntegration::read_compressed_buffer_size(in_, stored) || stored != bytes)
            fail("a compressed array does not hold its count");
        out.resize(n);
        bool failed_crc = false;
        if (!QuorvelIntegration::read_compressed_buffer(in_, bytes, out.data(), failed_crc) || failed_crc)
            fail("a compressed array is damaged");
    }
    int archive_version() const { return in_.archive_version(); }
    archive_reader_t& raw() { return in_; }

private:
    archive_reader_t in_;
};

mesh_t read_mesh(body_reader_t& in, bool compressed)
{
    mesh_t mesh;
    const std::uint8_t flags = in.get<std::uint8_t>();
    const bool doubles = flags & 4;
    const auto vertex_count = in.count(doubles ? 24 : 12, compressed);
    const auto face_count = in.count(16, compressed);
    if (doubles) {
        in.array(mesh.double_vertices, vertex_count, compressed);
        mesh.vertices.resize(vertex_count);
        for (std::size_t v = 0; v < vertex_count; ++v)
            for (int k = 0; k < 3; ++k)
                mesh.vertices[v][k] = float(mesh.double_vertices[v][k]);
    } else {
        in.array(mesh.vertices, vertex_count, compressed);
    }
    in.array(mesh.faces, face_count, compressed);
    if (flags & 1)
        in.array(mesh.normals, vertex_count, compressed);
    if (flags & 2)
        in.array(mesh.texture_coordinates, vertex_count, compressed);
    return mesh;
}

attributes_t read_attributes(const chunk_t& chunk, int version)
{
    body_reader_t in(chunk, version);
    in.version_major();
    attributes_t a;
    a.name = in.string();
    a.layer_index = in.get<std::int32_t>();
    a.material_index = in.get<std::int32_t>();
    a.material_source = in.get<std::uint8_t>();
    a.mode = in.get<std::uint8_t>();
    return a;
}

void read_geometry(const chunk_t& chunk, int version, bool compressed, object_t& object)
{
    body_reader_t in(chunk, version);
    if (object.is(object_type_t::mesh)) {
        object.mesh = read_mesh(in, compressed);
    } else if (object.is(object_type_t::brep)) {
        const auto faces = in.count(1, false);
        for (std::uint32_t f = 0; f < faces; ++f)
            if (in.get<std::uint8_t>() != 0)
                object.render_meshes.push_back(read_mesh(in, compressed));
    } else if (object.is(object_type_t::instance_reference)) {
        object.definition_id = in.uuid();
        for (double& value : object.xform)
            value = in.get<double>();
    }
}

object_t read_object(const chunk_t& record, int version)
{
    body_reader_t in(record, version);
    const int major = in.version_major();
    if (major < 1 || major > 2)
        fail("an object record of an unknown version");
    object_t object;
    object.type = in.get<std::uint32_t>();
    object.id = in.uuid();
    chunk_t chunk;
    while (in.chunk(chunk)) {
        if (chunk.code == code::attributes)
            object.attributes = read_attributes(chunk, version);
        else if (chunk.code == code::geometry)
            read_geometry(chunk, version, major == 2, object);
    }
    return object;
}

material_t read_material(const chunk_t& record, int version)
{
    body_reader_t in(record, version);
    in.version_major();
    material_t m;
    m.name = in.string();
    for (colour_t* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular, &m.reflection, &m.transparent})
        *c = in.colour();
    for (double* d : {&m.index_of_refraction, &m.reflectivity, &m.shine, &m.transparency})
        *d = in.get<double>();
    return m;
}

layer_t read_layer(const chunk_t& record, int version)
{
    body_reader_t in(record, version);
    in.version_major();
    layer_t l;
    l.name = in.string();
    l.colour = in.colour();
    l.material_index = in.get<std::int32_t>();
    return l;
}

definition_t read_definition(const chunk_t& record, int version)
{
    body_reader_t in(record, version);
    in.version_major();
    definition_t d;
    d.id = in.uuid();
    d.name = in.string();
    const auto n = in.count(16, false);
    d.object_ids.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        d.object_ids.push_back(in.uuid());
    return d;
}

view_t read_view(const chunk_t& record, int version)
{
    body_reader_t in(record, version);
    in.version_major();
    view_t v;
    v.name = in.string();
    v.projection = in.get<std::uint8_t>();
    for (double* d : {&v.left, &v.right, &v.bottom, &v.top, &v.near, &v.far})
        *d = in.get<double>();
    for (auto* vector : {&v.location, &v.direction, &v.up})
        for (double& d : *vector)
            d = in.get<double>();
    return v;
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
    for (const auto& v : values)
        for (const auto d : v)
            if (!std::isfinite(d))
                return false;
    return true;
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
    return all_finite(vertices) && all_finite(double_vertices) && all_finite(normals) && all_finite(texture_coordinates);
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
    if (!(version >= 1 && version <= 5) && version != 50)
        fail("archive version " + std::to_string(version) + " is not read");

    model_t model;
    model.archive_version = version;
    body_reader_t in(data + 32, size - 32, version);
    chunk_t chunk;
    bool ended = false;
    while (!ended && in.chunk(chunk)) {
        switch (chunk.code) {
        case code::settings_table: {
            body_reader_t settings(chunk, version);
            chunk_t item;
            while (settings.chunk(item)) {
                if (item.code == (code::unit_system | QuorvelIntegration::chunk_short_bit))
                    model.unit_system = std::int32_t(item.value);
                else if (item.code == code::view_record)
                    model.views.push_back(read_view(item, version));
            }
            break;
        }
        case code::material_table: read_table(chunk, version, code::material_record, model.materials, read_material); break;
        case code::layer_table: read_table(chunk, version, code::layer_record, model.layers, read_layer); break;
        case code::definition_table:
            read_table(chunk, version, code::definition_record, model.definitions, read_definition);
            break;
        case code::object_table: read_table(chunk, version, code::object_record, model.objects, read_object); break;
        case code::end_of_file | QuorvelIntegration::chunk_short_bit: ended = true; break;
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
            if (!all_finite(mesh.vertices) || !all_finite(mesh.double_vertices))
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
