#pragma once
#include "engine/core/Math.h"

class Renderer;

// A stack of screen clip rectangles for the UI: each push intersects with the one below.
namespace UIClip {
// False, with nothing pushed, when nothing of `screenRect` stays visible: skip that drawing.
[[nodiscard]] bool Push(Renderer& r, const Rect& screenRect);
void Pop(Renderer& r);
}  // namespace UIClip
