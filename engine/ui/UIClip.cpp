#include "engine/ui/UIClip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Renderer.h"

namespace {
std::vector<SDL_Rect> stack;

void apply(Renderer& r)
{
    if (!r.sdl()) return;
    r.FlushDrawing();  // drawing held back is drawn under the clip it was asked under
    if (stack.empty()) SDL_RenderSetClipRect(r.sdl(), nullptr);
    else SDL_RenderSetClipRect(r.sdl(), &stack.back());
}
}  // namespace

namespace UIClip {
bool Push(Renderer& r, const Rect& s)
{
    SDL_Rect rect{static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)), 0, 0};
    rect.w = std::max(0, static_cast<int>(std::ceil(s.x + s.w)) - rect.x);
    rect.h = std::max(0, static_cast<int>(std::ceil(s.y + s.h)) - rect.y);
    if (!stack.empty()) {
        SDL_Rect both{};
        if (!SDL_IntersectRect(&stack.back(), &rect, &both)) both = {rect.x, rect.y, 0, 0};
        rect = both;
    }
    // SDL may read an empty clip rectangle as "no clipping", so the caller skips instead.
    if (rect.w <= 0 || rect.h <= 0) return false;
    stack.push_back(rect);
    apply(r);
    return true;
}

void Pop(Renderer& r)
{
    if (!stack.empty()) stack.pop_back();
    apply(r);
}
}  // namespace UIClip
