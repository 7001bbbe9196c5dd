#pragma once
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Fields;
class GameObject;

// Where a UI object lies on screen: an affine map from its local space (origin at its pivot,
// x right, y down, reference pixels) to screen pixels, and the size of its rectangle.
struct UIFrame {
    // screen = (a x + c y + tx, b x + d y + ty)
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 size;
    Vec2 pivot{0, 1};  // as in RectTransform: (0, 0) is the bottom-left corner, (1, 1) the top-right

    Vec2 ToScreen(Vec2 local) const { return {a * local.x + c * local.y + tx, b * local.x + d * local.y + ty}; }
    // Empty when the frame is squashed flat (a zero scale).
    std::optional<Vec2> ToLocal(Vec2 screen) const;
    // The rectangle in local space (y down): its top-left corner and size.
    Rect localRect() const { return {-pivot.x * size.x, -(1 - pivot.y) * size.y, size.x, size.y}; }
    bool Contains(Vec2 screen) const;
    // Axis-aligned bounds of the rectangle on screen.
    Rect screenBounds() const;
    // For drawing: the scale along each local axis (x negative when mirrored) and the rotation
    // in degrees, counter-clockwise on screen.
    Vec2 scale() const;
    float rotationDegrees() const;
    // A frame whose origin sits at `offset` in this one, rotated and then scaled.
    UIFrame Then(Vec2 offset, float rotationDegrees, Vec2 scale) const;
};

// The rectangle of a UI object, laid out inside its parent's rectangle (or the whole canvas) by
// anchors, pivot and offsets. anchoredPosition is y-up, as in the editor, while screen pixels are
// y-down. The object's Transform scale and rotation apply about the pivot, down the tree.
class RectTransform : public Behaviour {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;  // of the pivot from the anchors' reference point, y up
    Vec2 sizeDelta{100, 100};
    // Pressed-button feedback on top of the Transform's scale: drawn, but not hit-tested, so a
    // release near the edge of a shrunk button still counts as over it.
    float pressScale = 1;

    void Serialize(Fields& f) override;

    // The rectangle relative to the pivot, y up: (x, y) is its bottom-left corner.
    Rect rect() const;
    Vec2 size() const;
    // Bounds on screen in pixels, y down, with every scale down the tree applied.
    Rect screenRect() const;
    UIFrame frame() const;
    // The point under `screen` relative to the pivot, y up; empty when the object is scaled flat.
    std::optional<Vec2> ScreenToLocalPoint(Vec2 screen) const;
    bool ContainsScreenPoint(Vec2 screen) const;

    // The frame of any object of a UI tree. An object without a RectTransform fills its parent;
    // a root canvas covers the whole screen. `forDrawing` adds the pressed-button feedback.
    static UIFrame FrameOf(const GameObject& go, bool forDrawing = false);
    static UIFrame ChildFrame(const UIFrame& parent, const GameObject& child, bool forDrawing);
    // The whole screen as a canvas sees it: reference pixels, origin at the top-left corner.
    static UIFrame ScreenFrame();
};
