#pragma once
#include <string>

#include "engine/core/Component.h"

// A panel laid over the game scene's screens (settings, the shop, a notice). While it is open over
// a level in play the level stands still; once it goes, the screen beneath is named again.
class OverlayPanel : public Behaviour {
public:
    // Named in the event log when the panel opens and while it is the newest one open; empty when
    // whoever opens the panel names it.
    std::string screen;
    // Covers the whole game, as a phone's advert does: game time stops under it on any screen.
    bool fullScreen = false;

    ~OverlayPanel() override
    {
        if (counted) --openCount;
    }
    void Serialize(Fields& f) override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    // The newest open panel that names its own screen, or null.
    static const OverlayPanel* topNamed();
    // Whether any panel (an advert, settings, the shop, a notice) is open over the screens.
    static bool anyOpen() { return openCount > 0; }

private:
    void letGo();
    bool holding = false;
    bool counted = false;
    static inline int openCount = 0;
};
