/*
 * Drives the game's engine without a window for the benchmarks. Init sets up paths, settings and
 * component types once; after that Bare or Boot starts a measurement from a reset engine, and
 * Frames moves it on in steps of 1/60 s. PlayHeaviest ties these together: it takes the level
 * found by Heaviest, saves it as the player's progress, boots and taps its way in. The directories
 * and the heaviest level are kept in file-level variables, so Init has to come first and Shutdown
 * last.
 */
#include "bench/BenchGame.h"

#include <SDL2/SDL_render.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/BenchLink.h"
#include "engine/audio/Audio.h"
#include "engine/core/Assets.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Project.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/platform/Files.h"
#include "engine/platform/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkeletonAnimation.h"
#include "engine/ui/EventSystem.h"
#include "game/services/GA_AOAController.h"
#include "game/services/PopupGDPR.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRegistration.h"
#include "game/GameComponents.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/flow/UserData.h"

namespace fs = std::filesystem;

namespace {
std::string dataDir;
std::string outputDir;
HeaviestLevel heaviest;
bool heaviestKnown = false;

// Needs a physics world, so resetEngine must have run before.
int worldBodies() { return PhysicsWorldAccess::world()->GetBodyCount(); }
int worldJoints() { return PhysicsWorldAccess::world()->GetJointCount(); }

// Drawing is off after each reset, so DrawInto has to be called after Bare or Boot, not before.
void resetEngine()
{
    Engine& engine = Engine::Get();
    engine.Reset();
    engine.setFixedStepsPerFrameLocked(true);
    engine.setDrawEnabled(false);
    Physics2D::Install();
}
}  // namespace

bool BenchGame::Init(const std::string& generatedRoot, std::string* error)
{
    Assets::SetRoot(std::string(PLIMZO_SOURCE_DIR) + "/assets");
    if (!generatedRoot.empty()) {
        Assets::SetGeneratedRoot(generatedRoot);
        // A root of /build/generated gives /build. Without a generated root this stays empty and
        // OutputPath returns the bare name.
        outputDir = fs::path(generatedRoot).parent_path().string();
    }
    if (!Project::Get().Load(Assets::Path("project.json"), error)) return false;

    // The random suffix keeps two benchmark processes from sharing one save file.
    std::random_device rd;
    dataDir = (fs::temp_directory_path() / ("plimzo-bench-" + std::to_string(rd()))).string();
    if (!Files::MakeDirs(dataDir, error)) return false;
    Files::SetDataDir(dataDir);
    Prefs::Load();

    Random::InitState(1);  // every run draws the same numbers
    RegisterAllComponents();
    ComponentRegistry::Add<BenchLink>("BenchLink");
    Camera::setScreenSize({1080, 1920});
    Text::SetDefaultFont("fonts/CherryBomb-Regular.otf");
    return true;
}

std::string BenchGame::GeneratedBeside(const char* argv0)
{
    // With an error code canonical does not throw, and a program that cannot be found gives an
    // empty string.
    std::error_code ec;
    const auto exe = fs::canonical(argv0, ec);
    return ec ? std::string() : (exe.parent_path() / "generated").string();
}

void BenchGame::Shutdown()
{
    // The engine is reset before its data directory is deleted. Errors in deleting are ignored.
    Engine::Get().Reset();
    std::error_code ec;
    if (!dataDir.empty()) fs::remove_all(dataDir, ec);
}

const std::string& BenchGame::DataDir() { return dataDir; }

std::string BenchGame::OutputPath(const std::string& name)
{
    return outputDir.empty() ? name : (fs::path(outputDir) / name).string();
}

bool BenchGame::Tap(const std::string& name)
{
    GameObject* go = EventSystem::FindByName(name);
    const auto at = go ? EventSystem::ScreenCenterOf(*go) : std::nullopt;
    if (!at) return false;
    // Press and release are both queued before the one frame that handles them.
    Input::FeedPointer(*at, true);
    Input::FeedPointer(*at, false);
    Frames(1);
    return true;
}

void BenchGame::DrawInto(Window& window, double& drawSeconds)
{
    Engine& engine = Engine::Get();
    // The system keeps references, so the window and `drawSeconds` must outlive every frame ticked
    // until the engine is reset.
    engine.AddSystem(FramePhase::Draw, [&window, &drawSeconds] {
        const auto t0 = std::chrono::steady_clock::now();
        Camera* cam = Camera::main();
        window.renderer().RenderFrame(cam ? cam->backgroundColor : Color{0.55f, 0.8f, 0.95f, 1});
        // SDL queues drawing until something reads or presents the frame, and a headless frame is
        // never presented: run the queue now, as presenting would, so the frame is really drawn.
        SDL_RenderFlush(window.renderer().sdl());
        drawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    });
    engine.setDrawEnabled(true);
}

void BenchGame::Frames(int count)
{
    for (int i = 0; i < count; ++i) Engine::Get().Tick(1.0f / 60.0f);
}

void BenchGame::Bare()
{
    resetEngine();
    Engine::Get().CreateScene("bench", 1);
}

GamePlay* BenchGame::Boot()
{
    resetEngine();
    Engine& engine = Engine::Get();
    engine.setSceneFiles(Project::Get().scenes);
    Input::Reset();
    engine.AddSystem(FramePhase::Input, [] { Input::BeginFrame(); });
    EventSystem::Install();
    // A returning player: the consent popup is answered, and the loading bar runs its 5.5 s. The
    // benchmarks boot many times in one data dir, so the launch advert would cover every home screen.
    QUOX::PopupGDPR::SetAnswerWhenAsked(QUOX::PopupGDPR::Answer::Agree);
    QUOX::GA_AOAController::SetLaunchAdvertSkipped(true);
    engine.LoadScene(0);
    // 600 frames are 10 s of game time, and the loading bar takes 330 of them. The loop ends at
    // the first frame where scene 1 is active and its GamePlay exists.
    for (int i = 0; i < 600; ++i) {
        Frames(1);
        Scene* active = engine.activeScene();
        if (active && active->buildIndex() == 1)
            if (GamePlay* game = GamePlay::instance()) return game;
    }
    return nullptr;
}

// The first call boots the game once per level file and leaves an empty engine behind, so pointers
// from an earlier Boot do not survive it.
const HeaviestLevel& BenchGame::Heaviest()
{
    if (heaviestKnown) return heaviest;
    // Set before the search, so a search that finds nothing is not repeated either.
    heaviestKnown = true;
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Assets::Root() + "/levels", ec))
        if (entry.path().extension() == ".json") files.push_back("levels/" + entry.path().filename().string());
    // Directory order is not fixed. With the strict comparison below, the first name wins a tie on
    // every run.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // A new boot for each file keeps the previous level's bodies out of the count.
        GamePlay* game = Boot();
        auto tpl = game ? Template::Load(file) : nullptr;
        if (!tpl) continue;
        // Taken before the level is built, so the game scene's own bodies drop out: 5 before and
        // 65 after make 60.
        const int bodiesBefore = worldBodies(), jointsBefore = worldJoints();
        if (!tpl->Instantiate(&game->transform())) continue;
        Frames(1);  // ropes build their segments at their first frame, joints at its step
        const int bodies = worldBodies() - bodiesBefore, joints = worldJoints() - jointsBefore;
        ++heaviest.levelsCompared;
        if (bodies + joints > heaviest.bodies + heaviest.joints) {
            heaviest.assetPath = file;
            // Reset first, or a heavier file that is not in the game's list would keep the index
            // of the one before it.
            heaviest.index = -1;
            for (std::size_t i = 0; i < game->levelPrefabs.size(); ++i)
                if (game->levelPrefabs[i].path() == file) heaviest.index = static_cast<int>(i);
            heaviest.bodies = bodies;
            heaviest.joints = joints;
        }
    }
    Bare();
    return heaviest;
}

Level* BenchGame::PlayHeaviest(int frames)
{
    const HeaviestLevel& level = Heaviest();
    if (level.index < 0) return nullptr;  // a level the game's list lacks cannot be played
    UserData progress;
    // Saved before Boot, so the game finds this progress when it starts.
    progress.currentLevelId = level.index;
    if (!progress.Save()) return nullptr;
    GamePlay* game = Boot();
    if (!game) return nullptr;
    Frames(30);  // the home screen is up and takes taps
    if (!Tap("PlayButton")) return nullptr;
    // Waits at most 120 frames, 2 s of game time, for the level to appear.
    for (int i = 0; i < 120 && !game->playingLevel(); ++i) Frames(1);  // through the fade
    Level* playing = game->playingLevel();
    if (!playing) return nullptr;
    Frames(frames);
    // The level may have ended or been replaced during these frames. The old pointer is only
    // compared, and null tells the caller that its level is no longer the one being played.
    return game->playingLevel() == playing ? playing : nullptr;
}
