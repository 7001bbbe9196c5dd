#pragma once
#include <string>

#include "engine/core/Component.h"
#include "game/services/BridgeController.h"
#include "game/services/sdk/AdSdk.h"

namespace QUOX {

class IS_BannerAds;
class IS_InterAds;
class IS_RewardAds;

// Starts the mediation SDK with the player's consent and owns the three advert units.
class ISManager : public Behaviour {
public:
    std::string appKey;
    Ref<IS_BannerAds> bannerAdsController;
    Ref<IS_InterAds> interAdsController;
    Ref<IS_RewardAds> rewardAdsController;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

    // Starts the SDK; once per launch, when the device is online.
    void Init();
    // Consent from "IronSource_Consent": 1 agreed; anything else declined.
    void SetConsent();
    void ShowInterAd(const std::string& placement, AdCallback callback);
    void ShowRewardAd(const std::string& placement, AdCallback callback);
    void ShowBannerAd(bool isMREC);
    void HideBanner();

    IS_InterAds* InterAdsController() const;
    IS_RewardAds* RewardAdsController() const;
    // An interstitial or a rewarded advert is on screen.
    [[nodiscard]] bool IsShowingAd() const;

private:
    void sdkInitializationCompleted();
    void impressionSuccess(const ImpressionData& record);

    SdkSubscriptions subscriptions;
    bool initialized = false;
};

// An analytics event of the advert layer, through the bridge's analytics service.
void LogAdEvent(const std::string& name);

}  // namespace QUOX
