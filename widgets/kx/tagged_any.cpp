// The tag table and the save and load hooks of boost::any.
#include "widgets/kx/tagged_any.h"

#include "widgets/kx/interpolation_curve.h"
#include "widgets/kx/text_codec.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeindex>
#include <unordered_map>

// Gives boost::any a binary form: a tag for the held type, then the value. One list of tags fills
// a table per archive kind. Saving goes from held type to tag through an index built over the
// output table, while loading goes from tag to wrapper in the input table. Wide text is turned
// into UTF-8 before saving, so the directions are not symmetric: a saved std::wstring loads as a
// std::string. Anys inside containers pass through save_any and load_any again, and a depth
// counter per thread bounds that recursion.
BOOST_CLASS_EXPORT_IMPLEMENT(kx::parameter_map)

namespace kx {
namespace {

using vec4f_float_pair = std::pair<math::vec4<float>, float>;

// The tags are part of the stored bytes, so renaming one makes earlier data fail in load_any. The
// visitor uses each wrapper only for its type. A new tag that begins with "wstring" also needs its
// own branch in narrowed, because save_any and stored_tag send such tags there.
template <class Archive, class Visit>
void for_each_tag(Visit&& visit)
{
    visit("bool", AnyWrapperSerializer<Archive, bool>());
    visit("float", AnyWrapperSerializer<Archive, float>());
    visit("double", AnyWrapperSerializer<Archive, double>());
    visit("int", AnyWrapperSerializer<Archive, std::int32_t>());
    visit("long", AnyWrapperSerializer<Archive, long>());
    visit("size_t", AnyWrapperSerializer<Archive, std::uint64_t>());
    visit("string", AnyWrapperSerializer<Archive, std::string>());
    visit("wstring", AnyWrapperSerializer<Archive, std::wstring>());
    visit("float_vector", AnyWrapperSerializer<Archive, std::vector<float>>());
    visit("float_vector_vector", AnyWrapperSerializer<Archive, std::vector<std::vector<float>>>());
    visit("int_vector", AnyWrapperSerializer<Archive, std::vector<std::int32_t>>());
    visit("long_vector", AnyWrapperSerializer<Archive, std::vector<long>>());
    visit("vec2i", AnyWrapperSerializer<Archive, math::vec2<int>>());
    visit("vec2f", AnyWrapperSerializer<Archive, math::vec2<float>>());
    visit("vec3f", AnyWrapperSerializer<Archive, math::vec3<float>>());
    visit("vec4f", AnyWrapperSerializer<Archive, math::vec4<float>>());
    visit("vec2d", AnyWrapperSerializer<Archive, math::vec2<double>>());
    visit("vec2d_vector", AnyWrapperSerializer<Archive, std::vector<math::vec2<double>>>());
    visit("vec3d", AnyWrapperSerializer<Archive, math::vec3<double>>());
    visit("vec4d", AnyWrapperSerializer<Archive, math::vec4<double>>());
    visit("vec4f_float_pair", AnyWrapperSerializer<Archive, vec4f_float_pair>());
    visit("parameter_map_vector", AnyWrapperSerializer<Archive, std::vector<parameter_map>>());
    visit("parameter_map", AnyWrapperSerializer<Archive, parameter_map>());
    visit("string_string_pair_vector", AnyWrapperSerializer<Archive, std::vector<std::pair<std::string, std::string>>>());
    visit("wstring_string_pair_vector", AnyWrapperSerializer<Archive, std::vector<std::pair<std::wstring, std::string>>>());
    visit("wstring_wstring_pair_vector",
          AnyWrapperSerializer<Archive, std::vector<std::pair<std::wstring, std::wstring>>>());
    visit("string_string_pair_vector", AnyWrapperSerializer<Archive, std::vector<std::pair<std::string, std::string>>>());
    visit("wstring_vector", AnyWrapperSerializer<Archive, std::vector<std::wstring>>());
    visit("string_vector", AnyWrapperSerializer<Archive, std::vector<std::string>>());
    visit("double_vector", AnyWrapperSerializer<Archive, std::vector<double>>());
    visit("double_vector_vector", AnyWrapperSerializer<Archive, std::vector<std::vector<double>>>());
    visit("string_float_pair", AnyWrapperSerializer<Archive, std::pair<std::string, float>>());
    visit("wstring_float_pair", AnyWrapperSerializer<Archive, std::pair<std::wstring, float>>());
    visit("string_any_pair_vector", AnyWrapperSerializer<Archive, std::vector<std::pair<std::wstring, boost::any>>>());
    visit("any_vector", AnyWrapperSerializer<Archive, std::vector<boost::any>>());
    visit("interpolation_curve_builder_d", AnyWrapperSerializer<Archive, numeric::InterpolationCurveBuilder<double>>());
    visit("int_int_map", AnyWrapperSerializer<Archive, std::map<std::int32_t, std::int32_t>>());
}

// Saving looks the held type up here: the first tag in key order holding that type, as a walk of the table
// would find it.
using tag_by_type_map = std::unordered_map<std::type_index, std::pair<std::string, AnyWrapperSerializerBase<boost::archive::binary_oarchive>*>>;

const tag_by_type_map& tags_by_type()
{
    static const tag_by_type_map map = [] {
        tag_by_type_map result;
        // emplace keeps an entry that is already present, which makes the first tag in key order
        // win. The raw wrapper pointers stay valid because the registry table owns them and does
        // not change once built.
        for (const auto& [tag, wrapper] : AnySerializerRegistry<boost::archive::binary_oarchive>::table())
            result.emplace(std::type_index(wrapper->sample.type()), std::make_pair(tag, wrapper.get()));
        return result;
    }();
    return map;
}

std::string readable_type(const std::type_info& type)
{
    // __cxa_demangle returns a malloc'ed buffer, so the text is copied before it is freed. On
    // failure the raw type name is used, and free accepts the null pointer.
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type.name();
    std::free(readable);
    return name;
}

thread_local int any_depth = 0;

struct depth_guard {
    depth_guard()
    {
        if (++any_depth > max_any_depth) {
            // A constructor that throws gets no destructor call, so the count is taken back here.
            // Otherwise each refused value would leave this thread's count one too high.
            --any_depth;
            throw std::runtime_error("Stored values nest deeper than " + std::to_string(max_any_depth) + " levels");
        }
    }
    ~depth_guard() { --any_depth; }
};

std::string narrow(const std::wstring& text) { return wide_to_utf8(up_to_nul(text)); }

// The narrow counterpart of a value whose tag begins with "wstring".
boost::any narrowed(const std::string& tag, const boost::any& value)
{
    if (tag == "wstring")
        return narrow(boost::any_cast<const std::wstring&>(value));
    if (tag == "wstring_string_pair_vector") {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& [first, second] : boost::any_cast<const std::vector<std::pair<std::wstring, std::string>>&>(value))
            result.emplace_back(narrow(first), second);
        return result;
    }
    if (tag == "wstring_wstring_pair_vector") {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& [first, second] : boost::any_cast<const std::vector<std::pair<std::wstring, std::wstring>>&>(value))
            result.emplace_back(narrow(first), narrow(second));
        return result;
    }
    if (tag == "wstring_vector") {
        std::vector<std::string> result;
        for (const auto& text : boost::any_cast<const std::vector<std::wstring>&>(value))
            result.push_back(narrow(text));
        return result;
    }
    // Only "wstring_float_pair" is left at this point; for another held type any_cast would throw
    // boost::bad_any_cast.
    const auto& pair = boost::any_cast<const std::pair<std::wstring, float>&>(value);
    return std::make_pair(narrow(pair.first), pair.second);
}

} // namespace

template <class Archive>
const typename AnySerializerRegistry<Archive>::table_type& AnySerializerRegistry<Archive>::table()
{
    static const std::shared_ptr<table_type> built = [] {
        auto result = std::make_shared<table_type>();
        for_each_tag<Archive>([&](const char* tag, auto prototype) {
            using wrapper = decltype(prototype);
            (*result)[tag] = boost::shared_ptr<AnyWrapperSerializerBase<Archive>>(new wrapper());
        });
        return result;
    }();
    return *built;
}

// The body of table is in this source file, so other sources can link only against the archive
// kinds instantiated here.
template struct AnySerializerRegistry<boost::archive::binary_oarchive>;
template struct AnySerializerRegistry<boost::archive::binary_iarchive>;

std::string stored_tag(const boost::any& value)
{
    if (value.empty())
        return "empty";
    const auto& map = tags_by_type();
    auto found = map.find(std::type_index(value.type()));
    if (found == map.end())
        return std::string();
    const std::string& tag = found->second.first;
    // Converts the value and asks again: a wide pair list goes from wstring_wstring_pair_vector to
    // string_string_pair_vector. The recursion ends there, since no narrowed type has a tag
    // beginning with "wstring". Only the outer type counts, so a map holding an unsupported value
    // still gives parameter_map although saving it throws.
    if (tag.compare(0, 7, "wstring") == 0)
        return stored_tag(narrowed(tag, value));
    return tag;
}

void save_any(boost::archive::binary_oarchive& archive, const boost::any& value)
{
    depth_guard depth;
    if (value.empty()) {
        kx::archive::save_string(archive, "empty");
        return;
    }
    // most values repeat the type of the value before: compare the type's identity first
    thread_local const std::type_info* last_type = nullptr;
    thread_local const std::pair<std::string, AnyWrapperSerializerBase<boost::archive::binary_oarchive>*>* last_entry = nullptr;
    const std::type_info& type = value.type();
    // Both cached pointers change together and only after a successful lookup, so a match means
    // last_entry is set. A type_info for the same type at another address merely misses here and
    // is then found by type_index.
    if (&type != last_type) {
        const auto& map = tags_by_type();
        auto found = map.find(std::type_index(type));
        if (found == map.end())
            throw std::runtime_error("No stored form for a value of type " + readable_type(type));
        last_type = &type;
        last_entry = &found->second;
    }
    // These names refer to the index entry, not to last_entry, so nested save_any calls may move
    // last_entry on while tag and wrapper still belong to this value.
    const auto& [tag, wrapper] = *last_entry;
    // The inner call writes both tag and value, and counts as one more depth level.
    if (tag.compare(0, 7, "wstring") == 0) {
        save_any(archive, narrowed(tag, value));
        return;
    }
    kx::archive::save_string(archive, tag);
    // The wrapper dereferences any_cast<T>(&value), which is null for a different type; finding
    // the wrapper by the held type rules that out.
    wrapper->serialize_value(archive, const_cast<boost::any&>(value));
}

// The wrapper assigns value only after reading it completely, so a throw leaves the old one in
// place. Tags beginning with "wstring" are not written by save_any but are accepted here and give
// wide values.
void load_any(boost::archive::binary_iarchive& archive, boost::any& value)
{
    depth_guard depth;
    std::string tag;
    kx::archive::load_string(archive, tag);
    // Leaves value as it was: loading a stored empty any over an int 5 keeps the 5.
    if (tag == "empty")
        return;
    const auto& table = AnySerializerRegistry<boost::archive::binary_iarchive>::table();
    auto found = table.find(tag);
    if (found == table.end())
        throw std::runtime_error("Unknown stored value type \"" + tag.substr(0, 64) + "\"");
    found->second->load_value(archive, value);
}

} // namespace kx
