#pragma once
#include <vector>

#include "engine/core/Component.h"

class Button;
class SkeletonGraphic;
class SkinOfferUI;

// One offered skin set: its preview, and the button that takes it for a rewarded advert.
class SkinOfferBtn : public Behaviour {
public:
    std::vector<Ref<SkeletonGraphic>> skeletons;
    Ref<SkinOfferUI> offerUI;
    int skinSetId = 0;

    void Serialize(Fields& f) override;
    void Awake() override;
    void SetOfferUI(SkinOfferUI* ui) { offerUI = ui; }
    void SetSkinSet(int id);

private:
    void click();
    void claimed();
};

// Now and then at a level start, offers a few skin sets the player does not own.
class SkinOfferUI : public Behaviour {
public:
    Ref<GameObject> panel;
    Ref<Button> closeBtn;
    std::vector<int> allOfferSkinSetIds;
    std::vector<Ref<SkinOfferBtn>> offerBtns;
    int checkCount = 0;  // level starts counted since the last attempt, for this scene only

    void Serialize(Fields& f) override;
    void Awake() override;
    // Counts a level start; every skinOfferSpace-th may open the panel.
    void Check();
    void _Close();
    bool isOpen() const { return panel && panel->activeSelf(); }
    // Closes without naming the screen beneath (the caller moves to another screen).
    void Hide();
    // The "screen" event of the open panel, with the sets on offer.
    void EmitScreen() const;
};
