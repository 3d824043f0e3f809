/*
 * Serialises a model into a 3DM byte stream from the inside out: a chunk's body is filled in its
 * own buffer and then copied into its parent, because the length in a chunk's header is known only
 * once the body is complete. write_model builds the tables one after another and hands them to
 * file_of_tables, which adds the header and the end mark. Bytes added through raw or compressed
 * enter a body's running CRC, while bytes added through chunk, short_chunk or nested do not. The
 * archive version travels with every body and selects the layouts.
 */
#include "app/import/opennurbs/writer_3dm.h"

#include <cstdio>
#include <cstring>

#include "integration/archive_3dm.h"

namespace dorevezuvi::opennurbs {

using QuorvelIntegration::archive_writer_t;
using bytes_t = std::vector<unsigned char>;

// All plain values end up here. The writer is a short-lived view on bytes_ that starts from the
// CRC so far, so its result must be stored back or the next write would continue from an old
// checksum.
void chunk_body_t::raw(const void* data, std::size_t size)
{
    archive_writer_t writer(bytes_, version_, crc_);
    writer.write(data, size);
    crc_ = writer.crc();
}

// The temporary buffer lives until the end of the full expression, so its pointer stays valid
// during the call.
void chunk_body_t::zeros(std::size_t size) { raw(bytes_t(size, 0).data(), size); }

// Encoded into a separate buffer first: appending straight to bytes_ would leave the count and the
// text out of the CRC.
void chunk_body_t::string(const std::u32string& text)
{
    bytes_t encoded;
    put_string(encoded, text);
    raw(encoded.data(), encoded.size());
}

// The first three fields are written as integers in the machine's byte order, the last one as
// plain bytes in sequence.
void chunk_body_t::uuid(const uuid_t& id)
{
    put(id.data1);
    put(id.data2);
    put(id.data3);
    raw(id.data4.data(), id.data4.size());
}

// Copies the child as it is now, so a body has to be finished before it is passed; later additions
// to it don't reach the parent. The writer's CRC is deliberately not taken back, as a child's
// bytes are covered by the child's own CRC.
void chunk_body_t::chunk(std::uint32_t code, const chunk_body_t& body)
{
    archive_writer_t writer(bytes_, version_, crc_);
    QuorvelIntegration::write_chunk(writer, code, body.bytes_, body.crc_);
}

// The value stands in the header where other chunks have their length, so there is no body and
// this body's CRC stays as it was.
void chunk_body_t::short_chunk(std::uint32_t code, std::uint64_t value)
{
    archive_writer_t writer(bytes_, version_, crc_);
    QuorvelIntegration::write_short_chunk(writer, code, value);
}

// The bytes must already carry their own chunk header. Sending them through raw instead would
// count them in this body's CRC.
void chunk_body_t::nested(const bytes_t& chunk) { bytes_.insert(bytes_.end(), chunk.begin(), chunk.end()); }

// Unlike chunk, this takes the CRC back: the compressed buffer is treated as part of the body's
// own data.
void chunk_body_t::compressed(const void* data, std::size_t size)
{
    archive_writer_t writer(bytes_, version_, crc_);
    QuorvelIntegration::write_compressed_buffer(writer, data, size);
    crc_ = writer.crc();
}

namespace {

// Elements are written as they lie in memory, so T must be plain data without padding. An empty
// vector still writes a buffer, of size 0, which keeps the following buffers in their places.
template <class T>
void put_compressed(chunk_body_t& out, const std::vector<T>& values)
{
    out.compressed(values.data(), values.size() * sizeof(T));
}

// A table: its records, then the end-of-table mark.
void put_table(chunk_body_t& out, std::uint32_t code, chunk_body_t& records)
{
    // This changes the caller's body, so a table is closed once, after its last record. A table
    // without records still gets the mark.
    records.short_chunk(code::end_of_table, 0);
    out.chunk(code, records);
}

// Two layouts: below version 5 every field is present at a fixed place, and from 5 on a list of
// numbered items follows the id and the layer. In both, put writes exactly sizeof its argument, so
// the casts on constants fix the width on disk.
chunk_body_t attributes_body(const object_t& object, int version)
{
    const attributes_t& a = object.attributes;
    chunk_body_t body(version);
    if (version < 5) {
        body.version(1, 0);
        body.uuid(object.id);
        body.put(a.layer_index);
        body.put(a.material_index);
        body.zeros(4 + 2 + 2 + 8); // colour, line pattern, line width
        body.put(1.0);             // line pattern scale
        body.put(std::int32_t(1)); // wire density
        body.put(a.mode);
        body.zeros(2); // colour and line type sources
        body.put(a.material_source);
        body.string(a.name);
        body.string(U""); // address
        return body;
    }
    // Only what differs from the defaults, each value after its item number.
    body.version(2, 0);
    // The id and layer index are always written, without item numbers. An unnamed object with
    // material 3 and otherwise default values continues with the byte 4, the index 3 and the
    // closing 0.
    body.uuid(object.id);
    body.put(a.layer_index);
    if (!a.name.empty()) {
        body.put(std::uint8_t(1));
        body.string(a.name);
    }
    if (a.material_index != -1) {
        body.put(std::uint8_t(4));
        body.put(a.material_index);
    }
    if (a.mode != 0) {
        body.put(std::uint8_t(12));
        body.put(a.mode);
    }
    if (a.material_source != 0) {
        body.put(std::uint8_t(16));
        body.put(a.material_source);
    }
    // Item number 0 ends the list, and is written even when no item came before it.
    body.put(std::uint8_t(0));
    return body;
}

// Writes a brep that has no geometry of its own and only carries the object's render meshes.
chunk_body_t brep_data(const object_t& object, int version)
{
    chunk_body_t data(version);
    data.version(3, 0);
    // Curves, surfaces, vertices, edges, trims, loops and faces: empty arrays here.
    chunk_body_t empty_array(version);
    empty_array.version(1, 0);
    empty_array.put(std::int32_t(0));
    // Eight arrays, since openNURBS keeps the 2D and the 3D curves of a brep apart. The same empty
    // body can be reused because chunk copies it.
    for (int array = 0; array < 8; ++array)
        data.chunk(code::anonymous, empty_array);
    // The minimum corner comes first: its x of 1 exceeds the maximum's -1, which marks the box as
    // empty.
    for (const double d : {1.0, 0.0, 0.0, -1.0, 0.0, 0.0}) // an empty bounding box
        data.put(d);
    chunk_body_t render_meshes(version);
    for (const auto& mesh : object.render_meshes) {
        render_meshes.put(std::uint8_t(1));
        // Each mesh is a complete class chunk after a byte 1. Nested bytes skip the CRC, so with
        // two meshes this chunk's CRC covers just the two marker bytes.
        render_meshes.nested(class_chunk(class_id::mesh, mesh_data(mesh, version)));
    }
    data.chunk(code::anonymous, render_meshes);
    return data;
}

// The order is fixed: type, class chunk, attributes, end mark. An object of a type not handled
// below gets no class chunk, but its type and attributes are still written.
chunk_body_t object_record_body(const object_t& object, int version)
{
    chunk_body_t body(version);
    body.short_chunk(code::object_type, object.type);
    if (object.is(object_type_t::mesh)) {
        body.nested(class_chunk(class_id::mesh, mesh_data(object.mesh, version)));
    } else if (object.is(object_type_t::brep)) {
        body.nested(class_chunk(class_id::brep, brep_data(object, version)));
    } else if (object.is(object_type_t::instance_reference)) {
        chunk_body_t data(version);
        data.version(1, 0);
        data.uuid(object.definition_id);
        for (const double d : object.xform)
            data.put(d);
        body.nested(class_chunk(class_id::instance_reference, data));
    } else if (object.is(object_type_t::extrusion)) {
        chunk_body_t data(version);
        data.version(1, 0);
        body.nested(class_chunk(class_id::extrusion, data));
    }
    body.chunk(code::attributes, attributes_body(object, version));
    body.short_chunk(code::object_end, 0);
    return body;
}

// From version 60: a component's id, index and name in a versioned chunk, after a bit field that names them.
chunk_body_t component_attributes(const uuid_t& id, std::int32_t index, const std::u32string& name, int version)
{
    chunk_body_t body(version);
    body.put(std::int32_t(1));
    body.put(std::int32_t(0));
    // The mask has to agree with what follows: 5 without a name, 13 with one. Writing an empty
    // name under mask 5 would shift everything a reader takes after it.
    body.put(std::uint32_t(name.empty() ? 1 | 4 : 1 | 4 | 8));
    body.uuid(id);
    body.put(index);
    if (!name.empty())
        body.string(name);
    return body;
}

// An instance definition from version 60: its component chunk (a byte before each of the serial numbers,
// id, type, index and name: 1 when the value follows), type, units, texts, box and the objects' ids.
chunk_body_t component_definition(const definition_t& d, std::int32_t index, int version)
{
    chunk_body_t body(version), component(version), units(version);
    body.put(std::int32_t(1));
    body.put(std::int32_t(0));
    component.put(std::int32_t(1));
    component.put(std::int32_t(0));
    component.put(std::uint8_t(0));
    component.put(std::uint8_t(1));
    component.uuid(d.id);
    component.put(std::uint8_t(0));
    component.put(std::uint8_t(1));
    component.put(index);
    // An empty name is marked 2 rather than 0, and no string follows it.
    component.put(std::uint8_t(d.name.empty() ? 2 : 1));
    if (!d.name.empty())
        component.string(d.name);
    body.chunk(code::model_component, component);
    body.put(std::uint32_t(1)); // a definition held in this file
    units.put(std::int32_t(1));
    units.put(std::int32_t(0));
    units.put(std::int32_t(0)); // no unit system
    units.put(1.0);
    units.string(U"");
    body.chunk(code::anonymous, units);
    for (int text = 0; text < 3; ++text)
        body.string(U""); // description, address and its tag
    for (const double e : {1.0, 0.0, 0.0, -1.0, 0.0, 0.0}) // an empty bounding box
        body.put(e);
    body.put(std::uint8_t(1)); // the objects' ids follow
    // The count is written even when it is 0, so the byte 1 before it holds for a definition
    // without objects too.
    body.put(std::int32_t(d.object_ids.size()));
    for (const auto& id : d.object_ids)
        body.uuid(id);
    body.put(std::uint8_t(0)); // not linked
    return body;
}

chunk_body_t settings_table(const model_t& model, int version)
{
    chunk_body_t settings(version);
    chunk_body_t units(version);
    units.put(std::int32_t(102));
    units.put(model.unit_system);
    // The angle tolerance is in radians: 0.01745... is one degree.
    for (const double d : {0.001, 0.017453292519943295, 0.01})
        units.put(d); // absolute, angle and relative tolerances
    units.put(std::int32_t(0)); // distance display
    units.put(std::int32_t(3)); // display precision
    units.put(1.0);             // custom unit scale
    units.string(U"");          // custom unit name
    settings.chunk(code::units_and_tolerances, units);

    chunk_body_t views(version);
    // The count precedes the records, and a model without views still gets a list, with count 0.
    views.put(std::int32_t(model.views.size()));
    for (const auto& v : model.views) {
        chunk_body_t record(version), port(version), name(version);
        port.version(1, 0);
        for (const std::int32_t flag : {1, 1, 0})
            port.put(flag); // valid camera, frustum and port
        port.put(v.projection);
        for (const auto* vector : {&v.location, &v.direction, &v.up})
            for (const double d : *vector)
                port.put(d);
        port.zeros(9 * 8); // the camera frame
        for (const double d : {v.left, v.right, v.bottom, v.top, v.near, v.far})
            port.put(d);
        record.chunk(code::view_viewport, port);
        name.string(v.name);
        record.chunk(code::view_name, name);
        views.chunk(code::view_record, record);
    }
    settings.chunk(code::view_list, views);
    return settings;
}

} // namespace

// Writes a 32-bit count of UTF-16 units and then the units. The count includes the terminating
// zero: "AB" gives 3 and six bytes of text. An empty string is a lone count of 0, without a
// terminator.
void put_string(bytes_t& out, const std::u32string& text)
{
    std::u16string units;
    for (const char32_t c : text) {
        if (c >= 0x10000) {
            // Characters beyond 16 bits become a surrogate pair. For U+1F600 the remainder is
            // 0xF600: its upper bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
            units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(char16_t(c));
        }
    }
    if (!units.empty())
        units.push_back(0);
    const auto count = std::uint32_t(units.size());
    const auto* p = reinterpret_cast<const unsigned char*>(&count);
    out.insert(out.end(), p, p + 4);
    p = reinterpret_cast<const unsigned char*>(units.data());
    out.insert(out.end(), p, p + units.size() * 2);
}

chunk_body_t mesh_data(const mesh_t& mesh, int version)
{
    chunk_body_t data(version);
    data.version(3, 0);
    data.put(std::int32_t(mesh.vertices.size()));
    data.put(std::int32_t(mesh.faces.size()));
    data.zeros(4 * 16 + 2 * 8 + 6 * 4 + 6 * 4 + 4 * 4); // domains, scale and boxes
    data.put(std::int32_t(-1));                         // closed: not known
    data.zeros(5); // no meshing parameters, no curvature statistics
    // The width follows the vertex count, not the largest index: 255 vertices take 1 byte, 256
    // take 2 and 65536 take 4. It is stored just before the faces, so a reader knows how to step
    // through them.
    const std::int32_t index_size = mesh.vertices.size() < 256 ? 1 : mesh.vertices.size() < 65536 ? 2 : 4;
    data.put(index_size);
    bytes_t faces;
    faces.reserve(mesh.faces.size() * 4 * std::size_t(index_size));
    for (const auto& face : mesh.faces)
        for (const auto index : face) {
            const auto* p = reinterpret_cast<const unsigned char*>(&index);
            faces.insert(faces.end(), p, p + index_size); // little-endian: the low bytes
        }
    data.raw(faces.data(), faces.size());
    // A mesh without vertices ends after its faces. Otherwise five buffers follow in a fixed
    // order, and the two unused ones are written empty to hold their places.
    if (!mesh.vertices.empty()) {
        put_compressed(data, mesh.vertices);
        put_compressed(data, mesh.normals);
        put_compressed(data, mesh.texture_coordinates);
        data.compressed(nullptr, 0); // curvatures
        data.compressed(nullptr, 0); // colours
    }
    return data;
}

// The version comes from the data itself, so both always agree. The result is a finished chunk and
// is meant for nested, not raw.
bytes_t class_chunk(const uuid_t& id, const chunk_body_t& data)
{
    const int version = data.archive_version();
    chunk_body_t body(version), uuid(version);
    uuid.uuid(id);
    body.chunk(code::class_uuid, uuid);
    body.chunk(code::class_data, data);
    body.short_chunk(code::class_end, 0);
    chunk_body_t out(version);
    out.chunk(code::class_chunk, body);
    return out.bytes();
}

bytes_t file_of_tables(const chunk_body_t& tables)
{
    const int version = tables.archive_version();
    bytes_t out(file_signature, file_signature + 24);
    char number[16];
    // Right-aligned in eight characters: 50 becomes six spaces and "50". With the 24 signature
    // bytes the header is 32 bytes long.
    std::snprintf(number, sizeof number, "%8d", version);
    out.insert(out.end(), number, number + 8);
    out.insert(out.end(), tables.bytes().begin(), tables.bytes().end());
    // The end mark's body holds the length of the whole file, the mark included.
    const std::uint64_t width = version >= 50 ? 8 : 4;
    // Has to be computed before the mark is appended. The mark is a 4-byte code, a length and a
    // value, both of the given width: with no tables, version 50 gives 32 + 4 + 16 = 52 and
    // version 4 gives 32 + 4 + 8 = 44.
    const std::uint64_t length = out.size() + 4 + 2 * width;
    chunk_body_t end(version), mark(version);
    // With width 4 this writes the first four bytes of the 64-bit number, which are the low ones
    // on a little-endian machine.
    mark.raw(&length, width);
    end.chunk(code::end_of_file, mark);
    out.insert(out.end(), end.bytes().begin(), end.bytes().end());
    return out;
}

// The position of a material, layer or definition in its list is written as its index, so
// reordering a list changes what the indices stored elsewhere in the model refer to.
bytes_t write_model(const model_t& model, const write_options_t& options)
{
    const int version = options.archive_version;
    chunk_body_t tables(version);
    chunk_body_t settings = settings_table(model, version);
    put_table(tables, code::settings_table, settings);

    chunk_body_t materials(version);
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        const material_t& m = model.materials[i];
        chunk_body_t fields(version);
        fields.put(std::int32_t(1)); // the chunk's own version
        // The minor version is chosen with the layout: 2 for versions 4 and 5, 3 for 50, and 0
        // from 60 on, where the id, index and name move into a component chunk.
        fields.put(std::int32_t(version >= 60 ? 0 : version >= 50 ? 3 : 2));
        if (version >= 60) {
            fields.chunk(code::anonymous, component_attributes(uuid_t{}, std::int32_t(i), m.name, version));
        } else {
            fields.uuid(uuid_t{});
            fields.put(std::int32_t(i));
            fields.string(m.name);
        }
        fields.uuid(uuid_t{}); // renderer
        for (const colour_t* c : {&m.ambient, &m.diffuse, &m.emission, &m.specular, &m.reflection, &m.transparent})
            fields.put(c->packed);
        for (const double d : {m.index_of_refraction, m.reflectivity, m.shine, m.transparency})
            fields.put(d);
        chunk_body_t data(version), record(version);
        // From version 60 the class data is the bare chunk; earlier versions have a version byte
        // of their own in front of it.
        if (version >= 60) {
            data.chunk(code::anonymous, fields);
        } else {
            data.version(2, 0);
            data.chunk(code::anonymous, fields);
        }
        record.nested(class_chunk(class_id::material, data));
        materials.chunk(code::material_record, record);
    }
    put_table(tables, code::material_table, materials);

    chunk_body_t layers(version);
    for (std::size_t i = 0; i < model.layers.size(); ++i) {
        const layer_t& l = model.layers[i];
        chunk_body_t data(version), record(version);
        data.version(1, 0);
        data.put(std::int32_t(0)); // mode
        data.put(std::int32_t(i));
        data.put(std::int32_t(-1)); // level
        data.put(l.material_index);
        data.put(std::int32_t(0)); // light
        data.put(l.colour.packed);
        data.zeros(2 + 2 + 8); // line style
        data.put(1.0);
        data.string(l.name);
        record.nested(class_chunk(class_id::layer, data));
        layers.chunk(code::layer_record, record);
    }
    put_table(tables, code::layer_table, layers);

    chunk_body_t definitions(version);
    for (std::size_t i = 0; i < model.definitions.size(); ++i) {
        const definition_t& d = model.definitions[i];
        chunk_body_t data(version), record(version);
        // From version 60 the name goes inside the component chunk near the start; the older
        // layout puts it last, after the object ids.
        if (version >= 60) {
            data.chunk(code::anonymous, component_definition(d, std::int32_t(i), version));
        } else {
            data.version(1, 0);
            data.uuid(d.id);
            data.put(std::int32_t(d.object_ids.size()));
            for (const auto& id : d.object_ids)
                data.uuid(id);
            data.string(d.name);
        }
        record.nested(class_chunk(class_id::definition, data));
        definitions.chunk(code::definition_record, record);
    }
    put_table(tables, code::definition_table, definitions);

    chunk_body_t objects(version);
    for (const auto& o : model.objects)
        objects.chunk(code::object_record, object_record_body(o, version));
    put_table(tables, code::object_table, objects);
    return file_of_tables(tables);
}

} // namespace dorevezuvi::opennurbs
