#include "bench/BenchGame.h"

#include <algorithm>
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
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/SkeletonAnimation.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRegistration.h"
#include "game/GameComponents.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"

namespace fs = std::filesystem;

namespace {
std::string dataDir;
HeaviestLevel heaviest;
bool heaviestKnown = false;

int worldBodies() { return PhysicsWorldAccess::world()->GetBodyCount(); }
int worldJoints() { return PhysicsWorldAccess::world()->GetJointCount(); }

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
    if (!generatedRoot.empty()) Assets::SetGeneratedRoot(generatedRoot);
    if (!Project::Get().Load(Assets::Path("project.json"), error)) return false;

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

void BenchGame::Shutdown()
{
    Engine::Get().Reset();
    std::error_code ec;
    if (!dataDir.empty()) fs::remove_all(dataDir, ec);
}

const std::string& BenchGame::DataDir() { return dataDir; }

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
    EventSystem::Install();
    engine.LoadScene(0);
    // The boot scene hands over to the game scene within a few frames.
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        Scene* active = engine.activeScene();
        if (active && active->buildIndex() == 1)
            if (GamePlay* game = GamePlay::instance()) return game;
    }
    return nullptr;
}

const HeaviestLevel& BenchGame::Heaviest()
{
    if (heaviestKnown) return heaviest;
    heaviestKnown = true;
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Assets::Root() + "/levels", ec))
        if (entry.path().extension() == ".json") files.push_back("levels/" + entry.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        GamePlay* game = Boot();
        auto tpl = game ? Template::Load(file) : nullptr;
        if (!tpl) continue;
        const int bodiesBefore = worldBodies(), jointsBefore = worldJoints();
        if (!tpl->Instantiate(&game->transform())) continue;
        Frames(1);  // ropes build their segments at their first frame, joints at its step
        const int bodies = worldBodies() - bodiesBefore, joints = worldJoints() - jointsBefore;
        ++heaviest.levelsCompared;
        if (bodies + joints > heaviest.bodies + heaviest.joints) {
            heaviest.assetPath = file;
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
    GamePlay* game = Boot();
    if (!game || level.assetPath.empty()) return nullptr;
    // Played by its place in the game's list; a level file the list lacks is added to it.
    int index = -1;
    for (std::size_t i = 0; i < game->levelPrefabs.size(); ++i)
        if (game->levelPrefabs[i] && game->levelPrefabs[i]->path() == level.assetPath) index = static_cast<int>(i);
    if (index < 0) {
        auto tpl = Template::Load(level.assetPath);
        if (!tpl) return nullptr;
        game->levelPrefabs.push_back(tpl);
        index = static_cast<int>(game->levelPrefabs.size()) - 1;
    }
    game->play(index);
    for (int i = 0; i < 120 && !game->playingLevel(); ++i) Frames(1);  // through the fade
    Level* playing = game->playingLevel();
    if (!playing) return nullptr;
    Frames(frames);
    return game->playingLevel() == playing ? playing : nullptr;
}
