// For the browser benchmark: picks the heaviest level as the desktop benchmarks do (the most Box2D
// bodies plus joints after its first frame, among the level files), writes a save that has got as
// far as it into DATA_DIR, and prints the level as one JSON line.
//   plimzo_heaviest_save DATA_DIR
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "bench/BenchGame.h"
#include "engine/platform/Files.h"
#include "game/flow/UserData.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: plimzo_heaviest_save DATA_DIR\n");
        return 2;
    }
    std::string error;
    if (!BenchGame::Init(BenchGame::GeneratedBeside(argv[0]), &error)) {
        std::fprintf(stderr, "plimzo_heaviest_save: %s\n", error.c_str());
        return 1;
    }
    const HeaviestLevel level = BenchGame::Heaviest();
    BenchGame::Shutdown();
    if (level.index < 0) {
        std::fprintf(stderr, "plimzo_heaviest_save: no level of the game's list could be built (%d compared)\n",
                     level.levelsCompared);
        return 1;
    }
    Files::SetDataDir(argv[1]);
    UserData progress;
    progress.currentLevelId = level.index;
    if (!Files::MakeDirs(argv[1], &error) || !progress.Save()) {
        std::fprintf(stderr, "plimzo_heaviest_save: cannot write the save in %s %s\n", argv[1], error.c_str());
        return 1;
    }
    const nlohmann::json line = {{"level", level.assetPath}, {"index", level.index},     {"bodies", level.bodies},
                                 {"joints", level.joints},   {"compared", level.levelsCompared}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}
