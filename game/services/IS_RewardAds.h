#pragma once
#include <string>

#include "engine/core/Component.h"
#include "game/services/BridgeController.h"
#include "game/services/sdk/AdSdk.h"

namespace QUOX {

// The rewarded unit: tracks availability, shows for a placement and runs the waiting callback only
// when the reward is earned. Failed loads back off 2, 4 … 64 s, starting again once one arrives.
class IS_RewardAds : public Behaviour {
public:
    void Start() override;
    void OnDestroy() override;

    void ShowRewardedAd(const std::string& placement, AdCallback callback);
    [[nodiscard]] bool IsLoadRewardedAd();
    void LoadRewardedAd();
    [[nodiscard]] bool IsShowing() const { return showing; }
    [[nodiscard]] bool IsAvailable() const { return available; }

private:
    void subscribe();
    void executeCallback();
    void onClosed();
    void onAvailabilityChanged(bool flag);
    void onRewarded(const std::string& rewardPlacement);
    void onShowFailed();
    void onLoadFailed();

    int retryAttemptReward = 0;  // consecutive load failures
    bool showing = false;
    bool available = false;
    AdCallback successCallback;
    std::string shownPlacement;
    SdkSubscriptions subscriptions;
};

}  // namespace QUOX
