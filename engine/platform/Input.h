#pragma once
#include "engine/core/Math.h"

// The pointer (mouse or first touch, treated alike), in logical screen pixels: x to the right,
// y downward, 1080 wide. The window or the script harness feeds it once a frame, before anything reads it.
namespace Input {
bool GetMouseButton(int button = 0);      // held this frame
bool GetMouseButtonDown(int button = 0);  // went down this frame
bool GetMouseButtonUp(int button = 0);    // went up this frame
Vec2 mousePosition();

// Feeding side: the latest state seen; BeginFrame turns it into this frame's edges.
void FeedPointer(Vec2 screenPosition, bool down);
void FeedPosition(Vec2 screenPosition);
void BeginFrame();
void Reset();
}  // namespace Input
