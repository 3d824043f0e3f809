// NullOutputImage: class data and the zero reads.
#include "core/imaging/null_output_image.h"

#include <cstring>

#include "core/framework/node_class.h"

namespace quorvel {

// Supplies an image of zeros without a buffer of its own: both reads write straight into the
// caller's memory over the given rectangle. The task index is ignored because there is no state
// per task, which is also why begin and end do nothing.
void null_output_image_region_t::read_rgba(std::uint64_t, const sml::int2& first, const sml::int2& last,
                                           std::int32_t stride, float* destination)
{
    // 16 bytes are the four floats of one pixel, alpha included. read_rgb forwards here, so its
    // destination needs four floats per pixel too.
    for_each_pixel<4>(first, last, stride, destination, [](float* p) { std::memset(p, 0, 16); });
}

void null_output_image_region_t::read_gray(std::uint64_t, const sml::int2& first, const sml::int2& last,
                                           std::int32_t stride, float* destination)
{
    for_each_pixel<1>(first, last, stride, destination, [](float* p) { *p = 0.0f; });
}

const node_class_data_t& null_output_image_imp_t::class_data()
{
    // Not among the imaging classes of the node menus: no imaging category id.
    static const node_class_data_t data(quorvel::node_class_description_t{
        clsids::NullOutputImage,
        node_class_info(clsids::NullOutputImage,
                        {api::iids::i_node1_t, iface::i_serializable_t::iid, api::i_output_t::iid, quorvel::i_output_t::iid,
                         api::i_output_image_t::iid, api::i_output_list_t::iid}),
        "Imaging node without any image. "});
    return data;
}

QUORVEL_NODE_CLASS(node_class_of<null_output_image_t>());

} // namespace quorvel
