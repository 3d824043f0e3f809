// The preview manager's engine shell: registration with the core, pause, resume and stop.
#include "core/renderer/preview_manager.h"

#include "core/framework/core_object.h"
#include "core/framework/core.h"

namespace quorvel {

namespace {

class preview_manager_imp_t : public iface::inner_t<i_preview_manager_t, i_engine_t> {
public:
    preview_manager_imp_t(iface::i_unknown_t* controller, std::int64_t thread_budget)
        : inner_t(controller), thread_budget_(thread_budget)
    {
        core().add_engine(this);
    }
    ~preview_manager_imp_t() override { core().remove_engine(this); }

    void node_removed(iface::i_unknown_t*) override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}

private:
    std::int64_t thread_budget_;
};

using preview_manager_t = core_object_t<preview_manager_imp_t>;

} // namespace

iface::iptr<i_preview_manager_t> make_preview_manager(std::int64_t thread_budget)
{
    auto* manager = new preview_manager_t(nullptr, thread_budget);
    iface::iptr<iface::i_unknown_t> hold(manager);
    return iface::iptr<i_preview_manager_t>(manager->imp().as<i_preview_manager_t>());
}

} // namespace quorvel
