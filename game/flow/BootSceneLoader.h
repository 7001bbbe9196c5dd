#pragma once
#include "engine/core/Component.h"

// Boot scene: moves on to the game scene once the persistent managers exist.
class BootSceneLoader : public Behaviour {
public:
    int gameScene = 1;
    void Serialize(Fields& f) override;
    void Start() override;
};
