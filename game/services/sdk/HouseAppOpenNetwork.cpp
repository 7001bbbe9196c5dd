/*
 * Serves app-open adverts from the same presenter as the other house formats. Load queues a
 * request, Tick decides its outcome once the delay has passed, and the result reaches the caller
 * through the main-thread queue as either an advert or an error. The advert then works without the
 * network: it carries its own copy of the settings and posts its own events. Initialize must
 * precede Load, and the caller has to keep the advert alive to receive its events.
 */
#include "game/services/sdk/HouseAppOpenNetwork.h"

#include "engine/core/Random.h"
#include "engine/platform/Log.h"
#include "game/services/sdk/MainThread.h"

namespace QUOX {
namespace {
bool houseDraw(float chance)
{
    // Certain outcomes draw nothing, so the default setup leaves the seeded game draws alone.
    if (chance >= 1) return true;
    if (chance <= 0) return false;
    return Random::value() < chance;
}
}  // namespace

class HouseAppOpenNetwork::Ad : public AppOpenAd, public std::enable_shared_from_this<Ad> {
public:
    Ad(HouseAdSettings settings, int creative) : settings(settings), creative(creative) {}

    void Show() override
    {
        // Events hold the advert weakly, so those still queued when its last owner lets go are
        // dropped. This relies on the advert being owned by a shared_ptr, as Tick creates it.
        const std::weak_ptr<Ad> self = weak_from_this();
        auto post = [self](std::function<void(Ad&)> call) {
            MainThread::Post([self, call = std::move(call)] {
                if (auto ad = self.lock()) call(*ad);
            });
        };
        // The first reason found wins, and later checks are skipped once one is set, so a doomed
        // show makes no random draw.
        const char* why = destroyed ? "the advert was destroyed"
                          : shown   ? "the advert was already shown"
                                    : nullptr;
        IHouseAdPresenter* view = HouseAdNetwork::presenter();
        if (!why && !view) why = "no screen to show it on";
        if (!why && !houseDraw(1 - settings.failureRate)) why = "the advert could not be displayed";
        if (!why) {
            HouseAdShow card;
            card.kind = AdFormat::AppOpen;
            card.placement = "app_open";
            card.countdownSeconds = settings.countdownSeconds;
            card.creative = creative;
            // No other card callback is set, so app-open adverts report neither clicks nor the end
            // of the countdown.
            card.closed = [post] { post([](Ad& ad) { ad.OnAdFullScreenContentClosed.Raise(); }); };
            if (!view->ShowCard(std::move(card))) why = "another advert is on screen";
        }
        if (why) {
            const AdError error{why};
            post([error](Ad& ad) { ad.OnAdFullScreenContentFailed.Raise(error); });
            return;
        }
        // Set only once the card is up, so a failed show leaves the advert usable for another
        // attempt.
        shown = true;
        post([](Ad& ad) {
            ad.OnAdFullScreenContentOpened.Raise();
            ad.OnAdImpressionRecorded.Raise();
            ad.OnAdPaid.Raise(AdValue{"USD", valueMicros});
        });
    }
    void Destroy() override { destroyed = true; }

private:
    HouseAdSettings settings;
    int creative = 0;
    bool shown = false;
    bool destroyed = false;
};

void HouseAppOpenNetwork::Initialize(std::function<void(const InitializationStatus&)> done)
{
    initialized = true;
    Log::Info("house app-open network started");
    // Lets the queued completion notice that the network was replaced or destroyed before it ran.
    std::weak_ptr<int> guard = alive;
    MainThread::Post([guard, done = std::move(done)] {
        if (guard.lock() && done) done(InitializationStatus{});
    });
}

void HouseAppOpenNetwork::Load(const std::string& adUnitId, ScreenOrientation, const AdRequest&, LoadDone done)
{
    if (!initialized) {
        const AdError error{"the app-open network is not initialized"};
        MainThread::Post([done = std::move(done), error] {
            if (done) done(nullptr, &error);
        });
        return;
    }
    Log::Debug("house app-open load for " + adUnitId);
    // Unlike the other house formats, requests are not merged: each gets its own entry and its own
    // completion.
    loads.push_back({now + settings.loadSeconds, std::move(done)});
}

void HouseAppOpenNetwork::Tick(double nowSeconds)
{
    now = nowSeconds;
    std::vector<LoadDone> due;
    for (auto it = loads.begin(); it != loads.end();) {
        if (it->due <= now) {
            due.push_back(std::move(it->done));
            it = loads.erase(it);
        } else {
            ++it;
        }
    }
    std::weak_ptr<int> guard = alive;
    for (LoadDone& done : due) {
        std::shared_ptr<AppOpenAd> ad;
        if (houseDraw(settings.fillRate)) {
            ad = std::make_shared<Ad>(settings, nextCreative);
            // Only a filled load moves the rotation on.
            nextCreative = (nextCreative + 1) % HouseAdNetwork::creativeCount;
        }
        MainThread::Post([guard, done = std::move(done), ad] {
            if (!guard.lock() || !done) return;
            if (ad) {
                done(ad, nullptr);
                return;
            }
            // The error lives on this stack frame, so the callback must copy whatever it wants to
            // keep.
            const AdError error{"No fill."};
            done(nullptr, &error);
        });
    }
}

}  // namespace QUOX
