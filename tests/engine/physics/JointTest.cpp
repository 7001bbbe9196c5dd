/*
 * Checks hinge and distance joints through what they do to moving bodies: the angle and speed they
 * report, the limits they hold, and how they break or lose a connected body. Tests wire a joint in
 * code or from a template, step with frames() at sixty per second, and compare joint readings with
 * body positions and rotations. Angles are in degrees and measured as the connected body's turn
 * minus the own body's, so a wheel hinged to the world turns opposite to its joint angle.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/physics/DistanceJoint2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {
using JointTest = PhysicsTest;

// A dynamic disc with no gravity, so only its joints move it.
GameObject* wheel(const std::string& name, Vec2 position)
{
    // Without angular drag a spin lasts until a joint stops it, so the expected angles need no
    // allowance for damping.
    GameObject* go = Template::FromJson({{"name", name},
                                         {"position", {position.x, position.y}},
                                         {"components",
                                          {{{"type", "Rigidbody2D"}, {"gravityScale", 0}, {"angularDrag", 0}},
                                           {{"type", "CircleCollider2D"}, {"radius", 0.5}}}}},
                                        "test.json")
                         ->Instantiate();
    return go;
}

TEST_F(JointTest, aMotorisedHingeCountsItsAngleContinuouslyAtTheMotorSpeed)
{
    auto* w = wheel("wheel", {0, 0});
    auto* hinge = w->AddComponent<HingeJoint2D>();  // to the world, pinned at the wheel's centre
    hinge->setUseMotor(true);
    hinge->setMotor({360, 1000});
    float previous = 0;
    bool steady = true;
    for (int i = 0; i < 150; ++i) {  // 2.5 s
        frames(1);
        // Sampling every frame catches a wrap that the final value could hide: a drop from 180 to
        // -180 would clear the flag for good.
        steady = steady && hinge->jointAngle() >= previous;
        previous = hinge->jointAngle();
    }
    EXPECT_TRUE(steady) << "no jump back at ±180°";
    EXPECT_NEAR(hinge->jointSpeed(), 360, 1);
    // 2.5 s at 360 degrees per second is 900, two and a half turns counted without wrapping. The
    // tolerance of 10 is less than two frames of turning.
    EXPECT_NEAR(hinge->jointAngle(), 900, 10);
    // Joint angle = connected (the world) minus own: the wheel itself turned clockwise.
    EXPECT_NEAR(w->GetComponent<Rigidbody2D>()->rotation(), -hinge->jointAngle(), 1e-2);
    EXPECT_NEAR(w->transform().rotation(), -hinge->jointAngle(), 1e-2);
}

TEST_F(JointTest, theJointAngleIsTheConnectedBodysTurnRelativeToTheOwnBody)
{
    struct Case {
        const char* name;
        float ownSpin, otherSpin;  // degrees per second, counter-clockwise
        float expectedSign;
    };
    const Case cases[] = {{"connected body turns ccw", 0, 90, 1}, {"own body turns ccw", 90, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto* own = wheel("own", {0, 0});
        auto* other = wheel("other", {0, 0});
        // Joints cannot push kinematic bodies, so both keep exactly the spin they are given and
        // the hinge only measures.
        own->GetComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
        other->GetComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Kinematic);
        auto* hinge = own->AddComponent<HingeJoint2D>();
        hinge->setConnectedBody(other->GetComponent<Rigidbody2D>());
        own->GetComponent<Rigidbody2D>()->setAngularVelocity(c.ownSpin);
        other->GetComponent<Rigidbody2D>()->setAngularVelocity(c.otherSpin);
        frames(60);
        // After one second the angle is other minus own: 90 - 0 = 90 in the first case, 0 - 90 =
        // -90 in the second.
        EXPECT_NEAR(hinge->jointAngle(), c.expectedSign * 90, 2);
    }
}

TEST_F(JointTest, limitsKeepAHingeInsideItsRange)
{
    auto* w = wheel("wheel", {0, 0});
    auto* hinge = w->AddComponent<HingeJoint2D>();
    hinge->setUseLimits(true);
    hinge->setLimits({30, -30});  // reversed on purpose: taken as −30 … 30
    // Spinning the own body at -400 drives the joint angle up by about 6.7 degrees a frame, so the
    // limit at 30 is hit around the fifth frame.
    w->GetComponent<Rigidbody2D>()->setAngularVelocity(-400);
    float widest = 0;
    for (int i = 0; i < 120; ++i) {
        frames(1);
        // The widest angle over the whole run is kept, since an overshoot at the moment of impact
        // would be gone by the last frame.
        widest = std::max(widest, std::fabs(hinge->jointAngle()));
    }
    EXPECT_LE(widest, 32) << "Box2D lets a limit give by up to its 2° angular slop";
    EXPECT_GE(widest, 29) << "it did reach the limit";
}

TEST_F(JointTest, aMaxDistanceOnlyJointIsSlackButNotStretchy)
{
    struct Case {
        bool maxOnly;
        Vec2 push;
        float minSeen, maxSeen;  // bounds on the distance over the run
    };
    // Thrown up at 8 m/s, the slack ball rises 64 / 19.62 = 3.3 m, past the anchor 2 m above it,
    // so its distance drops to about 0 and grows again. The rod takes the same push along its
    // length and has to cancel it.
    const Case cases[] = {
        {true, {0, 0}, 1.95f, 2.01f},   // hangs at full length under gravity
        {true, {0, 8}, 0.0f, 2.01f},    // thrown up: comes closer freely
        {false, {0, 8}, 1.98f, 2.02f},  // a rod: stays at its length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxOnly << " push " << c.push.y);
        SetUp();
        auto* anchor = make({{"name", "anchor"},
                             {"position", {0, 5}},
                             {"components", {{{"type", "Rigidbody2D"}, {"bodyType", "Static"}}}}});
        auto* ball = make({{"name", "ball"},
                           {"position", {0, 3}},
                           {"components", {{{"type", "Rigidbody2D"}}, {{"type", "CircleCollider2D"}, {"radius", 0.2}}}}});
        auto* joint = anchor->AddComponent<DistanceJoint2D>();
        joint->setConnectedBody(ball->GetComponent<Rigidbody2D>());
        joint->setMaxDistanceOnly(c.maxOnly);
        ball->GetComponent<Rigidbody2D>()->setVelocity(c.push);
        // The starting values lie outside the expected range, so the first frame replaces both.
        float lo = 100, hi = 0;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            const float d = Vec2::Distance(anchor->transform().position(), ball->transform().position());
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        // No distance is set in the test: the 2 comes from the bodies' places, y 5 and y 3.
        EXPECT_NEAR(joint->distance(), 2, 1e-4) << "measured when built";
        EXPECT_GE(lo, c.minSeen);
        EXPECT_LE(hi, c.maxSeen);
        // Only the thrown ball on a slack joint must come closer; its lower bound of 0 in the
        // table would also accept a rigid joint.
        if (c.maxOnly && c.push.y > 0) {
            EXPECT_LT(lo, 1.5f);
        }
    }
}

TEST_F(JointTest, aChainWiredInCodeHangsAndFallsApartWhereALinkIsDestroyed)
{
    // Links of 0.5 m hinged end to end below a static hook, the way ropes are built.
    auto* hook = make({{"name", "hook"}, {"position", {0, 5}}, {"components", {{{"type", "Rigidbody2D"}, {"bodyType", 2}}}}});
    auto* rope = spawn("rope", {0, 5});
    std::vector<GameObject*> links;
    // Holds the body the next link hangs from: the hook first, then each link in turn.
    Rigidbody2D* above = hook->GetComponent<Rigidbody2D>();
    for (int i = 0; i < 6; ++i) {
        GameObject* link = spawn("link" + std::to_string(i), {0, 0}, &rope->transform());
        auto* rb = link->AddComponent<Rigidbody2D>();
        link->AddComponent<BoxCollider2D>()->setSize({0.1f, 0.5f});
        auto* hinge = link->AddComponent<HingeJoint2D>();
        // The link is 0.5 m tall, so 0.25 above its centre is its top end.
        hinge->setAnchor({0, 0.25f});
        rb->setMass(1);
        // The link is moved into place before it is connected, since the automatic connected
        // anchor depends on where the two bodies are. Centres run from 0.25 m below the hook for
        // link 0 to 2.75 m for link 5.
        link->transform().setLocalPosition({0, -0.25f - 0.5f * static_cast<float>(i)});
        hinge->setConnectedBody(above);
        above = rb;
        links.push_back(link);
    }
    frames(60);
    // Starts at 1 because each link is compared with the one above; link 0 hangs from the hook,
    // where the anchor is not at -0.25.
    for (std::size_t i = 1; i < links.size(); ++i) {
        EXPECT_NEAR(Vec2::Distance(links[i]->transform().position(), links[i - 1]->transform().position()), 0.5f, 0.02f);
        EXPECT_NEAR(links[i]->GetComponent<HingeJoint2D>()->connectedAnchor().y, -0.25f, 1e-4)
            << "placed automatically at the lower end of the link above";
    }
    EXPECT_NEAR(links.back()->transform().position().y, 5 - 2.75f, 0.05f);

    Destroy(links[2]);
    frames(60);
    EXPECT_FALSE(links[3]->GetComponent<HingeJoint2D>()->isBuilt()) << "its connected body went away";
    // Link 5 starts at y 2.25 and falls about 4.9 m in a second. A hinge that fell back to the
    // world on losing its body would hold it up instead.
    EXPECT_LT(links[5]->transform().position().y, -1.0f) << "the lower part fell, not pinned to the world";
    EXPECT_NEAR(links[1]->transform().position().y, 5 - 0.75f, 0.05f) << "the upper part still hangs";
}

TEST_F(JointTest, aJointPulledPastItsBreakForceLeavesAndItsComponentGoes)
{
    // A 2 kg weight hangs on ~20 N; at 4 kg it pulls ~40 N. Limits set or lifted on a joint that
    // is already built count from the next step, as those from its template.
    const float none = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float templateForce;
        std::function<void(HingeJoint2D&)> later;
        bool breaks;
    };
    // At 2 kg the pull of 19.6 N stays under 30, and at 4 kg 39.2 N exceeds it. In the torque case
    // the weight acts 0.5 m from the anchor, so 4 kg gives 19.6 N·m against a limit of 5.
    const Case cases[] = {
        {"force from the template", 30, nullptr, true},
        {"force set on the built joint", none, [](HingeJoint2D& h) { h.setBreakForce(30); }, true},
        {"limit lifted on the built joint", 30, [none](HingeJoint2D& h) { h.setBreakForce(none); }, false},
        {"torque set on the built hinge", none, [](HingeJoint2D& h) { h.setBreakTorque(5); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        nlohmann::json hinge = {{"type", "HingeJoint2D"}};
        // An infinite limit is left out of the template, so those cases start from the component's
        // own default.
        if (std::isfinite(c.templateForce)) hinge["breakForce"] = c.templateForce;
        if (c.later) hinge["anchor"] = {-0.5, 0};  // off the centre, so the hinge also holds a torque
        auto* w = make({{"name", "weight"},
                        {"components", {{{"type", "Rigidbody2D"}, {"mass", 2}}, {{"type", "BoxCollider2D"}}, hinge}}});
        if (c.later) {
            auto* h = w->GetComponent<HingeJoint2D>();
            h->setUseLimits(true);
            // Equal limits lock the angle. A free hinge would let the weight swing and carry no
            // torque from it.
            h->setLimits({0, 0});
        }
        frames(10);
        ASSERT_TRUE(w->GetComponent<HingeJoint2D>()->isBuilt());
        if (c.later) c.later(*w->GetComponent<HingeJoint2D>());
        // The heavier mass comes after the limit change, so a joint that still used its old limit
        // would give the wrong outcome.
        w->GetComponent<Rigidbody2D>()->setMass(4);
        frames(3);
        // The hinge is looked up again because a break removes the component, which would leave an
        // earlier pointer dangling.
        EXPECT_EQ(w->GetComponent<HingeJoint2D>() == nullptr, c.breaks);
        frames(30);
        if (c.breaks) {
            // The weight starts at y 0, and 30 frames of free fall alone cover about 1.27 m.
            EXPECT_LT(w->transform().position().y, -1.0f);
        }
    }
}

TEST_F(JointTest, aTeleportedBodyKeepsItsHingeAngleContinuous)
{
    auto* w = wheel("wheel", {0, 0});
    auto* hinge = w->AddComponent<HingeJoint2D>();
    hinge->setUseMotor(true);
    hinge->setMotor({-180, 1000});  // the wheel turns counter-clockwise
    frames(150);                    // −450° of joint angle
    const float before = hinge->jointAngle();
    auto* rb = w->GetComponent<Rigidbody2D>();
    // The body goes from about 450 to 90 degrees. An angle taken straight from the rotations would
    // jump from -450 to -90.
    rb->setRotation(rb->rotation() - 360);  // the same orientation, one turn less on the clock
    frames(1);
    // One frame at -180 degrees per second adds -3, so about -453 is expected: the motor's step
    // and nothing from the teleport.
    EXPECT_NEAR(hinge->jointAngle(), before - 3, 0.2f);
}
}  // namespace
