/*
 * Serves house adverts through timed loads and a presenter that draws them. A load request waits
 * in a queue that Tick drains against the frame clock; its result sets a ready flag and posts an
 * event. A full-screen show needs that flag, spends it on success and gives the presenter
 * callbacks that post the later events. Init has to come first, because a load requested earlier
 * is dropped without an event, and no load finishes unless Tick runs. The presenter is shared by
 * all instances, while flags, queue and creative positions belong to one.
 */
#include "game/services/sdk/HouseAdNetwork.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/platform/Log.h"
#include "game/services/sdk/MainThread.h"

namespace QUOX {
namespace {
// Not owned, so it must be cleared before the presenter dies. The app-open adverts draw through it
// too.
IHouseAdPresenter* activePresenter = nullptr;

const char* unitName(AdFormat kind)
{
    switch (kind) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::RewardedVideo: return "rewarded_video";
    case AdFormat::Banner: return "banner";
    case AdFormat::AppOpen: return "app_open";
    }
    return "";
}

// What one house impression is worth, in US dollars.
double revenueOf(AdFormat kind)
{
    switch (kind) {
    case AdFormat::Interstitial: return 0.004;
    case AdFormat::RewardedVideo: return 0.012;
    case AdFormat::Banner: return 0.0004;
    case AdFormat::AppOpen: return 0.006;
    }
    return 0;
}
}  // namespace

void HouseAdNetwork::post(std::function<void()> call)
{
    MainThread::Post(guarded(std::move(call)));
}

// Wraps a call so that it does nothing once this network is destroyed. The closure holds a weak
// pointer to the token, so it detects the end of the network without prolonging its life, which is
// what makes capturing a raw `this` workable in the callbacks below.
std::function<void()> HouseAdNetwork::guarded(std::function<void()> call) const
{
    return [alive = std::weak_ptr<int>(alive), call = std::move(call)] {
        if (alive.lock()) call();
    };
}

void HouseAdNetwork::SetPresenter(IHouseAdPresenter* presenter) { activePresenter = presenter; }
IHouseAdPresenter* HouseAdNetwork::presenter() { return activePresenter; }

void HouseAdNetwork::Init(const std::string& /*appKey*/, const std::vector<AdFormat>& formats)
{
    if (initialized) return;
    initialized = true;
    Log::Info(std::string("house advert network started (consent: ") + (hasConsent ? "yes" : "no") + ")");
    // Posted rather than raised here, so listeners are not called from inside Init.
    post([this] { events.sdkInitializationCompleted.Raise(); });
    // Rewarded videos load by themselves, as mediation SDKs do.
    if (std::find(formats.begin(), formats.end(), AdFormat::RewardedVideo) != formats.end())
        startLoad(AdFormat::RewardedVideo);
}

bool HouseAdNetwork::isLoading(AdFormat kind) const
{
    return std::any_of(loads.begin(), loads.end(), [kind](const PendingLoad& l) { return l.kind == kind; });
}

bool HouseAdNetwork::draw(float chance) const
{
    // Certain outcomes draw nothing, so the default setup leaves the seeded game draws alone.
    if (chance >= 1) return true;
    if (chance <= 0) return false;
    return Random::value() < chance;
}

void HouseAdNetwork::startLoad(AdFormat kind)
{
    // At most one load per format is pending; a second request joins the first and gets no event
    // of its own.
    if (!initialized || isLoading(kind)) return;
    // Counts from the clock of the last Tick, not from the moment of the call. With now at 10 and
    // loadSeconds at 1, the load finishes in the first Tick whose clock reaches 11.
    loads.push_back({kind, now + settings.loadSeconds});
}

void HouseAdNetwork::Tick(double nowSeconds)
{
    now = nowSeconds;
    // Finishing a load may start another; only the ones due now finish.
    std::vector<AdFormat> due;
    // Due entries leave the queue before any is finished, so isLoading is already false for them
    // and a follow-up load of the same format is accepted. It also keeps this loop's iterator
    // clear of additions to the vector.
    for (auto it = loads.begin(); it != loads.end();) {
        if (it->due <= now) {
            due.push_back(it->kind);
            it = loads.erase(it);
        } else {
            ++it;
        }
    }
    for (AdFormat kind : due) finishLoad(kind);
}

void HouseAdNetwork::finishLoad(AdFormat kind)
{
    const bool filled = draw(settings.fillRate);
    Log::Debug(std::string("house ") + unitName(kind) + (filled ? " loaded" : " not filled"));
    switch (kind) {
    case AdFormat::Interstitial:
        interReady = filled;
        post([this, filled] { (filled ? events.interstitial.ready : events.interstitial.loadFailed).Raise(); });
        break;
    case AdFormat::RewardedVideo:
        if (filled) {
            rewardedReady = true;
            post([this] { events.rewarded.availabilityChanged.Raise(true); });
        } else {
            // An unfilled rewarded load is not retried here; the next one needs LoadRewardedVideo.
            post([this] { events.rewarded.loadFailed.Raise(); });
        }
        break;
    case AdFormat::Banner:
        bannerLoaded = filled;
        post([this, filled] { (filled ? events.banner.loaded : events.banner.loadFailed).Raise(); });
        break;
    case AdFormat::AppOpen: break;  // served by the app-open network
    }
}

void HouseAdNetwork::LoadInterstitial()
{
    // An advert that is already loaded is kept, and the request then ends without a new event.
    if (!interReady) startLoad(AdFormat::Interstitial);
}

void HouseAdNetwork::LoadRewardedVideo()
{
    if (!rewardedReady) startLoad(AdFormat::RewardedVideo);
}

void HouseAdNetwork::LoadBanner(BannerSize size, BannerPosition /*bottom only on the desktop*/)
{
    bannerMediumRectangle = size == BannerSize::MediumRectangle;
    // Forgets the previous banner, so DisplayBanner does nothing until the new load is filled.
    bannerLoaded = false;
    startLoad(AdFormat::Banner);
}

void HouseAdNetwork::reportImpression(AdFormat kind, const std::string& placement)
{
    ImpressionData record;
    record.adNetwork = networkName;
    record.adUnit = unitName(kind);
    record.instanceName = std::string("house_") + unitName(kind);
    record.placement = placement;
    record.country = "ZZ";
    record.revenue = revenueOf(kind);
    // Dereferencing the revenue is valid because it was assigned just above.
    record.allData = nlohmann::json{{"adNetwork", record.adNetwork},
                                    {"adUnit", record.adUnit},
                                    {"instanceName", record.instanceName},
                                    {"placement", record.placement},
                                    {"country", record.country},
                                    {"revenue", *record.revenue}}
                         .dump();
    post([this, record] {
        events.impressionSuccess.Raise(record);
        events.impressionDataReady.Raise(record);
    });
}

// Tries to put a full-screen card up and returns whether it is showing. A refusal changes neither
// the creative rotation nor the ready flag, so the caller can fail this show and try the same
// loaded advert later.
bool HouseAdNetwork::showCard(AdFormat kind, const std::string& placement)
{
    IHouseAdPresenter* view = activePresenter;
    // The draw comes last, so a show that is already ruled out uses up no random number. A
    // failureRate of 0.2 gives a 0.8 chance of going on.
    if (!view || cardOnScreen || !draw(1 - settings.failureRate)) return false;
    HouseAdShow show;
    show.kind = kind;
    show.placement = placement;
    show.countdownSeconds = settings.countdownSeconds;
    const bool rewarded = kind == AdFormat::RewardedVideo;
    // A reference into the array, so the advance below moves this format's own position.
    int& creative = nextCreative[rewarded ? 1 : 0];
    show.creative = creative;
    // The reward depends on the countdown ending, not on the card being closed. Placement is
    // captured by value because the callback outlives this call.
    show.countdownEnded = guarded([this, rewarded, placement] {
        if (!rewarded) return;
        post([this, placement] {
            events.rewarded.ended.Raise();
            events.rewarded.rewarded.Raise(placement);
        });
    });
    show.clicked = guarded([this, rewarded] {
        post([this, rewarded] { (rewarded ? events.rewarded.clicked : events.interstitial.clicked).Raise(); });
    });
    show.closed = guarded([this, rewarded] {
        // Cleared at once rather than in the posted event, so a listener of that event can already
        // show another advert.
        cardOnScreen = false;
        post([this, rewarded] { (rewarded ? events.rewarded.closed : events.interstitial.closed).Raise(); });
        // Replaces the advert just spent; interstitials have to be requested again by the game.
        if (rewarded) startLoad(AdFormat::RewardedVideo);
    });
    if (!view->ShowCard(std::move(show))) return false;
    cardOnScreen = true;
    // Advances only after the presenter accepted the card. With three creatives the positions run
    // 0, 1, 2 and back to 0.
    creative = (creative + 1) % creativeCount;
    return true;
}

void HouseAdNetwork::ShowInterstitial(const std::string& placement)
{
    // Short-circuits, so without a loaded advert the presenter is not asked and nothing is drawn.
    const bool shown = interReady && showCard(AdFormat::Interstitial, placement);
    if (!shown) {
        post([this] { events.interstitial.showFailed.Raise(); });
        return;
    }
    interReady = false;
    post([this] {
        events.interstitial.opened.Raise();
        events.interstitial.showSucceeded.Raise();
    });
    reportImpression(AdFormat::Interstitial, placement);
}

void HouseAdNetwork::ShowRewardedVideo(const std::string& placement)
{
    const bool shown = rewardedReady && showCard(AdFormat::RewardedVideo, placement);
    if (!shown) {
        post([this] { events.rewarded.showFailed.Raise(); });
        return;
    }
    rewardedReady = false;
    post([this] {
        events.rewarded.availabilityChanged.Raise(false);
        events.rewarded.opened.Raise();
        events.rewarded.started.Raise();
    });
    reportImpression(AdFormat::RewardedVideo, placement);
}

void HouseAdNetwork::DisplayBanner()
{
    if (!bannerLoaded || !activePresenter) return;
    // Uses the interstitial position without advancing it, so the banner shows the promotion the
    // next interstitial would.
    activePresenter->ShowBanner(bannerMediumRectangle, nextCreative[0],
                                guarded([this] { post([this] { events.banner.clicked.Raise(); }); }));
    reportImpression(AdFormat::Banner, "banner");
}

void HouseAdNetwork::HideBanner()
{
    if (activePresenter) activePresenter->HideBanner();
}

}  // namespace QUOX
