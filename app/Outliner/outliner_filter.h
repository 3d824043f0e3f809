// The outliner's filter without the toolkit: sixteen node categories, found from the interfaces a node
// offers, a case-insensitive name filter, and the command ids of the filter menu, kept and reused.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "object_model/interfaces.h"

namespace dorevezuvi {

// The sixteen category names in menu order (sorted by code unit, "All Else" first).
const std::vector<std::string>& outliner_categories();

// The category of a node: the first of fifteen interfaces it offers, else "All Else".
std::string outliner_category_of(iface::i_unknown_t* node);

class outliner_filter_t {
public:
    outliner_filter_t();

    // Stores the lower-cased text; empty lets every name pass.
    void set_name_filter(const std::string& text);
    const std::string& name_filter() const { return name_filter_; }
    bool passes(const std::string& name, const std::string& category) const;
    bool passes(const std::string& name, iface::i_unknown_t* node) const { return passes(name, outliner_category_of(node)); }

    void select_all();
    void deselect_all();
    void toggle(const std::string& category);
    bool enabled(const std::string& category) const { return enabled_.count(category) != 0; }

    // The id of the menu's item number `position`: the kept ids in ascending order, new ones taken from
    // `new_id` when they run out, so every menu reuses the same ids for the same items.
    int menu_id(std::size_t position, const std::function<int()>& new_id);
    const std::set<int>& menu_ids() const { return menu_ids_; }

private:
    std::string name_filter_;
    std::set<std::string> enabled_;
    std::set<int> menu_ids_;
};

// Lower-cases ASCII letters; other bytes stay.
std::string lower_ascii(std::string text);

} // namespace dorevezuvi
