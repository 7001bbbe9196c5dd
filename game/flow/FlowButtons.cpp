/*
 * Turns clicks on UI buttons into actions, mostly calls on GamePlay. VButton::Awake hooks the
 * Button of the same object to the virtual click(), which the subclasses override. Actions tied to
 * an advert are passed as callbacks that look up the managers when they run, so they hold no
 * pointer to the button or its scene.
 */
#include "game/flow/FlowButtons.h"

#include "engine/core/Fields.h"
#include "engine/ui/Button.h"
#include "game/flow/ChangeSceneEffect.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/services/BridgeController.h"
#include "game/ui/results/LoseUI.h"
#include "game/ui/results/VictoryUI.h"

namespace {
void closeResultPanels(GamePlay& g)
{
    if (g.victoryUI) g.victoryUI->Close();
    if (g.loseUI) g.loseUI->Close();
}
}  // namespace

void VButton::Awake()
{
    if (auto* button = GetComponent<Button>()) {
        // Captured as a Ref rather than `this`, so a click that outlives the component does
        // nothing.
        const Ref<VButton> self(this);
        button->onClick.AddListener([self] {
            if (VButton* b = self.get()) b->click();
        });
    }
}

void PlayBtn::Serialize(Fields& f) { f("inHomeUI", inHomeUI); }

void PlayBtn::click()
{
    GamePlay* g = GamePlay::instance();
    if (!g) return;
    // From home, this call also shows the game UI and destroys a leftover level.
    if (inHomeUI) g->OpenHomeUI(false);
    else closeResultPanels(*g);
    g->PlayCurrentLevel();
}

void ReplayBtn::click()
{
    GamePlay* g = GamePlay::instance();
    if (!g) return;
    if (g->isPlaying() && g->playingLevel() && !g->playingLevel()->cutted()) return;
    QUOX::RequestInterstitial([] {
        if (GamePlay* gp = GamePlay::instance()) {
            gp->Retry();
            closeResultPanels(*gp);
        }
    }, "replay");
}

void HomeBtn::click()
{
    QUOX::RequestInterstitial([] {
        if (GamePlay* gp = GamePlay::instance()) gp->OpenHomeUI(true);
    }, "back_home");
}

void HintBtn::click()
{
    QUOX::RequestRewarded([] {
        if (GamePlay* gp = GamePlay::instance()) gp->Hint();
    }, "hint");
}

void SkipBtn::click()
{
    QUOX::RequestRewarded([] {
        if (GamePlay* gp = GamePlay::instance()) {
            // Progress advances only if the level played is the saved current one.
            gp->Skip();
            if (gp->loseUI) gp->loseUI->Close();
        }
    }, "skip_level");
}

void RestartLevelsBtn::click()
{
    QUOX::RequestRewarded([] {
        GameManager* gm = GameManager::instance();
        if (!gm || !gm->changeSceneEffect) return;
        // Fades can overlap here: at full cover ReplayFromBegin starts the level's own fade, while
        // this one goes on to fade out.
        gm->changeSceneEffect->Play(0.5f, 0.3f, [] {
            if (GamePlay* gp = GamePlay::instance()) gp->ReplayFromBegin();
        });
    }, "ReplayFromBeginning");
}

void HidePanelBtn::Serialize(Fields& f) { f("panel", panel); }

void HidePanelBtn::click()
{
    if (panel) panel->SetActive(false);
}
