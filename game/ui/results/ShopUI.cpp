/*
 * Runs the skin shop: entries that are unlocked by watching rewarded videos, and the panel that
 * holds them. Ownership and the set in use come from the saved user data, while video counts and
 * the notification flag live in the preferences. Entries copy that state in Refresh, so the shop
 * refreshes them at start and on every opening. Choosing a set goes from the entry through
 * ShopUI::UseSkinSet, which switches the previous entry off before the new one on.
 */
#include "game/ui/results/ShopUI.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Prefs.h"
#include "engine/render/SkeletonGraphic.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/ui/results/SkinPreview.h"
#include "game/ui/results/UIBind.h"
#include "game/services/BridgeController.h"
#include "game/services/sdk/HouseAdScreen.h"

namespace {
// Null without a GameManager; callers then treat every set as not owned.
UserData* savedProgress()
{
    GameManager* manager = GameManager::instance();
    return manager ? &manager->userData() : nullptr;
}
}  // namespace

void SkinSetUI::Serialize(Fields& f)
{
    f("skinSetId", skinSetId);
    f("videoRequire", videoRequire);
    f("useBtn", useBtn);
    f("rewardText", rewardText);
    f("inUseMark", inUseMark);
    f("skeletons", skeletons);
}

void SkinSetUI::Awake()
{
    if (useBtn) BindClick(useBtn->GetComponent<Button>(), this, &SkinSetUI::_clickUse);
    if (GameObject* watch = watchButton()) BindClick(watch->GetComponent<Button>(), this, &SkinSetUI::_watchVideo);
}

// The watch button is found as the parent of the reward text, so moving that text in the hierarchy
// changes which object is bound, shown and hidden.
GameObject* SkinSetUI::watchButton() const
{
    if (!rewardText) return nullptr;
    Transform* parent = rewardText->transform().parent();
    return parent ? &parent->gameObject() : nullptr;
}

void SkinSetUI::Init(ShopUI* shop) { shopUI = shop; }

void SkinSetUI::DressPreviews()
{
    for (std::size_t i = 0; i < skeletons.size(); ++i)
        if (SkeletonGraphic* g = skeletons[i].get()) DressPreview(*g, SkinRig(skinSetId, static_cast<int>(i)), true);
}

// watchVideoSuccess writes under this same key, so the two strings have to stay equal. A set
// without a stored count starts at 0.
int SkinSetUI::videoWatched() const { return Prefs::GetInt("skinset_videowatched_" + std::to_string(skinSetId), 0); }

void SkinSetUI::showCounter()
{
    if (rewardText) rewardText->text = std::to_string(videoWatched()) + "/" + std::to_string(videoRequire);
}

// Updates the display and the `used` flag, not the saved data. The use button needs a set that is
// owned and not in use, so `bought` has to be current before this is called.
void SkinSetUI::showUsed(bool use)
{
    used = use;
    if (useBtn) useBtn->SetActive(bought && !use);
    if (inUseMark) inUseMark->SetActive(use);
}

// Returns whether this set is the one in use, which is how refreshAll finds the current entry.
bool SkinSetUI::Refresh()
{
    UserData* data = savedProgress();
    bought = data && data->boughtSkinSetIds.Contains(skinSetId);
    if (GameObject* watch = watchButton()) watch->SetActive(!bought);
    showUsed(data && data->currentSkinSetId == skinSetId);
    showCounter();
    return used;
}

void SkinSetUI::_watchVideo()
{
    const Ref<SkinSetUI> self(this);
    QUOX::RequestRewarded([self] {
        if (SkinSetUI* entry = self.get()) entry->watchVideoSuccess();
    }, "skin_reward_" + std::to_string(skinSetId));
}

// Each rewarded video adds one to the stored count, and the set is bought when the count reaches
// `videoRequire`. With 3 required, the second video only updates the counter to "2/3"; the third
// buys the set and puts it in use.
void SkinSetUI::watchVideoSuccess()
{
    const int watched = videoWatched() + 1;
    Prefs::SetInt("skinset_videowatched_" + std::to_string(skinSetId), watched);
    showCounter();
    if (watched < videoRequire) return;
    if (UserData* data = savedProgress()) data->BuySkinSet(skinSetId);
    // Set before _clickUse, because showUsed reads it to decide on the use button.
    bought = true;
    if (GameObject* watch = watchButton()) watch->SetActive(false);
    _clickUse();
}

void SkinSetUI::_clickUse()
{
    // Going through the shop also switches off the entry used before; an entry without a shop has
    // only itself to update.
    if (ShopUI* shop = shopUI.get()) shop->UseSkinSet(this);
    else Use(true);
}

// Only switching on reaches the game or the saved data. Switching off changes the display alone,
// since the next set overwrites the saved choice.
void SkinSetUI::Use(bool use)
{
    showUsed(use);
    if (!use) return;
    if (GamePlay* game = GamePlay::instance()) game->UseSkinSet(skinSetId);
    else if (UserData* data = savedProgress()) data->UseSkinSet(skinSetId);
}

// Changes how the entry looks without applying or saving the set.
void SkinSetUI::UseSkinSet(bool use) { showUsed(use); }

void ShopUI::Serialize(Fields& f)
{
    f("panel", panel);
    f("notifiObj", notifiObj);
    f("openBtn", openBtn);
    f("closeBtn", closeBtn);
    f("skinSetUIs", skinSetUIs);
    f("coveringPanels", coveringPanels);
}

void ShopUI::Awake()
{
    BindClick(openBtn.get(), this, &ShopUI::_open);
    BindClick(closeBtn.get(), this, &ShopUI::_close);
    // The house adverts promote the skin sets: tapping one opens the shop, over whatever is showing.
    const Ref<ShopUI> self(this);
    QUOX::HouseAdScreen::SetLanding([self] {
        if (ShopUI* shop = self.get()) shop->openFromAdvert();
    });
}

void ShopUI::Start()
{
    // Opened without the boot scene there is no progress to show.
    if (!GameManager::instance()) return;
    // Entries need the shop before a click, or they would apply their set without switching off
    // the previous one.
    for (auto& ref : skinSetUIs)
        if (SkinSetUI* entry = ref.get()) entry->Init(this);
    refreshAll();
    if (notifiObj) notifiObj->SetActive(hasNotifi());
}

void ShopUI::refreshAll()
{
    for (auto& ref : skinSetUIs)
        if (SkinSetUI* entry = ref.get(); entry && entry->Refresh()) currentUseSkinSetUI = entry;
}

void ShopUI::_open()
{
    if (!GameManager::instance()) return;
    // Sets can be gained outside the shop, for example from the claim panel, so the entries are
    // read again before the panel shows.
    refreshAll();
    setHasNotifi(false);
    // The previews read every set's rigs: done when the shop is first opened, not at start.
    if (!previewsDressed)
        for (auto& ref : skinSetUIs)
            if (SkinSetUI* entry = ref.get()) entry->DressPreviews();
    previewsDressed = true;
    if (panel) panel->SetActive(true);
    EventLog::Emit("screen", {{"screen", "shop"}});
}

void ShopUI::openFromAdvert()
{
    // The banner shows over every panel; the shop must not open hidden under one.
    std::vector<GameObject*> covering;
    for (auto& ref : coveringPanels) covering.push_back(ref.get());
    // The no-video notice lives with the manager, over every scene.
    if (GameManager* manager = GameManager::instance()) covering.push_back(manager->noAds2ShowUI.get());
    for (GameObject* over : covering)
        if (over && over->activeSelf()) over->SetActive(false);
    _open();
}

void ShopUI::_close()
{
    // The panel's OverlayPanel names the screen beneath.
    if (panel) panel->SetActive(false);
}

void ShopUI::UseSkinSet(SkinSetUI* entry)
{
    // Choosing the entry already in use skips the switch-off and just applies it again.
    if (SkinSetUI* previous = currentUseSkinSetUI.get(); previous && previous != entry) previous->Use(false);
    currentUseSkinSetUI = entry;
    if (entry) entry->Use(true);
}

// Lists the sets not yet owned, leaving out `except`. Ids here are positions in `skinSetUIs`, so
// the list order has to match the set ids. With four entries, sets 0 and 2 owned and `except` 3,
// the result is just 1.
std::vector<int> ShopUI::GetDefaultShopSkinSetIds(int except) const
{
    std::vector<int> ids;
    UserData* data = savedProgress();
    for (int id = 0; id < static_cast<int>(skinSetUIs.size()); ++id)
        if (id != except && !(data && data->boughtSkinSetIds.Contains(id))) ids.push_back(id);
    return ids;
}

// The key's presence is the flag, whatever its value, which is why clearing it deletes the key.
bool ShopUI::hasNotifi() const { return Prefs::HasKey("shop_notifi"); }

void ShopUI::setHasNotifi(bool value)
{
    if (value) Prefs::SetInt("shop_notifi", 1);
    else Prefs::DeleteKey("shop_notifi");
    // The badge on the shop button follows the flag.
    if (notifiObj) notifiObj->SetActive(value);
}
