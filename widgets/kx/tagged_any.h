// boost::any in binary archives: a tag naming the held type, then the value. One registry per archive kind
// maps each tag to a wrapper that reads or writes values of exactly that type.
#pragma once

#include "widgets/kx/archive_forms.h"

#include <boost/any.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <string>

namespace kx {

// The shared map of loosely typed values (UTF-8 keys).
using parameter_map = std::map<std::string, boost::any>;

// Anys nest through maps and vectors; deeper values than this are refused on save and on load.
constexpr int max_any_depth = 256;

template <class Archive>
class AnyWrapperSerializerBase {
public:
    virtual ~AnyWrapperSerializerBase() = default;
    virtual void serialize_value(Archive& archive, boost::any& value) = 0;
    virtual void load_value(Archive& archive, boost::any& value) = 0;
    boost::any sample;
};

template <class Archive, class T>
class AnyWrapperSerializer : public AnyWrapperSerializerBase<Archive> {
public:
    AnyWrapperSerializer() { this->sample = T(); }
    void serialize_value(Archive& archive, boost::any& value) override
    {
        kx::archive::item(archive, *boost::any_cast<T>(&value));
    }
    void load_value(Archive& archive, boost::any& value) override
    {
        T loaded{};
        kx::archive::item(archive, loaded);
        value = std::move(loaded);
    }
};

template <class Archive>
struct AnySerializerRegistry {
    using table_type = std::map<std::string, boost::shared_ptr<AnyWrapperSerializerBase<Archive>>>;
    // Built on first call (user-interface thread), kept until the process ends.
    static const table_type& table();
};

// Saving throws std::runtime_error naming a held type that no tag covers; loading throws on a tag that the
// registry does not hold and on anys nested deeper than max_any_depth.
void save_any(boost::archive::binary_oarchive& archive, const boost::any& value);
void load_any(boost::archive::binary_iarchive& archive, boost::any& value);

// The tag a value would be stored under ("empty" for an empty any), or an empty string when none covers it.
std::string stored_tag(const boost::any& value);

} // namespace kx

namespace boost {
namespace serialization {

template <class Archive>
void save(Archive& archive, const boost::any& value, const unsigned int)
{
    kx::save_any(archive, value);
}
template <class Archive>
void load(Archive& archive, boost::any& value, const unsigned int)
{
    kx::load_any(archive, value);
}
template <class Archive>
void serialize(Archive& archive, boost::any& value, const unsigned int version)
{
    split_free(archive, value, version);
}

} // namespace serialization
} // namespace boost

// The parameter map's export key names it where it is stored through a pointer. Exporting makes pointer
// serializers exist, which would switch the default tracking on for every map: one map object written twice
// (a variable refilled per row) would then be stored once and read back empty. Maps are values, never tracked.
BOOST_CLASS_EXPORT_KEY2(kx::parameter_map, "kx_parameter_map_t")
BOOST_CLASS_TRACKING(kx::parameter_map, boost::serialization::track_never)
