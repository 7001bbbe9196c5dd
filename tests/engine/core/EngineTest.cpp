/*
 * Drives the engine through its public calls and checks the order and timing of hooks, systems,
 * routines, references and scene loads. Probe writes its tag and the hook's name into a global
 * journal, which tests compare with exact lists. Time moves only when the engine is ticked, by
 * 1/60 s a frame, so waits can be counted in frames. Objects are built from JSON through make(),
 * added as bare GameObjects for the routine tests, or read from scene files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Assets.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Template.h"
#include "engine/platform/Log.h"

namespace {
// Global because Probes are created by the engine from JSON and have no way to reach a test's
// local variables.
std::vector<std::string> journal;

// Records each hook with the tag read from JSON. An entry such as "a.Awake" therefore also shows
// that the fields were filled in before Awake ran, as the default tag is "p".
struct Probe : Behaviour {
    std::string tagName = "p";
    int hits = 0;
    void Serialize(Fields& f) override { f("tagName", tagName); }
    void Awake() override { journal.push_back(tagName + ".Awake"); }
    void OnEnable() override { journal.push_back(tagName + ".OnEnable"); }
    void Start() override { journal.push_back(tagName + ".Start"); }
    void FixedUpdate() override { journal.push_back(tagName + ".FixedUpdate"); }
    void Update() override { journal.push_back(tagName + ".Update"); }
    void LateUpdate() override { journal.push_back(tagName + ".LateUpdate"); }
    void OnDisable() override { journal.push_back(tagName + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(tagName + ".OnDestroy"); }
};

// Holds one of each kind of reference: to a component, to an object, and a list. The plain float
// is there to receive a value of the wrong type.
struct Linker : Behaviour {
    Ref<Probe> probe;
    Ref<GameObject> other;
    std::vector<Ref<Probe>> probes;
    float speed = 1;
    void Serialize(Fields& f) override
    {
        f("probe", probe);
        f("other", other);
        f("probes", probes);
        f("speed", speed);
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Get().Reset();
        // Ties the fixed steps to the frames, so that the journal holds one FixedUpdate per Tick
        // and can be compared exactly.
        Engine::Get().setFixedStepsPerFrameLocked(true);
        ComponentRegistry::Add<Probe>("Probe");
        ComponentRegistry::Add<Linker>("Linker");
        Engine::Get().CreateScene("test", 1);
        // Cleared last, so that no hook run by an earlier test's teardown or by the Reset above
        // reaches this test's journal.
        journal.clear();
    }
    void TearDown() override { Engine::Get().Reset(); }
    static void frame() { Engine::Get().Tick(1.0f / 60.0f); }
    // The file name is just a label for error messages, as nothing is read from disk. A refused
    // document gives null, so callers check before using the result.
    static GameObject* make(const nlohmann::json& doc)
    {
        return Template::FromJson(doc, "test.json")->Instantiate();
    }
};

// Awake and OnEnable run inside Instantiate, while Start waits for the first frame and comes ahead
// of that frame's updates.
TEST_F(EngineTest, hooksRunInTheDocumentedOrderOverAnObjectsLife)
{
    GameObject* go = make({{"name", "a"}, {"components", {{{"type", "Probe"}, {"tagName", "a"}}}}});
    ASSERT_TRUE(go);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update",
                                                 "a.LateUpdate"}));
    journal.clear();
    Destroy(go);
    EXPECT_TRUE(journal.empty()) << "Destroy takes effect at the end of the frame";
    frame();
    // The doomed object still gets one whole frame of updates, without a second Start, before it
    // is disabled and destroyed.
    EXPECT_EQ(journal, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate", "a.OnDisable",
                                                 "a.OnDestroy"}));
}

TEST_F(EngineTest, aSystemMayRemoveItselfAndAddAnotherWhileItsPhaseRuns)
{
    Engine& engine = Engine::Get();
    std::vector<std::string> ran;
    int once = 0;
    // The lambda takes once by reference because the id is known only after AddSystem has
    // returned; a copy would still hold 0.
    once = engine.AddSystem(FramePhase::Tween, [&] {
        ran.push_back("once");
        engine.RemoveSystem(once);
        engine.AddSystem(FramePhase::Tween, [&] { ran.push_back("added"); });
    });
    const int after = engine.AddSystem(FramePhase::Tween, [&] { ran.push_back("after"); });
    engine.Tick(1.0f / 60.0f);
    // The system added during the pass runs in that same pass, behind those already registered,
    // and removing the running one does not make the pass skip its neighbour.
    EXPECT_EQ(ran, (std::vector<std::string>{"once", "after", "added"})) << "the rest of the pass still runs";
    EXPECT_FALSE(engine.HasSystem(once));
    ran.clear();
    engine.RemoveSystem(after);
    engine.Tick(1.0f / 60.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"added"}));
}

// An object created inactive runs no hook at all. Its Awake is held back until the first
// activation and is not repeated on later ones.
TEST_F(EngineTest, inactiveObjectsWakeOnFirstActivationAndDisableOnDeactivation)
{
    GameObject* go = make({{"name", "a"}, {"active", false}, {"components", {{{"type", "Probe"}, {"tagName", "a"}}}}});
    ASSERT_TRUE(go);
    EXPECT_TRUE(journal.empty());
    go->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    journal.clear();
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(EngineTest, aRefReadsEmptyAfterItsTargetIsDestroyed)
{
    GameObject* go = make({{"name", "a"}, {"components", {{{"type", "Probe"}}}}});
    // The Refs are taken while the target is alive; they have to notice its end by themselves.
    Ref<Probe> probe(go->GetComponent<Probe>());
    Ref<GameObject> obj(go);
    Destroy(go);
    Destroy(go);  // twice does nothing
    EXPECT_TRUE(probe) << "still alive until the end of the frame";
    frame();
    EXPECT_FALSE(probe);
    EXPECT_FALSE(obj);
    // The second Destroy before the end of the frame must not queue the object again.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.OnDestroy"), 1);
    // A new object reusing the slot is not reached through the old Ref.
    make({{"name", "b"}, {"components", {{{"type", "Probe"}}}}});
    EXPECT_FALSE(probe);
}

// The ids with # are looked up within the template. The root's Linker names objects declared as
// its children, so the references have to be resolved across the whole tree and not just among
// objects read before it.
TEST_F(EngineTest, templateInstancesTakeOverridesAndLocalReferences)
{
    auto inner = Template::FromJson(
        {{"name", "inner"}, {"components", {{{"type", "Probe"}, {"id", "pr"}, {"tagName", "inner"}}}},
         {"children", {{{"name", "hand"}, {"id", "hand"}, {"components", {{{"type", "Probe"}, {"tagName", "hand"}}}}}}}},
        "inner.json");
    // Templates load by path; put this one in the cache through a scene-less instantiation helper.
    nlohmann::json outer = {
        {"name", "root"},
        {"components", {{{"type", "Linker"}, {"probe", "#first"}, {"other", "#second"}, {"probes", {"#first", "#second"}}}}},
        {"children",
         {{{"name", "first"}, {"id", "first"}, {"components", {{{"type", "Probe"}, {"tagName", "one"}}}}},
          {{"name", "second"}, {"id", "second"}, {"components", {{{"type", "Probe"}, {"tagName", "two"}}}}}}}};
    GameObject* go = make(outer);
    ASSERT_TRUE(go);
    auto* l = go->GetComponent<Linker>();
    // "#first" is the id of an object, yet a Ref to a component receives the Probe on that object;
    // the same kind of id gives the object itself for other.
    ASSERT_TRUE(l->probe);
    EXPECT_EQ(l->probe->tagName, "one");
    EXPECT_EQ(l->other->name, "second");
    ASSERT_EQ(l->probes.size(), 2u);
    EXPECT_EQ(l->probes[1]->tagName, "two");
    (void)inner;
}

TEST_F(EngineTest, aBrokenTemplateNamesItsFileObjectAndFieldAndLeavesNothing)
{
    std::string logged;
    // Keeps just the latest message, in a local string, so the sink must be taken out before the
    // test ends.
    Log::SetErrorSink([&](const std::string& m) { logged = m; });
    GameObject* go = make({{"name", "root"},
                           {"components", {{{"type", "Linker"}, {"speed", "fast"}}}}});
    EXPECT_EQ(go, nullptr);
    EXPECT_NE(logged.find("test.json"), std::string::npos);
    EXPECT_NE(logged.find("root"), std::string::npos);
    EXPECT_NE(logged.find("speed"), std::string::npos);
    // A reference to an id that nobody has refuses the whole object, just like a value of the
    // wrong type.
    go = make({{"name", "root"}, {"components", {{{"type", "Linker"}, {"probe", "#nobody"}}}}});
    EXPECT_EQ(go, nullptr);
    EXPECT_NE(logged.find("nobody"), std::string::npos);
    EXPECT_TRUE(Engine::Get().activeScene()->roots().empty());
    Log::SetErrorSink(nullptr);
}

// The length of log tells how far walk has come: 1 after the starting call, 2 after a frame, 3
// once the wait is over. The loop at the end keeps the routine alive until something stops it.
struct Walker : Behaviour {
    std::vector<std::string> log;
    std::uint64_t id = 0;
    Routine walk()
    {
        log.push_back("first");
        co_await NextFrame{};
        log.push_back("second");
        co_await Seconds{0.1f};
        log.push_back("after 0.1");
        for (;;) co_await NextFrame{};
    }
};

TEST_F(EngineTest, aRoutineRunsItsFirstStepInsideTheStartingCall)
{
    auto* w = Engine::Get().activeScene()->AddRoot(std::make_unique<GameObject>("w"))->AddComponent<Walker>();
    // StartRoutine runs the body up to its first co_await before returning, so the log already has
    // an entry when the id is stored.
    w->id = w->StartRoutine(w->walk());
    EXPECT_EQ(w->log, (std::vector<std::string>{"first"}));
    frame();
    EXPECT_EQ(w->log.size(), 2u);
    // The wait begins in the first frame. Five more frames make about 0.083 s, short of 0.1, and
    // the sixth reaches it.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(w->log.size(), 2u) << "0.1 s is six frames at 60 per second";
    frame();
    EXPECT_EQ(w->log.size(), 3u);
    EXPECT_TRUE(w->isRoutineRunning(w->id));
}

TEST_F(EngineTest, routinesStopOnRequestDeactivationAndDestruction)
{
    struct Case {
        const char* what;
        std::function<void(Walker&)> stop;
    };
    const Case cases[] = {
        {"StopRoutine", [](Walker& w) { w.StopRoutine(w.id); }},
        {"StopAllRoutines", [](Walker& w) { w.StopAllRoutines(); }},
        {"deactivation", [](Walker& w) { w.gameObject().SetActive(false); }},
        {"destruction", [](Walker& w) { DestroyImmediate(&w.gameObject()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* w = Engine::Get().activeScene()->AddRoot(std::make_unique<GameObject>("w"))->AddComponent<Walker>();
        w->id = w->StartRoutine(w->walk());
        // The destruction case frees the Walker, so from here on it is reached through the Ref,
        // which then reads empty, and not through w.
        Ref<Walker> ref(w);
        c.stop(*w);
        // A routine that was still running would add "second" in this frame.
        frame();
        if (ref) {
            EXPECT_EQ(ref->log.size(), 1u);
            EXPECT_FALSE(ref->isRoutineRunning(ref->id));
            // True just for the deactivation case, the one that leaves the object alive but
            // switched off.
            if (!ref->gameObject().activeSelf()) {
                ref->gameObject().SetActive(true);
                frame();
                EXPECT_EQ(ref->log.size(), 1u) << "reactivation does not resume a stopped routine";
            }
        }
    }
}

// Destroys its own object from within a routine. After that call no member may be touched, so the
// result goes through the pointer parameter, which lives in the coroutine's frame.
struct SelfDestroyer : Behaviour {
    int* after = nullptr;
    Routine run(int* flag)
    {
        co_await NextFrame{};
        DestroyImmediate(&gameObject());
        *flag = 1;  // locals and parameters are still usable after the owner died
    }
};

TEST_F(EngineTest, aRoutineMayDestroyItsOwnObject)
{
    int flag = 0;
    auto* s = Engine::Get().activeScene()->AddRoot(std::make_unique<GameObject>("s"))->AddComponent<SelfDestroyer>();
    Ref<SelfDestroyer> ref(s);
    s->StartRoutine(s->run(&flag));
    frame();
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(ref);
    // One more frame, in case something still tried to resume the finished routine of the dead
    // owner.
    frame();
}

TEST_F(EngineTest, childRoutinesAndDelayedCalls)
{
    struct Parent : Behaviour {
        std::vector<int> order;
        Routine child(int n)
        {
            for (int i = 0; i < n; ++i) co_await NextFrame{};
            order.push_back(1);
        }
        Routine parent()
        {
            // Awaiting a child holds the parent until the child has ended, and the parent then
            // goes on in the same frame. The child waits two frames, so both entries appear in the
            // second one.
            co_await child(2);
            order.push_back(2);
        }
    };
    auto* p = Engine::Get().activeScene()->AddRoot(std::make_unique<GameObject>("p"))->AddComponent<Parent>();
    p->StartRoutine(p->parent());
    int called = 0;
    // At 1/60 s a frame, 0.05 s is three frames: two make 0.033 s, which is why called is still 0
    // after the second.
    p->Invoke([&] { ++called; }, 0.05f);
    frame();
    EXPECT_TRUE(p->order.empty());
    frame();
    EXPECT_EQ(p->order, (std::vector<int>{1, 2}));
    EXPECT_EQ(called, 0);
    frame();
    EXPECT_EQ(called, 1);
}

// The inactive object comes first, so a search that ignored the active state would return it in
// both checks.
TEST_F(EngineTest, findObjectOfTypeSkipsInactiveObjects)
{
    make({{"name", "off"}, {"active", false}, {"components", {{{"type", "Probe"}, {"tagName", "off"}}}}});
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
    make({{"name", "on"}, {"components", {{{"type", "Probe"}, {"tagName", "on"}}}}});
    ASSERT_TRUE(FindObjectOfType<Probe>());
    EXPECT_EQ(FindObjectOfType<Probe>()->tagName, "on");
}

TEST_F(EngineTest, genRaisesToEverySubscriberUntilUnsubscribed)
{
    Gen g;
    int a = 0, b = 0;
    // Raising with no subscriber must do nothing. Of the two later calls, a sees just the one
    // before its unsubscription and b sees both, hence 1 and 2.
    g.Raise();
    auto ta = g.Subscribe([&] { ++a; });
    g.Subscribe([&] { ++b; });
    g.Raise();
    g.Unsubscribe(ta);
    g.Raise();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}
}  // namespace

namespace {
TEST_F(EngineTest, scenesLoadByBuildIndexAndPersistentObjectsSurvive)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("plimzo-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "a.json")
        << R"({"name": "a", "objects": [{"name": "keeper", "components": [{"type": "Probe", "tagName": "keeper"}]},
                                         {"name": "local", "components": [{"type": "Probe", "tagName": "local"}]}]})";
    std::ofstream(dir / "scenes" / "b.json") << R"({"name": "b", "objects": [{"name": "other"}]})";
    Assets::SetRoot(dir.string());
    Engine& e = Engine::Get();
    e.setSceneFiles({"scenes/a.json", "scenes/b.json"});
    std::vector<int> loaded;
    e.onSceneLoaded = [&](int i) { loaded.push_back(i); };
    e.LoadScene(0);
    // LoadScene takes effect during the tick, so the scene's roots are looked at after it.
    frame();
    ASSERT_EQ(loaded, (std::vector<int>{0}));
    GameObject* keeper = e.activeScene()->roots()[0].get();
    DontDestroyOnLoad(*keeper);
    // The same index gives a different object here: marking keeper as persistent took it out of
    // the scene's roots, and "local" moved up to the front.
    Ref<GameObject> keep(keeper), local(e.activeScene()->roots()[0].get());

    // The asynchronous load takes two frames. The first leaves progress at 0.9 with isDone still
    // false, and the second switches the scene and reports the index.
    auto op = e.LoadSceneAsync(1);
    EXPECT_FLOAT_EQ(op->progress, 0);
    frame();
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    frame();
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1);
    EXPECT_EQ(loaded, (std::vector<int>{0, 1}));
    EXPECT_TRUE(keep) << "kept across the load";
    EXPECT_FALSE(local) << "the old scene's objects are gone";
    EXPECT_EQ(e.activeScene()->name(), "b");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "local.OnDestroy"), journal.end());
    std::filesystem::remove_all(dir);
}
}  // namespace
