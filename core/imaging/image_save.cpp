// ImageSave: class data, the timed saves and the pass-through region.
#include "core/imaging/image_save.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/framework/core_log.h"
#include "core/framework/node_class.h"
#include "core/imaging/null_output_image.h"
#include "core/imaging/save_path.h"
#include "image_files/writers.h"

namespace quorvel {

const node_class_data_t& image_save_imp_t::class_data()
{
    // Built on the first call, once even when several threads arrive together, and the same object
    // is returned from then on. The defaults, 30 seconds and "image.png", let the node work with
    // those two plugs unconnected.
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::ImageSave,
        node_class_info(clsids::ImageSave, imaging_interfaces()),
        "Imaging node to automatically save an image at specified time intervals. Even if the time interval can be "
        "as small as one second, time intervals of 60-120 seconds are recommended to avoid wasting computing power.",
        {},
        {
            {input_image_plug, "input image", image_input_ids(), false, &null_output_image_t::make_node,
             plug_text_info("Input Image", "The image to be saved.")},
            {interval_plug, "interval(s)", {iids::i_int_t}, false, int_t::default_source(30),
             plug_text_info("Interval(s)", "How frequently, in seconds, that the image is saved.")},
            {path_plug, "path", {iids::i_string_t}, false, string_t::default_source("image.png"),
             iface::any_map{{"ui-name", std::string("Path")},
                            {"desc", std::string("Image path to save the image to.")},
                            {"widget_type", std::string("saveimagedialog")}}},
        }});
    return data;
}

// Caches the typed sources so that update and save need not look them up each time. Either pointer
// may be null: update then uses 30 seconds, and save does nothing without a path.
void image_save_imp_t::on_other_plug_update(std::int32_t index)
{
    switch (index) {
    case interval_plug:
        interval_ = source_as<i_int_t>(interval_plug);
        break;
    case path_plug:
        path_ = source_as<i_string_t>(path_plug);
        break;
    default:
        break;
    }
}

void image_save_imp_t::on_input_changed(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&)
{
    // Only the path plug clears the mark that read_fields sets; a change of the image or the
    // interval leaves it.
    if (plug && plug->index() == path_plug)
        path_from_stream_ = false;
}

void image_save_imp_t::on_connect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>&)
{
    if (plug && plug->index() == path_plug)
        path_from_stream_ = false;
}

void image_save_imp_t::read_fields(const iface::iptr<iface::i_serializer_t>&, std::uint32_t)
{
    path_from_stream_ = true;
}

void image_save_imp_t::update(api::i_output_t::UpdateType kind, const boost::posix_time::ptime& time)
{
    // A finished pass whose time is not new stops here, before callbacks, saving and passing on.
    // Other kinds of update skip this test, and they never save.
    if (kind == api::i_output_t::pass_finished && !is_new(time))
        return;
    deliver_callbacks(kind, time);
    if (kind == api::i_output_t::pass_finished) {
        // The lower bound of 1 keeps an interval of zero or less from making every notification
        // due.
        const std::int32_t interval = std::max(interval_ ? interval_->value() : 30, 1);
        // negative infinity plus a period stays negative infinity: the first notification saves
        const boost::posix_time::ptime due = last_save_ + boost::posix_time::seconds(interval);
        // The comparison includes the due time itself: after a save at 12:00:00 with interval 30,
        // a pass at 12:00:29 is skipped and one at 12:00:30 saves.
        if (!(time < due)) {
            save();
            // Set whether or not a file was written, since save returns normally on a refused path
            // or a caught error. The next attempt therefore comes a full interval later, not on
            // the next pass.
            last_save_ = time;
        }
        set_last_update(time);
    }
    pass_update_on(time);
}

void image_save_imp_t::save()
{
    if (!input_image_ || !path_)
        return;
    const std::string text = path_->value();
    const save_target_t target = resolve_save_path(text, path_set_by_user());
    // An empty target path means that the text was refused; the reason goes to the log and the
    // image is not read.
    if (target.path.empty()) {
        core_log("ImageSave: not saved to \"" + text + "\": " + target.reason);
        return;
    }
    // Allocation, reading and writing all happen inside the try, so a standard exception from any
    // of them ends in the log and update carries on.
    try {
        const std::int32_t layout = input_image_->get_pixel_layout();
        if (layout < api::layout_gray || layout > api::layout_rgba)
            return;
        const sml::int2 size = input_image_->get_size();
        const bool linear = is_high_dynamic_range_path(text);
        // A high dynamic range file gets linear values, limited only to the largest finite float
        // so that infinity is not written. Other files get values encoded with 1/2.2 and limited
        // to 1.
        const float upper = linear ? 3.4028235e38f : 1.0f;
        const float exponent = linear ? 1.0f : 1.0f / 2.2f;
        const int channels = layout == api::layout_gray ? 1 : (layout == api::layout_rgb ? 3 : 4);
        const auto region = input_image_->create_region(sml::int2{{0, 0}}, size, size);
        if (!region)
            return;
        // The sides are widened before multiplying, so the element count is not computed in 32
        // bits.
        std::vector<float> pixels(std::size_t(size[0]) * std::size_t(size[1]) * channels);
        // The stride is in bytes, four per channel without padding: a row of 100 RGB pixels takes
        // 1200. The packed view given to the writer relies on this.
        region->get_pixels(api::channel_float32, layout, size[0] * channels * 4, pixels.data(), exponent);
        // the minimum first, so that a channel that is not a number becomes the upper limit
        for (float& value : pixels) {
            value = value < upper ? value : upper;
            value = value > 0.0f ? value : 0.0f;
        }
        image_files::write_image_file(
            target.path, image_files::packed_view(size[0], size[1], channels, image_files::channel_kind_t::f32,
                                                  pixels.data()));
    } catch (const std::exception& e) {
        core_log("ImageSave: failed to save \"" + target.path + "\": " + e.what());
    }
}

iface::iptr<api::i_output_image_region_t> image_save_imp_t::make_input_region(
    const sml::int2& origin, const sml::int2& image_size, const sml::int2& size, iface::iptr<api::i_output_image_t> input,
    iface::iptr<quorvel::i_output_image_region_t> input_region)
{
    return make_region<pass_through_region_t>(identity(), origin, image_size, size, std::move(input), std::move(input_region));
}

QUORVEL_NODE_CLASS(node_class_of<image_save_t>());

} // namespace quorvel
