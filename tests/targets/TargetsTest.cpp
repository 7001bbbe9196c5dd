/*
 * Builds small levels from the game's templates and checks how people, ropes, hazards, doors and
 * plates act on each other until the level is won or lost. Most tests write a level document with
 * node, person and rope, start it with begin, cut a rope or let frames pass, and then read the
 * logged events. Delays are taken from the frame numbers in those events or from a frame loop. The
 * jelly tests do without a level and step a single component by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/rope/Rope.h"
#include "game/targets/Balloon.h"
#include "game/targets/Hazards.h"
#include "game/targets/Human.h"
#include "game/targets/JellyEffect.h"
#include "game/targets/Obstacle.h"
#include "game/targets/RopeCatch.h"
#include "tests/support/GameFixture.h"
#include "tests/support/LevelDoc.h"

using nlohmann::json;

namespace {
using LevelDoc::node;
// People already standing on the ground are made with startFree; those hanging from a rope leave
// it false and become free when the rope is cut.
json person(const std::string& id, float x, float y, bool good, bool startFree = false)
{
    return node("human", id, x, y, {{"Human", {{"goodSide", good}, {"startFree", startFree}}}});
}
using LevelDoc::rope;
json levelDoc(json children, json cuts, bool ground = true)
{
    // The ground goes in last, and two tests rely on that when they take children().back() as the
    // ground.
    if (ground) children.push_back({{"template", "templates/ground.json"}, {"position", {0, -9.8}}});
    return {{"name", "Level"}, {"components", {{{"type", "Level"}, {"tutorialCuts", cuts}}}}, {"children", children}};
}

class TargetsTest : public GameFixture {
protected:
    template <class T>
    T* find(const std::string& name)
    {
        // Inactive objects are searched too, so a person who has died and been switched off can
        // still be found. The name is the id given to node, person or rope.
        for (T* t : level->GetComponentsInChildren<T>(true))
            if (t->gameObject().name == name) return t;
        return nullptr;
    }
    void begin(const json& doc)
    {
        level = startGame(doc);
        ASSERT_TRUE(level);
        frames(2);
    }
    // Set by begin. A test that calls TearDown and SetUp itself must call begin again before using
    // this or find.
    GameObject* level = nullptr;
};

// A jelly on an object of its own in a fresh scene, just pushed.
JellyEffect* pushedJelly(float force)
{
    // The reset destroys the jelly of an earlier call, so only the newest pointer may be used.
    Engine::Get().Reset();
    Engine::Get().CreateScene("t", 1);
    auto* go = Engine::Get().activeScene()->AddRoot(std::make_unique<GameObject>("j"));
    auto* jelly = go->AddComponent<JellyEffect>();
    // Start is called by hand because no frame is ticked here; the tests then call Step
    // themselves.
    jelly->Start();
    jelly->AddForce(force);
    return jelly;
}

TEST(JellyEffectTest, aPushStretchesAndTheAreaStays)
{
    JellyEffect* jelly = pushedJelly(6);
    Transform& t = jelly->transform();
    const float dt = 1.0f / 60.0f;
    jelly->Step(dt);
    // The stretch uses the speed from before the step: 1 + 6/60 = 1.1 wide and 1/1.1, about 0.909,
    // high, so the area stays 1. The speed then drops from 6 to 5.
    EXPECT_NEAR(t.localScale().x, 1 + 6 * dt, 1e-5f);
    EXPECT_NEAR(t.localScale().y, 1 / (1 + 6 * dt), 1e-5f);
    EXPECT_NEAR(jelly->velocity, 6 - 60 * dt, 1e-4f);
    for (int i = 0; i < 300; ++i) jelly->Step(dt);
    EXPECT_NEAR(t.localScale().x, 1, 1e-3f) << "the spring settles";
    Engine::Get().Reset();
}

// A slow device (a browser drawing through a software GPU) runs 10 to 20 frames a second, and the
// frame clock allows steps up to 0.1 s: the wobble must stay the wobble a fast device shows.
TEST(JellyEffectTest, aPushWobblesAlikeAtLowFrameRates)
{
    float widestAt60 = 0;
    // 60 must stay first, because its widest stretch is the measure for the slower rates.
    for (const float fps : {60.0f, 20.0f, 12.0f, 10.0f}) {
        JellyEffect* jelly = pushedJelly(6);
        float widest = 1;
        // Five seconds at each rate, which is 300 steps at 60 fps and 50 at 10 fps.
        for (int i = 0; i < static_cast<int>(5 * fps); ++i) {
            jelly->Step(1 / fps);
            widest = std::max(widest, std::fabs(jelly->transform().localScale().x));
        }
        if (fps == 60) widestAt60 = widest;
        EXPECT_NEAR(widest, widestAt60, 0.03f) << fps << " fps";
        EXPECT_NEAR(jelly->transform().localScale().x, 1, 1e-3f) << fps << " fps: the spring settles";
    }
    Engine::Get().Reset();
}

TEST_F(TargetsTest, aFreedPersonLandsUprightAndTheLevelIsWonAfterAQuietSecond)
{
    begin(levelDoc({node("anchor", "a", 0, 2), person("p", 0, 0.8f, true), rope("r", "a", "p")}, {"#r"}));
    Human* p = find<Human>("p");
    EXPECT_FLOAT_EQ(p->balaceForce, 5) << "hanging";
    find<Rope>("r")->Cut();
    EXPECT_TRUE(p->isFree());
    EXPECT_FLOAT_EQ(p->balaceForce, 20) << "falling";
    int landedAt = -1;
    // Runs until the win, or for at most 5 s. landedAt keeps only the first grounded frame, and -1
    // means the person never landed.
    for (int f = 0; f < 300 && named("victory").empty(); ++f) {
        frames(1);
        if (landedAt < 0 && p->isGrounded()) landedAt = f;
    }
    ASSERT_GE(landedAt, 0);
    EXPECT_FLOAT_EQ(p->balaceForce, 30);
    ASSERT_EQ(named("victory").size(), 1u);
    // Both frame numbers come from the log, so the wait is counted from the landing and the length
    // of the fall does not matter.
    const int wonAt = named("victory")[0].at("frame").get<int>() - named("grounded")[0].at("frame").get<int>();
    EXPECT_NEAR(wonAt, 60, 3) << "one quiet second after landing";
}

TEST_F(TargetsTest, aPersonOnSpikesCutsEveryRopeAndDiesAndTheLevelIsLost)
{
    begin(levelDoc({node("anchor", "a", -1, 2), node("anchor", "b", 1, 2), person("p", 0, 0.5f, true), rope("r1", "a", "p"),
                 rope("r2", "b", "p"), node("spike", "s", 0, -0.8f)},
                {"#r1"}));
    Human* p = find<Human>("p");
    Rope* r1 = find<Rope>("r1");
    Rope* r2 = find<Rope>("r2");
    // Both ropes hold the person, so one cut alone would not let them fall.
    r1->Cut();
    r2->Cut();  // the person falls onto the spikes
    frames(120);
    EXPECT_TRUE(p->isDed());
    EXPECT_FALSE(p->gameObject().activeSelf());
    ASSERT_FALSE(named("death").empty());
    EXPECT_EQ(named("death")[0].at("cause"), "trap");
    EXPECT_EQ(named("lose").size(), 1u);
}

TEST_F(TargetsTest, deathCutsTheRopesInListOrderAtThePersonsEnd)
{
    begin(levelDoc({node("anchor", "a", -1, 3), node("anchor", "b", 1, 3), person("p", 0, 1, false), rope("r1", "a", "p"),
                 rope("r2", "b", "p")},
                {"#r1"}));
    Human* p = find<Human>("p");
    // The ground's collider stands in for a trap's.
    GameObject* ground = level->transform().children().back().get();
    // No frame runs between this call and the check, so both cuts have to be logged inside it.
    p->GetPocked(*ground->GetComponent<Collider2D>());
    auto cuts = named("cut");
    ASSERT_EQ(cuts.size(), 2u);
    EXPECT_EQ(cuts[0].at("rope"), "r1");
    EXPECT_EQ(cuts[1].at("rope"), "r2");
    // Segments are numbered from the head, and the person is each rope's tail, so the cut belongs
    // at the last index, size - 1.
    EXPECT_EQ(cuts[0].at("segment"), static_cast<int>(find<Rope>("r1")->ropeJoints().size()) - 1) << "cut at the tail";
}

TEST_F(TargetsTest, aBadPersonWalksToAGoodOneAndTheFightLosesTheLevel)
{
    begin(levelDoc({person("bad", -1.5f, -7.0f, false, true), person("good", 1.5f, -7.0f, true, true)}, json::array()));
    // Four seconds cover the walk, the fight and the loss, and would also show a second attack if
    // one were logged.
    frames(240);
    ASSERT_EQ(named("attack").size(), 1u) << "one run, not one per scan during the fight";
    EXPECT_EQ(named("attack")[0].at("attacker"), "bad");
    ASSERT_EQ(named("fight").size(), 1u);
    ASSERT_EQ(named("lose").size(), 1u);
    const int fightToLose = named("lose")[0].at("frame").get<int>() - named("fight")[0].at("frame").get<int>();
    // Counted from the start of the fight, so the time spent walking plays no part.
    EXPECT_NEAR(fightToLose, 30, 2) << "lost half a second after the fight starts";
    EXPECT_TRUE(find<Human>("good")->defense);
}

TEST_F(TargetsTest, anAttackerBlockedByADoorIsOutOfTheGame)
{
    // With from and to both 3, the door stands at full height from the start, halfway between the
    // two people, and acts as a wall.
    begin(levelDoc({person("bad", -2.0f, -7.0f, false, true), person("good", 2.0f, -7.0f, true, true),
                 node("door", "d", 0, -7.6f, {{"ScrollDoor", {{"scrollOut", false}, {"from", 3}, {"to", 3}}}})},
                json::array()));
    frames(240);
    EXPECT_TRUE(named("fight").empty());
    ASSERT_FALSE(named("death").empty());
    EXPECT_EQ(named("death")[0].at("cause"), "blocked");
    EXPECT_TRUE(find<Human>("bad")->isDed());
    EXPECT_EQ(named("victory").size(), 1u) << "the good person stands free and the bad one is out";

    // Taken later by a trap, the blocked attacker vanishes but does not die a second time.
    Human* bad = find<Human>("bad");
    bad->GetPocked(*level->transform().children().back()->GetComponent<Collider2D>());
    EXPECT_FALSE(bad->gameObject().activeSelf());
    // Still one event: the count shows that the second call hid him without logging another death.
    EXPECT_EQ(named("death").size(), 1u);
}

TEST_F(TargetsTest, somethingLandingOnARunningBullyDoesNotStopHimOnTheGround)
{
    // Pressed into the ground by what lands on his head, his own floor must not count as a wall.
    for (const float x : {-0.8f, -0.6f, -0.4f}) {
        SCOPED_TRACE(x);
        // Each row gets a new engine. `events` is cleared as well, or deaths and fights of the row
        // before would be counted again.
        TearDown();
        SetUp();
        events.clear();
        begin(levelDoc({person("bad", -3.0f, -7.0f, false, true), person("good", 3.5f, -7.0f, true, true),
                        node("crate", "c", x, -2.0f)},
                       json::array()));
        for (int f = 0; f < 240 && named("fight").empty(); ++f) frames(1);
        // front() needs a death to exist. The message is built only when the check fails, and then
        // there is one.
        EXPECT_TRUE(named("death").empty()) << named("death").front().dump();
        EXPECT_EQ(named("fight").size(), 1u);
    }
}

TEST_F(TargetsTest, aBullyRunningOffALedgeIsNotBlockedAndMeetsWhatLiesBelow)
{
    struct Case {
        const char* name;
        const char* below;  // what lies below the ledge's edge
        const char* death;  // the bully's one death, or none
        bool fight;
    };
    const Case cases[] = {
        {"onto the ground: he lands and reaches the friend", "", nullptr, true},
        {"onto spikes: he dies there, once", "spikes", "trap", false},
        {"into a hook: caught, he stops running", "hook", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        events.clear();
        // The ledge is 2.6 wide around x = -3, so it ends at -1.7. The bully starts on it at -3.5
        // and has to run off that edge to reach the friend on the ground at 3.5.
        json children = {node("ground", "ledge", -3, -5.0f, {{"BoxCollider2D", {{"size", {2.6, 0.6}}}}}),
                         person("bad", -3.5f, -4.05f, false, true), person("good", 3.5f, -7.0f, true, true)};
        // The spikes at -0.5, 0.5 and 1.5 lie between the ledge's edge and the friend, so he
        // cannot pass without meeting them.
        if (std::string(c.below) == "spikes")
            for (float x : {-0.5f, 0.5f, 1.5f}) children.push_back(node("spike", "s" + std::to_string(x), x, -7.35f));
        if (std::string(c.below) == "hook") children.push_back(node("hook", "h", -0.8f, -6.6f));
        begin(levelDoc(children, json::array()));
        // Always the full 6 s, without stopping at the first event, so that a second death would
        // be seen.
        frames(360);
        ASSERT_FALSE(named("attack").empty());
        const auto deaths = named("death");
        if (c.death) {
            // The size is asserted first because the next line reads element 0.
            ASSERT_EQ(deaths.size(), 1u);
            EXPECT_EQ(deaths[0].at("cause"), c.death);
        } else {
            EXPECT_TRUE(deaths.empty()) << deaths.front().dump();
        }
        EXPECT_EQ(named("fight").size(), c.fight ? 1u : 0u);
        if (std::string(c.below) == "hook") {
            EXPECT_EQ(named("caught").size(), 1u);
            // Being caught has to end the run itself, and not merely hold him in place while he
            // still attacks.
            EXPECT_FALSE(find<Human>("bad")->attacking());
        }
    }
}

TEST_F(TargetsTest, aFallingWeightKillsOnlyAboveAnImpulseOfOneAndNotOnceLanded)
{
    begin(levelDoc({node("obstacle", "w", 3, 0), person("p", -3, -7.0f, true, true), person("q", 3, -7.0f, true, true)}, json::array()));
    Obstacle* w = find<Obstacle>("w");
    Human* p = find<Human>("p");
    struct Case {
        float impulse;
        bool grounded;
        bool kills;
    };
    // The deadly row must be last, since all rows hit the same person. An impulse of exactly 1
    // spares him, 1.5 from a landed weight spares him too, and 1.5 from a hanging weight kills.
    for (const Case c : {Case{1.0f, false, false}, Case{1.5f, true, false}, Case{1.5f, false, true}}) {
        SCOPED_TRACE(c.impulse);
        w->Grounded(c.grounded);
        if (!c.grounded) {
            // Hanging weights are not grounded; undo the layer change of the landing.
            w->gameObject().setLayer(Project::Get().LayerIndex("Target"));
        }
        // The collision is made by hand and passed straight to the handler, so the impulse is
        // exact and no physics step is involved.
        Collision2D hit;
        hit.collider = p->col.get();
        hit.gameObject = &p->gameObject();
        hit.contacts.push_back({{-3, -6.5f}, {0, 1}, c.impulse, 0, 0});
        const std::size_t sounds = named("sfx").size();
        w->OnCollisionEnter2D(hit);
        EXPECT_EQ(p->isDed(), c.kills);
        // The sound depends on the impulse alone: the landed weight at 1.5 is heard although it
        // does not kill.
        EXPECT_EQ(named("sfx").size() > sounds, c.impulse > 1);
    }
    EXPECT_EQ(named("death").back().at("cause"), "obstacle");

    // A weight whose template names no collider of its own kills with the one the person hit.
    Human* q = find<Human>("q");
    // Resetting `col` below clears only the weight's reference. This pointer keeps the collider so
    // that it can be passed as the collision's other side.
    Collider2D* own = w->col.get();
    ASSERT_NE(own, nullptr);
    w->col.reset();
    Collision2D hit;
    hit.collider = q->col.get();
    hit.otherCollider = own;
    hit.gameObject = &q->gameObject();
    hit.contacts.push_back({{3, -6.5f}, {0, 1}, 1.5f, 0, 0});
    w->OnCollisionEnter2D(hit);
    EXPECT_TRUE(q->isDed());
    EXPECT_EQ(named("death").back().at("cause"), "obstacle");
}

TEST_F(TargetsTest, aHookCatchesTheFirstPersonOnlyAndHoldsThem)
{
    begin(levelDoc({node("anchor", "a", -1, 3), person("p", -1, 1.6f, true), rope("r", "a", "p"), node("hook", "h", 0.2f, -1.5f),
                 person("q", 3.5f, -7.0f, true, true)},
                {"#r"}));
    find<Rope>("r")->Cut();
    // The catch comes on the frame the world first has a person inside the circle, no later.
    RopeCatch* hook = find<RopeCatch>("h");
    ASSERT_NE(hook, nullptr);
    // The circle is centred on centerScan when the hook has one, and on the hook itself otherwise.
    const Vec2 centre = hook->centerScan ? hook->centerScan->position() : hook->transform().position();
    const int people = GamePlay::instance()->gameSetting->humanLM;
    int reached = -1, caught = -1;
    for (int f = 0; f < 120; ++f) {
        frames(1);
        // The same kind of circle query, repeated after each frame, gives the first frame with a
        // person in reach. The catch has to be logged in that very frame, so even one frame of
        // delay fails the test.
        if (reached < 0 && Physics2D::OverlapCircle(centre, hook->checkRadius, people)) reached = f;
        if (caught < 0 && !named("caught").empty()) caught = f;
    }
    ASSERT_GE(reached, 0);
    EXPECT_EQ(caught, reached);
    ASSERT_EQ(named("caught").size(), 1u);
    EXPECT_EQ(named("caught")[0].at("person"), "p");
    Human* p = find<Human>("p");
    // The rope is already cut, so only the hook can be what keeps the person from being free.
    EXPECT_FALSE(p->isFree()) << "held by the anchored hook";
    EXPECT_FALSE(p->isGrounded());
}

TEST_F(TargetsTest, aBalloonLiftsItsPersonAndPopsWhenTapped)
{
    begin(levelDoc({node("anchor", "a", 0, 3), person("p", 0, 1.6f, true), rope("r", "a", "p"), node("balloon", "b", 0, -0.5f),
                 person("q", 3.5f, -7.0f, true, true)},
                {"#r"}));
    find<Rope>("r")->Cut();
    // Half a second is enough for the fall onto the balloon.
    frames(30);
    ASSERT_EQ(named("caught").size(), 1u);
    Human* p = find<Human>("p");
    EXPECT_FALSE(p->isFree());
    // Tracks the lowest height reached, so the lift is measured from the bottom of any dip after
    // the catch and not from the catch itself.
    float low = p->rb()->position().y;
    for (int f = 0; f < 240; ++f) {
        frames(1);
        low = std::min(low, p->rb()->position().y);
    }
    EXPECT_GT(p->rb()->position().y, low + 0.5f) << "the balloon lifts";
    find<Balloon>("b")->OnMouseDown();
    EXPECT_EQ(named("pop").size(), 1u);
    // The pop is logged at once, but the person's state is read two frames later.
    frames(2);
    EXPECT_TRUE(p->isFree()) << "free again once the balloon has popped";
}

TEST_F(TargetsTest, aDoorSlidesFromZeroToThreeInThreeEighthsOfASecond)
{
    begin(levelDoc({node("door", "d", 0, -7.6f), node("obstacle", "w", -1.4f, -6.0f)}, json::array()));
    ScrollDoor* door = find<ScrollDoor>("d");
    int start = -1, end = -1;
    for (int f = 0; f < 120 && end < 0; ++f) {
        frames(1);
        if (start < 0 && door->triggered) start = f;
        // The end counts only after a trigger has been seen. 3 m at 8 m/s is 0.375 s, or 22.5
        // frames, which the tolerance of 2 covers.
        if (start >= 0 && door->size.y >= 3) end = f;
    }
    ASSERT_GE(start, 0);
    ASSERT_GE(end, 0);
    EXPECT_NEAR(end - start, 22, 2) << "3 m at 8 m/s";
    EXPECT_EQ(named("door").size(), 1u);
}

TEST_F(TargetsTest, aTrapTriggerFiresOnce)
{
    // The weights start at different heights, -5 and -3, so they arrive one after the other and
    // the second meets a plate already pressed.
    begin(levelDoc({node("trap_trigger", "t", 0, -7.3f), node("obstacle", "w1", 0, -5), node("obstacle", "w2", 0.2f, -3)},
                json::array()));
    frames(180);
    EXPECT_TRUE(find<TrapTrigger>("t")->triggered);
    EXPECT_EQ(named("trap_triggered").size(), 1u);
}

// What a switch will do shows before it is pressed: the door's frame stands at the door's full
// height, and the wall a plate raises shows as an outline of its size until it rises.
TEST_F(TargetsTest, aDoorFrameAndAWallOutlineShowBeforeTheSwitchIsPressed)
{
    json wall = node("ground", "wall", 2, -6.6f,
                     {{"BoxCollider2D", {{"size", {0.6, 2.0}}}}, {"SpriteRenderer", {{"size", {0.6, 2.0}}}}});
    // The wall starts inactive and is named in the plate's activateObjects, so pressing the plate
    // is what raises it.
    wall["active"] = false;
    begin(levelDoc({node("door", "d", -2, -7.6f), wall,
                    node("trap_trigger", "t", 0, -7.3f, {{"TrapTrigger", {{"activateObjects", {"#wall"}}}}}),
                    node("obstacle", "w", 0, -5)},
                   json::array()));
    ScrollDoor* door = find<ScrollDoor>("d");
    ASSERT_TRUE(door->frameSpr);
    EXPECT_FLOAT_EQ(door->size.y, 0) << "the door itself has not risen";
    EXPECT_FLOAT_EQ(door->frameSpr->size.y, 3) << "its frame shows how high it will rise";
    EXPECT_TRUE(door->frameSpr->enabled());
    GameObject* outline = nullptr;
    // The outline is no part of the document above. It is looked up by the wall's name followed by
    // "outline", inactive objects included.
    for (SpriteRenderer* spr : level->GetComponentsInChildren<SpriteRenderer>(true))
        if (spr->gameObject().name == "wall outline") outline = &spr->gameObject();
    ASSERT_TRUE(outline);
    EXPECT_TRUE(outline->activeInHierarchy());
    EXPECT_FLOAT_EQ(outline->GetComponent<SpriteRenderer>()->size.y, 2.0f);
    EXPECT_NEAR(outline->transform().position().x, 2, 1e-4f);
    TrapTrigger* plate = find<TrapTrigger>("t");
    // Kept from before the press, so the last check can tell that the picture changed without
    // naming either sprite.
    const SpriteRef before = plate->GetComponent<SpriteRenderer>()->sprite;
    frames(180);  // the weight lands on the plate
    ASSERT_TRUE(plate->triggered);
    EXPECT_FALSE(outline->activeSelf()) << "the outline goes as the wall rises";
    EXPECT_TRUE(find<BoxCollider2D>("wall")->gameObject().activeSelf());
    EXPECT_NE(plate->GetComponent<SpriteRenderer>()->sprite, before) << "the plate shows it is pressed";
}
}  // namespace

namespace {
TEST_F(TargetsTest, eachReportRestartsTheQuietSecondBeforeTheWin)
{
    begin(levelDoc(json::array(), json::array()));
    Level* l = level->GetComponent<Level>();
    // This level has no people in it, and calling CheckEndGame directly starts the wait for the
    // win.
    l->CheckEndGame();
    frames(36);  // 0.6 s into the wait
    EXPECT_TRUE(named("victory").empty());
    l->CheckEndGame();
    const int reportFrame = static_cast<int>(Time::frameCount());
    // Without a restart the win would come 24 frames after the second report (36 + 24 = 60); with
    // it, 60 frames after. 90 frames leave room for the later win and would also show a second
    // one.
    frames(90);
    ASSERT_EQ(named("victory").size(), 1u);
    EXPECT_NEAR(named("victory")[0].at("frame").get<int>() - reportFrame, 60, 2) << "a full second after the last report";
}
}  // namespace

namespace {
// Every play ends: whoever leaves the play area is out of the game, and a level that has come to rest
// with nothing left to cut or tap is lost; a level that waits for the player's next cut stays open.
TEST_F(TargetsTest, everyPlayEndsButALevelWaitingForACutStaysOpen)
{
    struct Case {
        const char* name;
        json children;
        bool ground;           // the full-width ground under everything
        const char* cut;       // a rope cut at the start
        const char* launched;  // a person thrown at the start
        Vec2 velocity;
        const char* outcome;  // "victory", "lose" or "" (still open)
        const char* dies;     // the person of the first death event, if any
        const char* cause;
        const char* event;  // another event the case must raise
    };
    const json stand = person("stand", -3.5f, -7.0f, true, true);
    // 3 wide around x = -3.5, this ground reaches from -5 to -2, so a person at x = 3 has nothing
    // beneath them.
    const json narrowGround = node("ground", "g", -3.5f, -9.8f, {{"BoxCollider2D", {{"size", {3, 4.4}}}}});
    // One good person lost is enough to lose, even with `stand` still safe on the ground, while a
    // bad person leaving the area helps to win.
    const Case cases[] = {
        // json::array: clang copies a lone braced json instead of wrapping it in an array.
        {"off the left", json::array({person("p", -4, -3, true, true)}), true, nullptr, "p", {-9, 3}, "lose", "p", "out", nullptr},
        {"off the right, bad side", {stand, person("x", 4, -3, false, true)}, true, nullptr, "x", {9, 3}, "victory", "x", "out",
         nullptr},
        {"below the ground", {stand, narrowGround, person("p", 3, -3, true, true)}, false, nullptr, nullptr, {}, "lose", "p",
         "out", nullptr},
        {"standing on a crate",
         {node("anchor", "a", 0, 0), person("top", 0, -2, true), rope("r", "a", "top"), node("crate", "c", 0, -7.2f)}, true,
         "r", nullptr, {}, "lose", "top", "stuck", "at_rest"},
        {"dropped on a head: slides off onto the ground",
         {node("anchor", "a", 0, 0), person("top", 0, -2, true), rope("r", "a", "top"), person("under", 0, -7.0f, true, true)},
         true, "r", nullptr, {}, "victory", nullptr, nullptr, nullptr},
        {"a bully dropped on the friend's head: slides off and fights",
         {node("anchor", "a", 0, 0), person("top", 0, -2, false), rope("r", "a", "top"), person("under", 0, -7.0f, true, true)},
         true, "r", nullptr, {}, "lose", nullptr, nullptr, "fight"},
        {"caught by a balloon that floats away",
         {stand, node("anchor", "a", 2, 3), person("p", 2, 1.6f, true), rope("r", "a", "p"), node("balloon", "b", 2, -0.5f)},
         true, "r", nullptr, {}, "victory", nullptr, nullptr, "pop"},
        {"waits for a cut", {stand, node("anchor", "a", 2, 3), person("p", 2, 0.5f, true), rope("r", "a", "p")}, true, nullptr,
         nullptr, {}, "", nullptr, nullptr, "at_rest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // Cleared once the old level is gone, so nothing logged during its teardown counts for
        // this row.
        events.clear();
        SetUp();
        begin(levelDoc(c.children, json::array(), c.ground));
        // The velocity is set after begin has run its two frames, once the person's body exists in
        // the running level.
        if (c.launched) find<Human>(c.launched)->rb()->setVelocity(c.velocity);
        if (c.cut) find<Rope>(c.cut)->Cut();
        // The limit is 20 s of game time. Rows with an outcome stop as soon as it is logged; the
        // row that waits for a cut runs to the limit, which is what shows that the level stays
        // open.
        for (int f = 0; f < 60 * 20 && named("victory").empty() && named("lose").empty(); ++f) frames(1);
        EXPECT_EQ(named("victory").size(), std::string(c.outcome) == "victory" ? 1u : 0u);
        EXPECT_EQ(named("lose").size(), std::string(c.outcome) == "lose" ? 1u : 0u);
        if (c.event) { EXPECT_FALSE(named(c.event).empty()) << c.event; }
        const auto deaths = named("death");
        // A row that names nobody expects no death at all, not merely an unchecked one.
        if (!c.dies) {
            EXPECT_TRUE(deaths.empty());
            continue;
        }
        ASSERT_FALSE(deaths.empty());
        // Only the first death is compared, so a row may log further ones.
        EXPECT_EQ(deaths[0].at("person"), c.dies);
        EXPECT_EQ(deaths[0].at("cause"), c.cause);
    }
}
}  // namespace
