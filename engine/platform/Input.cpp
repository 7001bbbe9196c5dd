/*
 * Collects pointer reports between frames and publishes them as one snapshot in BeginFrame, so
 * that until the next BeginFrame or Reset each query gives the same answer however often the Feed
 * functions are called in between.
 */
#include "engine/platform/Input.h"

namespace {
Vec2 fedPosition;
bool fedDown = false;
int pressesSinceFrame = 0;   // a press and release inside one frame still count
int releasesSinceFrame = 0;

Vec2 position;
bool held = false, wentDown = false, wentUp = false;
}  // namespace

namespace Input {
bool GetMouseButton(int button) { return button == 0 && held; }
bool GetMouseButtonDown(int button) { return button == 0 && wentDown; }
bool GetMouseButtonUp(int button) { return button == 0 && wentUp; }
Vec2 mousePosition() { return position; }

void FeedPointer(Vec2 p, bool down)
{
    fedPosition = p;
    if (down && !fedDown) ++pressesSinceFrame;
    if (!down && fedDown) ++releasesSinceFrame;
    fedDown = down;
}

void FeedPosition(Vec2 p) { fedPosition = p; }

void BeginFrame()
{
    position = fedPosition;
    wentDown = pressesSinceFrame > 0;
    wentUp = releasesSinceFrame > 0;
    // A press and release between two frames leaves fedDown false, yet the press must show as held
    // for one frame.
    held = fedDown || wentDown;
    pressesSinceFrame = releasesSinceFrame = 0;
}

void Reset()
{
    fedPosition = position = {};
    fedDown = held = wentDown = wentUp = false;
    pressesSinceFrame = releasesSinceFrame = 0;
}
}  // namespace Input
