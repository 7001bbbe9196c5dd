#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Script lines that solve the shipped levels, read from the level files themselves.
namespace LevelSolution {
inline nlohmann::json readJson(const std::string& assetPath)
{
    std::ifstream in(std::string(PLIMZO_SOURCE_DIR) + "/assets/" + assetPath);
    return nlohmann::json::parse(in, nullptr, false);
}

// The script lines that solve one level: its hint ropes in order, at the level's own pauses.
inline std::string solveLines(int levelIndex)
{
    nlohmann::json scene = readJson("scenes/game.json");
    std::string file;
    for (const auto& o : scene.at("objects"))
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == "GamePlay") file = c.at("levelPrefabs").at(levelIndex).get<std::string>();
    nlohmann::json level = readJson(file);
    std::vector<std::string> ropes;
    for (const auto& c : level.at("components"))
        if (c.value("type", "") == "Level")
            for (const auto& cut : c.at("tutorialCuts")) {
                const std::string id = cut.get<std::string>().substr(1);
                for (const auto& child : level.at("children"))
                    if (child.value("id", "") == id) ropes.push_back(child.at("name").get<std::string>());
            }
    std::vector<float> delays = level.value("checkerDelays", std::vector<float>{});
    delays.resize(ropes.size(), 1.0f);
    std::ostringstream s;
    for (std::size_t i = 0; i < ropes.size(); ++i)
        s << "{\"after\": " << delays[i] << ", \"swipe_across\": \"" << ropes[i] << "\"}\n";
    return s.str();
}
}  // namespace LevelSolution
