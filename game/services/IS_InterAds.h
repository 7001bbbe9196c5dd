#pragma once
#include <string>

#include "engine/core/Component.h"
#include "game/services/BridgeController.h"
#include "game/services/sdk/AdSdk.h"

namespace QUOX {

// The interstitial unit: loads, shows for a placement, runs the waiting callback when the advert
// ends, and reloads after a failure with a wait that grows by a second with every retry of the run.
class IS_InterAds : public Behaviour {
public:
    void Start() override;
    void OnDestroy() override;

    // With none ready the callback runs at once; otherwise when the advert closes or fails to show.
    void ShowInterstitialAd(const std::string& placement, AdCallback callback);
    [[nodiscard]] bool IsLoadInterstitialAd();
    void LoadInterstitialAd();
    [[nodiscard]] bool IsShowing() const { return showing; }

private:
    void subscribe();
    Routine RetryLoadInterAds(float time);
    void executeCallback();
    void onLoadFailed();
    void onShowFailed();
    void onClosed();

    std::string placement;
    bool showing = false;
    int retryAttempt = 0;  // delayed reloads this run; never reset
    AdCallback successCallback;
    SdkSubscriptions subscriptions;
};

}  // namespace QUOX
