// ImageSave: writes the image on its input to a file while a render runs, at the first notification after
// it was made or loaded and then whenever its interval has passed; ".hdr" and ".exr" receive linear values,
// other formats values raised to 1/2.2 and limited to [0, 1]. Its own image is its input's, unchanged.
#pragma once

#include <atomic>

#include "core/imaging/imaging_node.h"
#include "core/values/int.h"
#include "core/values/text.h"

namespace quorvel {

class image_save_imp_t final : public single_input_node_t<image_save_imp_t> {
public:
    enum plug_index_t : std::int32_t { input_image_plug, interval_plug, path_plug };

    using single_input_node_t::single_input_node_t;
    static const node_class_data_t& class_data();

    iface::iptr<api::i_output_image_region_t> make_input_region(const sml::int2& origin, const sml::int2& image_size,
                                                                const sml::int2& size,
                                                                iface::iptr<api::i_output_image_t> input,
                                                                iface::iptr<quorvel::i_output_image_region_t> input_region);

    using single_input_node_t::update;
    void update(api::i_output_t::UpdateType kind, const boost::posix_time::ptime& time) override;

    // An edit of the path, or a new source for it, is the user's: the path is trusted from then on.
    void on_input_changed(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) override;
    void on_connect(const iface::iptr<api::i_plug1_t>& plug, const iface::iptr<api::i_node1_t>& source) override;
    // A node read from a stream writes its path only inside the user folder until the path is edited.
    void read_fields(const iface::iptr<iface::i_serializer_t>& serializer, std::uint32_t node_version);

    boost::posix_time::ptime last_save() const { return last_save_; }
    bool path_set_by_user() const { return !path_from_stream_.load(); }

    // Writes the image now (the step of a due notification); failures and refusals go to the core log.
    void save();

protected:
    void on_other_plug_update(std::int32_t index) override;

private:
    i_int_t* interval_ = nullptr;
    i_string_t* path_ = nullptr;
    boost::posix_time::ptime last_save_{boost::posix_time::neg_infin};
    std::atomic<bool> path_from_stream_{false};
};

class image_save_t final : public node_object_t<image_save_imp_t> {
public:
    using image_save_imp_t = quorvel::image_save_imp_t;
    using node_object_t::node_object_t;
};

} // namespace quorvel
