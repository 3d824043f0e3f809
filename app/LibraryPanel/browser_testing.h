// A material node for the browser's tests and benchmarks whose thumbnails the caller hands out itself,
// from any thread, in any order, as the preview manager would.
#pragma once

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "app/GraphEditor/interfaces.h"
#include "core/api/ids.h"
#include "core/api/image_preview.h"
#include "object_model/basic_string.h"
#include "object_model/basic_unknown_map.h"

namespace dorevezuvi::testing {

class fake_material_t final
    : public iface::listed_object_t<GraphEditor::i_node_t, GraphEditor::i_item_t, iface::i_unknown_map_t,
                                    quorvel::api::i_image_preview_t> {
public:
    // `kind`: the interface that puts the node on a page, a material's or a texture's
    explicit fake_material_t(std::string name, const iface::guid_t& kind = quorvel::api::iids::i_material_t)
        : name_(std::move(name)), kind_(kind)
    {
    }
    bool query_interface(const iface::guid_t& iid, void* out) override
    {
        // a node answers its identity too, as the graph's nodes do
        if (iid == quorvel::api::i_image_preview_t::iid && !makes_pictures) {
            iface::release_slot(out);
            return false;
        }
        if (iid == kind_ || iid == iface::i_unknown_t::iid) {
            iface::release_slot(out);
            add_ref();
            *static_cast<void**>(out) = static_cast<GraphEditor::i_node_t*>(this);
            return true;
        }
        return listed_object_t::query_interface(iid, out);
    }
    // i_image_preview_t: the last request's callback stays until it is cancelled; a finished picture set
    // in `cached` is handed over at once, inside the request, as the preview manager does with one it holds
    std::uint32_t request_preview(const std::int32_t* size, const quorvel::preview_callback_t& callback) override
    {
        requested_size = {size[0], size[1]};
        this->callback = callback;
        live = ++requests;
        if (!cached.empty() && cached.size() == std::size_t(size[0]) * std::size_t(size[1]) * 3)
            callback(size, cached.data());
        return live;
    }
    void cancel_preview(const std::uint32_t& id) override
    {
        cancelled.push_back(id);
        if (id == live) {
            live = 0;
            callback = nullptr;
        }
    }
    // i_unknown_map_t: the name only
    void set(const std::string&, const iface::iptr<iface::i_unknown_t>&) override {}
    iface::iptr<iface::i_unknown_t> get(const std::string& key) override
    {
        if (key != "name")
            return nullptr;
        iface::iptr<iface::i_unknown_t> text;
        iface::basic_string_t::create(nullptr, name_, iface::i_unknown_t::iid, text.slot());
        return text;
    }
    // i_item_t, i_node_t: a node without an owner or points
    iface::iptr<GraphEditor::i_item_t> owner() override { return nullptr; }
    void set_owner(const iface::iptr<GraphEditor::i_item_t>&) override {}
    const GraphEditor::point_map& top_connection_points() override { return points_; }
    void add_top_connection_point(const iface::iptr<GraphEditor::i_connection_point_t>&) override {}
    void remove_top_connection_point(const iface::iptr<GraphEditor::i_connection_point_t>&) override {}
    bool has_top_connection_point(const iface::iptr<GraphEditor::i_connection_point_t>&) override { return false; }
    const GraphEditor::point_map& bottom_connection_points() override { return points_; }
    void add_bottom_connection_point(const iface::iptr<GraphEditor::i_connection_point_t>&) override {}
    void remove_bottom_connection_point(const iface::iptr<GraphEditor::i_connection_point_t>&) override {}
    bool has_bottom_connection_point(const iface::iptr<GraphEditor::i_connection_point_t>&) override { return false; }
    GraphEditor::vector2f connection_point_position(const iface::iptr<GraphEditor::i_traversal_context_t>&,
                                                    const iface::iptr<GraphEditor::i_connection_point_t>&) override
    {
        return {{0, 0}};
    }

    // Hands the live request a picture of width x height (RGB floats, the bottom row first) from another
    // thread, as the preview manager does; false when no request is live.
    bool deliver(int width, int height, const std::vector<float>& pixels) const
    {
        if (!callback)
            return false;
        std::thread([&] {
            const std::int32_t size[2] = {width, height};
            callback(size, pixels.data());
        }).join();
        return true;
    }

    std::array<int, 2> requested_size{};
    quorvel::preview_callback_t callback; // the live request's, empty when none is live
    std::uint32_t requests = 0;
    std::uint32_t live = 0; // the live request's id, 0 for none
    std::vector<std::uint32_t> cancelled;
    std::vector<float> cached; // RGB floats of the requested size, or empty
    bool makes_pictures = true; // false: the node answers no preview, as a node without a picture

private:
    std::string name_;
    iface::guid_t kind_;
    GraphEditor::point_map points_;
};

inline iface::iptr<GraphEditor::i_node_t> make_fake_material(const std::string& name, fake_material_t*& raw,
                                                             const iface::guid_t& kind = quorvel::api::iids::i_material_t)
{
    raw = new fake_material_t(name, kind);
    return iface::iptr<GraphEditor::i_node_t>(static_cast<GraphEditor::i_node_t*>(raw));
}

} // namespace dorevezuvi::testing
