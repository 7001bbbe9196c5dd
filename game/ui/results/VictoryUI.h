#pragma once
#include "engine/core/Component.h"

// The victory screen.
class VictoryUI : public Behaviour {
public:
    Ref<GameObject> panel;

    void Serialize(Fields& f) override;
    // `isCurrentLevel`: the level won is the saved current one (progress grows only then).
    void Open(bool isCurrentLevel);
    void Close();
    bool wasCurrentLevel() const { return currentLevel; }

private:
    bool currentLevel = false;
};
