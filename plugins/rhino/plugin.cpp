// The Rhino plug-in's exports, its global objects in the order the host constructs them, and what each
// command, notification and document callback hands to the client.
#include "plugin.h"

#include "integration/message.h"
#include "integration/text.h"
#include "rhino_host.h"

#define QUORVEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Month abbreviation, day and year, two blanks, hours, minutes and seconds.
const char* const build_date_time = __DATE__ "  " __TIME__;

// Write option flag 0: the plug-in writes nothing. Read option flag 1: the plug-in's data is read.
const auto write_nothing_flag = CRhinoFileWriteOptions::ModeFlag(0);
const auto read_plug_in_data_flag = CRhinoFileReadOptions::ModeFlag(1);

// The client's boxes are the host's boxes.
int host_message_box(void* owner, const std::wstring& caption, const std::wstring& text, int buttons)
{
    const bool with_cancel = buttons == (QuorvelIntegration::message_ok | QuorvelIntegration::message_cancel);
    const int answer = MessageBoxW(static_cast<HWND>(owner), text.c_str(), caption.c_str(),
                                   with_cancel ? MB_OKCANCEL : MB_OK);
    return answer == IDOK ? QuorvelIntegration::message_ok : QuorvelIntegration::message_cancel;
}

} // namespace

QUORVEL_EXPORT int RhinoPlugInSdkVersion() { return 201103035; }
QUORVEL_EXPORT int RhinoPlugInSdkServiceRelease() { return 201406095; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInName() { return L"QuorvelRhino"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInId() { return L"D68D786D-CC6E-437D-A3DC-F8B1D92CF7E3"; }
QUORVEL_EXPORT const char* RhinoPlugInVersion() { return build_date_time; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInDeveloperOrganization() { return L"Ostrand"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInDeveloperAddress() { return L"-"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInDeveloperCountry() { return L"-"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInDeveloperPhone() { return L"-"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInDeveloperFax() { return L"-"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInDeveloperEmail() { return L"-"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInDeveloperWebsite() { return L"https://quorvelrt.example/"; }
QUORVEL_EXPORT const wchar_t* RhinoPlugInUpdateURL() { return L"https://quorvelrt.example/download"; }

// The global objects, constructed in this order when the library is loaded.
CCommandQuorvelRhinoRender theQuorvelRhinoRenderCommand;
CCommandQuorvelRhinoCleanup theQuorvelRhinoCleanupCommand;
CCommandQuorvelRhinoClose theQuorvelRhinoCloseCommand;
CQuorvelRhinoApp theApp;
static CQuorvelRhinoPlugIn thePlugIn;

CQuorvelRhinoPlugIn& QuorvelRhinoPlugIn() { return thePlugIn; }

CQuorvelRhinoApp::CQuorvelRhinoApp() : CWinApp(nullptr) {}
BOOL CQuorvelRhinoApp::InitInstance()
{
    CWinApp::InitInstance();
    return 1;
}
int CQuorvelRhinoApp::ExitInstance() { return CWinApp::ExitInstance(); }

CQuorvelRhinoPlugIn::CQuorvelRhinoPlugIn()
{
    const std::string narrow = RhinoPlugInVersion();
    m_plugin_version = ON_wString(std::wstring(narrow.begin(), narrow.end()));
}

GUID CQuorvelRhinoPlugIn::PlugInID() const { return ON_UuidFromString(RhinoPlugInId()); }
const wchar_t* CQuorvelRhinoPlugIn::PlugInName() const { return RhinoPlugInName(); }
const wchar_t* CQuorvelRhinoPlugIn::PlugInVersion() const { return m_plugin_version; }

BOOL CQuorvelRhinoPlugIn::OnLoadPlugIn()
{
    m_watcher.Register();
    m_watcher.Enable(true);
    QuorvelIntegration::set_message_function(host_message_box);
    m_host = new QuorvelRhino::rhino_host_t();
    try {
        m_client = QuorvelIntegration::create_client(m_host);
    } catch (const std::exception& error) {
        // A link that cannot be set up: the user is told once and the plug-in refuses to load, keeping
        // nothing that a notification, command or document callback could reach.
        m_watcher.Enable(false);
        QuorvelIntegration::show_message(
            m_host->get_window(), L"Error",
            L"Cannot open the link to Quorvel RT: " + QuorvelIntegration::utf8_to_wide(error.what()),
            QuorvelIntegration::message_ok);
        m_host->release();
        m_host = nullptr;
        return false;
    }
    return CRhinoPlugIn::OnLoadPlugIn();
}

void CQuorvelRhinoPlugIn::OnUnloadPlugIn()
{
    if (m_client) {
        m_client->release();
        m_client = nullptr;
    }
    if (m_host) {
        m_host->release();
        m_host = nullptr;
    }
    CRhinoPlugIn::OnUnloadPlugIn();
}

BOOL CQuorvelRhinoPlugIn::AddToPlugInHelpMenu() const { return true; }

BOOL CQuorvelRhinoPlugIn::OnDisplayPlugInHelp(HWND window) const { return CRhinoPlugIn::OnDisplayPlugInHelp(window); }

// Without a client (a load that was refused) every entry below does nothing: nothing is written, nothing
// read, and the document's stored data is left to the host.
BOOL CQuorvelRhinoPlugIn::CallWriteDocument(const CRhinoFileWriteOptions&) { return m_client && m_client->fetch_data(); }

BOOL CQuorvelRhinoPlugIn::WriteDocument(CRhinoDoc&, ON_BinaryArchive& archive, const CRhinoFileWriteOptions& options)
{
    if (options.Mode(write_nothing_flag) || !m_client)
        return true;
    ON_BinaryArchive* handle = &archive;
    return m_client->save_data(&handle);
}

BOOL CQuorvelRhinoPlugIn::ReadDocument(CRhinoDoc&, ON_BinaryArchive& archive, const CRhinoFileReadOptions& options)
{
    if (!options.Mode(read_plug_in_data_flag) || !m_client)
        return true;
    ON_BinaryArchive* handle = &archive;
    return m_client->load_data(&handle);
}

void CQuorvelRhinoEventWatcher::OnNewDocument(CRhinoDoc&)
{
    if (auto* client = thePlugIn.client())
        client->reset();
}

void CQuorvelRhinoEventWatcher::OnEndOpenDocument(CRhinoDoc& document, const wchar_t*, BOOL, BOOL)
{
    CRhinoDoc* handle = &document;
    if (auto* client = thePlugIn.client())
        client->update(&handle);
}

UUID CCommandQuorvelRhinoRender::CommandUUID() { return ON_UuidFromString("DA65F72B-989A-4DB2-A25F-A83AD5157C9D"); }
UUID CCommandQuorvelRhinoCleanup::CommandUUID() { return ON_UuidFromString("8C54A6A3-529E-42A8-8745-7A07BCAB38A6"); }
UUID CCommandQuorvelRhinoClose::CommandUUID() { return ON_UuidFromString("1EE48B1A-7B9A-4BA7-A389-016391F52E80"); }

CRhinoCommand::result CCommandQuorvelRhinoRender::RunCommand(const CRhinoCommandContext& context)
{
    auto* client = thePlugIn.client();
    if (client && context.IsInteractive()) {
        CRhinoDoc* document = context.Document();
        client->render(&document);
    }
    return success;
}

CRhinoCommand::result CCommandQuorvelRhinoCleanup::RunCommand(const CRhinoCommandContext& context)
{
    auto* client = thePlugIn.client();
    if (client && context.IsInteractive()) {
        CRhinoDoc* document = context.Document();
        if (client->clear(&document))
            client->close();
    }
    return success;
}

CRhinoCommand::result CCommandQuorvelRhinoClose::RunCommand(const CRhinoCommandContext& context)
{
    auto* client = thePlugIn.client();
    if (client && context.IsInteractive())
        client->close();
    return success;
}
