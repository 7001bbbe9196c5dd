#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

class Image;

// A full-screen cover that fades in, calls back at full cover, and fades out again, on real time.
// Fades may overlap (a replay tapped twice, a fade started from another fade's callback): each
// one's callback runs, and the cover is hidden only when the last running fade ends.
class ChangeSceneEffect : public Behaviour {
public:
    Ref<Image> image;

    void Serialize(Fields& f) override;
    void OnDisable() override;
    // Fade-in over `duration` seconds, `fullBlindCallback` at full cover (may be empty), fade-out over `duration1`.
    void Play(float duration, float duration1, std::function<void()> fullBlindCallback);
    bool isPlaying() const { return !fades.empty(); }

private:
    Routine fade(float duration, float duration1, std::function<void()> callback, std::shared_ptr<float> alpha);
    void showCover();
    // The alpha of every running fade; the cover shows the largest.
    std::vector<std::shared_ptr<float>> fades;
};
