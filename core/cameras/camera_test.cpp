// What every camera shares: the concentric lens mapping against its wedge formulas, and the lens points
// of a thin-lens camera against their density.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/cameras/camera.h"
#include "core/cameras/camera_testing.h"
#include "core/framework/testing/chi2.h"

namespace quorvel {
namespace {

using namespace camera_testing;

// The mapping as its four wedges state it, in double precision.
std::array<double, 2> reference_disk(double u0, double u1)
{
    const double a = 2 * u0 - 1, b = 2 * u1 - 1;
    if (a == 0 && b == 0)
        return {0, 0};
    double rho, phi;
    if (a >= -b) {
        if (a > b) {
            rho = a;
            phi = b > 0 ? b / a : b / a + 8;
        } else {
            rho = b;
            phi = 2 - a / b;
        }
    } else if (b >= a) {
        rho = -a;
        phi = 4 - b / -a;
    } else {
        rho = -b;
        phi = a / -b + 6;
    }
    phi *= M_PI / 4;
    return {rho * std::cos(phi), rho * std::sin(phi)};
}

TEST(CameraLens, ConcentricMappingFollowsItsWedges)
{
    // the wedge borders and corners, then random samples
    std::vector<sml::float2> samples{{{0.5f, 0.5f}}, {{1, 0.5f}}, {{0.5f, 1}}, {{0, 0.5f}},  {{0.5f, 0}},
                                     {{1, 1}},       {{0, 0}},    {{1, 0}},    {{0, 1}},     {{0.75f, 0.75f}},
                                     {{0.25f, 0.25f}}, {{0.75f, 0.25f}}, {{0.25f, 0.75f}}, {{0.5f, 0.50001f}}};
    const std::vector<double> u = sampling_test::uniform_numbers(20000, 3);
    for (std::size_t i = 0; i + 1 < u.size(); i += 2)
        samples.push_back(sml::float2{{static_cast<float>(u[i]), static_cast<float>(u[i + 1])}});
    double worst = 0.0;
    for (const sml::float2& s : samples) {
        const sml::float2 point = concentric_disk(s);
        const std::array<double, 2> expected = reference_disk(s[0], s[1]);
        worst = std::max({worst, std::fabs(point[0] - expected[0]), std::fabs(point[1] - expected[1])});
    }
    // a few units in the last place of the unit disk's coordinates
    EXPECT_LT(worst, 3e-7);
}

// Lens points of a thin-lens camera are uniform over the lens, with the density start_path reports:
// counted in rings and sectors of the lens against that density times each cell's area.
TEST(CameraLens, LensPointsFollowTheLensDensity)
{
    constexpr int rings = 8, sectors = 16;
    constexpr float radius = 0.25f;
    instance_t camera(make_identity_camera(api::clsids::PinholeCamera,
                                           {{"lens_radius", radius}, {"focal_distance", 3.0f}}));
    context_t context;
    const std::vector<double> u = sampling_test::uniform_numbers(2 * 100000, 17);
    const double count = static_cast<double>(u.size() / 2);
    std::vector<double> observed(rings * sectors + 1, 0.0);
    float density = 0.0f;
    for (std::size_t i = 0; i + 1 < u.size(); i += 2) {
        context.pool.reset();
        const auto start = camera.start(context, sml::float2{{0.5f, 0.5f}},
                                        sml::float2{{static_cast<float>(u[i]), static_cast<float>(u[i + 1])}});
        density = start.density;
        const double r = std::hypot(start.vertex.P.x, start.vertex.P.y) / radius;
        const double angle = std::atan2(start.vertex.P.y, start.vertex.P.x) + M_PI;
        const int ring = static_cast<int>(r * r * rings); // rings of equal area
        const int sector = std::min(sectors - 1, static_cast<int>(angle / (2 * M_PI) * sectors));
        observed[ring < rings ? ring * sectors + sector : rings * sectors] += 1.0;
    }
    // each cell holds 1 / (rings sectors) of the lens area
    const double cell_area = M_PI * radius * radius / (rings * sectors);
    std::vector<double> expected(rings * sectors, count * density * cell_area);
    expected.push_back(count * std::max(0.0, 1.0 - density * M_PI * radius * radius));
    const auto result = sampling_test::chi2_test(observed, expected);
    EXPECT_GT(result.p_value, 0.01) << "statistic " << result.statistic;
    EXPECT_NEAR(density * M_PI * radius * radius, 1.0, 1e-6);
}

} // namespace
} // namespace quorvel
