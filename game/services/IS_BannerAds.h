#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "game/services/sdk/AdSdk.h"

namespace QUOX {

// The banner unit: loads a standard banner or a medium rectangle at the bottom of the screen,
// displays it as soon as it has loaded, and retries a failed load every 3 s.
class IS_BannerAds : public Behaviour {
public:
    void Start() override;
    void OnDestroy() override;

    void LoadBanner();
    void ShowBanner(bool mrec);
    void HideBanner();
    [[nodiscard]] bool IsShowing() const { return showing; }
    // Banners are off in video capture, with adverts off and once "removeads" is stored.
    [[nodiscard]] static bool Allowed();

private:
    void subscribe();
    void RetryLoadBannerAds();
    void onLoaded();
    void onLoadFailed();

    bool bannerAdsAvailable = false;
    bool showing = false;
    bool isMREC = false;
    std::uint64_t pendingLoad = 0;
    SdkSubscriptions subscriptions;
};

}  // namespace QUOX
