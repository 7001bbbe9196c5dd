#include "game/services/FakeLoad.h"

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/ui/Slider.h"
#include "game/services/BridgeController.h"
#include "game/services/PopupGDPR.h"

namespace QUOX {

void FakeLoad::Serialize(Fields& f)
{
    f("popupGDPR", popupGDPR);
    f("slider", slider);
    f("gameScene", gameScene);
}

void FakeLoad::show(float percent)
{
    if (slider) slider->setValue(percent);
}

void FakeLoad::Start()
{
    if (slider) {
        slider->maxValue = 100;
        slider->setValue(0);
    }
    if (popupGDPR) popupGDPR->SetUp(this);
    else LoadData();  // a boot scene without the popup still boots
}

void FakeLoad::LoadData()
{
    if (started) return;
    started = true;
    // The bridge waits for the network by itself; loading goes on without it.
    if (BridgeController* bridge = BridgeController::instance()) bridge->Init();
    if (slider) {
        slider->maxValue = 100;
        slider->setValue(0);
    }
    EventLog::Emit("boot_loading", {});
    StartRoutine(play());
}

Routine FakeLoad::play()
{
    float loadPercent = 0;
    const float p = 50;  // end of the scripted fill
    const float v = 20;  // percent a second
    // The first step comes at once: the bar moves in the frame loading starts.
    do {
        loadPercent += v * Time::deltaTime();
        show(loadPercent);
        co_await NextFrame();
    } while (loadPercent < p);
    // Hold, so the scripted part lasts 5.5 seconds whatever the speeds.
    co_await Seconds{5.5f - p / v};
    const std::shared_ptr<AsyncOperation> load = Engine::Get().LoadSceneAsync(gameScene);
    while (!load->isDone) {
        loadPercent = load->progress * 50 + 55;
        show(loadPercent);
        co_await NextFrame();
    }
}

}  // namespace QUOX
