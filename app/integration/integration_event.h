// The event by which the host link's listener hands a request to the main window: a received project, a
// received scene, a request to frame the scene, or the plug-in's request to close. It owns what it carries.
#pragma once

#include <string>

#include <wx/event.h>

#include "app/integration/host_objects.h"

namespace dorevezuvi {

class wxIntegrationEvent : public wxNotifyEvent {
public:
    explicit wxIntegrationEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxNotifyEvent(type, id) {}
    wxEvent* Clone() const override { return new wxIntegrationEvent(*this); }

    // scene events: the root of the received scene (null when it could not be read). A handler that does
    // not take the scene vetoes the event and says why here; the plug-in is told it was not taken.
    iface::iptr<QuorvelIntegration::i_model_object_t> model_object;
    std::string refusal;
    // project events: the received or default host project
    iface::iptr<GraphEditor::i_graph_t> project_root;
    iface::iptr<GraphEditor::i_node_t> host_mesh_node;
    material_number_map_t material_numbers;
    camera_node_map_t camera_nodes;

private:
    wxDECLARE_DYNAMIC_CLASS(wxIntegrationEvent);
};

wxDECLARE_EVENT(wxEVT_INTEGRATION_PROJECT, wxIntegrationEvent);
wxDECLARE_EVENT(wxEVT_INTEGRATION_SCENE, wxIntegrationEvent);
wxDECLARE_EVENT(wxEVT_INTEGRATION_ZOOM, wxIntegrationEvent);
wxDECLARE_EVENT(wxEVT_INTEGRATION_CLOSE, wxIntegrationEvent);

} // namespace dorevezuvi
