#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "game/services/sdk/AppOpenSdk.h"

namespace QUOX {

// App-open adverts: keeps one loaded at all times, shows it at launch to a returning player when
// it is ready early enough, and again each time the app comes back to the foreground. Loads try
// the three ad units in turn and never give up.
class GA_AOAController : public Behaviour {
public:
    // The app's ad units, tried in this order.
    static constexpr std::array<const char*, 3> adUnitIds = {"pub-7720154432019866/4127093381",
                                                              "pub-7720154432019866/4127093382",
                                                              "pub-7720154432019866/4127093383"};
    static inline const char* const appPlayCountKey = "app_play_count";

    void Awake() override;
    void OnDestroy() override;

    // Counts the launch and starts the SDK. Called by the bridge once the device is online.
    void Init();
    void OnAppStateChanged(AppState state);
    void RequestAndLoadAppOpenAd();
    void ShowAppOpenAd();
    void DestroyAppOpenAd();
    [[nodiscard]] bool IsAppOpenAdAvailable() const { return appOpenAd != nullptr; }

    // Launches that reached the network, kept across runs.
    [[nodiscard]] static int appPlayCount();
    static void setAppPlayCount(int value);
    // Unattended runs that launch twice can leave out the launch-time advert; foreground returns
    // still show one.
    static void SetLaunchAdvertSkipped(bool skipped);

    [[nodiscard]] bool isShowing() const { return isShowingAd; }
    [[nodiscard]] int nextAdUnit() const { return adId; }
    [[nodiscard]] const std::string& adUnitInUse() const { return currentAUId; }

private:
    void HandleInitCompleteAction(const InitializationStatus& initstatus);
    [[nodiscard]] AdRequest CreateAdRequest() const { return {}; }
    void onLoaded(std::shared_ptr<AppOpenAd> ad, const AdError* error);
    void reload();
    void HandleAdDidDismissFullScreenContent();
    void HandleAdFailedToPresentFullScreenContent(const AdError& error);
    void HandleAdDidPresentFullScreenContent();
    void HandleAdDidRecordImpression();
    void HandlePaidEvent(const AdValue& value);

    std::shared_ptr<AppOpenAd> appOpenAd;
    bool firstOpen = false;
    int adId = 0;
    std::string currentAUId;
    bool isShowingAd = false;

    SdkEvent<AppState>::Token appStateToken = 0;
    int loadGeneration = 0;  // a completion of a load superseded since is dropped
};

}  // namespace QUOX
