#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/services/sdk/AdSdk.h"

namespace QUOX {

// Whether the app is in front of the player.
enum class AppState { Background, Foreground };
const char* AppStateName(AppState state);  // "Background", "Foreground"

struct AdError {
    std::string message;
};
// What one shown advert earned: a currency code and a value in millionths of it.
struct AdValue {
    std::string currencyCode;
    std::int64_t value = 0;
};
struct AdRequest {};  // the default request: no keywords, no extras
enum class ScreenOrientation { Portrait, Landscape };
struct InitializationStatus {};

// One loaded app-open advert. Its events come on the main loop.
class AppOpenAd {
public:
    virtual ~AppOpenAd() = default;
    SdkEvent<> OnAdFullScreenContentClosed;
    SdkEvent<const AdError&> OnAdFullScreenContentFailed;
    SdkEvent<> OnAdFullScreenContentOpened;
    SdkEvent<> OnAdImpressionRecorded;
    SdkEvent<const AdValue&> OnAdPaid;

    virtual void Show() = 0;
    // Releases the advert; a destroyed advert cannot be shown.
    virtual void Destroy() = 0;
};

// The app-open advert SDK. The desktop serves house adverts; a phone build plugs in its real SDK.
// Completions come on the main loop.
class IAppOpenSdk {
public:
    virtual ~IAppOpenSdk() = default;
    virtual void Initialize(std::function<void(const InitializationStatus&)> done) = 0;
    virtual void SetiOSAppPauseOnBackground(bool) {}
    // Exactly one of `ad` and `error` is given, unless the network answered with nothing at all.
    using LoadDone = std::function<void(std::shared_ptr<AppOpenAd> ad, const AdError* error)>;
    virtual void Load(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                      LoadDone done) = 0;
    // Called once a frame on the main loop with the real (unscaled) clock, for SDKs that keep time.
    virtual void Tick(double /*nowSeconds*/) {}
};

namespace AppOpenSdk {
// The SDK in use: the desktop's house network unless replaced.
IAppOpenSdk& Active();
// Replaces the SDK (tests, other platforms); null brings back a fresh house network.
void SetActive(std::unique_ptr<IAppOpenSdk> sdk);
}  // namespace AppOpenSdk

// Tells whoever listens when the app goes to the background or comes back. Fed by the window's
// events and by scripts; a change to the state it is already in is not reported.
namespace AppStateEventNotifier {
SdkEvent<AppState>& AppStateChanged();
void Notify(AppState state);
void Reset();  // back to the foreground, without telling anyone (between tests)
}  // namespace AppStateEventNotifier

}  // namespace QUOX
