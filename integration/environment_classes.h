// Lighting environments a producer can describe in the same stream as its scene: an analytic sun and sky,
// and an image-lit environment. They are no model objects, so no group holds them.
#pragma once

#include "integration/bases.h"

namespace QuorvelIntegration {

class sun_sky_environment_t : public environment_t, public i_sun_sky_environment_t, public iface::i_serializable_t {
public:
    static constexpr guid_t class_guid = "{21650E73-AF45-44E6-ABDF-09A3CAE8BA30}"_guid;
    static constexpr const char* class_name = "SunSkyEnvironment";
    using answers = answer_list<i_sun_sky_environment_t, i_environment_t, iface::i_serializable_t>;

    QVI_FIELD(float3, scale, 1.0f, 1.0f, 1.0f)
    QVI_FIELD(float3, sun_direction, 0.0f, 1.0f, 0.0f)
    QVI_FIELD(float, turbidity, 1.9f)
    QVI_FIELD(float3, sun_scale, 1.0f, 1.0f, 1.0f)
    QVI_FIELD(float3, sky_scale, 1.0f, 1.0f, 1.0f)
    QVI_FIELD(float, sky_theta_max, 180.0f)
    QVI_FIELD(float, sun_cone_angle, 0.3f)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

class hdri_environment_t : public environment_t, public i_hdri_environment_t, public iface::i_serializable_t {
public:
    static constexpr guid_t class_guid = "{703481C0-D6D2-40FF-9F23-1FC33563163A}"_guid;
    static constexpr const char* class_name = "HDRIEnvironment";
    using answers = answer_list<i_hdri_environment_t, i_environment_t, iface::i_serializable_t>;

    QVI_FIELD(iface::iptr<i_texture_t>, texture)

    void serialize(const serializer_ptr& serializer) override;
    void deserialize(const serializer_ptr& serializer) override;
};

} // namespace QuorvelIntegration
