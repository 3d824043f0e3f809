// A colour as four floats, registered so that stored graphs holding one read back; only reading makes one.
#pragma once

#include "app/GraphEditor/model_support.h"

namespace GraphEditor {

class rgba_color_imp_t : public iface::inner_t<i_rgba_color_t, iface::i_serializable_t> {
public:
    using inner_t::inner_t;

    std::array<float, 4> color() override { return rgba_; }
    void set_color(const std::array<float, 4>& rgba) override { rgba_ = rgba; }

    iface::guid_t clsid() override { return clsids::rgba_color_t; }
    void write_parts(const iface::iptr<iface::i_serializer_t>&) override {}
    // the four floats alone: this body carries no version word
    void serialize(const iface::iptr<iface::i_serializer_t>& serializer) override { iface::write_value(serializer, rgba_); }
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override
    {
        rgba_ = iface::read_value<std::array<float, 4>>(serializer);
    }

private:
    std::array<float, 4> rgba_{0.0f, 0.0f, 0.0f, 1.0f};
};

class rgba_color_t final : public iface::outer_t<rgba_color_imp_t> {
public:
    using outer_t::outer_t;

    // Registered create function: a colour is never made by class id.
    static bool create_function(const iface::iptr<iface::i_unknown_t>&, const iface::iptr<iface::i_unknown_map_t>&,
                                const iface::guid_t&, void*)
    {
        return false;
    }
    static const iface::any_map& class_info()
    {
        static const iface::any_map info =
            iface::make_class_info("RGBAColor", iface::interface_ids<i_rgba_color_t, iface::i_serializable_t>());
        return info;
    }
};

} // namespace GraphEditor
