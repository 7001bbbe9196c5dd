#pragma once
#include <memory>
#include <vector>

#include "game/services/sdk/AppOpenSdk.h"
#include "game/services/sdk/HouseAdNetwork.h"

namespace QUOX {

// The desktop's app-open adverts: the game's own promotions on the house advert card. Loads finish
// after the house network's load delay and may go unfilled; shows may fail; a shown advert reports
// its impression and what it earned. Completions and events go through the main-thread queue.
class HouseAppOpenNetwork : public IAppOpenSdk {
public:
    explicit HouseAppOpenNetwork(HouseAdSettings s = {}) : settings(s) {}

    void Initialize(std::function<void(const InitializationStatus&)> done) override;
    void Load(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request, LoadDone done) override;
    void Tick(double nowSeconds) override;

    // What one house app-open impression earns, in millionths of a US dollar.
    static constexpr std::int64_t valueMicros = 6000;

private:
    class Ad;
    struct PendingLoad {
        double due;
        LoadDone done;
    };
    HouseAdSettings settings;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    std::vector<PendingLoad> loads;
    double now = 0;
    bool initialized = false;
    int nextCreative = 2;
};

}  // namespace QUOX
