// The property map: an ordered map from text keys to values of any copyable type.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <boost/any.hpp>

namespace iface {

using any_map = std::map<std::string, boost::any>;

struct key_not_found : std::runtime_error {
    explicit key_not_found(const std::string& key) : std::runtime_error("key not found in any_map: " + key) {}
};

struct unknown_type : std::runtime_error {
    unknown_type() : std::runtime_error("unknown type in the any_map") {}
};

// Reads the value under `key` with exactly the type T (a reference type refers into the map).
// Throws key_not_found for a missing key and boost::bad_any_cast for a value of another type.
template <class T>
T any_map_get(const any_map& map, const std::string& key)
{
    using value_t = std::remove_cv_t<std::remove_reference_t<T>>;
    auto it = map.find(key);
    if (it == map.end())
        throw key_not_found(key);
    return boost::any_cast<const value_t&>(it->second);
}

template <class T>
T any_map_get(any_map& map, const std::string& key)
{
    using value_t = std::remove_cv_t<std::remove_reference_t<T>>;
    auto it = map.find(key);
    if (it == map.end())
        throw key_not_found(key);
    if constexpr (std::is_reference<T>::value && !std::is_const<std::remove_reference_t<T>>::value)
        return boost::any_cast<value_t&>(it->second);
    else
        return boost::any_cast<const value_t&>(it->second);
}

} // namespace iface

using iface::any_map;
using iface::any_map_get;
