#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Assets.h"

class Fields;

using AudioClipRef = std::shared_ptr<const AudioClip>;

// The one settings asset shared by the whole game: physics layers and masks, the skin constants
// and the sound clips. Loaded from a JSON file and never changed at run time.
class GameSetting {
public:
    int groundLayer = 0;
    int ropeLM = 0;
    int humanLM = 0;
    int trapLM = 0;
    int groundLM = 0;
    int rayBlockLM = 0;
    int endGameSkinSet = 10;
    int skinOfferSpace = 3;
    AudioClipRef balloon, catchRope, drop, itemDrop, combat, stuck, hint, lose, win, correct;
    std::vector<AudioClipRef> cuts, swooshes, hits, walks, musics;

    // Layer masks are lists of layer names (or numbers); the layer is a name (or number).
    void Serialize(Fields& f);
};

template <>
struct AssetLoader<GameSetting> {
    // Null, with `error` naming the file and the field, when the file is missing or broken.
    static std::shared_ptr<const GameSetting> Load(const std::string& path, std::string* error);
};
