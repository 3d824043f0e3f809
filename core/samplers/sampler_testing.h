// Test helpers for the samplers: factories made through the registered nodes with given inputs, and a pass
// run the way the renderer's workers run it.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/framework/class_table.h"
#include "core/samplers/sampler.h"
#include "core/samplers/sampler_fakes.h"
#include "core/values/float.h"
#include "core/values/int.h"
#include "core/values/transform_testing.h"

namespace quorvel::testing {

inline iface::iptr<api::i_node1_t> float_node(float value)
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(float_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

inline iface::iptr<api::i_node1_t> int_node(std::int32_t value)
{
    iface::iptr<api::i_node1_t> node;
    EXPECT_TRUE(int_t::create(nullptr, value, api::i_node1_t::iid, node.slot()));
    return node;
}

// The factory of a sampler node of class `clsid`, the node made through the registry and updated.
inline iface::iptr<i_sampler_factory_t> factory_of(const iface::iptr<api::i_node1_t>& node)
{
    node->update(nullptr, false);
    return iface::query<i_sampler_t>(node)->create_factory();
}

inline iface::iptr<i_sampler_factory_t> factory_of(const iface::guid_t& clsid)
{
    return factory_of(make_node(clsid));
}

// The concrete factory behind the interface, for tests that read its tables.
template <class Imp>
Imp& imp_of(const iface::iptr<i_sampler_factory_t>& factory)
{
    return dynamic_cast<Imp&>(*factory.get());
}

// What one sample of a pass looked like to its worker.
struct drawn_sample_t {
    float film_x;
    float film_y;
    std::int32_t pixel_x;
    std::int32_t pixel_y;
    std::int32_t sample_index;
    std::int64_t tile; // in the order the worker claimed its tiles: the worker's count of tiles so far
};

// One worker's task of a pass: take a sampler, walk its tiles and samples, hand each sample to the film
// as a path of luminance 1, return it.
inline std::vector<drawn_sample_t> run_worker(i_sampler_factory_t& factory, i_film_t* film,
                                              std::uint64_t thread_index)
{
    std::vector<drawn_sample_t> drawn;
    worker_context_t worker(thread_index);
    sampler_t* sampler = factory.take_sampler();
    std::int64_t tiles = 0;
    while (sampler->next_tile()) {
        float position[2];
        while (sampler->next_sample(position)) {
            EXPECT_EQ(position[0], sampler->sample.film_x);
            EXPECT_EQ(position[1], sampler->sample.film_y);
            const camera_sample_t& s = sampler->sample;
            drawn.push_back(drawn_sample_t{s.film_x, s.film_y, s.pixel_x, s.pixel_y, s.sample_index, tiles});
            if (film) {
                camera_path_t path(s.film_x, s.film_y, 1.0f);
                worker.context.pixel_sample = &sampler->sample;
                sampler->add_sample(*film, path.list(), worker.context);
            }
        }
        ++tiles;
    }
    factory.return_sampler(sampler);
    return drawn;
}

// A pass run by `threads` workers at once, each its own thread; the samples of all of them.
inline std::vector<drawn_sample_t> run_pass(i_sampler_factory_t& factory, std::int32_t threads,
                                            i_film_t* film = nullptr)
{
    std::vector<std::vector<drawn_sample_t>> per_thread(static_cast<std::size_t>(threads));
    std::vector<std::thread> workers;
    for (std::int32_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            per_thread[static_cast<std::size_t>(t)] = run_worker(factory, film, static_cast<std::uint64_t>(t));
        });
    for (std::thread& w : workers)
        w.join();
    std::vector<drawn_sample_t> all;
    for (const auto& part : per_thread)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The three sampler classes, for tests that hold for every one of them.
inline const std::vector<iface::guid_t>& sampler_classes()
{
    static const std::vector<iface::guid_t> classes{clsids::LowDiscrepancySampler, clsids::MultiJitteredSampler,
                                                    clsids::MetropolisSampler};
    return classes;
}

} // namespace quorvel::testing
