// Our own small layer of the Modo SDK: only the names that the Modo plug-in calls, written from what the
// plug-in expects of them. Global services and interfaces are found by their 16-byte ids, polygon tags and
// vertex vectors by four-character codes. The host (modo-sim, or a test program) defines the out-of-line
// functions and serves the services; the plug-in takes them from the host that loads it.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

typedef unsigned int LxResult;
typedef unsigned int LXtItemType;
typedef unsigned int LXtID4;

constexpr LxResult LXe_OK = 0;
constexpr LxResult LXe_FAILED = 0x80004005u;
constexpr LxResult LXe_NOTFOUND = 0x80040001u;
constexpr LxResult LXe_NOINTERFACE = 0x80004002u;
inline bool LXx_OK(LxResult result) { return (result & 0x80000000u) == 0; }
inline bool LXx_FAIL(LxResult result) { return !LXx_OK(result); }

// A four-character code, the first character in the most significant byte.
constexpr LXtID4 LXxID4(char a, char b, char c, char d)
{
    return LXtID4(std::uint8_t(a)) << 24 | LXtID4(std::uint8_t(b)) << 16 | LXtID4(std::uint8_t(c)) << 8 |
           LXtID4(std::uint8_t(d));
}
constexpr LXtID4 LXi_VMAP_OBJECTPOS = LXxID4('O', 'P', 'O', 'S');
constexpr LXtID4 LXi_VMAP_NORMAL = LXxID4('N', 'O', 'R', 'M');
constexpr LXtID4 LXi_VMAP_TEXTUREUV = LXxID4('T', 'X', 'U', 'V');
constexpr LXtID4 LXi_PTAG_MATR = LXxID4('M', 'A', 'T', 'R');

struct LXtGUID {
    std::uint8_t bytes[16];
    bool operator==(const LXtGUID& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
    bool operator!=(const LXtGUID& other) const { return !(*this == other); }
};

// Interface and service ids.
constexpr LXtGUID LXu_SELECTIONSERVICE = {
    {0x6A, 0xEF, 0x6F, 0x27, 0x04, 0x6F, 0x4C, 0x04, 0x90, 0xE0, 0x99, 0x4D, 0x74, 0x28, 0x51, 0xE7}};
constexpr LXtGUID LXu_SCENESERVICE = {
    {0x50, 0x19, 0x01, 0x41, 0x00, 0x59, 0x48, 0xFE, 0xB2, 0x7D, 0x6C, 0x98, 0xE1, 0x34, 0x8D, 0x7B}};
constexpr LXtGUID LXu_PLATFORMSERVICE = {
    {0xB9, 0x59, 0x6D, 0x64, 0x8C, 0xB3, 0x49, 0x43, 0x84, 0x15, 0x7E, 0xDF, 0x52, 0x7A, 0xE5, 0x13}};
constexpr LXtGUID LXu_VALUESERVICE = {
    {0xDD, 0x2C, 0x30, 0x59, 0x2C, 0xD0, 0x4C, 0x7D, 0x86, 0x0C, 0xCF, 0x35, 0x3C, 0xFB, 0x2F, 0x92}};
constexpr LXtGUID LXu_MESHCONVERSIONSERVICE = {
    {0x82, 0xB7, 0x39, 0xEC, 0xF9, 0x2E, 0x4C, 0xC9, 0xA5, 0xFB, 0x58, 0x4A, 0x86, 0x6D, 0x58, 0x97}};
constexpr LXtGUID LXu_LISTENERSERVICE = {
    {0x19, 0x66, 0x42, 0x0D, 0xDF, 0xED, 0x11, 0xD7, 0xA2, 0x37, 0x00, 0x0A, 0x95, 0x93, 0xD7, 0x16}};
// The identity query: an object answers it with the one pointer that names it while it exists.
constexpr LXtGUID LXu_IDENTITY = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC4}};
// Interfaces of this layer's own objects.
constexpr LXtGUID LXu_ITEM = {{0x4C, 0x58, 0x49, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
constexpr LXtGUID LXu_SCENE = {{0x4C, 0x58, 0x53, 0x43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}};
constexpr LXtGUID LXu_LOCATOR = {{0x4C, 0x58, 0x4C, 0x4F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}};
constexpr LXtGUID LXu_COMMAND = {{0x4C, 0x58, 0x43, 0x4D, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}};
constexpr LXtGUID LXu_ATTRIBUTES = {{0x4C, 0x58, 0x41, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}};
constexpr LXtGUID LXu_CMDSYSLISTENER = {{0x4C, 0x58, 0x43, 0x4C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6}};
constexpr LXtGUID LXu_SCENEITEMLISTENER = {{0x4C, 0x58, 0x53, 0x4C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}};
constexpr LXtGUID LXu_STRINGTAG = {{0x4C, 0x58, 0x53, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}};

// Item type names and the selection type of scenes.
#define LXsITYPE_MESH "mesh"
#define LXsITYPE_MESHINST "meshInst"
#define LXsITYPE_CAMERA "camera"
#define LXsITYPE_POLYRENDER "polyRender"
#define LXsITYPE_MASK "mask"
#define LXsITYPE_ADVANCEDMATERIAL "advancedMaterial"
#define LXsITYPE_IMAGEMAP "imageMap"
#define LXsITYPE_TEXTURELAYER "textureLayer"
#define LXsITYPE_VIDEOSTILL "videoStill"
#define LXsITYPE_TEXTURELOC "txtrLocator"
#define LXsSELTYP_SCENE "cinema"
#define LXsGRAPH_SHADELOC "shadeLoc"
#define LXsTYPE_TRIGROUP "tgroup"
#define LXsTYPE_INTEGER "integer"

constexpr LXtItemType LXiCIT_ANY = 0;
constexpr unsigned LXfCMD_MODEL = 0x01;
constexpr unsigned LXfCMD_UI = 0x02000000u;
constexpr unsigned LXfCMDARG_OPTIONAL = 1;

class ILxUnknown {
public:
    // Answers the interface id with a pointer to that interface; the identity id with the object's identity.
    virtual LxResult QueryInterface(const LXtGUID& iid, void** out) = 0;

protected:
    virtual ~ILxUnknown() = default;
};
typedef ILxUnknown* ILxUnknownID;

class ILxScene;
class ILxChannelRead;

class ILxItem : public ILxUnknown {
public:
    virtual LXtItemType Type() = 0;
    // True for the type and every type derived from it.
    virtual bool IsA(LXtItemType type) = 0;
    virtual const char* UniqueName() = 0;
    virtual ILxScene* Context() = 0;
    // The channel's index, or -1.
    virtual int ChannelLookup(const char* name) = 0;
};

class ILxChannelRead : public ILxUnknown {
public:
    virtual LxResult Integer(ILxItem* item, int channel, int* value) = 0;
    virtual LxResult Double(ILxItem* item, int channel, double* value) = 0;
    virtual LxResult String(ILxItem* item, int channel, const char** value) = 0;
    virtual double Time() = 0;
};

class ILxScene : public ILxUnknown {
public:
    // Null for a scene that was never saved.
    virtual const char* FileName() = 0;
    virtual int ItemCount(LXtItemType type) = 0;
    // Null when the scene has no item of that type at that index.
    virtual ILxItem* ItemByIndex(LXtItemType type, int index) = 0;
    virtual int SubSceneCount() = 0;
    virtual ILxScene* SubSceneByIndex(int index) = 0;
    // The channel values at a time; action null for evaluated values, "edit" for edit values. Owned by the
    // scene, valid until the scene changes.
    virtual ILxChannelRead* Channels(const char* action, double time) = 0;
};

class ILxLocator : public ILxUnknown {
public:
    // The world matrix as 16 doubles (translation in elements 12, 13 and 14).
    virtual LxResult WorldTransform4(ILxChannelRead* channels, double matrix[16]) = 0;
    virtual LxResult WorldTransform(ILxChannelRead* channels, double matrix[3][3], double position[3]) = 0;
};

// An evaluated mesh; only the conversion service looks inside.
class ILxMesh : public ILxUnknown {
};

class ILxStringTag : public ILxUnknown {
public:
    virtual LxResult Get(LXtID4 type, const char** tag) = 0;
};

class ILxTriangleSurface : public ILxUnknown {
public:
    virtual unsigned PointCount() = 0;
    virtual unsigned TriangleCount() = 0;
    // Three point indices per triangle.
    virtual const unsigned* TriangleList() = 0;
    // Fails past the last vector.
    virtual LxResult VectorByIndex(unsigned index, LXtID4* type, const char** name, unsigned* dimension) = 0;
    // The vector's floats, point after point.
    virtual const float* VectorData(unsigned index) = 0;
};

class ILxTriangleGroup : public ILxUnknown {
public:
    virtual unsigned Count() = 0;
    // Null past the last surface.
    virtual ILxTriangleSurface* GetSurface(unsigned index) = 0;
    virtual void Release() = 0;
};

class ILxCommand : public ILxUnknown {
public:
    virtual LxResult Name(const char** name) = 0;
};

// The services, reached through lx::GetGlobal.
class ILxSelectionService : public ILxUnknown {
public:
    virtual LXtID4 LookupType(const char* name) = 0;
    // The most recent selected object of the type (for scenes, the scene), or null.
    virtual ILxUnknown* Recent(LXtID4 type) = 0;
    virtual double GetTime() = 0;
};

class ILxSceneService : public ILxUnknown {
public:
    virtual LxResult ItemTypeLookup(const char* name, LXtItemType* type) = 0;
    virtual LxResult GetMeshInstSourceItem(ILxItem* instance, ILxItem** source) = 0;
};

class ILxPlatformService : public ILxUnknown {
public:
    virtual LxResult AppVersion(int* version) = 0;
    virtual LxResult AppBuild(int* build) = 0;
};

class ILxValueService : public ILxUnknown {
public:
    // A new value object of the type, owned by the caller.
    virtual LxResult CreateValue(const char* type, ILxUnknown** value) = 0;
};

class ILxMeshConversionService : public ILxUnknown {
public:
    virtual LxResult ConvertMesh(ILxTriangleGroup* group, ILxMesh* mesh) = 0;
};

class ILxListenerService : public ILxUnknown {
public:
    virtual LxResult AddListener(ILxUnknown* listener) = 0;
    virtual LxResult RemoveListener(ILxUnknown* listener) = 0;
};

namespace lx {
// The global service of that id, or null.
ILxUnknown* GetGlobal(const LXtGUID& service);
// The host's message dialog: OK alone, or OK and Cancel; true for OK.
bool ShowMessage(const char* title, const char* text, bool ok_cancel);
template <class Interface>
Interface* Service(const LXtGUID& id)
{
    return static_cast<Interface*>(GetGlobal(id));
}
} // namespace lx

// The identity of an object: what it answers for LXu_IDENTITY, or null.
inline void* LXxIdentity(ILxUnknown* object)
{
    void* identity = nullptr;
    if (!object || LXx_FAIL(object->QueryInterface(LXu_IDENTITY, &identity)))
        return nullptr;
    return identity;
}

// User wrappers: a pointer to the host's interface, empty when the object does not offer it.
class CLxUser_Item {
public:
    CLxUser_Item() = default;
    explicit CLxUser_Item(ILxUnknown* object) { set(object); }
    bool set(ILxUnknown* object)
    {
        void* out = nullptr;
        item_ = object && LXx_OK(object->QueryInterface(LXu_ITEM, &out)) ? static_cast<ILxItem*>(out) : nullptr;
        return item_ != nullptr;
    }
    bool test() const { return item_ != nullptr; }
    ILxItem* get() const { return item_; }
    bool IsA(LXtItemType type) const { return item_ && item_->IsA(type); }
    LXtItemType Type() const { return item_ ? item_->Type() : 0; }
    const char* UniqueName() const { return item_ ? item_->UniqueName() : nullptr; }
    int ChannelIndex(const char* name) const { return item_ ? item_->ChannelLookup(name) : -1; }
    bool GetContext(ILxScene** scene) const
    {
        *scene = item_ ? item_->Context() : nullptr;
        return *scene != nullptr;
    }

private:
    ILxItem* item_ = nullptr;
};

class CLxUser_Scene {
public:
    CLxUser_Scene() = default;
    explicit CLxUser_Scene(ILxUnknown* object) { set(object); }
    bool set(ILxUnknown* object)
    {
        void* out = nullptr;
        scene_ = object && LXx_OK(object->QueryInterface(LXu_SCENE, &out)) ? static_cast<ILxScene*>(out) : nullptr;
        return scene_ != nullptr;
    }
    bool test() const { return scene_ != nullptr; }
    ILxScene* get() const { return scene_; }

private:
    ILxScene* scene_ = nullptr;
};

class CLxUser_Command {
public:
    explicit CLxUser_Command(ILxUnknown* object)
    {
        void* out = nullptr;
        if (object && LXx_OK(object->QueryInterface(LXu_COMMAND, &out)))
            command_ = static_cast<ILxCommand*>(out);
    }
    bool test() const { return command_ != nullptr; }
    LxResult Name(const char** name) const { return command_ ? command_->Name(name) : LXe_FAILED; }

private:
    ILxCommand* command_ = nullptr;
};

// Commands. The host makes one through the server's polymorph, sets its attributes as text and executes it.
class CLxDynamicAttributes {
public:
    virtual ~CLxDynamicAttributes() = default;
    void dyna_Add(const char* name, const char* type);
    void dyna_SetFlags(unsigned index, unsigned flags);
    // False when no value was given for the attribute.
    bool dyna_IsSet(unsigned index) const;
    bool dyna_String(unsigned index, std::string& value) const;

    // The host's side.
    unsigned attr_Count() const { return unsigned(attributes_.size()); }
    const std::string& attr_Name(unsigned index) const { return attributes_.at(index).name; }
    unsigned attr_Flags(unsigned index) const { return attributes_.at(index).flags; }
    LxResult attr_SetString(unsigned index, const std::string& value);

private:
    struct attribute_t {
        std::string name, type, value;
        unsigned flags = 0;
        bool set = false;
    };
    std::vector<attribute_t> attributes_;
};

class CLxImpl_AttributesUI {
public:
    virtual ~CLxImpl_AttributesUI() = default;
    virtual LxResult atrui_UIHints(unsigned, void*) { return LXe_NOTFOUND; }
};

class CLxBasicCommand : public CLxDynamicAttributes, public CLxImpl_AttributesUI {
public:
    virtual int basic_CmdFlags() { return LXfCMD_MODEL; }
    virtual bool basic_Enable() { return true; }
    virtual void cmd_Execute(unsigned flags) = 0;
};

class CLxPolymorphBase {
public:
    virtual ~CLxPolymorphBase() = default;
    void add_interface(const LXtGUID& id) { interfaces_.push_back(id); }
    bool offers(const LXtGUID& id) const
    {
        for (const auto& held : interfaces_)
            if (held == id)
                return true;
        return false;
    }
    // A new object of the server's class; the caller owns it.
    virtual CLxBasicCommand* spawn_command() = 0;

private:
    std::vector<LXtGUID> interfaces_;
};

template <class T>
class CLxIfc_Command {
public:
    static constexpr const LXtGUID& id = LXu_COMMAND;
};
template <class T>
class CLxIfc_Attributes {
public:
    static constexpr const LXtGUID& id = LXu_ATTRIBUTES;
};

template <class T>
class CLxPolymorph : public CLxPolymorphBase {
public:
    template <template <class> class Ifc>
    void AddInterface(Ifc<T>* ifc)
    {
        add_interface(Ifc<T>::id);
        delete ifc;
    }
    CLxBasicCommand* spawn_command() override { return new T(); }
};

// Listeners: every notification does nothing unless overridden.
class CLxImpl_CmdSysListener {
public:
    virtual ~CLxImpl_CmdSysListener() = default;
    virtual void cmdsysevent_SystemReady() {}
    virtual void cmdsysevent_ExecutePre(ILxUnknown*, int, unsigned) {}
    virtual void cmdsysevent_ExecuteResult(ILxUnknown*, int, LxResult) {}
    virtual void cmdsysevent_BlockBegin(const char*, unsigned) {}
    virtual void cmdsysevent_BlockEnd(const char*, int) {}
    virtual void cmdsysevent_UndoPre(int) {}
    virtual void cmdsysevent_UndoPost(int) {}
    // After a command was executed.
    virtual void cmdsysevent_ExecutePost(ILxUnknown* command, int is_sandboxed, int post_command) {}
};

class CLxImpl_SceneItemListener {
public:
    virtual ~CLxImpl_SceneItemListener() = default;
    virtual void sil_SceneCreate(ILxUnknown*) {}
    virtual void sil_SceneDestroy(ILxUnknown* scene) {}
    virtual void sil_SceneFilename(ILxUnknown*, const char*) {}
    virtual void sil_SceneClear(ILxUnknown*) {}
    virtual void sil_ItemPreChange(ILxUnknown*) {}
    virtual void sil_ItemPostDelete(ILxUnknown*) {}
    virtual void sil_ItemAdd(ILxUnknown*) {}
    virtual void sil_ItemRemove(ILxUnknown*) {}
    virtual void sil_ItemParent(ILxUnknown*) {}
    virtual void sil_ItemChild(ILxUnknown*) {}
    virtual void sil_ItemAddChannel(ILxUnknown*) {}
    virtual void sil_ItemLocal(ILxUnknown*) {}
    virtual void sil_ItemName(ILxUnknown*) {}
    virtual void sil_ItemSource(ILxUnknown*) {}
    virtual void sil_ItemPackage(ILxUnknown*) {}
    virtual void sil_ChannelValue(const char* action, ILxUnknown* item, unsigned index) {}
};

// One object of the plug-in made into a host object: answers its identity and the listener interfaces
// that the object implements.
class CLxSingletonPolymorphBase : public ILxUnknown {
public:
    virtual CLxImpl_CmdSysListener* command_listener() { return nullptr; }
    virtual CLxImpl_SceneItemListener* scene_item_listener() { return nullptr; }
    LxResult QueryInterface(const LXtGUID& iid, void** out) override;
    ~CLxSingletonPolymorphBase() override = default;
};

template <class T>
class CLxSingletonPolymorph : public CLxSingletonPolymorphBase {
public:
    explicit CLxSingletonPolymorph(T* object) : object_(object) {}
    CLxImpl_CmdSysListener* command_listener() override { return as<CLxImpl_CmdSysListener>(); }
    CLxImpl_SceneItemListener* scene_item_listener() override { return as<CLxImpl_SceneItemListener>(); }

private:
    template <class Base>
    Base* as()
    {
        if constexpr (std::is_base_of<Base, T>::value)
            return object_;
        return nullptr;
    }
    T* object_;
};

// The module: the servers that the plug-in registers when the host first asks for its contents.
typedef void (*LXtModuleHook)();
class CLxModule {
public:
    // The module owns the server from then on.
    void AddServer(const char* name, CLxPolymorphBase* server);
    // Run by the host when it shuts the module down.
    void SetShutdown(LXtModuleHook hook);
};
// The module entry: the host hands its module object once, when it first asks for the module's contents.
extern "C" typedef LxResult (*LXtModuleCreate)(CLxModule* module);

// The fake scene saver's base: a walker over the items of one scene with the host's scans, channel reads
// and shader-tree lookups. Of its virtual operations a saver overrides the file format and the save body.
class CLxFileFormat {
public:
    virtual ~CLxFileFormat() = default;
    virtual bool ff_Open(const char* name) = 0;
    virtual void ff_Enable(bool enable) = 0;
    virtual bool ff_HasError() = 0;
    virtual void ff_Close() = 0;
};

class CLxSceneSaver {
public:
    CLxSceneSaver();
    virtual ~CLxSceneSaver();
    virtual bool ss_Verify() { return true; }
    virtual void ss_Progress(double) {}
    virtual CLxFileFormat* file_format() = 0;
    virtual void ss_Monitor(ILxUnknown*) {}
    virtual LxResult export_scene() = 0;

    // The save entry: prepares the scan state for the scene, opens the file format and runs the save body.
    LxResult Save(ILxUnknown* scene, const char* file_name, ILxUnknown* monitor);

    // Scans: a type name, or null for every type. Each step makes the item found current.
    bool StartScan(const char* type_name);
    bool NextMesh();
    bool NextItem();
    bool GetItem(CLxUser_Item& item) const;
    bool SetItem(ILxItem* item);
    ILxScene* Scene() const { return scene_; }

    // The current item's evaluated mesh at a time (a mesh instance's is its source's).
    bool PrepMesh(double time);
    ILxMesh* Mesh() const { return mesh_; }
    // The current item's world transform at time 0.0.
    bool WorldXform(double matrix[3][3], double position[3]);

    // Reads of the current item's edit values.
    int ChanInt(const char* name);
    double ChanFloat(const char* name);
    double ChanFloat(int index);
    bool ChanString(const char* name, std::string& value);
    int ChanIndex(const char* name);
    bool ItemIsA(const char* type_name);

    // The layers of the shader tree that apply to polygons with the tag, in the tree's order.
    bool StartShaderScan(const char* tag);
    bool NextLayer();
    // Makes current the first item of the type that the current texture layer links to in the graph.
    bool LinkedItem(const char* graph, const char* type_name);

private:
    ILxScene* scene_ = nullptr;
    ILxItem* item_ = nullptr;
    ILxMesh* mesh_ = nullptr;
    std::vector<ILxItem*> scan_;
    std::size_t scan_at_ = 0;
    std::vector<ILxItem*> layers_;
    std::size_t layer_at_ = 0;
};
