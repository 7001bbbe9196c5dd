#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "game/flow/UserData.h"
#include "tests/support/TempDir.h"

// Script lines that wait for the home screen, tap play and wait for the level to start.
inline const char* const startLevelLines = "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                                           "{\"tap\": \"PlayButton\"}\n"
                                           "{\"wait\": {\"event\": \"level_start\", \"timeout\": 5}}\n";

// Writes a save in `dataDir` whose next level to play is `level` (0-based).
inline bool saveNextLevel(const std::string& dataDir, int level)
{
    Files::SetDataDir(dataDir);
    UserData progress;
    progress.currentLevelId = level;
    return progress.Save();
}

// Runs the game binary headless with a script and reads back its event log.
struct HarnessRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr
    std::vector<nlohmann::json> events;

    // Events named `name`, in order.
    std::vector<nlohmann::json> named(const std::string& name) const
    {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e.value("event", "") == name) out.push_back(e);
        return out;
    }
    std::string describe() const
    {
        std::string s = "exit " + std::to_string(exitCode) + "\n" + output;
        for (const auto& e : events) s += e.dump() + "\n";
        return s;
    }
};

inline HarnessRun runGame(const TempDir& work, const std::string& dataDir, const std::string& script,
                          const std::string& extraArgs = "", const std::string& binary = PLIMZO_BINARY)
{
    const std::string scriptPath = work.file("script.jsonl");
    const std::string eventsPath = work.file("events.jsonl");
    std::ofstream(scriptPath) << script;
    std::remove(eventsPath.c_str());
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + binary +
                      "' --headless --seed 7 --consent agree --launch-advert off --data-dir '" + dataDir + "' --script '" + scriptPath + "' --events '" +
                      eventsPath + "' " + extraArgs + " 2>&1";
    HarnessRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) run.output += buf;
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(eventsPath);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) run.events.push_back(nlohmann::json::parse(line, nullptr, false));
    return run;
}
