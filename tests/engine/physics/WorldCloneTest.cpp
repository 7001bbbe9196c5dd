// The benchmarks compare a game frame with a bare Box2D step of a copy of the game's world; the
// comparison is fair only while the copy does exactly what the game's world does.
#include "bench/WorldClone.h"
#include "engine/core/Project.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "tests/engine/physics/PhysicsFixture.h"

namespace {
using WorldCloneTest = PhysicsTest;

int awake(b2World& w)
{
    int n = 0;
    for (b2Body* b = w.GetBodyList(); b; b = b->GetNext())
        if (b->GetType() != b2_staticBody && b->IsAwake()) ++n;
    return n;
}

TEST_F(WorldCloneTest, aCopySteppedBesideTheGameKeepsItsBodiesWhereAndAsAwakeAsTheGamesOwn)
{
    // Resting contacts, a hanging pair of hinged boxes: warm-start impulses and sleep timers matter.
    ground();
    crate({-3, 1}, 0, "resting");
    crate({3, 1.2f}, 0, "settling");
    make(nlohmann::json::parse(R"({"name": "hanging", "position": [0, 6], "components": [
        {"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}, {"type": "HingeJoint2D", "anchor": [0, 0.5]}]})"));
    frames(20);  // the boxes touch down and are on their way to sleep
    b2World& game = *PhysicsWorldAccess::world();
    WorldClone copy(game);
    ASSERT_EQ(copy.skippedJoints(), 0);
    const Project& project = Project::Get();
    int sleptOnce = 0;
    for (int step = 0; step < 120; ++step) {
        frames(1);
        copy.world().Step(1.0f / 60.0f, project.velocityIterations, project.positionIterations);
        ASSERT_EQ(awake(copy.world()), awake(game)) << "step " << step;
        for (const auto& [source, twin] : copy.bodies())
            EXPECT_NEAR((source->GetPosition() - twin->GetPosition()).Length(), 0, 1e-5f) << "step " << step;
        if (awake(game) < 3) ++sleptOnce;
    }
    EXPECT_GT(sleptOnce, 0) << "the fixture should let bodies fall asleep, or it shows nothing";
}
}  // namespace
