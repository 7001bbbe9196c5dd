/*
 * Checks the size of the logical frame for various window shapes, and how a window turns SDL
 * events into reports of leaving and returning. The second test needs no display, as it opens the
 * window headless and pushes the events itself.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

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
    // The width stays 1080 and the height follows the window's shape, but not below 1920: 600 by
    // 1000 would give 1800, so 1920 is used. An empty window has no shape and gets 1920 too.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        EXPECT_EQ(Window::LogicalSizeFor(c.w, c.h), c.logical);
    }
}

TEST(WindowTest, leavingTheScreenAndComingBackAreEachReportedOnce)
{
    Window window;
    WindowOptions options;
    options.headless = true;
    std::string error;
    ASSERT_TRUE(window.Open(options, &error)) << error;
    std::vector<bool> reported;
    window.onAppState = [&](bool foreground) { reported.push_back(foreground); };
    auto windowEvent = [](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    auto appEvent = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    };
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);  // already in front
    windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);  // minimising takes the focus too: one change
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    appEvent(SDL_APP_WILLENTERBACKGROUND);
    appEvent(SDL_APP_DIDENTERFOREGROUND);
    // The events have only been queued so far; this call handles them in the order they were
    // pushed.
    window.PumpEvents();
    // Lost and minimised give one false, restored and gained one true, and the two app events the
    // last pair.
    EXPECT_EQ(reported, (std::vector<bool>{false, true, false, true}));
}
