// The two older renderer classes that stored projects still hold: IntegratorRenderer - Deprecated (no
// background plugs) and the second IntegratorRenderer (a background image, no background opacity). Both
// are the current driver with plug lists of their own and a background opacity fixed at 1.
#pragma once

#include "core/renderer/integrator_renderer.h"

namespace quorvel {

class older_integrator_renderer_imp_t : public integrator_renderer_imp_t {
public:
    ~older_integrator_renderer_imp_t() override;

    const iface::guid_set& supported_interfaces() const override { return data_.supported_interfaces(); }
    iface::iptr<api::i_node1_t> default_value(const iface::iptr<api::i_plug1_t>& plug) override
    {
        return data_.default_source(plug);
    }
    iface::guid_t clsid() override { return data_.clsid(); }
    const iface::any_map* metadata() const override { return &data_.metadata(); }
    const iface::any_map& plug_info(const std::string& plug_name) const override;
    void deserialize(const iface::iptr<iface::i_serializer_t>& serializer) override;
    // Run once by the create function, never when the node is made to be read.
    void set_up_plugs() { node_imp_t::set_up_plugs(data_); }

protected:
    older_integrator_renderer_imp_t(iface::i_unknown_t* controller, const node_class_data_t& data,
                                    const plug_layout_t& layout);

private:
    const node_class_data_t& data_;
    // the Float node 1.0 that stands for the missing "background opacity" plug
    iface::iptr<api::i_node1_t> opacity_;
};

class integrator_renderer1_imp_t final : public older_integrator_renderer_imp_t {
public:
    explicit integrator_renderer1_imp_t(iface::i_unknown_t* controller);
    static const node_class_data_t& class_data();
    static const iface::any_map& class_info() { return class_data().class_info(); }
};

class integrator_renderer2_imp_t final : public older_integrator_renderer_imp_t {
public:
    explicit integrator_renderer2_imp_t(iface::i_unknown_t* controller);
    static const node_class_data_t& class_data();
    static const iface::any_map& class_info() { return class_data().class_info(); }
};

class integrator_renderer1_t final : public node_object_t<integrator_renderer1_imp_t> {
public:
    using integrator_renderer1_imp_t = quorvel::integrator_renderer1_imp_t;
    using node_object_t::node_object_t;
    // the last release joins the render thread: never under the engines' lock
    std::int32_t release() override { return release_outside_engines_lock<node_object_t>(*this); }
};

class integrator_renderer2_t final : public node_object_t<integrator_renderer2_imp_t> {
public:
    using integrator_renderer2_imp_t = quorvel::integrator_renderer2_imp_t;
    using node_object_t::node_object_t;
    // the last release joins the render thread: never under the engines' lock
    std::int32_t release() override { return release_outside_engines_lock<node_object_t>(*this); }
};

} // namespace quorvel
