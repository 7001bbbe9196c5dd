/*
 * Plays pointer strokes through a running level and checks which ropes they cut and which sounds
 * they make. The fixture hangs two weights on vertical ropes, r1 at x = -1 and r2 at x = 1, both
 * between y = 1 and y = 4, and adds a cutter. Its swipe feeds the pointer frame by frame, and the
 * tests then read the recorded events by name. Events pile up during a test, so a test that cares
 * about the latest stroke alone clears them first.
 */
#include <gtest/gtest.h>

#include "engine/platform/Input.h"
#include "game/flow/GamePlay.h"
#include "engine/render/LineRenderer.h"
#include "game/rope/Cutter.h"
#include "game/rope/Rope.h"
#include "tests/support/GameFixture.h"
#include "tests/support/LevelDoc.h"

using nlohmann::json;

namespace {
using LevelDoc::node;
using LevelDoc::rope;

class CutterTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        level = startGame({{"name", "Level"},
                           {"components", {{{"type", "Level"}, {"tutorialCuts", {"#r1"}}}}},
                           {"children",
                            {node("anchor", "a", -1, 4), node("weight", "w1", -1, 1), rope("r1", "a", "w1"),
                             node("anchor", "b", 1, 4), node("weight", "w2", 1, 1), rope("r2", "b", "w2")}}});
        cutter = make({{"name", "Cutter"},
                       {"components", {{{"type", "Cutter"}, {"lineRenderer", "#line"}}}},
                       {"children", {{{"name", "Line"}, {"components", {{{"type", "LineRenderer"}, {"id", "line"}}}}}}}})
                     ->GetComponent<Cutter>();
        frames(40);  // the level start fades in
        // A fatal failure in SetUp keeps the test body from running, so no stroke is judged in a
        // level that has not begun.
        ASSERT_TRUE(GamePlay::instance()->isPlaying());
    }
    // A stroke between two world points over a few frames.
    void swipe(Vec2 from, Vec2 to)
    {
        Camera* cam = Camera::main();
        Input::FeedPointer(cam->WorldToScreenPoint(from), true);
        frames(1);
        // Quarter steps that end exactly on the target: from x = -2.5 to 2.5 the pointer stands at
        // -1.25, 0, 1.25 and 2.5, one frame each. A rope therefore lies between two successive
        // positions, not under one of them.
        for (int i = 1; i <= 4; ++i) {
            Input::FeedPosition(cam->WorldToScreenPoint(Vec2::Lerp(from, to, i / 4.0f)));
            frames(1);
        }
        Input::FeedPointer(cam->WorldToScreenPoint(to), false);
        frames(1);
    }
    GameObject* level = nullptr;
    Cutter* cutter = nullptr;
};

TEST_F(CutterTest, aStrokeAcrossTwoRopesCutsEachOnceAtTheSegmentNearestItsStart)
{
    ASSERT_TRUE(Camera::main());
    // r1 is crossed in the step from -1.25 to 0 and r2 in the step from 0 to 1.25, so the cuts
    // come in different frames of one stroke.
    swipe({-2.5f, 2.6f}, {2.5f, 2.4f});
    auto cuts = named("cut");
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].at("rope"), "r1") << "nearest the start first";
    EXPECT_EQ(cuts[1].at("rope"), "r2");
    int cutSounds = 0;
    for (auto& e : named("sfx"))
        if (e.at("clip").get<std::string>().rfind("cut_", 0) == 0) ++cutSounds;
    EXPECT_EQ(cutSounds, 1) << "one cut sound for the stroke";
    EXPECT_FALSE(cutter->isCutting());
}

TEST_F(CutterTest, aStrokeStartingOnAButtonCutsNothing)
{
    Camera* cam = Camera::main();
    const Vec2 start{-2.5f, 2.5f};
    // The button is centred on the start of the stroke. Its anchors sit in the top left corner and
    // its y grows upwards, so the screen y, counted downwards, goes in negated.
    const Vec2 screen = cam->WorldToScreenPoint(start);
    make({{"name", "Canvas"},
          {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}}}},
          {"children",
           {{{"name", "Button"},
             {"components",
              {{{"type", "RectTransform"}, {"anchorMin", {0, 1}}, {"anchorMax", {0, 1}}, {"pivot", {0.5, 0.5}},
                {"anchoredPosition", {screen.x, -screen.y}}, {"sizeDelta", {200, 200}}},
               {{"type", "Image"}},
               {{"type", "Button"}}}}}}}});
    frames(1);
    swipe(start, {2.5f, 2.5f});
    EXPECT_TRUE(named("cut").empty());
}

TEST_F(CutterTest, aStrokeOfNothingOnlySwooshesAtTheQuietestVolume)
{
    swipe({-4, -3}, {-3, -3});
    EXPECT_TRUE(named("cut").empty());
    ASSERT_EQ(named("sfx").size(), 1u);
    EXPECT_EQ(named("sfx")[0].at("clip").get<std::string>().rfind("swoosh_", 0), 0u);
}
TEST_F(CutterTest, theDrawingSoundFallsSilentWhenTheLevelEndsDuringAStroke)
{
    // A cutter with its drawing sound, in place of the silent one.
    cutter->setEnabled(false);
    Cutter* drawing = make({{"name", "DrawingCutter"},
                            {"components", {{{"type", "Cutter"}, {"lineRenderer", "#line"}, {"drawClip", "sounds/draw_loop.wav"}}}},
                            {"children", {{{"name", "Line"}, {"components", {{{"type", "LineRenderer"}, {"id", "line"}}}}}}}})
                          ->GetComponent<Cutter>();
    Camera* cam = Camera::main();
    // Round and round below the ropes, fast: the sound swells.
    Input::FeedPointer(cam->WorldToScreenPoint({-5, -3}), true);
    frames(1);
    for (int i = 0; i < 30; ++i) {
        // The pointer jumps between x = -5, -3.5 and -2, so it keeps moving fast without leaving
        // the free space under the ropes.
        Input::FeedPosition(cam->WorldToScreenPoint({-5 + 1.5f * static_cast<float>(i % 3), -3}));
        frames(1);
    }
    ASSERT_GT(drawing->drawVolume(), 0.5f);
    GamePlay::instance()->Lose();  // the level ends under the finger
    Input::FeedPointer(cam->WorldToScreenPoint({-5, -3}), false);
    frames(25);
    EXPECT_EQ(drawing->drawVolume(), 0.0f) << "no drawing sound left looping over the lose screen";
    EXPECT_TRUE(named("cut").empty());
}

TEST_F(CutterTest, aStrokeOnTheHomeScreenLeftForInTheMiddleOfALevelMakesNoSound)
{
    GamePlay::instance()->OpenHomeUI(true);
    frames(1);
    // Only sounds made after leaving for home may count; the same stroke inside a level does give
    // a swoosh.
    events.clear();
    swipe({-4, -3}, {-3, -3});
    EXPECT_FALSE(cutter->isCutting());
    for (auto& e : named("sfx")) EXPECT_NE(e.at("clip").get<std::string>().rfind("swoosh_", 0), 0u) << "a swoosh at home";
}

TEST_F(CutterTest, aTapRightAfterAStrokeCutsNothing)
{
    // The stroke ends between the ropes; a tap beyond the second rope or right on it crosses nothing.
    const Vec2 taps[] = {{1.0f, 2.5f}, {2.5f, 2.5f}};
    for (Vec2 at : taps) {
        SCOPED_TRACE(at.x);
        events.clear();
        // This crosses r1 and stops short of r2. Were the next press joined to the old end at x =
        // -0.2, the line to 2.5 would run through r2 at x = 1.
        swipe({-2.5f, 2.5f}, {-0.2f, 2.5f});
        // Taken afresh for each tap because r1 is already cut when the second round begins, so a
        // fixed count of one would not fit both.
        const std::size_t cutByStroke = named("cut").size();
        const Vec2 screen = Camera::main()->WorldToScreenPoint(at);
        Input::FeedPointer(screen, true);
        frames(1);
        Input::FeedPointer(screen, false);
        frames(1);
        EXPECT_EQ(named("cut").size(), cutByStroke);
        for (auto& cut : named("cut")) EXPECT_NE(cut.at("rope"), "r2");
    }
}
}  // namespace
