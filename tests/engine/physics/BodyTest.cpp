/*
 * Checks rigid bodies and colliders against the Box2D simulation under them: mass, poses passed
 * between transform and body, outlines, taps, and the handling of values the simulation cannot
 * hold. Objects are built with shared helpers and time passes through frames(n); positions are
 * read back from transforms and bodies, or found with rays. Tests that expect errors point the
 * log's sink at a local vector and take it out again before that vector dies. The expected numbers
 * rest on unit boxes of density 1 and steps of 1/60 s.
 */
#include <cmath>

#include "engine/physics/CapsuleCollider2D.h"
#include "engine/physics/EdgeCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {
using BodyTest = PhysicsTest;

TEST_F(BodyTest, aSetMassOverridesDensityAndSurvivesNewColliders)
{
    auto* box = crate({0, 0});
    auto* rb = box->GetComponent<Rigidbody2D>();
    EXPECT_NEAR(rb->mass(), 1, 1e-5) << "a unit box of density 1";
    // The inertia that follows from the shapes, kept so that the one after setMass can be compared
    // as a ratio: three times the mass, three times the inertia.
    const float autoInertia = rb->inertia();
    rb->setMass(3);
    EXPECT_NEAR(rb->mass(), 3, 1e-5);
    EXPECT_NEAR(rb->inertia(), 3 * autoInertia, 1e-5) << "inertia scales with the mass";
    box->AddComponent<CircleCollider2D>()->setOffset({0, 2});  // Box2D resets mass on a new fixture
    EXPECT_NEAR(rb->mass(), 3, 1e-5);
    // The box weighs 1 at height 0 and the circle 0.785 at height 2, which puts the centre at 1.57
    // / 1.785, about 0.88. The set mass of 3 changes the weight but not this balance.
    EXPECT_NEAR(rb->centerOfMass().y, 2 * 0.785f / 1.785f, 0.01f) << "the centre still follows the shapes";
    rb->setCenterOfMass({0, -0.25f});
    // Changing the radius makes the mass data be worked out anew, which must not move a centre set
    // by hand.
    box->GetComponent<CircleCollider2D>()->setRadius(0.3f);
    EXPECT_NEAR(rb->centerOfMass().y, -0.25f, 1e-5) << "a set centre stays put";
    // Zero means no set mass. The box gives 1 and the circle, now of radius 0.3, gives 0.09 times
    // pi, together about 1.28.
    rb->setMass(0);
    EXPECT_NEAR(rb->mass(), 1 + Mathf::PI * 0.09f, 1e-4) << "back to density";
}

// Box2D divides by a body's mass and mixes a pair's friction as sqrt(a·b): a feather-light body or
// a negative friction turned its pose to NaN, and the poses of whatever it touched.
TEST_F(BodyTest, aMassOrMaterialTheSimulationCannotHoldIsRefusedWithAnError)
{
    // The same bad values are treated in two ways. From JSON they refuse the whole object, with an
    // error naming the component and field; set from code, they are replaced by usable ones and
    // the object lives on.
    const nlohmann::json box = {{"type", "BoxCollider2D"}};
    auto material = [](const char* field, double value) {
        return nlohmann::json{{"type", "BoxCollider2D"}, {"material", {{field, value}}}};
    };
    struct Case {
        const char* what;
        nlohmann::json component;
        const char* expected;
    };
    // As a float, 1e-40 is still not zero, just denormal, so a plain comparison with zero would
    // let it through.
    const Case cases[] = {
        {"feather-light", {{"type", "Rigidbody2D"}, {"mass", 1e-40}}, "component Rigidbody2D, field \"mass\": 1e-40 kg is too light"},
        {"negative friction", material("friction", -7), "component BoxCollider2D, material, field \"friction\": -7.0 is negative"},
        {"negative bounciness", material("bounciness", -1), "material, field \"bounciness\": -1.0 is negative"},
    };
    std::vector<std::string> errors;
    Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        EXPECT_EQ(make({{"name", "refused"}, {"components", {{{"type", "Rigidbody2D"}}, box, c.component}}}), nullptr);
        EXPECT_EQ(errors.size(), 1u);
        // An ASSERT would return from the test with the sink still pointing at the local vector,
        // so emptiness is tested with a plain if.
        if (!errors.empty()) {
            EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
        }
    }
    // Set from code: the colliders' mass and no friction or bounce take their place.
    errors.clear();
    auto* crateBox = crate({0, 0});
    auto* rb = crateBox->GetComponent<Rigidbody2D>();
    auto* collider = crateBox->GetComponent<BoxCollider2D>();
    // Overlaps the crate, so the two are in contact from the first step and a NaN in one pose
    // would spread to the other.
    auto* neighbour = crate({0.5f, 0.5f}, 0, "neighbour");
    rb->setMass(1e-40f);
    collider->setMaterial({-7, -1});
    frames(3);
    Log::SetErrorSink(nullptr);
    EXPECT_NEAR(rb->mass(), 1, 1e-5);
    EXPECT_EQ(collider->friction(), 0);
    EXPECT_EQ(collider->bounciness(), 0);
    for (GameObject* go : {crateBox, neighbour})
        EXPECT_TRUE(std::isfinite(go->transform().position().x) && std::isfinite(go->transform().position().y)) << go->name;
    // The one error belongs to the mass. The negative friction and bounciness read back as 0
    // without a message.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Rigidbody2D on \"crate\": a mass of"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("too light"), std::string::npos) << errors[0];
}

TEST_F(BodyTest, aBodyAddedAtRunTimeTakesOverItsObjectsCollidersAndGivesThemBack)
{
    ground();
    auto* thing = make({{"name", "thing"}, {"position", {0, 3}}, {"components", {{{"type", "BoxCollider2D"}}}}});
    auto* box = thing->GetComponent<BoxCollider2D>();
    frames(30);
    // Compared exactly, since a collider without a body must not drift at all.
    EXPECT_EQ(thing->transform().position().y, 3) << "static without a body";
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    // The collider existed before the body, so adding the body has to take it over at once, before
    // any frame runs.
    auto* rb = thing->AddComponent<Rigidbody2D>();
    EXPECT_EQ(box->attachedRigidbody(), rb);
    frames(90);
    EXPECT_NEAR(thing->transform().position().y, 1.0f, 0.02f) << "fell onto the ground";
    // Lifts the box off the ground first, so that staying at 4 shows both that it no longer falls
    // and that it keeps its latest place.
    thing->transform().setPosition({0, 4});
    Destroy(rb);
    frames(30);
    EXPECT_NEAR(thing->transform().position().y, 4, 0.01f) << "static again, where it was left";
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    // The query looks into the physics world itself, so it proves the collider was rebuilt at the
    // new place and not just that the transform is right.
    EXPECT_EQ(Physics2D::OverlapPoint(thing->transform().position()), box);
}

TEST_F(BodyTest, theTransformFollowsTheBodyAndCodeMovesTheBody)
{
    auto* parent = spawn("parent", {10, 0});
    auto* box = crate({0, 0});
    // Joining the parent keeps the world position: under a parent at x = 10, a box at 0 gets a
    // local x of -10.
    box->transform().SetParent(&parent->transform());
    auto* rb = box->GetComponent<Rigidbody2D>();
    // Without gravity and angular drag, the 60 frames make exactly one second of steady motion: 1
    // m and 90 degrees. A world x of 1 is then a local x of -9.
    rb->setGravityScale(0);
    rb->setAngularDrag(0);
    rb->setVelocity({1, 0});
    rb->setAngularVelocity(90);
    frames(60);
    EXPECT_NEAR(box->transform().position().x, 1, 0.01f);
    EXPECT_NEAR(box->transform().rotation(), 90, 0.1f);
    EXPECT_NEAR(box->transform().localPosition().x, -9, 0.01f) << "written back through the parent";

    box->transform().setPosition({5, 5});  // a teleport by code
    frames(1);
    // A teleport keeps the velocity, so the step that follows adds 1/60 m to the new place.
    EXPECT_NEAR(rb->position().x, 5 + 1.0f / 60, 1e-3);
    EXPECT_NEAR(rb->position().y, 5, 1e-3);

    parent->transform().setPosition({20, 0});  // moving a parent carries the body along
    frames(1);
    // The parent moved by 10, taking the body from 5 to 15. Two steps have passed since the
    // teleport, hence 2/60.
    EXPECT_NEAR(rb->position().x, 15 + 2.0f / 60, 1e-3);
}

TEST_F(BodyTest, eachTransformTakesItsOwnBodysPoseAfterEveryStep)
{
    // A body whose object sits under another moving body, under a plain parent: the write-back
    // must take the outer body's pose of this step, and a parent moved by code counts at once.
    auto* holder = spawn("holder", {2, 1});
    // The turn makes local and world axes differ, so a pose written back without going through the
    // parent's rotation would show.
    holder->transform().setRotation(30);
    auto* outer = crate({0, 0});
    outer->transform().SetParent(&holder->transform());
    auto* inner = crate({0, 3}, 0, "inner");
    inner->transform().SetParent(&outer->transform());
    auto* outerRb = outer->GetComponent<Rigidbody2D>();
    auto* innerRb = inner->GetComponent<Rigidbody2D>();
    for (Rigidbody2D* rb : {outerRb, innerRb}) {
        rb->setGravityScale(0);
        rb->setAngularDrag(0);
    }
    outerRb->setVelocity({1, 0});
    outerRb->setAngularVelocity(45);
    // The two boxes do not meet: over the 81 frames inner comes down by 1.35 m from 3 m above
    // outer, which slides aside, and the holder's move shifts both alike.
    innerRb->setVelocity({0, -1});
    // A transform's world pose is composed through its parents. If inner were written before
    // outer, outer's own step would then drag it along, and it would no longer match its body.
    const auto follows = [](GameObject* go, Rigidbody2D* rb) {
        EXPECT_NEAR(go->transform().position().x, rb->position().x, 1e-3) << go->name;
        EXPECT_NEAR(go->transform().position().y, rb->position().y, 1e-3) << go->name;
        EXPECT_NEAR(go->transform().rotation(), rb->rotation(), 1e-2) << go->name;
    };
    for (int i = 0; i < 3; ++i) {
        frames(20);
        follows(outer, outerRb);
        follows(inner, innerRb);
    }
    // Moves the holder from (2, 1) to (-3, 0) without turning it, so both bodies shift by -5 and
    // -1.
    holder->transform().setPosition({-3, 0});
    frames(1);
    follows(outer, outerRb);
    follows(inner, innerRb);
    frames(20);
    follows(outer, outerRb);
    follows(inner, innerRb);
    // 60 frames before the move, 1 right after it and 20 more make 81 at 1 m/s downwards: 3 - 1.35
    // - 1 = 0.65.
    EXPECT_NEAR(innerRb->position().y, 3 - 81.0f / 60 - 1, 0.02f) << "its own velocity and the holder's move";
}

TEST_F(BodyTest, movingAGrandparentCarriesItsBodiesAndStaticCollidersAlong)
{
    // Built as a template builds: the children join their parents before physics looks at any.
    auto* top = make(nlohmann::json::parse(R"({"name": "top", "children": [{"name": "middle", "children": [
        {"name": "crate", "components": [{"type": "Rigidbody2D", "gravityScale": 0}, {"type": "BoxCollider2D"}]},
        {"name": "wall", "position": [5, 0], "components": [{"type": "BoxCollider2D"}]}]}]})"));
    // Lets physics take up the finished tree once, so that the move below is a change to existing
    // bodies and not their first placement.
    frames(1);
    auto* rb = top->transform().Find("middle")->Find("crate")->gameObject().GetComponent<Rigidbody2D>();
    ASSERT_NE(rb, nullptr);
    // The change happens two levels above the colliders, so it has to be noticed through "middle",
    // whose own local pose stays the same.
    top->transform().setPosition({0, 10});
    frames(1);
    EXPECT_NEAR(rb->position().y, 10, 1e-3);
    const auto hit = Physics2D::Raycast({5, 20}, {0, -1});
    ASSERT_TRUE(hit);
    // The wall has no body, yet it must follow as well: its centre is now at (5, 10), so the ray
    // from above meets its top at 10.5.
    EXPECT_NEAR(hit->point.y, 10.5f, 1e-3);
}

TEST_F(BodyTest, kinematicBodiesMoveByVelocityAndMovePosition)
{
    auto* platform = make({{"name", "platform"},
                           {"components", {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}}, {{"type", "BoxCollider2D"}}}}});
    auto* rb = platform->GetComponent<Rigidbody2D>();
    frames(30);
    EXPECT_EQ(platform->transform().position(), Vec2{}) << "no gravity on a kinematic body";
    // The target is reached within a single step. Any velocity left over from the move would carry
    // the platform on during the five frames after it.
    rb->MovePosition({0.5f, 0});
    frames(1);
    EXPECT_NEAR(platform->transform().position().x, 0.5f, 1e-4);
    frames(5);
    EXPECT_NEAR(platform->transform().position().x, 0.5f, 1e-4) << "and it stops there";
    EXPECT_EQ(rb->velocity(), Vec2{});
}

TEST_F(BodyTest, everyColliderShapeHasTheOutlineItDescribes)
{
    // The top surface under x = 0 and x = 0.9, found by rays from above; -1 for nothing there.
    struct Case {
        const char* name;
        nlohmann::json collider;
        float topAtCentre, topAtSide;
    };
    // Box: offset 1 plus half of height 1 gives 1.5. Circle at 0.9: the root of 0.19, about 0.44.
    // The upright capsule is 0.5 wide to each side, so nothing is there at 0.9; the lying one is
    // flat from -1 to 1. The polygon is L-shaped, with its arm of height 2 right of 0.5, which a
    // convex hull would get wrong at the centre. The edge slopes from (0, 1) to (1, 0), leaving
    // 0.1.
    const Case cases[] = {
        {"box", {{"type", "BoxCollider2D"}, {"size", {2, 1}}, {"offset", {0, 1}}}, 1.5f, 1.5f},
        {"circle", {{"type", "CircleCollider2D"}, {"radius", 1}}, 1.0f, std::sqrt(1 - 0.81f)},
        {"capsule", {{"type", "CapsuleCollider2D"}, {"size", {1, 3}}}, 1.5f, -1},
        {"capsule lying", {{"type", "CapsuleCollider2D"}, {"size", {3, 1}}, {"direction", 1}}, 0.5f, 0.5f},
        {"concave polygon", {{"type", "PolygonCollider2D"}, {"points", {{-1, 0}, {1, 0}, {1, 2}, {0.5, 2}, {0.5, 1}, {-1, 1}}}}, 1.0f, 2.0f},
        {"edge", {{"type", "EdgeCollider2D"}, {"points", {{-1, 0}, {0, 1}, {1, 0}}}}, 1.0f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the fixture's setup again, so that the rays do not meet the shape of the case
        // before.
        SetUp();
        make({{"name", c.name}, {"components", {c.collider}}});
        for (auto [x, expected] : {std::pair{0.0f, c.topAtCentre}, std::pair{0.9f, c.topAtSide}}) {
            auto hit = Physics2D::Raycast({x, 10}, {0, -1});
            if (expected < 0) {
                EXPECT_FALSE(hit) << x;
                continue;
            }
            ASSERT_TRUE(hit) << x;
            EXPECT_NEAR(hit->point.y, expected, 0.01f) << x;
        }
    }
}

TEST_F(BodyTest, scaleAppliesToTheOutlineAndItsChangesRebuildIt)
{
    // A unit box scaled by (2, 3) reaches 1 m to the side and 1.5 m up, which the two rays measure
    // separately.
    auto* go = make({{"name", "scaled"}, {"scale", {2, 3}}, {"components", {{{"type", "BoxCollider2D"}}}}});
    EXPECT_NEAR(Physics2D::Raycast({0, 10}, {0, -1})->point.y, 1.5f, 1e-3);
    EXPECT_NEAR(Physics2D::Raycast({10, 0}, {-1, 0})->point.x, 1.0f, 1e-3);
    go->transform().setLocalScale({1, 1});
    // The new scale has to reach the physics shape before the ray is cast, and one frame must be
    // enough.
    frames(1);
    EXPECT_NEAR(Physics2D::Raycast({0, 10}, {0, -1})->point.y, 0.5f, 1e-3);
}

TEST_F(BodyTest, anEdgeIsSolidFromBothSides)
{
    make({{"name", "shelf"}, {"components", {{{"type", "EdgeCollider2D"}, {"points", {{-5, 0}, {5, 0}}}}}}});
    auto* below = crate({0, -2});
    // At 8 m/s from 2 m below, the crate would pass through the line well within the second if the
    // edge stopped things from above alone.
    below->GetComponent<Rigidbody2D>()->setVelocity({0, 8});
    // Placed at x = 2, out of the way of the crate coming up at x = 0. At rest its centre lies
    // half a metre over the line.
    auto* above = crate({2, 2});
    frames(60);
    EXPECT_LT(below->transform().position().y, -0.4f) << "bounced off its underside";
    EXPECT_NEAR(above->transform().position().y, 0.5f, 0.03f);
}

TEST_F(BodyTest, anUnusableOutlineIsReportedWithTheObjectsName)
{
    std::vector<std::string> errors;
    Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
    // In this order, the side from (0, 0) to (1, 1) crosses the one from (1, 0) to (0, 1) at (0.5,
    // 0.5).
    make({{"name", "bowtie"},
          {"components", {{{"type", "PolygonCollider2D"}, {"points", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}}}}}});
    Log::SetErrorSink(nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("PolygonCollider2D on \"bowtie\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("crosses itself"), std::string::npos) << errors[0];
    frames(2);  // and nothing breaks
}

// Box2D works a body's turning inertia out in floats about the body's origin. A piece tiny for its
// distance from that origin leaves nothing after the centring, and Box2D aborts on it.
TEST_F(BodyTest, aPieceTooSmallForItsDistanceFromTheBodyIsDroppedWithoutBreakingTheBody)
{
    struct Case {
        const char* what;
        nlohmann::json piece;
        // The default spares the cases that are refused for their distance from repeating the
        // text.
        const char* expected = "too small for its distance from its body";
    };
    // At 900 m the squared distance is 810000, where neighbouring floats lie 0.0625 apart. The
    // squared radius of the circle is 0.0001, so adding it changes nothing, and taking the
    // distance term away again leaves an inertia of zero.
    const Case cases[] = {
        {"circle", {{"type", "CircleCollider2D"}, {"radius", 0.01}, {"offset", {900, 0}}}},
        {"box", {{"type", "BoxCollider2D"}, {"size", {0.02, 0.02}}, {"offset", {0, -900}}}},
        {"polygon", {{"type", "PolygonCollider2D"}, {"points", {{900, 0}, {900.02, 0}, {900, 0.02}}}}},
        // Turns nothing, but one over its inertia is infinite in floats.
        {"weightless", {{"type", "CircleCollider2D"}, {"radius", 1}, {"density", 1e-40}}, "density is too small"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
        auto* alone = make({{"name", "alone"}, {"components", {{{"type", "Rigidbody2D"}}, c.piece}}});
        // The same piece beside a healthy box: the body must keep working on the box alone.
        auto* both = make({{"name", "both"}, {"components", {{{"type", "Rigidbody2D"}}, {{"type", "BoxCollider2D"}}, c.piece}}});
        frames(2);
        DestroyImmediate(both->GetComponent<BoxCollider2D>());  // the far piece would be left alone
        frames(2);
        DestroyImmediate(alone);
        DestroyImmediate(both);
        frames(1);
        Log::SetErrorSink(nullptr);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    }
    // The counterpart that must be kept. The squared distance is 400, where floats lie about
    // 0.00003 apart, so half the squared radius, 0.005, survives the sum.
    auto* near = make({{"name", "near"},
                       {"components", {{{"type", "Rigidbody2D"}}, {{"type", "CircleCollider2D"}, {"radius", 0.1}, {"offset", {20, 0}}}}}});
    EXPECT_GT(near->GetComponent<Rigidbody2D>()->inertia(), 0) << "a small piece a level's width away still turns";
}

// Nested scales multiply: a few levels put an outline or a body past what Box2D's floats hold,
// thin slivers turn degenerate in its rounding, and a speck hinged far out overflows its joint:
// each would abort inside Box2D or turn the poses to NaN.
TEST_F(BodyTest, whatTheSimulationCannotHoldIsLeftOutWithAnError)
{
    // Wraps the leaf in the given number of parents, each scaled by 1000. Six levels make a factor
    // of 1e18, which a float still holds; fourteen make 1e42, which becomes infinity.
    auto nested = [](int levels, nlohmann::json leaf) {
        for (int i = 0; i < levels; ++i) leaf = {{"name", "scaled"}, {"scale", 1000}, {"children", {leaf}}};
        return leaf;
    };
    const nlohmann::json body = {{"type", "Rigidbody2D"}}, box = {{"type", "BoxCollider2D"}};
    // A 43 m sliver of 6 mm²: float rounding makes it look well-formed to one sum and empty to Box2D's.
    const nlohmann::json sliver = {{"type", "PolygonCollider2D"},
                                   {"points", {{1.29499829, 0.201456577}, {13.9404211, 40.9976616}, {3.80000162, 8.28300667}}}};
    struct Case {
        const char* what;
        nlohmann::json doc;
        const char* expected;
    };
    // A leaf without a position stays at the origin, so its outline alone is out of reach. With a
    // position of (1, 1), the place itself moves to 1e18 m and the error has to name the distance
    // from the world's origin instead. Both are tried with and without a body, as the two take
    // different messages.
    const Case cases[] = {
        {"outline scaled past reach", nested(6, {{"name", "leaf"}, {"components", {box}}}), "reaches too far from its body"},
        {"body's outline scaled past reach", nested(6, {{"name", "leaf"}, {"components", {body, box}}}), "reaches too far from its body"},
        {"static placed past reach", nested(6, {{"name", "leaf"}, {"position", {1, 1}}, {"components", {box}}}),
         "too far from the world's origin"},
        {"body placed past reach", nested(6, {{"name", "leaf"}, {"position", {1, 1}}, {"components", {body, box}}}),
         "Rigidbody2D on \"leaf\": lies too far from the world's origin"},
        {"scaled to infinity", nested(14, {{"name", "leaf"}, {"position", {1, 1}}, {"components", {box}}}),
         "too far from the world's origin"},
        {"anchor scaled past reach", nested(6, {{"name", "leaf"}, {"components", {body, {{"type", "HingeJoint2D"}, {"anchor", {1, 0}}}}}}),
         "HingeJoint2D on \"leaf\": an anchor lies too far out"},
        // Its joint's 2x2 system overflowed floats: 1/I times the anchor's squared distance.
        {"speck hinged far from its centre",
         {{"name", "leaf"}, {"components", {body, {{"type", "CircleCollider2D"}, {"radius", 1e-7}}, {{"type", "HingeJoint2D"}, {"anchor", {0, 5}}}}}},
         "HingeJoint2D on \"leaf\": the body of \"leaf\" is too light to hold at an anchor so far from its centre"},
        {"sliver", {{"name", "leaf"}, {"components", {sliver}}}, "too small to simulate"},
        {"sliver on a body", {{"name", "leaf"}, {"components", {body, sliver}}}, "too small to simulate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        Log::SetErrorSink([&](const std::string& m) { errors.push_back(m); });
        auto* made = make(c.doc);
        // Several frames, so that a part left out on creation would be caught if it were tried and
        // reported again on each step.
        frames(3);
        Log::SetErrorSink(nullptr);
        // Unlike a bad value in a field, these leave the object in place; only the part that
        // cannot be simulated is missing.
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(errors.size(), 1u) << "reported once";
        EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
        DestroyImmediate(made);
    }
    // A long side makes up for the thin one: 10 by 0.01 is 0.1 m², so the plank has mass even at
    // 20 m from its body and must not be dropped as a sliver.
    auto* plank = make({{"name", "plank"},
                        {"components", {body, {{"type", "BoxCollider2D"}, {"size", {10, 0.01}}, {"offset", {0, 20}}}}}});
    EXPECT_GT(plank->GetComponent<Rigidbody2D>()->mass(), 0) << "a thin plank away from its body still counts";
}

// Taps reach OnMouseDown of the topmost collider's object.
struct TapProbe : Behaviour {
    int taps = 0;
    void OnMouseDown() override { ++taps; }
};

TEST_F(BodyTest, aTapCallsOnMouseDownOnTheTopmostColliderUnderIt)
{
    // Pointer input is fed between frames, and this system has BeginFrame run in the Input phase
    // of each tick.
    Engine::Get().AddSystem(FramePhase::Input, [] { Input::BeginFrame(); });
    Input::Reset();
    spawn("camera", {0, 0})->AddComponent<Camera>();
    // Both shapes are centred on the origin, so a tap there lies on each of them and just the
    // order of creation decides.
    auto* lower = make({{"name", "lower"}, {"components", {{{"type", "BoxCollider2D"}, {"size", {2, 2}}}}}});
    auto* upper = make({{"name", "upper"}, {"components", {{{"type", "CircleCollider2D"}, {"radius", 0.5}}}}});
    auto* lowerProbe = lower->AddComponent<TapProbe>();
    auto* upperProbe = upper->AddComponent<TapProbe>();
    const Vec2 screenCentre = Camera::screenSize() / 2;
    // Press and release each get a frame of their own, so that neither change is lost to the other
    // within one tick.
    auto tap = [](Vec2 screen) {
        Input::FeedPointer(screen, true);
        frames(1);
        Input::FeedPointer(screen, false);
        frames(1);
    };
    tap(screenCentre);
    EXPECT_EQ(upperProbe->taps, 1) << "the later collider lies on top";
    EXPECT_EQ(lowerProbe->taps, 0);
    // 80 pixels are 0.8 m here: outside the circle's radius of 0.5, but inside the box, which
    // reaches 1 m to each side.
    tap(screenCentre + Vec2{80, 0});  // 0.8 m right: only the box is there
    EXPECT_EQ(lowerProbe->taps, 1);
    // 400 pixels are 4 m, clear of both shapes, so the total stays at the two earlier taps.
    tap(screenCentre + Vec2{400, 0});
    EXPECT_EQ(lowerProbe->taps + upperProbe->taps, 2) << "a tap on nothing reaches nobody";
    // Input state is static and outlives the test, so it is cleared for the next one.
    Input::Reset();
}
}  // namespace
