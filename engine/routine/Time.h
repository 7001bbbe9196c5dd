#pragma once
#include <cstdint>

// The frame clocks. The engine advances them once a frame; everything else only reads them.
class Time {
public:
    static float time() { return static_cast<float>(gameTime); }
    static double timeAsDouble() { return gameTime; }
    static float deltaTime() { return delta; }
    static float unscaledTime() { return static_cast<float>(realTime); }
    static double unscaledTimeAsDouble() { return realTime; }
    static float unscaledDeltaTime() { return unscaledDelta; }
    static float fixedDeltaTime() { return fixedDelta; }
    static float timeScale() { return scale; }
    static void setTimeScale(float s) { scale = s < 0 ? 0 : s; }
    static std::int64_t frameCount() { return frames; }

    // Engine side: starts a new frame that lasted `unscaledSeconds` of real time.
    static void BeginFrame(float unscaledSeconds);
    static void Reset();

private:
    static inline double gameTime = 0;
    static inline double realTime = 0;
    static inline float delta = 0;
    static inline float unscaledDelta = 0;
    static inline float fixedDelta = 1.0f / 60.0f;
    static inline float scale = 1;
    static inline std::int64_t frames = 0;
};
