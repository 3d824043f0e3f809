// A scene description written back as JSON that other programs read: numbers as numbers and lists as
// lists (the property tree's own writer quotes every value and writes lists as objects of empty keys).
#pragma once

#include <ostream>

#include <boost/property_tree/ptree.hpp>

namespace quorvel::bench {

// A leaf whose whole text reads as a finite number is written bare, "true" and "false" as booleans, any
// other leaf as a string; a node whose children all have empty keys is a list.
void write_description_json(std::ostream& out, const boost::property_tree::ptree& description);

} // namespace quorvel::bench
