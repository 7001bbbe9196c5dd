/*
 * Checks animated UI components by building small object trees from JSON, stepping a counted
 * number of frames and reading alpha, position, scale or angle. A second is 60 frames, so a
 * duration of 0.25 s is 15, and many checks sit one frame either side of the moment something must
 * happen. The element() and canvas() helpers build the trees for the appear and close tests, while
 * other tests write their JSON directly. The joystick and HideUI tests call their components
 * without stepping frames, since those must respond at once.
 */
#include <gtest/gtest.h>

#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/presentation/Ambient.h"
#include "game/ui/presentation/ClosePanel.h"
#include "game/ui/presentation/LoopAnim.h"
#include "game/ui/presentation/UIAppear.h"
#include "game/ui/presentation/VJoystick.h"
#include "tests/support/GameFixture.h"

namespace {
using json = nlohmann::json;

class PresentationTest : public GameFixture {
protected:
    // The time scale is global, so a test that sets it to 0 would otherwise freeze game time for
    // whichever test runs next.
    void TearDown() override
    {
        Time::setTimeScale(1);
        GameFixture::TearDown();
    }
    // Builds an element that rests at (0, 0), so the anchoredPosition a test reads is directly its
    // offset from the resting place.
    static json element(const std::string& name, const json& appear = json::object(), bool active = true)
    {
        json a = {{"type", "UIAppear"}};
        // Fields in `appear` are added to the component or replace its own. A patch that is not an
        // object would replace the whole component, type included, so it is skipped.
        if (appear.is_object()) a.merge_patch(appear);
        return {{"name", name},
                {"active", active},
                {"components", json::array({{{"type", "RectTransform"}, {"anchoredPosition", {0, 0}}}, a})}};
    }
    static json canvas(const std::vector<json>& children)
    {
        return {{"name", "Canvas"}, {"components", json::array({{{"type", "Canvas"}}})}, {"children", json(children)}};
    }
};

TEST_F(PresentationTest, ui_appear_fades_in_over_half_its_motion_and_finishes_after_all_of_it)
{
    // Time scale 0: the appear runs on real time all the same. It is made inside a running game, where
    // the first step of each countdown already takes off the frame it starts in.
    Time::setTimeScale(0);
    frames(1);
    // The delay is 15 frames and the motion 30, so the finish is due at frame 45, which the steps
    // below add up to: 14 + 1 + 15 + 14 + 1. Linear easing makes half the time half the distance.
    GameObject* root = make(canvas({element("Panel",
                                            {{"duration", 0.5f},
                                             {"appearDelay", 0.25f},
                                             {"anims", {{{"appearType", "move"}, {"startValue", {0, -200}}, {"ease", "Linear"}, {"closeEase", "Linear"}}}}})}));
    GameObject* panel = root->transform().Find("Panel") ? &root->transform().Find("Panel")->gameObject() : nullptr;
    ASSERT_TRUE(panel);
    auto* appear = panel->GetComponent<UIAppear>();
    auto* rt = panel->GetComponent<RectTransform>();
    auto* group = panel->GetComponent<CanvasGroup>();
    ASSERT_TRUE(group) << "a canvas group is added when missing";
    int started = 0, finished = 0;
    appear->onStartEvt.AddListener([&] { ++started; });
    appear->onFinishEvt.AddListener([&] { ++finished; });
    // No frame has run since the element was made: it must be hidden and moved away at once, or it
    // would flash at its resting place during the delay.
    EXPECT_EQ(group->alpha, 0);
    EXPECT_EQ(rt->anchoredPosition, Vec2(0, -200)) << "starts below its resting place";
    frames(14);
    EXPECT_EQ(started, 0);
    frames(1);  // the delay is over
    EXPECT_EQ(started, 1);
    // The fade lasts 15 frames, so a single step gives about 0.067.
    EXPECT_LT(group->alpha, 0.1f);
    frames(15);  // a quarter second of motion: fully opaque, halfway up
    EXPECT_NEAR(group->alpha, 1, 1e-4f);
    // One frame moves the panel 200 / 30, about 6.7 units, so a tolerance of 8 allows for being
    // one frame off.
    EXPECT_NEAR(rt->anchoredPosition.y, -100, 8);
    frames(14);
    EXPECT_EQ(finished, 0);
    frames(1);
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(rt->anchoredPosition.y, 0, 1e-3f);

    // Closing slides it back down to 200 below, fading out, and runs the callback.
    int closed = 0;
    appear->closeDuration = 0.3f;
    appear->Close([&] { ++closed; }, true, 0);
    // The close lasts 18 frames: 8 + 9 + 1. Being at half opacity about midway shows that the fade
    // out spans the whole close, unlike the fade in, which takes half the motion.
    frames(8);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-3f);
    EXPECT_LT(rt->anchoredPosition.y, -20);
    frames(9);
    EXPECT_EQ(closed, 0);
    frames(1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(PresentationTest, close_on_an_inactive_element_or_panel)
{
    GameObject* root = make(canvas({element("Hidden", json::object(), false)}));
    auto* hidden = root->transform().Find("Hidden")->gameObject().GetComponent<UIAppear>();
    int calls = 0;
    hidden->Close([&] { ++calls; }, true, 0);
    // Waits a full second, so that a callback that was merely late would be caught too.
    frames(60);
    EXPECT_EQ(calls, 0) << "an inactive element ignores a close";

    json panel = {{"name", "Panel"}, {"active", false}, {"components", json::array({{{"type", "ClosePanel"}}})}};
    GameObject* p = make(panel);
    // No frame is stepped before the check, so the callback has to run inside Close() itself. The
    // count is still 0 from the element above, so 1 means exactly one call.
    p->GetComponent<ClosePanel>()->Close([&] { ++calls; }, false, 0);
    EXPECT_EQ(calls, 1) << "an inactive panel runs its callback at once";
}

TEST_F(PresentationTest, a_panel_closes_after_its_delay_and_its_longest_element)
{
    // The longest close, 0.4 s, belongs to the middle element, so a panel that waited for just its
    // first or last child would fail.
    json panel = {{"name", "Panel"},
                  {"components", json::array({{{"type", "RectTransform"}}, {{"type", "ClosePanel"}}})},
                  {"children",
                   {element("A", {{"closeDuration", 0.2f}, {"duration", 0.1f}}),
                    element("B", {{"closeDuration", 0.4f}, {"duration", 0.1f}}),
                    element("C", {{"closeDuration", 0.3f}, {"duration", 0.1f}})}}};
    GameObject* root = make(canvas({panel}));
    GameObject& p = root->transform().Find("Panel")->gameObject();
    auto* cp = p.GetComponent<ClosePanel>();
    ASSERT_EQ(cp->uIAppears.size(), 3u) << "the elements under the panel are found";
    frames(10);
    // `ignore` silences both the start and the close event, while the callback given to Close()
    // still runs.
    struct Case {
        bool ignore;
        int events;
    };
    for (const Case c : {Case{false, 2}, Case{true, 0}}) {
        SCOPED_TRACE(c.ignore);
        int events = 0, done = 0;
        cp->onStartCloseEvt.AddListener([&] { ++events; });
        cp->onCloseEvt.AddListener([&] { ++events; });
        // The first pass leaves the panel inactive, so it has to be shown again before it can be
        // closed a second time.
        p.SetActive(true);
        frames(10);
        cp->Close([&] { ++done; }, c.ignore, 0.5f);
        // The delay is 30 frames and the longest close 24, so the end is due at 54: still active
        // after 53, gone by 55.
        frames(30 + 23);  // the delay, then 0.4 s less a frame
        EXPECT_TRUE(p.activeSelf());
        frames(2);
        EXPECT_FALSE(p.activeSelf());
        EXPECT_EQ(done, 1);
        EXPECT_EQ(events, c.events);
        // The listeners hold references to this pass's counters, which go out of scope here; left
        // in place, they would write to dead variables in the next pass.
        cp->onStartCloseEvt.RemoveAllListeners();
        cp->onCloseEvt.RemoveAllListeners();
    }
}

TEST_F(PresentationTest, loop_anim_pulses_only_the_axes_it_is_given_and_stops_where_it_is_when_disabled)
{
    json obj = {{"name", "Icon"},
                {"components",
                 json::array({{{"type", "LoopAnim"}, {"delay", 0}, {"loopX", false}, {"startDuration", 0.25f}}})}};
    GameObject* go = make(obj);
    frames(16);  // top of the grow half
    EXPECT_NEAR(go->transform().localScale().x, 1, 1e-5f);
    EXPECT_NEAR(go->transform().localScale().y, 1.1f, 0.01f);
    frames(10);
    go->SetActive(false);
    // Taken partway through the shrink, so the size held is neither the top nor the rest size, and
    // both snapping back and running on would be noticed.
    const Vec2 held = go->transform().localScale();
    frames(30);
    EXPECT_EQ(go->transform().localScale(), held) << "a disabled pulse stays where it was";
    EXPECT_LT(held.y, 1.1f);
    go->SetActive(true);
    EXPECT_NEAR(go->transform().localScale().y, 1, 1e-5f) << "enabling again snaps to the rest size";
    // Needs the same 16 frames as the first time, so enabling starts the pulse from its beginning
    // and does not resume it.
    frames(16);
    EXPECT_NEAR(go->transform().localScale().y, 1.1f, 0.01f);
}

TEST_F(PresentationTest, loop_anim_eases_each_half_on_its_own_and_keeps_its_period_loop_after_loop)
{
    // Grow in 15 frames (OutQuad), shrink in 30 (InQuad): a 45-frame cycle, watched in the third one.
    json obj = {{"name", "Icon"},
                {"components",
                 json::array({{{"type", "LoopAnim"},
                               {"delay", 0},
                               {"toRatio", 1.2f},
                               {"startDuration", 0.25f},
                               {"endDuration", 0.5f},
                               {"startEase", "OutQuad"},
                               {"endEase", "InQuad"}}})}};
    GameObject* go = make(obj);
    // Two whole cycles go by first, so an error of even a frame per loop would have built up by
    // the time the third is measured.
    frames(90);
    struct Case {
        int frame;  // into the third cycle
        float scale;
    };
    // OutQuad at a third of the grow gives 1 - (2/3)^2 = 5/9, a scale of about 1.111. InQuad
    // halfway through the shrink has covered a quarter of the way down, a scale of 1.15.
    const Case cases[] = {
        {5, 1 + 0.2f * (1 - (2.0f / 3) * (2.0f / 3))},  // a third of the way through the grow
        {15, 1.2f},                                       // top
        {30, 1.2f - 0.2f * 0.25f},                        // halfway down
        {45, 1},                                          // back at rest
    };
    int at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // The table counts frames from the start of the cycle, so only the difference from the
        // last case is stepped: 5, 10, 15, 15.
        frames(c.frame - at);
        at = c.frame;
        EXPECT_NEAR(go->transform().localScale().x, c.scale, 1e-4f);
    }
}

TEST_F(PresentationTest, a_pulse_after_a_pop_in_keeps_the_placed_size_every_time_it_is_shown)
{
    // The pop-in starts at a scale of 0.2. A pulse that took its rest size from that moment would
    // swing around the wrong size.
    json button = element("Button", {{"duration", 0.4f}, {"anims", {{{"appearType", "scale"}, {"startValue", {0.2, 0.2}}}}}});
    button["components"].push_back({{"type", "LoopAnim"}});
    GameObject* root = make(canvas({button}));
    GameObject& b = root->transform().Find("Button")->gameObject();
    // The JSON gives the pulse no delay; it has taken the 0.4 s duration of the appear on the same
    // object.
    EXPECT_FLOAT_EQ(b.GetComponent<LoopAnim>()->delay, 0.4f) << "the pulse waits for the appear";
    // Each pass hides the button in the middle of pulsing, so the next one shows whether a
    // leftover scale is mistaken for the placed size.
    for (int shown = 0; shown < 3; ++shown) {
        SCOPED_TRACE(shown);
        b.SetActive(true);
        frames(60);
        // Both start outside the possible range, so the first sample replaces them.
        float low = 10, high = 0;
        for (int i = 0; i < 80; ++i) {
            frames(1);
            low = std::min(low, b.transform().localScale().x);
            high = std::max(high, b.transform().localScale().x);
        }
        EXPECT_NEAR(low, 1, 0.01f);
        EXPECT_NEAR(high, 1.1f, 0.01f);
        b.SetActive(false);
    }
}

TEST_F(PresentationTest, rotate_ui_keeps_its_angle_within_one_turn)
{
    GameObject* go = make({{"name", "Rays"}, {"components", json::array({{{"type", "RotateUI"}}})}});
    frames(180);
    // The angle is compared as a number, so the same pose written with extra turns, such as -450,
    // would fail.
    EXPECT_NEAR(go->transform().rotation(), -90, 0.05f);
}

TEST_F(PresentationTest, joystick_directions_zones_and_a_base_that_follows)
{
    json stick = {{"name", "Stick"},
                  {"components", json::array({{{"type", "RectTransform"}, {"sizeDelta", {600, 600}}},
                                              {{"type", "CanvasGroup"}},
                                              {{"type", "VJoystick"}, {"circle", "#circle"}, {"pointer", "#pointer"}}})},
                  {"children",
                   {{{"name", "Circle"}, {"components", json::array({{{"type", "RectTransform"}, {"id", "circle"}}})}},
                    {{"name", "Pointer"}, {"components", json::array({{{"type", "RectTransform"}, {"id", "pointer"}}})}}}}};
    GameObject* root = make(canvas({stick}));
    GameObject& s = root->transform().Find("Stick")->gameObject();
    auto* j = s.GetComponent<VJoystick>();
    auto* group = s.GetComponent<CanvasGroup>();
    struct Case {
        // The drag is an offset, while DragTo() takes a point, so the touch position is added to
        // it below.
        Vec2 drag;  // from the touch at (10, 20)
        float alpha;
        bool looking, moving;
        float angle;
        Vec2 base;
    };
    // A drag of 3 does nothing, those of 30 and about 42 look, and those from 60 up move. At 200
    // the pointer is at x = 210 and may be no more than 120 from the base, so the base is pulled
    // along to 90.
    const Case cases[] = {
        {{3, 0}, 1, false, false, 0, {10, 20}},       {{0, 30}, 0.5f, true, false, 90, {10, 20}},
        {{-80, 0}, 0.5f, false, true, 180, {10, 20}}, {{200, 0}, 0.5f, false, true, 0, {90, 20}},
        {{0, -60}, 0.5f, false, true, -90, {10, 20}}, {{30, 30}, 0.5f, true, false, 45, {10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.drag.x << "," << c.drag.y);
        j->PressAt({10, 20});
        j->DragTo(Vec2{10, 20} + c.drag);
        EXPECT_EQ(group->alpha, c.alpha);
        EXPECT_EQ(j->isLooking(), c.looking);
        EXPECT_EQ(j->isMoving(), c.moving);
        // The case with alpha 1 is the drag too short to count, where the angle has no meaning and
        // is not checked.
        if (c.alpha < 1) { EXPECT_NEAR(j->angle(), c.angle, 1e-3f); }
        EXPECT_NEAR(j->circlePos.x, c.base.x, 1e-3f);
        EXPECT_NEAR(j->circlePos.y, c.base.y, 1e-3f);
        EXPECT_NEAR((j->pointerPos - j->circlePos).magnitude(), std::min(c.drag.magnitude(), 120.0f), 1e-3f);
        // The same stick serves every case, so a release has to clear the state fully before the
        // next press.
        j->Release();
        EXPECT_FALSE(j->isLooking() || j->isMoving());
        EXPECT_EQ(group->alpha, 1);
        EXPECT_FALSE(root->transform().Find("Stick")->Find("Pointer")->gameObject().activeSelf());
    }
}

TEST_F(PresentationTest, hide_ui_toggles_the_groups_and_restores_them)
{
    // The group to hide sits on the root, above the button, and is linked by its id.
    json doc = {{"name", "Root"},
                {"components", json::array({{{"type", "CanvasGroup"}, {"id", "g"}}})},
                {"children",
                 {{{"name", "Btn"},
                   {"components", json::array({{{"type", "Button"}}, {{"type", "HideUI"}, {"cgs", {"#g"}}}})}}}}};
    GameObject* root = make(doc);
    auto* hide = root->transform().Find("Btn")->gameObject().GetComponent<HideUI>();
    auto* button = root->transform().Find("Btn")->gameObject().GetComponent<Button>();
    // The click is invoked directly, without a tap, so the second one gets through even though the
    // button's own group is at alpha 0.
    button->onClick.Invoke();
    EXPECT_EQ(root->GetComponent<CanvasGroup>()->alpha, 0);
    button->onClick.Invoke();
    EXPECT_EQ(root->GetComponent<CanvasGroup>()->alpha, 1);
    EXPECT_FALSE(hide->hide);
}
}  // namespace
