/*
 * Checks how a script of JSON lines is parsed and played. Parse refuses a bad line and says which
 * one; Step then plays the script against a frame number and a time. The hooks stand in for the
 * screen, the world and the report of a failure.
 */
#include "engine/platform/Script.h"

#include <gtest/gtest.h>

#include "engine/platform/Input.h"

TEST(Script, NumbersNoRunCouldReachAreRefusedNamingTheLine)
{
    const char* const lines[] = {
        R"({"frame": 1e300, "quit": 0})",
        R"({"after_frames": 1e19, "quit": 0})",
        R"({"after": 1e300, "quit": 0})",
        R"({"time": -1, "quit": 0})",
        R"({"swipe": {"from": {"screen": [0, 0]}, "to": {"screen": [9, 9]}, "frames": 10000000000000000000}})",
        R"({"wait": {"event": "victory", "timeout": 1e300}})",
        R"({"quit": 100000000000})",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ScriptRunner script;
        std::string error;
        // A good line goes first, so the error must count lines to name the second.
        EXPECT_FALSE(script.Parse(std::string("{\"quit\": 0}\n") + line + "\n", &error));
        EXPECT_NE(error.find("script line 2: "), std::string::npos) << error;
    }
}

TEST(Script, PointsFarOffTheScreenArePlayedAtItsEdge)
{
    ScriptRunner script;
    std::string error;
    ASSERT_TRUE(script.Parse(R"({"press": {"screen": [1e30, 1e30]}}
{"move": {"world": [-1e300, 5]}}
{"after_frames": 1, "release": {"screen": [-1e30, -1e30]}})",
                             &error))
        << error;
    ScriptRunner::Hooks hooks;
    hooks.worldToScreen = [](Vec2 w) -> std::optional<Vec2> { return Vec2{w.x * 100, w.y * 100}; };
    hooks.screenSize = [] { return Vec2{1080, 1920}; };
    script.setHooks(hooks);
    Input::Reset();
    std::vector<Vec2> seen;
    // One action shows per frame: the press is held to the corner (1080, 1920), the move has its x
    // held to 0 while y becomes 5 * 100 = 500, and the release lands on (0, 0).
    for (int frame = 1; frame <= 3; ++frame) {
        script.Step(frame, frame / 60.0);
        Input::BeginFrame();
        seen.push_back(Input::mousePosition());
    }
    EXPECT_EQ(seen, (std::vector<Vec2>{{1080, 1920}, {0, 500}, {0, 0}}));
    Input::Reset();
}

TEST(Script, AFinalWaitWaitsForItsEventOrFailsAtItsTimeout)
{
    for (bool eventComes : {true, false}) {
        SCOPED_TRACE(eventComes);
        ScriptRunner script;
        std::string error;
        ASSERT_TRUE(script.Parse(R"({"wait": {"event": "victory", "timeout": 1}})", &error)) << error;
        std::vector<std::string> failures;
        ScriptRunner::Hooks hooks;
        hooks.fail = [&](const std::string& m) { failures.push_back(m); };
        script.setHooks(hooks);
        // The wait begins at time 0 with a timeout of 1, so 0.5 is still within it and 1.1 is past
        // it.
        script.Step(1, 0);
        EXPECT_FALSE(script.finished());
        script.Step(2, 0.5);
        EXPECT_FALSE(script.finished());
        if (eventComes) script.OnEvent("victory");
        script.Step(3, eventComes ? 0.6 : 1.1);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(failures.size(), eventComes ? 0u : 1u);
    }
}
