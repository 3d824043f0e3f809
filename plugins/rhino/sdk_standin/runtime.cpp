// The fake host's side of the SDK stand-in: what a plug-in registers, the application object, documents,
// render meshes, the unit table and the document archive's encodings (the .3dm ones, shared with the model
// reader). Linked into rhino-sim, which exports it to the plug-in it loads, and into the plug-in's tests.
#include "rhinoSdk.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "integration/archive_3dm.h"

namespace {

// Holds the one set of pointers through which a plug-in and its host find each other. Plug-in,
// application and command objects enter themselves in their constructors, watchers enter on
// Register(), and the destructors take them out again. The rhino_standin functions at the end hand
// the same lists and pointers to the host, so a change on one side shows at once on the other.
// Documents own their objects and views. The archive class keeps only bytes and a read position
// and leaves the encoding to QuorvelIntegration.
struct registry_t {
    // The pointers in this struct own nothing; they stay valid because the objects' destructors
    // remove their own entries.
    CRhinoPlugIn* plug_in = nullptr;
    CWinApp* application = nullptr;
    std::vector<CRhinoCommand*> commands;
    std::vector<CRhinoEventWatcher*> watchers;
    CRhinoDoc* document = nullptr;
    int exe_version = 5;
    CWnd main_window;
};

registry_t& registry()
{
    // Built on the first call, which may come from a static object's constructor while the plug-in
    // library loads. It is then complete before that constructor ends, so it is destroyed after
    // the object, whose destructor can still use it.
    static registry_t instance;
    return instance;
}

// Collects the 32 digits first and cuts them by offset afterwards:
// {00112233-4455-6677-8899-aabbccddeeff} gives Data1 0x00112233, Data2 0x4455, Data3 0x6677 and
// Data4 from 0x88 to 0xff. Null text, a wrong digit or a missing dash gives a default ON_UUID and
// no error.
template <class Char>
ON_UUID parse_uuid(const Char* text)
{
    ON_UUID id;
    if (!text)
        return id;
    std::string digits;
    std::size_t i = 0;
    if (text[0] == '{')
        ++i;
    const int groups[5] = {8, 4, 4, 4, 12};
    for (int g = 0; g < 5; ++g) {
        for (int k = 0; k < groups[g]; ++k, ++i) {
            const auto c = text[i];
            // The bound comes first because isxdigit takes only unsigned char values and EOF, and
            // a wide character may be far larger. The terminating zero is no hex digit, so short
            // text ends here before anything past it is read.
            if (c > 0x7f || !std::isxdigit(int(c)))
                return ON_UUID();
            digits += char(c);
        }
        if (g < 4 && text[i++] != '-')
            return ON_UUID();
    }
    auto hex = [&](std::size_t at, std::size_t n) { return std::stoul(digits.substr(at, n), nullptr, 16); };
    id.Data1 = std::uint32_t(hex(0, 8));
    id.Data2 = std::uint16_t(hex(8, 4));
    id.Data3 = std::uint16_t(hex(12, 4));
    for (int k = 0; k < 8; ++k)
        id.Data4[k] = std::uint8_t(hex(16 + 2 * std::size_t(k), 2));
    return id;
}

double metres_per_unit(ON::unit_system units)
{
    switch (units) {
    case ON::microns: return 1e-6;
    case ON::millimeters: return 1e-3;
    case ON::centimeters: return 1e-2;
    case ON::meters: return 1.0;
    case ON::kilometers: return 1e3;
    case ON::inches: return 0.0254;
    case ON::feet: return 0.3048;
    // Units without a case above, no_unit_system among them, count as metres, so lengths in them
    // convert to metres with factor 1.
    default: return 1.0;
    }
}

} // namespace

ON_UUID ON_UuidFromString(const char* text) { return parse_uuid(text); }
ON_UUID ON_UuidFromString(const wchar_t* text) { return parse_uuid(text); }

// The result is the factor to multiply a length by: feet to millimeters is 0.3048 / 0.001 = 304.8.
double ON::UnitScale(unit_system from, unit_system to) { return metres_per_unit(from) / metres_per_unit(to); }

ON_BinaryArchive::ON_BinaryArchive() : mode_(write_mode) {}
ON_BinaryArchive::ON_BinaryArchive(std::vector<unsigned char> bytes) : mode_(read_mode), bytes_(std::move(bytes)) {}
ON_BinaryArchive::~ON_BinaryArchive() = default;

bool ON_BinaryArchive::Write3dmChunkVersion(int major_version, int minor_version)
{
    if (mode_ != write_mode)
        return false;
    QuorvelIntegration::archive_writer_t writer(bytes_);
    return QuorvelIntegration::write_chunk_version(writer, major_version, minor_version);
}

// Each call makes a new reader, so position_ alone carries progress from one read to the next. It
// moves only after success, and a failed read leaves it where it was. Both pointers must be
// non-null.
bool ON_BinaryArchive::Read3dmChunkVersion(int* major_version, int* minor_version)
{
    if (mode_ != read_mode)
        return false;
    QuorvelIntegration::archive_reader_t reader(bytes_.data(), bytes_.size());
    reader.seek(position_);
    if (!QuorvelIntegration::read_chunk_version(reader, *major_version, *minor_version))
        return false;
    position_ = reader.position();
    return true;
}

bool ON_BinaryArchive::WriteCompressedBuffer(std::size_t size, const void* buffer)
{
    if (mode_ != write_mode)
        return false;
    QuorvelIntegration::archive_writer_t writer(bytes_);
    return QuorvelIntegration::write_compressed_buffer(writer, buffer, size);
}

// Only looks ahead: position_ stays put, so the ReadCompressedBuffer call that follows starts at
// the same place.
bool ON_BinaryArchive::ReadCompressedBufferSize(std::size_t* size)
{
    if (mode_ != read_mode)
        return false;
    QuorvelIntegration::archive_reader_t reader(bytes_.data(), bytes_.size());
    reader.seek(position_);
    return QuorvelIntegration::read_compressed_buffer_size(reader, *size);
}

bool ON_BinaryArchive::ReadCompressedBuffer(std::size_t size, void* buffer, int* failed_crc)
{
    if (mode_ != read_mode)
        return false;
    QuorvelIntegration::archive_reader_t reader(bytes_.data(), bytes_.size());
    reader.seek(position_);
    bool crc_failed = false;
    const bool read = QuorvelIntegration::read_compressed_buffer(reader, size, buffer, crc_failed);
    // The CRC result is reported apart from the return value, and also when the read fails.
    // Callers that do not want it pass null.
    if (failed_crc)
        *failed_crc = crc_failed ? 1 : 0;
    if (read)
        position_ = reader.position();
    return read;
}

CWinApp::CWinApp(const wchar_t*) { registry().application = this; }
CWinApp::~CWinApp()
{
    // Clears the entry only if it still names this object, so that destroying an older one does
    // not wipe out a later registration. The document and plug-in destructors keep the same rule.
    if (registry().application == this)
        registry().application = nullptr;
}
BOOL CWinApp::InitInstance() { return 1; }
int CWinApp::ExitInstance() { return 0; }

CRhinoObject::~CRhinoObject() = default;
CRhinoInstanceObject::~CRhinoInstanceObject() = default;

const CRhinoLayer& CRhinoObject::ObjectLayer() const
{
    // Static because a reference to it is returned; it serves objects without a document and
    // indices outside the layer table.
    static const CRhinoLayer no_layer;
    const int index = m_attributes.m_layer_index;
    if (!m_document || index < 0 || index >= m_document->m_layer_table.LayerCount())
        return no_layer;
    return m_document->m_layer_table[index];
}

// Stands in for meshing by copying the prepared m_meshes. An object that is not meshable keeps the
// render meshes it had, so the count returned can still be above zero.
int CRhinoObject::CreateMeshes(ON::mesh_type, const ON_MeshParameters&, bool)
{
    ++m_create_calls;
    if (m_meshable)
        m_render_meshes = m_meshes;
    return int(m_render_meshes.size());
}

// Appends without clearing the list. The pointers lead into m_render_meshes, so they must not be
// kept across a CreateMeshes call, which replaces its contents.
int CRhinoObject::GetMeshes(ON::mesh_type, ON_SimpleArray<const ON_Mesh*>& meshes) const
{
    for (const ON_Mesh& mesh : m_render_meshes)
        meshes.Append(&mesh);
    return int(m_render_meshes.size());
}

CRhinoDoc::CRhinoDoc() = default;
CRhinoDoc::~CRhinoDoc()
{
    if (registry().document == this)
        registry().document = nullptr;
}

void CRhinoDoc::GetViewList(ON_SimpleArray<CRhinoView*>& views, bool model_views, bool page_views) const
{
    for (const auto& view : m_views)
        if (view->m_page_view ? page_views : model_views)
            views.Append(view.get());
}

// Takes ownership; the object must not be null. The returned pointer survives later additions,
// since the list holds owning pointers and not the objects themselves.
CRhinoObject* CRhinoDoc::AddObject(std::unique_ptr<CRhinoObject> object)
{
    object->m_document = this;
    m_objects.push_back(std::move(object));
    return m_objects.back().get();
}

CRhinoObjectIterator::CRhinoObjectIterator(CRhinoDoc& document, int, int) : document_(document) {}

CRhinoObject* CRhinoObjectIterator::First()
{
    next_ = 0;
    return Next();
}

CRhinoObject* CRhinoObjectIterator::Next()
{
    // The size is checked on each call, so objects added during a walk are still reached. Past the
    // end, next_ stays put and null is returned again.
    return next_ < document_.m_objects.size() ? document_.m_objects[next_++].get() : nullptr;
}

int CRhinoApp::ExeVersion() const { return registry().exe_version; }
CWnd* CRhinoApp::MainWnd() { return &registry().main_window; }
CRhinoView* CRhinoApp::ActiveView() const
{
    return registry().document ? registry().document->m_active_view : nullptr;
}

CRhinoApp& RhinoApp()
{
    static CRhinoApp application;
    return application;
}

CRhinoPlugIn::CRhinoPlugIn() { registry().plug_in = this; }
CRhinoPlugIn::~CRhinoPlugIn()
{
    if (registry().plug_in == this)
        registry().plug_in = nullptr;
}
BOOL CRhinoPlugIn::OnLoadPlugIn() { return 1; }
void CRhinoPlugIn::OnUnloadPlugIn() {}
BOOL CRhinoPlugIn::AddToPlugInHelpMenu() const { return 0; }
BOOL CRhinoPlugIn::OnDisplayPlugInHelp(HWND) const { return 0; }
// Answering 0 here means that the simulator's save does not call WriteDocument unless a plug-in
// overrides this.
BOOL CRhinoPlugIn::CallWriteDocument(const CRhinoFileWriteOptions&) { return 0; }
BOOL CRhinoPlugIn::WriteDocument(CRhinoDoc&, ON_BinaryArchive&, const CRhinoFileWriteOptions&) { return 1; }
BOOL CRhinoPlugIn::ReadDocument(CRhinoDoc&, ON_BinaryArchive&, const CRhinoFileReadOptions&) { return 1; }
CRhinoPlugIn::plugin_load_time CRhinoPlugIn::PlugInLoadTime() { return load_plugin_when_needed; }

// Only the address is stored: the derived part does not exist yet, so virtual calls such as
// EnglishCommandName must wait until construction is over.
CRhinoCommand::CRhinoCommand(bool, bool, const CRhinoPlugIn*, bool) { registry().commands.push_back(this); }
CRhinoCommand::~CRhinoCommand()
{
    auto& list = registry().commands;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

CRhinoEventWatcher::CRhinoEventWatcher() = default;
CRhinoEventWatcher::~CRhinoEventWatcher()
{
    auto& list = registry().watchers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}
void CRhinoEventWatcher::Register()
{
    // A second Register() adds nothing, so a watcher is not notified twice for one event.
    if (!m_registered)
        registry().watchers.push_back(this);
    m_registered = true;
}
void CRhinoEventWatcher::Enable(BOOL enable) { m_enabled = enable != 0; }
void CRhinoEventWatcher::OnNewDocument(CRhinoDoc&) {}
void CRhinoEventWatcher::OnBeginOpenDocument(CRhinoDoc&, const wchar_t*, BOOL, BOOL) {}
void CRhinoEventWatcher::OnEndOpenDocument(CRhinoDoc&, const wchar_t*, BOOL, BOOL) {}
void CRhinoEventWatcher::OnCloseDocument(CRhinoDoc&) {}

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned type)
{
    auto& box = rhino_standin::message_box();
    // With no handler installed the answer is as if the user had pressed OK.
    if (!box)
        return IDOK;
    return box(owner, text ? text : L"", caption ? caption : L"", type);
}

namespace rhino_standin {
std::function<int(HWND, const std::wstring&, const std::wstring&, unsigned)>& message_box()
{
    static std::function<int(HWND, const std::wstring&, const std::wstring&, unsigned)> box;
    return box;
}
CRhinoPlugIn* loaded_plug_in() { return registry().plug_in; }
std::vector<CRhinoCommand*>& commands() { return registry().commands; }
std::vector<CRhinoEventWatcher*>& watchers() { return registry().watchers; }
CWinApp* application_object() { return registry().application; }
void set_current_document(CRhinoDoc* document) { registry().document = document; }
CRhinoDoc* current_document() { return registry().document; }
void set_exe_version(int version) { registry().exe_version = version; }
} // namespace rhino_standin
