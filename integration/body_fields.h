// How the fields of a scene-description body are written, read and compared, one overload per kind of
// field, so that a class writes its body as the list of its fields. Numbers go as they lie in memory
// (little-endian), texts and object references in the serializer's forms, arrays as a 32-bit count and
// their elements.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "object_model/interfaces.h"

namespace QuorvelIntegration {

using serializer_ptr = iface::iptr<iface::i_serializer_t>;

struct i_comparable_t;

// --- writing

template <class T, class = std::enable_if_t<std::is_arithmetic<T>::value>>
void write_field(const serializer_ptr& serializer, T value)
{
    serializer->write(&value, sizeof value);
}

template <class T, std::size_t N>
void write_field(const serializer_ptr& serializer, const std::array<T, N>& value)
{
    static_assert(std::is_arithmetic<T>::value, "arrays of numbers only");
    serializer->write(value.data(), sizeof value);
}

inline void write_field(const serializer_ptr& serializer, const std::string& text) { serializer->write_string(text); }

// An object reference: the empty reference, or the object through the serializer (in full the first time,
// as a back-reference afterwards).
void write_reference(const serializer_ptr& serializer, const iface::iptr<iface::i_unknown_t>& object);

template <class I>
void write_field(const serializer_ptr& serializer, const iface::iptr<I>& object)
{
    write_reference(serializer, iface::iptr<iface::i_unknown_t>(object));
}

std::uint32_t stored_count(std::size_t size);

// A count, then the elements; the elements lie contiguous, so they go in one write.
template <class T>
void write_field(const serializer_ptr& serializer, const std::vector<T>& items)
{
    static_assert(std::is_trivially_copyable<T>::value, "elements written as their bytes");
    write_field(serializer, stored_count(items.size()));
    if (!items.empty())
        serializer->write(items.data(), items.size() * sizeof(T));
}

template <class... Fields>
void write_fields(const serializer_ptr& serializer, const Fields&... fields)
{
    (write_field(serializer, fields), ...);
}

// --- reading

template <class T, class = std::enable_if_t<std::is_arithmetic<T>::value>>
void read_field(const serializer_ptr& serializer, T& value)
{
    serializer->read(&value, sizeof value);
}

template <class T, std::size_t N>
void read_field(const serializer_ptr& serializer, std::array<T, N>& value)
{
    static_assert(std::is_arithmetic<T>::value, "arrays of numbers only");
    serializer->read(value.data(), sizeof value);
}

inline void read_field(const serializer_ptr& serializer, std::string& text) { serializer->read_string(text); }

// One object; the field keeps it only when it answers I, and is empty otherwise.
iface::iptr<iface::i_serializable_t> read_reference(const serializer_ptr& serializer);

template <class I>
void read_field(const serializer_ptr& serializer, iface::iptr<I>& object)
{
    object.reset();
    object = iface::query<I>(read_reference(serializer));
}

// A count, then the elements. The stored count is not trusted: the array grows as its bytes arrive, so a
// forged count ends with the stream instead of reserving memory up front. The result is the stored list.
template <class T>
void read_field(const serializer_ptr& serializer, std::vector<T>& items)
{
    static_assert(std::is_trivially_copyable<T>::value, "elements read as their bytes");
    std::uint32_t count = 0;
    read_field(serializer, count);
    constexpr std::size_t chunk = (std::size_t(1) << 20) / sizeof(T);
    items.clear();
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min<std::size_t>(chunk, count - done);
        items.resize(done + n);
        serializer->read(items.data() + done, n * sizeof(T));
        done += n;
    }
}

template <class... Fields>
void read_fields(const serializer_ptr& serializer, Fields&... fields)
{
    (read_field(serializer, fields), ...);
}

// --- content order: each comparison answers -1, 0 or 1

// Floats in a total order: numbers by `<` (so -0 and +0 are equal), every NaN above every number and
// equal to every other NaN. A plain `<` would make a NaN equal to everything and break the ordered maps
// that hold these objects as keys.
inline int compare_field(float a, float b)
{
    const bool a_nan = std::isnan(a), b_nan = std::isnan(b);
    if (a_nan || b_nan)
        return int(a_nan) - int(b_nan);
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T, class = std::enable_if_t<std::is_integral<T>::value>>
int compare_field(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T, std::size_t N>
int compare_field(const std::array<T, N>& a, const std::array<T, N>& b)
{
    for (std::size_t i = 0; i < N; ++i)
        if (const int order = compare_field(a[i], b[i]))
            return order;
    return 0;
}

inline int compare_field(const std::string& a, const std::string& b)
{
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Two set references whose objects both answer i_comparable_t: true, with `order` from their own `less`;
// false when either does not.
bool compare_by_content(const iface::iptr<iface::i_unknown_t>& a, const iface::iptr<iface::i_unknown_t>& b, int& order);

// Two references by the content of their objects when both are set and comparable, else by address (an
// empty reference first).
template <class I>
int compare_field(const iface::iptr<I>& a, const iface::iptr<I>& b)
{
    int order = 0;
    if (a && b && compare_by_content(iface::iptr<iface::i_unknown_t>(a), iface::iptr<iface::i_unknown_t>(b), order))
        return order;
    return std::less<I*>()(a.get(), b.get()) ? -1 : (std::less<I*>()(b.get(), a.get()) ? 1 : 0);
}

template <class... A, class... B>
int compare_fields(const std::tuple<A...>& a, const std::tuple<B...>& b)
{
    int order = 0;
    std::apply(
        [&](const auto&... left) {
            std::apply(
                [&](const auto&... right) { ((order = order != 0 ? order : compare_field(left, right)), ...); }, b);
        },
        a);
    return order;
}

} // namespace QuorvelIntegration
