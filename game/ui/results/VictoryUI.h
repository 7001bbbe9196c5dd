#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UIEvent.h"

class SkinProcessUI;
class WinParticles;

// The victory screen: a mark over the finished level, then the panel with the skin progress bar
// and confetti; the option buttons wait for the bar and for the confetti's first moments.
class VictoryUI : public Behaviour {
public:
    Ref<GameObject> vObject;
    Ref<GameObject> panel;
    Ref<SkinProcessUI> skinProcessUI;
    Ref<WinParticles> winPS;
    std::vector<Ref<GameObject>> optionBtns;
    float openDelay = 1;  // seconds of the mark before the panel
    bool w8 = false;      // the skin bar still needs the player
    UIEvent<> onOptionsShown;  // for scene wiring: the panel is finished and waits for the player

    void Serialize(Fields& f) override;
    // `isCurrentLevel`: the level won is the saved current one (the skin bar grows only then).
    void Open(bool isCurrentLevel);
    void SetDelay(bool value) { openDelay = value ? 1.0f : 0.0f; }
    void WaitFinish() { w8 = false; }
    void Close();
    bool wasCurrentLevel() const { return currentLevel; }
    bool isOpening() const { return isRoutineRunning(opening); }
    bool isShowing() const { return (vObject && vObject->activeSelf()) || (panel && panel->activeSelf()); }

private:
    Routine open(bool isCurrentLevel);
    bool currentLevel = false;
    std::uint64_t opening = 0;
};
