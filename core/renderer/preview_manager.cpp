// The preview manager's engine shell: registration with the core, pause, resume and stop, request ids,
// the idle budget and stored thumbnails. Nothing renders yet.
#include "core/renderer/preview_manager.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "core/framework/core_object.h"
#include "core/framework/core.h"

namespace quorvel {

namespace {

class preview_manager_imp_t : public iface::inner_t<i_preview_manager_t, i_engine_t> {
public:
    preview_manager_imp_t(iface::i_unknown_t* controller, std::uint64_t thread_budget)
        : inner_t(controller), thread_budget_(clamp_budget(thread_budget))
    {
        core().add_engine(this);
    }
    ~preview_manager_imp_t() override { core().remove_engine(this); }

    void set_num_threads(std::uint64_t n) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        thread_budget_ = clamp_budget(n);
    }
    std::uint64_t get_num_threads() override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        return thread_budget_;
    }
    std::uint32_t request_preview(iface::i_unknown_t*, const std::int32_t*, const preview_callback_t&) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        return next_id_++;
    }
    void remove_node(iface::i_unknown_t* node) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        stored_.erase(node);
    }
    void cancel_preview(const std::uint32_t&) override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    void node_changed(iface::i_unknown_t*) override {}
    void set_previews(iface::i_unknown_t* node, const std::vector<preview_image_t>& images) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        auto& sizes = stored_[node];
        for (const preview_image_t& image : images)
            sizes.emplace(std::make_pair(image.width, image.height), image);
    }
    void get_previews(iface::i_unknown_t* node, std::vector<preview_image_t>& out) override
    {
        std::lock_guard<std::recursive_mutex> lock(data_);
        auto found = stored_.find(node);
        if (found != stored_.end())
            for (const auto& entry : found->second)
                out.push_back(entry.second);
    }

private:
    static std::uint64_t clamp_budget(std::uint64_t n) { return std::min<std::uint64_t>(std::max<std::uint64_t>(n, 1), 100); }

    std::recursive_mutex data_;
    std::uint64_t thread_budget_;
    std::uint32_t next_id_ = 0;
    std::map<iface::i_unknown_t*, std::map<std::pair<std::int32_t, std::int32_t>, preview_image_t>> stored_;
};

using preview_manager_t = core_object_t<preview_manager_imp_t>;

} // namespace

iface::iptr<i_preview_manager_t> make_preview_manager(std::uint64_t thread_budget)
{
    auto* manager = new preview_manager_t(nullptr, thread_budget);
    iface::iptr<iface::i_unknown_t> hold(manager);
    return iface::iptr<i_preview_manager_t>(manager->imp().as<i_preview_manager_t>());
}

} // namespace quorvel
