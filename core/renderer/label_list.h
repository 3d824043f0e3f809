// The list text of a light-path-expression output: expressions separated by "," or ";", trimmed of
// spaces, and a negation mark "!" that inverts the output's pixels.
#pragma once

#include <set>
#include <string>

namespace quorvel {

// The set of the list's expressions in ascending byte order; `negated` := whether the text held a "!".
// Only the first "!" is the mark; any later one stays part of its expression. Never fails: texts that are
// no valid expression are kept and reported when the render adds them as rules.
std::set<std::string> parse_label_list(const std::string& text, bool& negated);

} // namespace quorvel
