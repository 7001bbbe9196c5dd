#pragma once
#include <string>

#include <nlohmann/json.hpp>

// Pieces of level documents for tests that build small levels from the game's templates.
namespace LevelDoc {
inline nlohmann::json node(const std::string& tpl, const std::string& id, float x, float y,
                           nlohmann::json set = nlohmann::json::object())
{
    nlohmann::json n = {{"template", "templates/" + tpl + ".json"}, {"id", id}, {"name", id}, {"position", {x, y}}};
    if (!set.empty()) n["set"] = std::move(set);
    return n;
}
// A rope from the rope template between two objects of the same document, named by id.
inline nlohmann::json rope(const std::string& id, const std::string& head, const std::string& tail)
{
    return {{"template", "templates/rope.json"}, {"id", id}, {"name", id},
            {"set", {{"Rope", {{"head", "#" + head}, {"tail", "#" + tail}}}}}};
}
}  // namespace LevelDoc
