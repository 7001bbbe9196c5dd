#pragma once
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

class Graphic;

// An on/off switch: a tap flips it; its check mark graphic shows while it is on.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    Ref<Graphic> graphic;  // the check mark
    UIEvent<bool> onValueChanged;

    void Serialize(Fields& f) override;
    void Awake() override;

    bool isOn() const { return on; }
    void setIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void OnPointerClick(PointerEventData& e) override;

private:
    void showGraphic();
    bool on = true;
};
