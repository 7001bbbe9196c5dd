/*
 * Runs each Play as its own routine that moves one alpha up to 1, calls back, then moves it down
 * to 0. The routines meet in `fades`, from which showCover takes the largest alpha, so a fade that
 * is ending cannot uncover another near full.
 */
#include "game/flow/ChangeSceneEffect.h"

#include "engine/core/Fields.h"
#include "engine/routine/Time.h"
#include "engine/ui/Image.h"
#include <algorithm>

void ChangeSceneEffect::Serialize(Fields& f) { f("image", image); }

void ChangeSceneEffect::OnDisable() { fades.clear(); }

void ChangeSceneEffect::showCover()
{
    if (!image) return;
    float alpha = 0;
    for (auto& a : fades) alpha = std::max(alpha, *a);
    Color c = image->color;
    c.a = alpha;
    image->color = c;
}

void ChangeSceneEffect::Play(float duration, float duration1, std::function<void()> fullBlindCallback)
{
    gameObject().SetActive(true);
    auto alpha = std::make_shared<float>(0.0f);
    fades.push_back(alpha);
    StartRoutine(fade(duration, duration1, std::move(fullBlindCallback), alpha));
}

Routine ChangeSceneEffect::fade(float duration, float duration1, std::function<void()> callback, std::shared_ptr<float> alpha)
{
    showCover();
    // With a duration of 0.5 s and frames of 0.1 s, alpha rises by 0.2 a frame and is full after
    // five.
    while (*alpha < 1) {
        *alpha = Mathf::MoveTowards(*alpha, 1, Time::unscaledDeltaTime() / duration);
        showCover();
        co_await NextFrame{};
    }
    if (callback) callback();
    while (*alpha > 0) {
        *alpha = Mathf::MoveTowards(*alpha, 0, Time::unscaledDeltaTime() / duration1);
        showCover();
        co_await NextFrame{};
    }
    // Compares pointers, so another fade with an equal alpha stays listed.
    std::erase(fades, alpha);
    // Only the last running fade hides the cover, so every overlapping fade reaches its callback.
    if (fades.empty()) gameObject().SetActive(false);
}
