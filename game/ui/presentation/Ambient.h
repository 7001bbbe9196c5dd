#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/ui/presentation/AppearAnim.h"

class Button;
class CanvasGroup;

// Spins its object at a constant speed (rays behind a reward, a loading wheel).
class RotateUI : public Behaviour {
public:
    float speed = -150;  // degrees a second
    Vec3 angles;

    void Serialize(Fields& f) override;
    void Update() override;
};

// Rocks its object gently back and forth about its pivot, for ever (a hanging sign, a prop).
class Sway : public Behaviour {
public:
    float angle = 3;       // degrees each side of rest
    float period = 2.4f;   // seconds for a full swing there and back
    Ease ease = Ease::InOutSine;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Tween tween;
};

// Scrolls the repeating texture of the sprite or image on its object (drifting clouds, stripes).
class ScrollTex : public Behaviour {
public:
    float scrollX = 0.5f;  // texture units a second
    float scrollY = 0.5f;
    Vec2 texOffset;

    void Serialize(Fields& f) override;
    void Update() override;
};

// A button that hides the given canvas groups, and shows them again on the next press. Only the
// opacity changes; the groups stay interactive.
class HideUI : public Behaviour {
public:
    std::vector<Ref<CanvasGroup>> cgs;
    bool hide = false;

    void Serialize(Fields& f) override;
    void Awake() override;

private:
    void click();
};

// Controls for recording videos of the game: hide the UI, step to the next or previous level.
// Its buttons are set on the component.
class VideoQc : public Behaviour {
public:
    std::vector<Ref<CanvasGroup>> cgs;
    bool hideCGs = false;
    Ref<Button> hideButton, nextButton, prevButton;

    void Serialize(Fields& f) override;
    void Awake() override;

    void _hideCGs();
    void _nextLevel();
    void _prevLevel();
};

// Flips the alpha of every group: shown when `hidden` was set, hidden otherwise; then flips `hidden`.
void ToggleCanvasGroups(const std::vector<Ref<CanvasGroup>>& groups, bool& hidden);
