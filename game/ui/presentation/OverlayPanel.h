#pragma once
#include "engine/core/Component.h"

// A panel laid over the game scene's screens (settings, the shop, a notice). While it is open over
// a level in play the level stands still; once it goes, the screen beneath is named again.
class OverlayPanel : public Behaviour {
public:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    void letGo();
    bool holding = false;
};
