// Broken asset files: each is refused with an error naming the file, the object and the field, and
// nothing of it is left in the scene; none crashes, hangs or aborts inside the physics engine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/Project.h"
#include "engine/core/Template.h"
#include "engine/platform/Log.h"
#include "tests/support/TempDir.h"

namespace {
// One field each of float, int and vector type, so that a case can put an unfit value into any of
// the three and look for the field's name in the error.
struct Numbers : Behaviour {
    float speed = 1;
    int count = 0;
    Vec2 offset;
    void Serialize(Fields& f) override
    {
        f("speed", speed);
        f("count", count);
        f("offset", offset);
    }
};

// Names a template it reads only when asked.
struct Later : Behaviour {
    LazyAsset<Template> level;
    void Serialize(Fields& f) override { f("level", level); }
};

// Wraps an empty object in depth levels of children, with loops rather than recursion so that
// 100000 levels cost the test no stack. nested(1) gives {"name": "n", "children": [{}]}.
std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"name": "n", "children": [)";
    s += "{}";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
}

// Engine, component registry, asset root, template cache and error sink are all process-wide, so
// the fixture puts them into a known state before each test and clears the engine, cache and sink
// again afterwards.
class AssetFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Get().Reset();
        ComponentRegistry::Add<Numbers>("Numbers");
        ComponentRegistry::Add<Later>("Later");
        Assets::SetRoot(assets.path());
        // Tests reuse names such as t.json, and a cached template would hide the text just written
        // under the same name.
        Template::ClearCache();
        // The sink holds this fixture's address, so TearDown has to take it out before the fixture
        // is destroyed.
        Log::SetErrorSink([this](const std::string& m) { errors.push_back(m); });
    }
    void TearDown() override
    {
        Log::SetErrorSink(nullptr);
        Template::ClearCache();
        Engine::Get().Reset();
    }
    // Creates the folders above the file first, since an ofstream does not make them and would
    // fail without a word.
    void write(const std::string& relative, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(assets.file(relative)).parent_path());
        std::ofstream(assets.file(relative)) << text;
    }

    TempDir assets;
    std::vector<std::string> errors;
};

// Takes each case the whole way: write the file, load the template, instantiate it. Load still
// returns a template for these documents; the refusal shows as a null from Instantiate, an empty
// scene and an error containing every listed word.
TEST_F(AssetFaults, aBrokenTemplateOrSceneIsRefusedNamingTheFileObjectAndField)
{
    struct Case {
        const char* what;
        std::string json;
        std::vector<const char*> named;  // each must appear in the error
    };
    // The numbers sit just past a limit or far beyond it. 10001 is one metre over 10 km, while
    // 1e300, 1e39 and 7.7e38 fit a double but exceed the largest float, about 3.4e38. The count of
    // 1e19 is past even a signed 64-bit integer, so reading it through one would not do either.
    const Case cases[] = {
        {"position far away", R"({"name": "box", "position": [1e300, 0]})", {"t.json", "box", "position", "1e+300"}},
        {"position past 10 km", R"({"name": "box", "position": [0, 10001]})", {"box", "position"}},
        {"rotation overflowing a float", R"({"name": "box", "rotation": -1e300})", {"box", "rotation"}},
        {"huge scale", R"({"name": "box", "scale": 1e300})", {"box", "scale"}},
        {"vanishing scale", R"({"name": "box", "scale": [1, 1e-9]})", {"box", "scale"}},
        {"component number overflowing a float", R"({"name": "box", "components": [{"type": "Numbers", "speed": 1e300}]})",
         {"t.json", "box", "Numbers", "speed"}},
        {"component vector overflowing a float",
         R"({"name": "box", "components": [{"type": "Numbers", "offset": [0, -1e39]}]})", {"box", "offset"}},
        {"integer past 32 bits", R"({"name": "box", "components": [{"type": "Numbers", "count": 10000000000000000000}]})",
         {"box", "count", "32-bit"}},
        {"children nested past any sane depth", nested(100000), {"t.json", "nest more than 64"}},
        {"id that is no string", R"({"name": "box", "id": 7})", {"box", "id"}},
        {"component id that is no string", R"({"name": "box", "components": [{"type": "Numbers", "id": 7}]})",
         {"box", "Numbers", "id"}},
        {"name that is no string", R"({"name": 7})", {"t.json", "name"}},
        {"active that is no boolean", R"({"name": "box", "active": "yes"})", {"box", "active"}},
        {"tag that is no string", R"({"name": "box", "tag": 1})", {"box", "tag"}},
        {"position with a third number", R"({"name": "box", "position": [1, 2, 3]})", {"box", "position", "[x, y]"}},
        {"overrides without a template", R"({"name": "box", "set": {"Numbers": {"speed": 2}}})", {"box", "set", "template"}},
        {"layer past an integer", R"({"name": "box", "layer": 7.7e38})", {"box", "layer"}},
        {"template path leaving the assets", R"({"name": "box", "template": "../outside.json"})", {"box", "leaves assets/"}},
        {"absolute template path", R"({"name": "box", "template": "/etc/hostname"})", {"box", "absolute"}},
        {"template that is a directory", R"({"name": "box", "template": "templates/dir.json"})", {"templates/dir.json", "directory"}},
        {"template that is a FIFO", R"({"name": "box", "template": "templates/fifo.json"})",
         {"templates/fifo.json", "not a regular file"}},
    };
    // The file really exists outside the assets folder, so the refusal has to come from the path
    // check and not from a missing file.
    write("../outside.json", R"({"name": "outside"})");
    // Both the directory and the FIFO carry ordinary .json names, so only a look at the kind of
    // file tells them apart. Opening a FIFO for reading waits for a writer, and none comes here: a
    // loader that opened it before checking would hang the test.
    std::filesystem::create_directories(assets.file("templates/dir.json"));
    ::mkfifo(assets.file("templates/fifo.json").c_str(), 0644);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        Engine::Get().Reset();
        // A new scene for each case keeps an object left by one case from failing the next one's
        // check for empty roots.
        Engine::Get().CreateScene("test", 1);
        write("t.json", c.json);
        // Every case writes the same t.json, so without this the first case's template could be
        // served to all the others.
        Template::ClearCache();
        auto tpl = Template::Load("t.json");
        ASSERT_TRUE(tpl);
        EXPECT_EQ(tpl->Instantiate(), nullptr);
        EXPECT_TRUE(Engine::Get().activeScene()->roots().empty());
        ASSERT_FALSE(errors.empty());
        // The messages are joined, so the expected words may be spread over several errors.
        std::string all;
        for (const auto& e : errors) all += e + "\n";
        for (const char* n : c.named) EXPECT_NE(all.find(n), std::string::npos) << "missing \"" << n << "\" in " << all;
    }
}

TEST_F(AssetFaults, aSceneThatIsNoListOfObjectsFailsItsLoad)
{
    // Four ways to miss the expected shape: no objects key, a bare array at the top, objects that
    // is itself an object, and text that does not parse.
    for (const char* text : {R"({"name": "game"})", R"([{"name": "a"}])", R"({"objects": {"name": "a"}})", "not json"}) {
        SCOPED_TRACE(text);
        errors.clear();
        Engine::Get().Reset();
        Template::ClearCache();
        write("scenes/game.json", text);
        Engine& e = Engine::Get();
        e.setSceneFiles({"scenes/game.json"});
        std::vector<int> loaded, failed;
        e.onSceneLoaded = [&](int i) { loaded.push_back(i); };
        e.onSceneLoadFailed = [&](int i) { failed.push_back(i); };
        e.LoadScene(0);
        // LoadScene only asks for the load; the outcome is checked after one Tick has passed.
        e.Tick(1.0f / 60.0f);
        EXPECT_TRUE(loaded.empty());
        // The failure callback must come exactly once and carry the build index, 0, while the
        // loaded callback stays silent.
        EXPECT_EQ(failed, std::vector<int>{0});
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("scenes/game.json"), std::string::npos) << errors[0];
        // Both callbacks refer to vectors local to this pass of the loop, so they are removed
        // before those go out of scope.
        e.onSceneLoaded = nullptr;
        e.onSceneLoadFailed = nullptr;
    }
}

TEST_F(AssetFaults, physicsSettingsOutsideTheirRangeAreRefused)
{
    struct Case {
        const char* physics;
        const char* named;
    };
    const Case cases[] = {
        {R"({"velocityIterations": 2000000000})", "velocityIterations"},
        {R"({"velocityIterations": -3})", "velocityIterations"},
        {R"({"positionIterations": 0})", "positionIterations"},
        {R"({"velocityIterations": 8.5})", "velocityIterations"},
        {R"({"gravityY": 1e300})", "gravityY"},
    };
    Project& project = Project::Get();
    // Project is a singleton that other tests in the process share. The copy serves as the
    // yardstick for unchanged settings and is put back at the end.
    const Project saved = project;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.physics);
        // Each case supplies just the physics object, and this wraps it into a whole project
        // document.
        write("project.json", std::string(R"({"physics": )") + c.physics + "}");
        std::string error;
        EXPECT_FALSE(project.Load(assets.file("project.json"), &error));
        EXPECT_NE(error.find("project.json: physics, field \"" + std::string(c.named) + "\""), std::string::npos) << error;
        // A refused file must leave the earlier settings as they were.
        EXPECT_EQ(project.velocityIterations, saved.velocityIterations);
    }
    // The accepting side: 100 velocity iterations and a single position iteration are both within
    // range, next to the refused 0 for positions.
    write("project.json", R"({"physics": {"velocityIterations": 100, "positionIterations": 1}})");
    std::string error;
    EXPECT_TRUE(project.Load(assets.file("project.json"), &error)) << error;
    EXPECT_EQ(project.velocityIterations, 100);
    project = saved;
}
}  // namespace

// An asset read on first use: its path is checked when the template loads, its content only when
// it is used, and a broken one then gives an error naming it instead of stopping the game.
TEST_F(AssetFaults, anAssetReadOnFirstUseIsCheckedAtLoadAndReportedWhenBroken)
{
    // Builds a box whose Later component names the given path, and returns that component, or null
    // when the template was refused. It empties errors and the cache first, so what errors holds
    // afterwards comes from this call alone.
    auto later = [&](const char* path) {
        errors.clear();
        Template::ClearCache();
        write("t.json", std::string(R"({"name": "box", "components": [{"type": "Later", "level": ")") + path + "\"}]}");
        auto tpl = Template::Load("t.json");
        GameObject* made = tpl ? tpl->Instantiate() : nullptr;
        return made ? made->GetComponent<Later>() : nullptr;
    };
    // A path to a file that does not exist is already refused when the template is made, with both
    // the path and the field in the message.
    EXPECT_EQ(later("levels/none.json"), nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("levels/none.json"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("\"level\""), std::string::npos) << errors[0];

    // The content is invalid at this point, so getting a component back shows that the file was
    // not parsed yet.
    write("levels/one.json", "not json yet");
    Later* box = later("levels/one.json");
    ASSERT_NE(box, nullptr) << "only the path is checked at load";
    EXPECT_TRUE(errors.empty());
    // Replacing the text between load and first use makes the object's name prove when the file
    // was read.
    write("levels/one.json", R"({"name": "first"})");
    ASSERT_TRUE(box->level.get());
    EXPECT_EQ(box->level.get()->Instantiate()->name, "first") << "the file is read at first use";

    write("levels/two.json", "{broken");
    box = later("levels/two.json");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->level.get(), nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("levels/two.json"), std::string::npos) << errors[0];
    // The second get must return null again without adding an error, so the failure has to be
    // remembered rather than the file tried anew.
    const std::size_t reported = errors.size();
    EXPECT_EQ(box->level.get(), nullptr);
    EXPECT_EQ(errors.size(), reported) << "a broken file is read and reported once";
}
