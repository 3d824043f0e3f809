// The host's side of the SDK layer: scenes, items, channels, meshes and the services, as the fake host
// (modo-sim) and the plug-in's tests build them. The plug-in sees them only through modo_sdk.h.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modo_sdk.h"

namespace modo_standin {

// Item types: codes from 1, each with its parent type (0 for none).
LXtItemType type_code(const std::string& name);   // 0 when unknown
LXtItemType add_type(const std::string& name, const std::string& parent);
bool type_is_a(LXtItemType type, LXtItemType base);

struct value_t {
    enum kind_t { integer, real, text } kind = integer;
    int i = 0;
    double d = 0.0;
    std::string s;
};

// One surface of a mesh: its own points with optional per-point normals and uvs, polygons of three or more
// points, and an optional material tag.
struct surface_data_t {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::vector<unsigned>> polygons;
    std::optional<std::string> tag;
};

class mesh_t final : public ILxMesh {
public:
    LxResult QueryInterface(const LXtGUID& iid, void** out) override;
    std::vector<surface_data_t> surfaces;
    bool convertible = true;
};

class scene_t;

class item_t final : public ILxItem, public ILxLocator {
public:
    item_t(scene_t* scene, LXtItemType type, std::string name);
    LxResult QueryInterface(const LXtGUID& iid, void** out) override;
    LXtItemType Type() override { return type; }
    bool IsA(LXtItemType base) override { return type_is_a(type, base); }
    const char* UniqueName() override { return name.c_str(); }
    ILxScene* Context() override;
    int ChannelLookup(const char* channel) override;
    LxResult WorldTransform4(ILxChannelRead* channels, double matrix[16]) override;
    LxResult WorldTransform(ILxChannelRead* channels, double matrix[3][3], double position[3]) override;

    void set_channel(const std::string& channel, const value_t& value);
    const value_t* channel(int index) const;

    scene_t* scene;
    LXtItemType type;
    std::string name;
    std::vector<std::pair<std::string, value_t>> channels;
    // The world matrix in the host's order: rows are the axes, then the position.
    std::array<double, 16> world{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool has_locator = true;
    std::shared_ptr<mesh_t> mesh;
    item_t* source = nullptr;          // a mesh instance's source
    std::vector<item_t*> shade_links;  // what a texture layer links to in the shader tree's graph
    std::vector<item_t*> layers;       // a render item's or mask's layers, in the tree's order
};

class channel_read_t final : public ILxChannelRead {
public:
    LxResult QueryInterface(const LXtGUID& iid, void** out) override;
    LxResult Integer(ILxItem* item, int channel, int* value) override;
    LxResult Double(ILxItem* item, int channel, double* value) override;
    LxResult String(ILxItem* item, int channel, const char** value) override;
    double Time() override { return time; }
    double time = 0.0;
};

class scene_t final : public ILxScene {
public:
    LxResult QueryInterface(const LXtGUID& iid, void** out) override;
    const char* FileName() override { return file_name ? file_name->c_str() : nullptr; }
    int ItemCount(LXtItemType type) override;
    ILxItem* ItemByIndex(LXtItemType type, int index) override;
    int SubSceneCount() override { return int(sub_scenes.size()); }
    ILxScene* SubSceneByIndex(int index) override;
    ILxChannelRead* Channels(const char* action, double time) override;

    item_t* add_item(const std::string& type_name, const std::string& name);
    item_t* find(const std::string& name) const;

    std::optional<std::string> file_name;
    std::vector<std::unique_ptr<item_t>> items;
    std::vector<std::unique_ptr<scene_t>> sub_scenes;
    bool channels_available = true;
    channel_read_t reader;
};

// The command object that the command system hands to its listeners.
class command_t final : public ILxCommand {
public:
    explicit command_t(std::string command_name) : name(std::move(command_name)) {}
    LxResult QueryInterface(const LXtGUID& iid, void** out) override;
    LxResult Name(const char** out) override
    {
        *out = name.c_str();
        return LXe_OK;
    }
    std::string name;
};

// The host: current scene and time, version, the module's servers, the installed listeners and what the
// services were asked.
struct host_t {
    scene_t* current_scene = nullptr;
    double time = 0.0;
    int version = 1020;
    int build = 155423;
    std::map<std::string, std::unique_ptr<CLxPolymorphBase>> servers;
    LXtModuleHook shutdown = nullptr;
    std::vector<ILxUnknown*> listeners;
    bool value_service_fails = false;
    // The message dialog: (title, text, with Cancel) -> OK. None: OK alone is answered OK, else Cancel.
    std::function<bool(const std::string&, const std::string&, bool)> message;
    int conversions = 0;
    // When set, the conversion after this many ends in an exception, as an allocation that fails does.
    std::optional<int> failing_conversion;

    // Runs a command by name: a server of the module gets its attributes (index, text) and executes; a
    // host command only reaches the listeners. Returns false for an unknown plug-in command.
    bool execute(const std::string& name, const std::vector<std::pair<unsigned, std::string>>& attributes = {});
    void notify_command(const std::string& name);
    void notify_scene_destroyed(scene_t& scene);
    void notify_channel(item_t& item, const std::string& channel);
    void shut_down();
};

host_t& host();
// Forgets every server, listener and scene pointer (between tests).
void reset_host();

} // namespace modo_standin
