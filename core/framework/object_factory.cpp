// The core's class registry: an outer object whose i_object_factory_t is an aggregated basic registry.
#include "core/framework/object_factory.h"

#include "core/framework/class_table.h"
#include "core/framework/core_object.h"

namespace quorvel {

namespace {

// Builds the render core's class registry by wrapping a basic registry instead of writing one
// anew. `create` makes the wrapper, has it build the basic registry as an aggregated part, fills
// that part from the class table and only then answers the caller's query. Requests for
// i_object_factory_t reach the part through `find_interface`, which answers null until `registry_`
// is set.
class object_factory_imp_t {
public:
    explicit object_factory_imp_t(iface::i_unknown_t* controller) : controller_(controller) {}
    void* find_interface(const iface::guid_t& iid) noexcept
    {
        if (iid != iface::i_object_factory_t::iid || !registry_)
            return nullptr;
        // the aggregated registry answers, and counts on this registry's outer object
        iface::iptr<iface::i_object_factory_t> answer;
        // `answer` gives its reference back on return, so `registry_` is what keeps the returned
        // plain pointer valid.
        registry_->query_interface(iid, answer.slot());
        return answer.get();
    }
    iface::i_unknown_t* controller() const { return controller_; }
    iface::iptr<iface::i_unknown_t> registry_;

private:
    iface::i_unknown_t* controller_;
};

class object_factory_outer_t final : public core_object_t<object_factory_imp_t> {
public:
    using core_object_t::core_object_t;
    // The result of the inner `create` is not looked at here: a failure shows as a null
    // `registry_`, which `object_factory_t::create` tests.
    void make_registry()
    {
        build_parts([this](const iface::iptr<iface::i_unknown_t>& self) {
            iface::basic_object_factory_t::create(self, iface::i_unknown_t::iid, imp().registry_.slot());
        });
    }
};

} // namespace

bool object_factory_t::create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
{
    // Under aggregation the first pointer handed out must be i_unknown_t, so that the outer object
    // controls its new part.
    if (outer && iid != iface::i_unknown_t::iid)
        return false;
    auto* made = new object_factory_outer_t(outer.get());
    iface::iptr<iface::i_unknown_t> hold(made);
    made->make_registry();
    if (!made->imp().registry_)
        return false;
    auto registry = iface::query<iface::i_object_factory_t>(made->imp().registry_);
    register_node_classes(*registry, node_classes());
    registry.reset();
    return hold->query_interface(iid, out);
}

void register_node_classes(iface::i_object_factory_t& registry, const std::map<iface::guid_t, node_class_t>& announced)
{
    // Walks the table rather than the map, which is ordered by id: rows A, B, C with C and A
    // announced register A, then C.
    for (const class_row_t& row : class_table()) {
        auto found = announced.find(row.clsid);
        if (found == announced.end())
            continue;
        const node_class_t& node_class = found->second;
        registry.register_class(node_class.clsid, node_class.create, node_class.class_info(), node_class.deserialize,
                                iface::init_function());
    }
}

const iface::any_map& object_factory_t::class_info()
{
    static const iface::any_map info =
        iface::make_class_info("quorvel_object_factory", iface::interface_ids<iface::i_object_factory_t>());
    return info;
}

} // namespace quorvel
