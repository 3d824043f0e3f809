// The root interface of every object, and the intrusive pointer that holds references to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <type_traits>
#include <utility>

#include "object_model/guid.h"

namespace iface {

// Every interface derives from this one by single inheritance and names its id in `iid`.
struct i_unknown_t {
    static constexpr guid_t iid = "{F39ECE85-3AF5-444c-857E-337C7401A53F}"_guid;

    virtual ~i_unknown_t() = default;
    // `out` points to an interface-pointer slot of the requested interface; a reference it holds is
    // released first. On success it receives the interface with one added reference.
    virtual bool query_interface(const guid_t& iid, void* out) = 0;
    virtual std::int32_t add_ref() = 0;
    virtual std::int32_t release() = 0;
};

// Drops the reference an interface-pointer slot holds and empties it.
inline void release_slot(void* out)
{
    auto** slot = static_cast<i_unknown_t**>(out);
    if (i_unknown_t* held = *slot) {
        *slot = nullptr;
        held->release();
    }
}

template <class T>
class iptr {
public:
    iptr() noexcept = default;
    iptr(std::nullptr_t) noexcept {}
    explicit iptr(T* p) noexcept : p_(p)
    {
        if (p_)
            p_->add_ref();
    }
    iptr(const iptr& other) noexcept : iptr(other.p_) {}
    iptr(iptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible<U*, T*>::value>>
    iptr(const iptr<U>& other) noexcept : iptr(static_cast<T*>(other.get()))
    {
    }
    ~iptr() { reset(); }

    iptr& operator=(const iptr& other) noexcept
    {
        // the new reference is taken before the old one is dropped
        T* p = other.p_;
        if (p)
            p->add_ref();
        T* old = std::exchange(p_, p);
        if (old)
            old->release();
        return *this;
    }
    iptr& operator=(iptr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(p_, std::exchange(other.p_, nullptr));
            if (old)
                old->release();
        }
        return *this;
    }
    iptr& operator=(std::nullptr_t) noexcept
    {
        reset();
        return *this;
    }

    void reset() noexcept
    {
        if (T* old = std::exchange(p_, nullptr))
            old->release();
    }
    // Takes over a pointer that already carries a reference.
    void attach(T* p) noexcept
    {
        reset();
        p_ = p;
    }
    T* detach() noexcept { return std::exchange(p_, nullptr); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // The slot to hand to `query_interface` and create functions.
    void* slot() noexcept { return &p_; }

private:
    T* p_ = nullptr;
};

template <class T, class U>
bool operator==(const iptr<T>& a, const iptr<U>& b) noexcept
{
    return static_cast<const void*>(a.get()) == static_cast<const void*>(b.get());
}
template <class T, class U>
bool operator!=(const iptr<T>& a, const iptr<U>& b) noexcept
{
    return !(a == b);
}
template <class T>
bool operator==(const iptr<T>& a, std::nullptr_t) noexcept
{
    return !a;
}
template <class T>
bool operator!=(const iptr<T>& a, std::nullptr_t) noexcept
{
    return static_cast<bool>(a);
}
template <class T>
bool operator<(const iptr<T>& a, const iptr<T>& b) noexcept
{
    return std::less<T*>()(a.get(), b.get());
}

// Writes "null", or the class of the object behind `object` and `address`: how a test's failure shows an
// interface pointer.
void print_pointer(const i_unknown_t* object, const void* address, std::ostream& out);
// The test framework's printer of interface pointers (and of the vectors and sets that hold them, command
// stacks among them), found by argument-dependent look-up.
template <class T>
void PrintTo(const iptr<T>& pointer, std::ostream* out)
{
    print_pointer(pointer.get(), pointer.get(), *out);
}

// Queries `from` for the interface T; empty when it does not answer (or `from` is empty).
template <class T, class U>
iptr<T> query(const iptr<U>& from)
{
    iptr<T> to;
    if (from)
        from->query_interface(T::iid, to.slot());
    return to;
}
template <class T, class U>
iptr<T> query(U* from)
{
    iptr<T> to;
    if (from)
        from->query_interface(T::iid, to.slot());
    return to;
}

// The identity of an object: its i_unknown_t pointer, which is the same through every interface.
template <class U>
iptr<i_unknown_t> identity(const iptr<U>& from)
{
    return query<i_unknown_t>(from);
}

} // namespace iface

template <class T>
struct std::hash<iface::iptr<T>> {
    std::size_t operator()(const iface::iptr<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
