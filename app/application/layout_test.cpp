// Integration layout geometry and the host-mode key table.
#include <gtest/gtest.h>

#include "app/application/layout.h"

namespace dorevezuvi {
namespace {

TEST(IntegrationLayout, FullHdClientArea)
{
    const auto l = integration_layout(0, 0, 1920, 1040, 60);
    EXPECT_EQ(l.W, 1700);
    EXPECT_EQ(l.X, 110);
    EXPECT_EQ(l.Y, 6);
    EXPECT_EQ(l.Y1, 72);
    EXPECT_EQ(l.A, 382);
    EXPECT_EQ(l.B, 334);
    EXPECT_EQ(l.C, 239);
    const frame_rect_t expected[5] = {
        {110, 72, 620, 382}, {110, 460, 620, 334}, {110, 800, 620, 239}, {736, 72, 1074, 722}, {736, 800, 1074, 239}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l.frames[i].x, expected[i].x) << i;
        EXPECT_EQ(l.frames[i].y, expected[i].y) << i;
        EXPECT_EQ(l.frames[i].width, expected[i].width) << i;
        EXPECT_EQ(l.frames[i].height, expected[i].height) << i;
    }
}

TEST(IntegrationLayout, NarrowDisplayAndOffsetOrigin)
{
    // the display's x is not added to X; its y is
    const auto l = integration_layout(100, 20, 1280, 1024, 50);
    EXPECT_EQ(l.W, 1268);
    EXPECT_EQ(l.X, 6);
    EXPECT_EQ(l.Y, 26);
    EXPECT_EQ(l.Y1, 82);
}

TEST(HostKeys, Table)
{
    struct case_t {
        int key;
        bool ctrl, shift;
        int id;
    } cases[] = {
        {'Z', true, false, 1006}, {'z', true, true, 1006}, {'Z', false, false, 0},
        {'Y', true, false, 1007}, {'Y', true, true, 1007}, {'y', false, false, 0},
        {'H', true, false, 1008}, {'H', true, true, 1009}, {'h', false, false, 0},
        {'P', false, false, 1010}, {'p', true, false, 1010}, {'G', false, false, 1013},
        {'I', false, false, 1014}, {'T', false, false, 0}, {315, false, false, 1016},
        {317, false, false, 1017}, {'X', true, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host_key_command(c.key, c.ctrl, c.shift), c.id) << c.key << " " << c.ctrl << c.shift;
}

} // namespace
} // namespace dorevezuvi
