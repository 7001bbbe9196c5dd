#pragma once
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

// Confetti drawn on a UI canvas: a burst of spinning paper bits thrown up from the middle of its
// rectangle, falling back under gravity and fading at the end of their life. Over the panels,
// where world particles would be hidden behind the canvas.
class WinParticles : public Graphic {
public:
    int burstCount = 90;
    float minSpeed = 900, maxSpeed = 1900;  // reference pixels a second
    float direction = 90;                   // degrees, counter-clockwise from +x
    float spread = 70;                      // degrees around `direction`
    float gravity = 2200;                   // reference pixels a second squared, downward
    float minLifetime = 1.6f, maxLifetime = 2.4f;
    float minSize = 18, maxSize = 34;
    std::vector<Color> colors{{1, 0.82f, 0.25f, 1}, {1, 0.42f, 0.35f, 1}, {0.3f, 0.8f, 1, 1}, {0.5f, 0.9f, 0.3f, 1}, {0.95f, 0.5f, 1, 1}};

    WinParticles() { raycastTarget = false; }
    void Serialize(Fields& f) override;
    void Update() override;
    void OnDisable() override { Stop(); }
    void Draw(Renderer& r, const UIFrame& frame, float alpha) override;

    void Play();
    void Stop() { particles.clear(); }
    bool isPlaying() const { return !particles.empty(); }
    int particleCount() const { return static_cast<int>(particles.size()); }

private:
    struct Bit {
        Vec2 position, velocity;  // local reference pixels, y down
        float age = 0, lifetime = 1, size = 20, rotation = 0, spin = 0, flutter = 0;
        Color color;
    };
    std::vector<Bit> particles;
    std::vector<Vertex2D> vertices;
    std::vector<int> indices;
};
