#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"

class Renderer;

struct WindowOptions {
    bool headless = false;
    bool fullscreen = false;
    int width = 540;   // window pixels
    int height = 960;
    std::string title = "Plimzo";
    // SDL's software renderer, or an accelerated one (falling back to software when there is
    // none); unset, a window asks for accelerated and a headless run for software.
    std::optional<bool> software;
};

// The window (or the dummy video driver when headless) with its renderer. Pumps SDL events into
// Input, mapping window pixels to the 1080-wide logical screen, and follows resizes.
class Window {
public:
    Window();
    ~Window();
    bool Open(const WindowOptions& options, std::string* error);
    // Reads pending events; false once the player closed the window.
    bool PumpEvents();
    Renderer& renderer() { return *render; }
    Vec2 logicalSize() const { return logical; }
    // The logical frame for a window of w x h pixels: 1080 wide, at least 1920 high.
    static Vec2 LogicalSizeFor(int w, int h);
    bool isHeadless() const { return headless; }
    // The window point (in window units, as events give them) of a logical screen point.
    Vec2 toWindow(Vec2 logicalPoint) const;
    // Told when the app goes to the background (true: back in front): minimised or restored, focus
    // lost or gained, and the platform's own background and foreground events.
    std::function<void(bool foreground)> onAppState;

private:
    void updateLogicalSize();
    void setForeground(bool foreground);
    Vec2 toLogical(float windowX, float windowY) const;
    bool fit(float& scale, Vec2& offset) const;

    struct SDL_Window* window = nullptr;
    std::unique_ptr<Renderer> render;
    Vec2 logical{1080, 1920};
    bool headless = false;
    bool inForeground = true;
};
