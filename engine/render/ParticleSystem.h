#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

// A burst of particles from the object's position: each lives for a while, flies out, falls with
// gravity, and blends its size and colour over its life. With `deactivateWhenDone` the object
// deactivates itself after the last particle, which is how pooled effects free themselves.
class ParticleSystem : public Behaviour, public WorldDrawable {
public:
    SpriteRef sprite;          // drawn for each particle; a disc when empty
    int burstCount = 12;
    float minLifetime = 0.4f, maxLifetime = 0.8f;  // seconds
    float minSpeed = 1, maxSpeed = 3;              // metres per second
    float direction = 90;                          // degrees, counter-clockwise from +x
    float spread = 360;                            // degrees around `direction`
    float gravity = 1;                             // multiples of 9.81 m/s² downward
    float minSize = 0.1f, maxSize = 0.2f;          // metres
    float endSizeScale = 0.2f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float spin = 0;                                // degrees per second, random sign
    bool playOnEnable = false;
    bool deactivateWhenDone = true;
    int order = 20;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Play();
    void Stop() { particles.clear(); }
    bool isPlaying() const { return !particles.empty(); }
    int particleCount() const { return static_cast<int>(particles.size()); }

    int sortingOrder() const override { return order; }
    void DrawWorld(Renderer& r) override;

private:
    struct Particle {
        Vec2 position, velocity;
        float age = 0, lifetime = 1, size = 0.1f, rotation = 0, spin = 0;
    };
    std::vector<Particle> particles;
    bool played = false;
};
