#pragma once
#include <memory>

#include "engine/core/Component.h"

class Slider;
struct AsyncOperation;

namespace QUOX {

class PopupGDPR;

// The boot scene's loading bar: once consent is known it starts the advert bridge, fills the bar
// to half on a fixed curve, holds it, then loads the game scene in the background and lets the
// load's progress finish the bar.
class FakeLoad : public Behaviour {
public:
    Ref<PopupGDPR> popupGDPR;
    Ref<Slider> slider;
    int gameScene = 1;

    void Serialize(Fields& f) override;
    void Start() override;

    // Starts the bridge and the loading routine. Called once consent is known.
    void LoadData();

private:
    Routine play();
    void show(float percent);
    bool started = false;
};

}  // namespace QUOX
