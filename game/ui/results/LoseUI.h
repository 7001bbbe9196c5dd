#pragma once
#include "engine/core/Component.h"

// The lose screen, opened after a short delay.
class LoseUI : public Behaviour {
public:
    Ref<GameObject> panel;
    Ref<GameObject> skipButton;

    void Serialize(Fields& f) override;
    // The skip button is offered only when the level lost is the saved current one.
    void Open(bool isCurrentLevel, float delaySeconds);
    void Close();

private:
    Routine openAfter(bool isCurrentLevel, float delaySeconds);
    std::uint64_t opening = 0;
};
