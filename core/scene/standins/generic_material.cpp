// Class data of the generic material stand-in: the real class's id, names and listed interfaces, no plugs;
// its stored body and its registration.
#include "core/scene/standins/generic_material.h"

#include <cstdint>
#include <stdexcept>

#include "core/framework/class_table.h"

namespace quorvel::standins {

const node_class_data_t& generic_material_imp_t::class_data()
{
    static const node_class_data_t data(node_class_description_t{
        api::clsids::GenericMaterial,
        node_class_info(api::clsids::GenericMaterial,
                        {api::i_node1_t::iid, api::i_material_t::iid, quorvel::i_material_t::iid, api::iids::i_image_preview_t,
                         iface::i_serializable_t::iid}),
        "Implements a generic, highly customizable material."});
    return data;
}

void generic_material_imp_t::write_fields(const iface::iptr<iface::i_serializer_t>& serializer)
{
    const std::int32_t thumbnails = 0;
    serializer->write(&thumbnails, sizeof thumbnails);
}

void generic_material_imp_t::read_fields(const iface::iptr<iface::i_serializer_t>& serializer,
                                         std::uint32_t version)
{
    if (version < node_imp_t::body_version)
        return;
    std::int32_t thumbnails = 0;
    serializer->read(&thumbnails, sizeof thumbnails);
    if (thumbnails < 0)
        throw std::runtime_error("GenericMaterial: negative thumbnail count");
    // each thumbnail is read past in pieces, so that a size from the stream allocates nothing; a stream
    // that ends early throws from `read`
    unsigned char skipped[4096];
    for (std::int32_t i = 0; i < thumbnails; ++i) {
        serializer->read(skipped, 8);
        std::int32_t size[2] = {0, 0};
        serializer->read(size, sizeof size);
        if (size[0] < 0 || size[1] < 0)
            throw std::runtime_error("GenericMaterial: negative thumbnail size");
        std::uint64_t left = std::uint64_t(size[0]) * std::uint64_t(size[1]) * 12;
        while (left > 0) {
            const std::size_t piece = left < sizeof skipped ? std::size_t(left) : sizeof skipped;
            serializer->read(skipped, piece);
            left -= piece;
        }
    }
}

QUORVEL_NODE_CLASS(node_class_of<generic_material_t>());

} // namespace quorvel::standins
