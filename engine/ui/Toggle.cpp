/*
 * Keeps the stored state and the graphic in step: a click goes through setIsOn, which has
 * SetIsOnWithoutNotify store the value and refresh the graphic before listeners run, so they read
 * the new state.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"

void Toggle::Serialize(Fields& f)
{
    Selectable::Serialize(f);
    f("isOn", on);
    f("graphic", graphic);
}

void Toggle::Awake() { showGraphic(); }

void Toggle::setIsOn(bool value)
{
    if (value == on) return;
    SetIsOnWithoutNotify(value);
    onValueChanged.Invoke(value);
}

void Toggle::SetIsOnWithoutNotify(bool value)
{
    on = value;
    showGraphic();
}

void Toggle::OnPointerClick(PointerEventData&)
{
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    setIsOn(!on);
}

void Toggle::showGraphic()
{
    if (Graphic* g = graphic.get()) g->setEnabled(on);
}
