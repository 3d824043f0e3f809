// Point: class data, bounds and sampling.
#include "core/scene/point.h"

#include "core/framework/node_class.h"

namespace quorvel {

const std::array<shape_input_t, 0> point_imp_t::inputs{};

const node_class_data_t& point_imp_t::class_data()
{
    // no description and no reference links: the class is never shown
    static const node_class_data_t data(describe(api::clsids::Point, {}, {}));
    return data;
}

bounding_box_t point_imp_t::bounds() const
{
    bounding_box_t box;
    box.minimum = vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
    box.maximum = vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
    return box;
}

void point_imp_t::sample(surface_hit_t& hit, float s0, float s1, std::int32_t, float& density) const
{
    start_shape_sample(hit, 0, s0, s1);
    hit.P = vector4_t{0.0f, 0.0f, 0.0f, 0.0f};
    hit.Ng = vector4_t{0.0f, 1.0f, 0.0f, 0.0f};
    hit.dPdu = vector4_t{0.0f, 0.0f, 1.0f, 0.0f};
    hit.dPdv = vector4_t{1.0f, 0.0f, 0.0f, 0.0f};
    complete_shape_hit(hit, 0.0f);
    density = 1.0f;
}

QUORVEL_NODE_CLASS(node_class_of<point_t>());

} // namespace quorvel
