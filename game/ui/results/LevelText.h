#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

class Text;

// The "Level N" caption: the saved current level (inTrack), or the level being played.
class LevelText : public Behaviour {
public:
    bool inTrack = false;
    Ref<Text> levelText;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void show(int levelId);
    Gen::Token token = 0;
};
