// A project's graph as sorted lines of text, for tests to compare two states of one project: one line per
// node of every graph, "node <path> <x> <y>" (the names of the containers above it and its own, joined by
// "/"), one per edge, "edge <path>:<point index> <path>:<point index>" from source to target, one per
// number or colour value node, "value <path> <value>" (a colour: its intensity, then red, green, blue);
// for a node of a kind the selection keys pick, "kind <path> instance|geometry|transform|material"; one
// per source feeding a plug, "plug <path>:<plug name> <- <source's name>" (the render core's own
// connections, which the graph's edges need not show), a source without a node of the graph (a value its
// node made for itself) named "(own)", and when that source is a yes-or-no value (a material's "visible"),
// "flag <path>:<plug name> on|off".
#pragma once

#include <string>
#include <vector>

#include "app/GraphEditor/interfaces.h"

namespace dorevezuvi {

std::vector<std::string> project_listing(const iface::iptr<GraphEditor::i_graph_t>& root);

} // namespace dorevezuvi
