// Plimzo: command line, engine start-up, component registration and the frame loop.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Project.h"
#include "engine/core/Random.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Files.h"
#include "engine/platform/Input.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Script.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/GameComponents.h"
#include "game/rope/RopeStroke.h"
#include "game/services/BridgeController.h"
#include "game/services/GA_AOAController.h"
#include "game/services/PopupGDPR.h"
#include "game/services/ServiceConfig.h"
#include "game/services/sdk/AdSdk.h"
#include "game/services/sdk/HouseAppOpenNetwork.h"
#include "game/services/sdk/Reachability.h"
#include "game/services/sdk/RemoteConfig.h"
#include "game/services/sdk/UrlOpener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#ifndef PLIMZO_VERSION
// Used only when the build defines no version of its own, so --version still has something to
// print.
#define PLIMZO_VERSION "0.0.0"
#endif

namespace {
// Goes to stdout for --help, and to stderr after the error line for a bad option. The text is kept
// by hand: an option added to parse needs its line here too.
const char* const usage =
    "usage: plimzo [options]\n"
    "  --headless          no window and no sound device; exactly 1/60 s a frame, as fast as possible\n"
    "  --fullscreen        take the whole screen instead of a window\n"
    "  --window WxH        window size in pixels (default 540x960)\n"
    "  --renderer KIND     software or accelerated (default: accelerated in a window, software headless)\n"
    "  --data-dir DIR      where the save file and preferences live (default: the per-user dir)\n"
    "  --assets DIR        where the game's assets are (default: beside the program)\n"
    "  --seed N            seed every random draw\n"
    "  --script FILE       JSON lines of timed input and commands\n"
    "  --events FILE       write what happened as JSON lines\n"
    "  --screenshot FILE   save one screenshot (PNG) ...\n"
    "  --at-frame N        ... at this frame (default 1)\n"
    "  --max-frames N      stop after N frames\n"
    "  --offline           behave as if no network were reachable\n"
    "  --config FILE       service settings (JSON)\n"
    "  --launch-advert on|off  off: no app-open advert at launch (one still shows on each return to the front)\n"
    "  --consent ANSWER    ask (default), agree or decline: answers the first launch's consent popup\n"
    "  --help, --version\n";

// The initial values are what a run without options gets. An empty string means the option was not
// given, and seed is optional because 0 is a valid seed.
struct Options {
    bool headless = false;
    bool fullscreen = false;
    int windowWidth = 540, windowHeight = 960;
    std::string renderer;  // "software", "accelerated" or "" for the default
    std::string consent = "ask";
    bool noLaunchAdvert = false;
    bool offline = false;
    std::string dataDir, script, events, screenshot, config, assets;
    std::optional<unsigned> seed;
    // Has no effect without --screenshot: both places in runFrame that read it look at the
    // screenshot path first.
    long atFrame = 1;
    // -1 means no limit. toNumber refuses negative input, so the command line cannot produce it,
    // and --max-frames 0 stays a real limit that ends the run after its first frame.
    long maxFrames = -1;
};

// Run carries on with the filled options, Exit0 has already printed its answer, and Usage comes
// with an error text and ends in exit code 2.
enum class ParseResult { Run, Exit0, Usage };

// strtol stops at the first character it cannot use, so the number counts only if that is the end
// of the text: "12" gives 12, while "12x", "-3" and "" are refused. On refusal `out` keeps its old
// value.
bool toNumber(const char* text, long& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0) return false;
    out = v;
    return true;
}

// Reads the arguments from left to right and stops at the first mistake or at --help or --version,
// so whatever follows those is not checked. A repeated option keeps its last value.
ParseResult parse(int argc, char** argv, Options& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves `i` past it, so the loop does not read the value as an
        // option. The value is taken whatever it looks like: after --events, even "--offline" is a
        // file name.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // A missing value keeps the error text set by value(). `out` changes only on success, so a
        // default such as atFrame = 1 survives a refusal.
        auto number = [&](long& out) {
            std::string s;
            if (!value(s)) return false;
            if (!toNumber(s.c_str(), out)) {
                error = a + " needs a non-negative whole number, not \"" + s + "\"";
                return false;
            }
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return ParseResult::Exit0;
        } else if (a == "--version") {
            std::printf("plimzo %s\n", PLIMZO_VERSION);
            return ParseResult::Exit0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--window") {
            std::string s;
            if (!value(s)) return ParseResult::Usage;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // The fourth field is there to catch trailing text: "540x960" fills three fields and
            // passes, "540x960p" fills four and is refused. "540*960" also fills three, which is
            // why the separator is compared with x.
            if (std::sscanf(s.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 64 || h < 64 || w > 8192 ||
                h > 8192) {
                error = "--window needs a size like 540x960 (64 to 8192 pixels a side), not \"" + s + "\"";
                return ParseResult::Usage;
            }
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--renderer") {
            // Stored before it is checked; a bad value never reaches the window, because Usage
            // ends the run.
            if (!value(o.renderer)) return ParseResult::Usage;
            if (o.renderer != "software" && o.renderer != "accelerated") {
                error = "--renderer needs software or accelerated, not \"" + o.renderer + "\"";
                return ParseResult::Usage;
            }
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--launch-advert") {
            std::string s;
            if (!value(s)) return ParseResult::Usage;
            if (s != "on" && s != "off") {
                error = "--launch-advert needs on or off, not \"" + s + "\"";
                return ParseResult::Usage;
            }
            o.noLaunchAdvert = s == "off";
        } else if (a == "--consent") {
            if (!value(o.consent)) return ParseResult::Usage;
            if (o.consent != "ask" && o.consent != "agree" && o.consent != "decline") {
                error = "--consent needs ask, agree or decline, not \"" + o.consent + "\"";
                return ParseResult::Usage;
            }
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return ParseResult::Usage;
        } else if (a == "--assets") {
            if (!value(o.assets)) return ParseResult::Usage;
        } else if (a == "--script") {
            if (!value(o.script)) return ParseResult::Usage;
        } else if (a == "--events") {
            if (!value(o.events)) return ParseResult::Usage;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return ParseResult::Usage;
        } else if (a == "--config") {
            if (!value(o.config)) return ParseResult::Usage;
        } else if (a == "--seed") {
            long s = 0;
            if (!number(s)) return ParseResult::Usage;
            o.seed = static_cast<unsigned>(s);
        } else if (a == "--at-frame") {
            if (!number(o.atFrame)) return ParseResult::Usage;
        } else if (a == "--max-frames") {
            if (!number(o.maxFrames)) return ParseResult::Usage;
        } else {
            // Arguments without dashes end up here too, since the program takes no positional
            // ones.
            error = "unknown option " + a;
            return ParseResult::Usage;
        }
    }
    return ParseResult::Run;
}

// SDL's path ends in a separator, and so does the "./" used when SDL has none, so callers append
// "assets" directly. SDL allocated the text, so it is copied and then given back with SDL_free.
std::string executableDir()
{
    char* base = SDL_GetBasePath();
    std::string dir = base ? base : "./";
    SDL_free(base);
    return dir;
}

// SDL creates the per-user directory if needed and returns null when it cannot, in which case the
// current directory is used.
std::string defaultDataDir()
{
#ifdef __EMSCRIPTEN__
    return "/data";  // the page mounts the browser's persistent storage there
#endif
    char* pref = SDL_GetPrefPath("Plimzo", "Plimzo");
    std::string dir = pref ? pref : ".";
    SDL_free(pref);
    return dir;
}

#ifdef __EMSCRIPTEN__
// The page's view of the game: events as JSON lines, and where things are in page pixels.
ScriptRunner::Hooks* webHooks = nullptr;
// Null until main is about to start the browser loop; until then plimzo_where answers "null".
Window* webWindow = nullptr;
// Holds runFrame at file level because the browser loop takes a plain function pointer, which
// cannot carry captures.
std::function<bool()> webFrame;

// A string_view need not end in a zero byte, so the length goes along and UTF8ToString stops
// there.
void forwardEventToPage(std::string_view, std::string_view line)
{
    EM_ASM({ if (Module.onGameEvent) Module.onGameEvent(UTF8ToString($0, $1)); }, line.data(), line.size());
}
#endif

// The light blue stands in while there is no main camera. The Draw phase and headless screenshots
// both use this, so they clear to the same colour.
Color clearColor()
{
    Camera* cam = Camera::main();
    return cam ? cam->backgroundColor : Color{0.55f, 0.8f, 0.95f, 1};
}
}  // namespace

#ifdef __EMSCRIPTEN__
// `what` is "object" (a UI object's centre) or "rope" (a short stroke across it); the answer is JSON
// in page pixels, or "null" when there is no such thing on screen yet.
extern "C" EMSCRIPTEN_KEEPALIVE const char* plimzo_where(const char* what, const char* name)
{
    // Static so that the returned pointer outlives the call. The next call overwrites the text, so
    // the caller has to copy it before asking again and must not free it.
    static std::string answer;
    answer = "null";
    if (!webHooks || !webWindow) return answer.c_str();
    auto page = [](Vec2 p) {
        const Vec2 w = webWindow->toWindow(p);
        return nlohmann::json::array({w.x, w.y});
    };
    // An unknown kind matches neither branch and leaves the answer at "null".
    const std::string kind = what;
    if (kind == "object") {
        if (auto p = webHooks->locateObject(name)) answer = page(*p).dump();
    } else if (kind == "rope") {
        if (auto s = webHooks->strokeAcross(name)) answer = nlohmann::json::array({page(s->first), page(s->second)}).dump();
    }
    return answer.c_str();
}
#endif

// Exit code 2 means a bad command line or a script, config or event file that could not be used; 1
// means a failure in setting up or running. A script's quit hook can set its own code.
int main(int argc, char** argv)
{
    Options opt;
    std::string error;
    switch (parse(argc, argv, opt, error)) {
    case ParseResult::Exit0: return 0;
    case ParseResult::Usage:
        std::fprintf(stderr, "plimzo: %s\n%s", error.c_str(), usage);
        return 2;
    case ParseResult::Run: break;
    }

    // Parsed before the data directory or window is touched, so a mistake in the script ends the
    // run at once.
    ScriptRunner script;
    if (!opt.script.empty()) {
        auto text = Files::ReadText(opt.script, &error);
        if (!text) {
            std::fprintf(stderr, "plimzo: %s\n", error.c_str());
            return 2;
        }
        if (!script.Parse(*text, &error)) {
            std::fprintf(stderr, "plimzo: %s: %s\n", opt.script.c_str(), error.c_str());
            return 2;
        }
    }
    // Without --config the default-constructed settings stand.
    ServiceConfig services;
    if (!opt.config.empty()) {
        auto loaded = ServiceConfig::Load(opt.config, &error);
        if (!loaded) {
            std::fprintf(stderr, "plimzo: %s\n", error.c_str());
            return 2;
        }
        services = *loaded;
    }
    // The networks, remote values and switches are put in place before LoadScene, so the first
    // scene already starts with them.
    QUOX::AdSdk::SetActive(std::make_unique<QUOX::HouseAdNetwork>(services.adverts));
    QUOX::AppOpenSdk::SetActive(std::make_unique<QUOX::HouseAppOpenNetwork>(services.adverts));
    RemoteConfig::SetActive(std::make_unique<DesktopRemoteConfig>(services.remoteValues));
    QUOX::GA_AOAController::SetLaunchAdvertSkipped(opt.noLaunchAdvert);
    QUOX::BridgeController::SetAdvertsOff(services.advertsOff);
    Reachability::SetForcedOffline(opt.offline);
    // parse lets only three answers through, so the last branch is exactly "ask".
    QUOX::PopupGDPR::SetAnswerWhenAsked(opt.consent == "agree"     ? QUOX::PopupGDPR::Answer::Agree
                                        : opt.consent == "decline" ? QUOX::PopupGDPR::Answer::Decline
                                                                   : QUOX::PopupGDPR::Answer::Ask);
#ifdef __EMSCRIPTEN__
    // Added before the error sink and the first scene load, so the page hears of those events as
    // well.
    EventLog::AddTextListener(forwardEventToPage);
#endif
    if (!opt.events.empty() && !EventLog::Open(opt.events, &error)) {
        std::fprintf(stderr, "plimzo: %s\n", error.c_str());
        return 2;
    }

    int exitCode = 0;
    bool running = true;
    // Installed once the event log is open, so later errors are recorded there as well; the
    // failures above write to stderr themselves.
    Log::SetErrorSink([](const std::string& m) { EventLog::Emit("error", {{"message", m}}); });
    // Does not stop anything on the spot. It clears `running`, which is looked at when the current
    // frame has ended, so callers carry on after it returns.
    auto fatal = [&](const std::string& message) {
        Log::Error(message);
        exitCode = 1;
        running = false;
    };

    const std::string exeDir = executableDir();
    // --assets moves only this root; the generated files are looked for beside the program either
    // way.
    Assets::SetRoot(opt.assets.empty() ? exeDir + "assets" : opt.assets);
    Assets::SetGeneratedRoot(exeDir + "generated");
    Files::SetDataDir(opt.dataDir.empty() ? defaultDataDir() : opt.dataDir);
    if (!Files::MakeDirs(Files::DataDir(), &error)) {
        std::fprintf(stderr, "plimzo: %s\n", error.c_str());
        return 1;
    }
    // Has to follow SetDataDir and MakeDirs, because the preferences live in that directory.
    Prefs::Load();
    // Seeded before any scene is loaded, so --seed covers the draws made during loading. Without
    // it the timer's tick count makes runs differ.
    Random::InitState(opt.seed ? *opt.seed : static_cast<unsigned>(SDL_GetPerformanceCounter()));

    Project& project = Project::Get();
    if (!project.Load(Assets::Path("project.json"), &error)) {
        Log::Error("cannot read project settings: " + error);
        return 1;
    }

    Window window;
    WindowOptions wo;
    wo.headless = opt.headless;
    wo.fullscreen = opt.fullscreen;
    wo.width = opt.windowWidth;
    wo.height = opt.windowHeight;
    // Left alone without --renderer, so the window picks its own default.
    if (!opt.renderer.empty()) wo.software = opt.renderer == "software";
    if (!window.Open(wo, &error)) {
        Log::Error(error);
        return 1;
    }
    Log::Info("renderer: " + window.renderer().name());
    Audio::Open(opt.headless);
    // A headless run has no desktop to show a page on: the event log's open_url is the record.
    if (opt.headless) UrlOpener::SetOpener([](const std::string&) { return true; });

    // Has to come before LoadScene, which builds components of these types.
    RegisterAllComponents();

    Engine& engine = Engine::Get();
    engine.setSceneFiles(project.scenes);
    // With every headless frame fixed at 1/60 s, locking the physics steps to frames makes a run
    // repeat regardless of the machine's speed.
    engine.setFixedStepsPerFrameLocked(opt.headless);
    // A headless tick skips the Draw phase, which is why runFrame draws by itself when a
    // screenshot is due.
    engine.setDrawEnabled(!opt.headless);
    engine.onSceneLoaded = [](int index) { EventLog::Emit("scene_loaded", {{"index", index}}); };
    // Without its scene the game has nothing to show: stop rather than run empty.
    engine.onSceneLoadFailed = [&](int index) { fatal("scene " + std::to_string(index) + " could not be loaded"); };
    EventSystem::Install();
    Text::SetDefaultFont("fonts/CherryBomb-Regular.otf");
    Physics2D::Install();

    // The path of a screenshot to save once the current tick is over, empty when none is due.
    // There is one slot, so a later request in the same frame replaces the earlier one.
    std::string pendingShot;
    ScriptRunner::Hooks hooks;
    hooks.worldToScreen = [](Vec2 w) -> std::optional<Vec2> {
        if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(w);
        return std::nullopt;
    };
    hooks.screenSize = [] { return Camera::screenSize(); };
    // Gives the screen centres of the buttons that a tap would really reach at this moment.
    hooks.pressableButtons = [] {
        std::vector<Vec2> out;
        for (Behaviour* b : Engine::Get().behaviours()) {
            auto* s = dynamic_cast<Selectable*>(b);
            if (!s || !s->isActiveAndEnabled() || !s->IsInteractable()) continue;
            auto at = EventSystem::ScreenCenterOf(s->gameObject());
            // Only what is on top at its centre: a button under a panel cannot be pressed.
            if (!at) continue;
            GameObject* top = EventSystem::RaycastTopmost(*at);
            // The topmost hit may be a child of the button, such as its label, so the walk climbs
            // the parents until it meets the button. With nothing hit it starts at null and the
            // button is left out.
            for (const Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
                if (&t->gameObject() == &s->gameObject()) {
                    out.push_back(*at);
                    break;
                }
        }
        return out;
    };
    hooks.locateObject = [](const std::string& name) -> std::optional<Vec2> {
        GameObject* go = EventSystem::FindTapTarget(name);
        if (!go) return std::nullopt;
        return EventSystem::ScreenCenterOf(*go);
    };
    // The stroke comes in world coordinates and input needs screen ones, so both a rope of that
    // name and a main camera are required.
    hooks.strokeAcross = [](const std::string& name) -> std::optional<std::pair<Vec2, Vec2>> {
        auto stroke = StrokeAcrossRope(name);
        Camera* cam = Camera::main();
        if (!stroke || !cam) return std::nullopt;
        return std::make_pair(cam->WorldToScreenPoint(stroke->first), cam->WorldToScreenPoint(stroke->second));
    };
    hooks.cutAll = [] { return CutEveryRope(); };
    hooks.ropeGone = [](const std::string& name) { return RopeGone(name); };
    hooks.emit = [](const std::string& event, const nlohmann::json& fields) { EventLog::Emit(event, fields); };
    // The answer goes out as an event; the return value only says whether `what` was a known
    // question.
    hooks.probe = [](const std::string& what) {
        if (what == "bodies") EventLog::Emit("bodies", {{"bodies", LevelBodies()}});
        else if (what == "left") EventLog::Emit("left", LevelLeftToDo());
        else if (what == "ropes") EventLog::Emit("ropes", LevelRopes());
        else return false;
        return true;
    };
    // True means the request was taken, not that the file exists. A failed write shows up later,
    // through fatal in runFrame.
    hooks.screenshot = [&](const std::string& path) {
        pendingShot = path;
        return true;
    };
    hooks.appState = [](bool foreground) {
        QUOX::AppStateEventNotifier::Notify(foreground ? QUOX::AppState::Foreground : QUOX::AppState::Background);
    };
    // The window's own changes and the script's take the same path, so a script can play a trip to
    // the background and back.
    window.onAppState = hooks.appState;
    // The current frame still finishes, so a screenshot asked for in the same frame as the quit is
    // saved.
    hooks.quit = [&](int code) {
        exitCode = code;
        running = false;
    };
    hooks.fail = fatal;
    script.setHooks(hooks);
    // Lets the script react to events by name. It is registered before LoadScene so that the first
    // scene_loaded reaches the script too.
    EventLog::AddTextListener([&](std::string_view event, std::string_view) { script.OnEvent(std::string(event)); });
    // The script goes first so that input it feeds is picked up by BeginFrame in the same frame;
    // the other way round it would wait for the next one.
    engine.AddSystem(FramePhase::Input, [&] {
        script.Step(Time::frameCount(), Time::unscaledTimeAsDouble());
        Input::BeginFrame();
    });
    engine.AddSystem(FramePhase::Draw, [&] { window.renderer().RenderFrame(clearColor()); });

    // Comes after the hooks, callbacks and systems are in place, since loading can already emit
    // events or call fatal.
    engine.LoadScene(0);
    const bool hasScript = !opt.script.empty();
    const float frameSeconds = 1.0f / 60.0f;
    // Taken after LoadScene, so the time spent in that call does not count towards the first
    // frame.
    Uint64 last = SDL_GetPerformanceCounter();
    const double ticksPerSecond = static_cast<double>(SDL_GetPerformanceFrequency());
    // One frame; false when the game should stop. The browser calls it once per animation frame.
    auto runFrame = [&]() -> bool {
        if (!window.PumpEvents()) return false;
        float dt = frameSeconds;
        if (!opt.headless) {
            const Uint64 now = SDL_GetPerformanceCounter();
            // Ticks divided by ticks per second: 160,000 ticks at 10 MHz give 0.016 s. A stall of
            // 0.5 s is cut to 0.1 below, and as `last` has already moved on, the other 0.4 s is
            // dropped rather than caught up.
            dt = static_cast<float>((now - last) / ticksPerSecond);
            last = now;
            if (dt > 0.1f) dt = 0.1f;  // after a stall, do not leap
        }
        engine.Tick(dt);
        const long frame = static_cast<long>(Time::frameCount());

        if (!opt.screenshot.empty() && frame == opt.atFrame) pendingShot = opt.screenshot;
        if (!pendingShot.empty()) {
            // In a window the tick has already drawn this frame; headless, nothing has been drawn
            // yet.
            if (opt.headless) window.renderer().RenderFrame(clearColor());
            if (!window.renderer().SaveScreenshot(pendingShot, &error)) fatal(error);
            // Cleared after a failure too, so the save is not tried again.
            pendingShot.clear();
        }
        // Holds with or without a window, and comes after the screenshot so that the last frame
        // can still be saved.
        if (opt.maxFrames >= 0 && frame >= opt.maxFrames) return false;
        // Without a window or a frame limit nobody would end the run. A script ends it by
        // finishing; otherwise it stops at the screenshot's frame, or after 600 frames, which is
        // 10 s of game time.
        if (opt.headless && opt.maxFrames < 0) {
            if (hasScript && script.finished()) return false;
            if (!hasScript && (opt.screenshot.empty() ? frame >= 600 : frame >= opt.atFrame)) return false;
        }
#ifndef __EMSCRIPTEN__
        if (!opt.headless) {
            // Frame pacing when the renderer does not wait for vertical sync.
            const double spent = (SDL_GetPerformanceCounter() - last) / ticksPerSecond;
            // `last` is this frame's start, so the wait is what remains of 16.67 ms: after 4 ms of
            // work 12.67 ms are left, and the cast makes that 12.
            if (spent < frameSeconds) SDL_Delay(static_cast<Uint32>((frameSeconds - spent) * 1000));
        }
#endif
        return running;
    };
#ifdef __EMSCRIPTEN__
    webHooks = &hooks;
    webWindow = &window;
    webFrame = runFrame;
    // A rate of 0 leaves the pace to the browser's animation frames. With true as the last
    // argument main does not continue past this call, so the shutdown below is for the other
    // builds.
    emscripten_set_main_loop([] { if (!webFrame()) emscripten_cancel_main_loop(); }, 0, true);
#else
    // `running` is tested before the first frame because LoadScene may already have called fatal.
    while (running && runFrame()) {
    }
#endif
    // The engine goes first, while the window, audio and event log it may still use exist. The log
    // closes last, so events from the teardown can be written.
    engine.Reset();
    Audio::CloseAtExit();
    EventLog::Close();
    return exitCode;
}
