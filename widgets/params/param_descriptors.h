// Parameter descriptors without the toolkit: the descriptor-list view, nested lists and the registry,
// alternatives grouped by "bind" and chosen against a value map, defaults, equality of values and value
// maps under their descriptors, choices, type labels and the text conversions every text key accepts.
#pragma once

#include <boost/any.hpp>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace OstrandWidgets {

using parameter_map = std::map<std::string, boost::any>;
using descriptor_vector = std::vector<parameter_map>;
using any_vector = std::vector<boost::any>;
using choice_list = std::vector<std::pair<std::wstring, std::string>>;
using descriptor_registry_t = std::map<std::string, std::map<std::string, descriptor_vector>>;

// UTF-8 <-> wide text up to the first NUL; bad bytes become U+FFFD.
std::wstring utf8_to_wide(const std::string& text);
std::wstring utf8_to_wide(const char* text);
std::string wide_to_utf8(const std::wstring& text);
std::string wide_to_utf8(const wchar_t* text);

// A read-only view of a descriptor list stored as a vector of maps or a vector of anys holding maps.
class DescriptorList {
public:
    DescriptorList() = default;
    explicit DescriptorList(const descriptor_vector* maps) : maps_(maps) {}
    explicit DescriptorList(const any_vector* anys) : anys_(anys) {}
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // An element that holds no parameter map reads as an empty map.
    const parameter_map& operator[](std::size_t index) const;
    // The element's map, or null when the element holds no parameter map (an empty map is one).
    const parameter_map* map_at(std::size_t index) const;
    // The stored vector the view reads (null for an empty view): lists already being walked are told apart by it.
    const void* identity() const { return maps_ ? static_cast<const void*>(maps_) : static_cast<const void*>(anys_); }

private:
    const descriptor_vector* maps_ = nullptr;
    const any_vector* anys_ = nullptr;
};

DescriptorList descriptor_list_from_key(const std::string& key, const parameter_map& map);
DescriptorList descriptor_list_from_value(const boost::any& value);
void collect_parameter_maps(const any_vector& values, std::vector<const parameter_map*>& maps);

// Process-wide named descriptor lists that "parameter_map_ref" names; the library only reads it.
descriptor_registry_t& descriptor_registry();

DescriptorList nested_descriptors(const parameter_map& descriptor, bool* found = nullptr);
bool is_map_type(const std::string& type);

void group_descriptors_by_bind(const DescriptorList& list, std::vector<std::vector<std::size_t>>& groups);
std::size_t select_descriptor(const DescriptorList& list, const std::vector<std::size_t>& group, const parameter_map& values);
void select_descriptors(const DescriptorList& list, const std::vector<std::vector<std::size_t>>& groups,
                        const parameter_map& values, std::vector<std::size_t>& chosen);

bool apply_default(parameter_map& values, const parameter_map& descriptor, bool keep_existing,
                   const std::set<std::string>& alternative_names, bool recurse);
bool apply_defaults(parameter_map& values, const DescriptorList& list, bool keep_existing, bool recurse);

bool values_equal(const boost::any& a, const boost::any& b, const parameter_map& descriptor);
// With `numbered`, an entry belongs to a descriptor when its key is the bind or the bind, a blank and a
// number from 1; every such key of either map is compared.
bool maps_equal(const parameter_map& a, const parameter_map& b, const DescriptorList& list, bool numbered);

// Fits the given values to a list (every alternative, in list order) into the cleared target: keys no
// descriptor binds are dropped, a nested map is refilled from its nested list and named after the
// alternative that claimed it; a multi-map's entries are fitted by every nested descriptor they belong to.
void fit_values(parameter_map& target, const parameter_map& given, const DescriptorList& list);

void read_choices(const parameter_map& descriptor, choice_list& choices);
void type_label(std::string& type);

// Nested lists are walked at most this deep; a list already being walked reads as empty, so a registry
// entry that names itself ends.
constexpr int max_descriptor_depth = 64;

// Marks a list as being walked on this thread while it lives; list() is empty when walking it would
// recurse without end (the list is already on the walk, or the walk is too deep).
class nested_list_walk {
public:
    explicit nested_list_walk(const DescriptorList& list);
    ~nested_list_walk();
    nested_list_walk(const nested_list_walk&) = delete;
    nested_list_walk& operator=(const nested_list_walk&) = delete;
    DescriptorList list() const { return refused_ ? DescriptorList() : list_; }

private:
    DescriptorList list_;
    bool refused_ = false;
};

} // namespace OstrandWidgets
