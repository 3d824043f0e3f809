// What a thumbnail costs the preview manager beside what it costs to render. The first measures the manager
// alone: a task whose 40 passes only fill the buffer, each delivered to a request, so that the bookkeeping and the
// keeping of each delivered picture (which a request that joins is handed) are all there is. The second is a
// material's thumbnail path traced on the preview scene through the core's own manager, the work the
// manager's share is set against. The third is what thumbnails cost the main view: its renderer's samples per
// second while a page of the browser's material thumbnails is requested and rendered, against none. Each
// request builds its scene inside an edit, which pauses every engine and cuts the running pass short, and
// the thumbnails' passes take the processors beside the main view's. The fourth is the end of a bracket that
// changes a material against the number of its thumbnail sizes shown before.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/api/ids.h"
#include "core/api/image_preview.h"
#include "core/api/quorvel.h"
#include "core/api/renderer.h"
#include "core/api/values.h"
#include "core/framework/class_table.h"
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

// A plug's connection in place of what it held.
void attach(const iface::iptr<api::i_node1_t>& node, const char* plug, const iface::iptr<api::i_node1_t>& source)
{
    const auto p = node->find_plug(plug);
    if (!p->is_multiple())
        while (!p->connections().empty())
            node->disconnect(p, *p->connections().begin());
    node->connect(p, source);
}

// The main view: a unit sphere lit by a small emitting sphere, path traced at 256 x 192, and the samples of
// its announced passes.
struct main_view_t {
    explicit main_view_t(const iface::iptr<api::i_quorvel_t>& root) : registry(root->object_factory())
    {
        const auto scene = make(api::clsids::Scene);
        attach(scene, "instances", make(api::clsids::SurfaceInstance));
        const auto lamp = make(api::clsids::SurfaceInstance);
        const auto place = make(api::clsids::SRTTransform);
        attach(place, "translation", float3(0.0f, 2.0f, 2.0f));
        attach(place, "scale", float3(0.4f, 0.4f, 0.4f));
        attach(lamp, "transform", place);
        const auto emission = make(clsids::UniformAreaEmission);
        const auto power = make(api::clsids::Float);
        iface::query<api::i_float_t>(power)->set_value(20.0f);
        attach(emission, "intensity", power);
        const auto lamp_material = make(api::clsids::GenericMaterial);
        attach(lamp_material, "area_emission", emission);
        lamp->update(nullptr, false); // its material plugs come with its face groups
        attach(lamp, "material", lamp_material);
        attach(scene, "instances", lamp);
        const auto camera = make(api::clsids::PinholeCamera);
        const auto look = make(api::clsids::LookAtTransform);
        attach(look, "eye", float3(0.0f, 0.0f, 5.0f));
        attach(look, "target", float3(0.0f, 0.0f, 0.0f));
        attach(look, "up", float3(0.0f, 1.0f, 0.0f));
        attach(camera, "transform", look);
        renderer = make(api::clsids::IntegratorRenderer);
        attach(renderer, "scene", scene);
        attach(renderer, "camera", camera);
        const auto resolution = make(api::clsids::Int2);
        iface::query<api::i_int2_t>(resolution)->set_value(sml::int2{{256, 192}});
        attach(renderer, "resolution", resolution);
        attach(renderer, "integrator", make(api::clsids::PathTraceIntegrator));
        control = iface::query<api::i_renderer_t>(renderer);
        id = control->add_progress_callback([this](const api::i_renderer_t::stats_t& stats) {
            const std::lock_guard<std::mutex> hold(lock);
            samples = stats.total_samples;
        });
        control->resume();
    }
    ~main_view_t()
    {
        control->pause();
        control->remove_progress_callback(id);
    }
    iface::iptr<api::i_node1_t> make(const iface::guid_t& clsid) const
    {
        iface::iptr<api::i_node1_t> node;
        registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot());
        return node;
    }
    iface::iptr<api::i_node1_t> float3(float x, float y, float z) const
    {
        const auto node = make(api::clsids::Float3);
        iface::query<api::i_float3_t>(node)->set_value(sml::float3{{x, y, z}});
        return node;
    }
    std::uint64_t samples_so_far()
    {
        const std::lock_guard<std::mutex> hold(lock);
        return samples;
    }

    iface::iptr<iface::i_object_factory_t> registry;
    iface::iptr<api::i_node1_t> renderer;
    iface::iptr<api::i_renderer_t> control;
    std::int32_t id = -1;
    std::mutex lock;
    std::uint64_t samples = 0;
};

// The main view's samples per second over the time a page of `thumbnails` new materials takes to render its
// 64 x 64 thumbnails to their last pass, requested one after another as a page's cells are laid out; with
// none, over two seconds.
void BM_MainViewBesideThumbnails(benchmark::State& state)
{
    const auto thumbnails = static_cast<int>(state.range(0));
    iface::iptr<api::i_quorvel_t> root;
    quorvel_create(&root);
    main_view_t view(root);
    // the first passes are rendered before the measure
    while (view.samples_so_far() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto deliveries = std::make_shared<deliveries_t>();
    const std::int32_t size[2] = {64, 64};
    constexpr int per_thumbnail = 9; // after passes 1, 5, 10 ... 40
    double samples = 0.0, seconds = 0.0;
    for (auto _ : state) {
        std::vector<iface::iptr<api::i_node1_t>> materials;
        std::vector<std::uint32_t> ids;
        for (int k = 0; k < thumbnails; ++k)
            materials.push_back(view.make(api::clsids::GenericMaterial));
        const int before = deliveries->count;
        const std::uint64_t first = view.samples_so_far();
        const auto start = std::chrono::steady_clock::now();
        if (thumbnails == 0)
            std::this_thread::sleep_for(std::chrono::seconds(2));
        for (const auto& material : materials)
            ids.push_back(iface::query<api::i_image_preview_t>(material)->request_preview(
                size, [deliveries](const std::int32_t*, const float*) { deliveries->add(); }));
        deliveries->wait_for(before + thumbnails * per_thumbnail);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        samples += static_cast<double>(view.samples_so_far() - first);
        seconds += took.count();
        for (std::size_t k = 0; k < ids.size(); ++k)
            iface::query<api::i_image_preview_t>(materials[k])->cancel_preview(ids[k]);
    }
    state.counters["main_samples_per_s"] = samples / seconds;
}
BENCHMARK(BM_MainViewBesideThumbnails)->Arg(0)->Arg(12)->ArgName("thumbnails")->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The end of a bracket that changes a material, after `sizes` thumbnail sizes of it were shown, each to its
// last pass, and all but the last withdrawn, as a browser's thumbnail size changes: the end renders the size
// on show again, and what else it costs grows with what the manager does for the sizes nobody asks for.
// Timed: end_edit alone.
void BM_EditEndAfterThumbnailSizes(benchmark::State& state)
{
    const auto sizes = static_cast<std::int32_t>(state.range(0));
    iface::iptr<api::i_quorvel_t> root;
    quorvel_create(&root);
    iface::iptr<api::i_node1_t> material;
    root->object_factory()->create(api::clsids::GenericMaterial, nullptr, nullptr, api::i_node1_t::iid, material.slot());
    const auto preview = iface::query<api::i_image_preview_t>(material);
    const auto deliveries = std::make_shared<deliveries_t>();
    constexpr int per_thumbnail = 9; // after passes 1, 5, 10 ... 40
    std::vector<std::uint32_t> ids;
    for (std::int32_t k = 0; k < sizes; ++k) {
        const std::int32_t size[2] = {8 + k, 8};
        ids.push_back(preview->request_preview(size, [deliveries](const std::int32_t*, const float*) { deliveries->add(); }));
    }
    deliveries->wait_for(sizes * per_thumbnail);
    for (std::size_t k = 0; k + 1 < ids.size(); ++k)
        preview->cancel_preview(ids[k]);
    for (auto _ : state) {
        root->begin_edit();
        material->invalidate();
        const auto start = std::chrono::steady_clock::now();
        root->end_edit();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    preview->cancel_preview(ids.back());
}
BENCHMARK(BM_EditEndAfterThumbnailSizes)->Arg(1)->Arg(30)->Arg(120)->ArgName("sizes")->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel
