#pragma once
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UIEvent.h"

class Fields;
class RectTransform;

// Scrolls its content rectangle inside a viewport by dragging, with inertia after release and an
// elastic (or clamped) stop at the content's edges. Other components can watch the drags
// (onBeginDrag, onEndDrag) and steer it through velocity and the normalized position.
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // empty: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds to spring back past an edge
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    Vec2 velocity;                    // reference pixels a second, y up

    UIEvent<PointerEventData&> onBeginDrag;
    UIEvent<PointerEventData&> onDrag;
    UIEvent<PointerEventData&> onEndDrag;
    UIEvent<Vec2> onValueChanged;  // the normalized position, when the content moved

    void Serialize(Fields& f) override;
    void LateUpdate() override;
    void OnDisable() override;

    // 0 shows the content's left (bottom) edge, 1 its right (top) edge.
    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void setNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v);
    bool isDragging() const { return dragging; }
    void StopMovement() { velocity = {}; }

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
    };
    RectTransform* viewRect() const;
    // The viewport's and the content's rectangles in the viewport's space (pivot origin, y up).
    bool bounds(Bounds& view, Bounds& contentBounds) const;
    // How far the content, moved by `delta`, would have to move back to stay within the edges.
    Vec2 calculateOffset(Vec2 delta) const;
    float normalizedOnAxis(int axis) const;
    void setNormalizedOnAxis(float value, int axis);
    void setContentAnchoredPosition(Vec2 position);

    Vec2 pointerStartLocal;
    Vec2 contentStartPosition;
    Vec2 prevPosition;
    Bounds prevView, prevContent;
    bool hasPrev = false;
    bool dragging = false;
};
