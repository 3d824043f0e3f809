// The guards of the colour and choice controls' values (see colour_values.h).
#include "widgets/params/controls/colour_values.h"

#include "widgets/params/param_lookups.h"

namespace OstrandWidgets {
namespace {

// The pair under the key when it holds exactly that type.
template <class Pair>
bool get_param_pair(const char* key, const parameter_map& map, Pair& out)
{
    auto found = map.find(key);
    if (found == map.end())
        return false;
    const Pair* pair = boost::any_cast<Pair>(&found->second);
    if (pair)
        out = *pair;
    return pair != nullptr;
}

template <class Pair>
void ensure_pair_value(boost::any& value, const parameter_map& descriptor, Pair fallback)
{
    if (boost::any_cast<Pair>(&value))
        return;
    get_param_pair("default", descriptor, fallback);
    value = fallback;
}

} // namespace

void ensure_gained_colour_value(boost::any& value, const parameter_map& descriptor)
{
    ensure_pair_value(value, descriptor, gained_colour(kx::math::vec4<float>(0, 0, 0, 0), 1.0f));
}

void ensure_temperature_gain_value(boost::any& value, const parameter_map& descriptor)
{
    ensure_pair_value(value, descriptor, temperature_and_gain(6500.0f, 1.0f));
}

void ensure_choice_value(boost::any& value, const parameter_map& descriptor)
{
    if (!boost::any_cast<std::string>(&value))
        value = param_narrow_string("default", descriptor);
}

} // namespace OstrandWidgets
