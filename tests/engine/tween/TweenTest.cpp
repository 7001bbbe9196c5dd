/*
 * Checks tweens by running whole engine frames of 1/60 s and reading what they leave on
 * transforms, canvas groups and images. The fixture gives a test a fresh scene; the test adds
 * objects, starts tweens through static factories with chained setters, then calls frames(n). Time
 * passes only inside that call, so expected values follow from frame counts: 30 frames are half a
 * second of unscaled time. The EaseTest cases need no engine and evaluate curves directly.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Time.h"
#include "engine/tween/Tween.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

namespace {
constexpr float frameSeconds = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        Engine::Get().CreateScene("tween", 1);
    }
    void TearDown() override
    {
        // The game-time test ends with the scale at 0; left like that, game-time tweens in a later
        // test would stand still.
        Time::setTimeScale(1);
        Engine::Get().Reset();
    }
    static GameObject* object(const char* name = "t")
    {
        return Engine::Get().activeScene()->AddRoot(std::make_unique<GameObject>(name));
    }
    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) Engine::Get().Tick(frameSeconds);
    }
};

TEST(EaseTest, every_curve_starts_at_zero_ends_at_one_and_has_its_shape)
{
    struct Case {
        Ease ease;
        float atHalf;     // value at t = 0.5
        float atQuarter;  // value at t = 0.25
    };
    // The values follow from the formulas: OutQuint at 0.25 is 1 - 0.75^5 = 0.762695, and InBounce
    // at 0.5 mirrors OutBounce, 1 - 0.765625 = 0.234375. InBack dips below 0, OutBack and
    // OutElastic pass 1, and Unset must match Linear.
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.25f},          {Ease::InQuad, 0.25f, 0.0625f},        {Ease::OutQuad, 0.75f, 0.4375f},
        {Ease::InOutQuad, 0.5f, 0.125f},      {Ease::InCubic, 0.125f, 0.015625f},    {Ease::OutCubic, 0.875f, 0.578125f},
        {Ease::InOutCubic, 0.5f, 0.0625f},    {Ease::InQuart, 0.0625f, 0.00390625f}, {Ease::OutQuint, 0.96875f, 0.762695f},
        {Ease::InSine, 0.292893f, 0.076120f}, {Ease::OutSine, 0.707107f, 0.382683f}, {Ease::InOutSine, 0.5f, 0.146447f},
        {Ease::InExpo, 0.03125f, 0.005524f},  {Ease::OutExpo, 0.96875f, 0.823223f},  {Ease::InCirc, 0.133975f, 0.031754f},
        {Ease::OutCirc, 0.866025f, 0.661438f}, {Ease::InBack, -0.087698f, -0.064136f}, {Ease::OutBack, 1.087698f, 0.817410f},
        {Ease::OutBounce, 0.765625f, 0.472656f}, {Ease::InBounce, 0.234375f, 0.027344f}, {Ease::OutElastic, 1.015625f, 0.911612f},
        {Ease::Unset, 0.5f, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(EvaluateEase(c.ease, 0), 0, 1e-5f);
        EXPECT_NEAR(EvaluateEase(c.ease, 1), 1, 1e-5f);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.atHalf, 1e-4f);
        // At the half, Linear and the InOut curves in the table are all at 0.5; the quarter tells
        // them apart, with 0.125 for InOutQuad and 0.0625 for InOutCubic.
        EXPECT_NEAR(EvaluateEase(c.ease, 0.25f), c.atQuarter, 1e-4f);
        EXPECT_NEAR(EvaluateEase(c.ease, 2), 1, 1e-5f) << "time is clamped";
    }
    // Every curve, named or not in the table, is pinned at both ends.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        SCOPED_TRACE(e);
        EXPECT_NEAR(EvaluateEase(static_cast<Ease>(e), 0), 0, 1e-5f);
        EXPECT_NEAR(EvaluateEase(static_cast<Ease>(e), 1), 1, 1e-5f);
    }
}

TEST(EaseTest, a_keyframed_curve_passes_through_its_keys_and_holds_outside_them)
{
    const AnimationCurve line = AnimationCurve::Linear();
    EXPECT_NEAR(line.Evaluate(0.3f), 0.3f, 1e-5f);
    const AnimationCurve flat = AnimationCurve::EaseInOut();
    EXPECT_NEAR(flat.Evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_LT(flat.Evaluate(0.1f), 0.1f);  // flat tangents start slowly
    // Up to 1.2 and back to 1: an overshoot, as a pop-in curve has.
    const AnimationCurve pop({{0, 0}, {0.7f, 1.2f}, {1, 1}});
    EXPECT_NEAR(pop.Evaluate(0.7f), 1.2f, 1e-5f);
    EXPECT_NEAR(pop.Evaluate(1), 1, 1e-5f);
    EXPECT_NEAR(pop.Evaluate(-1), 0, 1e-5f);
    EXPECT_NEAR(pop.Evaluate(5), 1, 1e-5f);
    // Half way to the 1.2 key a straight line would give 0.6; the wide bounds leave the exact
    // tangents open.
    EXPECT_GT(pop.Evaluate(0.35f), 0.3f);
    EXPECT_LT(pop.Evaluate(0.35f), 0.9f);
}

TEST_F(TweenTest, a_tween_moves_from_the_next_frame_and_ends_exactly_on_its_goal)
{
    GameObject* go = object();
    int completions = 0;
    Tween t = Tween::Scale(go->transform(), {2, 2}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    frames(15);  // a quarter second
    EXPECT_NEAR(go->transform().localScale().x, 1.5f, 1e-3f);
    EXPECT_TRUE(t.IsActive());
    frames(14);
    EXPECT_EQ(completions, 0);
    frames(1);
    // Compared without a tolerance: the last step has to land on the goal itself, not on a sum of
    // steps that comes close.
    EXPECT_EQ(go->transform().localScale(), Vec2(2, 2));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FALSE(t.IsActive());
    frames(5);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, game_time_tweens_stop_at_time_scale_zero_and_real_time_ones_go_on)
{
    GameObject* a = object("a");
    GameObject* b = object("b");
    Tween game = Tween::Move(a->transform(), {10, 0}, 1).SetEase(Ease::Linear);
    Tween real = Tween::Move(b->transform(), {10, 0}, 1).SetEase(Ease::Linear).SetIgnoreTimeScale();
    Time::setTimeScale(0);
    frames(30);
    EXPECT_EQ(a->transform().localPosition().x, 0);
    EXPECT_NEAR(b->transform().localPosition().x, 5, 1e-3f);
    Time::setTimeScale(0.5f);
    frames(30);
    // 30 frames at scale 0.5 add 0.25 s of game time, a quarter of the way to 10, while the
    // real-time tween has now had its full second.
    EXPECT_NEAR(a->transform().localPosition().x, 2.5f, 1e-3f);
    EXPECT_TRUE(real.IsComplete());
    // A delay is counted on the same clock as the tween.
    Time::setTimeScale(0);
    Tween delayed = Tween::Move(b->transform(), {0, 0}, 0.5f).SetDelay(0.5f).SetIgnoreTimeScale();
    frames(30);
    // The first 30 frames only use up the delay, so b still stands at 10, where the earlier tween
    // left it; the next 30 carry it to 0.
    EXPECT_NEAR(b->transform().localPosition().x, 10, 1e-3f);
    frames(30);
    EXPECT_TRUE(delayed.IsComplete());
    EXPECT_EQ(b->transform().localPosition().x, 0);
    EXPECT_TRUE(game.IsActive());
}

TEST_F(TweenTest, kill_stops_where_it_stands_and_kill_with_complete_jumps_to_the_end)
{
    struct Case {
        bool complete;
        float expectedAlpha;
        int expectedCallbacks;
    };
    // After 30 of 60 frames alpha has gone from 1 to 0.5. A plain kill leaves it there with no
    // callback; a completing one jumps to 0 and calls back once.
    const Case cases[] = {{false, 0.5f, 0}, {true, 0.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.complete);
        GameObject* go = object();
        auto* group = go->AddComponent<CanvasGroup>();
        int callbacks = 0;
        Tween t = Tween::Fade(*group, 0, 1).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; });
        frames(30);
        t.Kill(c.complete);
        EXPECT_NEAR(group->alpha, c.expectedAlpha, 1e-3f);
        EXPECT_EQ(callbacks, c.expectedCallbacks);
        EXPECT_FALSE(t.IsActive());
        t.Kill(true);  // killing again does nothing
        frames(40);
        EXPECT_NEAR(group->alpha, c.expectedAlpha, 1e-3f);
        EXPECT_EQ(callbacks, c.expectedCallbacks);
    }
    // Kill(true) before the tween has moved still lands on the goal.
    GameObject* go = object();
    Tween t = Tween::Rotate(go->transform(), 90, 1);
    t.Kill(true);
    EXPECT_EQ(go->transform().localRotation(), 90);
}

TEST_F(TweenTest, a_tween_whose_target_is_destroyed_ends_quietly)
{
    GameObject* go = object();
    auto* image = go->AddComponent<Image>();
    int callbacks = 0;
    Tween fade = Tween::Fade(*image, 0, 0.5f).OnComplete([&] { ++callbacks; });
    Tween scale = Tween::Scale(go->transform(), {3, 3}, 0.5f).OnComplete([&] { ++callbacks; });
    frames(10);
    Destroy(go);
    frames(1);  // destruction happens at the end of this frame
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(scale.IsActive());
    frames(60);
    // The image and transform behind these handles are gone, so even a completing kill must write
    // nothing and call nobody.
    fade.Kill(true);
    scale.Kill(true);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);

    // A linked owner that dies ends the tween too, though its target lives on.
    GameObject* target = object("target");
    GameObject* owner = object("owner");
    Tween linked = Tween::Scale(target->transform(), {2, 2}, 0.2f).SetLink(*owner).OnComplete([&] { ++callbacks; });
    // No frame has run since the tween was made, so the scale must stay exactly 1; the 20 frames
    // below outlast the 12 it would need.
    DestroyImmediate(owner);
    frames(20);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(target->transform().localScale(), Vec2(1, 1));
    EXPECT_FALSE(linked.IsActive());
}

struct LateProbe : Behaviour {
    float seen = -1;
    void LateUpdate() override { seen = transform().localScale().x; }
};

TEST_F(TweenTest, tweens_advance_after_late_update_and_before_drawing)
{
    GameObject* go = object();
    auto* probe = go->AddComponent<LateProbe>();
    float drawn = -1;
    Engine::Get().AddSystem(FramePhase::Draw, [&] { drawn = go->transform().localScale().x; });
    // Lasts a single frame, so one tick takes it from 1 to 2 and exposes the order: LateUpdate
    // still reads 1, drawing already reads 2. The tween runs although its handle is dropped.
    Tween::Scale(go->transform(), {2, 2}, 1.0f / 60.0f).SetEase(Ease::Linear);
    frames(1);
    EXPECT_EQ(probe->seen, 1);
    EXPECT_EQ(drawn, 2);
}

TEST_F(TweenTest, a_completion_callback_may_chain_the_next_tween)
{
    GameObject* go = object();
    Transform& tr = go->transform();
    int pulses = 0;
    // Calls 1 and 3 send the scale to 1, call 2 sends it to 2, and call 4 starts nothing, so it
    // rests at 1 after four tweens of 6 frames. The lambda refers to itself and to locals, so the
    // chain must finish inside this body.
    std::function<void()> grow = [&] {
        ++pulses;
        if (pulses < 4) Tween::Scale(tr, pulses % 2 ? Vec2{1, 1} : Vec2{2, 2}, 0.1f).OnComplete(grow);
    };
    Tween::Scale(tr, {2, 2}, 0.1f).OnComplete(grow);
    frames(6 * 4 + 3);
    EXPECT_EQ(pulses, 4);
    EXPECT_EQ(tr.localScale(), Vec2(1, 1));
}

TEST_F(TweenTest, rotation_modes_and_yoyo_loops)
{
    struct Case {
        float from, to;
        RotateMode mode;
        float end;
    };
    // Angles are not wrapped. Fast takes the short way, so 350 to 10 turns by +20 and ends at 370;
    // FastBeyond360 goes to the number given; LocalAxisAdd adds it to the start, 30 + 90 = 120. At
    // exactly half a turn, Fast keeps the sign of the goal.
    const Case cases[] = {
        {350, 10, RotateMode::Fast, 370},         {10, 350, RotateMode::Fast, -10},
        {0, 720, RotateMode::FastBeyond360, 720}, {30, 90, RotateMode::LocalAxisAdd, 120},
        {0, -180, RotateMode::Fast, -180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        GameObject* go = object();
        go->transform().setLocalRotation(c.from);
        Tween::Rotate(go->transform(), c.to, 0.3f, c.mode).SetEase(Ease::Linear);
        frames(9);  // halfway
        EXPECT_NEAR(go->transform().localRotation(), (c.from + c.end) / 2, 0.01f);
        frames(9);
        EXPECT_NEAR(go->transform().localRotation(), c.end, 1e-3f);
    }
    GameObject* go = object();
    // One leg is 30 frames, so frame 45 is half way back from 10. With -1 loops it must still be
    // active after 600 more.
    Tween sway = Tween::Rotate(go->transform(), 10, 0.5f, RotateMode::FastBeyond360)
                     .SetEase(Ease::Linear)
                     .SetLoops(-1, LoopType::Yoyo);
    frames(45);  // out, and halfway back
    EXPECT_NEAR(go->transform().localRotation(), 5, 0.1f);
    frames(600);
    EXPECT_TRUE(sway.IsActive());
    // Moves the same transform that sway is still rotating. Two yoyo legs of 15 frames lead out
    // and back, so the completed tween rests at its start, 0, and not at 4.
    Tween twice = Tween::Move(go->transform(), {4, 0}, 0.25f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    frames(31);
    EXPECT_TRUE(twice.IsComplete());
    EXPECT_NEAR(go->transform().localPosition().x, 0, 1e-4f);
}
}  // namespace
