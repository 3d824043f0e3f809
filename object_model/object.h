// The outer/inner object pattern, written once: a class states its interfaces and its data, and
// these templates give it reference counting, aggregation, `query_interface` and its create and
// deserialize functions.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "object_model/interfaces.h"

namespace iface {

// Base of an inner object: derives from each listed interface, in order, and forwards the three
// i_unknown_t calls to its controlling object (which it holds no reference on).
template <class... Interfaces>
class inner_t : public Interfaces... {
public:
    explicit inner_t(i_unknown_t* controller) noexcept : controller_(controller) {}
    inner_t(const inner_t&) = delete;
    inner_t& operator=(const inner_t&) = delete;

    bool query_interface(const guid_t& iid, void* out) override { return controller_->query_interface(iid, out); }
    std::int32_t add_ref() override { return controller_->add_ref(); }
    std::int32_t release() override { return controller_->release(); }

    i_unknown_t* controller() const noexcept { return controller_; }

    // The sub-object for `iid`, or null when the class does not implement it.
    void* find_interface(const guid_t& iid) noexcept
    {
        void* found = nullptr;
        ((found == nullptr && iid == Interfaces::iid ? (found = static_cast<Interfaces*>(this)) : nullptr), ...);
        return found;
    }

    template <class I>
    I* as() noexcept
    {
        return static_cast<I*>(this);
    }

private:
    i_unknown_t* controller_;
};

// The outer object: owns the inner object and the reference count, answers i_unknown_t with
// itself and the inner object's interfaces with the inner object's sub-objects.
template <class Imp>
class outer_t : public i_unknown_t {
public:
    template <class... Args>
    explicit outer_t(i_unknown_t* controller, Args&&... args)
        : imp_(controller ? controller : this, std::forward<Args>(args)...)
    {
    }

    bool query_interface(const guid_t& iid, void* out) override
    {
        release_slot(out);
        void* found = iid == i_unknown_t::iid ? static_cast<i_unknown_t*>(this) : imp_.find_interface(iid);
        if (!found)
            return false;
        *static_cast<void**>(out) = found;
        // every interface derives from i_unknown_t by single inheritance, so its sub-object starts there
        static_cast<i_unknown_t*>(found)->add_ref();
        return true;
    }

    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

    std::int32_t release() override
    {
        // the count this call left: once fetch_sub has given the reference up, another thread may free the object
        const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    Imp& imp() noexcept { return imp_; }
    const Imp& imp() const noexcept { return imp_; }

protected:
    // Runs `build` with a counted pointer to the controlling object while this object is still
    // being made (to make parts inside it); releasing that pointer does not destroy the object.
    template <class Build>
    void build_parts(Build&& build)
    {
        count_.fetch_add(1, std::memory_order_relaxed);
        build(iptr<i_unknown_t>(imp_.controller()));
        count_.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    Imp imp_;
    std::atomic<std::int32_t> count_{0};
};

// A single reference-counted object, without the outer/inner split, that answers exactly the listed
// interfaces and not i_unknown_t itself: the shape of commands and events.
template <class... Interfaces>
class listed_object_t : public Interfaces... {
public:
    bool query_interface(const guid_t& iid, void* out) override
    {
        release_slot(out);
        void* found = nullptr;
        ((found == nullptr && iid == Interfaces::iid ? (found = static_cast<Interfaces*>(this)) : nullptr), ...);
        if (!found)
            return false;
        *static_cast<void**>(out) = found;
        add_ref();
        return true;
    }
    std::int32_t add_ref() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::int32_t release() override
    {
        const std::int32_t left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    listed_object_t() = default;
    virtual ~listed_object_t() = default;

private:
    std::atomic<std::int32_t> count_{0};
};

// A create function (outer, arguments..., iid, out) for the outer class Outer.
template <class Outer, class... Args>
bool create_object(const iptr<i_unknown_t>& outer, const guid_t& iid, void* out, Args&&... args)
{
    if (outer && iid != i_unknown_t::iid)
        return false;
    iptr<i_unknown_t> object(new Outer(outer.get(), std::forward<Args>(args)...));
    return object->query_interface(iid, out);
}

// The deserialize function of a class whose objects carry no parts: an empty object, body unread.
template <class Outer>
bool deserialize_object(const iptr<i_unknown_t>& outer, const iptr<i_serializer_t>&, iptr<i_unknown_t>& out)
{
    out = iptr<i_unknown_t>(new Outer(outer.get()));
    return true;
}

// The registry form of a create function, for classes made without construction arguments.
template <class Outer>
bool create_default(const iptr<i_unknown_t>& outer, const iptr<i_unknown_map_t>&, const guid_t& iid, void* out)
{
    return create_object<Outer>(outer, iid, out);
}

// Class information: "class_name" and the ids that `query_interface` answers.
any_map make_class_info(const std::string& class_name, guid_set interfaces);

template <class... Interfaces>
guid_set interface_ids()
{
    return guid_set{i_unknown_t::iid, Interfaces::iid...};
}

} // namespace iface
