#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

class CanvasGroup;
class RectTransform;

// Shows a new player how to cut: on the first level, until the first cut, a hand swipes across
// the level's first rope again and again, drawing a fading trail behind it. Sits on a UI object
// anchored to the canvas's top-left corner.
class SwipePrompt : public Behaviour {
public:
    int levelIndex = 0;
    Ref<RectTransform> hand;
    Ref<RectTransform> trail;  // pivot at its left end
    Ref<CanvasGroup> canvasGroup;
    float strokeSeconds = 0.9f;
    float minLength = 420;  // reference pixels

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnDisable() override;
    void Update() override;

    [[nodiscard]] bool isShowing() const { return showing; }

private:
    bool wanted() const;
    void show();
    void hide();
    Routine swiping(Vec2 from, Vec2 to);
    std::uint64_t routine = 0;
    bool showing = false;
    Tween fade;
};
