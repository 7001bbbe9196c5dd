/*
 * Keeps the main camera and the logical screen size in file-wide state, and converts points
 * between world and screen with them. The two conversions undo each other while the camera, its
 * zoom and the screen size stay the same.
 */
#include "engine/render/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

namespace {
Ref<Camera> mainCamera;
Vec2 logicalScreen{1080, 1920};
}  // namespace

void Camera::Serialize(Fields& f)
{
    f("orthographicSize", orthographicSize);
    f("backgroundColor", backgroundColor);
}

void Camera::Awake()
{
    if (!mainCamera) mainCamera = this;
}

void Camera::OnDestroy()
{
    if (mainCamera.get() == this) mainCamera.reset();
}

Camera* Camera::main()
{
    if (!mainCamera) mainCamera = FindObjectOfType<Camera>();
    return mainCamera.get();
}

Vec2 Camera::screenSize() { return logicalScreen; }
void Camera::setScreenSize(Vec2 size) { logicalScreen = size; }

Vec2 Camera::WorldToScreenPoint(Vec2 world) const
{
    const float ppu = pixelsPerUnit();
    const Vec2 c = transform().position();
    // At 1080 x 1920 and size 9.6 a unit is 100 pixels: world (1, 2) seen from (0, 0) lands at
    // (640, 760).
    return {logicalScreen.x / 2 + (world.x - c.x) * ppu, logicalScreen.y / 2 - (world.y - c.y) * ppu};
}

Vec2 Camera::ScreenToWorldPoint(Vec2 screen) const
{
    const float ppu = pixelsPerUnit();
    const Vec2 c = transform().position();
    return {c.x + (screen.x - logicalScreen.x / 2) / ppu, c.y - (screen.y - logicalScreen.y / 2) / ppu};
}
