// The application's own interface ids. They are never stored; every module shares these constants.
#pragma once

#include "object_model/guid.h"

namespace dorevezuvi {

using iface::operator""_guid;

namespace iids {
inline constexpr iface::guid_t i_quorvel_plug_connection_point_t = "{B7630602-DEE7-486b-AD68-75915EE1CDEC}"_guid;
// an id of our own: no other interface or class of the system uses it
inline constexpr iface::guid_t i_quorvel_node_connection_point_t = "{3F1A5C2E-8B47-4D19-9E26-C05B7A1D4E83}"_guid;
inline constexpr iface::guid_t i_quorvel_node_t = "{85A7F964-A0D6-4747-AC10-9615E3863A88}"_guid;
inline constexpr iface::guid_t i_event_t = "{D653849B-6303-45a7-8E6E-BA9BFA764AD8}"_guid;
inline constexpr iface::guid_t i_command_t = "{D061C970-BE6E-40ad-A009-706A371C231B}"_guid;
inline constexpr iface::guid_t i_renderer_status_change_event_t = "{D14FDB5E-B794-448f-9185-8D22EDED5525}"_guid;
inline constexpr iface::guid_t i_file_opened_event_t = "{C9C58BF0-5E46-4eef-8E79-297F29AE415B}"_guid;
inline constexpr iface::guid_t i_file_new_event_t = "{D0B863E1-B51D-4147-A6EE-614336C947C2}"_guid;
inline constexpr iface::guid_t i_qv_node_changed_event_t = "{205F6F0B-73AD-4d8d-8559-1FCCF019BD31}"_guid;
inline constexpr iface::guid_t i_drag_image_event_t = "{47ED09DC-7CF9-4068-B544-03751634B0C4}"_guid;
} // namespace iids

namespace clsids {
inline constexpr iface::guid_t quorvel_node_t = "{D61B8808-A5F8-47f0-8439-F1001E6A07E5}"_guid;
inline constexpr iface::guid_t quorvel_plug_connection_point_t = "{84C696D7-72BD-424e-BF47-B60225D54C41}"_guid;
inline constexpr iface::guid_t quorvel_node_connection_point_t = "{7088070E-B5F7-4ae7-A6BB-35D914FCDAA6}"_guid;
} // namespace clsids

} // namespace dorevezuvi
