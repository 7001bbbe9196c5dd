// Ten ropes of twenty segments, each hanging a round weight from an anchor: a frame of the game
// (the rope template, its segments and drive, the physics layer) against the same scene made here
// directly in Box2D. The bare world is built from the scene's description, not copied from the
// game's world, so the ratio does not depend on how the game built its own. Both must end with
// the same bodies awake; the frame's scene is written to bench_rope_frame.png.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "bench/BareDrive.h"
#include "bench/BenchGame.h"
#include "bench/BenchReport.h"
#include "bench/FrameTiming.h"
#include "bench/Benchmarks.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/platform/Window.h"

namespace {
constexpr int kRopes = 10;
constexpr int kSegments = 20;
constexpr float kSegmentLength = 0.27f;  // the rope template's segment
constexpr float kSegmentMass = 1.5f;
constexpr float kSegmentWidth = 0.12f;
constexpr float kWeightMass = 5;
constexpr float kWeightRadius = 0.3f;
constexpr float kAnchorY = 5;
constexpr float kSideways = 2;  // each weight starts to one side, so every rope swings
constexpr int kSettleFrames = 60;
constexpr int kTimedFrames = 600;
constexpr int kRounds = 5;

b2Vec2 anchorAt(int i) { return {-4.5f + static_cast<float>(i), kAnchorY}; }
// The weight hangs a whole number of segments away, so the game builds exactly kSegments.
b2Vec2 weightAt(int i)
{
    const float span = kSegments * kSegmentLength;
    return {anchorAt(i).x + kSideways, kAnchorY - std::sqrt(span * span - kSideways * kSideways)};
}

nlohmann::json sceneJson()
{
    // A camera as the game scene's, for the screenshot.
    nlohmann::json children = nlohmann::json::array(
        {{{"name", "Camera"}, {"components", {{{"type", "Camera"}, {"orthographicSize", 9.6}, {"backgroundColor", "#7ccaf0"}}}}}});
    for (int i = 0; i < kRopes; ++i) {
        const std::string n = std::to_string(i);
        children.push_back({{"template", "templates/anchor.json"}, {"id", "a" + n}, {"position", {anchorAt(i).x, anchorAt(i).y}}});
        children.push_back({{"name", "Weight " + n},
                            {"id", "w" + n},
                            {"layer", "Target"},
                            {"position", {weightAt(i).x, weightAt(i).y}},
                            {"components",
                             {{{"type", "Rigidbody2D"}, {"mass", kWeightMass}, {"angularDrag", 0.5}},
                              {{"type", "CircleCollider2D"}, {"id", "c" + n}, {"radius", kWeightRadius}},
                              {{"type", "SpriteRenderer"},  // for the screenshot
                               {"sprite", "art/dot_on.svg"},
                               {"drawMode", 1},
                               {"size", {2 * kWeightRadius, 2 * kWeightRadius}}},
                              {{"type", "RopeTarget"}, {"col", "#c" + n}}}}});
        children.push_back({{"template", "templates/rope.json"},
                            {"name", "Rope " + n},
                            {"set", {{"Rope", {{"head", "#a" + n}, {"tail", "#w" + n}}}}}});
    }
    return {{"name", "Ropes"}, {"children", children}};
}

// The scene in plain Box2D: the same bodies, shapes, hinges, motors and slack distance limits,
// and the same bending drive run over the hinges before each step.
class BareRopes {
public:
    BareRopes() : world(b2Vec2(0, -9.81f))
    {
        b2BodyDef still;
        for (int r = 0; r < kRopes; ++r) {
            still.position = anchorAt(r);
            b2Body* anchor = world.CreateBody(&still);
            const b2Vec2 a = anchorAt(r), w = weightAt(r);
            const b2Vec2 down = (1.0f / (w - a).Length()) * (w - a);
            const float angle = std::atan2(down.y, down.x) + b2_pi / 2;

            b2BodyDef seg;
            seg.type = b2_dynamicBody;
            seg.linearDamping = 1;
            seg.angularDamping = 1;
            seg.angle = angle;
            b2PolygonShape box;
            box.SetAsBox(kSegmentWidth / 2, kSegmentLength / 2);
            b2FixtureDef fix;
            fix.shape = &box;
            fix.density = kSegmentMass / (kSegmentWidth * kSegmentLength);
            fix.filter.groupIndex = -1;  // rope segments touch nothing here
            b2Body* previous = anchor;
            for (int i = 0; i < kSegments; ++i) {
                seg.position = a + ((i + 0.5f) * kSegmentLength) * down;
                b2Body* body = world.CreateBody(&seg);
                body->CreateFixture(&fix);
                b2RevoluteJointDef hinge;
                hinge.Initialize(body, previous, a + (i * kSegmentLength) * down);
                hinge.enableMotor = i > 0 && i < kSegments - 1;
                auto* joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&hinge));
                if (hinge.enableMotor) driven.hinges.push_back({joint, {}});
                previous = body;
            }
            b2BodyDef weightDef;
            weightDef.type = b2_dynamicBody;
            weightDef.angularDamping = 0.5f;
            weightDef.position = w;
            b2Body* weight = world.CreateBody(&weightDef);
            b2CircleShape circle;
            circle.m_radius = kWeightRadius;
            b2FixtureDef wf;
            wf.shape = &circle;
            wf.density = kWeightMass / (b2_pi * kWeightRadius * kWeightRadius);
            wf.filter.groupIndex = -1;
            weight->CreateFixture(&wf);
            b2RevoluteJointDef end;
            end.Initialize(previous, weight, w);
            world.CreateJoint(&end);
            b2DistanceJointDef slack;
            slack.Initialize(anchor, weight, a, w);
            slack.length = slack.maxLength = kSegmentLength * 0.5f + (w - a).Length() * 1.05f;
            slack.minLength = 0;
            world.CreateJoint(&slack);
        }
    }

    void Frame()
    {
        driven.Apply();
        world.Step(driven.step, 8, 3);
    }
    b2World& box2d() { return world; }
    BareDrive& drive() { return driven; }

private:
    b2World world;
    BareDrive driven;
};

void BM_BareBox2DRopeScene(benchmark::State& state)
{
    BareRopes bare;
    for (int i = 0; i < kSettleFrames; ++i) bare.Frame();
    noteBare("rope scene", timeBareFrames(state, bare.box2d(), bare.drive()), bare.box2d());
    countWorld(state, bare.box2d());
}

void BM_FrameRopeScene(benchmark::State& state)
{
    Window window;
    if (!openShotWindow(window, state)) return;
    BenchGame::Bare();
    auto tpl = Template::FromJson(sceneJson(), "bench_ropes.json");
    if (!tpl || !tpl->Instantiate()) {
        state.SkipWithError("the rope scene could not be built");
        return;
    }
    BenchGame::Frames(kSettleFrames);
    b2World& w = *PhysicsWorldAccess::world();
    if (w.GetBodyCount() < kRopes * (kSegments + 2)) {
        state.SkipWithError("the ropes did not build their segments");
        BenchGame::Bare();
        return;
    }
    const double perFrame = timeGameFrames(state);
    countWorld(state, w);
    compareWithBare(state, "rope scene", perFrame, w);
    writeShot(window, "bench_rope_frame.png", state);
    BenchGame::Bare();
}
}  // namespace

void RegisterRopeSceneBenchmarks()
{
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_BareBox2DRopeScene", BM_BareBox2DRopeScene)
            ->ArgName("round")
            ->Arg(round)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kTimedFrames);
        benchmark::RegisterBenchmark("BM_FrameRopeScene", BM_FrameRopeScene)
            ->ArgName("round")
            ->Arg(round)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kTimedFrames);
    }
}
