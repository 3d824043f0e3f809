// Projections 0 to 6, the placements of mapping layers and the smoothing of deformed normals.
#include "uv_projection.h"

#include <cmath>

#include <gtest/gtest.h>

namespace QuorvelShade3D {
namespace {

// The unequal sizes make a mix-up of u and v show in the results.
projection_layer_t layer(int kind)
{
    projection_layer_t out;
    out.kind = kind;
    out.explicit_size = true;
    out.size = {200, 100};
    return out;
}

TEST(Projection, Kinds)
{
    projection_layer_t from_rectangle = layer(4);
    from_rectangle.explicit_size = false;
    from_rectangle.rectangle = {0, 0, 40, 20};
    from_rectangle.pixel_size = 10;   // 400 x 200, halved for the cylinder: 200 x 100
    projection_layer_t swapped = layer(2);
    swapped.swap_axes = true;
    projection_layer_t moved = layer(2);
    // Row 3 is the translation for row vectors: x becomes 50 + 100 = 150, and 150 / 200 gives the
    // expected 0.75.
    moved.transformation[3] = {100, 0, 0, 1};

    const vec3 p{50, 25, 0}, up{0, 1, 0};
    // Differs from each projected result below, so a case expecting it can only pass by returning
    // the face's own coordinates.
    const vec2 face{0.125f, 0.5f};
    struct case_t {
        const char* what;
        projection_layer_t layer;
        vec3 position, normal;
        vec2 expected;
    };
    // atan2 gives 0 here, so this is pi / (2 pi) + 0.5 = 1, the value of a point on the +x side.
    const float cylinder_u = (std::atan2(0.0f, 50.0f) + 3.1415927f) / 6.2831855f + 0.5f;
    const case_t cases[] = {
        {"planar 2", layer(2), p, up, {0.25f, 0.25f}},
        {"planar 0 takes z and y", layer(0), {0, 25, 50}, up, {0.25f, 0.25f}},
        {"planar 1 takes x and z", layer(1), {50, 0, 25}, up, {0.25f, 0.25f}},
        {"kind 3 keeps the face's", layer(3), p, up, face},
        {"an unknown kind keeps the face's", layer(9), p, up, face},
        {"swapped sizes", swapped, p, up, {0.5f, 0.125f}},
        {"the layer's transformation", moved, p, up, {0.75f, 0.25f}},
        {"cylinder from the image rectangle", from_rectangle, {50, 50, 0}, up,
         {(std::atan2(0.0f, 0.70710677f) + 3.1415927f) / 6.2831855f + 0.5f, 0.0f}},
        {"sphere", layer(5), {50, 0, 0}, up, {cylinder_u, 0.5f}},
        {"box, x largest", layer(6), {50, 25, 20}, {1, 0.2f, 0}, {-0.1f, -0.25f}},
        {"box, y largest", layer(6), {50, 25, 20}, {0, -1, 0.5f}, {0.25f, 0.2f}},
        {"box, z largest", layer(6), {50, 25, 20}, {0, 0, 1}, {0.25f, -0.25f}},
        {"box, no largest", layer(6), {50, 25, 20}, {0.7071f, 0.7071f, 0}, face},
    };
    // The box cases divide by 200 and 100: for x largest, u is -20 / 200 = -0.1 and v is -25 / 100
    // = -0.25. The normal (0, -1, 0.5) still counts as y largest because of the absolute values.
    for (const auto& c : cases) {
        const vec2 uv = project_uv(c.layer, c.position, c.normal, face);
        EXPECT_NEAR(c.expected[0], uv[0], 1e-5f) << c.what;
        EXPECT_NEAR(c.expected[1], uv[1], 1e-5f) << c.what;
    }
}

TEST(Projection, LayerPlacements)
{
    struct case_t {
        bool h, v, swap;
        int projection;
        vec2 scale;
        float rotation;
    };
    const case_t cases[] = {
        {false, false, false, 1, {3, -2}, 0},   {false, false, true, 1, {-3, 2}, -90},
        {false, true, false, 1, {3, 2}, 0},     {false, true, true, 1, {3, 2}, -90},
        {true, false, false, 1, {-3, -2}, 0},   {true, false, true, 1, {-3, -2}, -90},
        {true, true, false, 1, {-3, 2}, 0},     {true, true, true, 1, {3, -2}, -90},
        {false, false, false, 2, {3, 2}, 0},    {false, false, false, 0, {-3, 2}, 0},
        {false, false, false, 4, {-3, 2}, 0},   {false, false, false, 6, {3, -2}, 0},
    };
    // Repetitions 3 and 2 differ, so exchanged axes would show. The products are small whole
    // numbers, which float holds exactly, so plain equality will do.
    for (const auto& c : cases) {
        const uv_placement_t placement = layer_placement(c.h, c.v, c.swap, 3, 2, c.projection);
        EXPECT_EQ(c.scale, placement.scale) << c.h << c.v << c.swap << " kind " << c.projection;
        EXPECT_EQ(c.rotation, placement.rotation) << c.h << c.v << c.swap << " kind " << c.projection;
    }
}

// Two triangles meeting along the x axis at a right angle; corners 0 and 3 come from one vertex.
TEST(Normals, SmoothedWithinTheAngleOnly)
{
    // The first triangle faces +z and the second +y, 90 degrees apart, so their dot product is 0:
    // below cos 60 = 0.5, but above cos 100, about -0.17.
    const std::vector<vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // One list per source vertex: corners 1 and 5 share (1, 0, 0), while 2 and 4 stand alone.
    const std::vector<std::vector<unsigned>> corners = {{0, 3}, {1, 5}, {2}, {4}};
    const float r = std::sqrt(0.5f);
    struct case_t {
        float angle;
        vec3 shared, first_alone;
    };
    const case_t cases[] = {
        {60, {0, 1, 0}, {0, 0, 1}},   // apart: each corner its own face's normal (corner 3: the last group)
        {100, {0, r, r}, {0, r, r}},  // within the angle: the average
    };
    for (const auto& c : cases) {
        // The 9s are no unit normal, so a checked corner that was not written fails.
        std::vector<vec3> normals(6, vec3{9, 9, 9});
        recompute_normals(positions, positions, normals, c.angle, corners);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c.first_alone[k], normals[0][k], 1e-5f) << c.angle;
            EXPECT_NEAR(c.shared[k], normals[3][k], 1e-5f) << c.angle;
        }
        EXPECT_NEAR(1.0f, normals[2][2], 1e-5f) << c.angle;   // a corner alone keeps its face's normal
    }
}

} // namespace
} // namespace QuorvelShade3D
