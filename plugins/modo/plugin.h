// The Modo module: its two commands, the per-scene plug-in records and the two listeners through which the
// host reports opened, saved and destroyed scenes and changed meshes.
#pragma once

#include <map>
#include <memory>

#include "integration/client.h"
#include "modo_host.h"

namespace QuorvelModo {

// One scene's adapter and host-link client. The client goes first, then the adapter it uses.
class QuorvelModoPlugin {
public:
    QuorvelModoPlugin();
    ~QuorvelModoPlugin();
    QuorvelModoPlugin(const QuorvelModoPlugin&) = delete;
    QuorvelModoPlugin& operator=(const QuorvelModoPlugin&) = delete;

    modo_host_t& host() { return *host_; }
    QuorvelIntegration::i_client_t& client() { return *client_; }

private:
    modo_host_t* host_ = nullptr;
    QuorvelIntegration::i_client_t* client_ = nullptr;
};

// A scene is known by its identity pointer, the whole of it; null stands for no scene.
using scene_key_t = void*;

scene_key_t current_scene_key();
std::shared_ptr<QuorvelModoPlugin> get_plugin(scene_key_t key);
std::shared_ptr<QuorvelModoPlugin> get_current_plugin();
void drop_plugin(scene_key_t key);
void drop_current_plugin();
// The records, for the tests: how many entries hold one.
std::size_t live_plugin_count();

// "quorvel.do": attribute 0 "type", "0" render, "1" clear, "2" close.
class CmdQuorvel : public CLxBasicCommand {
public:
    CmdQuorvel();
    int basic_CmdFlags() override;
    void cmd_Execute(unsigned flags) override;
};

}  // namespace QuorvelModo

// "quorvel.init": installs the listeners, once.
class CmdInit : public CLxBasicCommand {
public:
    int basic_CmdFlags() override;
    void cmd_Execute(unsigned flags) override;
};

class CCmdListener : public CLxImpl_CmdSysListener {
public:
    void cmdsysevent_ExecutePost(ILxUnknown* command, int is_sandboxed, int post_command) override;
};

class CSceneItemListener : public CLxImpl_SceneItemListener {
public:
    CSceneItemListener();
    void sil_SceneDestroy(ILxUnknown* scene) override;
    void sil_ChannelValue(const char* action, ILxUnknown* item, unsigned index) override;

private:
    LXtItemType mesh_type_ = 0;
};

namespace QuorvelModo {
void initialize(CLxModule& module);
void cleanup();
}  // namespace QuorvelModo

extern "C" __attribute__((visibility("default"))) LxResult _ILxModule_Create(CLxModule* module);
