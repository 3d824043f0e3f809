// A small lit scene made through the core's public entry, as the application builds one, a recorder of a
// renderer's progress that tests wait on, and callbacks registered for a scope.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/api/output.h"
#include "core/api/quorvel.h"
#include "core/api/renderer.h"
#include "core/api/values.h"
#include "core/framework/class_table.h"

namespace quorvel::renderer_testing {

struct public_entry_t {
    public_entry_t()
    {
        quorvel_create(&root);
        registry = root->object_factory();
    }

    iface::iptr<api::i_node1_t> make(const iface::guid_t& clsid) const
    {
        iface::iptr<api::i_node1_t> node;
        EXPECT_TRUE(registry->create(clsid, nullptr, nullptr, api::i_node1_t::iid, node.slot()));
        return node;
    }

    template <class Value, class Stored>
    iface::iptr<api::i_node1_t> make_value(const iface::guid_t& clsid, const Stored& stored) const
    {
        iface::iptr<api::i_node1_t> node = make(clsid);
        iface::query<Value>(node)->set_value(stored);
        return node;
    }

    iface::iptr<api::i_node1_t> float3(float x, float y, float z) const
    {
        return make_value<api::i_float3_t>(api::clsids::Float3, sml::float3{{x, y, z}});
    }

    iface::iptr<api::i_quorvel_t> root;
    iface::iptr<iface::i_object_factory_t> registry;
};

// Connects `source` to the named plug in place of what the plug held.
inline void attach(const iface::iptr<api::i_node1_t>& node, const std::string& plug_name,
                   const iface::iptr<api::i_node1_t>& source)
{
    const iface::iptr<api::i_plug1_t> plug = node->find_plug(plug_name);
    ASSERT_TRUE(plug) << plug_name;
    if (!plug->is_multiple())
        while (!plug->connections().empty())
            node->disconnect(plug, *plug->connections().begin());
    ASSERT_TRUE(node->connect(plug, source)) << plug_name;
}

// Gives `instance` its material: the instance's material plugs come with its face groups, which its first
// update makes.
inline void attach_material(const iface::iptr<api::i_node1_t>& instance, const iface::iptr<api::i_node1_t>& material)
{
    instance->update(nullptr, false);
    attach(instance, "material", material);
}

// A pinhole camera at `eye` looking at `target`, +y up.
inline iface::iptr<api::i_node1_t> pinhole_camera(const public_entry_t& entry, const sml::float3& eye,
                                                  const sml::float3& target)
{
    const auto camera = entry.make(api::clsids::PinholeCamera);
    const auto look = entry.make(api::clsids::LookAtTransform);
    attach(look, "eye", entry.float3(eye[0], eye[1], eye[2]));
    attach(look, "target", entry.float3(target[0], target[1], target[2]));
    attach(look, "up", entry.float3(0.0f, 1.0f, 0.0f));
    attach(camera, "transform", look);
    return camera;
}

// A diffuse unit sphere at the origin lit by a small emitting sphere above and in front of it, seen by a
// pinhole camera from +z; the background is black.
struct small_scene_t {
    explicit small_scene_t(const public_entry_t& entry, const sml::int2& size = sml::int2{{32, 24}})
    {
        scene = entry.make(api::clsids::Scene);
        ball = entry.make(api::clsids::SurfaceInstance);
        attach(scene, "instances", ball);

        lamp = entry.make(api::clsids::SurfaceInstance);
        lamp_place = entry.make(api::clsids::SRTTransform);
        attach(lamp_place, "translation", entry.float3(0.0f, 2.0f, 2.0f));
        attach(lamp_place, "scale", entry.float3(0.4f, 0.4f, 0.4f));
        attach(lamp, "transform", lamp_place);
        lamp_material = entry.make(api::clsids::GenericMaterial);
        emission = entry.make(clsids::UniformAreaEmission);
        lamp_power = entry.make_value<api::i_float_t>(api::clsids::Float, 20.0f);
        attach(emission, "intensity", lamp_power);
        attach(lamp_material, "area_emission", emission);
        attach_material(lamp, lamp_material);
        attach(scene, "instances", lamp);

        camera = pinhole_camera(entry, sml::float3{{0.0f, 0.0f, 5.0f}}, sml::float3{{0.0f, 0.0f, 0.0f}});

        renderer = entry.make(api::clsids::IntegratorRenderer);
        attach(renderer, "scene", scene);
        attach(renderer, "camera", camera);
        attach(renderer, "resolution", entry.make_value<api::i_int2_t>(api::clsids::Int2, size));
        attach(renderer, "integrator", entry.make(api::clsids::PathTraceIntegrator));
    }

    iface::iptr<api::i_node1_t> scene, ball, lamp, lamp_place, lamp_material, emission, lamp_power, camera, renderer;
};

// The statistics of every announced pass, and a wait for the next ones.
class progress_recorder_t {
public:
    explicit progress_recorder_t(const iface::iptr<api::i_renderer_t>& renderer) : renderer_(renderer)
    {
        id_ = renderer_->add_progress_callback([this](const api::i_renderer_t::stats_t& stats) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                passes_.push_back(stats);
            }
            changed_.notify_all();
        });
    }
    ~progress_recorder_t() { renderer_->remove_progress_callback(id_); }

    // Waits until `count` passes in all were announced. False once no pass came for a generous time: a render
    // that goes on announcing passes is waited for however long it takes, as under a sanitizer on a loaded
    // machine, while one that stopped is not.
    bool wait_for(std::size_t count)
    {
        return wait_until([&] { return passes_.size() >= count; });
    }
    // Waits until the passes announced so far hold `samples` samples in all (the totals of the last one), as
    // long as passes keep coming, as wait_for does.
    bool wait_for_samples(std::uint64_t samples)
    {
        return wait_until([&] { return !passes_.empty() && passes_.back().total_samples >= samples; });
    }
    std::vector<api::i_renderer_t::stats_t> passes() const
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return passes_;
    }
    std::size_t count() const { return passes().size(); }

private:
    template <class Done>
    bool wait_until(const Done& done)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        while (!done()) {
            const std::size_t seen = passes_.size();
            if (!changed_.wait_for(hold, std::chrono::seconds(60), [&] { return done() || passes_.size() != seen; }))
                return false;
        }
        return true;
    }

    iface::iptr<api::i_renderer_t> renderer_;
    std::int32_t id_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<api::i_renderer_t::stats_t> passes_;
};

// The small scene made in a bracket of its own and rendering: `started` tells whether its first pass was
// announced.
struct rendering_small_scene_t {
    explicit rendering_small_scene_t(const public_entry_t& entry)
        : scene(made_in_bracket(entry)), renderer(iface::query<api::i_renderer_t>(scene.renderer)), progress(renderer)
    {
        renderer->resume();
        started = progress.wait_for(1);
    }

    small_scene_t scene;
    iface::iptr<api::i_renderer_t> renderer;
    progress_recorder_t progress;
    bool started = false;

private:
    static small_scene_t made_in_bracket(const public_entry_t& entry)
    {
        entry.root->begin_edit();
        small_scene_t made(entry);
        entry.root->end_edit();
        return made;
    }
};

// A progress callback registered for a scope: removed when the scope ends, however it ends, so that a failed
// assertion that returns early leaves no callback that the render thread calls over the test's gone locals.
class scoped_progress_callback_t {
public:
    scoped_progress_callback_t(const iface::iptr<api::i_renderer_t>& renderer,
                               api::i_renderer_t::progress_callback_t callback)
        : renderer_(renderer), id_(renderer->add_progress_callback(std::move(callback)))
    {
    }
    ~scoped_progress_callback_t() { remove(); }
    scoped_progress_callback_t(const scoped_progress_callback_t&) = delete;
    scoped_progress_callback_t& operator=(const scoped_progress_callback_t&) = delete;

    // Removed before the scope ends: no call begins after this returns.
    void remove()
    {
        if (id_ >= 0)
            renderer_->remove_progress_callback(id_);
        id_ = -1;
    }

private:
    iface::iptr<api::i_renderer_t> renderer_;
    std::int32_t id_;
};

// A node's observer registered for a scope, as above.
class scoped_observer_t {
public:
    scoped_observer_t(const iface::iptr<api::i_node1_t>& node, api::i_node1_t::observer_t callback)
        : node_(node), id_(node->add_observer(std::move(callback)))
    {
    }
    ~scoped_observer_t() { node_->remove_observer(id_); }
    scoped_observer_t(const scoped_observer_t&) = delete;
    scoped_observer_t& operator=(const scoped_observer_t&) = delete;

private:
    iface::iptr<api::i_node1_t> node_;
    std::int32_t id_;
};

// The named output of a renderer read as RGBA floats.
inline std::vector<float> read_output(const iface::iptr<api::i_node1_t>& renderer, const std::string& name,
                                      sml::int2& size)
{
    const auto outputs = iface::query<api::i_output_list_t>(renderer)->get_outputs();
    const auto found = outputs.find(name);
    if (found == outputs.end())
        return {};
    const auto image = iface::query<api::i_output_image_t>(found->second);
    size = image->get_size();
    const auto region = image->create_region(sml::int2{{0, 0}}, size, size);
    std::vector<float> pixels(static_cast<std::size_t>(size[0]) * size[1] * 4, -1.0f);
    region->get_pixels(api::channel_float32, api::layout_rgba, size[0] * 16, pixels.data(), 1.0f);
    return pixels;
}

} // namespace quorvel::renderer_testing
