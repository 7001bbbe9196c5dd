#pragma once
#include <memory>
#include <string>
#include <vector>

class GameObject;

// A set of root objects loaded together. The scene owns its roots; roots own their children.
class Scene {
public:
    Scene(std::string name, int buildIndex) : sceneName(std::move(name)), index(buildIndex) {}
    ~Scene();

    const std::string& name() const { return sceneName; }
    int buildIndex() const { return index; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return rootObjects; }
    std::vector<std::unique_ptr<GameObject>>& mutableRoots() { return rootObjects; }

    // Takes ownership of a new root object.
    GameObject* AddRoot(std::unique_ptr<GameObject> object);

private:
    std::string sceneName;
    int index;
    std::vector<std::unique_ptr<GameObject>> rootObjects;
};
