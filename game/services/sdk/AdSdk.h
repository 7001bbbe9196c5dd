#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace QUOX {

// A multicast SDK event.
template <class... Args>
using SdkEvent = Event<Args...>;

enum class AdFormat { RewardedVideo, Interstitial, Banner, AppOpen };
enum class BannerSize { Banner, MediumRectangle };
enum class BannerPosition { Bottom, Top };

// One impression as the mediation reports it.
struct ImpressionData {
    std::string adNetwork;
    std::string adUnit;  // "interstitial", "rewarded_video", "banner"
    std::string instanceName;
    std::string placement;
    std::string country;
    std::optional<double> revenue;  // US dollars
    std::string allData;            // the whole record as text
};

// The events of the mediation SDK. An SDK raises them on the main loop only; one that works on
// other threads posts them through MainThread first.
struct AdSdkEvents {
    SdkEvent<> sdkInitializationCompleted;
    SdkEvent<const ImpressionData&> impressionSuccess;
    SdkEvent<const ImpressionData&> impressionDataReady;

    struct Interstitial {
        SdkEvent<> ready, loadFailed, showSucceeded, showFailed, clicked, opened, closed;
    } interstitial;
    struct Rewarded {
        SdkEvent<> opened, clicked, closed, started, ended, showFailed, loadFailed;
        SdkEvent<bool> availabilityChanged;
        SdkEvent<const std::string&> rewarded;  // the placement whose reward was earned
    } rewarded;
    struct Banner {
        SdkEvent<> loaded, loadFailed, clicked, screenPresented, screenDismissed, leftApplication;
    } banner;
};

// The advert mediation SDK the ad units talk to. The desktop serves house adverts; a phone build
// plugs in its real SDK behind the same calls.
class IAdSdk {
public:
    virtual ~IAdSdk() = default;
    AdSdkEvents events;

    virtual void SetConsent(bool consent) = 0;
    virtual void Init(const std::string& appKey, const std::vector<AdFormat>& formats) = 0;
    virtual void SetNetworkStateTracking(bool) {}
    virtual void SetClientSideRewardCallbacks(bool) {}
    virtual void SetAdaptersDebug(bool) {}
    virtual void ValidateIntegration() {}

    virtual void LoadInterstitial() = 0;
    [[nodiscard]] virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;

    [[nodiscard]] virtual bool IsRewardedVideoAvailable() const = 0;
    virtual void ShowRewardedVideo(const std::string& placement) = 0;
    virtual void LoadRewardedVideo() = 0;

    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    // Called once a frame on the main loop with the real (unscaled) clock, for SDKs that keep time.
    virtual void Tick(double /*nowSeconds*/) {}
};

namespace AdSdk {
// The SDK in use: the desktop's house advert network unless replaced.
IAdSdk& Active();
std::shared_ptr<IAdSdk> ActiveShared();
// Replaces the SDK (tests, other platforms); null brings back a fresh house advert network.
void SetActive(std::unique_ptr<IAdSdk> sdk);
// Adds the per-frame pump (SDK clock, then the main-thread queue) to the engine; keeps one.
void Install();
}  // namespace AdSdk

// A unit's handlers on one SDK's events, removed together. Holds the SDK so that its events
// outlive the subscriptions even when another SDK is made active meanwhile.
class SdkSubscriptions {
public:
    SdkSubscriptions() = default;
    SdkSubscriptions(const SdkSubscriptions&) = delete;
    SdkSubscriptions& operator=(const SdkSubscriptions&) = delete;
    ~SdkSubscriptions() { Clear(); }

    // The SDK subscribed to: the one active at the first call.
    IAdSdk& sdk()
    {
        if (!held) held = AdSdk::ActiveShared();
        return *held;
    }
    template <class... A, class F>
    void Add(SdkEvent<A...>& event, F&& handler)
    {
        auto token = event.Subscribe(std::forward<F>(handler));
        undo.push_back([&event, token] { event.Unsubscribe(token); });
    }
    void Clear()
    {
        for (auto& u : undo) u();
        undo.clear();
        held.reset();
    }

private:
    std::shared_ptr<IAdSdk> held;
    std::vector<std::function<void()>> undo;
};

}  // namespace QUOX
