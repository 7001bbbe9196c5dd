#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/services/sdk/AdSdk.h"

namespace QUOX {

// How the house network behaves; set from the desktop config.
struct HouseAdSettings {
    float loadSeconds = 1;       // real time from a load request to its result
    float countdownSeconds = 3;  // how long a full-screen advert runs before it can be closed
    float fillRate = 1;          // share of loads that get an advert
    float failureRate = 0;       // share of shows that fail to display
};

// One full-screen house advert handed to the screen that draws it.
struct HouseAdShow {
    AdFormat kind = AdFormat::Interstitial;
    std::string placement;
    float countdownSeconds = 3;
    int creative = 0;                       // which of the game's own promotions it shows
    std::function<void()> countdownEnded;  // the advert has run its time (the reward is earned)
    std::function<void()> clicked;         // the player tapped its call to action
    std::function<void()> closed;          // the player closed it
};

// Draws house adverts: a full-screen card and a banner strip. The scene's advert screens register
// one; without one nothing can be shown and shows fail.
class IHouseAdPresenter {
public:
    virtual ~IHouseAdPresenter() = default;
    [[nodiscard]] virtual bool ShowCard(HouseAdShow show) = 0;
    // `clicked` runs when the player taps the banner's call to action.
    virtual void ShowBanner(bool mediumRectangle, int creative, std::function<void()> clicked) = 0;
    virtual void HideBanner() = 0;
};

// The desktop's advert network: it serves the game's own promotions as adverts. Loads finish after
// a set delay and may go unfilled; shows may fail; impressions name the network and a revenue.
// Its events reach the units through the main-thread queue, as a phone SDK's would.
class HouseAdNetwork : public IAdSdk {
public:
    static inline const char* const networkName = "house";
    static constexpr int creativeCount = 3;

    explicit HouseAdNetwork(HouseAdSettings s = {}) : settings(s) {}

    // The presenter in use; a presenter unregisters itself (null) before it goes away.
    static void SetPresenter(IHouseAdPresenter* presenter);
    static IHouseAdPresenter* presenter();

    void SetConsent(bool consent) override { hasConsent = consent; }
    void Init(const std::string& appKey, const std::vector<AdFormat>& formats) override;
    void LoadInterstitial() override;
    [[nodiscard]] bool IsInterstitialReady() const override { return interReady; }
    void ShowInterstitial(const std::string& placement) override;
    [[nodiscard]] bool IsRewardedVideoAvailable() const override { return rewardedReady; }
    void ShowRewardedVideo(const std::string& placement) override;
    void LoadRewardedVideo() override;
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void Tick(double nowSeconds) override;

    const HouseAdSettings& currentSettings() const { return settings; }
    [[nodiscard]] bool consent() const { return hasConsent; }

private:
    struct PendingLoad {
        AdFormat kind;
        double due;
    };
    // Events go through the main-thread queue and are dropped once this network is gone.
    void post(std::function<void()> call);
    [[nodiscard]] std::function<void()> guarded(std::function<void()> call) const;
    void startLoad(AdFormat kind);
    [[nodiscard]] bool isLoading(AdFormat kind) const;
    [[nodiscard]] bool draw(float chance) const;
    void finishLoad(AdFormat kind);
    void reportImpression(AdFormat kind, const std::string& placement);
    bool showCard(AdFormat kind, const std::string& placement);

    HouseAdSettings settings;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::vector<PendingLoad> loads;
    double now = 0;
    bool initialized = false;
    bool hasConsent = false;
    bool interReady = false;
    bool rewardedReady = false;
    bool cardOnScreen = false;
    bool bannerLoaded = false;
    bool bannerMediumRectangle = false;
    // Interstitials and rewarded videos rotate through the promotions from different starts.
    int nextCreative[2] = {0, 1};
};

}  // namespace QUOX
