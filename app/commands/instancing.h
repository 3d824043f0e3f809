// Copies of a surface instance laid out on a three-dimensional grid, each with a transform of its own
// (placed, jittered and parented like the source's) and wired like the source, returned as one group.
#pragma once

#include <array>
#include <vector>

#include "app/commands/commands.h"
#include "app/commands/connections.h"

namespace dorevezuvi {

// The instance dialog's values.
struct instance_grid_t {
    std::array<std::int32_t, 3> count{{1, 1, 1}};      // "Num Instances:"
    std::array<double, 3> translation{{0, 0, 0}};      // "Translation:"
    std::array<double, 3> translation_delta{{0, 0, 0}}; // "Translation Delta:"
    std::array<double, 3> translation_variance{{0, 0, 0}}; // "Translation Variance:"
    std::array<double, 3> rotation{{0, 0, 0}};          // "Rotation:"
    std::array<double, 3> rotation_variance{{0, 0, 0}}; // "Rotation Variance:"
    std::array<double, 3> scale{{1, 1, 1}};             // "Scale:"
    double scale_variance = 0;                          // "Scale Variance:", one value for all axes
};

// The most copies one call makes: every copy is two nodes and a few connections.
constexpr std::int64_t max_surface_instances = 1 << 20;

// Makes the copies and their transforms (their values set, their plugs made as the source's geometry
// makes them) and returns the group that adds them and wires them; `created` receives each copy. Counts
// below 1 give an empty group; a product of counts above `max_surface_instances` is refused with
// std::invalid_argument before anything is made.
void create_surface_instances(iface::iptr<iface::i_command_t>& command, command_host_t* controller,
                              const iface::iptr<GraphEditor::i_node_t>& source, const instance_grid_t& grid,
                              std::vector<iface::iptr<GraphEditor::i_node_t>>& created);

} // namespace dorevezuvi
