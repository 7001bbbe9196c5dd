#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

// A pressable button: runs its onClick listeners when tapped while interactable.
class Button : public Selectable, public IPointerClickHandler {
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEventData& e) override;
};
