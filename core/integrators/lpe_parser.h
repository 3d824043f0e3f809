// The light-path-expression parser: expression text to a tree of vertex patterns, sequences,
// alternatives and repeats, over the interned light-path symbols.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/integrators/lpe_symbol.h"

namespace quorvel {

// The symbols one position admits. A negated set admits every symbol but the listed ones and the stop
// symbol, so that it never runs past the end of a vertex.
struct lpe_symbol_set_t {
    bool negated = false;
    std::vector<lpe_symbol_t> symbols;

    bool admits(lpe_symbol_t symbol) const;
};

struct lpe_node_t {
    enum kind_t { vertex, sequence, alternative, repeat };
    kind_t kind = vertex;

    // vertex: the spelled positions, then any run of `tail` symbols (one of them `required` when that is
    // set), then the stop symbol
    std::vector<lpe_symbol_set_t> positions;
    lpe_symbol_set_t tail{true, {}};
    bool has_required = false;
    lpe_symbol_t required;

    // sequence and alternative: the parts; repeat: one part taken `min` to `max` times (-1: unbounded)
    std::vector<std::unique_ptr<lpe_node_t>> children;
    int min = 0;
    int max = -1;
};

struct lpe_parse_result_t {
    std::unique_ptr<lpe_node_t> tree; // null on error
    std::string error;                // the message, written to follow "Parse error" directly
    int position = 0;                 // the offset of the character at which parsing stopped
};

// Limits that keep a hostile expression from exhausting the stack or the automaton's memory.
constexpr int lpe_max_nesting = 64;
constexpr int lpe_max_repeat = 64;
constexpr long lpe_max_vertices = 4096; // vertex patterns once counted repeats are spelled out

lpe_parse_result_t lpe_parse(const char* text);

// The one line that reports a failed parse: "[pathexp] Parse error", the message, " at char " and the
// position.
std::string lpe_parse_error_line(const lpe_parse_result_t& failed);

} // namespace quorvel
