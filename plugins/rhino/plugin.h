// The Rhino plug-in's shell: the plug-in object, the application object, the three commands and the
// document event watcher. Each forwards to the one host-link client that the plug-in keeps while loaded.
#pragma once

#include "integration/client.h"
#include "rhinoSdk.h"

// Held by value in the plug-in as m_watcher, so it lives as long as the plug-in object and not
// just while a client exists. The tests deliver both notifications after a refused load, when
// client() is null, and expect no effect: an implementation must test the pointer before using it.
class CQuorvelRhinoEventWatcher : public CRhinoEventWatcher {
public:
    void OnNewDocument(CRhinoDoc& document) override;
    void OnEndOpenDocument(CRhinoDoc& document, const wchar_t* file_name, BOOL merge, BOOL reference) override;
};

class CQuorvelRhinoPlugIn : public CRhinoUtilityPlugIn {
public:
    CQuorvelRhinoPlugIn();

    GUID PlugInID() const override;
    const wchar_t* PlugInName() const override;
    const wchar_t* PlugInVersion() const override;
    // False when the link cannot be opened; client() and host() are then null and the watcher is
    // disabled, but a later call may still succeed.
    BOOL OnLoadPlugIn() override;
    void OnUnloadPlugIn() override;
    BOOL AddToPlugInHelpMenu() const override;
    BOOL OnDisplayPlugInHelp(HWND window) const override;
    // False with no client, and while the client holds just the empty header; true once it holds
    // document data.
    BOOL CallWriteDocument(const CRhinoFileWriteOptions& options) override;
    BOOL WriteDocument(CRhinoDoc& document, ON_BinaryArchive& archive, const CRhinoFileWriteOptions& options) override;
    BOOL ReadDocument(CRhinoDoc& document, ON_BinaryArchive& archive, const CRhinoFileReadOptions& options) override;

    // Null after OnUnloadPlugIn and after a failed load, so commands and callbacks must check it.
    QuorvelIntegration::i_client_t* client() const { return m_client; }
    QuorvelIntegration::i_host_t* host() const { return m_host; }

private:
    ON_wString m_plugin_version;
    // Raw pointers, so destroying the plug-in object frees neither; rhino_host_t, for one, goes
    // away through its own release(). Both are null again after OnUnloadPlugIn, and a second
    // unload has to cope with that.
    QuorvelIntegration::i_host_t* m_host = nullptr;
    QuorvelIntegration::i_client_t* m_client = nullptr;
    CQuorvelRhinoEventWatcher m_watcher;
};

class CQuorvelRhinoApp : public CWinApp {
public:
    CQuorvelRhinoApp();
    BOOL InitInstance() override;
    int ExitInstance() override;
};

class CCommandQuorvelRhinoRender : public CRhinoCommand {
public:
    CCommandQuorvelRhinoRender() : CRhinoCommand(false, false, nullptr, false) {}
    UUID CommandUUID() override;
    const wchar_t* EnglishCommandName() override { return L"QuorvelRhinoRender"; }
    const wchar_t* LocalCommandName() override { return L"QuorvelRhinoRender"; }
    result RunCommand(const CRhinoCommandContext& context) override;
};

class CCommandQuorvelRhinoCleanup : public CRhinoCommand {
public:
    CCommandQuorvelRhinoCleanup() : CRhinoCommand(false, false, nullptr, false) {}
    UUID CommandUUID() override;
    const wchar_t* EnglishCommandName() override { return L"QuorvelRhinoCleanup"; }
    const wchar_t* LocalCommandName() override { return L"QuorvelRhinoCleanup"; }
    result RunCommand(const CRhinoCommandContext& context) override;
};

class CCommandQuorvelRhinoClose : public CRhinoCommand {
public:
    CCommandQuorvelRhinoClose() : CRhinoCommand(false, false, nullptr, false) {}
    UUID CommandUUID() override;
    const wchar_t* EnglishCommandName() override { return L"QuorvelRhinoClose"; }
    const wchar_t* LocalCommandName() override { return L"QuorvelRhinoClose"; }
    result RunCommand(const CRhinoCommandContext& context) override;
};

// The one plug-in object.
CQuorvelRhinoPlugIn& QuorvelRhinoPlugIn();
