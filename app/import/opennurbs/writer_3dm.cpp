#include "app/import/opennurbs/writer_3dm.h"

#include <cstdio>
#include <cstring>

#include "integration/archive_3dm.h"

namespace dorevezuvi::opennurbs {

using QuorvelIntegration::archive_writer_t;

namespace {

template <class T>
void put(std::vector<unsigned char>& out, const T& value)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

void put_version(std::vector<unsigned char>& out, int major) { out.push_back(static_cast<unsigned char>(major << 4)); }

template <class T>
void put_array(std::vector<unsigned char>& out, const std::vector<T>& values, const write_options_t& options)
{
    if (options.object_version == 1) {
        const auto* p = reinterpret_cast<const unsigned char*>(values.data());
        out.insert(out.end(), p, p + values.size() * sizeof(T));
        return;
    }
    archive_writer_t writer(out, options.archive_version);
    QuorvelIntegration::write_compressed_buffer(writer, values.data(), values.size() * sizeof(T));
}

void put_mesh(std::vector<unsigned char>& out, const mesh_t& mesh, const write_options_t& options)
{
    const bool normals = !mesh.normals.empty(), coordinates = !mesh.texture_coordinates.empty();
    put<std::uint8_t>(out, std::uint8_t((normals ? 1 : 0) | (coordinates ? 2 : 0) | (options.double_vertices ? 4 : 0)));
    put(out, std::uint32_t(mesh.vertices.size()));
    put(out, std::uint32_t(mesh.faces.size()));
    if (options.double_vertices) {
        std::vector<std::array<double, 3>> doubles;
        for (const auto& v : mesh.vertices)
            doubles.push_back({v[0], v[1], v[2]});
        put_array(out, mesh.double_vertices.empty() ? doubles : mesh.double_vertices, options);
    } else {
        put_array(out, mesh.vertices, options);
    }
    put_array(out, mesh.faces, options);
    if (normals)
        put_array(out, mesh.normals, options);
    if (coordinates)
        put_array(out, mesh.texture_coordinates, options);
}

void put_colour(std::vector<unsigned char>& out, const colour_t& colour) { put(out, colour.packed); }

void put_chunk(std::vector<unsigned char>& out, std::uint32_t code, const std::vector<unsigned char>& body, int version)
{
    archive_writer_t writer(out, version);
    QuorvelIntegration::write_chunk(writer, code, body);
}

} // namespace

void put_string(std::vector<unsigned char>& out, const std::u32string& text)
{
    std::u16string units;
    for (const char32_t c : text) {
        if (c >= 0x10000) {
            units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(char16_t(c));
        }
    }
    if (!units.empty())
        units.push_back(0);
    put(out, std::uint32_t(units.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(units.data());
    out.insert(out.end(), p, p + units.size() * 2);
}

void put_uuid(std::vector<unsigned char>& out, const uuid_t& id)
{
    put(out, id.data1);
    put(out, id.data2);
    put(out, id.data3);
    out.insert(out.end(), id.data4.begin(), id.data4.end());
}

std::vector<unsigned char> object_record_body(const object_t& object, const write_options_t& options)
{
    std::vector<unsigned char> body;
    put_version(body, options.object_version);
    put(body, object.type);
    put_uuid(body, object.id);

    std::vector<unsigned char> attributes;
    put_version(attributes, 1);
    put_string(attributes, object.attributes.name);
    put(attributes, object.attributes.layer_index);
    put(attributes, object.attributes.material_index);
    put(attributes, object.attributes.material_source);
    put(attributes, object.attributes.mode);
    put_chunk(body, code::attributes, attributes, options.archive_version);

    std::vector<unsigned char> geometry;
    if (object.is(object_type_t::mesh)) {
        put_mesh(geometry, object.mesh, options);
    } else if (object.is(object_type_t::brep)) {
        put(geometry, std::uint32_t(object.render_meshes.size()));
        for (const auto& mesh : object.render_meshes) {
            put<std::uint8_t>(geometry, 1);
            put_mesh(geometry, mesh, options);
        }
    } else if (object.is(object_type_t::instance_reference)) {
        put_uuid(geometry, object.definition_id);
        for (const double d : object.xform)
            put(geometry, d);
    }
    put_chunk(body, code::geometry, geometry, options.archive_version);
    return body;
}

std::vector<unsigned char> write_model(const model_t& model, const write_options_t& options)
{
    const int version = options.archive_version;
    std::vector<unsigned char> out(file_signature, file_signature + 24);
    char number[16];
    std::snprintf(number, sizeof number, "%8d", version);
    out.insert(out.end(), number, number + 8);

    std::vector<unsigned char> settings;
    {
        archive_writer_t writer(settings, version);
        QuorvelIntegration::write_short_chunk(writer, code::unit_system, std::uint64_t(std::uint32_t(model.unit_system)));
    }
    for (const auto& v : model.views) {
        std::vector<unsigned char> body;
        put_version(body, 1);
        put_string(body, v.name);
        put(body, v.projection);
        for (const double d : {v.left, v.right, v.bottom, v.top, v.near, v.far})
            put(body, d);
        for (const auto* vector : {&v.location, &v.direction, &v.up})
            for (const double d : *vector)
                put(body, d);
        put_chunk(settings, code::view_record, body, version);
    }
    put_chunk(out, code::settings_table, settings, version);

    std::vector<unsigned char> materials;
    for (const auto& m : model.materials) {
        std::vector<unsigned char> body;
        put_version(body, 1);
        put_string(body, m.name);
        for (const colour_t* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular, &m.reflection, &m.transparent})
            put_colour(body, *c);
        for (const double d : {m.index_of_refraction, m.reflectivity, m.shine, m.transparency})
            put(body, d);
        put_chunk(materials, code::material_record, body, version);
    }
    put_chunk(out, code::material_table, materials, version);

    std::vector<unsigned char> layers;
    for (const auto& l : model.layers) {
        std::vector<unsigned char> body;
        put_version(body, 1);
        put_string(body, l.name);
        put_colour(body, l.colour);
        put(body, l.material_index);
        put_chunk(layers, code::layer_record, body, version);
    }
    put_chunk(out, code::layer_table, layers, version);

    std::vector<unsigned char> definitions;
    for (const auto& d : model.definitions) {
        std::vector<unsigned char> body;
        put_version(body, 1);
        put_uuid(body, d.id);
        put_string(body, d.name);
        put(body, std::uint32_t(d.object_ids.size()));
        for (const auto& id : d.object_ids)
            put_uuid(body, id);
        put_chunk(definitions, code::definition_record, body, version);
    }
    put_chunk(out, code::definition_table, definitions, version);

    std::vector<unsigned char> objects;
    for (const auto& o : model.objects)
        put_chunk(objects, code::object_record, object_record_body(o, options), version);
    put_chunk(out, code::object_table, objects, version);

    archive_writer_t writer(out, version);
    QuorvelIntegration::write_short_chunk(writer, code::end_of_file, out.size());
    return out;
}

} // namespace dorevezuvi::opennurbs
