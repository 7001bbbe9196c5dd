/*
 * Runs small physics scenes frame by frame and checks which collision and trigger events reach
 * both objects of a pair, and where the bodies end up. A test builds a floor or zone and a body,
 * adds ContactProbe components that record what they hear, steps with frames(), then reads the
 * probes, positions and point queries. Sixty frames are one second, so frame counts follow from
 * fall times. By default the floor's top is at y 0.5 and a crate resting on it has its centre at y
 * 1.
 */
#include <cmath>

#include "engine/core/Project.h"
#include "engine/physics/HingeJoint2D.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {
using ContactTest = PhysicsTest;

TEST_F(ContactTest, aFallingBoxLandsOnceWithItsImpactReportedToBothSides)
{
    auto* floor = ground();
    auto* box = crate({0, 3});  // falls 2 m before its bottom meets the floor's top
    auto* boxProbe = box->AddComponent<ContactProbe>();
    auto* floorProbe = floor->AddComponent<ContactProbe>();
    // The fall takes sqrt(2 * 2 / 9.81) = 0.64 s, about 38 frames. The rest of the 120 would
    // expose a contact that flickers and enters twice.
    frames(120);

    ASSERT_EQ(boxProbe->enters.size(), 1u);
    ASSERT_EQ(floorProbe->enters.size(), 1u);
    const auto& hit = boxProbe->enters[0];
    EXPECT_EQ(hit.other, "ground");
    EXPECT_GE(hit.points, 1);
    EXPECT_GT(hit.normalImpulse, 0.5f) << "stopping ~6 m/s of a 1 kg box";
    EXPECT_NEAR(hit.normal.y, 1, 1e-4) << "the normal points at the receiver";
    // A 2 m drop gives sqrt(39.24) = 6.26 m/s. Gravity adds 0.16 m/s per step and contact begins
    // on a whole step, hence the tolerance of 0.4.
    const float impactSpeed = std::sqrt(2 * 9.81f * 2);
    EXPECT_NEAR(hit.relativeVelocity.y, impactSpeed, 0.4f) << "the floor approaches the box from below, before the solve";
    // Both probes describe one contact, each from its own side, so the signs flip: the box sees
    // normal +1 and about +6.26 m/s, the floor -1 and -6.26.
    EXPECT_NEAR(floorProbe->enters[0].normal.y, -1, 1e-4);
    EXPECT_NEAR(floorProbe->enters[0].relativeVelocity.y, -hit.relativeVelocity.y, 1e-5);
    EXPECT_EQ(floorProbe->enters[0].other, "crate");
    EXPECT_GT(boxProbe->stays, 0);
    EXPECT_TRUE(boxProbe->exits.empty());
    EXPECT_NEAR(box->transform().position().y, 1.0f, 0.02f) << "resting on the floor's top";
    EXPECT_NEAR(box->transform().rotation(), 0, 0.5f);
}

TEST_F(ContactTest, aBehaviourAddedToATouchingPairHearsItsStays)
{
    // Stays nobody listens for are not gathered; one who starts listening hears the next.
    auto* floor = ground();
    auto* box = crate({0, 3});
    // Landing comes near frame 38. A much longer wait could let the box fall asleep, which the
    // assertion below rules out.
    frames(45);  // landed, still awake
    ASSERT_TRUE(box->GetComponent<Rigidbody2D>()->IsAwake());
    auto* floorProbe = floor->AddComponent<ContactProbe>();
    frames(1);
    EXPECT_EQ(floorProbe->stays, 1);
    auto* boxProbe = box->AddComponent<ContactProbe>();
    frames(1);
    EXPECT_EQ(boxProbe->stays, 1);
    // The floor goes from 1 to 2, so a second listener on the pair does not make the floor hear a
    // stay twice in one frame.
    EXPECT_EQ(floorProbe->stays, 2);
}

TEST_F(ContactTest, aTriggerReportsEnterAndExitOnceToBothSides)
{
    // The zone spans y 1.75 to 2.25, so a ball of radius 0.2 overlaps it while its centre is
    // between 2.45 and 1.55, roughly 0.56 s to 0.71 s into the fall.
    auto* zone = make({{"name", "zone"},
                       {"position", {0, 2}},
                       {"components", {{{"type", "BoxCollider2D"}, {"size", {4, 0.5}}, {"isTrigger", true}}}}});
    auto* ball = make({{"name", "ball"},
                       {"position", {0, 4}},
                       {"components", {{{"type", "Rigidbody2D"}}, {{"type", "CircleCollider2D"}, {"radius", 0.2}}}}});
    auto* zoneProbe = zone->AddComponent<ContactProbe>();
    auto* ballProbe = ball->AddComponent<ContactProbe>();
    frames(90);  // falls straight through the zone
    // Comparing whole lists checks name and count together: a repeated event would add an element
    // and fail.
    EXPECT_EQ(zoneProbe->triggerEnters, std::vector<std::string>{"ball"});
    EXPECT_EQ(zoneProbe->triggerExits, std::vector<std::string>{"ball"});
    EXPECT_EQ(ballProbe->triggerEnters, std::vector<std::string>{"zone"});
    EXPECT_EQ(ballProbe->triggerExits, std::vector<std::string>{"zone"});
    EXPECT_TRUE(ballProbe->enters.empty()) << "a trigger does not collide";
    EXPECT_LT(ball->transform().position().y, 1.0f);
}

TEST_F(ContactTest, hooksMayChangeTheWorldInsideTheCallback)
{
    // Each reaction runs inside OnCollisionEnter2D; Box2D would assert on any of them mid-step.
    using Objects = std::pair<Ref<GameObject>, Ref<GameObject>>;  // the box, the floor
    // The check gets Refs because either object may be gone by then; a Ref to a destroyed object
    // tests false, where a raw pointer would dangle.
    struct Case {
        const char* name;
        std::function<void(GameObject& self, GameObject& other)> react;
        std::function<void(const Objects&)> check;  // a second later
    };
    auto boxY = [](const Objects& o) { return o.first->transform().position().y; };
    const Case cases[] = {
        {"destroy itself at once", [](GameObject& self, GameObject&) { DestroyImmediate(&self); },
         [](const Objects& o) {
             EXPECT_FALSE(o.first);
             // This is where the box's centre would rest, so a null result shows that its collider
             // left the world along with the object.
             EXPECT_EQ(Physics2D::OverlapPoint({0, 1}), nullptr);
         }},
        {"destroy the other at once", [](GameObject&, GameObject& other) { DestroyImmediate(&other); },
         [&](const Objects& o) {
             EXPECT_FALSE(o.second);
             // The box touches down after about 0.45 s. Even if it were stopped there, the
             // remaining 0.55 s of falling takes it from y 1 to about -0.5.
             EXPECT_LT(boxY(o), 0.0f);
         }},
        {"destroy itself at the end of the frame", [](GameObject& self, GameObject&) { Destroy(&self); },
         [](const Objects& o) {
             EXPECT_FALSE(o.first);
             EXPECT_EQ(o.second->GetComponent<ContactProbe>()->enters.size(), 1u) << "the floor heard it too";
         }},
        {"deactivate itself", [](GameObject& self, GameObject&) { self.SetActive(false); },
         [](const Objects& o) { EXPECT_EQ(Physics2D::OverlapPoint(o.first->transform().position()), nullptr); }},
        {"turn static",
         [](GameObject& self, GameObject&) { self.GetComponent<Rigidbody2D>()->setBodyType(RigidbodyType2D::Static); },
         [&](const Objects& o) { EXPECT_GT(boxY(o), 0.9f); }},
        {"disable its collider",
         [](GameObject& self, GameObject&) { self.GetComponent<BoxCollider2D>()->setEnabled(false); },
         [&](const Objects& o) { EXPECT_LT(boxY(o), 0.0f); }},
        {"become a trigger",
         [](GameObject& self, GameObject&) { self.GetComponent<BoxCollider2D>()->setIsTrigger(true); },
         [&](const Objects& o) {
             EXPECT_LT(boxY(o), 0.0f);
             // Becoming a trigger ends the collision, so the floor hears one exit although the box
             // is only then starting to pass through it.
             EXPECT_EQ(o.second->GetComponent<ContactProbe>()->exits.size(), 1u);
         }},
        {"pin itself where it is",
         [](GameObject& self, GameObject&) { EXPECT_TRUE(self.AddComponent<HingeJoint2D>()->Apply()); },
         [&](const Objects& o) { EXPECT_TRUE(o.first->GetComponent<HingeJoint2D>()->isBuilt()); }},
        {"spawn a body",
         [](GameObject&, GameObject&) {
             // No pointer to the new object leaves the callback, so the check has to find it with
             // a point query in its column, x 3.
             GameObject* extra = Template::FromJson({{"name", "extra"}, {"position", {3, 3}}}, "t.json")->Instantiate();
             extra->AddComponent<Rigidbody2D>();
             extra->AddComponent<BoxCollider2D>();
         },
         [](const Objects&) {
             Collider2D* landed = Physics2D::OverlapPoint({3, 1});
             // A failed ASSERT returns from this lambda only: the null is not dereferenced below,
             // and the other cases still run.
             ASSERT_NE(landed, nullptr);
             EXPECT_EQ(landed->gameObject().name, "extra");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, so the loop calls it again for each case.
        SetUp();
        auto* floor = ground();
        auto* box = crate({0, 2});
        auto* probe = box->AddComponent<ContactProbe>();
        floor->AddComponent<ContactProbe>();
        const Objects objects{box, floor};
        // The lambda holds c and objects by reference, so both must outlive the frames() call that
        // fires it.
        probe->onEnter = [&](const Collision2D& col) { c.react(*objects.first, *col.gameObject); };
        frames(60);
        c.check(objects);
    }
}

TEST_F(ContactTest, aDestroyedOrDeactivatedBodyLeavesTheWorldAndTellsWhoItTouched)
{
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        SetUp();
        auto* floor = ground();
        auto* floorProbe = floor->AddComponent<ContactProbe>();
        // The crate starts with its bottom at y 0.5, already on the floor, so no fall has to be
        // waited for.
        auto* box = crate({0, 1.0f});
        frames(10);
        ASSERT_EQ(floorProbe->enters.size(), 1u);
        if (destroy) Destroy(box);
        else box->SetActive(false);
        frames(2);
        EXPECT_FALSE(Physics2D::OverlapPoint({0, 1.0f})) << "gone from queries";
        if (!destroy) {
            EXPECT_EQ(floorProbe->exits.size(), 1u) << "the floor hears the contact end";
            // Only this branch may use box again; after Destroy the pointer is dead.
            box->SetActive(true);
            frames(2);
            EXPECT_TRUE(Physics2D::OverlapPoint({0, 1.0f})) << "back where it was";
            EXPECT_EQ(floorProbe->enters.size(), 2u);
        }
    }
}

TEST_F(ContactTest, aColliderResizedUnderABodyKeepsTheContact)
{
    auto* floor = ground();
    auto* box = crate({0, 1.0f});
    auto* probe = box->AddComponent<ContactProbe>();
    frames(10);
    auto* floorBox = floor->GetComponent<BoxCollider2D>();
    for (int i = 1; i <= 30; ++i) {  // a floor top rising 2 cm a step, like a sliding door
        // Size and offset grow together so that the bottom stays at -0.5 while the top is 0.5 +
        // 0.02 * i. At i = 30 the height is 1.6 and the offset 0.3, which puts the top at 1.1 and
        // the crate's centre at 1.6.
        floorBox->setSize({20, 1 + 0.02f * static_cast<float>(i)});
        floorBox->setOffset({0, 0.01f * static_cast<float>(i)});
        frames(1);
    }
    frames(10);
    // One enter and no exit mean that resizing did not end the contact and begin a new one.
    EXPECT_EQ(probe->enters.size(), 1u);
    EXPECT_TRUE(probe->exits.empty());
    EXPECT_NEAR(box->transform().position().y, 1.6f, 0.03f) << "carried up";
}

TEST_F(ContactTest, ignoredPairsPassThroughEachOther)
{
    // The false case is the control: the same scene must land when the pair is not ignored.
    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore);
        SetUp();
        auto* floor = ground();
        auto* box = crate({0, 2});
        Physics2D::IgnoreCollision(*floor->GetComponent<BoxCollider2D>(), *box->GetComponent<BoxCollider2D>(), ignore);
        frames(60);
        if (ignore) {
            EXPECT_LT(box->transform().position().y, -1.0f);
        } else {
            EXPECT_NEAR(box->transform().position().y, 1.0f, 0.02f);
        }
    }
}

TEST_F(ContactTest, ignoringATouchingPairEndsItsContact)
{
    auto* floor = ground();
    auto* box = crate({0, 1.0f});
    auto* probe = box->AddComponent<ContactProbe>();
    frames(10);
    ASSERT_EQ(probe->enters.size(), 1u);
    Physics2D::IgnoreCollision(*floor->GetComponent<BoxCollider2D>(), *box->GetComponent<BoxCollider2D>());
    // Half a second of free fall is about 1.2 m, enough to take the centre from y 1 to below 0.
    frames(30);
    EXPECT_EQ(probe->exits.size(), 1u);
    EXPECT_LT(box->transform().position().y, 0.0f);
}

TEST_F(ContactTest, theLayerMatrixDecidesWhatCollides)
{
    // The matrix belongs to the project and outlives this test, so it is copied here and put back
    // at the end. The checks are all EXPECT, because a failing ASSERT would return before the
    // restore.
    const auto saved = Project::Get().collides;
    Physics2D::IgnoreLayerCollision(8, 11);
    struct Case {
        int boxLayer;
        bool lands;
    };
    for (const Case& c : {Case{8, false}, Case{9, true}}) {
        SCOPED_TRACE(c.boxLayer);
        Engine::Get().Reset();
        Engine::Get().CreateScene("test", 1);
        ground({0, 0}, {20, 1}, 11);
        auto* box = crate({0, 2}, c.boxLayer);
        frames(60);
        // A landed box rests at y 1 and one that fell through is near -2.9, so 0.5 separates them
        // clearly.
        EXPECT_EQ(box->transform().position().y > 0.5f, c.lands);
    }
    // Moving a body onto an ignored layer at run time refilters its contacts.
    Engine::Get().Reset();
    Engine::Get().CreateScene("test", 1);
    ground({0, 0}, {20, 1}, 11);
    auto* box = crate({0, 1.0f}, 9);
    // The contact has to exist on layer 9 first, so that the layer change acts on a touching pair.
    frames(10);
    box->setLayer(8);
    frames(30);
    EXPECT_LT(box->transform().position().y, 0.0f);
    Project::Get().collides = saved;
}
}  // namespace
