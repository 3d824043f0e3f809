// Typed lookups and value guards.
#include "widgets/params/param_lookups.h"

#include <cmath>
#include <limits>

namespace OstrandWidgets {
namespace {

const boost::any* find_value(const char* key, const parameter_map& map)
{
    if (!key)
        return nullptr;
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

template <class T>
bool copy_exact(const char* key, const parameter_map& map, T& out)
{
    const boost::any* value = find_value(key, map);
    const T* held = value ? boost::any_cast<T>(value) : nullptr;
    if (!held)
        return false;
    out = *held;
    return true;
}

// The arithmetic types a numeric lookup accepts, in the order they are tried.
template <class Visit>
bool visit_number(const boost::any& value, Visit&& visit)
{
#define QUORVEL_TRY_NUMBER(type)                             \
    if (const auto* held = boost::any_cast<type>(&value)) { \
        visit(*held);                                        \
        return true;                                         \
    }
    QUORVEL_TRY_NUMBER(float)
    QUORVEL_TRY_NUMBER(double)
    QUORVEL_TRY_NUMBER(int)
    QUORVEL_TRY_NUMBER(unsigned long)
    QUORVEL_TRY_NUMBER(unsigned int)
    QUORVEL_TRY_NUMBER(long)
    QUORVEL_TRY_NUMBER(short)
    QUORVEL_TRY_NUMBER(unsigned short)
    QUORVEL_TRY_NUMBER(char)
    QUORVEL_TRY_NUMBER(unsigned char)
    QUORVEL_TRY_NUMBER(long double)
    QUORVEL_TRY_NUMBER(bool)
#undef QUORVEL_TRY_NUMBER
    return false;
}

template <class T>
int to_int(T value)
{
    if constexpr (std::is_floating_point<T>::value) {
        if (std::isnan(value))
            return 0;
        if (value >= T(std::numeric_limits<int>::max()))
            return std::numeric_limits<int>::max();
        if (value <= T(std::numeric_limits<int>::min()))
            return std::numeric_limits<int>::min();
        return int(value);
    } else {
        return int(static_cast<unsigned int>(value)); // integers: the low 32 bits, as stored
    }
}

template <class T, class Lookup>
void guard(boost::any& value, const parameter_map& descriptor, T fallback, Lookup lookup)
{
    if (!value.empty() && value.type() == typeid(T))
        return;
    lookup("default", descriptor, fallback);
    value = fallback;
}

} // namespace

bool get_param_string(const char* key, const parameter_map& map, std::wstring& out)
{
    const boost::any* value = find_value(key, map);
    if (!value)
        return false;
    if (const auto* narrow = boost::any_cast<std::string>(value)) {
        out = utf8_to_wide(*narrow);
        return true;
    }
    if (const auto* wide = boost::any_cast<std::wstring>(value)) {
        out = *wide;
        return true;
    }
    return false;
}

bool get_param_narrow_string(const char* key, const parameter_map& map, std::string& out)
{
    const boost::any* value = find_value(key, map);
    if (!value)
        return false;
    if (const auto* narrow = boost::any_cast<std::string>(value)) {
        out = *narrow;
        return true;
    }
    if (const auto* wide = boost::any_cast<std::wstring>(value)) {
        out = wide_to_utf8(*wide);
        return true;
    }
    return false;
}

std::string param_narrow_string(const char* key, const parameter_map& map)
{
    std::string text;
    get_param_narrow_string(key, map, text);
    return text;
}

bool get_param_bool(const char* key, const parameter_map& map, bool& out)
{
    const boost::any* value = find_value(key, map);
    return value && visit_number(*value, [&](auto number) { out = number != 0; });
}

bool any_to_bool(const boost::any& value, bool& out)
{
    return visit_number(value, [&](auto number) { out = number != 0; });
}

bool any_to_number(const boost::any& value, float& out)
{
    return visit_number(value, [&](auto number) { out = static_cast<float>(number); });
}

bool get_param_float(const char* key, const parameter_map& map, float& out)
{
    const boost::any* value = find_value(key, map);
    return value && visit_number(*value, [&](auto number) { out = static_cast<float>(number); });
}

bool get_param_double(const char* key, const parameter_map& map, double& out)
{
    const boost::any* value = find_value(key, map);
    return value && visit_number(*value, [&](auto number) { out = static_cast<double>(number); });
}

bool get_param_int(const char* key, const parameter_map& map, int& out)
{
    const boost::any* value = find_value(key, map);
    return value && visit_number(*value, [&](auto number) { out = to_int(number); });
}

bool get_param_vec2f(const char* key, const parameter_map& map, kx::math::vec2<float>& out) { return copy_exact(key, map, out); }
bool get_param_vec3f(const char* key, const parameter_map& map, kx::math::vec3<float>& out) { return copy_exact(key, map, out); }
bool get_param_vec4f(const char* key, const parameter_map& map, kx::math::vec4<float>& out) { return copy_exact(key, map, out); }
bool get_param_vec2i(const char* key, const parameter_map& map, kx::math::vec2<int>& out) { return copy_exact(key, map, out); }
bool get_param_map(const char* key, const parameter_map& map, parameter_map& out) { return copy_exact(key, map, out); }
bool get_param_map_vector(const char* key, const parameter_map& map, descriptor_vector& out) { return copy_exact(key, map, out); }
bool get_param_any_vector(const char* key, const parameter_map& map, any_vector& out) { return copy_exact(key, map, out); }
bool get_param_spectrum(const char* key, const parameter_map& map, QorvIrregularSpectrum& out) { return copy_exact(key, map, out); }
bool get_param_bmp_image(const char* key, const parameter_map& map, kx::image::bmp_image& out)
{
    return copy_exact(key, map, out);
}
bool get_param_wstring_vector(const char* key, const parameter_map& map, std::vector<std::wstring>& out)
{
    return copy_exact(key, map, out);
}

bool get_param_string_pair_map(const char* key, const parameter_map& map,
                                std::map<std::string, std::pair<std::string, std::string>>& out)
{
    return copy_exact(key, map, out);
}

void param_map_set_string(const char* key, parameter_map& map, const std::string& text) { map[key] = text; }

void ensure_float_value(boost::any& value, const parameter_map& descriptor, float fallback) { guard(value, descriptor, fallback, get_param_float); }
void ensure_double_value(boost::any& value, const parameter_map& descriptor, double fallback) { guard(value, descriptor, fallback, get_param_double); }
void ensure_int_value(boost::any& value, const parameter_map& descriptor, int fallback) { guard(value, descriptor, fallback, get_param_int); }
void ensure_bool_value(boost::any& value, const parameter_map& descriptor, bool fallback) { guard(value, descriptor, fallback, get_param_bool); }
void ensure_vec2f_value(boost::any& value, const parameter_map& descriptor, kx::math::vec2<float> fallback) { guard(value, descriptor, fallback, get_param_vec2f); }
void ensure_vec3f_value(boost::any& value, const parameter_map& descriptor, kx::math::vec3<float> fallback) { guard(value, descriptor, fallback, get_param_vec3f); }
void ensure_vec4f_value(boost::any& value, const parameter_map& descriptor, kx::math::vec4<float> fallback) { guard(value, descriptor, fallback, get_param_vec4f); }

void ensure_string_value(boost::any& value, const parameter_map& descriptor)
{
    if (boost::any_cast<std::string>(&value) || boost::any_cast<std::wstring>(&value))
        return;
    std::wstring fallback;
    get_param_string("default", descriptor, fallback);
    value = fallback;
}

void ensure_narrow_string_value(boost::any& value, const parameter_map& descriptor)
{
    if (boost::any_cast<std::string>(&value))
        return;
    value = param_narrow_string("default", descriptor);
}

void ensure_wide_string_value(boost::any& value, const parameter_map& descriptor)
{
    if (boost::any_cast<std::wstring>(&value))
        return;
    std::wstring fallback;
    get_param_string("default", descriptor, fallback);
    value = fallback;
}

bool get_param_string_vector(const char* key, const parameter_map& map, std::vector<std::string>& out)
{
    auto found = map.find(key);
    if (found == map.end())
        return false;
    const auto* list = boost::any_cast<std::vector<std::string>>(&found->second);
    if (!list)
        return false;
    out = *list;
    return true;
}

void ensure_string_list_value(boost::any& value, const parameter_map& descriptor)
{
    if (const auto* wide = boost::any_cast<std::vector<std::wstring>>(&value)) {
        std::vector<std::string> narrow;
        narrow.reserve(wide->size());
        for (const std::wstring& text : *wide)
            narrow.push_back(wide_to_utf8(text));
        value = std::move(narrow);
        return;
    }
    if (boost::any_cast<std::vector<std::string>>(&value))
        return;
    std::vector<std::string> fallback;
    get_param_string_vector("default", descriptor, fallback);
    value = std::move(fallback);
}

void ensure_map_value(boost::any& value, const parameter_map& descriptor)
{
    if (boost::any_cast<parameter_map>(&value))
        return;
    parameter_map fallback;
    get_param_map("default", descriptor, fallback);
    value = std::move(fallback);
}

void ensure_rows_value(boost::any& value, const parameter_map& descriptor)
{
    if (boost::any_cast<descriptor_vector>(&value) || boost::any_cast<any_vector>(&value))
        return;
    descriptor_vector rows;
    get_param_map_vector("default", descriptor, rows);
    value = std::move(rows);
}

void ensure_any_vector_value(boost::any& value, const parameter_map& descriptor)
{
    if (boost::any_cast<any_vector>(&value))
        return;
    any_vector fallback;
    get_param_any_vector("default", descriptor, fallback);
    value = std::move(fallback);
}

} // namespace OstrandWidgets
