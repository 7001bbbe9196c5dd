/*
 * Gives the physics tests a world that starts empty and advances by hand. SetUp resets the engine,
 * locks it to one fixed step per frame, registers the physics components and opens a scene, so
 * objects can be made from the first line of a test. spawn, ground and crate fill in JSON for
 * make, which instantiates it as a template. A test then calls frames to let time pass, and a
 * ContactProbe on an object keeps what its hooks were told.
 */
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

// Records the contact hooks its object hears, and can react inside them.
struct ContactProbe : Behaviour {
    struct Seen {
        // A copy of the name, not a pointer, so the record can still be read after the other
        // object is gone.
        std::string other;
        Vec2 normal;
        Vec2 relativeVelocity;
        float normalImpulse = 0;  // summed over the points
        int points = 0;
    };
    std::vector<Seen> enters, exits;
    int stays = 0;
    std::vector<std::string> triggerEnters, triggerExits;
    std::function<void(const Collision2D&)> onEnter;

    static Seen seen(const Collision2D& c)
    {
        Seen s{c.gameObject->name, c.normal, c.relativeVelocity, 0, c.contactCount()};
        // A box lying flat may touch at two points: impulses of 0.4 and 0.6 are recorded as 1.0.
        for (const auto& p : c.contacts) s.normalImpulse += p.normalImpulse;
        return s;
    }
    void OnCollisionEnter2D(const Collision2D& c) override
    {
        enters.push_back(seen(c));
        // Runs after the contact is stored, so a callback that looks at enters already finds this
        // one there.
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay2D(const Collision2D&) override { ++stays; }
    void OnCollisionExit2D(const Collision2D& c) override { exits.push_back(seen(c)); }
    void OnTriggerEnter2D(Collider2D& other) override { triggerEnters.push_back(other.gameObject().name); }
    void OnTriggerExit2D(Collider2D& other) override { triggerExits.push_back(other.gameObject().name); }
};

// A fresh engine and physics world per test, stepped one fixed step per frame.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        RegisterPhysicsComponents();
        Engine::Get().CreateScene("test", 1);
    }
    void TearDown() override { Engine::Get().Reset(); }

    static void frames(int n)
    {
        for (int i = 0; i < n; ++i) Engine::Get().Tick(1.0f / 60.0f);
    }
    static GameObject* make(const nlohmann::json& doc, Transform* parent = nullptr)
    {
        return Template::FromJson(doc, "test.json")->Instantiate(parent);
    }
    static GameObject* spawn(const std::string& name, Vec2 position, Transform* parent = nullptr)
    {
        return make({{"name", name}, {"position", {position.x, position.y}}}, parent);
    }
    // A static box (no Rigidbody2D) of `size` centred at `position`.
    static GameObject* ground(Vec2 position = {0, 0}, Vec2 size = {20, 1}, int layer = 0)
    {
        // With the default size and position it spans y from -0.5 to 0.5, so a crate resting on it
        // has its centre near y = 1.
        return make({{"name", "ground"},
                     {"layer", layer},
                     {"position", {position.x, position.y}},
                     {"components", {{{"type", "BoxCollider2D"}, {"size", {size.x, size.y}}}}}});
    }
    // A dynamic unit box centred at `position`.
    static GameObject* crate(Vec2 position, int layer = 0, const std::string& name = "crate")
    {
        return make({{"name", name},
                     {"layer", layer},
                     {"position", {position.x, position.y}},
                     {"components", {{{"type", "Rigidbody2D"}}, {{"type", "BoxCollider2D"}}}}});
    }
};
