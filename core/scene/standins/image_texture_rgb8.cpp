// Class data of the RGB8 image texture stand-in: the real class's id and names, no plugs.
#include "core/scene/standins/image_texture_rgb8.h"

#include "core/framework/class_table.h"
#include "core/framework/node_class.h"

namespace quorvel::standins {

const node_class_data_t& image_texture_rgb8_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::ImageTextureRGB8, node_class_info(api::clsids::ImageTextureRGB8, answered_interfaces()),
        "An RGB image of 8 bits per channel."});
    return data;
}

iface::iptr<api::i_node1_t> make_uniform_texture(float r, float g, float b)
{
    iface::iptr<api::i_node1_t> node;
    create_node<image_texture_rgb8_t>(nullptr, api::i_node1_t::iid, node.slot(), r, g, b);
    return node;
}

QUORVEL_NODE_CLASS(node_class_of<image_texture_rgb8_t>());

} // namespace quorvel::standins
