// The family's class registry: the eleven scene-description classes, registered in a basic registry that
// this object wraps. The application chains it after the core's and the node-graph editor's registries.
#pragma once

#include <atomic>

#include "object_model/object_factory.h"

namespace QuorvelIntegration {

using iface::guid_t;

// Registers the eleven classes into `registry`: class id, create function, class information and
// deserialize function, no init function.
void register_integration_classes(iface::i_object_factory_t& registry);

class object_factory_t final : public iface::i_unknown_t {
public:
    // Answers i_unknown_t with itself and i_object_factory_t through the wrapped registry, which counts its
    // references on the controlling object (the outer object when there is one, else this one).
    bool query_interface(const guid_t& iid, void* out) override;
    std::int32_t add_ref() override;
    std::int32_t release() override;

    static const iface::any_map& class_info();

private:
    friend bool register_integration_factory(const iface::iptr<iface::i_unknown_t>&, const guid_t&, void*);
    object_factory_t() = default;

    iface::iptr<iface::i_unknown_t> inner_;
    std::atomic<std::int32_t> count_{0};
};

// The registry's create function: given an outer object it can only be asked for i_unknown_t.
bool register_integration_factory(const iface::iptr<iface::i_unknown_t>& outer, const guid_t& iid, void* out);

// The registry made on its own, as the application's start-up and the tests use it.
iface::iptr<iface::i_object_factory_t> make_integration_factory();

} // namespace QuorvelIntegration
