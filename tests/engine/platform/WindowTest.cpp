#include <gtest/gtest.h>

#include "engine/platform/Window.h"

TEST(WindowTest, the_frame_is_1080_wide_and_never_wider_than_portrait)
{
    struct Case {
        int w, h;
        Vec2 logical;
    };
    const Case cases[] = {
        {540, 960, {1080, 1920}},   // the default window
        {1080, 2340, {1080, 2340}}, // a tall phone gets a taller frame
        {800, 800, {1080, 1920}},   // square: bars beside the portrait frame
        {960, 540, {1080, 1920}},   // landscape: the same
        {600, 1000, {1080, 1920}},  // a little wider than 9:16
        {0, 0, {1080, 1920}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(Window::LogicalSizeFor(c.w, c.h), c.logical);
    }
}
