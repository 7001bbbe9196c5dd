#pragma once
#include <functional>
#include <string>

#include "game/core/Singleton.h"

namespace QUOX {

class FirebaseManager;
class GA_AOAController;
class ISManager;
class PreInterUI;

// A callback handed to an advert request; it may be empty.
using AdCallback = std::function<void()>;

// The one facade through which the game asks for adverts: it decides whether an advert is shown,
// when the caller's callback runs and which analytics event is logged, paces interstitials by
// time, and starts the advert and analytics services once the network is reachable.
class BridgeController : public Singleton<BridgeController> {
public:
    // Video capture: requests complete at once without an advert and no banner is shown.
    bool makeVideoQc = false;
    Ref<PreInterUI> preInterUI;
    Ref<ISManager> isManager;
    Ref<FirebaseManager> firebaseManager;
    Ref<GA_AOAController> aOAController;

    void Serialize(Fields& f) override;
    void Awake() override;

    // Starts the services as soon as the internet is reachable. Called once at boot.
    void Init();
    // Interstitial paced by time: the callback runs exactly once, at once when no advert is shown,
    // otherwise when the advert closes or fails to show. `preinter` has no effect.
    void ShowInterAds(AdCallback successCallback, const std::string& placement, bool preinter = false);
    // The time gate is open and an interstitial is ready.
    [[nodiscard]] bool CheckInterAd();
    [[nodiscard]] bool CheckRewardAd();
    // The callback runs only once the reward is earned; with no advert ready the no-advert notice
    // shows and the callback is dropped.
    void ShowRewardedAds(AdCallback successCallback, const std::string& placement);
    void ShowBannerAds(bool value, bool isMREC);
    // A full-screen advert has just ended: restarts the interstitial time gate.
    void JustShowedAnAd();
    void RemoveAds();

    // Stored inverted under "removeads": true while the key is absent. Governs the banner only.
    [[nodiscard]] bool CanShowAd() const;
    void setCanShowAd(bool value);
    // Frame-clock time at which the last full-screen advert ended; 0 at launch.
    [[nodiscard]] float lastShowAdTime() const { return lastShowAd; }

    // The no-advert purchase for this run: no interstitial or banner, rewards granted at once.
    static void SetAdvertsOff(bool off);
    [[nodiscard]] static bool advertsOff();
    // Requests complete without an advert (video capture or adverts off).
    [[nodiscard]] bool adsBypassed() const { return makeVideoQc || advertsOff(); }

private:
    Routine wait4InternetConnect();
    void logEvent(const std::string& name) const;

    float lastShowAd = 0;  // real time: a panel holding the level stops game time, not the pacing
    bool initStarted = false;
};

// The requests as a caller without a bridge in the scene still expects them to end: the
// interstitial's callback runs at once; a rewarded request shows the no-advert notice.
void RequestInterstitial(AdCallback successCallback, const std::string& placement);
void RequestRewarded(AdCallback successCallback, const std::string& placement);

}  // namespace QUOX
