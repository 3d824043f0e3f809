// An engine that a test registers with the engine core for its scope: it tells each call the core makes of it
// to a hook of the test's, and renders one scene (or none).
#pragma once

#include <functional>
#include <string>

#include "core/framework/core.h"
#include "core/framework/core_object.h"

namespace quorvel::testing {

class test_engine_imp_t : public iface::inner_t<i_engine_t> {
public:
    // `call` is "pause", "resume", "stop" or "join"
    using hook_t = std::function<void(const std::string& call)>;
    test_engine_imp_t(iface::i_unknown_t* controller, hook_t hook, const void* scene)
        : inner_t(controller), hook_(std::move(hook)), scene_(scene)
    {
    }
    void pause() override { hook_("pause"); }
    void resume() override { hook_("resume"); }
    void stop() override { hook_("stop"); }
    void join() override { hook_("join"); }
    bool reads_scene(const void* scene) override { return scene != nullptr && scene == scene_; }

private:
    hook_t hook_;
    const void* scene_;
};
using test_engine_object_t = core_object_t<test_engine_imp_t>;

// Registered from construction to destruction.
class test_engine_t {
public:
    explicit test_engine_t(test_engine_imp_t::hook_t hook, const void* scene = nullptr)
        : object_(new test_engine_object_t(nullptr, std::move(hook), scene))
    {
        core().add_engine(engine());
    }
    ~test_engine_t() { core().remove_engine(engine()); }
    test_engine_t(const test_engine_t&) = delete;
    test_engine_t& operator=(const test_engine_t&) = delete;
    i_engine_t* engine() const { return object_->imp().as<i_engine_t>(); }

private:
    test_engine_object_t* object_;
    iface::iptr<iface::i_unknown_t> keep_{object_};
};

// A hook that logs "<name> <call>@<edit depth>" into `log`.
inline test_engine_imp_t::hook_t log_calls(std::vector<std::string>& log, const std::string& name)
{
    return [&log, name](const std::string& call) {
        log.push_back(name + " " + call + "@" + std::to_string(core().edit_depth()));
    };
}

} // namespace quorvel::testing
