#include "game/ui/results/VictoryUI.h"

#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/render/Renderer.h"
#include "engine/routine/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/ui/presentation/UIAppear.h"
#include "game/ui/results/SkinProcessUI.h"
#include "game/ui/results/WinParticles.h"
#include "game/services/BridgeController.h"
#include "game/services/GameConfig.h"
#include "game/services/FirebaseManager.h"

namespace {
void playSfx(AudioClipRef GameSetting::*clip, float delay)
{
    GamePlay* game = GamePlay::instance();
    SoundManager* sound = SoundManager::instance();
    if (game && sound && game->gameSetting) sound->PlaySfx((*game->gameSetting).*clip, delay, 0.8f, false);
}

// The rasters `image` is drawn from while the appear animations on it and above it, up to `top`,
// grow it, and once it rests.
void prepareGrowth(const Image& image, const Transform& top)
{
    Renderer* r = Renderer::current();
    if (!r) return;
    float lowest = 1, highest = 1;
    UIAppear::ScaleRangeAbove(image.transform(), &top, lowest, highest);
    image.PrepareGrowth(*r, lowest, highest);
}
}  // namespace

void VictoryUI::Serialize(Fields& f)
{
    f("vObject", vObject);
    f("panel", panel);
    f("skinProcessUI", skinProcessUI);
    f("winPS", winPS);
    f("optionBtns", optionBtns);
}

void VictoryUI::Open(bool isCurrentLevel)
{
    currentLevel = isCurrentLevel;
    openDelay = 1;
    StopRoutine(opening);
    EventLog::Emit("screen", {{"screen", "victory"}});
    opening = StartRoutine(open(isCurrentLevel));
}

Routine VictoryUI::open(bool isCurrentLevel)
{
    if (vObject) vObject->SetActive(true);
    playSfx(&GameSetting::correct, 0);
    // The panel's labels and pictures are made while the mark shows, the pictures one a frame, not
    // in the frames the panel grows in.
    std::vector<Image*> pictures;
    if (panel) {
        for (Text* label : panel->GetComponentsInChildren<Text>(true)) label->Prepare(std::string(label->text));
        pictures = panel->GetComponentsInChildren<Image>(true);
    }
    std::size_t prepared = 0;
    while (openDelay > 0) {
        if (prepared < pictures.size()) prepareGrowth(*pictures[prepared++], panel->transform());
        openDelay -= Time::deltaTime();
        co_await NextFrame{};
    }

    const int level = GamePlay::instance() ? GamePlay::instance()->playingLevelId() : 0;
    const std::string placement = "Victory_" + std::to_string(level);
    // The first levels are left free of interstitials; they are only counted.
    if (level < QUOX::GameConfig::LevelShowInterAd()) {
        QUOX::BridgeController* bridge = QUOX::BridgeController::instance();
        if (bridge && bridge->firebaseManager) bridge->firebaseManager->LogEvent(placement);
    } else {
        QUOX::RequestInterstitial(nullptr, placement);
    }

    for (auto& b : optionBtns)
        if (b) b->SetActive(false);
    if (vObject) vObject->SetActive(false);
    w8 = true;
    // The bar is prepared while the panel is hidden; showing the panel starts its animation.
    if (SkinProcessUI* bar = skinProcessUI.get()) bar->Show(this, isCurrentLevel);
    else w8 = false;
    if (panel) panel->SetActive(true);

    float t = 0.1f;
    do {
        t -= Time::deltaTime();
        co_await NextFrame{};
    } while (t > 0);
    if (winPS) winPS->Play();
    playSfx(&GameSetting::win, 0.3f);

    // The buttons come at the later of the bar releasing the screen and 0.75 s of confetti.
    t = 0.75f;
    while (w8) {
        t -= Time::deltaTime();
        co_await NextFrame{};
    }
    while (t > 0) {
        t -= Time::deltaTime();
        co_await NextFrame{};
    }
    for (auto& b : optionBtns)
        if (b) b->SetActive(true);
    EventLog::Emit("victory_options");
    onOptionsShown.Invoke();
}

void VictoryUI::Close()
{
    StopRoutine(opening);
    if (vObject) vObject->SetActive(false);
    if (panel) panel->SetActive(false);
}
