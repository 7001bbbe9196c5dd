/*
 * Builds small levels from JSON and checks ropes from their arithmetic up to their behaviour in
 * the running simulation. Plain tests cover the segment count, the motor drive and the hint's
 * pulse without a level. The others put anchors, weights, bare targets and ropes under a Level
 * object, run a frame so that the ropes get their segments, then cut or wait and look at targets,
 * segments and recorded events. In each rope the first named end is the head and the second the
 * tail, which matters for what holds a target up.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"
#include "game/flow/Level.h"
#include "game/rope/HintRope.h"
#include "game/rope/Rope.h"
#include "game/rope/RopeJoint.h"
#include "game/targets/RopeTarget.h"
#include "tests/support/GameFixture.h"
#include "tests/support/LevelDoc.h"

using nlohmann::json;

namespace {
json anchor(const std::string& id, float x, float y)
{
    return {{"template", "templates/anchor.json"}, {"id", id}, {"name", id}, {"position", {x, y}}};
}
json weight(const std::string& id, float x, float y)
{
    return {{"template", "templates/weight.json"}, {"id", id}, {"name", id}, {"position", {x, y}}};
}
// A bare rope target with a body but no template, for links in the middle of a chain or ring that
// are neither anchor nor weight.
json target(const std::string& id, float x, float y)
{
    return {{"name", id},
            {"id", id},
            {"position", {x, y}},
            {"components", {{{"type", "Rigidbody2D"}, {"bodyType", 1}}, {{"type", "RopeTarget"}}}}};
}
using LevelDoc::rope;
// The cuts are references to rope ids, written with a leading #, in the order the hint shall show
// them; without them the level has no hint steps.
json level(json children, json cuts = json::array())
{
    return {{"name", "Level"}, {"components", {{{"type", "Level"}, {"tutorialCuts", cuts}}}}, {"children", children}};
}

class RopeTest : public GameFixture {
protected:
    Level* build(const json& doc)
    {
        GameObject* go = make(doc);
        EXPECT_TRUE(go);
        frames(1);  // ropes build before their first frame
        return go ? go->GetComponent<Level>() : nullptr;
    }
    static Rope* ropeNamed(Level& l, const std::string& name)
    {
        // Entries are weak in effect: one whose rope is gone tests false and is passed over. An
        // unknown name gives null.
        for (auto& r : l.ropes)
            if (r && r->gameObject().name == name) return r.get();
        return nullptr;
    }
    static RopeTarget* targetNamed(Level& l, const std::string& name)
    {
        for (RopeTarget* t : l.gameObject().GetComponentsInChildren<RopeTarget>())
            if (t->gameObject().name == name) return t;
        return nullptr;
    }
};

TEST(RopeSegments, countsRoundToTheNearestWithHalvesToEven)
{
    struct Case {
        float span, length;
        int count;
    };
    // The quotients are 5, 2.5, 3.5, about 0.74 and about 3.7. The two halves tell the rounding
    // apart: 2.5 goes down to 2 and 3.5 up to 4, where plain rounding up would give 3 for the
    // first.
    const Case cases[] = {{1.35f, 0.27f, 5}, {1.25f, 0.5f, 2}, {1.75f, 0.5f, 4}, {0.2f, 0.27f, 1}, {1.0f, 0.27f, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        EXPECT_EQ(Rope::SegmentCount(c.span, c.length), c.count);
    }
}

TEST(RopeDriveTable, torqueAndSpeedFollowTheBend)
{
    struct Step {
        float angle;
        float torque, speed;
        bool flipAfter;
    };
    // One drive stepped through a bend past the half turn and on toward the full turn.
    const Step steps[] = {
        {0, 0, 0, false},          {40, 1, -100, false},         {-10, 0.09f, 9, false},
        {190, 0.09f, 9, true},      // toggles; the drive keeps its previous value this step
        {190, 1, 100, true},        // (360 - 190) * -0.03 = -5.1
        {370, 0.09f, -9, true},     // back toward 360
        {170, 0.09f, -9, false},    // under 180 again: toggles back, value kept
        {170, 1, -100, false},
    };
    // One drive serves all the steps, since flip and the last torque and speed carry over. The
    // order of the table is part of the test: the same 190 degrees first toggles and keeps the old
    // 0.09 and 9, then gives 1 and 100.
    RopeDrive drive;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.angle);
        // Values that no step expects, so a Step that leaves its outputs unwritten is noticed.
        float torque = -1, speed = -1;
        drive.Step(s.angle, torque, speed);
        EXPECT_NEAR(torque, s.torque, 1e-4f);
        EXPECT_NEAR(speed, s.speed, 1e-2f);
        EXPECT_EQ(drive.flip, s.flipAfter);
    }
}

TEST_F(RopeTest, aPlacedRopeBuildsItsSegmentsWithMotorsOnTheInnerOnes)
{
    // A span of 1.35 at 0.27 a segment gives the five segments expected below. The first and last,
    // which meet the anchor and the weight, have no motor.
    Level* l = build(level({anchor("a", 0, 4), weight("w", 0, 4 - 1.35f), rope("r", "a", "w")}));
    Rope* r = ropeNamed(*l, "r");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->ropeJoints().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r->ropeJoints()[i]->joint()->useMotor(), i > 0 && i < 4);
    }
    ASSERT_TRUE(r->distanceJoint());
    // Half a segment plus the span with five percent of slack: 0.135 + 1.4175 = 1.5525.
    EXPECT_NEAR(r->distanceJoint()->distance(), 0.135f + 1.35f * 1.05f, 1e-3f);
    EXPECT_EQ(targetNamed(*l, "a")->connectedRopes.size(), 1u);
    EXPECT_EQ(targetNamed(*l, "w")->connectedRopes.size(), 1u);
}

TEST_F(RopeTest, aJointLengthThatAsksForTooManySegmentsBuildsNoneAndNamesTheRope)
{
    // 1.35 / 1e-4 is 13500 segments, over the limit but still an int; 1.35 / 1e-30 is far beyond
    // what an int holds, so the count must be limited before it is converted.
    for (float length : {1e-4f, 1e-30f}) {
        SCOPED_TRACE(length);
        std::vector<std::string> errors;
        Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
        json r = rope("r", "a", "w");
        r["set"]["Rope"]["jointLength"] = length;
        Level* l = build(level({anchor("a", 0, 4), weight("w", 0, 4 - 1.35f), r}));
        // More frames after the build show that the error is reported once and not again on every
        // frame.
        frames(3);
        // The sink refers to the local list of errors, so it is taken away before an assertion can
        // leave the function.
        Log::SetErrorSink(nullptr);
        ASSERT_TRUE(l);
        EXPECT_TRUE(ropeNamed(*l, "r")->ropeJoints().empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("rope \"r\", field \"jointLength\""), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("more than 500 segments"), std::string::npos) << errors[0];
        Engine::Get().DestroyImmediate(&l->gameObject());
    }
    // Exactly 500 is still a valid count. Anything above comes back as the limit plus one, which
    // marks it as too many without giving the real number.
    EXPECT_EQ(Rope::SegmentCount(250.f, 0.5f), 500);
    EXPECT_EQ(Rope::SegmentCount(1.f, 1e-30f), Rope::kMaxSegments + 1);
}

TEST_F(RopeTest, aCutFadesOneSegmentPerSideEveryTwentiethOfASecond)
{
    struct Case {
        int cutAt;
    };
    for (const Case c : {Case{3}, Case{0}, Case{7}}) {
        SCOPED_TRACE(c.cutAt);
        // Each case gets a new world and an empty event list; otherwise the cuts of the earlier
        // case would be counted again.
        TearDown();
        events.clear();
        SetUp();
        Level* l = build(level({anchor("a", 0, 5), weight("w", 0, 5 - 8 * 0.27f), rope("r", "a", "w")}));
        Rope* r = ropeNamed(*l, "r");
        ASSERT_EQ(r->jointCount(), 8);
        // A copy of the references, so that index i means the same segment throughout. A reference
        // tests false once its segment is destroyed, and the loop below watches for that.
        std::vector<Ref<RopeJoint>> segs = r->ropeJoints();
        r->Cut(segs[static_cast<std::size_t>(c.cutAt)].get());
        r->Cut(segs[0].get());  // a second cut is ignored
        EXPECT_EQ(named("cut").size(), 1u);
        std::map<int, int> goneAt;
        // With the cut at 3, segments 3 and 4 go near frame 3, 2 and 5 near 6, 1 and 6 near 9, 0
        // and 7 near 12. The longest case, cut at 7, reaches segment 0 near frame 24, well within
        // 40.
        for (int f = 1; f <= 40; ++f) {
            frames(1);
            for (int i = 0; i < 8; ++i)
                if (!segs[static_cast<std::size_t>(i)] && !goneAt.count(i)) goneAt[i] = f;
        }
        ASSERT_EQ(goneAt.size(), 8u);
        // Head side: cut, cut-1, ... 0; tail side: cut+1 ... 7; a step every 3 frames (0.05 s).
        for (int i = c.cutAt; i > 0; --i) {
            EXPECT_NEAR(goneAt[i - 1] - goneAt[i], 3, 1) << i;
        }
        for (int i = c.cutAt + 1; i < 7; ++i) {
            EXPECT_NEAR(goneAt[i + 1] - goneAt[i], 3, 1) << i;
        }
        EXPECT_NEAR(goneAt[c.cutAt], 3, 1) << "the cut segment goes 0.05 s after the cut";
        // A cut at the last segment leaves no tail side to compare.
        if (c.cutAt < 7) {
            EXPECT_EQ(goneAt[c.cutAt + 1], goneAt[c.cutAt]);
        }
        EXPECT_FALSE(r->lineRenderer->enabled());
        EXPECT_EQ(named("rope_spent").size(), 1u);
        EXPECT_TRUE(targetNamed(*l, "a")->connectedRopes.empty());
    }
}

TEST_F(RopeTest, freeingWalksTheGroupJoinedByUncutRopes)
{
    // anchor -r1-> p1 -r2-> p2: cutting r1 frees p1, p2 and the bare anchor.
    Level* l = build(level({anchor("a", 0, 5), target("p1", 0, 3), target("p2", 0, 1), rope("r1", "a", "p1"),
                            rope("r2", "p1", "p2"),
                            // a ring with no anchor, and an anchor that is only a tail
                            target("x", -3, 3), target("y", -4, 2), target("z", -2, 2), rope("xy", "x", "y"),
                            rope("yz", "y", "z"), rope("zx", "z", "x"), target("t", 3, 3), anchor("tailAnchor", 3, 5),
                            rope("ta", "t", "tailAnchor")}));
    std::vector<Ref<Rope>> walked;
    // The walk collects the ropes it passes, here xy, yz and zx. It must stop on meeting one
    // again, or a ring would never end.
    EXPECT_TRUE(targetNamed(*l, "x")->IsFree(walked)) << "a ring ends the walk";
    EXPECT_EQ(walked.size(), 3u);
    walked.clear();
    EXPECT_TRUE(targetNamed(*l, "t")->IsFree(walked)) << "an anchor at the tail end holds nothing";

    EXPECT_FALSE(targetNamed(*l, "p2")->isFree());
    ropeNamed(*l, "r1")->Cut();
    for (const char* n : {"p1", "p2", "a"}) EXPECT_TRUE(targetNamed(*l, n)->isFree()) << n;
    // The ring would pass the walk above, yet its stored state stays unfree: cutting r1 settles
    // only the group that hung on r1.
    EXPECT_FALSE(targetNamed(*l, "x")->isFree());
}

TEST_F(RopeTest, theHintSkipsRopesAlreadyCutAndClosesAfterTheLast)
{
    Level* l = build(level({anchor("a", -2, 5), anchor("b", 0, 5), anchor("c", 2, 5), weight("w1", -2, 3),
                            weight("w2", 0, 3), weight("w3", 2, 3), rope("r1", "a", "w1"), rope("r2", "b", "w2"),
                            rope("r3", "c", "w3")},
                           {"#r1", "#r2", "#r3"}));
    GameObject* hintObject = make({{"name", "Hint"},
                                   {"active", false},
                                   {"components", {{{"type", "HintRope"}, {"lineRenderer", "#line"}}}},
                                   {"children", {{{"name", "Line"}, {"components", {{{"type", "LineRenderer"}, {"id", "line"}}}}}}}});
    HintRope* hint = hintObject->GetComponent<HintRope>();
    l->ShowHint(*hint);
    EXPECT_TRUE(hintObject->activeSelf());
    EXPECT_EQ(hint->currentRope(), ropeNamed(*l, "r1"));
    // Cutting a rope the hint is not pointing at leaves the step alone; it is skipped later, when
    // r1 goes and the step moves from 0 to 2.
    ropeNamed(*l, "r2")->Cut();
    EXPECT_EQ(hint->stepId(), 0);
    ropeNamed(*l, "r1")->Cut();
    EXPECT_EQ(hint->stepId(), 2) << "the second is already cut";
    ropeNamed(*l, "r3")->Cut();
    EXPECT_FALSE(hintObject->activeSelf());
}

TEST(HintPulse, alphaIsATriangleWaveOfOneSecond)
{
    // Alpha is 0.5 on the whole second and climbs to 1 at the half: a quarter second in it is 0.5
    // + 0.25 = 0.75, and at 13.0 it is back at 0.5.
    EXPECT_NEAR(HintRope::PulseAlpha(12.25), 0.75f, 1e-4f);
    EXPECT_NEAR(HintRope::PulseAlpha(12.5), 1.0f, 1e-4f);
    EXPECT_NEAR(HintRope::PulseAlpha(13.0), 0.5f, 1e-4f);
}

TEST_F(RopeTest, aLongRopeHangsStillAndBarelyStretchesUnderAWeight)
{
    const float top = 8.5f, length = 40 * 0.27f;
    Level* l = build(level({anchor("a", 0, top), weight("w", 0, top - length), rope("r", "a", "w")}));
    RopeTarget* w = targetNamed(*l, "w");
    // The largest drop over ten seconds counts, not the last one, so a bounce at the start fails
    // too. The limit is 10.8 * 1.05 = 11.34 below the anchor.
    float worst = 0;
    for (int f = 0; f < 600; ++f) {
        frames(1);
        worst = std::max(worst, top - w->rb()->position().y);
    }
    EXPECT_LT(worst, length * 1.05f) << "stretch " << worst / length;
    const Vec2 before = w->rb()->position();
    frames(30);
    EXPECT_LT(Vec2::Distance(before, w->rb()->position()), 0.01f) << "the weight still moves";
}
}  // namespace
