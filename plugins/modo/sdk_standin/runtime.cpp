// The host's side of the SDK layer: the item-type table, scenes and items, the services, the triangle
// conversion, the command system and the scene saver's scans. Linked into modo-sim, which exports it to the
// plug-in that it loads, and into the plug-in's tests.
#include "host_model.h"

#include <new>
#include <stdexcept>

namespace modo_standin {

namespace {

// An entry's type code is its position plus one, so 0 stays free to mean no type or no parent.
// Entries must not be reordered or removed, because codes already handed out would then point at
// other types.
struct type_entry_t {
    std::string name;
    LXtItemType parent;
};

// The table is built on first use and shared by every lookup, and add_type grows it later.
// reset_host leaves it alone, so added types outlive a reset.
std::vector<type_entry_t>& types()
{
    static std::vector<type_entry_t> table = [] {
        std::vector<type_entry_t> made;
        auto add = [&made](const char* name, const char* parent) {
            LXtItemType parent_code = 0;
            // A parent has to be added before its children, since a name not found yet leaves the
            // parent code at 0 and makes the type a root. For example, "light" is the fifth entry,
            // so "sunLight" gets code 6 with parent 5.
            for (std::size_t i = 0; i < made.size(); ++i)
                if (made[i].name == parent)
                    parent_code = LXtItemType(i + 1);
            made.push_back({name, parent_code});
        };
        add("locator", "");
        add(LXsITYPE_MESH, "locator");
        add(LXsITYPE_MESHINST, "locator");
        add(LXsITYPE_CAMERA, "locator");
        add("light", "locator");
        add("sunLight", "light");
        add(LXsITYPE_TEXTURELOC, "locator");
        add(LXsITYPE_POLYRENDER, "");
        add(LXsITYPE_MASK, "");
        add(LXsITYPE_TEXTURELAYER, "");
        add(LXsITYPE_ADVANCEDMATERIAL, LXsITYPE_TEXTURELAYER);
        add(LXsITYPE_IMAGEMAP, LXsITYPE_TEXTURELAYER);
        add(LXsITYPE_VIDEOSTILL, "");
        return made;
    }();
    return table;
}

// The cast to the exact interface matters because the result travels as a void pointer and the
// caller casts it straight back. An object with several interface bases holds them at different
// addresses, so storing the plain object pointer could give the caller the wrong base.
template <class Interface, class Object>
LxResult answer(Object* object, void** out)
{
    *out = static_cast<Interface*>(object);
    return LXe_OK;
}

// The triangle group value and its surfaces, filled by the conversion service.
struct vector_t {
    LXtID4 type;
    std::string name;
    unsigned dimension;
    std::vector<float> data;
};

// Pointers returned by TriangleList, VectorByIndex, VectorData and Get lead into this object's own
// storage. They stay good only while the surface lives, which means until its group is released,
// and while its lists are not changed.
class triangle_surface_t final : public ILxTriangleSurface, public ILxStringTag {
public:
    LxResult QueryInterface(const LXtGUID& iid, void** out) override
    {
        if (iid == LXu_STRINGTAG)
            return answer<ILxStringTag>(this, out);
        if (iid == LXu_IDENTITY)
            return answer<ILxTriangleSurface>(this, out);
        return LXe_NOINTERFACE;
    }
    unsigned PointCount() override { return points; }
    // The list holds three point indices for each triangle, so six entries are two triangles.
    unsigned TriangleCount() override { return unsigned(triangles.size() / 3); }
    const unsigned* TriangleList() override { return triangles.data(); }
    LxResult VectorByIndex(unsigned index, LXtID4* type, const char** name, unsigned* dimension) override
    {
        if (index >= vectors.size())
            return LXe_NOTFOUND;
        *type = vectors[index].type;
        *name = vectors[index].name.c_str();
        *dimension = vectors[index].dimension;
        return LXe_OK;
    }
    const float* VectorData(unsigned index) override
    {
        return index < vectors.size() ? vectors[index].data.data() : nullptr;
    }
    LxResult Get(LXtID4 type, const char** value) override
    {
        // A surface without a tag reports not found, which keeps it distinct from a surface whose
        // tag is an empty string.
        if (type != LXi_PTAG_MATR || !tag)
            return LXe_NOTFOUND;
        *value = tag->c_str();
        return LXe_OK;
    }

    unsigned points = 0;
    std::vector<unsigned> triangles;
    std::vector<vector_t> vectors;
    std::optional<std::string> tag;
};

// The group owns its surfaces, and GetSurface lends them out without passing ownership. Whoever
// receives the group from CreateValue must call Release once, which deletes the group and its
// surfaces together.
class triangle_group_t final : public ILxTriangleGroup {
public:
    LxResult QueryInterface(const LXtGUID& iid, void** out) override
    {
        if (iid == LXu_IDENTITY)
            return answer<ILxTriangleGroup>(this, out);
        return LXe_NOINTERFACE;
    }
    unsigned Count() override { return unsigned(surfaces.size()); }
    ILxTriangleSurface* GetSurface(unsigned index) override
    {
        return index < surfaces.size() ? surfaces[index].get() : nullptr;
    }
    void Release() override { delete this; }
    std::vector<std::unique_ptr<triangle_surface_t>> surfaces;
};

class selection_service_t final : public ILxSelectionService {
public:
    LxResult QueryInterface(const LXtGUID&, void**) override { return LXe_NOINTERFACE; }
    // LookupType and Recent have to spell the same four-character code. An unknown name gives 0,
    // which Recent answers with null, so a caller that skips the check still gets no scene.
    LXtID4 LookupType(const char* name) override
    {
        return std::string(name) == LXsSELTYP_SCENE ? LXxID4('C', 'I', 'N', 'E') : 0;
    }
    ILxUnknown* Recent(LXtID4 type) override
    {
        return type == LXxID4('C', 'I', 'N', 'E') ? host().current_scene : nullptr;
    }
    double GetTime() override { return host().time; }
};

class scene_service_t final : public ILxSceneService {
public:
    LxResult QueryInterface(const LXtGUID&, void**) override { return LXe_NOINTERFACE; }
    LxResult ItemTypeLookup(const char* name, LXtItemType* type) override
    {
        *type = type_code(name);
        return *type ? LXe_OK : LXe_NOTFOUND;
    }
    LxResult GetMeshInstSourceItem(ILxItem* instance, ILxItem** source) override
    {
        // A null item, or one that is not an item_t, makes the cast yield null and ends as not
        // found, the same answer as for an item without a source.
        auto* item = dynamic_cast<item_t*>(instance);
        *source = item ? item->source : nullptr;
        return *source ? LXe_OK : LXe_NOTFOUND;
    }
};

class platform_service_t final : public ILxPlatformService {
public:
    LxResult QueryInterface(const LXtGUID&, void**) override { return LXe_NOINTERFACE; }
    LxResult AppVersion(int* version) override
    {
        *version = host().version;
        return LXe_OK;
    }
    LxResult AppBuild(int* build) override
    {
        *build = host().build;
        return LXe_OK;
    }
};

class value_service_t final : public ILxValueService {
public:
    LxResult QueryInterface(const LXtGUID&, void**) override { return LXe_NOINTERFACE; }
    // The output is cleared before the checks, so a caller sees null on failure.
    // value_service_fails lets a test force that failure even for the supported type.
    LxResult CreateValue(const char* type, ILxUnknown** value) override
    {
        *value = nullptr;
        if (host().value_service_fails || std::string(type) != LXsTYPE_TRIGROUP)
            return LXe_FAILED;
        *value = new triangle_group_t();
        return LXe_OK;
    }
};

// Each polygon becomes a fan of triangles; each surface keeps its own points and vectors.
class mesh_conversion_service_t final : public ILxMeshConversionService {
public:
    LxResult QueryInterface(const LXtGUID&, void**) override { return LXe_NOINTERFACE; }
    LxResult ConvertMesh(ILxTriangleGroup* group, ILxMesh* mesh) override
    {
        auto* target = dynamic_cast<triangle_group_t*>(group);
        auto* source = dynamic_cast<mesh_t*>(mesh);
        // Meshes refused here are not counted in host().conversions, so they do not shift the
        // number at which a forced failure strikes.
        if (!target || !source || !source->convertible)
            return LXe_FAILED;
        // The number counts from zero and is compared before the increment: 0 fails the first
        // conversion, 2 fails the third. Because the throw comes before the increment, the count
        // stays put and further calls fail too until the setting or the count changes.
        if (host().failing_conversion && host().conversions == *host().failing_conversion)
            throw std::bad_alloc();
        ++host().conversions;
        for (const auto& surface : source->surfaces) {
            auto made = std::make_unique<triangle_surface_t>();
            made->points = unsigned(surface.points.size());
            made->tag = surface.tag;
            // The polygon's first corner is shared by its triangles. Corners 0, 1, 2, 3 give (0,
            // 1, 2) at k = 2 and (0, 2, 3) at k = 3, so n corners make n - 2 triangles, and a
            // polygon with fewer than three corners adds nothing.
            for (const auto& polygon : surface.polygons)
                for (std::size_t k = 2; k < polygon.size(); ++k)
                    made->triangles.insert(made->triangles.end(), {polygon[0], polygon[k - 1], polygon[k]});
            vector_t positions{LXi_VMAP_OBJECTPOS, "", 3, {}};
            for (const auto& p : surface.points)
                positions.data.insert(positions.data.end(), p.begin(), p.end());
            // Positions are at index 0 in each surface, but normals and texture coordinates are
            // added only when the source has them. Index 1 can therefore be either, and readers
            // must go by the type from VectorByIndex, not by a fixed index.
            made->vectors.push_back(std::move(positions));
            if (!surface.normals.empty()) {
                vector_t normals{LXi_VMAP_NORMAL, "", 3, {}};
                for (const auto& n : surface.normals)
                    normals.data.insert(normals.data.end(), n.begin(), n.end());
                made->vectors.push_back(std::move(normals));
            }
            if (!surface.uvs.empty()) {
                vector_t uvs{LXi_VMAP_TEXTUREUV, "Texture", 2, {}};
                for (const auto& uv : surface.uvs)
                    uvs.data.insert(uvs.data.end(), uv.begin(), uv.end());
                made->vectors.push_back(std::move(uvs));
            }
            // Surfaces are appended and the group is not emptied first, so converting two meshes
            // into one group collects the surfaces of both.
            target->surfaces.push_back(std::move(made));
        }
        return LXe_OK;
    }
};

// The list holds plain pointers and does not own the listeners, so a listener has to stay alive
// while it is listed. Adding the same one twice makes it hear each event twice, and RemoveListener
// takes out one entry per call.
class listener_service_t final : public ILxListenerService {
public:
    LxResult QueryInterface(const LXtGUID&, void**) override { return LXe_NOINTERFACE; }
    LxResult AddListener(ILxUnknown* listener) override
    {
        if (!listener)
            return LXe_FAILED;
        host().listeners.push_back(listener);
        return LXe_OK;
    }
    LxResult RemoveListener(ILxUnknown* listener) override
    {
        auto& all = host().listeners;
        for (auto at = all.begin(); at != all.end(); ++at)
            if (*at == listener) {
                all.erase(at);
                // Returning at once is needed, because the erase has invalidated the iterator that
                // the loop would advance.
                return LXe_OK;
            }
        return LXe_NOTFOUND;
    }
};

host_t& host_instance()
{
    static host_t instance;
    return instance;
}

} // namespace

// Names are compared exactly, and 0 means unknown. Callers test for 0 before they use the result
// as a type.
LXtItemType type_code(const std::string& name)
{
    const auto& table = types();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name)
            return LXtItemType(i + 1);
    return 0;
}

// A known name returns its existing code and the parent argument is then ignored, so repeated
// calls are harmless. An unknown parent makes the new type a root. The new entry is the last one,
// so the table's size is its code: after the 13 built-in types the first added one gets 14.
LXtItemType add_type(const std::string& name, const std::string& parent)
{
    if (LXtItemType known = type_code(name))
        return known;
    if (types().size() >= 4096)
        throw std::length_error("too many item types");
    types().push_back({name, type_code(parent)});
    return LXtItemType(types().size());
}

// The walk goes from the type up through its parents. For "sunLight" against "locator" it visits
// 6, 5 and then 1, which matches. A type counts as its own base, code 0 or a code beyond the table
// ends the walk with false, and at most 64 levels are looked at.
bool type_is_a(LXtItemType type, LXtItemType base)
{
    if (base == LXiCIT_ANY)
        return true;
    for (int steps = 0; type != 0 && type <= types().size() && steps < 64; ++steps) {
        if (type == base)
            return true;
        type = types()[type - 1].parent;
    }
    return false;
}

LxResult mesh_t::QueryInterface(const LXtGUID& iid, void** out)
{
    if (iid == LXu_IDENTITY)
        return answer<ILxMesh>(this, out);
    return LXe_NOINTERFACE;
}

item_t::item_t(scene_t* owner, LXtItemType item_type, std::string item_name)
    : scene(owner), type(item_type), name(std::move(item_name))
{
}

LxResult item_t::QueryInterface(const LXtGUID& iid, void** out)
{
    if (iid == LXu_ITEM)
        return answer<ILxItem>(this, out);
    // The has_locator flag decides this, not the item's type. An item with the flag off has no
    // world transform for CLxSceneSaver::WorldXform, even if its type derives from "locator".
    if (iid == LXu_LOCATOR && has_locator)
        return answer<ILxLocator>(this, out);
    if (iid == LXu_IDENTITY)
        return answer<ILxItem>(this, out);
    *out = nullptr;
    return LXe_NOINTERFACE;
}

ILxScene* item_t::Context() { return scene; }

// The index is the channel's position in the item's own list, so the same name can have different
// indices on two items. The -1 for a missing channel may be passed on, since channel() turns it
// into null and the reader into not found.
int item_t::ChannelLookup(const char* channel)
{
    for (std::size_t i = 0; i < channels.size(); ++i)
        if (channels[i].first == channel)
            return int(i);
    return -1;
}

// An existing channel is overwritten in place and a new one goes to the end, so indices that
// callers already hold keep their meaning.
void item_t::set_channel(const std::string& channel, const value_t& value)
{
    const int at = ChannelLookup(channel.c_str());
    if (at >= 0)
        channels[std::size_t(at)].second = value;
    else
        channels.emplace_back(channel, value);
}

// The pointer leads into the item's channel list. Adding a channel may move that storage, so do
// not keep the pointer across set_channel.
const value_t* item_t::channel(int index) const
{
    return index >= 0 && std::size_t(index) < channels.size() ? &channels[std::size_t(index)].second : nullptr;
}

LxResult item_t::WorldTransform4(ILxChannelRead*, double matrix[16])
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = world[std::size_t(i)];
    return LXe_OK;
}

// The 16 stored numbers are read as four rows of four: row 1, column 2 is element 6, and the
// position is in elements 12 to 14. Elements 3, 7, 11 and 15 are left out. The channel reader is
// not used, so the result does not depend on its time.
LxResult item_t::WorldTransform(ILxChannelRead*, double matrix[3][3], double position[3])
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            matrix[r][c] = world[std::size_t(4 * r + c)];
        position[r] = world[std::size_t(12 + r)];
    }
    return LXe_OK;
}

LxResult channel_read_t::QueryInterface(const LXtGUID&, void**) { return LXe_NOINTERFACE; }

// A real value is cut towards zero, so 2.9 reads as 2 and -2.9 as -2. Double converts the other
// way, while String refuses any value that is not text. On failure the output is left untouched,
// so callers set their default first.
LxResult channel_read_t::Integer(ILxItem* item, int channel, int* value)
{
    auto* held = dynamic_cast<item_t*>(item);
    const value_t* read = held ? held->channel(channel) : nullptr;
    if (!read)
        return LXe_NOTFOUND;
    *value = read->kind == value_t::real ? int(read->d) : read->i;
    return LXe_OK;
}

LxResult channel_read_t::Double(ILxItem* item, int channel, double* value)
{
    auto* held = dynamic_cast<item_t*>(item);
    const value_t* read = held ? held->channel(channel) : nullptr;
    if (!read)
        return LXe_NOTFOUND;
    *value = read->kind == value_t::integer ? double(read->i) : read->d;
    return LXe_OK;
}

LxResult channel_read_t::String(ILxItem* item, int channel, const char** value)
{
    auto* held = dynamic_cast<item_t*>(item);
    const value_t* read = held ? held->channel(channel) : nullptr;
    if (!read || read->kind != value_t::text)
        return LXe_NOTFOUND;
    *value = read->s.c_str();
    // The text is lent from the item's stored value, so a caller that needs it after the channel
    // changes must copy it, as CLxSceneSaver::ChanString does.
    return LXe_OK;
}

LxResult scene_t::QueryInterface(const LXtGUID& iid, void** out)
{
    if (iid == LXu_SCENE || iid == LXu_IDENTITY)
        return answer<ILxScene>(this, out);
    *out = nullptr;
    return LXe_NOINTERFACE;
}

int scene_t::ItemCount(LXtItemType type)
{
    int count = 0;
    for (const auto& item : items)
        count += item->IsA(type) ? 1 : 0;
    return count;
}

// The index counts only items that pass IsA, derived types included, in scene order. It is lowered
// only on a match, because && skips the right side otherwise: with mesh, camera, mesh and index 1,
// the first mesh lowers it to 0, the camera is passed over and the second mesh is returned.
ILxItem* scene_t::ItemByIndex(LXtItemType type, int index)
{
    for (const auto& item : items)
        if (item->IsA(type) && index-- == 0)
            return item.get();
    return nullptr;
}

ILxScene* scene_t::SubSceneByIndex(int index)
{
    return index >= 0 && std::size_t(index) < sub_scenes.size() ? sub_scenes[std::size_t(index)].get() : nullptr;
}

// The scene has one reader and returns it on each call, so a second call changes the time seen
// through a pointer from the first. Null means channels are unavailable, which callers have to
// check.
ILxChannelRead* scene_t::Channels(const char*, double time)
{
    if (!channels_available)
        return nullptr;
    reader.time = time;
    return &reader;
}

// The scene owns the item. The returned pointer stays good as more items are added, because the
// list moves only the owning pointers and not the items themselves.
item_t* scene_t::add_item(const std::string& type_name, const std::string& name)
{
    const LXtItemType type = type_code(type_name);
    if (!type)
        throw std::invalid_argument("unknown item type \"" + type_name + "\"");
    items.push_back(std::make_unique<item_t>(this, type, name));
    return items.back().get();
}

// When several items share a name, the one added first is returned.
item_t* scene_t::find(const std::string& name) const
{
    for (const auto& item : items)
        if (item->name == name)
            return item.get();
    return nullptr;
}

LxResult command_t::QueryInterface(const LXtGUID& iid, void** out)
{
    if (iid == LXu_COMMAND || iid == LXu_IDENTITY)
        return answer<ILxCommand>(this, out);
    return LXe_NOINTERFACE;
}

// A registered server is run as a command and must offer both the command and the attribute
// interface. Any attribute it rejects stops the call before execution, and listeners then hear
// nothing. The result tells whether the command was found and started, not how its execution went.
bool host_t::execute(const std::string& name, const std::vector<std::pair<unsigned, std::string>>& attributes)
{
    const auto server = servers.find(name);
    if (server != servers.end()) {
        if (!server->second->offers(LXu_COMMAND) || !server->second->offers(LXu_ATTRIBUTES))
            return false;
        std::unique_ptr<CLxBasicCommand> command(server->second->spawn_command());
        for (const auto& [index, text] : attributes)
            if (LXx_FAIL(command->attr_SetString(index, text)))
                return false;
        command->cmd_Execute(0);
    } else if (name.find('.') == std::string::npos || name.rfind("quorvel.", 0) == 0) {
        return false;
    }
    notify_command(name);
    return true;
}

void host_t::notify_command(const std::string& name)
{
    command_t command(name);
    // The loop runs over a copy because a listener may add or remove listeners while it is called,
    // which would invalidate iterators into the real list. A listener removed by an earlier one is
    // still called in this round, so it has to live until the round ends. The two notifiers below
    // work the same way.
    const auto installed = listeners;
    for (ILxUnknown* listener : installed) {
        void* out = nullptr;
        if (LXx_OK(listener->QueryInterface(LXu_CMDSYSLISTENER, &out)))
            static_cast<CLxImpl_CmdSysListener*>(out)->cmdsysevent_ExecutePost(&command, 0, 1);
    }
}

// Listeners receive the scene's address, so this has to be called while the scene still exists.
void host_t::notify_scene_destroyed(scene_t& scene)
{
    const auto installed = listeners;
    for (ILxUnknown* listener : installed) {
        void* out = nullptr;
        if (LXx_OK(listener->QueryInterface(LXu_SCENEITEMLISTENER, &out)))
            static_cast<CLxImpl_SceneItemListener*>(out)->sil_SceneDestroy(&scene);
    }
}

void host_t::notify_channel(item_t& item, const std::string& channel)
{
    const int index = item.ChannelLookup(channel.c_str());
    const auto installed = listeners;
    for (ILxUnknown* listener : installed) {
        void* out = nullptr;
        if (LXx_OK(listener->QueryInterface(LXu_SCENEITEMLISTENER, &out)))
            static_cast<CLxImpl_SceneItemListener*>(out)->sil_ChannelValue("edit", static_cast<ILxItem*>(&item), unsigned(index));
    }
}

// The hook runs first, while listeners and servers are still registered, so that it can remove its
// own listeners. Clearing it afterwards means a second call does not run it again. The servers go
// last and are destroyed with their entries.
void host_t::shut_down()
{
    if (shutdown)
        shutdown();
    shutdown = nullptr;
    listeners.clear();
    servers.clear();
}

host_t& host() { return host_instance(); }

// The shutdown comes before the fields are reset, so the plug-in's hook still sees the scene and
// time it worked with. Version, build and the type table are not touched, so a test that changes
// those must set them back itself.
void reset_host()
{
    host_t& h = host_instance();
    h.shut_down();
    h.current_scene = nullptr;
    h.time = 0.0;
    h.value_service_fails = false;
    h.conversions = 0;
    h.failing_conversion.reset();
    h.message = nullptr;
}

} // namespace modo_standin

using modo_standin::host;

// Each service is one static object that lives until the process ends. Callers share it and must
// not delete it, and an unknown identifier gives null.
ILxUnknown* lx::GetGlobal(const LXtGUID& service)
{
    static modo_standin::selection_service_t selection;
    static modo_standin::scene_service_t scenes;
    static modo_standin::platform_service_t platform;
    static modo_standin::value_service_t values;
    static modo_standin::mesh_conversion_service_t conversion;
    static modo_standin::listener_service_t listeners;
    if (service == LXu_SELECTIONSERVICE)
        return &selection;
    if (service == LXu_SCENESERVICE)
        return &scenes;
    if (service == LXu_PLATFORMSERVICE)
        return &platform;
    if (service == LXu_VALUESERVICE)
        return &values;
    if (service == LXu_MESHCONVERSIONSERVICE)
        return &conversion;
    if (service == LXu_LISTENERSERVICE)
        return &listeners;
    return nullptr;
}

bool lx::ShowMessage(const char* title, const char* text, bool ok_cancel)
{
    if (host().message)
        return host().message(title ? title : "", text ? text : "", ok_cancel);
    // With no handler installed, a plain notice counts as confirmed and an OK/Cancel question as
    // cancelled.
    return !ok_cancel;
}

// An attribute's index is its place in the order of these calls, and host_t::execute addresses
// attributes by that index. Changing the order changes what callers set.
void CLxDynamicAttributes::dyna_Add(const char* name, const char* type)
{
    attributes_.push_back({name, type, "", 0, false});
}

void CLxDynamicAttributes::dyna_SetFlags(unsigned index, unsigned flags)
{
    if (index < attributes_.size())
        attributes_[index].flags = flags;
}

// Being set is tracked apart from the text, so an attribute given an empty string counts as set.
// dyna_String leaves its output alone for an unset attribute, which lets callers fill in a default
// beforehand.
bool CLxDynamicAttributes::dyna_IsSet(unsigned index) const
{
    return index < attributes_.size() && attributes_[index].set;
}

bool CLxDynamicAttributes::dyna_String(unsigned index, std::string& value) const
{
    if (!dyna_IsSet(index))
        return false;
    value = attributes_[index].value;
    return true;
}

LxResult CLxDynamicAttributes::attr_SetString(unsigned index, const std::string& value)
{
    if (index >= attributes_.size())
        return LXe_NOTFOUND;
    attributes_[index].value = value;
    attributes_[index].set = true;
    return LXe_OK;
}

LxResult CLxSingletonPolymorphBase::QueryInterface(const LXtGUID& iid, void** out)
{
    *out = nullptr;
    if (iid == LXu_IDENTITY)
        *out = this;
    else if (iid == LXu_CMDSYSLISTENER)
        *out = command_listener();
    else if (iid == LXu_SCENEITEMLISTENER)
        *out = scene_item_listener();
    // A listener accessor may return null when the object does not play that role, and that
    // becomes "no interface". The notifiers rely on this to skip listeners of the other kind.
    return *out ? LXe_OK : LXe_NOINTERFACE;
}

// The host takes ownership of the server. Registering a second one under the same name deletes the
// first.
void CLxModule::AddServer(const char* name, CLxPolymorphBase* server)
{
    host().servers[name].reset(server);
}

// There is one hook for the host, so a later call replaces the earlier one.
void CLxModule::SetShutdown(LXtModuleHook hook) { host().shutdown = hook; }

// The scene saver's scans.
CLxSceneSaver::CLxSceneSaver() = default;
CLxSceneSaver::~CLxSceneSaver() = default;

// The current item and mesh are cleared so that nothing carries over from an earlier save. The
// file is opened before export_scene runs and closed after it returns, whether it reports success
// or failure; if opening fails, neither of those two steps happens.
LxResult CLxSceneSaver::Save(ILxUnknown* scene, const char* file_name, ILxUnknown*)
{
    CLxUser_Scene user(scene);
    if (!user.test())
        return LXe_FAILED;
    scene_ = user.get();
    item_ = nullptr;
    mesh_ = nullptr;
    CLxFileFormat* format = file_format();
    if (!format || !format->ff_Open(file_name ? file_name : ""))
        return LXe_FAILED;
    const LxResult result = export_scene();
    format->ff_Close();
    return result;
}

// The matching items are gathered up front, so items added during the scan are not visited. A null
// name takes all items and an unknown name fails. A known type without items still returns true,
// and the first Next call then returns false.
bool CLxSceneSaver::StartScan(const char* type_name)
{
    scan_.clear();
    scan_at_ = 0;
    auto* scene = dynamic_cast<modo_standin::scene_t*>(scene_);
    if (!scene)
        return false;
    const LXtItemType type = type_name ? modo_standin::type_code(type_name) : LXiCIT_ANY;
    if (type_name && !type)
        return false;
    for (const auto& item : scene->items)
        if (item->IsA(type))
            scan_.push_back(item.get());
    return true;
}

// This shares its cursor with NextItem, so items skipped here are used up for both. Mesh instances
// are skipped, as their type derives from "locator" and not from the mesh type. At the end the
// current item stays as it was.
bool CLxSceneSaver::NextMesh()
{
    const LXtItemType mesh = modo_standin::type_code(LXsITYPE_MESH);
    while (scan_at_ < scan_.size()) {
        ILxItem* item = scan_[scan_at_++];
        if (item->IsA(mesh)) {
            item_ = item;
            return true;
        }
    }
    return false;
}

bool CLxSceneSaver::NextItem()
{
    if (scan_at_ >= scan_.size())
        return false;
    item_ = scan_[scan_at_++];
    return true;
}

bool CLxSceneSaver::GetItem(CLxUser_Item& item) const { return item_ && item.set(item_); }

// This changes the current item without moving either scan, so a caller can return to a mesh after
// NextLayer or LinkedItem has made another item current.
bool CLxSceneSaver::SetItem(ILxItem* item)
{
    if (!item)
        return false;
    item_ = item;
    return true;
}

// For an instance the mesh comes from its source, one step deep, while the current item stays the
// instance. WorldXform therefore still gives the instance's own placement. The mesh is cleared
// first so that a failure cannot leave the previous item's mesh in use.
bool CLxSceneSaver::PrepMesh(double)
{
    mesh_ = nullptr;
    auto* item = dynamic_cast<modo_standin::item_t*>(item_);
    if (!item)
        return false;
    if (item->type == modo_standin::type_code(LXsITYPE_MESHINST))
        item = item->source;
    if (!item || !item->mesh)
        return false;
    mesh_ = item->mesh.get();
    return true;
}

bool CLxSceneSaver::WorldXform(double matrix[3][3], double position[3])
{
    void* out = nullptr;
    if (!item_ || !scene_ || LXx_FAIL(item_->QueryInterface(LXu_LOCATOR, &out)))
        return false;
    ILxChannelRead* channels = scene_->Channels(nullptr, 0.0);
    return channels && LXx_OK(static_cast<ILxLocator*>(out)->WorldTransform(channels, matrix, position));
}

int CLxSceneSaver::ChanIndex(const char* name) { return item_ ? item_->ChannelLookup(name) : -1; }

// A missing item, channel or reader reads as 0, the same as a stored 0. Callers that need to tell
// them apart should check ChanIndex for -1 first.
int CLxSceneSaver::ChanInt(const char* name)
{
    int value = 0;
    ILxChannelRead* channels = scene_ ? scene_->Channels("edit", 0.0) : nullptr;
    if (!channels || LXx_FAIL(channels->Integer(item_, ChanIndex(name), &value)))
        return 0;
    return value;
}

double CLxSceneSaver::ChanFloat(const char* name) { return ChanFloat(ChanIndex(name)); }

double CLxSceneSaver::ChanFloat(int index)
{
    double value = 0.0;
    ILxChannelRead* channels = scene_ ? scene_->Channels("edit", 0.0) : nullptr;
    if (!channels || LXx_FAIL(channels->Double(item_, index, &value)))
        return 0.0;
    return value;
}

bool CLxSceneSaver::ChanString(const char* name, std::string& value)
{
    const char* read = nullptr;
    ILxChannelRead* channels = scene_ ? scene_->Channels("edit", 0.0) : nullptr;
    if (!channels || LXx_FAIL(channels->String(item_, ChanIndex(name), &read)) || !read)
        return false;
    value = read;
    return true;
}

// An unknown type name gives code 0 and is refused before IsA is asked.
bool CLxSceneSaver::ItemIsA(const char* type_name)
{
    const LXtItemType type = modo_standin::type_code(type_name);
    return item_ && type && item_->IsA(type);
}

namespace {

// Masks are opened in place, so the result is one flat list in depth-first order. A mask whose
// "ptag" is missing, empty or not text applies to every tag, and one with another tag hides all
// that is under it. With layers A, mask "red" holding B and an untagged mask holding C, tag "red"
// gives A, B, C and "blue" gives A, C.
void collect_layers(const modo_standin::item_t& parent, const std::string& tag, std::vector<ILxItem*>& out, int depth)
{
    // Layers are plain pointers and could form a loop, so the depth limit guarantees that the
    // recursion ends.
    if (depth > 64)
        return;
    const LXtItemType mask = modo_standin::type_code(LXsITYPE_MASK);
    for (modo_standin::item_t* layer : parent.layers) {
        if (layer->type == mask) {
            const modo_standin::value_t* ptag = layer->channel(layer->ChannelLookup("ptag"));
            const std::string text = ptag && ptag->kind == modo_standin::value_t::text ? ptag->s : std::string();
            if (text.empty() || text == tag)
                collect_layers(*layer, tag, out, depth + 1);
        } else {
            out.push_back(layer);
        }
    }
}

} // namespace

// Only the first render item in the scene is used. A null tag acts as an empty one, so only
// untagged masks are opened. The layer list and its cursor are separate from those of StartScan,
// so an item scan can go on afterwards.
bool CLxSceneSaver::StartShaderScan(const char* tag)
{
    layers_.clear();
    layer_at_ = 0;
    auto* scene = dynamic_cast<modo_standin::scene_t*>(scene_);
    if (!scene)
        return false;
    const LXtItemType render = modo_standin::type_code(LXsITYPE_POLYRENDER);
    for (const auto& item : scene->items)
        if (item->type == render) {
            collect_layers(*item, tag ? tag : "", layers_, 0);
            return true;
        }
    return false;
}

// The layer becomes the current item, so the channel readers then work on it and no longer on the
// mesh.
bool CLxSceneSaver::NextLayer()
{
    if (layer_at_ >= layers_.size())
        return false;
    item_ = layers_[layer_at_++];
    return true;
}

// Only the shader-location graph is followed, and only from a texture layer or a type derived from
// it. The first link of the wanted type becomes the current item, so a further lookup on the layer
// needs SetItem first. On failure the current item is unchanged.
bool CLxSceneSaver::LinkedItem(const char* graph, const char* type_name)
{
    auto* item = dynamic_cast<modo_standin::item_t*>(item_);
    if (!item || std::string(graph) != LXsGRAPH_SHADELOC || !ItemIsA(LXsITYPE_TEXTURELAYER))
        return false;
    const LXtItemType type = modo_standin::type_code(type_name);
    for (modo_standin::item_t* linked : item->shade_links)
        if (type && linked->IsA(type)) {
            item_ = linked;
            return true;
        }
    return false;
}
