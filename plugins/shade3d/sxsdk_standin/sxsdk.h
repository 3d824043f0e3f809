// Our own small layer standing for the Shade3D plug-in SDK: only the classes and calls that the plug-in makes,
// as abstract classes that the host (shade-sim, or a test's fake) implements. Ids are data; matrices act on
// row vectors (translation in the fourth row).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace sxsdk {

using vec2 = std::array<float, 2>;
using vec3 = std::array<float, 3>;
using mat4 = std::array<std::array<float, 4>, 4>;

inline mat4 identity_matrix()
{
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

// The SDK's id of a plug-in or a stream: four 32-bit words.
struct uuid_class {
    std::uint32_t words[4];
    bool operator==(const uuid_class& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
               words[3] == other.words[3];
    }
};

// An interface id in the system's 16-byte layout.
struct interface_id {
    std::uint32_t data1;
    std::uint16_t data2, data3;
    std::uint8_t data4[8];
    bool operator==(const interface_id& other) const
    {
        if (data1 != other.data1 || data2 != other.data2 || data3 != other.data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (data4[i] != other.data4[i])
                return false;
        return true;
    }
};

// The id of the window interface: 50E47D74-8922-11D1-9A00-00C04FCC9C26.
constexpr interface_id window_iid = {0x50E47D74, 0x8922, 0x11D1, {0x9A, 0x00, 0x00, 0xC0, 0x4F, 0xCC, 0x9C, 0x26}};

// What the SDK raises when a call fails (a read past a stream's end, a shape asked for what it is not).
struct sdk_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The reference-counted base: a new object holds one reference for its maker.
class unknown_interface {
public:
    virtual unsigned long add_ref() { return ++references_; }
    virtual unsigned long release()
    {
        const unsigned long left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~unknown_interface() = default;

private:
    unsigned long references_ = 1;
};

class stream_interface : public unknown_interface {
public:
    virtual void write_int(int value) = 0;
    virtual void write(int size, const void* bytes) = 0;
    virtual void read_int(int& value) = 0;
    virtual void read(int size, void* bytes) = 0;
};

class image_interface : public unknown_interface {
public:
    virtual bool is_valid() = 0;
    virtual bool has_own_file() = 0;
    virtual std::string get_file_path() = 0;
    virtual void save(const char* path) = 0;
};

class mapping_layer_class {
public:
    virtual int get_pattern_kind() = 0;
    // The layer's image with a reference for the caller, or null.
    virtual image_interface* get_image() = 0;
    virtual int get_projection() = 0;
    virtual bool get_flip_horizontal() = 0;
    virtual bool get_flip_vertical() = 0;
    virtual bool get_swap_axes() = 0;
    virtual int get_repetition_u() = 0;
    virtual int get_repetition_v() = 0;
    virtual mat4 get_transformation() = 0;
    virtual bool get_explicit_size_flag() = 0;
    virtual vec2 get_explicit_size() = 0;
    virtual std::array<int, 4> get_image_rectangle() = 0;
    virtual float get_pixel_size() = 0;

protected:
    ~mapping_layer_class() = default;
};

class surface_class {
public:
    virtual int get_number_of_mapping_layers() = 0;
    virtual mapping_layer_class& mapping_layer(int index) = 0;
    virtual bool has_diffuse() = 0;
    virtual float get_diffuse() = 0;
    virtual vec3 get_diffuse_color() = 0;
    virtual bool has_specular_1() = 0;
    virtual bool has_specular_2() = 0;
    virtual float get_specular() = 0;
    virtual vec3 get_specular_color() = 0;
    virtual float get_highlight_size() = 0;
    virtual bool has_transparency() = 0;
    virtual float get_transparency() = 0;
    virtual vec3 get_transparency_color() = 0;

protected:
    ~surface_class() = default;
};

class face_class {
public:
    virtual int get_number_of_vertices() = 0;
    virtual void get_vertex_indices(int* indices) = 0;
    virtual void get_face_uvs(vec2* uvs) = 0;
    virtual void get_face_normals(vec3* normals) = 0;

protected:
    ~face_class() = default;
};

class vertex_class {
public:
    virtual vec3 get_position() = 0;
    virtual int get_number_of_skin_bindings() = 0;
    virtual mat4 get_skin_matrix() = 0;
    virtual mat4 get_skin_matrix(float sequence_value) = 0;

protected:
    ~vertex_class() = default;
};

class shape_class;

class polygon_mesh_class {
public:
    virtual void setup_normals() = 0;
    virtual void setup_edges() = 0;
    virtual int get_number_of_vertices() = 0;
    virtual int get_number_of_faces() = 0;
    virtual face_class& face(int index) = 0;
    virtual vertex_class& vertex(int index) = 0;
    // The shape whose surface face `index` uses (its face group's), or null.
    virtual shape_class* get_face_surface_source(int index) = 0;
    // Fills `normals` with the corner normals of face `face_index`, one per face corner.
    virtual void get_face_normals(int face_index, int count, const int* corner_vertices, vec3* normals) = 0;
    virtual bool get_smooth() = 0;
    virtual float get_smoothing_angle() = 0;

protected:
    ~polygon_mesh_class() = default;
};

class polygon_mesh_saver_class : public unknown_interface {
public:
    virtual polygon_mesh_class& get_polygon_mesh() = 0;
};

class part_class {
public:
    virtual int get_part_type() = 0;
    virtual int get_number_of_children() = 0;
    virtual shape_class* get_link_target() = 0;

protected:
    ~part_class() = default;
};

class shade_interface;

class shape_class {
public:
    virtual int get_render_flag() = 0;
    virtual bool has_son() = 0;
    // Raises sdk_error when the shape is not a part.
    virtual part_class& get_part() = 0;
    virtual int get_type() = 0;
    virtual mat4 get_transformation() = 0;
    virtual shape_class& get_son() = 0;
    virtual shape_class* get_bro() = 0;
    virtual shape_class* get_dad() = 0;
    virtual surface_class* get_surface() = 0;
    virtual shade_interface& get_shade_interface() = 0;
    // With a reference for the caller; raises sdk_error when the shape is not a polygon mesh.
    virtual polygon_mesh_saver_class* get_polygon_mesh_saver() = 0;
    virtual mat4 get_world_to_local_matrix() = 0;

protected:
    ~shape_class() = default;
};

class rendering_interface : public unknown_interface {
public:
    virtual int get_conversion_level() = 0;
};

class export_bracket_interface : public unknown_interface {
public:
    virtual void begin() = 0;
    virtual void end() = 0;
};

class push_button_interface {
public:
    virtual int get_id() = 0;
    virtual void set_image(image_interface* image) = 0;

protected:
    ~push_button_interface() = default;
};

class scene_interface : public unknown_interface {
public:
    virtual shape_class& get_shape() = 0;
    virtual bool get_sequence_mode() = 0;
    virtual float get_sequence_value() = 0;
    // With a reference for the caller.
    virtual rendering_interface* get_rendering_interface() = 0;
    virtual void* get_main_window() = 0;
    // With a reference for the caller.
    virtual export_bracket_interface* get_export_bracket() = 0;
    // Streams of the document keyed by a plug-in's id, each with a reference for the caller; the read form
    // gives null when the document holds none.
    virtual stream_interface* get_attribute_stream(const uuid_class& id, int index) = 0;
    virtual stream_interface* create_attribute_stream(const uuid_class& id, int index) = 0;
    virtual void delete_attribute_stream(const uuid_class& id, int index) = 0;
};

class window_interface;

class shade_interface {
public:
    // The polygon division's callback: one call per triangle with three corner numbers.
    class output_function_class {
    public:
        virtual ~output_function_class() = default;
        virtual void function(int a, int b, int c) = 0;
    };

    // With a reference for the caller, or null when no scene is open.
    virtual scene_interface* get_current_scene() = 0;
    virtual mat4 get_transformation(shape_class& shape, float sequence_value) = 0;
    virtual mat4 get_world_to_local_matrix(shape_class& shape, float sequence_value) = 0;
    // With a reference for the caller, or null.
    virtual polygon_mesh_saver_class* convert_to_polygons(shape_class& shape, int level, int flags, bool a, bool b) = 0;
    virtual void divide_polygon(output_function_class& output, int count, const vec3* positions, bool a, bool b,
                                bool c) = 0;
    // (owner, caption, text, buttons: 1 OK, 3 OK and Cancel) -> 1 OK, 2 Cancel.
    virtual int show_message_box(void* owner, const std::string& caption, const std::string& text, int buttons) = 0;

    // The window calls.
    virtual void window_set_option(window_interface& window, int value) = 0;
    virtual void window_set_size(window_interface& window, int width, int height) = 0;
    virtual void window_set_title(window_interface& window, const char* title) = 0;
    // An image resource of the plug-in, with a reference for the caller, or null.
    virtual image_interface* window_load_image(window_interface& window, const char* name) = 0;
    virtual push_button_interface* window_create_push_button(window_interface& window, int id, unsigned style,
                                                             int value, int width, int height,
                                                             const char* title) = 0;

protected:
    ~shade_interface() = default;
};

class plugin_interface : public unknown_interface {
public:
    virtual int get_shade_version() const { return 0; }
    virtual uuid_class get_uuid(void* = nullptr) { return {}; }
};

// A plug-in's window. The host calls the notifications; the calls on the window go to the host.
class window_interface : public plugin_interface {
public:
    explicit window_interface(shade_interface& shade) : shade_(shade) {}

    virtual void scene_opened(scene_interface*, void* = nullptr) {}
    virtual void scene_closed(scene_interface*, void* = nullptr) {}
    virtual void scene_saving(scene_interface*, void* = nullptr) {}
    virtual void active_shape_changed(scene_interface*, shape_class*, void* = nullptr) {}
    virtual void ask_idle(bool& wants_idle, void* = nullptr) { wants_idle = false; }
    virtual void cleanup(void* = nullptr) {}
    virtual void initialize(void* = nullptr) {}
    virtual void pushbutton_clicked(push_button_interface&, void* = nullptr) {}

    void set_option(int value) { shade_.window_set_option(*this, value); }
    void set_client_size(int width, int height) { shade_.window_set_size(*this, width, height); }
    void set_title(const char* title) { shade_.window_set_title(*this, title); }
    image_interface* load_image_resource(const char* name) { return shade_.window_load_image(*this, name); }
    push_button_interface* create_push_button(int id, unsigned style, int value, int width, int height,
                                              const char* title)
    {
        return shade_.window_create_push_button(*this, id, style, value, width, height, title);
    }

protected:
    shade_interface& shade_;
};

} // namespace sxsdk

// What a plug-in library exports, by name.
extern "C" {
using sxsdk_create_interface_t = void (*)(const sxsdk::interface_id&, int, void**, sxsdk::shade_interface*, void*);
using sxsdk_has_interface_t = int (*)(const sxsdk::interface_id&);
using sxsdk_get_name_t = const char* (*)();
using sxsdk_get_uuid_t = sxsdk::uuid_class (*)();
using sxsdk_is_resident_t = bool (*)();
using sxsdk_get_group_name_t = const char* (*)();
// The plug-in's resources: (type, name matched without regard to case, out size) -> bytes or null.
using sxsdk_find_resource_t = const unsigned char* (*)(const char*, const char*, std::size_t*);
}
