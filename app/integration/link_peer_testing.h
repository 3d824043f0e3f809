// The plug-in's side of the host link for tests, made from the wire's parts alone: the lock word and the
// four queues under a fresh base name (removed again at the end), bounded sends and receives, transfer
// objects made as the client makes them, and the bytes of data blocks and scene streams.
#pragma once

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "integration/link_protocol.h"
#include "integration/scene_description.h"
#include "object_model/basic_serializer.h"

namespace dorevezuvi::testing {

namespace bip = boost::interprocess;
using namespace QuorvelIntegration;

struct scripted_plug_in_t {
    std::string base = "qvtest-" + boost::uuids::to_string(boost::uuids::random_generator()());
    std::vector<std::unique_ptr<link_queue_t>> queues;
    bip::mapped_region lock_region;

    scripted_plug_in_t()
    {
        remove_all();
        bip::shared_memory_object lock(bip::create_only, (base + lock_word_suffix).c_str(), bip::read_write,
                                       bip::permissions(link_permissions));
        lock.truncate(4);
        lock_region = bip::mapped_region(lock, bip::read_write);
        *lock_word() = 0;
        for (const char* suffix : queue_suffixes)
            queues.push_back(std::make_unique<link_queue_t>(bip::create_only, (base + suffix).c_str(), queue_capacity,
                                                            queue_message_size, bip::permissions(link_permissions)));
    }
    ~scripted_plug_in_t() { remove_all(); }
    scripted_plug_in_t(const scripted_plug_in_t&) = delete;
    scripted_plug_in_t& operator=(const scripted_plug_in_t&) = delete;

    void remove_all()
    {
        queues.clear();
        bip::shared_memory_object::remove((base + lock_word_suffix).c_str());
        bip::shared_memory_object::remove((base + transfer_suffix).c_str());
        for (const char* suffix : queue_suffixes)
            link_queue_t::remove((base + suffix).c_str());
    }
    volatile std::uint32_t* lock_word() { return static_cast<volatile std::uint32_t*>(lock_region.get_address()); }

    // Bounded waits, so that a fault fails the test instead of hanging it.
    static link_wait_t within(std::chrono::seconds limit = std::chrono::seconds(20))
    {
        link_wait_t wait;
        wait.deadline = std::chrono::steady_clock::now() + limit;
        return wait;
    }
    void send(int queue, link_message_t message)
    {
        const link_wait_result_t result = send_message(*queues[queue], message, within());
        if (result != link_wait_result_t::done)
            throw std::runtime_error(std::string("a send to the application failed: ") + describe(result));
    }
    // The next message, or {9, 0, 0} when none came within the limit.
    link_message_t receive(int queue, std::chrono::seconds limit = std::chrono::seconds(20))
    {
        link_message_t message = link_unset_message;
        receive_message(*queues[queue], message, within(limit));
        return message;
    }
    bool nothing_waiting(int queue) { return queues[queue]->get_num_msg() == 0; }

    // A transfer object holding `bytes`, made as the client makes it.
    void make_transfer(const std::string& bytes)
    {
        bip::shared_memory_object::remove((base + transfer_suffix).c_str());
        bip::shared_memory_object object(bip::create_only, (base + transfer_suffix).c_str(), bip::read_write,
                                         bip::permissions(link_permissions));
        object.truncate(bip::offset_t(bytes.size()));
        bip::mapped_region region(object, bip::read_write);
        std::memcpy(region.get_address(), bytes.data(), bytes.size());
    }
    std::string read_transfer()
    {
        bip::shared_memory_object object(bip::open_only, (base + transfer_suffix).c_str(), bip::read_only);
        bip::mapped_region region(object, bip::read_only);
        return std::string(static_cast<const char*>(region.get_address()), region.get_size());
    }
};

// A data block: the transfer header, then the payload.
inline std::string data_block(std::uint32_t version, const std::string& payload)
{
    const transfer_header_t header{version, 0, payload.size()};
    return std::string(reinterpret_cast<const char*>(&header), sizeof header) + payload;
}
inline const std::string empty_data_block = data_block(0, "");

// The bytes of a scene stream as a plug-in writes it.
inline std::string scene_stream(const iface::iptr<i_scene_t>& scene)
{
    auto bytes = std::make_shared<std::stringstream>();
    iface::make_writer(bytes, scene_stream_version)->write_object(iface::query<iface::i_serializable_t>(scene));
    return bytes->str();
}

// A plug-in's usual scene: a 2 x 2 quad in the plane z = 0 around the origin, facing +z, of one grey
// material, and the active pinhole camera three units in front of it looking at its centre, so that the
// quad's centre lies at the centre of the picture.
inline iface::iptr<i_scene_t> quad_scene()
{
    auto mesh = make<triangle_mesh_t>();
    mesh->positions() = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    mesh->normals() = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh->indices() = {0, 1, 2, 0, 2, 3};
    iface::query<i_geometry_t>(mesh)->material_indices() = {0, 0};
    auto material = make<basic_material_t>();
    material->diffuse_color() = {0.8f, 0.8f, 0.8f};
    iface::query<i_material_t>(material)->name() = "Grey";
    auto instance = make<instance_t>();
    instance->geometry() = iface::query<i_geometry_t>(mesh);
    instance->materials() = {iface::query<i_material_t>(material)};

    auto camera = make<pinhole_camera_t>();
    camera->fov() = 45;
    iface::query<i_camera_t>(camera)->id()[0] = 1;
    iface::query<i_camera_t>(camera)->name() = "Front";
    auto placement = make<matrix_transform_t>();
    placement->matrix() = look_at_matrix({0, 0, 3}, {0, 0, 0}, {0, 1, 0});
    iface::query<i_group_t>(placement)->children().insert(iface::query<i_model_object_t>(camera));

    auto scene = make<scene_t>();
    iface::query<i_group_t>(scene)->children().insert(iface::query<i_model_object_t>(instance));
    iface::query<i_group_t>(scene)->children().insert(iface::query<i_model_object_t>(placement));
    scene->camera() = iface::query<i_camera_t>(camera);
    return scene;
}

} // namespace dorevezuvi::testing
