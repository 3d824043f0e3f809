// The engine root and the library's export.
#include "core/api/quorvel.h"

#include "core/framework/core.h"
#include "core/framework/core_object.h"

namespace quorvel {

namespace {

// Keeps no state of its own: each call is forwarded to `core()`, which `quorvel_t` below brackets
// with `init` and `exit`.
class quorvel_imp_t : public iface::inner_t<api::i_quorvel_t> {
public:
    using inner_t::inner_t;
    iface::iptr<iface::i_object_factory_t> object_factory() override { return core().object_factory(); }
    void begin_edit() override { core().begin_edit(); }
    void end_edit() override { core().end_edit(); }
    void stop_engines() override { core().stop_engines(); }
};

class quorvel_t final : public core_object_t<quorvel_imp_t> {
public:
    using core_object_t::core_object_t;
    // Pairs with the `init` in `create`, so each root made there gives back its own use of the
    // core.
    ~quorvel_t() override { core().exit(); }

    static bool create(const iface::iptr<iface::i_unknown_t>& outer, const iface::guid_t& iid, void* out)
    {
        // An aggregated object must first be asked for its own `i_unknown_t`, the interface
        // through which the outer controls it.
        if (outer && iid != iface::i_unknown_t::iid)
            return false;
        iface::iptr<iface::i_unknown_t> root(new quorvel_t(outer.get()));
        // Runs once the root exists, so if the query below fails, releasing `root` still reaches
        // the matching `exit`.
        core().init();
        return root->query_interface(iid, out);
    }
};

} // namespace

} // namespace quorvel

// `out` must point to a constructed pointer, since the assignment replaces what it held.
extern "C" __attribute__((visibility("default"))) void quorvel_create(iface::iptr<quorvel::api::i_quorvel_t>* out)
{
    iface::iptr<quorvel::api::i_quorvel_t> root;
    quorvel::quorvel_t::create(nullptr, quorvel::api::i_quorvel_t::iid, root.slot());
    *out = root;
}
