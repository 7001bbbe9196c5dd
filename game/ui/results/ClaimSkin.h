#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

class Button;
class SkeletonGraphic;

// The panel that hands over an earned skin set, for a rewarded advert, or lets the player decline it.
class ClaimSkin : public Behaviour {
public:
    Ref<GameObject> panel;
    Ref<GameObject> loseItBtn;
    Ref<GameObject> rewardIcon;
    Ref<Button> claimBtn;
    std::vector<Ref<SkeletonGraphic>> skeletons;
    std::function<void()> claimCallback;
    std::function<void()> closeCallback;
    int skinSetId = 0;
    bool showReward = false;
    std::string placement;

    void Serialize(Fields& f) override;
    void Awake() override;
    // Fills and opens the panel.
    void SetData(int skinSetId, std::function<void()> claimCallback, std::function<void()> closeCallback,
                 std::string placement, bool showReward);
    void _claim();
    void _ignoreIt();
    bool isOpen() const { return panel && panel->activeSelf(); }
    // Hides the panel without running its callbacks (every way home).
    void Hide();

private:
    void claimSuccess();
    void close();
};
