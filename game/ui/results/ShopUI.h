#pragma once
#include <vector>

#include "engine/core/Component.h"

class Button;
class Text;
class SkeletonGraphic;
class ShopUI;

// One skin set in the shop: its preview, the rewarded-video counter that unlocks it, and the
// button that puts an owned set in use.
class SkinSetUI : public Behaviour {
public:
    int skinSetId = 0;
    int videoRequire = 1;
    Ref<GameObject> useBtn;
    Ref<Text> rewardText;  // its parent object is the watch-video button
    Ref<GameObject> inUseMark;
    std::vector<Ref<SkeletonGraphic>> skeletons;
    Ref<ShopUI> shopUI;
    bool bought = false;
    bool used = false;

    void Serialize(Fields& f) override;
    void Awake() override;

    void Init(ShopUI* shop);
    // Puts the set's two rigs on its preview figures.
    void DressPreviews();
    // Recomputes owned and in-use from the saved progress; true when the set is in use.
    bool Refresh();
    void _watchVideo();
    void _clickUse();
    // Marks the entry used or not and, when used, puts the set in use for the game.
    void Use(bool use);
    // The same on screen only.
    void UseSkinSet(bool use);
    // Rewarded videos watched for this set, kept across runs.
    int videoWatched() const;

private:
    void watchVideoSuccess();
    void showCounter();
    GameObject* watchButton() const;
    void showUsed(bool use);
};

// The skin shop opened from the home screen: one entry per skin set, in id order.
class ShopUI : public Behaviour {
public:
    Ref<GameObject> panel;
    Ref<GameObject> notifiObj;
    Ref<Button> openBtn;
    Ref<Button> closeBtn;
    std::vector<Ref<SkinSetUI>> skinSetUIs;
    Ref<SkinSetUI> currentUseSkinSetUI;
    // Panels drawn over the shop (the settings) that an advert leading here closes first.
    std::vector<Ref<GameObject>> coveringPanels;

    void Serialize(Fields& f) override;
    void Awake() override;
    void Start() override;

    void _open();
    void _close();
    void UseSkinSet(SkinSetUI* entry);
    // Something changed in the sets the player owns while the shop was closed.
    void JustUpdateASkinSet() { setHasNotifi(true); }
    // The sets still to earn: every shop id in ascending order but `except` and the owned ones.
    [[nodiscard]] std::vector<int> GetDefaultShopSkinSetIds(int except) const;
    bool hasNotifi() const;
    void setHasNotifi(bool value);
    bool isOpen() const { return panel && panel->activeSelf(); }

private:
    void refreshAll();
    void openFromAdvert();
    bool previewsDressed = false;
};
