// Descriptor normalisation and comparison.
#include "widgets/params/param_descriptors.h"

#include "widgets/kx/text_codec.h"
#include "widgets/kx/vec.h"
#include "widgets/results/dynamic_lag_results.h"
#include "widgets/results/section_results.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <unordered_map>

namespace OstrandWidgets {
namespace {

// Gives DescriptorList::operator[] something to refer to when an element holds no map. It is
// static, so the reference stays valid after the call.
const parameter_map& empty_map()
{
    static const parameter_map empty;
    return empty;
}

// Matches the exact stored type without conversion. The pointer leads into the any, so it is valid
// only until that any is changed or destroyed.
template <class T>
const T* held(const boost::any& value)
{
    return boost::any_cast<T>(&value);
}

template <class T>
const T* held_at(const parameter_map& map, const char* key)
{
    auto found = map.find(key);
    return found == map.end() ? nullptr : held<T>(found->second);
}

// A text key read as UTF-8 whichever form it is stored in; empty when missing or of another type.
std::string text_of(const parameter_map& map, const char* key)
{
    if (const auto* narrow = held_at<std::string>(map, key))
        return *narrow;
    if (const auto* wide = held_at<std::wstring>(map, key))
        return wide_to_utf8(*wide);
    return std::string();
}

using list_walk = nested_list_walk;

// Plain == makes NaN differ from itself, which would report an untouched NaN value as changed
// every time; here two NaNs are equal.
bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Two values that both fail to hold T are unequal, not equal.
template <class T>
bool same_as(const boost::any& a, const boost::any& b)
{
    const T* x = held<T>(a);
    const T* y = held<T>(b);
    return x && y && *x == *y;
}

// Brings either stored form to wide text, so that narrow and wide values can be compared; text is
// left alone when the value is neither.
bool text_pair(const boost::any& value, std::wstring& text)
{
    if (const auto* wide = held<std::wstring>(value)) {
        text = *wide;
        return true;
    }
    if (const auto* narrow = held<std::string>(value)) {
        text = utf8_to_wide(*narrow);
        return true;
    }
    return false;
}

bool vector_element_equal(const parameter_map& x, const parameter_map& y, const parameter_map& element)
{
    // The names must agree in stored type as well as in text: a narrow "a" and a wide "a" are
    // different here. The type check has to stand on its own because text_pair would level the two
    // forms.
    auto xn = x.find("name"), yn = y.find("name");
    if (xn == x.end() || yn == y.end() || xn->second.type() != yn->second.type())
        return false;
    std::wstring a, b;
    if (!text_pair(xn->second, a) || !text_pair(yn->second, b) || a != b)
        return false;
    auto xv = x.find("value"), yv = y.find("value");
    if (xv == x.end() || yv == y.end())
        return false;
    return values_equal(xv->second, yv->second, element);
}

// Row order counts. A row that holds no map is read as the empty map through operator[], and keys
// outside the columns are ignored by maps_equal.
bool rows_equal(const DescriptorList& a, const DescriptorList& b, const DescriptorList& columns)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!maps_equal(a[i], b[i], columns, false))
            return false;
    return true;
}

// Whether a key is the bind, or the bind, a blank and a number from 1 written without leading zeros.
bool numbered_key(const std::string& key, const std::string& bind)
{
    if (key == bind)
        return true;
    // Two extra characters are the least a numbered key needs: the blank and one digit. With the
    // bind "Load", "Load 2" passes while "Load", "Load 0" and "Load 02" do not get through the
    // numbered form.
    if (key.size() < bind.size() + 2 || key.compare(0, bind.size(), bind) != 0 || key[bind.size()] != ' ')
        return false;
    const std::string number = key.substr(bind.size() + 1);
    // The limit of ten digits keeps std::stoll from overflowing; the last line then refuses
    // ten-digit numbers above 2147483647.
    if (number.empty() || number.size() > 10 || number[0] < '1' || number[0] > '9')
        return false;
    for (char c : number)
        if (c < '0' || c > '9')
            return false;
    return std::stoll(number) <= 2147483647LL;
}

// The descriptors of a list by bind key, so that a map's keys find their descriptors in one walk. Each bind
// maps to its first descriptor, and each descriptor to the next one of the same bind.
class bind_index {
public:
    // The vectors get their full size up front and are never resized, because first_ holds views
    // of the strings in binds_ and a reallocation could leave those views dangling. For the same
    // reason a copied index would still view the strings of its source.
    explicit bind_index(const DescriptorList& list) : binds_(list.size()), types_(list.size()), next_(list.size(), none)
    {
        first_.reserve(list.size());
        std::vector<size_t> last(list.size(), none);
        for (size_t i = 0; i < list.size(); ++i) {
            // the type is read while the descriptor is at hand: a long list does not fit the caches twice
            binds_[i] = text_of(list[i], "bind");
            types_[i] = text_of(list[i], "type");
            // emplace keeps the entry already there, so first_ holds the lowest index of a bind,
            // and last is read at that index to find the end of its chain. For the binds A, B, A,
            // A the chain grows as next_[0] = 2 and then next_[2] = 3.
            auto [at, added] = first_.emplace(binds_[i], i);
            if (!added)
                next_[last[at->second]] = i;
            last[at->second] = i;
        }
    }
    // The descriptors a key belongs to, in list order: its bind is the key, or (numbered) the key is
    // the bind, a blank and a number.
    void owners(const std::string& key, bool numbered, std::vector<size_t>& out) const
    {
        out.clear();
        append(key, out);
        if (!numbered)
            return;
        // The number itself has no blank, so the last blank is the only possible split; a bind may
        // contain blanks of its own.
        const size_t blank = key.rfind(' ');
        if (blank == std::string::npos)
            return;
        const std::string_view bind(key.data(), blank);
        // The cheap lookup goes first, so the string for numbered_key is built only when some
        // descriptor has that bind.
        if (!first_.count(bind) || !numbered_key(key, std::string(bind)))
            return;
        // Both runs are ascending and share no index, since the two binds differ. Merging them
        // restores list order: exact matches 1, 4 and numbered matches 0, 3 become 0, 1, 3, 4.
        // Callers depend on that order when several descriptors own one key.
        const size_t exact_count = out.size();
        append(bind, out);
        std::inplace_merge(out.begin(), out.begin() + exact_count, out.end());
    }

    const std::string& type(size_t index) const { return types_[index]; }

private:
    static constexpr size_t none = size_t(-1);
    void append(std::string_view bind, std::vector<size_t>& out) const
    {
        auto found = first_.find(bind);
        if (found == first_.end())
            return;
        for (size_t i = found->second; i != none; i = next_[i])
            out.push_back(i);
    }

    std::vector<std::string> binds_; // the keys of first_ view these
    std::vector<std::string> types_;
    std::vector<size_t> next_;
    std::unordered_map<std::string_view, size_t> first_;
};

} // namespace

// Text ends at the first NUL. Without one, find gives npos and substr keeps the whole string.
std::wstring utf8_to_wide(const std::string& text) { return kx::utf8_to_wide(text.substr(0, text.find('\0'))); }
std::wstring utf8_to_wide(const char* text) { return text ? kx::utf8_to_wide(text) : std::wstring(); }
std::string wide_to_utf8(const std::wstring& text) { return kx::wide_to_utf8(kx::up_to_nul(text)); }
std::string wide_to_utf8(const wchar_t* text) { return text ? kx::wide_to_utf8(text) : std::string(); }

std::size_t DescriptorList::size() const { return maps_ ? maps_->size() : anys_ ? anys_->size() : 0; }

// size() counts elements that hold no map, so loops by index meet them here and read an empty map,
// whose text keys all come out empty. An index past the end gives the same. Use map_at to tell
// these cases from a real empty map.
const parameter_map& DescriptorList::operator[](std::size_t index) const
{
    const parameter_map* map = map_at(index);
    return map ? *map : empty_map();
}

const parameter_map* DescriptorList::map_at(std::size_t index) const
{
    if (maps_ && index < maps_->size())
        return &(*maps_)[index];
    if (anys_ && index < anys_->size())
        return held<parameter_map>((*anys_)[index]);
    return nullptr;
}

// The list refers to the vector inside the value and does not own it, so the value must outlive
// the list and stay unchanged. Any other content gives a list without a vector.
DescriptorList descriptor_list_from_value(const boost::any& value)
{
    if (const auto* maps = held<descriptor_vector>(value))
        return DescriptorList(maps);
    if (const auto* anys = held<any_vector>(value))
        return DescriptorList(anys);
    return DescriptorList();
}

DescriptorList descriptor_list_from_key(const std::string& key, const parameter_map& map)
{
    auto found = map.find(key);
    return found == map.end() ? DescriptorList() : descriptor_list_from_value(found->second);
}

void collect_parameter_maps(const any_vector& values, std::vector<const parameter_map*>& maps)
{
    maps.clear();
    for (const boost::any& value : values)
        if (const auto* map = held<parameter_map>(value))
            maps.push_back(map);
}

namespace {
// The lists being walked on this thread, for the depth and self-reference limits.
thread_local std::vector<const void*> walked_lists;
} // namespace

// A list already being walked on this thread is refused, which stops a registry entry that refers
// back to itself from recursing without end. Null identities are exempt, since they do not mean
// the same list.
nested_list_walk::nested_list_walk(const DescriptorList& list) : list_(list)
{
    const void* identity = list.identity();
    for (const void* walked : walked_lists)
        if (walked == identity && identity)
            refused_ = true;
    if (walked_lists.size() >= size_t(max_descriptor_depth))
        refused_ = true;
    // Pushed even when the walk is refused, because the destructor pops unconditionally. Walks
    // must therefore end in the reverse order of their start, which local variables in nested
    // calls guarantee.
    walked_lists.push_back(identity);
}

nested_list_walk::~nested_list_walk() { walked_lists.pop_back(); }

// Built on first use, so it is ready even for code that runs during static initialisation. Lists
// from nested_descriptors refer to its entries, so an entry must not be removed or replaced while
// such a list is in use.
descriptor_registry_t& descriptor_registry()
{
    static descriptor_registry_t registry;
    return registry;
}

DescriptorList nested_descriptors(const parameter_map& descriptor, bool* found)
{
    auto report = [found](bool value) {
        if (found)
            *found = value;
    };
    // A reference takes precedence over descriptors stored inline. When it names no registry entry
    // the result is an empty list with found set to false; the inline keys are not tried instead.
    if (const auto* ref = held_at<std::pair<std::string, std::string>>(descriptor, "parameter_map_ref")) {
        const auto& registry = descriptor_registry();
        auto named = registry.find(ref->first);
        if (named != registry.end()) {
            auto entry = named->second.find(ref->second);
            if (entry != named->second.end()) {
                report(true);
                return DescriptorList(&entry->second);
            }
        }
        report(false);
        return DescriptorList();
    }
    auto value = descriptor.find("parameter_map");
    if (value == descriptor.end())
        value = descriptor.find("grid_cols");
    if (value == descriptor.end()) {
        report(false);
        return DescriptorList();
    }
    DescriptorList list = descriptor_list_from_value(value->second);
    // A key that is there but holds something other than a list, such as the single element map of
    // a "parameter_vector", is reported as not found.
    report(list.identity() != nullptr);
    return list;
}

bool is_map_type(const std::string& type) { return type == "parameter_map" || type == "multi_map"; }

// Groups come in the order in which their binds first appear, and the indices in each ascend: the
// binds A, B, A give {0, 2} and {1}. Descriptors without a bind share the group of the empty key.
void group_descriptors_by_bind(const DescriptorList& list, std::vector<std::vector<std::size_t>>& groups)
{
    groups.clear();
    std::map<std::string, size_t> group_of_bind;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string bind = text_of(list[i], "bind");
        // groups.size() is the index the new group will have, so emplace_back must follow at once
        // when the bind was added.
        auto [at, added] = group_of_bind.emplace(bind, groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(i);
    }
}

// Picks the alternative that fits the current value. An empty group gives 0, which need not be a
// valid index, and a group of one is returned without looking at the values.
std::size_t select_descriptor(const DescriptorList& list, const std::vector<std::size_t>& group, const parameter_map& values)
{
    if (group.empty())
        return 0;
    if (group.size() == 1)
        return group.front();
    const auto value = values.find(text_of(list[group.front()], "bind"));
    const bool present = value != values.end();
    // Stays empty when the value is missing, is no map or carries no name.
    std::string value_name;
    if (present)
        if (const auto* map = held<parameter_map>(value->second))
            value_name = text_of(*map, "__descriptor_name__");
    for (size_t index : group) {
        const parameter_map& descriptor = list[index];
        // Map alternatives are told apart by name only, and the descriptor must carry the name key
        // itself. They never reach the comparison of default types below.
        if (is_map_type(text_of(descriptor, "type"))) {
            if (descriptor.count("__descriptor_name__") && text_of(descriptor, "__descriptor_name__") == value_name)
                return index;
            continue;
        }
        auto fallback = descriptor.find("default");
        // Only the stored types are compared. With the defaults 1.5 (double) and 2 (int), a value
        // of int 7 selects the second descriptor.
        if (present && fallback != descriptor.end() && fallback->second.type() == value->second.type())
            return index;
    }
    return group.front();
}

void select_descriptors(const DescriptorList& list, const std::vector<std::vector<std::size_t>>& groups,
                        const parameter_map& values, std::vector<std::size_t>& chosen)
{
    chosen.clear();
    for (const auto& group : groups)
        chosen.push_back(select_descriptor(list, group, values));
}

// Returns whether something was written into values, not whether the result differs from before.
// alternative_names holds the names of the map descriptors that share this bind.
bool apply_default(parameter_map& values, const parameter_map& descriptor, bool keep_existing,
                   const std::set<std::string>& alternative_names, bool recurse)
{
    const std::string bind = text_of(descriptor, "bind");
    const std::string type = text_of(descriptor, "type");
    if (is_map_type(type)) {
        if (!recurse)
            return false;
        // Work happens on a copy of the existing map, so values stays untouched if the branch
        // below decides against writing.
        parameter_map nested;
        auto existing = values.find(bind);
        if (existing != values.end())
            if (const auto* map = held<parameter_map>(existing->second))
                nested = *map;
        bool changed = false;
        // A "multi_map" gets no nested defaults; it is only created and named here.
        if (type != "multi_map") {
            list_walk walk(nested_descriptors(descriptor));
            changed = apply_defaults(nested, walk.list(), keep_existing, recurse);
        }
        const std::string name = text_of(nested, "__descriptor_name__");
        const std::string own = text_of(descriptor, "__descriptor_name__");
        // Writes when this alternative's own map gained something, when the map has no name yet,
        // or when its name belongs to no known alternative. If the map is named "plate" and this
        // descriptor is "beam", with both known, the filled copy is dropped, so beam's defaults do
        // not end up in plate's map.
        if ((changed && name == own) || name.empty() || (name != own && !alternative_names.count(name))) {
            nested["__descriptor_name__"] = own;
            values[bind] = std::move(nested);
            return true;
        }
        return false;
    }
    auto fallback = descriptor.find("default");
    if (fallback == descriptor.end())
        return false;
    // A present key is kept whatever type it holds. Among descriptors with the same bind, the
    // first one with a default therefore fills a missing key and the later ones leave it.
    if (keep_existing && values.count(bind))
        return false;
    values[bind] = fallback->second;
    return true;
}

bool apply_defaults(parameter_map& values, const DescriptorList& list, bool keep_existing, bool recurse)
{
    if (!keep_existing)
        values.clear();
    // Names are gathered in a pass of their own because the first alternative must already know
    // those of the later ones.
    std::map<std::string, std::set<std::string>> names;
    for (size_t i = 0; i < list.size(); ++i)
        if (text_of(list[i], "type") == "parameter_map")
            names[text_of(list[i], "bind")].insert(text_of(list[i], "__descriptor_name__"));
    bool changed = false;
    // The |= evaluates its right side each time, so every descriptor is applied even after one has
    // reported a change.
    for (size_t i = 0; i < list.size(); ++i)
        changed |= apply_default(values, list[i], keep_existing, names[text_of(list[i], "bind")], recurse);
    return changed;
}

namespace {

bool values_equal_as(const std::string& type, const boost::any& a, const boost::any& b, const parameter_map& descriptor);

} // namespace

// For callers that hold only the descriptor. maps_equal has the type at hand from its index and
// calls values_equal_as directly.
bool values_equal(const boost::any& a, const boost::any& b, const parameter_map& descriptor)
{
    return values_equal_as(text_of(descriptor, "type"), a, b, descriptor);
}

namespace {

bool values_equal_as(const std::string& type, const boost::any& a, const boost::any& b, const parameter_map& descriptor)
{
    // Only "string" may compare a narrow with a wide value; "file" reads both forms too but needs
    // the same one on both sides. From here on all other types can rely on a and b holding the
    // same type.
    if (type != "string" && a.type() != b.type())
        return false;
    if (is_map_type(type)) {
        const auto* x = held<parameter_map>(a);
        const auto* y = held<parameter_map>(b);
        if (!x || !y)
            return false;
        // Names count only when both maps carry one, so a map that has not been named yet can
        // still equal a named one.
        if (x->count("__descriptor_name__") && y->count("__descriptor_name__") &&
            text_of(*x, "__descriptor_name__") != text_of(*y, "__descriptor_name__"))
            return false;
        list_walk walk(nested_descriptors(descriptor));
        return maps_equal(*x, *y, walk.list(), type == "multi_map");
    }
    if (type == "string" || type == "file") {
        std::wstring x, y;
        return text_pair(a, x) && text_pair(b, y) && x == y;
    }
    if (type == "float") {
        const auto *x = held<float>(a), *y = held<float>(b);
        return x && y && same_number(*x, *y);
    }
    if (type == "double") {
        const auto *x = held<double>(a), *y = held<double>(b);
        return x && y && same_number(*x, *y);
    }
    if (type == "int")
        return same_as<int>(a, b);
    if (type == "bool")
        return same_as<bool>(a, b);
    if (type == "point2" || type == "vec2")
        return same_as<kx::math::vec2<float>>(a, b);
    if (type == "vec3")
        return same_as<kx::math::vec3<float>>(a, b);
    // The fourth component is left out, so two colours that differ only there are equal.
    if (type == "color") {
        const auto *x = held<kx::math::vec4<float>>(a), *y = held<kx::math::vec4<float>>(b);
        return x && y && x->x == y->x && x->y == y->y && x->z == y->z;
    }
    if (type == "choice")
        return same_as<std::string>(a, b);
    if (type == "separator")
        return true;
    if (type == "string_list")
        return same_as<std::vector<std::wstring>>(a, b);
    if (type == "grid") {
        const DescriptorList x = descriptor_list_from_value(a), y = descriptor_list_from_value(b);
        if (!x.identity() || !y.identity())
            return false;
        list_walk walk(descriptor_list_from_key("grid_cols", descriptor));
        return rows_equal(x, y, walk.list());
    }
    if (type == "parameter_vector") {
        // Here "parameter_map" holds one map that describes each element, not a list of
        // descriptors.
        const auto* element = held_at<parameter_map>(descriptor, "parameter_map");
        if (!element)
            return false;
        if (const auto* x = held<any_vector>(a)) {
            // The dereference needs no null check: the stored types were found equal at the top,
            // so b holds an any_vector whenever a does. The descriptor_vector branch relies on the
            // same.
            const auto& y = *held<any_vector>(b);
            if (x->size() != y.size())
                return false;
            for (size_t i = 0; i < x->size(); ++i) {
                const auto *p = held<parameter_map>((*x)[i]), *q = held<parameter_map>(y[i]);
                if (!p || !q || !vector_element_equal(*p, *q, *element))
                    return false;
            }
            return true;
        }
        if (const auto* x = held<descriptor_vector>(a)) {
            const auto& y = *held<descriptor_vector>(b);
            if (x->size() != y.size())
                return false;
            for (size_t i = 0; i < x->size(); ++i)
                if (!vector_element_equal((*x)[i], y[i], *element))
                    return false;
            return true;
        }
        return false;
    }
    if (type == "plot") {
        const auto *x = held<parameter_map>(a), *y = held<parameter_map>(b);
        if (!x || !y)
            return false;
        const auto *sx = held_at<int>(*x, "__seed__"), *sy = held_at<int>(*y, "__seed__");
        // Equal int seeds are enough, whatever else the maps hold. The last test compares
        // addresses, not contents, so it holds only when both arguments are the same object.
        return (sx && sy && *sx == *sy) || x == y;
    }
    if (type == "section_line_result_dlg") {
        bool x = false, y = false;
        const auto a_record = kx::heat_conduction_2d::section_record_of(a, &x);
        const auto b_record = kx::heat_conduction_2d::section_record_of(b, &y);
        return x && y && a_record == b_record;
    }
    // Compares the pointers, so two separate result objects with the same contents are unequal.
    if (type == "hc2d_dynamic_lag_result_dlg")
        return same_as<boost::shared_ptr<kx::heat_conduction_2d::DynamicLagResults>>(a, b);
    // "irregular_spectrum", "gained_color", "blackbody" and unknown types
    return false;
}

} // namespace

// Keys that no descriptor owns are skipped, so extra entries do not make maps differ, and with an
// empty list any two maps are equal. The type must match for numbered maps: only with numbered set
// does "Load 2" belong to the bind "Load".
bool maps_equal(const parameter_map& a, const parameter_map& b, const DescriptorList& list, bool numbered)
{
    // Every key of either map that belongs to a descriptor must compare equal under each such descriptor;
    // a key in one map only is a difference. Both maps are walked together in key order.
    const bind_index index(list);
    std::vector<size_t> owners;
    auto x = a.begin(), y = b.begin();
    while (x != a.end() || y != b.end()) {
        // Both flags are true when the two iterators stand on the same key; otherwise only the
        // side with the smaller key is taken and advanced. For the keys d, w against w, the first
        // step sees d from a alone and the second sees w from both.
        const bool from_a = y == b.end() || (x != a.end() && x->first <= y->first);
        const bool from_b = x == a.end() || (y != b.end() && y->first <= x->first);
        index.owners(from_a ? x->first : y->first, numbered, owners);
        // The flags are tested before the values, which also keeps an iterator at its end from
        // being dereferenced.
        for (size_t owner : owners)
            if (!(from_a && from_b) || !values_equal_as(index.type(owner), x->second, y->second, list[owner]))
                return false;
        if (from_a)
            ++x;
        if (from_b)
            ++y;
    }
    return true;
}

namespace {

void fit_into(parameter_map& target, const parameter_map& given, const DescriptorList& list, bool numbered);

// Keys reach the target in ascending order: an existing key can only be the last one.
boost::any* last_entry(parameter_map& target, const std::string& key)
{
    // std::prev needs a non-empty map, hence the order of the two tests.
    if (target.empty() || std::prev(target.end())->first != key)
        return nullptr;
    return &std::prev(target.end())->second;
}

// A later descriptor of the same key overwrites what an earlier one stored. A new key is greater
// than all those present, so the hint at the end makes the insertion constant time.
void put(parameter_map& target, const std::string& key, boost::any value)
{
    if (boost::any* existing = last_entry(target, key))
        *existing = std::move(value);
    else
        target.emplace_hint(target.end(), key, std::move(value));
}

void fit_key(parameter_map& target, const std::string& key, const boost::any& value, const parameter_map& descriptor,
             const std::string& type)
{
    // Values of other types are copied as they are, without a check against the descriptor.
    if (!is_map_type(type)) {
        put(target, key, value);
        return;
    }
    const auto* nested = held<parameter_map>(value);
    // A map descriptor drops a value that is no map, so the key is missing from the target unless
    // another descriptor supplies it.
    if (!nested)
        return;
    const std::string own = text_of(descriptor, "__descriptor_name__");
    // For a value named "plate" under the alternatives beam and plate, beam stores its version
    // first and plate, whose name matches, then replaces it. A value with an unknown name stays
    // with the first alternative, under that one's name.
    if (text_of(*nested, "__descriptor_name__") != own && last_entry(target, key))
        return; // an earlier alternative has claimed the key
    parameter_map fitted;
    list_walk walk(nested_descriptors(descriptor));
    fit_into(fitted, *nested, walk.list(), type == "multi_map");
    // Set after fitting, so the alternative that did the fitting names the map, whatever name the
    // given one had.
    fitted["__descriptor_name__"] = own;
    put(target, key, std::move(fitted));
}

void fit_into(parameter_map& target, const parameter_map& given, const DescriptorList& list, bool numbered)
{
    // Keys are independent of each other, so walking the given keys in order and fitting each by its
    // descriptors in list order gives what walking the list would, and fills the target in key order.
    const bind_index index(list);
    std::vector<size_t> owners;
    for (const auto& [key, value] : given) {
        index.owners(key, numbered, owners);
        for (size_t owner : owners)
            fit_key(target, key, value, list[owner], index.type(owner));
    }
}

} // namespace

// Keeps only the keys that a descriptor owns, down through nested maps, and adds no defaults for
// missing ones. Top-level keys must equal a bind; numbered keys are accepted only inside a
// "multi_map".
void fit_values(parameter_map& target, const parameter_map& given, const DescriptorList& list)
{
    parameter_map fitted; // the given map may be the target itself
    list_walk walk(list);
    fit_into(fitted, given, walk.list(), false);
    target = std::move(fitted);
}

// A missing key or another stored type leaves choices as the caller passed it. In the narrow form
// only the display text is converted to wide; the key stays narrow in both forms.
void read_choices(const parameter_map& descriptor, choice_list& choices)
{
    auto found = descriptor.find("choices");
    if (found == descriptor.end())
        return;
    if (const auto* wide = held<choice_list>(found->second)) {
        choices = *wide;
        return;
    }
    if (const auto* narrow = held<std::vector<std::pair<std::string, std::string>>>(found->second)) {
        choices.clear();
        for (const auto& [text, key] : *narrow)
            choices.emplace_back(utf8_to_wide(text), key);
    }
}

// Replaces the type name in place with its display text, so "gained_color" becomes "Color". A type
// without a label is left as it is; compare types before calling this, not after.
void type_label(std::string& type)
{
    static const std::map<std::string, std::string> labels = {
        {"gained_color", "Color"}, {"image_texture", "Texture"}, {"irregular_spectrum", "Irregular spectrum"}};
    auto found = labels.find(type);
    if (found != labels.end())
        type = found->second;
}

} // namespace OstrandWidgets
