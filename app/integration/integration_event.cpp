// The integration event's class information and its four types, registered in this order.
#include "app/integration/integration_event.h"

namespace dorevezuvi {

wxIMPLEMENT_DYNAMIC_CLASS(wxIntegrationEvent, wxNotifyEvent);

wxDEFINE_EVENT(wxEVT_INTEGRATION_PROJECT, wxIntegrationEvent);
wxDEFINE_EVENT(wxEVT_INTEGRATION_SCENE, wxIntegrationEvent);
wxDEFINE_EVENT(wxEVT_INTEGRATION_ZOOM, wxIntegrationEvent);
wxDEFINE_EVENT(wxEVT_INTEGRATION_CLOSE, wxIntegrationEvent);

} // namespace dorevezuvi
