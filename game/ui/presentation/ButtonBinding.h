#pragma once
#include "engine/core/Component.h"
#include "engine/ui/Button.h"

// Calls `handler` on `self` whenever the Button on its object is clicked (while `self` lives).
template <class T>
void OnOwnButtonClick(T& self, void (T::*handler)())
{
    auto* button = self.template GetComponent<Button>();
    if (!button) return;
    const Ref<T> ref(&self);
    button->onClick.AddListener([ref, handler] {
        if (T* t = ref.get()) (t->*handler)();
    });
}
