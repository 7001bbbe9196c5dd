#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Project settings: layer names, the layer collision matrix, tags, physics settings and the
// scenes in build order. Loaded from "project.json" in the assets folder.
class Project {
public:
    static Project& Get();
    // Reads the settings file; returns false with `error` set when it is unusable.
    bool Load(const std::string& path, std::string* error);

    std::array<std::string, 32> layers{};
    // collides[a] has bit b set when layers a and b collide.
    std::array<std::uint32_t, 32> collides{};
    std::vector<std::string> tags{"Untagged"};
    std::vector<std::string> scenes;
    float gravityY = -9.81f;
    int velocityIterations = 8;
    int positionIterations = 3;

    // -1 when no layer has that name.
    int LayerIndex(const std::string& name) const;
    int LayerMask(const std::vector<std::string>& names) const;
    bool LayersCollide(int a, int b) const { return (collides[static_cast<std::size_t>(a & 31)] >> (b & 31)) & 1u; }

private:
    Project();
};
