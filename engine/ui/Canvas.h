#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"

class Fields;
struct UIFrame;

// The root of a UI tree, drawn over the world in screen space. Its rectangle is the whole
// logical screen, scaled to a 1080-pixel-wide reference. It draws its subtree depth-first in
// hierarchy order (parents before children, siblings in order), skipping inactive objects and
// disabled graphics. A canvas inside another canvas is drawn as part of the outer one.
class Canvas : public Behaviour, public ScreenDrawable {
public:
    static constexpr float referenceWidth = 1080;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

    int sortingOrder() const override { return order; }
    void setSortingOrder(int value) { order = value; }
    void DrawScreen(Renderer& r) override;

    // True unless an enabled canvas sits above this one.
    bool isRootCanvas() const;
    // The topmost raycast target of this canvas under a screen point, or null.
    GameObject* Raycast(Vec2 screen) const;

    // The logical screen in pixels (the renderer's, or 1080 x 1920 without one).
    static Vec2 screenSize();
    // Screen pixels per reference pixel.
    static float scaleFactor();
    // Active root canvases, topmost first: highest sorting order, then the one drawn last.
    static std::vector<Canvas*> TopmostFirst();

private:
    int order = 0;
    std::uint64_t enableSequence = 0;
};
