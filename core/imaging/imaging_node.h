// The imaging node base: update callbacks, the time of the last update, the one-entry output list "out"
// and the passing-on of updates down the node graph. Derived classes supply the image and its regions.
#pragma once

#include <array>
#include <mutex>
#include <vector>

#include "core/framework/class_table.h"
#include "core/framework/node.h"
#include "core/imaging/image_region.h"
#include "core/imaging/output.h"
#include "core/values/float.h"

namespace quorvel {

// The class information of an imaging node that produces images: its answered interfaces and the imaging
// category id.
iface::guid_set imaging_interfaces();

template <class Class, class... Extra>
class imaging_node_t
    : public node_t<Class, api::i_output_t, api::i_output_image_t, api::i_output_list_t, quorvel::i_output_t, Extra...> {
public:
    using node_base_t = node_t<Class, api::i_output_t, api::i_output_image_t, api::i_output_list_t, quorvel::i_output_t, Extra...>;
    using node_base_t::node_base_t;
    using node_imp_t::update;

    std::int32_t add_update_callback(api::i_output_t::update_callback_t callback) override
    {
        return callbacks_.add(std::move(callback));
    }
    void remove_update_callback(std::int32_t id) override { callbacks_.remove(id); }

    api::i_output_list_t::output_list_t get_outputs() override
    {
        this->update(nullptr, false);
        api::i_output_list_t::output_list_t list;
        list.emplace("out", iface::iptr<api::i_output_t>(static_cast<api::i_output_t*>(this)));
        return list;
    }

    // Kind 0 with a time not later than the last one is dropped; callbacks, then the time, then the nodes
    // fed by this one (always with kind 0).
    void update(api::i_output_t::UpdateType kind, const boost::posix_time::ptime& time) override
    {
        if (kind == api::i_output_t::pass_finished && !is_new(time))
            return;
        callbacks_.deliver(kind, time);
        if (kind == api::i_output_t::pass_finished)
            set_last_update(time);
        pass_update_on(time);
    }

    boost::posix_time::ptime last_update() const
    {
        std::lock_guard<std::mutex> lock(time_mutex_);
        return last_update_;
    }
    const update_callback_table_t& callbacks() const { return callbacks_; }

protected:
    bool is_new(const boost::posix_time::ptime& time) const { return last_update() < time; }
    void set_last_update(const boost::posix_time::ptime& time)
    {
        std::lock_guard<std::mutex> lock(time_mutex_);
        last_update_ = time;
    }
    void deliver_callbacks(api::i_output_t::UpdateType kind, const boost::posix_time::ptime& time)
    {
        callbacks_.deliver(kind, time);
    }

    // Every node fed by this one that is an output receives kind 0 with the same time.
    void pass_update_on(const boost::posix_time::ptime& time)
    {
        for (const iface::iptr<quorvel::i_output_t>& output : dependent_nodes<quorvel::i_output_t>())
            output->update(api::i_output_t::pass_finished, time);
    }

    // At the end of an evaluation: the next notification gets through, and the nodes fed by this one
    // evaluate again with its new state.
    void evaluated()
    {
        set_last_update(boost::posix_time::ptime(boost::posix_time::neg_infin));
        // a node that is updating now (the one whose update brought this node up to date) runs its own hooks
        // after its sources anyway
        for (const iface::iptr<api::i_node1_t>& node : dependent_nodes<api::i_node1_t>()) {
            const auto* base = dynamic_cast<const node_imp_t*>(node.get());
            if (!base || !base->is_updating())
                node->update(nullptr, false);
        }
    }

    // The owners of the plugs that take this node, as interface I, held while they are used.
    template <class I>
    std::vector<iface::iptr<I>> dependent_nodes()
    {
        std::vector<iface::iptr<api::i_plug1_t>> plugs;
        for (api::i_plug1_t* plug : this->dependents())
            plugs.emplace_back(plug);
        std::vector<iface::iptr<I>> nodes;
        for (const auto& plug : plugs)
            if (auto node = iface::query<I>(plug->owner()))
                nodes.push_back(std::move(node));
        return nodes;
    }

    // The controlling object, for the owner reference of regions.
    iface::iptr<iface::i_unknown_t> identity() const { return iface::iptr<iface::i_unknown_t>(this->controller()); }

private:
    update_callback_table_t callbacks_;
    mutable std::mutex time_mutex_;
    boost::posix_time::ptime last_update_{boost::posix_time::neg_infin};
};

// An imaging node whose image is made from one input image on plug 0, with FloatParameters number plugs
// right after it. The image has the input's size and, unless the class says otherwise, its channels;
// without an input there is no image. Class supplies make_input_region (its region over the input's).
template <class Class, int FloatParameters = 0>
class single_input_node_t : public imaging_node_t<Class> {
public:
    using imaging_node_t<Class>::imaging_node_t;

    sml::int2 get_size() override { return input_image_ ? input_image_->get_size() : sml::int2{{0, 0}}; }
    std::int32_t get_channel_type() override
    {
        return input_image_ ? input_image_->get_channel_type() : api::channel_none;
    }
    std::int32_t get_pixel_layout() override
    {
        return input_image_ ? input_image_->get_pixel_layout() : api::layout_none;
    }

    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& size) override
    {
        if (!input_image_)
            return nullptr;
        check_region_rectangle(origin, image_size, size);
        auto input_region = source_region(input_image_, origin, image_size, size);
        if (!input_region)
            return nullptr;
        return static_cast<Class*>(this)->make_input_region(origin, image_size, size,
                                                            iface::iptr<api::i_output_image_t>(input_image_),
                                                            std::move(input_region));
    }

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, api::i_node1_t::update_context_t) override
    {
        const std::int32_t index = plug->index();
        if (index == 0)
            input_image_ = this->template source_as<api::i_output_image_t>(0);
        else if (index <= FloatParameters)
            parameters_[std::size_t(index - 1)] = this->template source_as<i_float_t>(index);
        else
            on_other_plug_update(index);
    }
    void on_update(api::i_node1_t::update_context_t) override { this->evaluated(); }

protected:
    // The plugs after the number parameters.
    virtual void on_other_plug_update(std::int32_t index) {}

    // The parameters' current sources, held for a region's lifetime.
    std::array<iface::iptr<i_float_t>, FloatParameters> parameter_sources() const
    {
        std::array<iface::iptr<i_float_t>, FloatParameters> sources;
        for (int i = 0; i < FloatParameters; ++i)
            sources[std::size_t(i)] = iface::iptr<i_float_t>(parameters_[std::size_t(i)]);
        return sources;
    }

    api::i_output_image_t* input_image_ = nullptr;
    std::array<i_float_t*, FloatParameters> parameters_{};
};

// A region that reads one input region through: begin, reads and end pass to it.
class pass_through_region_t : public image_region_base_t {
public:
    pass_through_region_t(iface::iptr<iface::i_unknown_t> owner, const sml::int2& origin, const sml::int2& image_size,
                          const sml::int2& size, iface::iptr<api::i_output_image_t> input,
                          iface::iptr<quorvel::i_output_image_region_t> input_region)
        : image_region_base_t(std::move(owner), origin, image_size, size), input_(std::move(input)),
          input_region_(std::move(input_region))
    {
    }

    void begin(std::uint64_t task_count, const sml::int2& tile_size) override
    {
        if (begun_)
            return;
        prepare(task_count, tile_size);
        if (input_region_)
            input_region_->begin(task_count, tile_size);
        begun_ = true;
    }
    void read_rgba(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        if (input_region_)
            input_region_->read_rgba(task, first, last, stride, destination);
    }
    void read_rgb(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                  float* destination) override
    {
        if (input_region_)
            input_region_->read_rgb(task, first, last, stride, destination);
    }
    void read_gray(std::uint64_t task, const sml::int2& first, const sml::int2& last, std::int32_t stride,
                   float* destination) override
    {
        if (input_region_)
            input_region_->read_gray(task, first, last, stride, destination);
    }
    void end() override
    {
        if (input_region_)
            input_region_->end();
        begun_ = false;
    }

protected:
    // Runs before the input region is begun; what it takes stays the region's if the begin fails.
    virtual void prepare(std::uint64_t task_count, const sml::int2& tile_size) {}

    iface::iptr<api::i_output_image_t> input_;
    iface::iptr<quorvel::i_output_image_region_t> input_region_;
};

// Walks the rows of a rectangle of four-float or one-float pixels in place.
template <int Floats, class Pixel>
void for_each_pixel(const sml::int2& first, const sml::int2& last, std::int32_t row_stride, float* destination,
                    Pixel pixel)
{
    for (std::int32_t y = first[1]; y <= last[1]; ++y) {
        float* row = reinterpret_cast<float*>(reinterpret_cast<char*>(destination) +
                                              std::ptrdiff_t{y - first[1]} * row_stride);
        for (std::int32_t x = first[0]; x <= last[0]; ++x, row += Floats)
            pixel(row);
    }
}

} // namespace quorvel

namespace quorvel {

// A plug's information map with only a name and a description.
inline iface::any_map plug_text_info(const char* ui_name, const char* desc)
{
    return iface::any_map{{"ui-name", std::string(ui_name)}, {"desc", std::string(desc)}};
}

// A plug's information map with an edit-and-slider widget and its bounds.
inline iface::any_map plug_slider_info(const char* ui_name, const char* desc, const char* scale, float min, float max,
                                       float slider_min, float slider_max)
{
    return iface::any_map{{"ui-name", std::string(ui_name)},
                          {"desc", std::string(desc)},
                          {"widget_type", std::string("edit+slider")},
                          {"slider_scale", std::string(scale)},
                          {"min", min},
                          {"max", max},
                          {"slider_min", slider_min},
                          {"slider_max", slider_max}};
}

// The ids an image input accepts: an output and an output image at once.
inline iface::guid_set image_input_ids() { return iface::guid_set{api::i_output_t::iid, api::i_output_image_t::iid}; }

} // namespace quorvel
