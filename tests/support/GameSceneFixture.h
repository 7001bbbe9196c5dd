/*
 * Plays the real game scene on top of GameFixture. SetUp makes the objects around that scene,
 * namely the manager with its fade, the sound and the advert bridge; load() then instantiates the
 * scene and finds `game`. Most helpers work through that pointer or through the user data held by
 * GameManager, so load() comes before them, and outcomes are read from the logged events.
 */
#pragma once
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/flow/ChangeSceneEffect.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/ui/results/ClaimSkin.h"
#include "game/ui/results/SkinProcessUI.h"
#include "game/ui/results/VictoryUI.h"
#include "tests/support/GameFixture.h"

// The shipped game scene under a manager with its level fade, as the boot scene leaves it.
class GameSceneTest : public GameFixture {
protected:
    // Null until load() runs. After freshRun it still holds the old address, so load() has to run
    // again before the next use.
    GamePlay* game = nullptr;

    void SetUp() override
    {
        // The base goes first: it resets the engine, registers the component types and creates the
        // scene that the objects below go into.
        GameFixture::SetUp();
        make({{"name", "GameManager"},
              {"components", {{{"type", "GameManager"}, {"changeSceneEffect", "#fade"}}}},
              {"children",
               {{{"name", "Overlay"},
                 {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}, {"sortingOrder", 100}}}},
                 {"children",
                  {{{"name", "Fade"},
                    {"active", false},
                    {"components",
                     {{{"type", "RectTransform"}}, {{"type", "Image"}, {"id", "img"}, {"color", "#000000"}},
                      {{"type", "ChangeSceneEffect"}, {"id", "fade"}, {"image", "#img"}}}}}}}}}}},
             "manager.json");
        make({{"name", "SoundManager"},
              {"components", {{{"type", "SoundManager"}, {"clickClip", "sounds/click.wav"}, {"originAS", "#source"}}}},
              {"children", {{{"name", "Source"}, {"components", {{{"type", "AudioSource"}, {"id", "source"}}}}}}}},
             "sound.json");
        // Video-capture mode: every advert request completes at once, and is still logged.
        make({{"name", "BridgeController"},
              {"components", {{{"type", "BridgeController"}, {"makeVideoQc", true}, {"firebaseManager", "#fb"}}}},
              {"children", {{{"name", "FirebaseManager"}, {"components", {{{"type", "FirebaseManager"}, {"id", "fb"}}}}}}}},
             "bridge.json");
    }
    // A new run with nothing saved, for the next case of a table.
    void freshRun()
    {
        // The old objects and the listener go first, then the events and the files, and SetUp
        // comes last so that Prefs::Load finds an empty directory. `dir` itself stays the same
        // object, so only its contents are deleted.
        TearDown();
        events.clear();
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(entry.path());
        SetUp();
    }
    void load()
    {
        auto scene = Template::Load("scenes/game.json");
        // A failed ASSERT leaves only this helper; the calling test carries on unless it checks
        // for the failure.
        ASSERT_TRUE(scene);
        ASSERT_TRUE(scene->InstantiateScene(*Engine::Get().activeScene()));
        game = GamePlay::instance();
        ASSERT_TRUE(game);
        frames(2);
    }
    // Refers to data inside the current GameManager, so do not keep the reference across freshRun.
    UserData& progress() { return GameManager::instance()->userData(); }
    void ownAllBut(std::initializer_list<int> keep)
    {
        // Starts at 1, so set 0 is never bought here, whatever `keep` holds.
        for (int id = 1; id < static_cast<int>(game->skinDatas.size()); ++id)
            if (std::find(keep.begin(), keep.end(), id) == keep.end()) progress().BuySkinSet(id);
    }
    // Taps the centre of an active UI object, as a finger would.
    void tap(const std::string& name)
    {
        GameObject* go = EventSystem::FindTapTarget(name);
        ASSERT_TRUE(go) << name;
        const auto at = EventSystem::ScreenCenterOf(*go);
        ASSERT_TRUE(at) << name;
        Input::FeedPointer(*at, true);
        // Press and release get a frame each, so that the input of one frame never holds both.
        frames(1);
        Input::FeedPointer(*at, false);
        frames(1);
    }
    bool shown(const std::string& name) const { return EventSystem::FindByName(name) != nullptr; }
    void startLevel(int id)
    {
        game->play(id);
        // Two thirds of a second pass before the level is expected to be in play.
        frames(40);
        ASSERT_TRUE(game->isPlaying());
    }
    // Plays frames until `event` is logged; the game time it came at, or -1.
    double until(const std::string& event, int maxFrames = 600)
    {
        // The log is searched before each frame, so an event already logged returns at once with
        // its old time. Clear `events` first to wait for a new one. The default of 600 frames is
        // 10 s.
        for (int i = 0; i < maxFrames; ++i) {
            for (auto& e : events)
                if (e.value("event", "") == event) return e.value("time", 0.0);
            frames(1);
        }
        return -1;
    }
    // Gives the first match, and an empty key accepts any event of that name. The key must name a
    // text field, since value() throws when the stored type is not a string.
    double timeOf(const std::string& event, const std::string& key = "", const std::string& value = "") const
    {
        for (auto& e : events)
            if (e.value("event", "") == event && (key.empty() || e.value(key, "") == value)) return e.value("time", 0.0);
        return -1;
    }
    SkinProcessUI* bar() const { return game->victoryUI->skinProcessUI.get(); }
    std::shared_ptr<std::vector<int>> mission() { return progress().endGameSkinSetData; }
    // The order is id, then points: setMission(3, 9) stores {3, 9}.
    void setMission(int id, int points) { progress().SetVictorySkinSet(std::make_shared<std::vector<int>>(std::vector<int>{id, points})); }
    Text* percent() const { return bar()->percentText.get(); }
    // Wins level 0 one point short of set `id`'s claim and waits for the claim panel to open.
    ClaimSkin* winIntoClaim(int id)
    {
        setMission(id, 9);
        startLevel(0);
        // The win is declared directly, without solving the level.
        game->Victory();
        ClaimSkin* claim = game->claimSkinUI.get();
        // Gives up after 300 frames, 5 s, and returns the panel even if it is still closed, so the
        // caller should check isOpen().
        for (int i = 0; i < 300 && !claim->isOpen(); ++i) frames(1);
        return claim;
    }
};

