// libFuzzer target: any text as a template. It is built (and its physics stepped a few frames) or
// refused with an error; nothing crashes, hangs or asserts inside the physics engine, and every
// body keeps a finite pose (NaN spreads to whatever it touches, and Box2D asserts on it later).
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Log::SetMinLevel(LogLevel::Error);
    Log::SetErrorSink(nullptr);
    // Templates may name the game's own templates; their game components are unknown here.
    Assets::SetRoot(PLIMZO_SOURCE_DIR "/assets");
    RegisterPhysicsComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    Engine& engine = Engine::Get();
    engine.Reset();
    engine.setFixedStepsPerFrameLocked(true);
    engine.CreateScene("fuzz", 1);
    GameObject* made = Template::FromJson(std::move(doc), "fuzz.json")->Instantiate();
    for (int i = 0; i < 3; ++i) engine.Tick(1.0f / 60.0f);
    if (made)
        for (Rigidbody2D* rb : made->GetComponentsInChildren<Rigidbody2D>()) {
            const Vec2 p = rb->position(), v = rb->velocity();
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(rb->rotation()) || !std::isfinite(v.x) ||
                !std::isfinite(v.y) || !std::isfinite(rb->angularVelocity()))
                __builtin_trap();
        }
    engine.Reset();
    Template::ClearCache();
    return 0;
}
