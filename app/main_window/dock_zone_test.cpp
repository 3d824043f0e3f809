// The sides' docking zones of a client area, without a display.
#include <gtest/gtest.h>

#include <optional>

#include "app/main_window/dock_zone.h"

namespace dorevezuvi {
namespace {

TEST(DockZone, APointInASidesZoneDocksAtThatSidesOuterPixels)
{
    struct case_t {
        client_point_t at;
        int width, height;
        std::optional<client_point_t> drop;
    } cases[] = {
        // 800 x 600: every zone up to 40 pixels in from the outer pixels
        {{0, 300}, 800, 600, client_point_t{0, 300}},
        {{5, 300}, 800, 600, client_point_t{0, 300}},
        {{40, 300}, 800, 600, client_point_t{0, 300}},
        {{41, 300}, 800, 600, std::nullopt},
        {{799, 300}, 800, 600, client_point_t{799, 300}},
        {{759, 300}, 800, 600, client_point_t{799, 300}},
        {{758, 300}, 800, 600, std::nullopt},
        {{400, 0}, 800, 600, client_point_t{400, 0}},
        {{400, 40}, 800, 600, client_point_t{400, 0}},
        {{400, 41}, 800, 600, std::nullopt},
        {{400, 559}, 800, 600, client_point_t{400, 599}},
        {{400, 558}, 800, 600, std::nullopt},
        {{400, 300}, 800, 600, std::nullopt},
        // where two zones meet, the nearer side; its point stays off the corner
        {{10, 5}, 800, 600, client_point_t{10, 0}},
        {{5, 10}, 800, 600, client_point_t{0, 10}},
        {{0, 0}, 800, 600, client_point_t{0, 1}},
        {{799, 599}, 800, 600, client_point_t{799, 598}},
        // outside the area
        {{-1, 300}, 800, 600, std::nullopt},
        {{800, 300}, 800, 600, std::nullopt},
        {{400, 600}, 800, 600, std::nullopt},
        {{400, -3}, 800, 600, std::nullopt},
        // a small area: a fifth of it across each side
        {{20, 25}, 100, 50, client_point_t{0, 25}},
        {{21, 25}, 100, 50, std::nullopt},
        {{50, 10}, 100, 50, client_point_t{50, 0}},
        {{50, 11}, 100, 50, std::nullopt},
        {{1, 1}, 2, 2, std::nullopt},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.at.x << ", " << c.at.y << " in " << c.width << " x " << c.height);
        const std::optional<client_point_t> drop = side_drop_point(c.at, c.width, c.height);
        ASSERT_EQ(drop.has_value(), c.drop.has_value());
        if (drop) {
            EXPECT_EQ(drop->x, c.drop->x);
            EXPECT_EQ(drop->y, c.drop->y);
        }
    }
}

} // namespace
} // namespace dorevezuvi
