/*
 * Routes advert requests to the advert manager or finishes them without one, and starts the
 * services once the network is up. A request is logged first, then checked against the bypass, the
 * time gate for interstitials, and the services present. The gate compares the unscaled clock with
 * lastShowAd, which only JustShowedAnAd moves, so it must be called when a full-screen advert
 * ends. The free functions at the end cover a scene with no bridge.
 */
#include "game/services/BridgeController.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "game/flow/GameManager.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GA_AOAController.h"
#include "game/services/GameConfig.h"
#include "game/services/PreInterUI.h"
#include "game/services/ISManager.h"
#include "game/services/IS_InterAds.h"
#include "game/services/IS_RewardAds.h"
#include "game/services/sdk/Reachability.h"

namespace QUOX {
namespace {
const char* const removeAdsKey = "removeads";
// Kept outside the class instance so RequestRewarded can read it with no bridge in the scene.
// Unlike the removeads key it is not written to Prefs, so it ends with the run.
bool runAdvertsOff = false;

void emitRequest(const char* kind, const std::string& placement)
{
    EventLog::Emit("ad_request", {{"kind", kind}, {"placement", placement}});
}
}  // namespace

void BridgeController::Serialize(Fields& f)
{
    f("makeVideoQc", makeVideoQc);
    f("preInterUI", preInterUI);
    f("isManager", isManager);
    f("firebaseManager", firebaseManager);
    f("aOAController", aOAController);
}

void BridgeController::Awake()
{
    // Lives for the whole run: at the root it keeps itself; under the persistent manager it is kept.
    if (!transform().parent()) DontDestroyOnLoad(gameObject());
}

void BridgeController::Init()
{
    if (initStarted) return;
    initStarted = true;
    StartRoutine(wait4InternetConnect());
}

// Checks the network once a frame for as long as it is unreachable, so the services may start late
// or not at all. Each missing service is skipped.
Routine BridgeController::wait4InternetConnect()
{
    while (!Reachability::IsReachable()) co_await NextFrame();
    if (aOAController) aOAController->Init();
    if (isManager) isManager->Init();
    if (firebaseManager) firebaseManager->Init();
}

void BridgeController::logEvent(const std::string& name) const
{
    if (firebaseManager) firebaseManager->LogEvent(name);
}

// With a delay of 30 and the last advert at 100, a request at 120 runs the callback at once and
// logs the placement as an event; one at 130 goes on to the manager. As lastShowAd starts at 0,
// the gate is also closed for the first delay after launch. A bypassed request logs no placement
// event.
void BridgeController::ShowInterAds(AdCallback successCallback, const std::string& placement, bool /*preinter*/)
{
    emitRequest("interstitial", placement);
    if (adsBypassed()) {
        if (successCallback) successCallback();
        return;
    }
    // A difference exactly equal to the delay passes.
    if (Time::unscaledTime() - lastShowAd < static_cast<float>(GameConfig::IntersDelay())) {
        if (successCallback) successCallback();
        if (!placement.empty()) logEvent(placement);
        return;
    }
    if (!isManager) {
        if (successCallback) successCallback();
        return;
    }
    isManager->ShowInterAd(placement, std::move(successCallback));
}

// Does not look at the bypass, so it can say false while ShowInterAds would still complete at
// once.
bool BridgeController::CheckInterAd()
{
    if (Time::unscaledTime() - lastShowAd < static_cast<float>(GameConfig::IntersDelay())) return false;
    IS_InterAds* inter = isManager ? isManager->InterAdsController() : nullptr;
    return inter && inter->IsLoadInterstitialAd();
}

bool BridgeController::CheckRewardAd()
{
    IS_RewardAds* rewarded = isManager ? isManager->RewardAdsController() : nullptr;
    return rewarded && rewarded->IsAvailable();
}

void BridgeController::ShowRewardedAds(AdCallback successCallback, const std::string& placement)
{
    emitRequest("rewarded", placement);
    if (adsBypassed()) {
        if (successCallback) successCallback();
        return;
    }
    if (CheckRewardAd()) {
        // CheckRewardAd is true only with a manager present, so no second null check is needed.
        isManager->ShowRewardAd(placement, std::move(successCallback));
        return;
    }
    if (GameManager* gm = GameManager::instance()) gm->NoAdsAvailable();
}

void BridgeController::ShowBannerAds(bool value, bool isMREC)
{
    if (!isManager) return;
    if (value) isManager->ShowBannerAd(isMREC);
    else isManager->HideBanner();
}

void BridgeController::JustShowedAnAd() { lastShowAd = Time::unscaledTime(); }

void BridgeController::RemoveAds() { setCanShowAd(false); }

// Only the key's presence counts, not its value, so allowing adverts again means deleting the key.
bool BridgeController::CanShowAd() const { return !Prefs::HasKey(removeAdsKey); }

void BridgeController::setCanShowAd(bool value)
{
    if (value) Prefs::DeleteKey(removeAdsKey);
    else Prefs::SetInt(removeAdsKey, 1);
}

void BridgeController::SetAdvertsOff(bool off) { runAdvertsOff = off; }
bool BridgeController::advertsOff() { return runAdvertsOff; }

void RequestInterstitial(AdCallback successCallback, const std::string& placement)
{
    if (BridgeController* bridge = BridgeController::instance()) {
        bridge->ShowInterAds(std::move(successCallback), placement, false);
        return;
    }
    Log::Warning("no advert bridge: " + placement + " goes on without an advert");
    if (successCallback) successCallback();
}

void RequestRewarded(AdCallback successCallback, const std::string& placement)
{
    if (BridgeController* bridge = BridgeController::instance()) {
        bridge->ShowRewardedAds(std::move(successCallback), placement);
        return;
    }
    Log::Warning("no advert bridge: no rewarded advert for " + placement);
    // With no bridge there is no makeVideoQc to ask, so the static switch alone decides whether
    // the reward is granted.
    if (BridgeController::advertsOff()) {
        if (successCallback) successCallback();
        return;
    }
    if (GameManager* gm = GameManager::instance()) gm->NoAdsAvailable();
}

}  // namespace QUOX
