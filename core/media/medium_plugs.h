// Plug information and default sources that several medium classes share.
#pragma once

#include "core/framework/node.h"

namespace quorvel {

// "ui-name" and "desc".
iface::any_map medium_plug_info(const char* ui_name, const char* desc);
// The "precedence" plug's information.
iface::any_map precedence_plug_info();
// The "density scale" plug's information: a log slider over [1e-6, 100] within [1e-6, 1e9].
iface::any_map density_scale_plug_info(const char* desc);
// The default source of a phase-function plug: a new IsotropicPhaseFunction.
iface::iptr<api::i_node1_t> default_phase_function();

} // namespace quorvel
