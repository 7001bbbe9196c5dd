/*
 * Holds the advert SDK in use and drives it each frame, together with the app-open SDK and the
 * main-thread queue.
 */
#include "game/services/sdk/AdSdk.h"

#include "engine/core/Engine.h"
#include "game/services/sdk/AppOpenSdk.h"
#include "game/services/sdk/HouseAdNetwork.h"
#include "game/services/sdk/MainThread.h"

namespace QUOX {
namespace {
std::shared_ptr<IAdSdk>& active()
{
    static std::shared_ptr<IAdSdk> sdk = std::make_shared<HouseAdNetwork>();
    return sdk;
}
int pumpSystem = 0;
}  // namespace

namespace AdSdk {
IAdSdk& Active() { return *active(); }
std::shared_ptr<IAdSdk> ActiveShared() { return active(); }

void SetActive(std::unique_ptr<IAdSdk> sdk)
{
    // Subscriptions that share the old SDK keep it alive after this swap.
    active() = sdk ? std::shared_ptr<IAdSdk>(std::move(sdk)) : std::make_shared<HouseAdNetwork>();
}

void Install()
{
    Engine& engine = Engine::Get();
    if (pumpSystem && engine.HasSystem(pumpSystem)) return;
    pumpSystem = engine.AddSystem(FramePhase::Input, [] {
        // Looked up every frame, so a replaced SDK is ticked without another Install.
        active()->Tick(Time::unscaledTimeAsDouble());
        AppOpenSdk::Active().Tick(Time::unscaledTimeAsDouble());
        MainThread::Drain();
    });
}
}  // namespace AdSdk

}  // namespace QUOX
