/*
 * Simulates a burst of confetti and draws it as coloured quads in one call. Play() replaces the
 * bits in flight, Update() moves them and drops the expired, and Draw() rebuilds the vertex and
 * index lists from the survivors. Positions are offsets from the rectangle's centre until Draw()
 * converts them to the screen.
 */
#include "game/ui/results/WinParticles.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/routine/Time.h"
#include "engine/ui/RectTransform.h"

void WinParticles::Serialize(Fields& f)
{
    Graphic::Serialize(f);
    f("burstCount", burstCount);
    f("minSpeed", minSpeed);
    f("maxSpeed", maxSpeed);
    f("direction", direction);
    f("spread", spread);
    f("gravity", gravity);
    f("minLifetime", minLifetime);
    f("maxLifetime", maxLifetime);
    f("minSize", minSize);
    f("maxSize", maxSize);
    f("colors", colors);
}

void WinParticles::Play()
{
    particles.clear();
    // A negative burstCount would convert to a huge size, hence the clamp; the loop then adds
    // nothing.
    particles.reserve(static_cast<std::size_t>(std::max(0, burstCount)));
    for (int i = 0; i < burstCount; ++i) {
        Bit b;
        const float angle = (direction + Random::Range(-spread / 2, spread / 2)) * Mathf::Deg2Rad;
        const float speed = Random::Range(minSpeed, maxSpeed);
        // The sine is negated because y runs down. The default direction 90 and spread 70 give
        // angles from 55 to 125 degrees, all upward.
        b.velocity = {std::cos(angle) * speed, -std::sin(angle) * speed};
        b.lifetime = Random::Range(minLifetime, maxLifetime);
        b.size = Random::Range(minSize, maxSize);
        b.rotation = Random::Range(0.0f, 360.0f);
        b.spin = Random::Range(-540.0f, 540.0f);
        b.flutter = Random::Range(0.0f, 6.28f);
        b.color = colors.empty() ? Color{1, 1, 1, 1} : colors[static_cast<std::size_t>(Random::Range(0, static_cast<int>(colors.size())))];
        particles.push_back(b);
    }
}

void WinParticles::Update()
{
    const float dt = Time::deltaTime();
    std::size_t kept = 0;
    for (auto& b : particles) {
        b.age += dt;
        if (b.age >= b.lifetime) continue;
        // Paper drags: the fall slows to a flutter once the throw is spent.
        b.velocity.y += gravity * dt;
        // Raising to dt makes the drag independent of frame rate: 0.35 of the speed is left after
        // a second, in one step or many.
        b.velocity = b.velocity * std::pow(0.35f, dt);
        b.position += b.velocity * dt;
        b.position.x += std::sin(b.age * 7 + b.flutter) * 40 * dt;
        b.rotation += b.spin * dt;
        // Survivors move forward over expired bits. `kept` never passes the bit being read, so no
        // unread one is overwritten.
        particles[kept++] = b;
    }
    particles.resize(kept);
}

void WinParticles::Draw(Renderer& r, const UIFrame& frame, float alpha)
{
    if (particles.empty()) return;
    const Color tint = drawColor(alpha);
    const Vec2 centre = frame.localRect().center();
    vertices.clear();
    indices.clear();
    for (const auto& b : particles) {
        // Full strength until the last 0.4 s; with 0.1 s left the alpha factor is 0.25.
        const float fade = std::min(1.0f, (b.lifetime - b.age) / 0.4f);
        Color c{b.color.r * tint.r, b.color.g * tint.g, b.color.b * tint.b, b.color.a * tint.a * fade};
        // A strip of paper turning over: its width swings with the flutter.
        const float w = b.size * (0.35f + 0.65f * std::fabs(std::cos(b.age * 5 + b.flutter))) / 2;
        // Both extents are halves: a bit of size 20 is 12 high and 7 to 20 wide.
        const float h = b.size * 0.6f / 2;
        const float rad = b.rotation * Mathf::Deg2Rad;
        const Vec2 ax{std::cos(rad), std::sin(rad)}, ay{-std::sin(rad), std::cos(rad)};
        const Vec2 p = centre + b.position;
        // Indices are offset by the vertices already stored, so the second bit uses 4, 5, 6 and 4,
        // 6, 7.
        const int base = static_cast<int>(vertices.size());
        for (Vec2 corner : {ax * -w + ay * -h, ax * w + ay * -h, ax * w + ay * h, ax * -w + ay * h})
            vertices.push_back({frame.ToScreen(p + corner), c, {}});
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
    }
    r.DrawTriangles(vertices, indices);
}
