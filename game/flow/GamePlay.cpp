#include "game/flow/GamePlay.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/routine/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameSetting.h"
#include "engine/render/SkeletonAnimation.h"
#include "game/core/AnimPool.h"
#include "game/core/EffectPool.h"
#include "game/flow/ChangeSceneEffect.h"
#include "game/flow/GameManager.h"
#include "game/flow/Level.h"
#include "game/rope/Cutter.h"
#include "game/rope/HintRope.h"
#include "game/rope/Rope.h"
#include "game/ui/presentation/OverlayPanel.h"
#include "game/ui/results/ClaimSkin.h"
#include "game/ui/results/LoseUI.h"
#include "game/ui/results/ShopUI.h"
#include "game/ui/results/SkinOfferUI.h"
#include "game/ui/results/VictoryUI.h"

void GamePlay::Serialize(Fields& f)
{
    f("gameSetting", gameSetting);
    f("shopUI", shopUI);
    f("claimSkinUI", claimSkinUI);
    f("homeUI", homeUI);
    f("gameUI", gameUI);
    f("prepareUpdateUI", prepareUpdateUI);
    f("skinOfferUI", skinOfferUI);
    f("hintRope", hintRope);
    f("ropePrefab", ropePrefab);
    f("cutter", cutter);
    f("fightSkeleton", fightSkeleton);
    f("groundHitPool", groundHitPool);
    f("cutEffectPool", cutEffectPool);
    f("balloonPopPool", balloonPopPool);
    f("hitPool", hitPool);
    f.objects("skinDatas", skinDatas);
    f("levelPrefabs", levelPrefabs);
    f("victoryUI", victoryUI);
    f("loseUI", loseUI);
}

void SkinSetData::Serialize(Fields& f)
{
    f("skinDAs", skinDAs);
    read.clear();
}

const std::vector<std::shared_ptr<const SkeletonData>>& SkinSetData::rigs() const
{
    if (read.size() != skinDAs.size()) {
        read.clear();
        for (const auto& rig : skinDAs) read.push_back(rig.get());
    }
    return read;
}

const std::vector<std::shared_ptr<const SkeletonData>>& GamePlay::GetSkinSet(int skinSetId) const
{
    static const std::vector<std::shared_ptr<const SkeletonData>> none;
    if (skinDatas.empty()) return none;
    if (skinSetId < 0 || skinSetId >= static_cast<int>(skinDatas.size())) {
        Log::Error("no skin set " + std::to_string(skinSetId) + "; dressing in the default set");
        skinSetId = 0;
    }
    return skinDatas[static_cast<std::size_t>(skinSetId)].rigs();
}

UserData& GamePlay::userData() const { return GameManager::instance()->userData(); }

void GamePlay::Awake()
{
    GameManager* manager = GameManager::instance();
    if (!manager) {
        // The game scene was opened without the boot scene.
        Engine::Get().LoadScene(0);
        return;
    }
    if (Camera* cam = Camera::main()) cam->orthographicSize = manager->camRatio() * 9.6f;
    // A save from elsewhere may name a level this game does not have.
    if (const int saved = userData().currentLevelId; userData().ClampLevel(static_cast<int>(levelPrefabs.size())))
        Log::Error("saved level " + std::to_string(saved) + " is not one of the " + std::to_string(levelPrefabs.size()) +
                   " levels; continuing at " + std::to_string(userData().currentLevelId));
    OpenHomeUI(true);
}

void GamePlay::OnDestroy()
{
    // A scene left while a panel held its level must not leave the next one standing still.
    if (levelHolds > 0 || screenHolds > 0) Time::setTimeScale(1);
}

void GamePlay::emitScreen(const char* name) const { EventLog::Emit("screen", {{"screen", name}}); }

void GamePlay::EmitShowingScreen() const
{
    // Topmost first: a popup that names itself (the rating) lies over everything here, and the
    // shop is drawn over the offer and claim panels.
    if (const OverlayPanel* named = OverlayPanel::topNamed()) emitScreen(named->screen.c_str());
    else if (shopUI && shopUI->isOpen()) emitScreen("shop");
    else if (claimSkinUI && claimSkinUI->isOpen()) EventLog::Emit("screen", {{"screen", "claim"}, {"set", claimSkinUI->skinSetId}});
    else if (skinOfferUI && skinOfferUI->isOpen()) skinOfferUI->EmitScreen();
    else if (victoryUI && victoryUI->isShowing()) emitScreen("victory");
    else if (loseUI && loseUI->isShowing()) emitScreen("lose");
    else if (prepareUpdateUI && prepareUpdateUI->activeSelf()) emitScreen("all_levels_done");
    else if (gameUI && gameUI->activeSelf()) emitScreen("game");
    else emitScreen("home");
}

void GamePlay::HoldLevel(bool hold)
{
    if (hold) ++levelHolds;
    else if (levelHolds > 0) --levelHolds;
    applyHolds();
}

void GamePlay::HoldScreens(bool hold)
{
    if (hold) ++screenHolds;
    else if (screenHolds > 0) --screenHolds;
    applyHolds();
}

void GamePlay::applyHolds() const
{
    // Game time stops: fixed steps, game-time routines and tweens wait; the UI runs on real time.
    // Only a level that is there stands still: one left for the home screen is gone, whatever `playing` says.
    Time::setTimeScale((levelHolds > 0 && playing && level) || screenHolds > 0 ? 0.0f : 1.0f);
}

void GamePlay::closeResultPanels()
{
    if (victoryUI) victoryUI->Close();
    if (loseUI) loseUI->Close();
    if (prepareUpdateUI) prepareUpdateUI->SetActive(false);
    if (skinOfferUI) skinOfferUI->Hide();
    if (claimSkinUI) claimSkinUI->Hide();
}

void GamePlay::OpenHomeUI(bool value)
{
    // Home is never shown under a result panel, whichever button led there.
    if (value) closeResultPanels();
    if (homeUI) homeUI->SetActive(value);
    if (gameUI) gameUI->SetActive(!value);
    if (Level* l = level.get()) {
        Destroy(&l->gameObject());
        level.reset();
        // The fight cloud and the hint line belong to the level they were shown in.
        if (fightSkeleton) fightSkeleton->SetActive(false);
        if (hintRope) hintRope->Close();
        applyHolds();
    }
    if (value) emitScreen("home");
    if (SoundManager* sound = SoundManager::instance(); sound && gameSetting) sound->PlayBGMusics(gameSetting->musics);
}

void GamePlay::PlayCurrentLevel()
{
    if (userData().currentLevelId < static_cast<int>(levelPrefabs.size())) {
        play(userData().currentLevelId);
        return;
    }
    clearOldLevel();
    if (prepareUpdateUI) prepareUpdateUI->SetActive(true);
    if (gameUI) gameUI->SetActive(false);
    emitScreen("all_levels_done");
}

void GamePlay::clearOldLevel()
{
    if (cutter) cutter->Hide();
    fight = false;
    // Also when the level is already gone (left for the home screen): the cloud never outlives its fight.
    if (fightSkeleton) fightSkeleton->SetActive(false);
    if (Level* l = level.get()) {
        Destroy(&l->gameObject());
        level.reset();
    }
}

void GamePlay::play(int id)
{
    ChangeSceneEffect* fade = GameManager::instance() ? GameManager::instance()->changeSceneEffect.get() : nullptr;
    const Ref<GamePlay> self(this);
    auto start = [self, id] {
        GamePlay* g = self.get();
        if (!g) return;
        if (g->hintRope) g->hintRope->Close();
        if (g->gameUI) g->gameUI->SetActive(true);
        g->levelId = id;
        g->onLevelChanged.Raise();
        g->clearOldLevel();
        const Template* prefab = id >= 0 && id < static_cast<int>(g->levelPrefabs.size())
                                     ? g->levelPrefabs[static_cast<std::size_t>(id)].get().get()
                                     : nullptr;
        // A level that cannot be built is lost at once: the lose screen lets the player skip it.
        auto cannotStart = [g](const std::string& why) {
            Log::Error(why);
            g->playing = true;
            g->Lose();
        };
        if (!prefab) return cannotStart("no level template for level " + std::to_string(id));
        GameObject* made = prefab->Instantiate(&g->transform());
        g->level = made ? made->GetComponent<Level>() : nullptr;
        if (!g->level) {
            if (made) Destroy(made);
            return cannotStart("level " + std::to_string(id) + " did not build a Level");
        }
        g->playing = true;
        // A panel still open from before (an advert, the shop) holds the new level too.
        g->applyHolds();
        g->emitScreen("game");
        EventLog::Emit("level_start", {{"level", id}});
        // A replay, a skip or a loss skips the offer check once.
        if (g->ignoreOffer) g->ignoreOffer = false;
        else if (g->skinOfferUI) g->skinOfferUI->Check();
    };
    if (fade) fade->Play(0.3f, 0.3f, start);
    else start();
}

void GamePlay::Retry()
{
    playing = false;
    ignoreOffer = true;
    play(levelId);
}

Routine GamePlay::showHintWhenPlaying()
{
    while (!playing) co_await NextFrame{};
    co_await NextFrame{};
    if (hintRope && level) hintRope->SetHint(level->tutorialCuts);
}

void GamePlay::Hint()
{
    if (level && level->cutted()) Retry();
    StartRoutine(showHintWhenPlaying());
    if (SoundManager* sound = SoundManager::instance(); sound && gameSetting)
        sound->PlaySfx(gameSetting->hint, 0, 0.8f, false);
}

void GamePlay::Skip()
{
    ignoreOffer = true;
    if (levelId == userData().currentLevelId) userData().FinishCurrentLevel();
    PlayCurrentLevel();
}

void GamePlay::ReplayFromBegin()
{
    if (prepareUpdateUI) prepareUpdateUI->SetActive(false);
    userData().ReplayFromBegin();
    ignoreOffer = true;
    PlayCurrentLevel();
}

void GamePlay::UseSkinSet(int skinSetId) { userData().UseSkinSet(skinSetId); }

void GamePlay::Fight(Vec2 position)
{
    if (fight) return;
    fight = true;
    if (fightSkeleton) {
        fightSkeleton->transform().setPosition(position);
        fightSkeleton->SetActive(true);
    }
    EventLog::Emit("fight", {{"x", position.x}, {"y", position.y}});
    if (SoundManager* sound = SoundManager::instance()) {
        if (gameSetting) sound->PlaySfx(gameSetting->combat, 0, 0.8f, false);
        sound->Vibrate(100);
    }
}

void GamePlay::Victory()
{
    if (!playing) return;
    playing = false;
    if (gameUI) gameUI->SetActive(false);
    const bool isCurrentLevel = levelId == userData().currentLevelId;
    EventLog::Emit("victory", {{"level", levelId}});
    if (victoryUI) victoryUI->Open(isCurrentLevel);
    if (isCurrentLevel) userData().FinishCurrentLevel();
}

void GamePlay::Lose()
{
    if (!playing) return;
    playing = false;
    if (gameUI) gameUI->SetActive(false);
    EventLog::Emit("lose", {{"level", levelId}});
    if (loseUI) loseUI->Open(levelId == userData().currentLevelId, 1);
    ignoreOffer = true;
}

Rope* GamePlay::GetRope()
{
    if (!ropePrefab || !level) return nullptr;
    GameObject* made = ropePrefab->Instantiate(&level->transform());
    return made ? made->GetComponent<Rope>() : nullptr;
}
