// Light-path label lists: the list syntax of the output nodes' expression plugs.
#include "core/renderer/label_list.h"

#include <algorithm>

namespace quorvel {

std::set<std::string> parse_label_list(const std::string& text, bool& negated)
{
    std::string copy = text;
    const std::size_t mark = copy.find('!');
    negated = mark != std::string::npos;
    if (negated)
        copy.erase(mark, 1);

    std::set<std::string> items;
    std::size_t start = 0;
    while (start <= copy.size()) {
        const std::size_t end = std::min(copy.find_first_of(",;", start), copy.size());
        if (end > start) {
            std::size_t first = start, last = end;
            // spaces only: tabs and other white space belong to the expression
            while (first < last && copy[first] == ' ')
                ++first;
            while (last > first && copy[last - 1] == ' ')
                --last;
            items.insert(copy.substr(first, last - first));
        }
        start = end + 1;
    }
    return items;
}

} // namespace quorvel
