#include "engine/ui/Button.h"

void Button::OnPointerClick(PointerEventData&)
{
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    // A listener may destroy this button: nothing here touches it after the call.
    onClick.Invoke();
}
