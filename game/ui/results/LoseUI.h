#pragma once
#include "engine/core/Component.h"

class Button;

// The lose screen: a mark over the level, then the panel. Skip is offered only for the saved
// current level, next only for an older one being replayed.
class LoseUI : public Behaviour {
public:
    Ref<GameObject> xObject;
    Ref<GameObject> panel;
    Ref<Button> skipBtn;
    Ref<Button> nextBtn;
    // Centred alone; beside next when next shows.
    Ref<Button> homeBtn;

    void Serialize(Fields& f) override;
    void Open(bool isCurrentLevel, float delaySeconds);
    void Close();
    bool isShowing() const { return panel && panel->activeSelf(); }

private:
    void open();
    Routine advert();
    std::uint64_t panelCall = 0;
};
