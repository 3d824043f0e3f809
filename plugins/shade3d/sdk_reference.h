// Holds one reference that the SDK handed out and gives it back when it goes.
#pragma once

namespace QuorvelShade3D {

template <class T>
class sdk_reference {
public:
    explicit sdk_reference(T* held) : object_(held) {}
    ~sdk_reference()
    {
        if (object_)
            object_->release();
    }
    sdk_reference(const sdk_reference&) = delete;
    sdk_reference& operator=(const sdk_reference&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_;
};

} // namespace QuorvelShade3D
