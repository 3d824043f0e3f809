// JSON scenes for the fake Shade3D, and the host services its plug-in window calls.
#include "shade_scene.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/property_tree/json_parser.hpp>

namespace shade_sim {

namespace pt = boost::property_tree;

namespace {

// A missing key gives an empty list, the same as an empty one, so callers test the count instead
// of asking whether the key was there. An entry that is not a number makes get_value throw.
std::vector<float> numbers(const pt::ptree& tree, const std::string& key)
{
    std::vector<float> out;
    if (auto list = tree.get_child_optional(key))
        for (const auto& item : *list)
            out.push_back(item.second.get_value<float>());
    return out;
}

// Takes the list node itself, for callers that have already found it or are walking nested lists
// such as vertices and corners.
std::vector<float> numbers_of(const pt::ptree& list)
{
    std::vector<float> out;
    for (const auto& item : list)
        out.push_back(item.second.get_value<float>());
    return out;
}

// The 16 numbers are read row by row, so value 7 lands in out[1][3]. A missing key or any other
// count gives the whole fallback; a matrix is never filled in part.
sxsdk::mat4 matrix(const pt::ptree& tree, const std::string& key, const sxsdk::mat4& fallback)
{
    const auto values = numbers(tree, key);
    if (values.size() != 16)
        return fallback;
    sxsdk::mat4 out;
    for (int i = 0; i < 16; ++i)
        out[i / 4][i % 4] = values[std::size_t(i)];
    return out;
}

// Only a list of exactly three numbers counts; two or four give the fallback, with nothing padded
// or cut.
sxsdk::vec3 vec3_of(const std::vector<float>& values, sxsdk::vec3 fallback)
{
    return values.size() == 3 ? sxsdk::vec3{values[0], values[1], values[2]} : fallback;
}

// A 24-bit bottom-up BMP of one colour.
void write_bmp(const std::string& path, int width, int height, const std::array<unsigned char, 3>& rgb)
{
    // BMP rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes (6 +
    // 3) / 4 * 4 = 8.
    const int row = (width * 3 + 3) / 4 * 4;
    // The 54 bytes are the 14-byte file header and the 40-byte info header. A 2 x 2 image has 16
    // pixel bytes and so a file of 70.
    const std::uint32_t pixels = std::uint32_t(row * height), file_size = 54 + pixels;
    // Zero filling matters: header fields that are not set below, and the padding at the end of
    // rows, are left at zero.
    std::vector<unsigned char> out(file_size, 0);
    // Writes the low byte first, as BMP requires, whatever the byte order of the host.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, file_size);
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    // One plane and 24 bits per pixel are 16-bit fields whose high bytes are already zero, so one
    // byte each is enough.
    out[26] = 1;
    out[28] = 24;
    put32(34, pixels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = 54 + std::size_t(y * row + x * 3);
            // BMP stores blue, green, red, so the red-first rgb is written backwards.
            out[at] = rgb[2];
            out[at + 1] = rgb[1];
            out[at + 2] = rgb[0];
        }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers both the
    // opening and the write.
    if (!file)
        throw sxsdk::sdk_error("cannot write the image to " + path);
}

} // namespace

// Two lower-case digits per byte, high half first: 0x3f becomes "3f". from_hex reads this form
// back to the same bytes.
std::string to_hex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Accepts both cases of letters and throws on any other character within a pair. A last digit
// without a partner is not read: "abc" gives the single byte 0xab.
std::vector<unsigned char> from_hex(const std::string& text)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::runtime_error("not a hex digit in a stream");
    };
    std::vector<unsigned char> out;
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // text.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<unsigned char>(value(text[i]) << 4 | value(text[i + 1])));
    return out;
}

// Makes the key under which attribute streams are stored. Words 1 and 2 are cut into 16-bit
// halves, so 0x12345678 in word 1 prints as 1234-5678. The digits are upper case, and the stream
// keys of a JSON scene must be spelled the same way to be found.
std::string uuid_text(const sxsdk::uuid_class& id)
{
    // The text is 36 characters and a terminator, which fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%04X%08X", unsigned(id.words[0]),
                  unsigned(id.words[1] >> 16), unsigned(id.words[1] & 0xffff), unsigned(id.words[2] >> 16),
                  unsigned(id.words[2] & 0xffff), unsigned(id.words[3]));
    return text;
}

// Appends four bytes, lowest first: 0x01020304 is stored as 04 03 02 01. read_int depends on this
// order. The value is made unsigned before it is shifted, so negative numbers keep their bit
// pattern.
void memory_stream_t::write_int(int value)
{
    const auto v = std::uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes_->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Appends at the end of the bytes wherever reading has got to, and leaves at_ alone. A size of
// zero adds nothing.
void memory_stream_t::write(int size, const void* bytes)
{
    if (size < 0)
        throw sxsdk::sdk_error("negative write");
    const auto* from = static_cast<const unsigned char*>(bytes);
    bytes_->insert(bytes_->end(), from, from + size);
}

// Puts together what write_int stored. When fewer than four bytes are left, read throws before
// value is assigned, so the caller's variable keeps its old content.
void memory_stream_t::read_int(int& value)
{
    unsigned char bytes[4];
    read(4, bytes);
    // Each byte is widened to 32 unsigned bits first; as a plain int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    value = int(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                std::uint32_t(bytes[3]) << 24);
}

void memory_stream_t::read(int size, void* bytes)
{
    // The size is compared with what is left after at_, which avoids a sum that could overflow. A
    // refused read copies nothing and does not move at_.
    if (size < 0 || std::size_t(size) > bytes_->size() - at_)
        throw sxsdk::sdk_error("read past the end of the stream");
    std::copy(bytes_->begin() + std::ptrdiff_t(at_), bytes_->begin() + std::ptrdiff_t(at_) + size,
              static_cast<unsigned char*>(bytes));
    at_ += std::size_t(size);
}

// Held through shared_ptr by the scene's image table, by the layers that use it and by the image_t
// handles given out, so a handle stays usable after the others are gone. Without a "color" the
// image is a light grey.
struct scene_t::image_data_t {
    bool valid = true;
    std::string file;
    int width = 2, height = 2;
    std::array<unsigned char, 3> rgb{200, 200, 200};
    // The resource bytes of a window image.
    std::vector<unsigned char> resource;
};

namespace {

// A thin handle over shared image data; get_image and window_load_image each make a new one per
// call. It carries its own copy of the log function, so it does not depend on the layer that made
// it.
struct image_t final : sxsdk::image_interface {
    std::shared_ptr<scene_t::image_data_t> data;
    std::function<void(const std::string&)> log;
    bool is_valid() override { return data->valid; }
    bool has_own_file() override { return !data->file.empty(); }
    std::string get_file_path() override { return data->file; }
    // Writes a block of the single colour at the stored size, whether or not the image has a file
    // of its own. write_bmp throws on failure, so the log line appears only for an image that was
    // written.
    void save(const char* path) override
    {
        write_bmp(path, data->width, data->height, data->rgb);
        log(std::string("image saved ") + path);
    }
};

struct layer_t final : sxsdk::mapping_layer_class {
    int kind = 0, projection = 0, repetition_u = 1, repetition_v = 1;
    bool flip_h = false, flip_v = false, swap = false, explicit_size = false;
    sxsdk::vec2 size{1, 1};
    std::array<int, 4> rectangle{0, 0, 1, 1};
    float pixel_size = 1;
    sxsdk::mat4 transformation = sxsdk::identity_matrix();
    std::shared_ptr<scene_t::image_data_t> image;
    // Points at the shade's own log function, so get_image copies whichever function is set at the
    // time of the call. The shade has to outlive the layer.
    std::function<void(const std::string&)>* log = nullptr;

    int get_pattern_kind() override { return kind; }
    sxsdk::image_interface* get_image() override
    {
        // A layer whose JSON names no image answers null, and callers must expect that.
        if (!image)
            return nullptr;
        auto* made = new image_t;
        made->data = image;
        made->log = *log;
        return made;
    }
    int get_projection() override { return projection; }
    bool get_flip_horizontal() override { return flip_h; }
    bool get_flip_vertical() override { return flip_v; }
    bool get_swap_axes() override { return swap; }
    int get_repetition_u() override { return repetition_u; }
    int get_repetition_v() override { return repetition_v; }
    sxsdk::mat4 get_transformation() override { return transformation; }
    bool get_explicit_size_flag() override { return explicit_size; }
    sxsdk::vec2 get_explicit_size() override { return size; }
    std::array<int, 4> get_image_rectangle() override { return rectangle; }
    float get_pixel_size() override { return pixel_size; }
};

} // namespace

// The has_ answers for diffuse, first specular and transparency record whether the JSON had the
// key, not whether the value is visible. mapping_layer hands out references into the vector, so
// layers must not be added once the surface is in use; surface_of fills it completely first.
struct scene_t::surface_t final : sxsdk::surface_class {
    std::vector<layer_t> layers;
    bool diffuse = false, specular_1 = false, specular_2 = false, transparency = false;
    float diffuse_intensity = 1, specular_intensity = 1, highlight = 0.5f, transparency_value = 0;
    sxsdk::vec3 diffuse_color{1, 1, 1}, specular_color{1, 1, 1}, transparency_color{1, 1, 1};

    int get_number_of_mapping_layers() override { return int(layers.size()); }
    sxsdk::mapping_layer_class& mapping_layer(int index) override { return layers.at(std::size_t(index)); }
    bool has_diffuse() override { return diffuse; }
    float get_diffuse() override { return diffuse_intensity; }
    sxsdk::vec3 get_diffuse_color() override { return diffuse_color; }
    bool has_specular_1() override { return specular_1; }
    bool has_specular_2() override { return specular_2; }
    float get_specular() override { return specular_intensity; }
    sxsdk::vec3 get_specular_color() override { return specular_color; }
    float get_highlight_size() override { return highlight; }
    bool has_transparency() override { return transparency; }
    float get_transparency() override { return transparency_value; }
    sxsdk::vec3 get_transparency_color() override { return transparency_color; }
};

class shape_t;

namespace {

// Holds two skin matrices: one for the plain call, one for the call with a sequence value. The
// value itself is ignored, so a scene describes just one other pose.
struct vertex_t final : sxsdk::vertex_class {
    sxsdk::vec3 position{0, 0, 0};
    int bindings = 0;
    sxsdk::mat4 skin = sxsdk::identity_matrix(), skin_at_sequence = sxsdk::identity_matrix();
    sxsdk::vec3 get_position() override { return position; }
    int get_number_of_skin_bindings() override { return bindings; }
    sxsdk::mat4 get_skin_matrix() override { return skin; }
    sxsdk::mat4 get_skin_matrix(float) override { return skin_at_sequence; }
};

// The indices decide how many corners the face has, and the out arrays must have room for that
// many. UVs and normals are matched to corners by position; corners beyond the end of either list
// read as zeros.
struct face_t final : sxsdk::face_class {
    std::vector<int> indices;
    std::vector<sxsdk::vec2> uvs;
    std::vector<sxsdk::vec3> normals;
    // Not owned. It is null for a face without a surface of its own, otherwise the group shape
    // that mesh_of made.
    shape_t* source = nullptr;
    int get_number_of_vertices() override { return int(indices.size()); }
    void get_vertex_indices(int* out) override { std::copy(indices.begin(), indices.end(), out); }
    void get_face_uvs(sxsdk::vec2* out) override
    {
        for (std::size_t i = 0; i < indices.size(); ++i)
            out[i] = i < uvs.size() ? uvs[i] : sxsdk::vec2{0, 0};
    }
    void get_face_normals(sxsdk::vec3* out) override
    {
        for (std::size_t i = 0; i < indices.size(); ++i)
            out[i] = i < normals.size() ? normals[i] : sxsdk::vec3{0, 0, 0};
    }
};

struct mesh_t final : sxsdk::polygon_mesh_class {
    std::vector<vertex_t> vertices;
    std::vector<face_t> faces;
    bool smooth = false;
    float smoothing_angle = 60;
    // Nothing to prepare: normals are worked out on each call of get_face_normals, and no edges
    // are kept.
    void setup_normals() override {}
    void setup_edges() override {}
    int get_number_of_vertices() override { return int(vertices.size()); }
    int get_number_of_faces() override { return int(faces.size()); }
    sxsdk::face_class& face(int index) override { return faces.at(std::size_t(index)); }
    sxsdk::vertex_class& vertex(int index) override { return vertices.at(std::size_t(index)); }
    sxsdk::shape_class* get_face_surface_source(int index) override;
    // A face's own normals when it has them, else its flat normal (Newell's) at every corner.
    void get_face_normals(int face_index, int, const int*, sxsdk::vec3* out) override
    {
        const face_t& face = faces.at(std::size_t(face_index));
        // Own normals are used only if there is one for every corner. A shorter list is passed
        // over as a whole, unlike in face_t, which pads it with zeros.
        if (face.normals.size() >= face.indices.size()) {
            std::copy(face.normals.begin(), face.normals.begin() + std::ptrdiff_t(face.indices.size()), out);
            return;
        }
        // The sum is not normalised; its length is twice the polygon's area. The unit square
        // (0,0,0), (1,0,0), (1,1,0), (0,1,0) gives (0,0,2), so callers that need unit length must
        // scale it. A polygon without area gives zero.
        sxsdk::vec3 n{0, 0, 0};
        for (std::size_t i = 0; i < face.indices.size(); ++i) {
            const auto& a = vertices.at(std::size_t(face.indices[i])).position;
            // The remainder joins the last corner back to the first; without that closing edge the
            // sum would be wrong.
            const auto& b = vertices.at(std::size_t(face.indices[(i + 1) % face.indices.size()])).position;
            n[0] += (a[1] - b[1]) * (a[2] + b[2]);
            n[1] += (a[2] - b[2]) * (a[0] + b[0]);
            n[2] += (a[0] - b[0]) * (a[1] + b[1]);
        }
        for (std::size_t i = 0; i < face.indices.size(); ++i)
            out[i] = n;
    }
    bool get_smooth() override { return smooth; }
    float get_smoothing_angle() override { return smoothing_angle; }
};

// Shares ownership of the mesh, so the polygons stay alive as long as the saver does. Savers for
// one shape all refer to the same mesh, not to copies.
struct mesh_saver_t final : sxsdk::polygon_mesh_saver_class {
    std::shared_ptr<mesh_t> mesh;
    sxsdk::polygon_mesh_class& get_polygon_mesh() override { return *mesh; }
};

} // namespace

// One class plays every kind of shape here, told apart by type: 2 is a part, 7 a polygon mesh, 3
// the link before the first child, 0 a face group. Pointers to other shapes do not own them,
// except son_link; the scene's shapes_ owns the rest.
class shape_t final : public sxsdk::shape_class, public sxsdk::part_class {
public:
    shade_t* shade = nullptr;
    std::string name;
    int type = 2;
    int render = 1;
    int part_kind = 0;
    bool is_part = true;
    sxsdk::mat4 transformation = sxsdk::identity_matrix(), at_sequence = sxsdk::identity_matrix();
    // Both matrices come from the JSON as given. Nothing works them out from transformation or
    // from the parents, so a scene with moved shapes has to state them.
    sxsdk::mat4 world_to_local = sxsdk::identity_matrix(), world_to_local_at_sequence = sxsdk::identity_matrix();
    sxsdk::surface_class* surface = nullptr;
    std::vector<shape_t*> children;
    std::unique_ptr<shape_t> son_link;   // stands before the first child
    shape_t* bro = nullptr;
    shape_t* dad = nullptr;
    // The name is kept until the whole tree exists, and build then turns it into link.
    std::string link_name;
    shape_t* link = nullptr;
    std::shared_ptr<mesh_t> mesh;        // a polygon mesh's own, or the polygons of a conversion
    bool converts_to_nothing = false;

    int get_render_flag() override { return render; }
    bool has_son() override { return !children.empty(); }
    sxsdk::part_class& get_part() override
    {
        // The class always derives from part_class, so the cast would succeed for any shape; this
        // flag is what makes a non-part refuse.
        if (!is_part)
            throw sxsdk::sdk_error(name + " is not a part");
        return *this;
    }
    int get_type() override { return type; }
    sxsdk::mat4 get_transformation() override { return transformation; }
    // Gives the link, not the first child. To walk the children, start with get_son() and follow
    // get_bro() until it is null.
    sxsdk::shape_class& get_son() override { return *son_link; }
    sxsdk::shape_class* get_bro() override { return bro; }
    sxsdk::shape_class* get_dad() override { return dad; }
    sxsdk::surface_class* get_surface() override { return surface; }
    sxsdk::shade_interface& get_shade_interface() override { return *shade; }
    sxsdk::polygon_mesh_saver_class* get_polygon_mesh_saver() override
    {
        // A shape of another type may carry polygons too, but those can be reached only through
        // convert_to_polygons.
        if (type != 7 || !mesh)
            throw sxsdk::sdk_error(name + " is not a polygon mesh");
        auto* saver = new mesh_saver_t;
        saver->mesh = mesh;
        return saver;
    }
    sxsdk::mat4 get_world_to_local_matrix() override { return world_to_local; }

    int get_part_type() override { return part_kind; }
    int get_number_of_children() override { return int(children.size()); }
    sxsdk::shape_class* get_link_target() override { return link; }
};

namespace {

// Defined down here because turning a shape_t pointer into a shape_class pointer needs the
// complete shape_t.
sxsdk::shape_class* mesh_t::get_face_surface_source(int index)
{
    return faces.at(std::size_t(index)).source;
}

struct rendering_t final : sxsdk::rendering_interface {
    int level;
    explicit rendering_t(int value) : level(value) {}
    int get_conversion_level() override { return level; }
};

// Counts begins and ends in the scene, where the two numbers are equal once each begin has had its
// end. The scene is held by a plain pointer and must outlive the bracket.
struct bracket_t final : sxsdk::export_bracket_interface {
    scene_t* scene;
    explicit bracket_t(scene_t* owner) : scene(owner) {}
    void begin() override { ++scene->exports_begun; }
    void end() override { ++scene->exports_ended; }
};

} // namespace

class builder_t {
public:
    builder_t(scene_t& scene) : scene_(scene) {}

    // The order matters: layers look up images by name and shapes look up surfaces by name, so
    // each table is filled before its users are built. Unknown names throw, which makes a misspelt
    // scene fail at once.
    void build(const pt::ptree& document)
    {
        scene_.sequence_mode = document.get("sequence_mode", false);
        scene_.sequence_value = document.get("sequence_value", 0.0f);
        scene_.conversion_level = document.get("conversion_level", 2);
        if (auto images = document.get_child_optional("images"))
            for (const auto& [name, image] : *images) {
                auto data = std::make_shared<scene_t::image_data_t>();
                data->valid = image.get("valid", true);
                data->file = image.get("file", std::string());
                data->width = image.get("width", 2);
                data->height = image.get("height", 2);
                const auto rgb = numbers(image, "color");
                // Components are on a scale of 0 to 255 and lose any fraction. A list that does
                // not hold three numbers leaves the default grey.
                if (rgb.size() == 3)
                    data->rgb = {static_cast<unsigned char>(rgb[0]), static_cast<unsigned char>(rgb[1]),
                                 static_cast<unsigned char>(rgb[2])};
                scene_.images_[name] = data;
            }
        if (auto surfaces = document.get_child_optional("surfaces"))
            for (const auto& [name, surface] : *surfaces)
                scene_.surfaces_[name] = surface_of(surface);
        if (auto streams = document.get_child_optional("streams"))
            for (const auto& [key, hex] : *streams)
                scene_.streams[key] = from_hex(hex.get_value<std::string>());
        // Needs a name of its own because get_child returns a reference to the default it was
        // given; a temporary would be gone by the next line. A document without "root" gets a
        // single unnamed part.
        pt::ptree empty_root;
        const pt::ptree& root = document.get_child("root", empty_root);
        scene_.root_ = shape_of(root, nullptr);
        // Links wait for this second pass because a shape may name one that comes later in the
        // document. The search adds no shapes, so shapes_ can be walked meanwhile.
        for (auto& shape : scene_.shapes_)
            if (!shape->link_name.empty()) {
                shape->link = scene_.find_shape(shape->link_name);
                if (!shape->link)
                    throw std::runtime_error("no shape named " + shape->link_name);
            }
    }

private:
    std::unique_ptr<scene_t::surface_t> surface_of(const pt::ptree& tree)
    {
        auto surface = std::make_unique<scene_t::surface_t>();
        // The presence of the key turns the component on; a value that is not three numbers still
        // does so, with white as the colour.
        if (auto colour = tree.get_child_optional("diffuse")) {
            surface->diffuse = true;
            surface->diffuse_color = vec3_of(numbers_of(*colour), {1, 1, 1});
        }
        surface->diffuse_intensity = tree.get("diffuse_intensity", 1.0f);
        if (auto colour = tree.get_child_optional("specular")) {
            surface->specular_1 = true;
            surface->specular_color = vec3_of(numbers_of(*colour), {1, 1, 1});
        }
        surface->specular_2 = tree.get("specular_2", false);
        surface->specular_intensity = tree.get("specular_intensity", 1.0f);
        surface->highlight = tree.get("highlight", 0.5f);
        // A written value of 0 also counts as having transparency; only leaving the key out turns
        // it off.
        if (auto value = tree.get_optional<float>("transparency")) {
            surface->transparency = true;
            surface->transparency_value = *value;
        }
        surface->transparency_color = vec3_of(numbers(tree, "transparency_color"), {1, 1, 1});
        if (auto layers = tree.get_child_optional("layers"))
            for (const auto& item : *layers) {
                const pt::ptree& l = item.second;
                layer_t layer;
                layer.log = &scene_.shade.log;
                layer.kind = l.get("kind", 0);
                // A layer without the key gets projection 2, not the 0 that layer_t starts with.
                layer.projection = l.get("projection", 2);
                layer.flip_h = l.get("flip_h", false);
                layer.flip_v = l.get("flip_v", false);
                layer.swap = l.get("swap", false);
                const auto repetition = numbers(l, "repetition");
                if (repetition.size() == 2) {
                    layer.repetition_u = int(repetition[0]);
                    layer.repetition_v = int(repetition[1]);
                }
                const auto size = numbers(l, "size");
                if (size.size() == 2) {
                    // Giving a valid size is what sets the flag; there is no separate key for it.
                    layer.explicit_size = true;
                    layer.size = {size[0], size[1]};
                }
                const auto rectangle = numbers(l, "rectangle");
                if (rectangle.size() == 4)
                    layer.rectangle = {int(rectangle[0]), int(rectangle[1]), int(rectangle[2]), int(rectangle[3])};
                layer.pixel_size = l.get("pixel_size", 1.0f);
                layer.transformation = matrix(l, "transformation", sxsdk::identity_matrix());
                if (auto image = l.get_optional<std::string>("image")) {
                    auto found = scene_.images_.find(*image);
                    if (found == scene_.images_.end())
                        throw std::runtime_error("no image named " + *image);
                    // The data is shared, so layers naming the same image refer to one object.
                    layer.image = found->second;
                }
                surface->layers.push_back(layer);
            }
        return surface;
    }

    // The table keeps ownership and the shape gets a plain pointer, so surfaces must stay in place
    // as long as the shapes use them.
    sxsdk::surface_class* named_surface(const std::string& name)
    {
        auto found = scene_.surfaces_.find(name);
        if (found == scene_.surfaces_.end())
            throw std::runtime_error("no surface named " + name);
        return found->second.get();
    }

    // Each shape is allocated separately, so its address holds when shapes_ grows. The dad, bro,
    // children, link and face source pointers all rely on that.
    shape_t* new_shape()
    {
        scene_.shapes_.push_back(std::make_unique<shape_t>());
        shape_t* shape = scene_.shapes_.back().get();
        shape->shade = &scene_.shade;
        return shape;
    }

    // Faces, UVs, normals and face surfaces are parallel lists matched by position: the third
    // entry of "uvs" belongs to the third face. Entries beyond the last face are ignored, and
    // faces beyond the end of a list keep their defaults.
    std::shared_ptr<mesh_t> mesh_of(const pt::ptree& tree)
    {
        auto mesh = std::make_shared<mesh_t>();
        if (auto vertices = tree.get_child_optional("vertices"))
            for (const auto& item : *vertices) {
                vertex_t vertex;
                vertex.position = vec3_of(numbers_of(item.second), {0, 0, 0});
                mesh->vertices.push_back(vertex);
            }
        // One group shape per surface name within this mesh, so faces with the same surface return
        // the same source pointer and can be grouped by comparing it.
        std::map<std::string, shape_t*> groups;
        if (auto faces = tree.get_child_optional("faces"))
            for (const auto& item : *faces) {
                face_t face;
                for (float v : numbers_of(item.second))
                    face.indices.push_back(int(v));
                mesh->faces.push_back(face);
            }
        std::size_t f = 0;
        if (auto uvs = tree.get_child_optional("uvs"))
            for (const auto& item : *uvs) {
                if (f < mesh->faces.size())
                    for (const auto& corner : item.second) {
                        const auto uv = numbers_of(corner.second);
                        // A malformed pair still adds an entry, so the corners after it keep their
                        // places.
                        mesh->faces[f].uvs.push_back(uv.size() == 2 ? sxsdk::vec2{uv[0], uv[1]} : sxsdk::vec2{0, 0});
                    }
                ++f;
            }
        f = 0;
        if (auto normals = tree.get_child_optional("normals"))
            for (const auto& item : *normals) {
                if (f < mesh->faces.size())
                    for (const auto& corner : item.second)
                        mesh->faces[f].normals.push_back(vec3_of(numbers_of(corner.second), {0, 0, 0}));
                ++f;
            }
        f = 0;
        if (auto sources = tree.get_child_optional("face_surfaces"))
            for (const auto& item : *sources) {
                const std::string name = item.second.get_value<std::string>();
                // An empty name leaves the face without a source but still uses up its position in
                // the list.
                if (f < mesh->faces.size() && !name.empty()) {
                    // A reference to the map's slot, which is null on first use; assigning through
                    // it stores the new group for later faces.
                    shape_t*& group = groups[name];
                    if (!group) {
                        group = new_shape();
                        group->name = "face group " + name;
                        group->is_part = false;
                        group->type = 0;
                        group->surface = named_surface(name);
                    }
                    mesh->faces[f].source = group;
                }
                ++f;
            }
        if (auto skins = tree.get_child_optional("skins"))
            for (const auto& item : *skins) {
                // Unlike the lists above, skins name their vertex, so only skinned vertices need
                // an entry. The others keep zero bindings and identity matrices.
                const std::size_t v = item.second.get<std::size_t>("vertex");
                if (v >= mesh->vertices.size())
                    throw std::runtime_error("a skin of a vertex that is not there");
                mesh->vertices[v].bindings = item.second.get("bindings", 1);
                mesh->vertices[v].skin = matrix(item.second, "matrix", sxsdk::identity_matrix());
                // Falls back to the matrix read on the line before, so a skin without
                // "at_sequence" does not move; the two lines must stay in this order.
                mesh->vertices[v].skin_at_sequence = matrix(item.second, "at_sequence", mesh->vertices[v].skin);
            }
        mesh->smooth = tree.get("smooth", false);
        mesh->smoothing_angle = tree.get("smoothing_angle", 60.0f);
        return mesh;
    }

    // Builds the shape and then, by recursion, everything below it. The shape is registered before
    // its children, so shapes_ lists a parent ahead of its descendants. The returned pointer does
    // not own the shape.
    shape_t* shape_of(const pt::ptree& tree, shape_t* dad)
    {
        shape_t* shape = new_shape();
        shape->dad = dad;
        shape->name = tree.get("name", std::string());
        const bool has_faces = tree.get_child_optional("faces").has_value();
        // Polygons make a node a mesh unless "type" says otherwise. With "type" 2 and "faces" it
        // becomes a part that still carries polygons for conversion.
        shape->type = tree.get("type", has_faces ? 7 : 2);
        shape->is_part = shape->type == 2;
        shape->render = tree.get("render", 1);
        shape->part_kind = tree.get("part_kind", 0);
        shape->transformation = matrix(tree, "transformation", sxsdk::identity_matrix());
        // Without a key of its own the sequence pose equals the plain one, so a shape stands still
        // unless the scene says it moves. The world_to_local pair below works alike.
        shape->at_sequence = matrix(tree, "at_sequence", shape->transformation);
        shape->world_to_local = matrix(tree, "world_to_local", sxsdk::identity_matrix());
        shape->world_to_local_at_sequence = matrix(tree, "world_to_local_at_sequence", shape->world_to_local);
        if (auto surface = tree.get_optional<std::string>("surface"))
            shape->surface = named_surface(*surface);
        shape->link_name = tree.get("link", std::string());
        shape->converts_to_nothing = tree.get("converts_to_nothing", false);
        if (has_faces)
            shape->mesh = mesh_of(tree);
        // Made for childless shapes as well, so get_son has an object to return; its bro is then
        // null. It belongs to the shape and is not in shapes_, so find_shape does not meet it.
        shape->son_link = std::make_unique<shape_t>();
        shape->son_link->shade = shape->shade;
        shape->son_link->is_part = false;
        shape->son_link->type = 3;
        shape->son_link->dad = shape;
        if (auto children = tree.get_child_optional("children")) {
            // Starting from the link makes the first child need no special case. With children A
            // and B the chain is link, A, B, null, in the same order as the children list.
            shape_t* previous = shape->son_link.get();
            for (const auto& item : *children) {
                shape_t* child = shape_of(item.second, shape);
                shape->children.push_back(child);
                previous->bro = child;
                previous = child;
            }
        }
        return shape;
    }

    scene_t& scene_;
};

// Keeps the document as read, because document() starts from that copy. The scene does not make
// itself the shade's current one.
scene_t::scene_t(shade_t& owner, const pt::ptree& document) : shade(owner), source_(document)
{
    builder_t(*this).build(document);
}

// Clears the shade's pointer if it still refers to this scene, so that get_current_scene cannot
// return a destroyed one.
scene_t::~scene_t()
{
    if (shade.current == this)
        shade.current = nullptr;
}

sxsdk::shape_class& scene_t::get_shape() { return *root_; }

sxsdk::rendering_interface* scene_t::get_rendering_interface() { return new rendering_t(conversion_level); }

sxsdk::export_bracket_interface* scene_t::get_export_bracket() { return new bracket_t(this); }

// Null means the scene has no such stream. Otherwise the stream works directly on the scene's
// stored bytes and starts reading at their beginning; the last argument is ignored.
sxsdk::stream_interface* scene_t::get_attribute_stream(const sxsdk::uuid_class& id, int)
{
    auto found = streams.find(uuid_text(id));
    return found == streams.end() ? nullptr : new memory_stream_t(&found->second);
}

// An existing stream of the same id is emptied, so writing replaces its content instead of adding
// to it. Writes show in the scene at once, with no closing step.
sxsdk::stream_interface* scene_t::create_attribute_stream(const sxsdk::uuid_class& id, int)
{
    std::vector<unsigned char>& bytes = streams[uuid_text(id)];
    bytes.clear();
    return new memory_stream_t(&bytes);
}

// Removing an id that is not there does nothing. Streams opened on these bytes must not be used
// afterwards, as they point into the erased entry.
void scene_t::delete_attribute_stream(const sxsdk::uuid_class& id, int) { streams.erase(uuid_text(id)); }

// Gives the scene as it was read, with only the streams brought up to date. They are removed first
// so that deleted ones do not come back, and the key is left out when none remain.
pt::ptree scene_t::document() const
{
    pt::ptree out = source_;
    out.erase("streams");
    if (!streams.empty()) {
        pt::ptree list;
        // The null separator keeps the key in one piece; with the usual '.' a key containing a dot
        // would be split into nested nodes.
        for (const auto& [key, bytes] : streams)
            list.put(pt::ptree::path_type(key, '\0'), to_hex(bytes));
        out.add_child("streams", list);
    }
    return out;
}

// Names need not be unique: the first shape made wins, so a parent is found before a child of the
// same name. Face groups are searched too, under the names mesh_of gives them.
shape_t* scene_t::find_shape(const std::string& name)
{
    for (auto& shape : shapes_)
        if (shape->name == name)
            return shape.get();
    return nullptr;
}

scene_t* make_scene(shade_t& shade, const pt::ptree& document) { return new scene_t(shade, document); }

// Malformed JSON throws from read_json before any scene is made.
scene_t* make_scene_from_json(shade_t& shade, const std::string& json)
{
    std::istringstream in(json);
    pt::ptree document;
    pt::read_json(in, document);
    return make_scene(shade, document);
}

// Notes only the byte count and the size; the image itself is not kept. Null, or an image of
// another class, leaves the earlier values as they were. A scene image has no resource bytes and
// counts as 0.
void shade_t::button_t::set_image(sxsdk::image_interface* image)
{
    auto* resource = dynamic_cast<image_t*>(image);
    if (!resource)
        return;
    image_bytes = resource->data->resource.size();
    image_width = resource->data->width;
    image_height = resource->data->height;
}

sxsdk::scene_interface* shade_t::get_current_scene()
{
    // The caller receives a reference of its own, so the count is raised before the pointer is
    // handed out.
    if (current)
        current->add_ref();
    return current;
}

// The sequence value is ignored and the one stored pose returned. The cast is unchecked, so the
// shape must be a shape_t.
sxsdk::mat4 shade_t::get_transformation(sxsdk::shape_class& shape, float)
{
    return static_cast<shape_t&>(shape).at_sequence;
}

sxsdk::mat4 shade_t::get_world_to_local_matrix(sxsdk::shape_class& shape, float)
{
    return static_cast<shape_t&>(shape).world_to_local_at_sequence;
}

sxsdk::polygon_mesh_saver_class* shade_t::convert_to_polygons(sxsdk::shape_class& shape, int level, int, bool, bool)
{
    auto& converted = static_cast<shape_t&>(shape);
    // The level is noted before the outcome is known, so conversions that give nothing are
    // recorded too. It has no effect on the polygons returned.
    if (current)
        current->conversion_levels_asked.push_back(level);
    if (converted.converts_to_nothing || !converted.mesh)
        return nullptr;
    auto* saver = new mesh_saver_t;
    // The saver shares the shape's own mesh, so changes made through it would show in the shape.
    saver->mesh = converted.mesh;
    return saver;
}

// A fan over the polygon; a polygon with no area gives no triangle.
void shade_t::divide_polygon(output_function_class& output, int count, const sxsdk::vec3* positions, bool, bool, bool)
{
    // Counted before the area test, so calls for flat polygons are included.
    ++divisions;
    // Sums the lengths of the cross products, which is twice the area of the fan's triangles: 2
    // for a unit square. Lengths cannot cancel, so the sum is zero only if all the triangles are
    // flat. Fewer than three corners also leave it at zero.
    double area = 0;
    for (int k = 1; k + 1 < count; ++k) {
        const auto& a = positions[0];
        const auto& b = positions[k];
        const auto& c = positions[k + 1];
        const double e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double g[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
        area += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    if (area <= 0)
        return;
    // Triangles are given as positions within the polygon, not as mesh vertex indices: four
    // corners give (0,1,2) and (0,2,3).
    for (int k = 1; k + 1 < count; ++k)
        output.function(0, k, k + 1);
}

int shade_t::show_message_box(void*, const std::string& caption, const std::string& text, int buttons)
{
    return message_box(caption, text, buttons);
}

void shade_t::window_set_option(sxsdk::window_interface&, int value) { window_options.push_back(value); }

void shade_t::window_set_size(sxsdk::window_interface&, int width, int height)
{
    window_width = width;
    window_height = height;
}

// A null title becomes an empty one, since a std::string must not be assigned from null.
void shade_t::window_set_title(sxsdk::window_interface&, const char* title) { window_title = title ? title : ""; }

// The plug-in's TGA resource, read as a 24 x 24 image when its header says so.
sxsdk::image_interface* shade_t::window_load_image(sxsdk::window_interface&, const char* name)
{
    if (!find_resource)
        return nullptr;
    std::size_t size = 0;
    const unsigned char* bytes = find_resource("TARGA", name, &size);
    // A TGA header is 18 bytes long, and the size fields read below lie inside it.
    if (!bytes || size < 18)
        return nullptr;
    auto data = std::make_shared<scene_t::image_data_t>();
    data->resource.assign(bytes, bytes + size);
    // Width and height are 16-bit values with the low byte first: 24 and 0 give 24, while 0 and 1
    // would give 256. The pixels are not decoded; the raw bytes are kept so that a button can
    // report their count.
    data->width = bytes[12] | bytes[13] << 8;
    data->height = bytes[14] | bytes[15] << 8;
    auto* image = new image_t;
    image->data = data;
    image->log = log;
    return image;
}

// The shade keeps the button and the caller gets a plain pointer. Each button is allocated
// separately, so earlier pointers still hold when more are added.
sxsdk::push_button_interface* shade_t::window_create_push_button(sxsdk::window_interface&, int id, unsigned style,
                                                                 int value, int width, int height, const char* title)
{
    auto button = std::make_unique<button_t>();
    button->id = id;
    button->style = style;
    button->value = value;
    button->width = width;
    button->height = height;
    button->title = title ? title : "";
    buttons.push_back(std::move(button));
    return buttons.back().get();
}

} // namespace shade_sim
