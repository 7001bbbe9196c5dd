/*
 * Throws out bursts of particles, moves them over time and draws them as sprites or plain discs.
 * Play adds a burst, Update ages, moves and removes particles, and DrawWorld only reads them,
 * while the object is on the renderer's world list. The `played` flag links the steps: set by
 * Play, it lets Update notice just once that the last particle has gone.
 */
#include "engine/render/ParticleSystem.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/routine/Time.h"

void ParticleSystem::Serialize(Fields& f)
{
    f("sprite", sprite);
    f("burstCount", burstCount);
    f("minLifetime", minLifetime);
    f("maxLifetime", maxLifetime);
    f("minSpeed", minSpeed);
    f("maxSpeed", maxSpeed);
    f("direction", direction);
    f("spread", spread);
    f("gravity", gravity);
    f("minSize", minSize);
    f("maxSize", maxSize);
    f("endSizeScale", endSizeScale);
    f("startColor", startColor);
    f("endColor", endColor);
    f("spin", spin);
    f("playOnEnable", playOnEnable);
    f("deactivateWhenDone", deactivateWhenDone);
    f("sortingOrder", order);
}

void ParticleSystem::OnEnable()
{
    if (auto* r = Renderer::current()) r->AddWorld(this);
    if (playOnEnable) Play();
}

void ParticleSystem::OnDisable()
{
    if (auto* r = Renderer::current()) r->RemoveWorld(this);
    particles.clear();
    played = false;
}

void ParticleSystem::Play()
{
    // Positions are in world space and the origin is read once, so flying particles do not follow
    // the object.
    const Vec2 origin = transform().position();
    for (int i = 0; i < burstCount; ++i) {
        Particle p;
        p.position = origin;
        // Half the spread lies on each side: direction 90 with spread 60 gives 60 to 120 degrees.
        const float angle = (direction + Random::Range(-spread / 2, spread / 2)) * Mathf::Deg2Rad;
        const float speed = Random::Range(minSpeed, maxSpeed);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.lifetime = Random::Range(minLifetime, maxLifetime);
        p.size = Random::Range(minSize, maxSize);
        p.rotation = Random::Range(0.0f, 360.0f);
        p.spin = spin * (Random::value() < 0.5f ? -1.0f : 1.0f);
        particles.push_back(p);
    }
    played = true;
}

void ParticleSystem::Update()
{
    const float dt = Time::deltaTime();
    for (auto& p : particles) {
        p.age += dt;
        p.velocity.y -= 9.81f * gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
    // Stop empties the list but leaves `played` set, so the next Update after it also ends the
    // burst and may deactivate the object.
    if (played && particles.empty()) {
        played = false;
        if (deactivateWhenDone) gameObject().SetActive(false);
    }
}

void ParticleSystem::DrawWorld(Renderer& r)
{
    Camera* cam = Camera::main();
    if (!cam) return;
    const float ppu = cam->pixelsPerUnit();
    std::vector<Vertex2D> vertices;
    std::vector<int> indices;
    for (const auto& p : particles) {
        const float t = p.lifetime > 0 ? p.age / p.lifetime : 1;
        const Color c = Color::Lerp(startColor, endColor, t);
        // Halfway through life with endSizeScale 0.2 the factor is 0.6, so a 0.2 metre particle is
        // 12 pixels across at 100 pixels per unit.
        const float size = p.size * Mathf::LerpUnclamped(1, endSizeScale, t) * ppu;
        const Vec2 s = cam->WorldToScreenPoint(p.position);
        if (sprite) {
            r.DrawSprite(*sprite, {s.x - size / 2, s.y - size / 2, size, size}, p.rotation, c);
            continue;
        }
        // Discs are gathered into one mesh, so the indices of each start from its own centre
        // vertex.
        const int center = static_cast<int>(vertices.size());
        vertices.push_back({s, c, {}});
        const int sides = 10;
        for (int k = 0; k <= sides; ++k) {
            const float a = 2 * Mathf::PI * k / sides;
            vertices.push_back({{s.x + std::cos(a) * size / 2, s.y + std::sin(a) * size / 2}, c, {}});
            if (k > 0) indices.insert(indices.end(), {center, center + k, center + k + 1});
        }
    }
    if (!vertices.empty()) r.DrawTriangles(vertices, indices);
}
