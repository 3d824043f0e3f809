// The fake Shade3D's side of the SDK layer: scenes built from JSON documents (shapes, parts, polygon meshes
// with faces, skins and face groups, surfaces with mapping layers and images), document streams in memory,
// and the host services a plug-in window calls. Used by shade-sim and by the plug-in's tests.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "sxsdk.h"

namespace shade_sim {

std::string to_hex(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> from_hex(const std::string& text);
// "XXXXXXXX-XXXX-..." of the four words, the key of a stream in a document.
std::string uuid_text(const sxsdk::uuid_class& id);

// A document stream in memory: integers as four little-endian bytes; a read past the end raises.
class memory_stream_t : public sxsdk::stream_interface {
public:
    explicit memory_stream_t(std::vector<unsigned char>* bytes) : bytes_(bytes) {}
    void write_int(int value) override;
    void write(int size, const void* bytes) override;
    void read_int(int& value) override;
    void read(int size, void* bytes) override;

private:
    std::vector<unsigned char>* bytes_;
    std::size_t at_ = 0;
};

class scene_t;
class shape_t;

// The services of the host: current scene, conversions, the polygon division, message boxes and the window
// calls (recorded for tests and the log).
class shade_t : public sxsdk::shade_interface {
public:
    struct button_t final : sxsdk::push_button_interface {
        int id = 0;
        unsigned style = 0;
        int value = 0, width = 0, height = 0;
        std::string title;
        // Width, height and the byte count of the TGA file the button was given (0 for none).
        std::size_t image_bytes = 0;
        int image_width = 0, image_height = 0;
        int get_id() override { return id; }
        void set_image(sxsdk::image_interface* image) override;
    };

    scene_t* current = nullptr;
    std::function<void(const std::string&)> log = [](const std::string&) {};
    // (caption, text, buttons) -> 1 OK, 2 Cancel.
    std::function<int(const std::string&, const std::string&, int)> message_box = [](const std::string&,
                                                                                      const std::string&, int) { return 1; };
    sxsdk_find_resource_t find_resource = nullptr;
    std::vector<int> window_options;
    int window_width = 0, window_height = 0;
    std::string window_title;
    std::vector<std::unique_ptr<button_t>> buttons;
    int divisions = 0;

    sxsdk::scene_interface* get_current_scene() override;
    sxsdk::mat4 get_transformation(sxsdk::shape_class& shape, float sequence_value) override;
    sxsdk::mat4 get_world_to_local_matrix(sxsdk::shape_class& shape, float sequence_value) override;
    sxsdk::polygon_mesh_saver_class* convert_to_polygons(sxsdk::shape_class& shape, int level, int flags, bool a,
                                                         bool b) override;
    void divide_polygon(output_function_class& output, int count, const sxsdk::vec3* positions, bool a, bool b,
                        bool c) override;
    int show_message_box(void* owner, const std::string& caption, const std::string& text, int buttons) override;
    void window_set_option(sxsdk::window_interface& window, int value) override;
    void window_set_size(sxsdk::window_interface& window, int width, int height) override;
    void window_set_title(sxsdk::window_interface& window, const char* title) override;
    sxsdk::image_interface* window_load_image(sxsdk::window_interface& window, const char* name) override;
    sxsdk::push_button_interface* window_create_push_button(sxsdk::window_interface& window, int id, unsigned style,
                                                            int value, int width, int height,
                                                            const char* title) override;
};

// A scene made from a JSON document; its streams are what the plug-in stored.
class scene_t : public sxsdk::scene_interface {
public:
    scene_t(shade_t& shade, const boost::property_tree::ptree& document);

    sxsdk::shape_class& get_shape() override;
    bool get_sequence_mode() override { return sequence_mode; }
    float get_sequence_value() override { return sequence_value; }
    sxsdk::rendering_interface* get_rendering_interface() override;
    void* get_main_window() override { return main_window; }
    sxsdk::export_bracket_interface* get_export_bracket() override;
    sxsdk::stream_interface* get_attribute_stream(const sxsdk::uuid_class& id, int index) override;
    sxsdk::stream_interface* create_attribute_stream(const sxsdk::uuid_class& id, int index) override;
    void delete_attribute_stream(const sxsdk::uuid_class& id, int index) override;

    // The document with the streams as they are now.
    boost::property_tree::ptree document() const;
    shape_t* find_shape(const std::string& name);

    shade_t& shade;
    bool sequence_mode = false;
    float sequence_value = 0;
    int conversion_level = 2;
    void* main_window = reinterpret_cast<void*>(std::uintptr_t(0x5eed));
    std::map<std::string, std::vector<unsigned char>> streams;
    int exports_begun = 0, exports_ended = 0;
    std::vector<int> conversion_levels_asked;

    struct surface_t;
    struct image_data_t;

private:
    ~scene_t() override;
    boost::property_tree::ptree source_;
    std::vector<std::unique_ptr<shape_t>> shapes_;
    std::map<std::string, std::unique_ptr<surface_t>> surfaces_;
    std::map<std::string, std::shared_ptr<image_data_t>> images_;
    shape_t* root_ = nullptr;

    friend class builder_t;
};

// Makes a scene held by one reference.
scene_t* make_scene(shade_t& shade, const boost::property_tree::ptree& document);
scene_t* make_scene_from_json(shade_t& shade, const std::string& json);

} // namespace shade_sim
