// Bodies of the two environments.
#include "integration/environment_classes.h"

namespace QuorvelIntegration {

// Writes and reads each environment body as a version number, the shared environment part, then
// the class's own fields. The calls pass values without names, so a read must repeat the order of
// its write exactly.
void sun_sky_environment_t::serialize(const serializer_ptr& serializer)
{
    write_field(serializer, part_version);
    write_environment_part(serializer);
    write_fields(serializer, scale_, sun_direction_, turbidity_, sun_scale_, sky_scale_, sky_theta_max_, sun_cone_angle_);
}

void sun_sky_environment_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    read_field(serializer, version);
    read_environment_part(serializer);
    read_fields(serializer, scale_, sun_direction_, turbidity_, sun_scale_, sky_scale_, sky_theta_max_, sun_cone_angle_);
}

void hdri_environment_t::serialize(const serializer_ptr& serializer)
{
    write_field(serializer, part_version);
    write_environment_part(serializer);
    write_field(serializer, texture_);
}

void hdri_environment_t::deserialize(const serializer_ptr& serializer)
{
    std::uint32_t version = 0;
    // The version was written first, so it has to come off the stream before the environment part
    // can be read.
    read_field(serializer, version);
    read_environment_part(serializer);
    read_field(serializer, texture_);
}

} // namespace QuorvelIntegration
