#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Fields;

// An orthographic camera: `orthographicSize` is half the visible height in world units.
// The screen is the logical render size (1080 wide); world y grows upward, screen y downward.
class Camera : public Behaviour {
public:
    float orthographicSize = 9.6f;
    Color backgroundColor{0.55f, 0.8f, 0.95f, 1};

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnDestroy() override;

    static Camera* main();
    // Logical screen size in pixels (set by the window or the headless harness).
    static Vec2 screenSize();
    static void setScreenSize(Vec2 size);

    Vec2 WorldToScreenPoint(Vec2 world) const;
    Vec2 ScreenToWorldPoint(Vec2 screen) const;
    float pixelsPerUnit() const { return screenSize().y / (2 * orthographicSize); }
};
