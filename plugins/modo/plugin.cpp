// The Modo module's entry, its commands and listeners, and the map of per-scene records. Everything runs on
// the host's user-interface thread.
#include "plugin.h"

#include <string>

#include "integration/message.h"
#include "integration/text.h"

namespace QuorvelModo {

namespace {

using plugin_map_t = std::map<scene_key_t, std::shared_ptr<QuorvelModoPlugin>>;

plugin_map_t& plugins()
{
    static plugin_map_t map;
    return map;
}

// The listeners that "quorvel.init" installed, with the host objects that wrap them.
struct installed_listeners_t {
    CCmdListener* command = nullptr;
    CSceneItemListener* scene_item = nullptr;
    CLxSingletonPolymorph<CCmdListener>* command_object = nullptr;
    CLxSingletonPolymorph<CSceneItemListener>* scene_item_object = nullptr;
};
installed_listeners_t& listeners()
{
    static installed_listeners_t installed;
    return installed;
}

// The client's boxes are the host's dialogs.
int host_message(void*, const std::wstring& caption, const std::wstring& text, int buttons)
{
    const bool with_cancel = buttons == (QuorvelIntegration::message_ok | QuorvelIntegration::message_cancel);
    const bool ok = lx::ShowMessage(QuorvelIntegration::wide_to_utf8(caption).c_str(),
                                    QuorvelIntegration::wide_to_utf8(text).c_str(), with_cancel);
    return ok ? QuorvelIntegration::message_ok : QuorvelIntegration::message_cancel;
}

// The host context of the client's calls: the address of a null pointer, which the adapter does not read.
struct no_context_t {
    void* pointer = nullptr;
    void* address() { return &pointer; }
};

} // namespace

QuorvelModoPlugin::QuorvelModoPlugin()
{
    host_ = create_modo_host();
    try {
        client_ = QuorvelIntegration::create_client(host_);
    } catch (...) {
        host_->release();
        throw;
    }
}

QuorvelModoPlugin::~QuorvelModoPlugin()
{
    // The client goes first: while it quits its application it may still ask the adapter for the owner of a
    // message box.
    client_->release();
    host_->release();
}

scene_key_t current_scene_key()
{
    ILxScene* scene = current_scene();
    return scene ? LXxIdentity(scene) : nullptr;
}

std::shared_ptr<QuorvelModoPlugin> get_plugin(scene_key_t key)
{
    auto found = plugins().find(key);
    if (found != plugins().end() && found->second)
        return found->second;
    // A link that can't be set up (its named objects refused) makes no record; nothing is thrown into the
    // host, and the next use tries again.
    std::shared_ptr<QuorvelModoPlugin> made;
    try {
        made = std::make_shared<QuorvelModoPlugin>();
    } catch (const std::exception&) {
        return nullptr;
    }
    plugins()[key] = made;
    return made;
}

std::shared_ptr<QuorvelModoPlugin> get_current_plugin()
{
    const scene_key_t key = current_scene_key();
    return key ? get_plugin(key) : nullptr;
}

void drop_plugin(scene_key_t key)
{
    const auto found = plugins().find(key);
    // An empty entry has no application to close.
    if (found == plugins().end() || !found->second)
        return;
    std::shared_ptr<QuorvelModoPlugin> record = found->second;
    record->client().close();
    found->second.reset();
}

void drop_current_plugin() { drop_plugin(current_scene_key()); }

std::size_t live_plugin_count()
{
    std::size_t count = 0;
    for (const auto& entry : plugins())
        count += entry.second ? 1 : 0;
    return count;
}

CmdQuorvel::CmdQuorvel()
{
    dyna_Add("type", LXsTYPE_INTEGER);
    dyna_SetFlags(0, LXfCMDARG_OPTIONAL);
}

int CmdQuorvel::basic_CmdFlags() { return int(LXfCMD_UI); }

void CmdQuorvel::cmd_Execute(unsigned)
{
    std::string type;
    if (!dyna_String(0, type))
        type.clear();
    no_context_t context;
    if (type == "0") {
        if (auto record = get_current_plugin())
            record->client().render(context.address());
    } else if (type == "1") {
        auto record = get_current_plugin();
        if (!record || !record->client().clear(context.address()))
            return;
        if (auto current = get_current_plugin())
            current->client().close();
        if (auto current = get_current_plugin())
            current->host().remove_side_car_file();
        drop_current_plugin();
    } else if (type == "2") {
        if (auto record = get_current_plugin())
            record->client().close();
    }
}

void initialize(CLxModule& module)
{
    QuorvelIntegration::set_message_function(host_message);
    auto* quorvel_do = new CLxPolymorph<CmdQuorvel>();
    quorvel_do->AddInterface(new CLxIfc_Command<CmdQuorvel>);
    quorvel_do->AddInterface(new CLxIfc_Attributes<CmdQuorvel>);
    module.AddServer("quorvel.do", quorvel_do);
    auto* quorvel_init = new CLxPolymorph<CmdInit>();
    quorvel_init->AddInterface(new CLxIfc_Command<CmdInit>);
    quorvel_init->AddInterface(new CLxIfc_Attributes<CmdInit>);
    module.AddServer("quorvel.init", quorvel_init);
}

void cleanup()
{
    auto& installed = listeners();
    auto* service = lx::Service<ILxListenerService>(LXu_LISTENERSERVICE);
    if (installed.command_object && service)
        service->RemoveListener(installed.command_object);
    if (installed.scene_item_object && service)
        service->RemoveListener(installed.scene_item_object);
    delete installed.command_object;
    delete installed.command;
    delete installed.scene_item_object;
    delete installed.scene_item;
    installed = installed_listeners_t();
}

} // namespace QuorvelModo

using namespace QuorvelModo;

int CmdInit::basic_CmdFlags() { return int(LXfCMD_UI); }

void CmdInit::cmd_Execute(unsigned)
{
    auto& installed = listeners();
    // A second pair would handle every event twice.
    if (installed.command || installed.scene_item)
        return;
    auto* service = lx::Service<ILxListenerService>(LXu_LISTENERSERVICE);
    if (!service)
        return;
    installed.command = new CCmdListener();
    installed.command_object = new CLxSingletonPolymorph<CCmdListener>(installed.command);
    service->AddListener(installed.command_object);
    installed.scene_item = new CSceneItemListener();
    installed.scene_item_object = new CLxSingletonPolymorph<CSceneItemListener>(installed.scene_item);
    service->AddListener(installed.scene_item_object);
}

void CCmdListener::cmdsysevent_ExecutePost(ILxUnknown* command, int, int)
{
    CLxUser_Command user(command);
    const char* name = nullptr;
    if (LXx_FAIL(user.Name(&name)) || !name)
        return;
    const std::string text = name;
    int unread = 0;
    no_context_t context;
    if (text == "scene.open") {
        if (auto record = get_current_plugin())
            record->client().update(context.address());
        if (auto record = get_current_plugin())
            record->client().load_data(&unread);
    } else if (text == "scene.save" || text == "scene.saveAs") {
        // A scene saved under a new name keeps its data beside the new file too.
        auto record = get_current_plugin();
        if (record && record->client().fetch_data())
            if (auto current = get_current_plugin())
                current->client().save_data(&unread);
    }
}

CSceneItemListener::CSceneItemListener()
{
    if (auto* scenes = lx::Service<ILxSceneService>(LXu_SCENESERVICE))
        if (LXx_FAIL(scenes->ItemTypeLookup(LXsITYPE_MESH, &mesh_type_)))
            mesh_type_ = 0;
}

void CSceneItemListener::sil_SceneDestroy(ILxUnknown* scene)
{
    if (void* key = LXxIdentity(scene))
        drop_plugin(key);
}

void CSceneItemListener::sil_ChannelValue(const char*, ILxUnknown* object, unsigned)
{
    CLxUser_Item item(object);
    if (!item.test() || !mesh_type_ || !item.IsA(mesh_type_))
        return;
    if (auto record = get_current_plugin())
        record->host().mark_item_changed(object);
}

LxResult _ILxModule_Create(CLxModule* module)
{
    if (!module)
        return LXe_FAILED;
    QuorvelModo::initialize(*module);
    module->SetShutdown(QuorvelModo::cleanup);
    return LXe_OK;
}
