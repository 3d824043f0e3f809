// Lights measured against plain controls in the same run: drawing from a 1024 x 512 table and picking a
// light against std::upper_bound over plain cumulative arrays of the same data (alternating, medians and
// their ratio), the sun-sky table update on 16 threads and on 1 against a pure-arithmetic loop's scaling,
// and the HDRI's light samples and escaped-path records per core.
#include <benchmark/benchmark.h>

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/framework/embree_device.h"
#include "core/framework/testing/plug_sources.h"
#include "core/framework/testing/spread_wavelengths.h"
#include "core/framework/node_class.h"
#include "core/lights/distribution.h"
#include "core/lights/emission_sampler.h"
#include "core/lights/hdri_environment.h"
#include "core/lights/hemi_emission.h"
#include "core/lights/sun_sky_environment.h"
#include "core/lights/uniform_area_emission.h"
#include "core/scattering/generic_material.h"
#include "core/scene/scene_interfaces.h"
#include "core/scene/surface_instance.h"

namespace {

using namespace quorvel;
using clock_type = std::chrono::steady_clock;

// Takes the vector by value, so the caller's timings keep their order while the copy is sorted.
// For an odd count it returns the true middle (index 3 of 7), for an even count the upper of the
// two middle values, and for no timings 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Runs f once and returns the elapsed wall time, not CPU time, so work that f waits for on other
// threads counts too. The steady clock cannot jump back between the two readings.
template <class F>
double milliseconds(F&& f)
{
    const auto start = clock_type::now();
    f();
    return std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
}

// Log-normal weights are positive and strongly uneven: the median is 1, but a few values are far
// larger, so the searches meet narrow and wide cells alike. The fixed seed gives both competitors,
// and repeated runs of the same build, the same data.
std::vector<float> random_weights(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::lognormal_distribution<float> weight(0.0f, 2.0f);
    std::vector<float> w(n);
    for (float& x : w)
        x = weight(generator);
    return w;
}

// Numbers in [0, 1), drawn before any timing starts so that the generator's cost stays out of the
// measurements.
std::vector<float> uniform(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = u(generator);
    return v;
}

// The control: plain cumulative arrays (not normalised) searched with std::upper_bound.
struct plain_table_t {
    // Running sums over the row totals, with a leading 0: height + 1 entries, the last being the
    // total of the whole table.
    std::vector<float> marginal;
    // One running sum for each row, again with a leading 0, so width + 1 entries. Each row starts
    // anew at 0 and its last entry is that row's total.
    std::vector<std::vector<float>> rows;
};

// Expects width x height weights in row order. With width 2 and the weights 1, 3, 2, 2 the rows
// become {0, 1, 4} and {0, 2, 4} and the marginal {0, 4, 8}. The leading zeros let a cell's mass
// be read as entry i + 1 minus entry i without a special case for the first cell.
plain_table_t plain_table(const std::vector<float>& w, int width, int height)
{
    plain_table_t t;
    t.marginal.assign(1, 0.0f);
    for (int i = 0; i < height; ++i) {
        std::vector<float> row(1, 0.0f);
        for (int j = 0; j < width; ++j)
            row.push_back(row.back() + w[static_cast<std::size_t>(i * width + j)]);
        t.marginal.push_back(t.marginal.back() + row.back());
        t.rows.push_back(std::move(row));
    }
    return t;
}

// One draw of the control, returning the same three numbers.
inline void plain_draw(const plain_table_t& t, float u0, float u1, float& u, float& v, float& pdf)
{
    // Picks the row with u1 first, then the column inside that row with u0. The sums are not
    // normalised, so the random numbers are scaled up to the totals instead.
    const float total = t.marginal.back();
    const float target_v = u1 * total;
    const auto mi = std::upper_bound(t.marginal.begin(), t.marginal.end(), target_v);
    // upper_bound finds the first entry above the target, so the cell begins one entry earlier.
    // The lower clamp guards the start of the array; the upper one catches a target that reaches
    // the total, where the search returns the end and the index would be one past the last row.
    const std::size_t i = std::min<std::size_t>(std::max<std::ptrdiff_t>(mi - t.marginal.begin() - 1, 0), t.rows.size() - 1);
    const std::vector<float>& row = t.rows[i];
    const float row_total = row.back();
    const float target_u = u0 * row_total;
    const auto rj = std::upper_bound(row.begin(), row.end(), target_u);
    const std::size_t j = std::min<std::size_t>(std::max<std::ptrdiff_t>(rj - row.begin() - 1, 0), row.size() - 2);
    // Both masses are divisors below, so a chosen cell must have a positive mass; equal
    // neighbouring sums would divide by zero.
    const float mass_v = t.marginal[i + 1] - t.marginal[i], mass_u = row[j + 1] - row[j];
    // The place of the target inside its cell is used as the offset, which makes the result
    // continuous. For the marginal {0, 4, 8} and u1 = 0.25 the target is 2, the row is 0 and v =
    // (0 + 2 / 4) / 2 = 0.25.
    v = (static_cast<float>(i) + (target_v - t.marginal[i]) / mass_v) / static_cast<float>(t.rows.size());
    u = (static_cast<float>(j) + (target_u - row[j]) / mass_u) / static_cast<float>(row.size() - 1);
    // Probability of the cell times the number of cells, which is the density over the unit
    // square. With the first row {0, 1, 4} and u0 = 0.5 the column is 1, and the density is 4 / 8
    // x 2 x 3 / 4 x 2 = 1.5: the cell holds 3 / 8 of the mass on 1 / 4 of the area.
    pdf = mass_v / total * static_cast<float>(t.rows.size()) * mass_u / row_total * static_cast<float>(row.size() - 1);
}

// Builds both tables from the same weights and feeds both the same random pairs, so the ratio
// compares only the searches and their arithmetic. Building is done before the timed loop.
void BM_DrawFrom2dTable(benchmark::State& state)
{
    const int width = 1024, height = 512;
    const std::vector<float> w = random_weights(static_cast<std::size_t>(width * height), 3);
    regular_distribution_2d ours;
    build_distribution_2d(ours, w.data(), w.data() + w.size(), width);
    const plain_table_t control = plain_table(w, width, height);
    const std::size_t n = 1 << 20;
    const std::vector<float> u0 = uniform(n, 4), u1 = uniform(n, 5);
    std::vector<double> ours_ms, control_ms;
    for (auto _ : state) {
        float sink = 0.0f;
        // The two loops follow each other within one iteration, so a slow change of the machine's
        // speed touches both sets of timings about equally.
        ours_ms.push_back(milliseconds([&] {
            for (std::size_t k = 0; k < n; ++k) {
                const distribution_sample_2d_t s = sample_distribution_2d(ours, u0[k], u1[k]);
                // Every output goes into the sum, and the sum goes to DoNotOptimize below; without
                // that the compiler could drop the draws, or the parts of them whose results are
                // unused.
                sink += s.u + s.v + s.pdf;
            }
        }));
        control_ms.push_back(milliseconds([&] {
            for (std::size_t k = 0; k < n; ++k) {
                float u, v, pdf;
                plain_draw(control, u0[k], u1[k], u, v, pdf);
                sink += u + v + pdf;
            }
        }));
        benchmark::DoNotOptimize(sink);
    }
    state.counters["ours_ms"] = median(ours_ms);
    state.counters["upper_bound_ms"] = median(control_ms);
    // Above 1 means the library's table is faster than the control.
    state.counters["upper_bound_over_ours"] = median(control_ms) / median(ours_ms);
    state.counters["ours_draws_per_s"] = static_cast<double>(n) / (median(ours_ms) * 1e-3);
}
// Seven iterations give seven timings for each side, an odd number, so the reported median is one
// actual middle timing.
BENCHMARK(BM_DrawFrom2dTable)->Unit(benchmark::kMillisecond)->Iterations(7);

// Emitters of one element each, in a scene of their own.
class bench_emitter_t final : public i_instance_t, public i_emission_t {
public:
    // The elements differ between emitters only in the last value, the power, which is what the
    // pick is to be weighed by.
    explicit bench_emitter_t(float power)
        : elements_{light_element_t{{}, {}, 0, 1.0f, power}}
    {
    }
    // Answers two interfaces. Each cast goes through the matching base first because the two bases
    // lie at different addresses in the object; handing out the address of the wrong one would
    // make calls through the slot use the wrong function table. Any other id leaves null in the
    // slot and returns false.
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        iface::release_slot(out);
        void* found = iid == i_instance_t::iid ? static_cast<i_instance_t*>(this)
                      : iid == i_emission_t::iid ? static_cast<void*>(static_cast<i_emission_t*>(this))
                                                 : nullptr;
        *static_cast<void**>(out) = found;
        return found != nullptr;
    }
    // Reference counting is switched off: the count is constant and release never deletes. The
    // owner is the unique_ptr in the benchmark, which must outlive each pointer handed out.
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    bool is_point() const override { return false; }
    bool is_emissive() const override { return true; }
    bool is_environment() const override { return false; }
    std::uint32_t flags() const override { return 2; }
    const affine_matrix_t* transform() const override { return &identity_affine_matrix; }
    void fill_hit(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    bool near_edge(const ray_t&, const surface_hit_t&, float) const override { return false; }
    const std::vector<light_element_t>& light_elements() const override { return elements_; }
    void emission_at_hit(const surface_hit_t&, const surface_hit_t&, float, float&, emission_record_t**& tail,
                         render_context_t&) const override
    {
        *tail = nullptr;
    }
    // This and the remaining light functions are inert placeholders that satisfy the interface.
    // They give null, zero or the untouched output, so this class is of use for picking a light
    // but not for sampling one.
    light_sample_t* prepare_light_sample(const float*, float, std::int32_t, render_context_t&) const override
    {
        return nullptr;
    }
    spectral_value_t& sample_toward(spectral_value_t& out, const surface_hit_t&, surface_hit_t&, light_ray_t&,
                                    std::uint32_t&, label_t&, float&, float&, const light_sample_t*,
                                    render_context_t&) const override
    {
        return out;
    }
    float emission_position_pdf(const surface_hit_t&, render_context_t&) const override { return 0.0f; }
    float direct_position_pdf(const surface_hit_t&, const surface_hit_t&, render_context_t&) const override
    {
        return 0.0f;
    }
    spectral_value_t& eval_light_vertex(spectral_value_t& out, const surface_hit_t&, bsdf_t*&, float&,
                                        render_context_t&) const override
    {
        return out;
    }
    spectral_value_t& sample_emission(spectral_value_t& out, surface_hit_t&, bsdf_t*&, float&, const float*,
                                      std::int32_t, render_context_t&) const override
    {
        return out;
    }

private:
    std::vector<light_element_t> elements_;
};

class bench_scene_t final : public i_scene_t {
public:
    // Takes pointers to instances that the caller owns and must keep alive as long as the scene.
    explicit bench_scene_t(std::vector<i_instance_t*> instances) : instances_(instances.begin(), instances.end()) {}
    bool query_interface(const iface::guid_t&, void* out) override
    {
        iface::release_slot(out);
        return false;
    }
    std::int32_t add_ref() override { return 1; }
    std::int32_t release() override { return 1; }
    const std::vector<i_surface_instance_t*>& surface_instances() const override { return surfaces_; }
    const instance_list_t& instances() const override { return instances_; }
    // Stays empty, as do the surface instances, and there is no environment: the lights can be
    // found only by going through instances() and asking each for its emission interface.
    const emitter_list_t& emitters() const override { return emitters_; }
    i_environment_emission_t* environment() const override { return nullptr; }
    bounding_box_t bounds() const override { return bounding_box_t{}; }
    bounding_sphere_t bounding_sphere() const override { return bounding_sphere_t{}; }
    float total_area() const override { return 0.0f; }
    std::int32_t max_material_count_0() const override { return 1; }
    std::int32_t max_material_count_1() const override { return 1; }
    std::int32_t max_material_count_2() const override { return 1; }
    void intersect(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    void intersect_ids(const ray_t&, surface_hit_t&) const override {}
    bool occluded(const ray_t&) const override { return false; }
    void intersect_environment(const ray_t&, surface_hit_t&, const render_context_t&) const override {}
    i_medium_t* medium() const override { return nullptr; }

private:
    instance_list_t instances_;
    std::vector<i_surface_instance_t*> surfaces_;
    emitter_list_t emitters_;
};

// Measures one pick per random number for the given count of lights. The emitters are declared
// before the scene and the sampler, so they are destroyed after both, and pointers kept by either
// stay valid.
void BM_PickLight(benchmark::State& state)
{
    const std::size_t lights = static_cast<std::size_t>(state.range(0));
    const std::vector<float> powers = random_weights(lights, 6);
    std::vector<std::unique_ptr<bench_emitter_t>> emitters;
    std::vector<i_instance_t*> instances;
    for (float p : powers) {
        emitters.push_back(std::make_unique<bench_emitter_t>(p));
        instances.push_back(emitters.back().get());
    }
    const bench_scene_t scene(instances);
    const emission_sampler_t sampler(scene);
    // The control's running sum has lights + 1 entries with a leading 0, as in the plain table.
    std::vector<float> cumulative(1, 0.0f);
    for (float p : powers)
        cumulative.push_back(cumulative.back() + p);
    const std::size_t n = 1 << 20;
    const std::vector<float> u = uniform(n, 7);
    std::vector<double> ours_ms, control_ms;
    for (auto _ : state) {
        float sink = 0.0f;
        ours_ms.push_back(milliseconds([&] {
            for (std::size_t k = 0; k < n; ++k) {
                const emission_sampler_t::pick_t p = sampler.pick(u[k]);
                sink += p.probability + p.remapped + static_cast<float>(p.position);
            }
        }));
        control_ms.push_back(milliseconds([&] {
            const float total = cumulative.back();
            for (std::size_t k = 0; k < n; ++k) {
                const float target = u[k] * total;
                const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), target);
                // Same search and clamps as in plain_draw. For the powers 1 and 3 the sums are {0,
                // 1, 4}; u = 0.5 gives the target 2, so light 1 is picked with probability 3 / 4
                // and the remapped number (2 - 1) / 3 = 0.33.
                const std::size_t i = std::min<std::size_t>(std::max<std::ptrdiff_t>(it - cumulative.begin() - 1, 0), lights - 1);
                const float mass = cumulative[i + 1] - cumulative[i];
                sink += mass / total + (target - cumulative[i]) / mass + static_cast<float>(i);
            }
        }));
        benchmark::DoNotOptimize(sink);
    }
    state.counters["ours_ms"] = median(ours_ms);
    state.counters["upper_bound_ms"] = median(control_ms);
    state.counters["upper_bound_over_ours"] = median(control_ms) / median(ours_ms);
}
// With 64 lights the control's array takes 260 bytes, with 100000 about 400 kB, so the second size
// also shows what memory access costs a search.
BENCHMARK(BM_PickLight)->Arg(64)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(7);

// A pure-arithmetic control of the same shape: tasks taking blocks of work from a shared counter.
double arithmetic_control(int tasks)
{
    // The amount of work is fixed at 512 x 40000 sines however many tasks share it, so the time on
    // one thread over the time on many is the speed-up.
    constexpr int blocks = 512;
    std::atomic<int> next{0};
    std::vector<double> sums(static_cast<std::size_t>(tasks), 0.0);
    tbb::task_group group;
    // t is captured by value since the loop variable changes while tasks are still waiting to run;
    // the rest is captured by reference, which holds because wait() returns before those locals go
    // away.
    for (int t = 0; t < tasks; ++t)
        group.run([&, t] {
            double s = 0.0;
            // fetch_add hands each block to exactly one task, and a faster task simply takes more
            // blocks. Each task leaves the loop on its first number of 512 or more.
            for (int b = next.fetch_add(1); b < blocks; b = next.fetch_add(1))
                for (int k = 0; k < 40000; ++k)
                    s += std::sin(static_cast<double>(b * 40000 + k) * 1e-6);
            // The task sums in a local variable and writes its own slot once, so tasks neither
            // race nor keep contending for the same cache line.
            sums[static_cast<std::size_t>(t)] = s;
        });
    group.wait();
    double total = 0.0;
    for (double s : sums)
        total += s;
    return total;
}

// Times the same rebuild in a wide arena and in an arena of one thread, then does the same with
// the arithmetic control. Where the machine cannot supply the requested threads, both speed-ups
// suffer, so their quotient still tells how well the rebuild itself scales.
void BM_SunSkyTableUpdate(benchmark::State& state)
{
    iface::iptr<api::i_node1_t> node;
    create_node<sun_sky_environment_t>(nullptr, api::i_node1_t::iid, node.slot());
    node->update(nullptr, false);
    // The cast to a reference throws if the node is of another class, rather than yielding null.
    // The light belongs to the node, which therefore has to live through the whole benchmark.
    sun_sky_light_t& light = dynamic_cast<sun_sky_environment_imp_t&>(*node).light();
    const int many = static_cast<int>(state.range(0));
    // An arena caps how many threads may work on the TBB tasks started inside execute; with a cap
    // of 1 the calling thread does everything itself.
    tbb::task_arena wide(many), single(1);
    std::vector<double> ours_many, ours_one, control_many, control_one;
    for (auto _ : state) {
        ours_many.push_back(milliseconds([&] { wide.execute([&] { light.rebuild(); }); }));
        ours_one.push_back(milliseconds([&] { single.execute([&] { light.rebuild(); }); }));
        double sink = 0.0;
        control_many.push_back(milliseconds([&] { wide.execute([&] { sink += arithmetic_control(many); }); }));
        control_one.push_back(milliseconds([&] { single.execute([&] { sink += arithmetic_control(1); }); }));
        benchmark::DoNotOptimize(sink);
    }
    const double ours_scaling = median(ours_one) / median(ours_many);
    const double control_scaling = median(control_one) / median(control_many);
    state.counters["ours_1_thread_ms"] = median(ours_one);
    state.counters["ours_n_threads_ms"] = median(ours_many);
    state.counters["ours_scaling"] = ours_scaling;
    state.counters["control_scaling"] = control_scaling;
    // If the rebuild goes from 40 ms to 4 ms its scaling is 10; with a control scaling of 12.5
    // this reports 0.8. A value near 1 means it scales as well as independent arithmetic.
    state.counters["scaling_over_control"] = ours_scaling / control_scaling;
}
// Real time is needed because much of the work runs on TBB's worker threads, which the calling
// thread's CPU time does not include.
BENCHMARK(BM_SunSkyTableUpdate)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A latitude-longitude map of random brightness with its own importance table, as an image texture is.
class bench_map_imp_t final : public node_t<bench_map_imp_t, i_latlong_spectrum_t, i_y_samplable_latlong_t> {
public:
    // Fills the cells and builds the table from them, so that looking up, sampling and density all
    // describe the same map. Changing a cell later would require building the table again.
    explicit bench_map_imp_t(iface::i_unknown_t* controller) : node_t(controller)
    {
        cells_ = random_weights(static_cast<std::size_t>(width * height), 8);
        build_distribution_2d(table_, cells_.data(), cells_.data() + cells_.size(), width);
    }
    static const node_class_data_t& class_data()
    {
        // A function-local static is built on the first call, once even if several threads arrive
        // together, and each later call returns the same object.
        static const node_class_data_t data(node_class_description_t{
            "{5A1E0C2B-7D3F-4C61-9E0A-1B2C3D4E5F80}"_guid, iface::make_class_info("BenchMap", answered_interfaces())});
        return data;
    }
    spectral_value_t evaluate_illuminant(const latlong_point_t& p, const render_context_t&) const override
    {
        // The horizontal coordinate wraps: -0.25 becomes 0.75 and column 768. The limit to width -
        // 1 is needed because a tiny negative coordinate rounds to exactly 1 after the floor is
        // subtracted, which would give column 1024.
        const int j = std::min(static_cast<int>((p[0] - std::floor(p[0])) * width), width - 1);
        // The vertical coordinate is clamped, not wrapped: 1.0 would give row 512 and is held at
        // 511, and negative values use row 0.
        const int i = std::min(std::max(static_cast<int>(p[1] * height), 0), height - 1);
        // The cell's one number fills all lanes, so the map is grey at any wavelength.
        return spectral_value_t(cells_[static_cast<std::size_t>(i * width + j)]);
    }
    spectral_value_t evaluate_reflectance(const latlong_point_t& p, const render_context_t& c) const override
    {
        return evaluate_illuminant(p, c);
    }
    sample_2d_t sample(const point_2d_t& u) const override
    {
        // Returns the position with its density over the unit square of the map, not over solid
        // angle; turning it into a density over directions is left to the caller.
        const distribution_sample_2d_t s = sample_distribution_2d(table_, u[0], u[1]);
        return sample_2d_t{point_2d_t{s.u, s.v}, s.pdf};
    }
    float pdf(const latlong_point_t& p) const override { return pdf_distribution_2d(table_, p[0], p[1]); }

private:
    static constexpr int width = 1024, height = 512;
    std::vector<float> cells_;
    regular_distribution_2d table_;
};

class bench_map_t final : public node_object_t<bench_map_imp_t> {
public:
    using bench_map_imp_t = ::bench_map_imp_t;
    using core_object_t::core_object_t;
};

struct hdri_setup_t {
    hdri_setup_t() : context(0, nullptr, nullptr, &pool, nullptr, nullptr)
    {
        create_node<hdri_environment_t>(nullptr, api::i_node1_t::iid, node.slot());
        iface::iptr<api::i_node1_t> map;
        create_node<bench_map_t>(nullptr, api::i_node1_t::iid, map.slot());
        // The map is connected before the update so that the update sees it.
        node->connect(node->plugs().at(0), map);
        node->update(nullptr, false);
        quorvel::testing::spread_wavelengths(sample, context);
    }
    const hdri_environment_imp_t& hdri() const { return dynamic_cast<const hdri_environment_imp_t&>(*node); }
    iface::iptr<api::i_node1_t> node;
    // The pool has to stay above context: members are built in the order of declaration and
    // destroyed in reverse, so the context never outlives the pool whose address it is given. A
    // copy of this struct would have a context that still points to the original's pool.
    sys::memory_pool<65536> pool;
    pixel_sample_head_t sample{};
    render_context_t context;
};

// Times preparing a light sample and aiming it at the receiver together, since the random pair
// changes with every iteration.
void BM_HdriSampleToward(benchmark::State& state)
{
    hdri_setup_t setup;
    const std::vector<float> u0 = uniform(4096, 9), u1 = uniform(4096, 10);
    surface_hit_t receiver;
    receiver.P = vector4_t{0.1f, 0.2f, 0.3f, 0.0f};
    std::size_t k = 0;
    for (auto _ : state) {
        // The arrays have 4096 entries, a power of two, so the mask wraps the index without a
        // division: after 4095 comes 0.
        const float uv[2] = {u0[k & 4095], u1[k & 4095]};
        const light_sample_t* sample = setup.hdri().prepare_light_sample(uv, 0.0f, 0, setup.context);
        surface_hit_t light_hit;
        light_ray_t ray{};
        std::uint32_t flags;
        label_t label;
        float emission_density, distance;
        spectral_value_t out;
        setup.hdri().sample_toward(out, receiver, light_hit, ray, flags, label, emission_density, distance, sample,
                                   setup.context);
        benchmark::DoNotOptimize(out);
        // The reset comes after the last use of this iteration's sample, and once in 1024
        // iterations, so the pool stays bounded while the reset adds little to the time of one
        // item.
        if ((++k & 1023) == 0)
            setup.pool.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HdriSampleToward);

void BM_HdriEmissionAtHit(benchmark::State& state)
{
    hdri_setup_t setup;
    const std::vector<float> u0 = uniform(4096, 11), u1 = uniform(4096, 12);
    surface_hit_t receiver;
    receiver.P = vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<surface_hit_t> points(4096);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Taking z evenly from (-1, 1] spreads the points evenly over the sphere, as equal steps
        // in height cut equal areas. For u1 = 0.25, z is 0.5 and s about 0.87. The max keeps a
        // rounding error from putting a negative number under the root.
        const float z = 1.0f - 2.0f * u1[i], s = std::sqrt(std::max(0.0f, 1.0f - z * z)), phi = 6.2831855f * u0[i];
        // Points at distance 10 from the receiver in the origin, so they stand for even directions
        // all around it.
        points[i].P = vector4_t{10.0f * s * std::cos(phi), 10.0f * s * std::sin(phi), 10.0f * z, 0.0f};
    }
    std::size_t k = 0;
    for (auto _ : state) {
        // The list starts empty in each iteration: records of earlier ones may lie in memory that
        // the pool reset has given back, so the tail must not lead on from them.
        emission_record_t* head = nullptr;
        emission_record_t** tail = &head;
        float weight_sum = 0.0f;
        setup.hdri().emission_at_hit(receiver, points[k & 4095], 1.0f, weight_sum, tail, setup.context);
        benchmark::DoNotOptimize(weight_sum);
        if ((++k & 1023) == 0)
            setup.pool.reset();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HdriEmissionAtHit);

// A unit sphere whose material emits the default uniform intensity one-sidedly, as an area light does.
struct surface_light_setup_t {
    surface_light_setup_t() : context(0, nullptr, nullptr, &pool, nullptr, nullptr)
    {
        // The device is set up before the surface instance is created, and the destructor gives it
        // back.
        embree::init_device();
        iface::iptr<api::i_node1_t> material, intensity, directions;
        create_node<surface_instance_t>(nullptr, api::i_node1_t::iid, node.slot());
        create_node<generic_material_t>(nullptr, api::i_node1_t::iid, material.slot());
        create_node<uniform_area_emission_t>(nullptr, api::i_node1_t::iid, intensity.slot());
        create_node<hemi_emission_t>(nullptr, api::i_node1_t::iid, directions.slot());
        quorvel::testing::replace_sources(*material, generic_material_imp_t::area_emission_plug, intensity);
        quorvel::testing::replace_sources(*material, generic_material_imp_t::directional_emission_plug, directions);
        material->update(nullptr, false);
        node->update(nullptr, false); // the material plugs come with the face groups
        quorvel::testing::replace_sources(*node, surface_instance_imp_t::first_material_plug, material);
        node->update(nullptr, false);
        // The query can leave the pointer null if the node offers no emission, which is why the
        // benchmark checks it before use.
        emitter = iface::query<i_emission_t>(node);
        quorvel::testing::spread_wavelengths(sample, context);
    }
    ~surface_light_setup_t()
    {
        // Both pointers are let go by hand because members are destroyed only after the
        // destructor's body; left to that, the sphere would still exist when the device is
        // released.
        emitter = nullptr;
        node = nullptr;
        embree::release_device();
    }
    iface::iptr<api::i_node1_t> node;
    iface::iptr<i_emission_t> emitter;
    sys::memory_pool<65536> pool;
    pixel_sample_head_t sample{};
    render_context_t context;
};

// One prepared point lights many receivers (every vertex of every path that shares its pick): the cost
// of each receiver's light sample, over 64 prepared points and receivers around the sphere.
void BM_SurfaceSampleToward(benchmark::State& state)
{
    surface_light_setup_t setup;
    // The null test has to come first, since the second test calls through the pointer. The
    // elements must not be empty either, because the first one is read below.
    if (!setup.emitter || setup.emitter->light_elements().empty()) {
        state.SkipWithError("the sphere does not emit");
        return;
    }
    const std::int32_t element = setup.emitter->light_elements()[0].element;
    const std::vector<float> u0 = uniform(64, 11), u1 = uniform(64, 12), u2 = uniform(64, 13);
    std::vector<const light_sample_t*> samples;
    for (std::size_t k = 0; k < 64; ++k) {
        const float uv[2] = {u0[k], u1[k]};
        samples.push_back(setup.emitter->prepare_light_sample(uv, u2[k], element, setup.context));
    }
    std::vector<surface_hit_t> receivers(64);
    // The receivers lie in the plane z = 3 with x and y from -1.5 to just under 1.5, so all are
    // outside the unit sphere.
    for (std::size_t k = 0; k < receivers.size(); ++k)
        receivers[k].P = vector4_t{3.0f * (u0[k] - 0.5f), 3.0f * (u1[k] - 0.5f), 3.0f, 0.0f};
    std::size_t k = 0;
    for (auto _ : state) {
        surface_hit_t light_hit;
        light_ray_t ray{};
        std::uint32_t flags;
        label_t label;
        float emission_density, distance;
        spectral_value_t out;
        // As 7 has no factor in common with 64, (k * 7) & 63 visits all 64 prepared points before
        // repeating: k = 1 takes point 7 and k = 10 point 6. Receivers and points are thus paired
        // in a different order from the one they were made in.
        setup.emitter->sample_toward(out, receivers[k & 63], light_hit, ray, flags, label, emission_density,
                                     distance, samples[(k * 7) & 63], setup.context);
        benchmark::DoNotOptimize(out);
        // the pool holds what each light sample makes in it
        if ((++k & 1023) == 0) {
            setup.pool.reset();
            // The reset gives back the memory of the prepared points as well, so they are made
            // anew from the same numbers before the next iteration reads them. That work is timed
            // too, but spread over 1024 iterations it is one preparation for 16 items.
            for (std::size_t j = 0; j < 64; ++j) {
                const float uv[2] = {u0[j], u1[j]};
                samples[j] = setup.emitter->prepare_light_sample(uv, u2[j], element, setup.context);
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceSampleToward);

} // namespace
