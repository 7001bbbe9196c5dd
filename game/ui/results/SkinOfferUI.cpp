/*
 * Trades skin sets the player does not own for rewarded adverts. Check() counts its calls and,
 * once the interval is reached, gives each button a different candidate and opens the panel. A
 * click requests the advert, and its reward callback grants the set, restarts the level and hides
 * the panel. Awake() has to hand the buttons their owner first, because claimed() closes the panel
 * through it.
 */
#include "game/ui/results/SkinOfferUI.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/platform/EventLog.h"
#include "engine/render/SkeletonGraphic.h"
#include "engine/ui/Button.h"
#include "game/core/GameSetting.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/ui/results/ShopUI.h"
#include "game/ui/results/SkinPreview.h"
#include "game/ui/results/UIBind.h"
#include "game/services/BridgeController.h"

void SkinOfferBtn::Serialize(Fields& f) { f("skeletons", skeletons); }

void SkinOfferBtn::Awake() { BindClick(GetComponent<Button>(), this, &SkinOfferBtn::click); }

void SkinOfferBtn::SetSkinSet(int id)
{
    skinSetId = id;
    // The position in `skeletons` doubles as the rig's side: the first graphic shows rig 0, the
    // second rig 1.
    for (std::size_t i = 0; i < skeletons.size(); ++i)
        if (SkeletonGraphic* g = skeletons[i].get()) DressPreview(*g, SkinRig(id, static_cast<int>(i)), g->loop);
}

void SkinOfferBtn::click()
{
    // The reward arrives after this call has returned, so the callback checks that the button
    // still exists.
    const Ref<SkinOfferBtn> self(this);
    QUOX::RequestRewarded([self] {
        if (SkinOfferBtn* b = self.get()) b->claimed();
    }, "skin_offer_" + std::to_string(skinSetId));
}

void SkinOfferBtn::claimed()
{
    if (GameManager* manager = GameManager::instance()) {
        // Buying and using come before Retry() below, since the rebuilt level dresses its people
        // from the set in use.
        manager->userData().BuySkinSet(skinSetId);
        manager->userData().UseSkinSet(skinSetId);
    }
    GamePlay* game = GamePlay::instance();
    if (game) {
        if (game->shopUI) game->shopUI->JustUpdateASkinSet();
        // The level is built again so its people wear the new set.
        game->Retry();
    }
    if (SkinOfferUI* ui = offerUI.get()) ui->Hide();
}

void SkinOfferUI::Serialize(Fields& f)
{
    f("panel", panel);
    f("closeBtn", closeBtn);
    f("allOfferSkinSetIds", allOfferSkinSetIds);
    f("offerBtns", offerBtns);
}

void SkinOfferUI::Awake()
{
    for (auto& b : offerBtns)
        if (b) b->SetOfferUI(this);
    BindClick(closeBtn.get(), this, &SkinOfferUI::_Close);
}

void SkinOfferUI::Check()
{
    GamePlay* game = GamePlay::instance();
    const int space = game && game->gameSetting ? game->gameSetting->skinOfferSpace : 3;
    if (++checkCount < space) return;
    // Reset before the candidates are known, so an attempt that finds too few sets also waits a
    // full interval for the next.
    checkCount = 0;

    GameManager* manager = GameManager::instance();
    std::vector<int> candidates;
    for (int id : allOfferSkinSetIds)
        if (!(manager && manager->userData().boughtSkinSetIds.Contains(id))) candidates.push_back(id);
    // Without a set for every button the panel stays closed; candidates[i] below relies on this.
    if (candidates.size() < offerBtns.size()) return;
    // Random removal leaves the rest in their listed order: with 5 candidates and 2 buttons, three
    // are dropped.
    while (candidates.size() > offerBtns.size())
        candidates.erase(candidates.begin() + Random::Range(0, static_cast<int>(candidates.size())));
    for (std::size_t i = 0; i < offerBtns.size(); ++i)
        if (SkinOfferBtn* b = offerBtns[i].get()) b->SetSkinSet(candidates[i]);
    if (panel) panel->SetActive(true);
    EmitScreen();
}

void SkinOfferUI::EmitScreen() const
{
    nlohmann::json offered = nlohmann::json::array();
    for (const auto& b : offerBtns)
        if (b) offered.push_back(b->skinSetId);
    EventLog::Emit("screen", {{"screen", "offer"}, {"sets", offered}});
}

void SkinOfferUI::_Close()
{
    // Declined: the panel's OverlayPanel lets the level go on and names it again.
    Hide();
}

void SkinOfferUI::Hide()
{
    if (panel) panel->SetActive(false);
}
