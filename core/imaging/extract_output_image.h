// ExtractOutputImage: one named output of a node that lists outputs (a renderer, any imaging node),
// presented as an imaging node with a colour scale and an alpha scale applied to its pixels.
#pragma once

#include "core/imaging/imaging_node.h"
#include "core/values/evaluation.h"
#include "core/values/float.h"
#include "core/values/text.h"

namespace quorvel {

class extract_output_image_imp_t final : public imaging_node_t<extract_output_image_imp_t> {
public:
    enum plug_index_t : std::int32_t { output_list_plug, output_id_plug, color_scale_plug, alpha_scale_plug };

    using imaging_node_t::imaging_node_t;
    static const node_class_data_t& class_data();

    sml::int2 get_size() override { return source_image_ ? source_image_->get_size() : sml::int2{{0, 0}}; }
    std::int32_t get_channel_type() override
    {
        return source_image_ ? source_image_->get_channel_type() : api::channel_none;
    }
    std::int32_t get_pixel_layout() override
    {
        return source_image_ ? source_image_->get_pixel_layout() : api::layout_none;
    }
    iface::iptr<api::i_output_image_region_t> create_region(const sml::int2& origin, const sml::int2& image_size,
                                                            const sml::int2& size) override;

    void on_plug_update(const iface::iptr<api::i_plug1_t>& plug, update_context_t context) override;
    void on_update(update_context_t context) override;

private:
    api::i_output_list_t* output_list_ = nullptr;
    i_string_t* output_id_ = nullptr;
    i_rgb_color_t* color_scale_ = nullptr;
    i_float_t* alpha_scale_ = nullptr;
    // counted: the list's owner may let its outputs go while this node still reads one
    iface::iptr<api::i_output_image_t> source_image_;
};

class extract_output_image_t final : public node_object_t<extract_output_image_imp_t> {
public:
    using extract_output_image_imp_t = quorvel::extract_output_image_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
