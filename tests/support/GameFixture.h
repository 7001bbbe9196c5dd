/*
 * Runs the real engine inside the test process. SetUp rebuilds the engine's shared state and
 * leaves an empty scene; a test then adds objects with make or startGame, moves time on with
 * frames, and judges the result from the logged events through named. The engine, Prefs and the
 * event log are shared by the whole process, which is why both SetUp and TearDown reset the
 * engine.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Project.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Files.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderRegistration.h"
#include "engine/ui/UIRegistration.h"
#include "game/GameComponents.h"
#include "engine/platform/Input.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/GamePlay.h"
#include "engine/render/SkeletonAnimation.h"
#include "engine/audio/Audio.h"
#include "tests/support/TempDir.h"

// The engine with the game's components, its project settings and assets, a physics world and a
// fresh data dir; records the harness events raised.
class GameFixture : public ::testing::Test {
protected:
    TempDir dir;
    // Neither SetUp nor TearDown empties this, so a test that calls them itself between table rows
    // has to clear it too.
    std::vector<nlohmann::json> events;
    int listener = 0;

    void SetUp() override
    {
        // The engine is a singleton, so whatever an earlier test left in it goes before anything
        // new is registered.
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        Assets::SetRoot(std::string(PLIMZO_SOURCE_DIR) + "/assets");
        Assets::SetGeneratedRoot(std::filesystem::path(PLIMZO_BINARY).parent_path().string() + "/generated");
        std::string error;
        // A failure returns from SetUp here. GoogleTest then skips the test body but still calls
        // TearDown.
        ASSERT_TRUE(Project::Get().Load(Assets::Path("project.json"), &error)) << error;
        // The directory has to be set before Prefs::Load, or the load would read from the place
        // used before.
        Files::SetDataDir(dir.path());
        Prefs::Load();
        RegisterAllComponents();
        Camera::setScreenSize({1080, 1920});
        Physics2D::Install();
        Input::Reset();
        Engine::Get().AddSystem(FramePhase::Input, [] { Input::BeginFrame(); });
        EventSystem::Install();
        listener = EventLog::AddListener([this](const std::string&, const nlohmann::json& line) { events.push_back(line); });
        Engine::Get().CreateScene("test", 1);
    }
    void TearDown() override
    {
        // The listener's lambda holds `this`, so it must be gone before the fixture is destroyed.
        EventLog::RemoveListener(listener);
        Engine::Get().Reset();
    }
    static void frames(int n)
    {
        // Each tick is 1/60 s of game time whatever the real speed, so 60 frames are one second.
        for (int i = 0; i < n; ++i) Engine::Get().Tick(1.0f / 60.0f);
    }
    static GameObject* make(const nlohmann::json& doc, const std::string& name = "test.json")
    {
        return Template::FromJson(doc, name)->Instantiate();
    }
    // A game manager and a game scene controller with the real settings asset, playing `level`.
    GameObject* startGame(const nlohmann::json& level)
    {
        make({{"name", "Main Camera"}, {"components", {{{"type", "Camera"}}}}}, "camera.json");
        make({{"name", "GameManager"}, {"components", {{{"type", "GameManager"}}}}}, "manager.json");
        make({{"name", "SoundManager"},
              {"components", {{{"type", "SoundManager"}, {"clickClip", "sounds/click.wav"}, {"originAS", "#source"}}}},
              {"children", {{{"name", "Source"}, {"components", {{{"type", "AudioSource"}, {"id", "source"}}}}}}}},
             "sound.json");
        GameObject* gp = make({{"name", "GamePlay"},
                               {"components", {{{"type", "GamePlay"}, {"gameSetting", "settings/game_setting.json"},
                                                {"ropePrefab", "templates/rope_light.json"}}}}},
                              "gameplay.json");
        auto* game = gp->GetComponent<GamePlay>();
        // The document above lists no levels, so the one pushed here gets index 0, the index
        // passed to play.
        game->levelPrefabs.push_back(Template::FromJson(level, "level.json"));
        game->play(0);
        // Null when no level is being played, which the caller has to check.
        return game->playingLevel() ? &game->playingLevel()->gameObject() : nullptr;
    }
    std::vector<nlohmann::json> named(const std::string& event) const
    {
        std::vector<nlohmann::json> out;
        for (auto& e : events)
            if (e.value("event", "") == event) out.push_back(e);
        // Events come back as copies in logged order, so the result stays valid when `events`
        // grows or is cleared.
        return out;
    }
};
