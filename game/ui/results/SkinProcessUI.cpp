/*
 * Keeps the player's progress toward one skin set and animates it on the victory panel. Show()
 * runs while the panel is hidden: it restores or draws the mission, adds the point and sets both
 * ends of the fill. Showing the panel then triggers OnEnable(), which starts play() to fill the
 * bar, wait for the claim and draw the next mission. Where there is nothing to animate, finish()
 * is called at once, because the victory panel holds back its buttons until then.
 */
#include "game/ui/results/SkinProcessUI.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/platform/EventLog.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkeletonGraphic.h"
#include "engine/routine/Time.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/GameSetting.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/targets/JellyEffect.h"
#include "game/ui/presentation/UIAppear.h"
#include "game/ui/results/ClaimSkin.h"
#include "game/ui/results/ShopUI.h"
#include "game/ui/results/SkinPreview.h"
#include "game/ui/results/VictoryUI.h"

void SkinProcessUI::Serialize(Fields& f)
{
    f("slider", slider);
    f("percentText", percentText);
    f("skeleton", skeleton);
    f("jellyEffect", jellyEffect);
    f("victoryUI", victoryUI);
}

void SkinProcessUI::hide() { gameObject().SetActive(false); }

void SkinProcessUI::finish()
{
    // Clears the flag that VictoryUI's opening routine polls; on a path that skipped this call the
    // option buttons would not appear.
    if (VictoryUI* v = victoryUI.get()) v->WaitFinish();
}

namespace {
// Halves round to even, as the bar's text always has.
int wholePercent(float fraction) { return static_cast<int>(std::nearbyint(fraction * 100)); }
std::string percentLabel(int percent) { return std::to_string(percent) + "%"; }
}  // namespace

void SkinProcessUI::showPercent()
{
    if (percentText) percentText->text = percentLabel(wholePercent(currentPercent));
    if (slider) slider->setValue(currentPercent);
}

void SkinProcessUI::preparePercents(float from, float to)
{
    if (!percentText) return;
    // Rounds as showPercent() does, so the prepared texts are the ones it will ask for: a fill
    // from 0.3 to 0.4 makes the eleven labels 30% to 40%. Sorting the ends lets a falling range
    // work too.
    const int a = wholePercent(std::min(from, to)), b = wholePercent(std::max(from, to));
    for (int p = a; p <= b; ++p) percentText->Prepare(percentLabel(p));
}

void SkinProcessUI::dressPreview(int skinSetId, int side)
{
    if (skeleton) DressPreview(*skeleton, SkinRig(skinSetId, side), true);
}

void SkinProcessUI::emitProgress() const
{
    if (currentProgress && currentProgress->size() >= 2)
        EventLog::Emit("skin_progress", {{"set", (*currentProgress)[0]}, {"points", (*currentProgress)[1]}});
}

// Draws a random set among those still to earn, leaving out prevSSId, and starts it at 0 points.
// When none is left it marks the mission with -1, hides the bar, releases the victory panel and
// returns false; a caller that gets false has nothing more to prepare.
bool SkinProcessUI::newMission(int prevSSId)
{
    std::vector<int> candidates;
    GamePlay* game = GamePlay::instance();
    if (game && game->shopUI) candidates = game->shopUI->GetDefaultShopSkinSetIds(prevSSId);
    auto mission = std::make_shared<std::vector<int>>(2, 0);
    if (!candidates.empty()) {
        (*mission)[0] = candidates[static_cast<std::size_t>(Random::Range(0, static_cast<int>(candidates.size())))];
        currentProgress = mission;
        if (userData) userData->SetVictorySkinSet(currentProgress);
        dressPreview((*mission)[0], 0);
        emitProgress();
        return true;
    }
    (*mission)[0] = -1;
    currentProgress = mission;
    hide();
    finish();
    return false;
}

void SkinProcessUI::Show(VictoryUI* victory, bool increase)
{
    if (!victoryUI) victoryUI = victory;
    // The saved mission is read on the first call that finds a GameManager; later victories go on
    // from the array already held.
    if (!awake) {
        GameManager* manager = GameManager::instance();
        GamePlay* game = GamePlay::instance();
        if (!manager) {
            hide();
            finish();
            return;
        }
        awake = true;
        userData = &manager->userData();
        if (game && game->gameSetting) maxPoint = std::max(1, game->gameSetting->endGameSkinSet);
        const auto& saved = userData->endGameSkinSetData;
        if (!saved || saved->size() < 2) {
            newMission(0);
        } else if ((*saved)[1] >= maxPoint) {
            // A full bar whose mission was never replaced (the run ended after the claim).
            currentProgress = saved;
            if (!newMission((*saved)[0])) return;
        } else {
            currentProgress = saved;
            if ((*saved)[0] < 0) {
                hide();
                finish();
                return;
            }
            dressPreview((*saved)[0], 0);
        }
    }
    // Read again because newMission() above may just have stored a first mission.
    const auto& data = userData->endGameSkinSetData;
    if (!data || data->size() < 2 || (*data)[0] < 0) {
        hide();
        finish();
        return;
    }
    gameObject().SetActive(true);
    std::vector<int>& progress = *currentProgress;
    // `full` always follows the mission, so a replayed win after a claim does not claim again.
    full = progress[1] >= maxPoint;
    if (!increase) {
        preparePreview();
        return;
    }

    if (userData->boughtSkinSetIds.Contains(progress[0])) {
        // The shop or an offer granted the target meanwhile: the point goes to a new one.
        if (!newMission(progress[0])) return;
    }
    // Taken afresh: newMission() may have replaced the array that `progress` refers to.
    std::vector<int>& mission = *currentProgress;
    // The fill starts at the old points and ends at the new ones. With maxPoint 10 and 3 points
    // saved it runs from 0.3 to 0.4; with 9 saved it ends at 1 and `full` becomes true.
    currentPercent = static_cast<float>(mission[1]) / static_cast<float>(maxPoint);
    if (mission[1] < maxPoint) ++mission[1];
    targetPercent = static_cast<float>(mission[1]) / static_cast<float>(maxPoint);
    full = mission[1] >= maxPoint;
    // The counter's values are rendered now, while the panel is hidden, not as the bar fills.
    preparePercents(currentPercent, targetPercent);
    // A full bar is saved by the claim's end (the new mission), not here.
    if (!full) userData->SetVictorySkinSet(currentProgress);
    emitProgress();
    showPercent();
    preparePreview();
}

void SkinProcessUI::preparePreview()
{
    // Made while the panel is hidden, not as the preview settles after growing with it.
    Renderer* r = Renderer::current();
    if (!r || !skeleton) return;
    float lowest = 1, highest = 1;
    UIAppear::ScaleRangeAbove(skeleton->transform(), nullptr, lowest, highest);
    skeleton->PrepareResting(*r, highest);
}

void SkinProcessUI::OnEnable()
{
    // Being enabled before Show() has loaded a mission does nothing.
    if (!awake || !userData) return;
    const auto& data = userData->endGameSkinSetData;
    if (data && data->size() >= 2 && (*data)[0] >= 0) {
        StartRoutine(play());
        return;
    }
    finish();
    hide();
}

bool SkinProcessUI::stepToward(float target, float ratePerSecond)
{
    if (currentPercent == target) return false;
    currentPercent = Mathf::MoveTowards(currentPercent, target, ratePerSecond * Time::deltaTime());
    showPercent();
    return true;
}

Routine SkinProcessUI::play()
{
    co_await Seconds{0.8f};
    // At 0.3 of the bar a second, one point out of 10 takes about a third of a second at any frame
    // rate.
    while (currentPercent < targetPercent) {
        stepToward(targetPercent, 0.3f);
        co_await NextFrame{};
    }
    if (!full) {
        finish();
        co_return;
    }
    // Set before the claim is opened, so that the callback's false is the last write and ends the
    // wait below.
    waitClaim = true;
    if (jellyEffect) jellyEffect->AddForce(6);
    co_await Seconds{1};

    GamePlay* game = GamePlay::instance();
    // Copied, as the id is needed after the claim too, to keep the same set from being drawn
    // again.
    const int target = (*currentProgress)[0];
    if (game && game->claimSkinUI) {
        // The bar may be gone by the time the claim ends, so the callback goes through a reference
        // it can test.
        const Ref<SkinProcessUI> self(this);
        game->claimSkinUI->SetData(target, nullptr, [self] {
            if (SkinProcessUI* bar = self.get()) bar->waitClaim = false;
        }, "EndGameSkin_" + std::to_string(target), true);
        game->IgnoreOffer(true);
    } else {
        // With no claim panel nothing else would clear the flag, and the routine would wait
        // forever.
        waitClaim = false;
    }
    while (waitClaim) co_await NextFrame{};

    full = false;
    // Released before the bar drains, so the option buttons do not wait for that animation. At 1.5
    // a second a full bar empties in about two thirds of a second.
    finish();
    targetPercent = 0;
    while (currentPercent > targetPercent) {
        stepToward(targetPercent, 1.5f);
        co_await NextFrame{};
    }
    // The preview is hidden while its rig changes and comes back only if there is a new set to
    // show.
    if (skeleton) skeleton->gameObject().SetActive(false);
    co_await NextFrame{};
    if (newMission(target)) {
        // Replaces the side 0 that newMission() put on with either side at random.
        dressPreview((*currentProgress)[0], Random::Range(0, 2));
        if (skeleton) skeleton->gameObject().SetActive(true);
    }
}
