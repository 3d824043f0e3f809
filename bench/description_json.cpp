/*
 * Writes a property tree as one line of JSON by recursion, working out from each node's text and
 * keys the types that the tree does not store.
 */
#include "bench/description_json.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace quorvel::bench {

namespace {

bool is_number(const std::string& text)
{
    // strtod skips leading white space, so " 1" would otherwise pass as a number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also reads "nan", "inf" and hexadecimal, which JSON has not
    return end == text.c_str() + text.size() && std::isfinite(value) &&
           text.find_first_of("xXnNiI") == std::string::npos;
}

void write_string(std::ostream& out, const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    out << '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (u < 0x20)
            out << "\\u00" << hex[u >> 4] << hex[u & 15];
        else
            out << c;
    }
    out << '"';
}

void write_node(std::ostream& out, const boost::property_tree::ptree& node)
{
    if (node.empty()) {
        const std::string& value = node.data();
        // The text alone decides, so a string "12" comes out as the number 12.
        if (is_number(value) || value == "true" || value == "false")
            out << value;
        else
            write_string(out, value);
        return;
    }
    // Array elements have empty keys in the tree; a single named child makes the node an object.
    bool list = true;
    for (const auto& child : node)
        list = list && child.first.empty();
    out << (list ? '[' : '{');
    bool first = true;
    for (const auto& child : node) {
        if (!first)
            out << ',';
        first = false;
        if (!list) {
            write_string(out, child.first);
            out << ':';
        }
        write_node(out, child.second);
    }
    out << (list ? ']' : '}');
}

} // namespace

void write_description_json(std::ostream& out, const boost::property_tree::ptree& description)
{
    write_node(out, description);
    out << '\n';
}

} // namespace quorvel::bench
