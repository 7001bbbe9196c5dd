#pragma once
#include <deque>
#include <memory>

#include "engine/core/Component.h"
#include "engine/physics/Physics2D.h"

class AudioClip;
class AudioSource;
class LineRenderer;

// One pointer sample: world position and the time it was taken.
struct DrawData {
    Vec2 pos;
    float time = 0;
};

// Turns the player's straight strokes into cuts: press fixes the start, the line follows the
// pointer, and the release cuts every rope the straight stroke crosses, once each.
class Cutter : public Behaviour {
public:
    Color lineColor{1, 1, 1, 1};
    std::shared_ptr<const AudioClip> drawClip;
    Ref<LineRenderer> lineRenderer;

    void Serialize(Fields& f) override;
    void Update() override;
    // Switches the stroke line off.
    void Hide();

    bool isCutting() const { return cutting; }
    float drawVelocity() const { return drawVel; }
    float targetVolume() const { return targetDrawVolume; }
    // The drawing sound's volume now (0 before the first stroke).
    float drawVolume() const;

private:
    Routine fadeLine();
    void setLineColor();
    void stepVolume();
    Vec2 pointerWorld() const;

    Vec2 startPos, mousePos;
    bool cutting = false;
    Ref<AudioSource> audioSource;
    std::uint64_t IELineFade = 0;
    std::vector<RaycastHit2D> hits;
    std::deque<DrawData> drawDatas;
    float drawVel = 0;
    float targetDrawVolume = 0;
};
