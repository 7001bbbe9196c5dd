/*
 * Offers a skin set in a panel and reports the outcome through two callbacks. SetData stores the
 * offer and opens the panel; the claim button then asks for a rewarded advert, and its success
 * saves the set, puts it in use and runs the claim callback. Claiming and declining both end in
 * close, so the close callback runs either way, after the claim callback if there was one.
 */
#include "game/ui/results/ClaimSkin.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/render/SkeletonGraphic.h"
#include "engine/ui/Button.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/ui/results/ShopUI.h"
#include "game/ui/results/SkinPreview.h"
#include "game/ui/results/UIBind.h"
#include "game/services/BridgeController.h"

void ClaimSkin::Serialize(Fields& f)
{
    f("panel", panel);
    f("loseItBtn", loseItBtn);
    f("rewardIcon", rewardIcon);
    f("claimBtn", claimBtn);
    f("skeletons", skeletons);
}

void ClaimSkin::Awake()
{
    BindClick(claimBtn.get(), this, &ClaimSkin::_claim);
    if (loseItBtn) BindClick(loseItBtn->GetComponent<Button>(), this, &ClaimSkin::_ignoreIt);
}

void ClaimSkin::SetData(int id, std::function<void()> onClaim, std::function<void()> onClose, std::string advertPlacement,
                        bool reward)
{
    skinSetId = id;
    claimCallback = std::move(onClaim);
    closeCallback = std::move(onClose);
    placement = std::move(advertPlacement);
    showReward = reward;
    if (loseItBtn) loseItBtn->SetActive(showReward);
    if (rewardIcon) rewardIcon->SetActive(showReward);
    // The position in the list picks the rig of the set, so an empty entry is skipped without
    // shifting the others. Each graphic keeps its own loop setting.
    for (std::size_t i = 0; i < skeletons.size(); ++i)
        if (SkeletonGraphic* g = skeletons[i].get()) DressPreview(*g, SkinRig(skinSetId, static_cast<int>(i)), g->loop);
    if (panel) panel->SetActive(true);
    EventLog::Emit("screen", {{"screen", "claim"}, {"set", skinSetId}});
}

void ClaimSkin::_claim()
{
    // Without a reward on offer the claim button only closes the panel: nothing is bought and the
    // claim callback does not run.
    if (!showReward) {
        _ignoreIt();
        return;
    }
    const Ref<ClaimSkin> self(this);
    QUOX::RequestRewarded([self] {
        if (ClaimSkin* c = self.get()) c->claimSuccess();
    }, placement);
}

void ClaimSkin::claimSuccess()
{
    if (GameManager* manager = GameManager::instance()) {
        manager->userData().BuySkinSet(skinSetId);
        manager->userData().UseSkinSet(skinSetId);
    }
    // The shop's entries keep their own bought and used state, so the shop is told after the saved
    // data has changed.
    if (GamePlay* game = GamePlay::instance(); game && game->shopUI) game->shopUI->JustUpdateASkinSet();
    if (claimCallback) claimCallback();
    close();
}

void ClaimSkin::_ignoreIt() { close(); }

void ClaimSkin::close()
{
    // Callbacks may open the panel again: take them first.
    auto onClose = std::move(closeCallback);
    closeCallback = nullptr;
    claimCallback = nullptr;
    if (panel) panel->SetActive(false);
    // The victory screen is in view again until the callback moves on.
    if (GamePlay* game = GamePlay::instance()) game->EmitShowingScreen();
    if (onClose) onClose();
}

void ClaimSkin::Hide()
{
    if (panel) panel->SetActive(false);
}
