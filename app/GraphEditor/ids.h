// The node-graph editor's interface and class ids. They are stored data and the contract with the
// application: the values never change.
#pragma once

#include "object_model/guid.h"

namespace GraphEditor {

using iface::operator""_guid;

namespace iids {
// the model
inline constexpr iface::guid_t i_shape_t = "{73C20508-67B7-4e56-867D-3F7FBAD66388}"_guid;
inline constexpr iface::guid_t i_drawable_t = "{03BAFB60-7DFA-46ee-B610-3D6ED02B982C}"_guid;
inline constexpr iface::guid_t i_pickable_t = "{3CB3EC4C-9F11-4d7a-BFF1-953C2D2DCB0E}"_guid;
inline constexpr iface::guid_t i_item_t = "{F51BD7E0-BD96-4639-A22C-1381C802E189}"_guid;
inline constexpr iface::guid_t i_node_t = "{04B0038B-B8ED-420b-A81A-396850A78185}"_guid;
inline constexpr iface::guid_t i_graph_t = "{0D060930-FC72-4226-B069-5ABD6BA5AC9F}"_guid;
inline constexpr iface::guid_t i_connection_point_t = "{15C42BB2-5FD4-4901-8EC5-41D832546F04}"_guid;
inline constexpr iface::guid_t i_edge_t = "{BC7081DF-9076-48b9-90B3-1081F2B45ABA}"_guid;
inline constexpr iface::guid_t i_rgba_color_t = "{C415ACF6-6B81-421c-BA8B-964D4CB69F71}"_guid;
// contexts, the manager and the editor's command
inline constexpr iface::guid_t i_draw_context_t = "{D249A478-0D9E-4c7a-8EE3-A56ED4A2A1B5}"_guid;
inline constexpr iface::guid_t i_pick_context_t = "{ED83BF43-C646-48ff-A453-E530E73E34F1}"_guid;
inline constexpr iface::guid_t i_traversal_context_t = "{89E861CA-B0F2-46eb-831F-D724DE56F2F6}"_guid;
inline constexpr iface::guid_t i_viewport_context_t = "{C429977D-526C-4406-84D7-69256C45F73A}"_guid;
inline constexpr iface::guid_t i_graph_manager_t = "{98231799-F90C-4a2d-82A4-DAC39623BF97}"_guid;
inline constexpr iface::guid_t i_command_t = "{A0F958D3-9698-40f1-83A6-A2BDDB4A4F18}"_guid;
// events
inline constexpr iface::guid_t i_event_t = "{B3D72BCC-82B2-4d84-9DC7-1CD03DE438BA}"_guid;
inline constexpr iface::guid_t i_refresh_event_t = "{88B2F5B8-44AA-4b1f-A097-F7261EFB2086}"_guid;
inline constexpr iface::guid_t i_delete_event_t = "{3E978E6E-DEBF-4aae-882C-A127404AFA61}"_guid;
inline constexpr iface::guid_t i_renamed_event_t = "{72ED8000-2A58-4fab-9355-F5B7ED4E384B}"_guid;
inline constexpr iface::guid_t i_focus_event_t = "{3CF1113D-3FD4-4E5B-B6EA-9F2632B7DAB7}"_guid;
inline constexpr iface::guid_t i_drop_nodes_on_graph_event_t = "{C79D34D3-001B-4215-993B-43152DE115B1}"_guid;
inline constexpr iface::guid_t i_begin_action_event_t = "{220AB8E0-7ED3-407a-B0EE-8F80211B69D9}"_guid;
inline constexpr iface::guid_t i_end_action_event_t = "{08405651-5ADF-4b85-9625-C3217C30943A}"_guid;
inline constexpr iface::guid_t i_cancel_action_event_t = "{439CDDE3-ABE9-488a-9F91-C16B835D35D2}"_guid;
inline constexpr iface::guid_t i_drag_nodes_event_t = "{AEEA52B8-045D-4223-84F3-5D00A6D39F1F}"_guid;
inline constexpr iface::guid_t i_selection_change_event_t = "{DED3D840-C763-4e35-8658-3E50A27F7482}"_guid;
inline constexpr iface::guid_t i_selection_changed_event_t = "{87416AC1-DA33-42a3-B454-F13D55D787A7}"_guid;
inline constexpr iface::guid_t i_move_nodes_event_t = "{D346CB41-B53D-49f3-8C5D-B8F097DB4DA0}"_guid;
inline constexpr iface::guid_t i_connect_event_t = "{A6828649-D9C3-4a87-B70B-DF3A8D46BDB0}"_guid;
inline constexpr iface::guid_t i_disconnect_event_t = "{97D0622D-B7CC-41c5-BC81-C0B62C2DA505}"_guid;
inline constexpr iface::guid_t i_connection_point_added_event_t = "{0577B563-C88E-421f-9EE6-F6FC7350ADCA}"_guid;
inline constexpr iface::guid_t i_connection_point_removed_event_t = "{21E2F67F-8691-45e6-A5F3-D029F17B23A9}"_guid;
inline constexpr iface::guid_t i_edge_added_event_t = "{197AF8A3-8A72-40ba-A420-31EF6EB16B5F}"_guid;
inline constexpr iface::guid_t i_edge_removed_event_t = "{518C95A1-1A8E-4a20-8962-0CFED9703224}"_guid;
inline constexpr iface::guid_t i_node_added_event_t = "{C3927687-0226-4834-AA12-923ACB8BC8A4}"_guid;
inline constexpr iface::guid_t i_node_removed_event_t = "{A949A6C1-0745-4487-9FB3-DA6F8AABA661}"_guid;
} // namespace iids

namespace clsids {
inline constexpr iface::guid_t graph_t = "{4F9B1010-106D-4556-B495-06F13D58B27E}"_guid;
inline constexpr iface::guid_t node_t = "{B2585A3D-EFB5-487c-923D-1333E4915A34}"_guid;
inline constexpr iface::guid_t connection_point_t = "{BC08B68D-7838-4de8-983E-B4B4652097BC}"_guid;
inline constexpr iface::guid_t edge_t = "{C867C0A9-70B6-490f-8402-CBB360B002AA}"_guid;
inline constexpr iface::guid_t rgba_color_t = "{410296ED-342F-46d4-A128-109DF282DEF5}"_guid;
} // namespace clsids

} // namespace GraphEditor
