/*
 * Runs the lose screen in two independent strands started by Open. The mark and the sound come at
 * once, and after the given delay the panel replaces the mark. Meanwhile a routine counts down one
 * second and requests an interstitial if the level has reached the configured threshold.
 */
#include "game/ui/results/LoseUI.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/services/BridgeController.h"
#include "game/services/GameConfig.h"

void LoseUI::Serialize(Fields& f)
{
    f("xObject", xObject);
    f("panel", panel);
    f("skipBtn", skipBtn);
    f("nextBtn", nextBtn);
    f("homeBtn", homeBtn);
}

void LoseUI::Open(bool isCurrentLevel, float delaySeconds)
{
    if (skipBtn) skipBtn->interactable = isCurrentLevel;
    if (nextBtn) nextBtn->gameObject().SetActive(!isCurrentLevel);
    if (homeBtn && nextBtn)
        if (RectTransform* home = homeBtn->gameObject().GetComponent<RectTransform>()) {
            const RectTransform* next = nextBtn->gameObject().GetComponent<RectTransform>();
            // Home mirrors next around the centre: next at x 150 puts home at -150. For the
            // current level next is hidden, so home goes to 0.
            home->anchoredPosition.x = isCurrentLevel || !next ? 0 : -next->anchoredPosition.x;
        }
    if (xObject) xObject->SetActive(true);
    GamePlay* game = GamePlay::instance();
    if (SoundManager* sound = SoundManager::instance(); sound && game && game->gameSetting)
        sound->PlaySfx(game->gameSetting->lose, 0, 0.8f, false);
    // A second Open replaces a panel call still waiting from the first.
    StopRoutine(panelCall);
    panelCall = Invoke([this] { open(); }, delaySeconds);
    // The advert request keeps its own second, whatever the panel's delay.
    StartRoutine(advert());
}

void LoseUI::open()
{
    if (xObject) xObject->SetActive(false);
    if (panel) panel->SetActive(true);
    EventLog::Emit("screen", {{"screen", "lose"}});
}

Routine LoseUI::advert()
{
    // Time is subtracted before each wait, so frames of 0.25 seconds give four waits.
    for (float t = 1; t > 0; co_await NextFrame{}) t -= Time::deltaTime();
    GamePlay* game = GamePlay::instance();
    if (!game) co_return;
    const int level = game->playingLevelId();
    if (level >= QUOX::GameConfig::LevelShowInterAd()) QUOX::RequestInterstitial(nullptr, "Lose_" + std::to_string(level));
}

void LoseUI::Close()
{
    // A panel closed before its delay ran out stays closed.
    StopRoutine(panelCall);
    if (xObject) xObject->SetActive(false);
    if (panel) panel->SetActive(false);
}
