// What a thumbnail costs the preview manager beside what it costs to render. The first measures the manager
// alone: a task whose 40 passes only fill the buffer, each delivered to a request, so that the bookkeeping and the
// keeping of each delivered picture (which a request that joins is handed) are all there is. The second is a
// material's thumbnail path traced on the preview scene through the core's own manager, the work the
// manager's share is set against.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include <benchmark/benchmark.h>

#include "core/api/ids.h"
#include "core/api/quorvel.h"
#include "core/framework/core.h"
#include "core/renderer/preview_manager.h"
#include "object_model/object.h"

namespace quorvel {
namespace {

constexpr std::int32_t passes = 40;

// A pass that writes its index into every value and is delivered.
class filling_task_t final : public preview_task_t {
public:
    using preview_task_t::preview_task_t;
    void run_pass(std::uint64_t) override
    {
        std::fill_n(image().get(), std::size_t(width()) * height() * 3, static_cast<float>(passes_done_));
        ++passes_done_;
    }
    void advance() override { progress_ = static_cast<float>(passes_done_) / passes; }
    bool should_deliver() override { return true; }
    bool is_done() const override { return passes_done_ >= passes; }

private:
    std::int32_t passes_done_ = 0;
};

// Counts deliveries; the benchmark's thread waits for a count.
struct deliveries_t {
    void add()
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            ++count;
        }
        arrived.notify_all();
    }
    void wait_for(int wanted)
    {
        std::unique_lock<std::mutex> hold(lock);
        arrived.wait(hold, [&] { return count >= wanted; });
    }
    std::mutex lock;
    std::condition_variable arrived;
    int count = 0;
};

class plain_node_t final : public iface::listed_object_t<iface::i_unknown_t> {};

void BM_ThumbnailDeliveries(benchmark::State& state)
{
    const std::int32_t side = static_cast<std::int32_t>(state.range(0));
    preview_manager_options_t options;
    options.busy_thread_count = 1;
    options.make_task = [](iface::i_unknown_t* node, std::int32_t width, std::int32_t height,
                           std::shared_ptr<float> image, const preview_pause_flag_t* pause_flag) {
        return std::make_shared<filling_task_t>(node, width, height, std::move(image), pause_flag);
    };
    const iface::iptr<i_preview_manager_t> manager = make_preview_manager(std::move(options));
    const iface::iptr<iface::i_unknown_t> node(new plain_node_t);
    const auto deliveries = std::make_shared<deliveries_t>();
    const std::int32_t size[2] = {side, side};
    for (auto _ : state) {
        const int before = deliveries->count;
        manager->request_preview(node.get(), size, [deliveries](const std::int32_t*, const float*) { deliveries->add(); });
        deliveries->wait_for(before + passes);
        // forgets the finished entry, so that the next request renders again
        manager->remove_node(node.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThumbnailDeliveries)->Arg(64)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MaterialThumbnail(benchmark::State& state)
{
    const std::int32_t side = static_cast<std::int32_t>(state.range(0));
    iface::iptr<api::i_quorvel_t> root;
    quorvel_create(&root);
    iface::iptr<api::i_node1_t> material;
    root->object_factory()->create(api::clsids::GenericMaterial, nullptr, nullptr, api::i_node1_t::iid, material.slot());
    const auto preview = iface::query<api::i_image_preview_t>(material);
    const auto deliveries = std::make_shared<deliveries_t>();
    const std::int32_t size[2] = {side, side};
    std::uint32_t id = 0;
    // after passes 1, 5, 10 ... 40
    constexpr int per_thumbnail = 9;
    for (auto _ : state) {
        const int before = deliveries->count;
        if (before == 0) {
            id = preview->request_preview(size, [deliveries](const std::int32_t*, const float*) { deliveries->add(); });
        } else {
            // a change inside an edit renders the thumbnail again from its first pass
            root->begin_edit();
            material->invalidate();
            root->end_edit();
        }
        deliveries->wait_for(before + per_thumbnail);
    }
    preview->cancel_preview(id);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialThumbnail)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace quorvel
