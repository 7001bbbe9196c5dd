#pragma once
#include "engine/ui/Button.h"

// Calls `handler` on `self` when `button` is clicked, for as long as `self` lives.
template <class T>
void BindClick(Button* button, T* self, void (T::*handler)())
{
    if (!button) return;
    const Ref<T> weak(self);
    button->onClick.AddListener([weak, handler] {
        if (T* t = weak.get()) (t->*handler)();
    });
}
