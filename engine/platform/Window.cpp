#include "engine/platform/Window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

Vec2 Window::LogicalSizeFor(int w, int h)
{
    // 1080 logical pixels across and never wider than 9:16: a taller window gets a taller frame,
    // a wider one (square, landscape) gets the 9:16 frame scaled to its height, with bars beside
    // it, so every control anchored to the frame's corners stays on screen.
    if (w <= 0 || h <= 0) return {1080, 1920};
    return {1080, static_cast<float>(std::max(1920L, std::lround(1080.0 * h / w)))};
}

Window::Window() = default;

Window::~Window()
{
    render.reset();
    if (window) SDL_DestroyWindow(window);
    IMG_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool Window::Open(const WindowOptions& options, std::string* error)
{
    headless = options.headless;
    if (headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Mouse and touch are one pointer: touches arrive as mouse events too, and are read once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    IMG_Init(IMG_INIT_PNG);
    int w = options.width, h = options.height;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (headless) {
        // The dummy window keeps the asked proportions with its shorter side 1080 pixels, so a
        // screenshot of a landscape window shows the frame between its bars.
        const double scale = 1080.0 / std::max(1, std::min(options.width, options.height));
        w = static_cast<int>(std::lround(options.width * scale));
        h = static_cast<int>(std::lround(options.height * scale));
        flags = 0;
    } else if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
#ifdef __EMSCRIPTEN__
    // The page is the window: the canvas takes the whole viewport, and follows it when resizable.
    if (!headless) {
        w = EM_ASM_INT({ return window.innerWidth; });
        h = EM_ASM_INT({ return window.innerHeight; });
        // The software renderer draws one pixel per window unit: without WebGL the canvas must not be high-DPI.
        const bool webgl = EM_ASM_INT({
            const c = document.createElement('canvas');
            return (c.getContext('webgl2') || c.getContext('webgl')) ? 1 : 0;
        });
        if (!webgl) flags &= ~SDL_WINDOW_ALLOW_HIGHDPI;
    }
#endif
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window) {
        if (error) *error = std::string("cannot open window: ") + SDL_GetError();
        return false;
    }
    render = std::make_unique<Renderer>();
    if (!render->Init(window, options.software.value_or(headless), error, headless)) return false;
    render->setPresent(!headless);
    updateLogicalSize();
    return true;
}

void Window::updateLogicalSize()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    logical = LogicalSizeFor(w, h);
    render->setLogicalSize(static_cast<int>(logical.x), static_cast<int>(logical.y));
    Camera::setScreenSize(logical);
}

// The logical frame sits centred in the window at the largest scale that fits.
bool Window::fit(float& scale, Vec2& offset) const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return false;
    scale = std::min(w / logical.x, h / logical.y);
    offset = {(w - logical.x * scale) / 2, (h - logical.y * scale) / 2};
    return true;
}

Vec2 Window::toLogical(float wx, float wy) const
{
    float scale = 1;
    Vec2 o;
    if (!fit(scale, o)) return {};
    return {(wx - o.x) / scale, (wy - o.y) / scale};
}

Vec2 Window::toWindow(Vec2 p) const
{
    float scale = 1;
    Vec2 o;
    if (!fit(scale, o)) return {};
    return {p.x * scale + o.x, p.y * scale + o.y};
}

void Window::setForeground(bool foreground)
{
    // Minimising also takes the focus: one change is reported once.
    if (foreground == inForeground) return;
    inForeground = foreground;
    if (onAppState) onAppState(foreground);
}

bool Window::PumpEvents()
{
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: open = false; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: updateLogicalSize(); break;
            case SDL_WINDOWEVENT_MINIMIZED: setForeground(false); break;
            case SDL_WINDOWEVENT_RESTORED: setForeground(true); break;
#ifdef __EMSCRIPTEN__
            // A page loses the focus to its own address bar; only a hidden page has left the player.
            case SDL_WINDOWEVENT_HIDDEN: setForeground(false); break;
            case SDL_WINDOWEVENT_SHOWN: setForeground(true); break;
#else
            case SDL_WINDOWEVENT_FOCUS_LOST: setForeground(false); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: setForeground(true); break;
#endif
            default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: setForeground(false); break;
        case SDL_APP_DIDENTERFOREGROUND: setForeground(true); break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) Input::FeedPointer(toLogical(e.button.x, e.button.y), true);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) Input::FeedPointer(toLogical(e.button.x, e.button.y), false);
            break;
        case SDL_MOUSEMOTION: Input::FeedPosition(toLogical(e.motion.x, e.motion.y)); break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE && !headless) open = false;
            break;
        default: break;
        }
    }
    return open;
}
