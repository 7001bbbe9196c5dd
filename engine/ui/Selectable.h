#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"

class CanvasGroup;
class Fields;
class Graphic;
class RectTransform;

// The pressable widgets' shared part: the interactable switch (and the canvas groups' say in it)
// and the feedback on the target graphic: shrunk (or tinted) while pressed, tinted when disabled.
class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    enum class Transition { None = 0, ColorTint = 1, Scale = 2 };

    bool interactable = true;
    Transition transition = Transition::Scale;
    Ref<Graphic> targetGraphic;  // empty: the graphic on this object
    float pressedScale = 0.92f;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void Serialize(Fields& f) override;

    // Interactable, and no canvas group above says otherwise.
    bool IsInteractable() const;
    bool isPressed() const { return pressed; }
    Graphic* target() const;

    void OnPointerDown(PointerEventData& e) final;
    void OnPointerUp(PointerEventData& e) final;
    void LateUpdate() final;
    void OnDisable() final;

protected:
    // What a widget does when the pointer goes down or up on it, beyond the feedback.
    virtual void pointerDown(PointerEventData&) {}
    virtual void pointerUp(PointerEventData&) {}

private:
    mutable Ref<Graphic> ownGraphic;  // the graphic on this object, looked up once
    // Asked every frame: the canvas groups above are gathered again only when the tree's make-up
    // changes, the target's rectangle when the target does.
    mutable std::vector<Ref<const CanvasGroup>> groupsAbove;
    mutable std::uint64_t groupsGathered = ~std::uint64_t{0};
    mutable Ref<Graphic> rectOf;
    mutable Ref<RectTransform> rect;

    bool groupsAllow() const;
    RectTransform* targetRect(Graphic& g) const;
    void resetFeedback();
    bool pressed = false;
};
