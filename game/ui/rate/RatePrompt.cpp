/*
 * Connects the victory panel to the rating popup, and the rating's button to the store review.
 * When the victory options are shown, a routine waits until the level is no longer held, then
 * checks the rating if the panel is still showing. The review request is separate and depends on
 * the points chosen in the rating.
 */
#include "game/ui/rate/RatePrompt.h"

#include "engine/core/Fields.h"
#include "game/flow/GamePlay.h"
#include "game/services/IAReviewManager.h"
#include "game/services/RateGame.h"
#include "game/ui/presentation/ButtonBinding.h"
#include "game/ui/results/VictoryUI.h"

void RateOnVictory::Serialize(Fields& f)
{
    f("victoryUI", victoryUI);
    f("rateGame", rateGame);
}

void RateOnVictory::Awake()
{
    if (!victoryUI) return;
    const Ref<RateOnVictory> self(this);
    victoryUI->onOptionsShown.AddListener([self] {
        RateOnVictory* r = self.get();
        // One waiting routine is enough: a repeated event while it runs is dropped.
        if (!r || !r->isActiveAndEnabled() || r->isRoutineRunning(r->pending)) return;
        r->pending = r->StartRoutine(r->offerWhenClear());
    });
}

Routine RateOnVictory::offerWhenClear()
{
    for (;;) {
        const GamePlay* game = GamePlay::instance();
        if (!game || !game->isLevelHeld()) break;
        co_await NextFrame{};
    }
    // The wait can last many frames, so the panel is checked again here.
    if (rateGame && victoryUI && victoryUI->isShowing()) rateGame->CheckRate();
}

void ReviewBtn::Serialize(Fields& f) { f("rateGame", rateGame); }

void ReviewBtn::Awake() { OnOwnButtonClick(*this, &ReviewBtn::Review); }

void ReviewBtn::Review()
{
    // Index 3 is the fourth star: only players that happy are asked for a store review.
    if (!rateGame || rateGame->ratePoint() < 3) return;
    if (QUOX::IAReviewManager* review = QUOX::IAReviewManager::instance()) review->RequestReview();
}
