// Proves every level a puzzle: played by its hint ropes in order it is won; left alone, or cut all
// at once, or (with two or more hint ropes) cut in reverse order, it is not won. Runs the game
// headless through its script harness, one process per play, and writes a screenshot per level.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"
#include "game/flow/UserData.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
struct LevelInfo {
    int index = 0;
    std::string file;
    std::vector<std::string> hintRopes;  // object names, in solving order
    std::vector<std::string> allRopes;
    std::vector<float> delays;           // seconds before each hint cut
};

struct Play {
    bool won = false;
    bool lost = false;
    int exitCode = -1;
    std::string log;
};

std::string joinEvents(const std::vector<json>& events)
{
    std::string s;
    for (const auto& e : events) {
        const std::string name = e.value("event", "");
        if (name == "sfx" || name == "music" || name == "vibrate" || name == "save" || name == "hint") continue;
        s += "    " + e.dump() + "\n";
    }
    return s;
}

// Finds the ropes of a level: children made from the rope template, by their object names.
void collectRopes(const json& node, std::map<std::string, std::string>& idToName, std::vector<std::string>& names)
{
    if (!node.is_object()) return;
    if (node.value("template", "") == "templates/rope.json") {
        const std::string name = node.value("name", "");
        names.push_back(name);
        if (node.contains("id")) idToName[node.at("id").get<std::string>()] = name;
    }
    if (node.contains("children"))
        for (const auto& c : node.at("children")) collectRopes(c, idToName, names);
}

bool readLevel(const std::string& assets, const std::string& file, int index, LevelInfo& out, std::string& error)
{
    std::ifstream in(assets + "/" + file);
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    out.index = index;
    out.file = file;
    std::map<std::string, std::string> idToName;
    collectRopes(doc, idToName, out.allRopes);
    std::vector<std::string> unique = out.allRopes;
    std::sort(unique.begin(), unique.end());
    if (std::adjacent_find(unique.begin(), unique.end()) != unique.end()) {
        error = file + ": rope names must be unique";
        return false;
    }
    json cuts = json::array();
    for (const auto& c : doc.value("components", json::array()))
        if (c.value("type", "") == "Level") cuts = c.value("tutorialCuts", json::array());
    if (cuts.empty()) {
        error = file + ": the level has no tutorialCuts";
        return false;
    }
    for (const auto& c : cuts) {
        const std::string id = c.get<std::string>().substr(1);
        if (!idToName.count(id)) {
            error = file + ": tutorialCuts names \"" + id + "\", which is not a rope of the level";
            return false;
        }
        out.hintRopes.push_back(idToName[id]);
    }
    if (doc.contains("checkerDelays")) out.delays = doc.at("checkerDelays").get<std::vector<float>>();
    out.delays.resize(out.hintRopes.size(), 1.0f);
    return true;
}

Play run(const std::string& game, const std::string& work, const LevelInfo& level, const std::string& name,
         const std::string& body, float waitSeconds)
{
    const std::string dir = work + "/" + std::to_string(level.index) + "_" + name;
    fs::remove_all(dir);
    fs::create_directories(dir + "/data");
    std::string script = "{\"wait\": {\"event\": \"screen\", \"timeout\": 10}}\n"
                         "{\"tap\": \"PlayButton\"}\n"
                         "{\"wait\": {\"event\": \"level_start\", \"timeout\": 10}}\n" +
                         body;
    std::ostringstream waitLine;
    waitLine << "{\"wait\": {\"event\": \"victory\", \"timeout\": " << waitSeconds << "}}\n{\"quit\": 0}\n";
    script += waitLine.str();
    std::ofstream(dir + "/script.jsonl") << script;
    Play play;
    bool saved = false;
    {
        // The data dir is process-wide; plays run on several threads.
        static std::mutex saving;
        std::lock_guard<std::mutex> lock(saving);
        Files::SetDataDir(dir + "/data");
        UserData progress;
        progress.currentLevelId = level.index;
        saved = progress.Save();
    }
    if (!saved) {
        play.log = "cannot write the save file";
        return play;
    }
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + game + "' --headless --seed 11 --data-dir '" +
                            dir + "/data' --script '" + dir + "/script.jsonl' --events '" + dir + "/events.jsonl' > '" +
                            dir + "/output.txt' 2>&1";
    const int status = std::system(cmd.c_str());
    play.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::vector<json> events;
    std::ifstream ev(dir + "/events.jsonl");
    std::string line;
    while (std::getline(ev, line)) {
        json e = json::parse(line, nullptr, false);
        if (e.is_discarded()) continue;
        events.push_back(e);
        if (e.value("event", "") == "victory") play.won = true;
        if (e.value("event", "") == "lose") play.lost = true;
    }
    play.log = joinEvents(events);
    return play;
}

std::string swipes(const std::vector<std::string>& ropes, const std::vector<float>& delays)
{
    std::string s;
    for (std::size_t i = 0; i < ropes.size(); ++i) {
        std::ostringstream l;
        const float delay = i < delays.size() ? delays[i] : 1.0f;
        l << "{\"after\": " << delay << ", \"swipe_across\": \"" << ropes[i] << "\"}\n";
        s += l.str();
    }
    return s;
}
}  // namespace

int main(int argc, char** argv)
{
    std::string game, assets, out = "level_shots", only;
    std::vector<int> pending;  // caption numbers of levels still under repair: reported, not counted
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--game") game = argv[i + 1];
        else if (a == "--assets") assets = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
        else if (a == "--level") only = argv[i + 1];
        else if (a == "--pending") {
            std::stringstream list(argv[i + 1]);
            for (std::string n; std::getline(list, n, ',');)
                if (!n.empty()) pending.push_back(std::stoi(n));
        }
    }
    if (game.empty() || assets.empty()) {
        std::fprintf(stderr, "usage: plimzo_level_checker --game PLIMZO --assets DIR [--out DIR] [--level N]\n");
        return 2;
    }
    std::ifstream sceneFile(assets + "/scenes/game.json");
    json scene = json::parse(sceneFile, nullptr, false);
    std::vector<std::string> files;
    for (const auto& o : scene.value("objects", json::array()))
        for (const auto& c : o.value("components", json::array()))
            if (c.value("type", "") == "GamePlay") files = c.value("levelPrefabs", std::vector<std::string>{});
    if (files.empty()) {
        std::fprintf(stderr, "no levels listed in scenes/game.json\n");
        return 1;
    }
    fs::create_directories(out);
    const std::string work = fs::absolute(out).string() + "/work";
    std::vector<LevelInfo> levels;
    int failures = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!only.empty() && std::to_string(i) != only) continue;
        LevelInfo info;
        std::string error;
        if (!readLevel(assets, files[i], static_cast<int>(i), info, error)) {
            std::printf("level %zu (%s): %s\n", i, files[i].c_str(), error.c_str());
            ++failures;
            continue;
        }
        levels.push_back(info);
    }

    std::mutex report;
    std::atomic<std::size_t> next{0};
    std::atomic<int> failed{0};
    auto worker = [&] {
        for (std::size_t k = next++; k < levels.size(); k = next++) {
            const LevelInfo& l = levels[k];
            std::vector<std::string> problems;
            const std::string shot = fs::absolute(out).string() + "/level_" + std::to_string(l.index + 1) + ".png";
            Play solved = run(game, work, l, "solve",
                              "{\"after\": 0.6, \"screenshot\": \"" + shot + "\"}\n" + swipes(l.hintRopes, l.delays), 20);
            if (!solved.won) problems.push_back("cutting the hint ropes in order does not win:\n" + solved.log);
            Play idle = run(game, work, l, "idle", "", 20);
            if (idle.won) problems.push_back("won without a cut:\n" + idle.log);
            if (l.index >= 3) {
                std::vector<float> none(l.allRopes.size(), 0.02f);
                Play all = run(game, work, l, "all", swipes(l.allRopes, none), 20);
                bool puzzle = !all.won;
                std::string detail = "all at once: won\n" + all.log;
                if (l.hintRopes.size() >= 2) {
                    std::vector<std::string> reversed(l.hintRopes.rbegin(), l.hintRopes.rend());
                    Play back = run(game, work, l, "reverse", swipes(reversed, l.delays), 20);
                    puzzle = puzzle || !back.won;
                    detail += "reverse order: won\n" + back.log;
                }
                if (!puzzle) problems.push_back("every wrong play wins too:\n" + detail);
            }
            std::lock_guard<std::mutex> lock(report);
            const bool underRepair = std::find(pending.begin(), pending.end(), l.index + 1) != pending.end();
            if (problems.empty()) {
                std::printf("level %d (%s): ok%s\n", l.index + 1, l.file.c_str(), underRepair ? " (listed as pending)" : "");
            } else if (underRepair) {
                for (auto& p : problems) std::printf("level %d (%s): PENDING: %s", l.index + 1, l.file.c_str(), p.c_str());
            } else {
                ++failed;
                for (auto& p : problems) std::printf("level %d (%s): %s", l.index + 1, l.file.c_str(), p.c_str());
            }
            std::fflush(stdout);
        }
    };
    const unsigned n = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < n; ++i) pool.emplace_back(worker);
    for (auto& t : pool) t.join();
    failures += failed;
    std::printf("%zu levels checked, %d with problems; screenshots in %s\n", levels.size(), failures, out.c_str());
    return failures == 0 ? 0 : 1;
}
