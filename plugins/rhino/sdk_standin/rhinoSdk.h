// A stand-in for the modelling host's plug-in SDK and the pieces of the Windows application framework that
// the Rhino plug-in calls: the application object, documents with their layer, material and block tables,
// objects and their render meshes, views, the plug-in, command and event-watcher bases and the file options.
// What a plug-in registers (itself, its commands, its watchers) is kept by the fake host's runtime.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "opennurbs.h"

class CRhinoDoc;
class CRhinoView;

class CWnd {
public:
    HWND m_hWnd = nullptr;
};

// The application framework's application object: initialisation and exit only.
class ON_DECL CWinApp {
public:
    explicit CWinApp(const wchar_t* application_name = nullptr);
    virtual ~CWinApp();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
};

class CRhinoLayer : public ON_Layer {};
class CRhinoMaterial : public ON_Material {};

class CRhinoLayerTable {
public:
    int LayerCount() const { return int(m_layers.size()); }
    const CRhinoLayer& operator[](int index) const { return m_layers[std::size_t(index)]; }
    std::vector<CRhinoLayer> m_layers;
};

class CRhinoMaterialTable {
public:
    int MaterialCount() const { return int(m_materials.size()); }
    const CRhinoMaterial& operator[](int index) const { return m_materials[std::size_t(index)]; }
    std::vector<CRhinoMaterial> m_materials;
};

// A document object. Render meshes are made on request from the meshes the object was given.
class ON_DECL CRhinoObject {
public:
    virtual ~CRhinoObject();
    const CRhinoLayer& ObjectLayer() const;
    bool IsHidden() const { return m_hidden; }
    CRhinoDoc* Document() const { return m_document; }
    const ON_3dmObjectAttributes& Attributes() const { return m_attributes; }
    ON_MeshParameters GetRenderMeshParameters() const { return ON_MeshParameters(); }
    bool IsMeshable(ON::mesh_type) const { return m_meshable; }
    int MeshCount(ON::mesh_type, const ON_MeshParameters* = nullptr) const { return int(m_render_meshes.size()); }
    int CreateMeshes(ON::mesh_type, const ON_MeshParameters&, bool ignore_custom = false);
    int GetMeshes(ON::mesh_type, ON_SimpleArray<const ON_Mesh*>& meshes) const;

    // The document's side.
    CRhinoDoc* m_document = nullptr;
    ON_3dmObjectAttributes m_attributes;
    bool m_hidden = false;
    bool m_meshable = true;
    std::vector<ON_Mesh> m_meshes;               // what CreateMeshes makes render meshes of
    std::vector<ON_Mesh> m_render_meshes;
    int m_create_calls = 0;
};

class CRhinoInstanceDefinition {
public:
    int GetObjects(ON_SimpleArray<const CRhinoObject*>& objects) const
    {
        for (const auto& object : m_objects)
            objects.Append(object.get());
        return objects.Count();
    }
    std::vector<std::unique_ptr<CRhinoObject>> m_objects;
};

class ON_DECL CRhinoInstanceObject : public CRhinoObject {
public:
    ~CRhinoInstanceObject() override;
    static const CRhinoInstanceObject* Cast(const CRhinoObject* object)
    {
        return dynamic_cast<const CRhinoInstanceObject*>(object);
    }
    ON_Xform InstanceXform() const { return m_xform; }
    const CRhinoInstanceDefinition* InstanceDefinition() const { return m_definition; }

    ON_Xform m_xform = ON_Xform::Identity();
    const CRhinoInstanceDefinition* m_definition = nullptr;
};

class CRhinoViewport {
public:
    const ON_Viewport& VP() const { return m_viewport; }
    const ON_wString& Name() const { return m_name; }
    void GetModelXform(ON_Xform& xform) const { xform = m_model_xform; }

    ON_Viewport m_viewport;
    ON_wString m_name;
    ON_Xform m_model_xform = ON_Xform::Identity();
};

class CRhinoView {
public:
    CRhinoViewport& ActiveViewport() { return m_viewport; }
    const CRhinoViewport& ActiveViewport() const { return m_viewport; }

    CRhinoViewport m_viewport;
    bool m_page_view = false;
};

class ON_DECL CRhinoDoc {
public:
    CRhinoDoc();
    ~CRhinoDoc();
    ON::unit_system ModelUnits() const { return m_units; }
    // The model views, the page views, or both, in the document's order.
    void GetViewList(ON_SimpleArray<CRhinoView*>& views, bool model_views = true, bool page_views = false) const;

    // Adds an object owned by the document; returns it.
    CRhinoObject* AddObject(std::unique_ptr<CRhinoObject> object);

    ON::unit_system m_units = ON::meters;
    CRhinoLayerTable m_layer_table;
    CRhinoMaterialTable m_material_table;
    std::vector<std::unique_ptr<CRhinoInstanceDefinition>> m_instance_definitions;
    std::vector<std::unique_ptr<CRhinoObject>> m_objects;
    std::vector<std::unique_ptr<CRhinoView>> m_views;
    CRhinoView* m_active_view = nullptr;
};

// Walks a document's objects. The states and categories the plug-in asks for take in every object the
// document holds; other values are not needed.
class ON_DECL CRhinoObjectIterator {
public:
    CRhinoObjectIterator(CRhinoDoc& document, int object_state, int object_category);
    CRhinoObject* First();
    CRhinoObject* Next();

private:
    CRhinoDoc& document_;
    std::size_t next_ = 0;
};

class ON_DECL CRhinoApp {
public:
    int ExeVersion() const;
    CWnd* MainWnd();
    CRhinoView* ActiveView() const;
};
ON_DECL CRhinoApp& RhinoApp();

class CRhinoFileWriteOptions {
public:
    enum ModeFlag : int {};
    bool Mode(ModeFlag flag) const { return (m_flags >> int(flag) & 1u) != 0; }
    void SetMode(ModeFlag flag, bool on) { m_flags = on ? m_flags | 1u << int(flag) : m_flags & ~(1u << int(flag)); }
    unsigned m_flags = 0;
};

class CRhinoFileReadOptions {
public:
    enum ModeFlag : int {};
    bool Mode(ModeFlag flag) const { return (m_flags >> int(flag) & 1u) != 0; }
    void SetMode(ModeFlag flag, bool on) { m_flags = on ? m_flags | 1u << int(flag) : m_flags & ~(1u << int(flag)); }
    unsigned m_flags = 0;
};

class ON_DECL CRhinoPlugIn {
public:
    enum plugin_type : int { utility_plugin = 1 };
    enum plugin_load_time : int { load_plugin_when_needed = 0 };

    // Every plug-in object announces itself to the host as it is constructed.
    CRhinoPlugIn();
    virtual ~CRhinoPlugIn();

    virtual GUID PlugInID() const = 0;
    virtual const wchar_t* PlugInName() const = 0;
    virtual const wchar_t* PlugInVersion() const = 0;
    virtual BOOL OnLoadPlugIn();
    virtual void OnUnloadPlugIn();
    virtual BOOL AddToPlugInHelpMenu() const;
    virtual BOOL OnDisplayPlugInHelp(HWND window) const;
    virtual BOOL CallWriteDocument(const CRhinoFileWriteOptions& options);
    virtual BOOL WriteDocument(CRhinoDoc& document, ON_BinaryArchive& archive, const CRhinoFileWriteOptions& options);
    virtual BOOL ReadDocument(CRhinoDoc& document, ON_BinaryArchive& archive, const CRhinoFileReadOptions& options);
    virtual plugin_type PlugInType() const = 0;
    virtual plugin_load_time PlugInLoadTime();
};

class ON_DECL CRhinoUtilityPlugIn : public CRhinoPlugIn {
public:
    plugin_type PlugInType() const override { return utility_plugin; }
};

class CRhinoCommandContext {
public:
    CRhinoDoc* Document() const { return m_doc; }
    bool IsInteractive() const { return m_interactive; }

    CRhinoDoc* m_doc = nullptr;
    bool m_interactive = true;
};

class ON_DECL CRhinoCommand {
public:
    enum result : int { success = 0, cancel = 1, nothing = 2, failure = 3 };

    // Every command object announces itself to the host as it is constructed.
    CRhinoCommand(bool transparent = false, bool does_undo = false, const CRhinoPlugIn* plug_in = nullptr,
                  bool test_command = false);
    virtual ~CRhinoCommand();
    virtual UUID CommandUUID() = 0;
    virtual const wchar_t* EnglishCommandName() = 0;
    virtual const wchar_t* LocalCommandName() = 0;
    virtual result RunCommand(const CRhinoCommandContext& context) = 0;
};

class ON_DECL CRhinoEventWatcher {
public:
    CRhinoEventWatcher();
    virtual ~CRhinoEventWatcher();
    void Register();
    void Enable(BOOL enable);
    bool IsRegistered() const { return m_registered; }
    bool IsEnabled() const { return m_enabled; }

    virtual void OnNewDocument(CRhinoDoc& document);
    virtual void OnBeginOpenDocument(CRhinoDoc& document, const wchar_t* file_name, BOOL merge, BOOL reference);
    virtual void OnEndOpenDocument(CRhinoDoc& document, const wchar_t* file_name, BOOL merge, BOOL reference);
    virtual void OnCloseDocument(CRhinoDoc& document);

private:
    bool m_registered = false;
    bool m_enabled = false;
};

// The platform's modal message box: MB_OK or MB_OKCANCEL, answering IDOK or IDCANCEL.
enum : unsigned { MB_OK = 0, MB_OKCANCEL = 1 };
enum : int { IDOK = 1, IDCANCEL = 2 };
ON_DECL int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned type);

// The fake host's view of what the loaded plug-in registered.
namespace rhino_standin {
// Answers MessageBoxW; without one every box answers IDOK.
ON_DECL std::function<int(HWND, const std::wstring&, const std::wstring&, unsigned)>& message_box();
ON_DECL CRhinoPlugIn* loaded_plug_in();
ON_DECL std::vector<CRhinoCommand*>& commands();
ON_DECL std::vector<CRhinoEventWatcher*>& watchers();
ON_DECL CWinApp* application_object();
// The document the host shows; the active view and the main window come from here.
ON_DECL void set_current_document(CRhinoDoc* document);
ON_DECL CRhinoDoc* current_document();
ON_DECL void set_exe_version(int version);
} // namespace rhino_standin
