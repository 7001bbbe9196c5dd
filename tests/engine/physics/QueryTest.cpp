/*
 * Checks the answers Physics2D gives about a world: lines, rays, swept boxes, discs and points.
 * The tests place a few shapes at known spots, ask a question and compare the hit with numbers
 * worked out from the geometry. Bodies do not follow a moved transform at once, so a query after a
 * move needs SyncTransforms or a step first. The cheap look over a kept list of colliders is held
 * against the exact query, which it may exceed but must not miss.
 */
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace {
using QueryTest = PhysicsTest;

// Makes an object with a single collider and no Rigidbody2D, so it stays where it is put. The
// collider comes as JSON, so one helper serves boxes, discs, edges and capsules.
GameObject* staticShape(const std::string& name, Vec2 position, const nlohmann::json& collider, int layer = 0)
{
    return Template::FromJson(
               {{"name", name}, {"layer", layer}, {"position", {position.x, position.y}}, {"components", {collider}}},
               "test.json")
        ->Instantiate();
}

TEST_F(QueryTest, linecastAllReportsEachColliderOnceNearestFirst)
{
    const nlohmann::json box = {{"type", "BoxCollider2D"}};
    staticShape("b5", {5, 0}, box);  // made out of order on purpose
    staticShape("b1", {1, 0}, box);
    staticShape("b3", {3, 0}, box);
    staticShape("capsule", {7, 0}, {{"type", "CapsuleCollider2D"}, {"size", {2, 0.5}}, {"direction", "Horizontal"}});

    // The line is 11 long and the unit boxes start half a unit before their centres: b1 is entered
    // at x = 0.5, which is 1.5 from the start at -1. The capsule is 2 wide around x = 7, so its
    // round end is met at x = 6, distance 7.
    auto hits = Physics2D::LinecastAll({-1, 0}, {10, 0});
    ASSERT_EQ(hits.size(), 4u) << "the capsule's three parts count once";
    const char* names[] = {"b1", "b3", "b5", "capsule"};
    const float distances[] = {1.5f, 3.5f, 5.5f, 7.0f};
    for (std::size_t i = 0; i < hits.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(hits[i].collider->gameObject().name, names[i]);
        EXPECT_NEAR(hits[i].distance, distances[i], 1e-3);
        // The fraction is the distance over the whole line, so 1.5 / 11 = 0.136 for b1.
        EXPECT_NEAR(hits[i].fraction, distances[i] / 11, 1e-4);
        EXPECT_NEAR(hits[i].normal.x, -1, 1e-4);
        EXPECT_EQ(hits[i].transform.get(), &hits[i].collider->transform());
    }
    // Ends at x = 4, past the face of b3 at 2.5 but short of b5 at 4.5, which leaves two hits.
    auto fromInside = Physics2D::LinecastAll({1, 0}, {4, 0});
    ASSERT_EQ(fromInside.size(), 2u);
    EXPECT_EQ(fromInside[0].collider->gameObject().name, "b1");
    EXPECT_EQ(fromInside[0].distance, 0) << "a line starting inside a collider hits it at once";
    EXPECT_TRUE(Physics2D::LinecastAll({-3, 0}, {-3, 0}).empty()) << "a line of no length is fine";
}

// The three boxes are stacked under the ray's start, with "ignored" on top, "rope" below it and
// "plain" lowest. The first name hit therefore tells which layers the mask let through: the
// default mask passes over layer 2 and stops at the rope, while AllLayers stops at the topmost
// box.
TEST_F(QueryTest, theLayerMaskFiltersQueries)
{
    const nlohmann::json box = {{"type", "BoxCollider2D"}};
    staticShape("plain", {0, 1}, box, 0);
    staticShape("rope", {0, 3}, box, 8);
    staticShape("ignored", {0, 5}, box, 2);  // "Ignore Raycast"
    struct Case {
        int mask;
        const char* first;  // "" for no hit
    };
    const Case cases[] = {{Physics2D::DefaultRaycastLayers, "rope"},
                          {1 << 8, "rope"},
                          {1 << 0, "plain"},
                          {Physics2D::AllLayers, "ignored"},
                          {1 << 5, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        auto ray = Physics2D::Raycast({0, 10}, {0, -1}, Physics2D::Infinity, c.mask);
        auto line = Physics2D::LinecastAll({0, 10}, {0, -10}, c.mask);
        // This disc covers all three boxes, and nothing here says which one is returned when
        // several match. Only the layer of the result is checked below, not its name.
        Collider2D* disc = Physics2D::OverlapCircle({0, 3}, 10, c.mask);
        if (*c.first == 0) {
            EXPECT_FALSE(ray);
            EXPECT_TRUE(line.empty());
            EXPECT_EQ(disc, nullptr);
            continue;
        }
        ASSERT_TRUE(ray);
        EXPECT_EQ(ray->collider->gameObject().name, c.first);
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line[0].collider->gameObject().name, c.first);
        ASSERT_NE(disc, nullptr);
        EXPECT_NE((c.mask >> disc->gameObject().layer()) & 1, 0);
    }
    // Without a mask the default one applies. The ray runs level at y = 1 into the left face of
    // "plain" at x = -0.5, so it travels 4.5, and a limit of 4.4 stops it just short.
    auto side = Physics2D::Raycast({-5, 1}, {1, 0});
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->point.x, -0.5f, 1e-4);
    EXPECT_NEAR(side->normal.x, -1, 1e-4);
    EXPECT_NEAR(side->distance, 4.5f, 1e-4);
    EXPECT_FALSE(Physics2D::Raycast({-5, 1}, {1, 0}, 4.4f)) << "too short to reach";
}

TEST_F(QueryTest, overlapCircleIsExactWhereTheBoundingBoxesMeet)
{
    staticShape("box", {0, 0}, {{"type", "BoxCollider2D"}});
    staticShape("disc", {5, 0}, {{"type", "CircleCollider2D"}, {"radius", 0.5}});
    staticShape("edge", {10, 0}, {{"type", "EdgeCollider2D"}, {"points", {{0, -1}, {0, 1}}}});
    struct Case {
        Vec2 centre;
        float radius;
        const char* expected;
    };
    // The radii come in pairs just under and just over the true gap. From (0.8, 0.8) to the corner
    // (0.5, 0.5) it is sqrt(0.18) = 0.424, from x = 6 to the disc's rim at 5.5 it is 0.5, and from
    // 10.3 to the edge it is 0.3.
    const Case cases[] = {
        {{0.8f, 0.8f}, 0.40f, ""},  // inside the box's bounding box, 0.424 from its corner
        {{0.8f, 0.8f}, 0.45f, "box"},
        {{0, 0}, 0.1f, "box"},  // wholly inside
        {{6, 0}, 0.49f, ""},
        {{6, 0}, 0.51f, "disc"},
        {{10.3f, 0}, 0.29f, ""},
        {{10.3f, 0}, 0.31f, "edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << "," << c.centre.y << " r " << c.radius);
        Collider2D* found = Physics2D::OverlapCircle(c.centre, c.radius);
        if (*c.expected == 0) {
            EXPECT_EQ(found, nullptr);
            EXPECT_TRUE(Physics2D::OverlapCircleAll(c.centre, c.radius).empty());
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->gameObject().name, c.expected);
        }
    }
}

// AnyMayOverlapCircle works from bounding boxes, so it can say yes where the exact query says no,
// but a no must be final. A caller can then skip OverlapCircle on a no without losing a hit.
TEST_F(QueryTest, theFirstLookMissesNothingOverlapCircleFinds)
{
    constexpr int layer = 9, mask = 1 << layer;
    staticShape("box", {0, 0}, {{"type", "BoxCollider2D"}}, layer);
    staticShape("disc", {5, 0}, {{"type", "CircleCollider2D"}, {"radius", 0.5}}, layer);
    staticShape("edge", {10, 0}, {{"type", "EdgeCollider2D"}, {"points", {{0, -1}, {0, 1}}}}, layer);
    staticShape("other layer", {15, 0}, {{"type", "BoxCollider2D"}}, 0);
    GameObject* falling = crate({20, 3}, layer);
    frames(1);
    const auto kept = Physics2D::CollidersOnLayers(mask);
    // Read together with the list, so a later difference in the count means the list may be out of
    // date.
    const std::uint64_t keptAt = Physics2D::colliderListChanges();
    ASSERT_EQ(kept.size(), 4u);

    struct Case {
        Vec2 centre;
        float radius;
        bool mayMeet;
    };
    const Case cases[] = {
        {{0.8f, 0.8f}, 0.40f, true},  // the boxes meet, the shapes do not
        {{0.8f, 0.8f}, 0.45f, true},
        {{6, 0}, 0.51f, true},
        {{10.3f, 0}, 0.31f, true},
        {{0.505f, 0}, 0.0f, true},  // a point just outside the box, inside its skin
        {{2.5f, 0}, 1.0f, false},
        {{7.5f, 0}, 1.0f, false},
        {{15, 0}, 1.0f, false},  // only a collider of another layer there
        {{0, 0}, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << "," << c.centre.y << " r " << c.radius);
        const bool may = Physics2D::AnyMayOverlapCircle(kept, c.centre, c.radius);
        EXPECT_EQ(may, c.mayMeet);
        // Tested in one direction only: an exact hit demands a yes, while a yes without a hit is
        // allowed, as in the first case.
        if (Physics2D::OverlapCircle(c.centre, c.radius, mask)) {
            EXPECT_TRUE(may);
        }
    }

    // A moving body is looked at where each step left it, through its whole fall.
    int framesFound = 0, framesPassed = 0;
    // The crate starts with its lower face near y = 2.5 and the disc's top is at 0.3, so early
    // frames should be ruled out and later ones found. Both counters must end above zero, or the
    // loop would have proved nothing.
    for (int i = 0; i < 90; ++i) {
        frames(1);
        const bool found = Physics2D::OverlapCircle({20, 0}, 0.3f, mask) != nullptr;
        const bool may = Physics2D::AnyMayOverlapCircle(kept, {20, 0}, 0.3f);
        if (found) {
            EXPECT_TRUE(may) << "frame " << i;
        }
        framesFound += found;
        framesPassed += !may;
    }
    EXPECT_GT(framesFound, 0) << "the crate never reached the disc";
    EXPECT_GT(framesPassed, 0) << "the first look never ruled the crate out";

    // The disc is put on the crate's own position, where an active crate would certainly be met.
    falling->SetActive(false);
    EXPECT_FALSE(Physics2D::AnyMayOverlapCircle(kept, falling->transform().position(), 0.1f))
        << "a body out of the simulation has no boxes";

    // What the kept list cannot see moves the count: a new collider, a changed layer.
    EXPECT_EQ(Physics2D::colliderListChanges(), keptAt);
    GameObject* late = staticShape("late", {30, 0}, {{"type", "BoxCollider2D"}}, layer);
    frames(1);
    EXPECT_NE(Physics2D::colliderListChanges(), keptAt);
    const std::uint64_t before = Physics2D::colliderListChanges();
    // Changing the layer is expected to move the count at once, with no step in between.
    late->setLayer(0);
    EXPECT_NE(Physics2D::colliderListChanges(), before);
}

TEST_F(QueryTest, boxCastFindsTheFirstSurfaceAlongTheSweep)
{
    ground();  // top at y = 0.5
    struct Case {
        const char* name;
        Vec2 origin;
        float angle;
        Vec2 direction;
        float distance;
        float expected;  // < 0: no hit
    };
    // The box is 1 by 1, so from y = 5 its lower face is at 4.5 and it travels 4 to the top of the
    // ground. Turned by 45° its corner reaches sqrt(0.5) = 0.707 below the centre, which shortens
    // the way to about 3.79.
    const Case cases[] = {
        {"straight down", {0, 5}, 0, {0, -1}, 10, 4.0f},
        {"turned 45°, lands on a corner", {0, 5}, 45, {0, -1}, 10, 4.5f - std::sqrt(0.5f)},
        {"too short", {0, 5}, 0, {0, -1}, 3, -1},
        {"away from it", {0, 5}, 0, {0, 1}, 10, -1},
        {"starting on it", {0, 0.6f}, 0, {1, 0}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hit = Physics2D::BoxCast(c.origin, {1, 1}, c.angle, c.direction, c.distance);
        if (c.expected < 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->gameObject().name, "ground");
        EXPECT_NEAR(hit->distance, c.expected, 0.02f);
        // A sweep that starts in contact has distance 0, and its normal is left unchecked.
        if (c.expected > 0) {
            EXPECT_NEAR(hit->normal.y, 1, 1e-3);
        }
    }
}

// The zone floats above the ground on the ray's path, so turning triggers off shows as the ray
// going on to the ground.
TEST_F(QueryTest, triggersAreHitUnlessQueriesSkipThem)
{
    staticShape("zone", {0, 3}, {{"type", "BoxCollider2D"}, {"isTrigger", true}});
    ground();
    for (bool hitTriggers : {true, false}) {
        SCOPED_TRACE(hitTriggers);
        Physics2D::setQueriesHitTriggers(hitTriggers);
        auto hit = Physics2D::Raycast({0, 10}, {0, -1});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->gameObject().name, hitTriggers ? "zone" : "ground");
        EXPECT_EQ(Physics2D::OverlapPoint({0, 3}) != nullptr, hitTriggers);
    }
    // The switch is a setting of the whole physics module, not of one query, so it is put back.
    Physics2D::setQueriesHitTriggers(true);
}

TEST_F(QueryTest, queriesSeeMovedCollidersAfterASync)
{
    auto* wall = ground();
    // The ground is 20 wide, so at x = 30 it spans 20 to 40 and no longer covers the origin. A hit
    // at the origin can then only come from the old place of the body.
    wall->transform().setPosition({30, 0});
    EXPECT_NE(Physics2D::OverlapPoint({0, 0}), nullptr) << "the body stays until the transforms are synced";
    Physics2D::SyncTransforms();
    EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
    EXPECT_NE(Physics2D::OverlapPoint({30, 0}), nullptr);
    wall->transform().setPosition({60, 0});
    frames(1);
    EXPECT_NE(Physics2D::OverlapPoint({60, 0}), nullptr) << "a step syncs them too";
}
}  // namespace
