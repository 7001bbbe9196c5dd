#pragma once
#include "engine/core/Component.h"
#include "engine/tween/Tween.h"

class CanvasGroup;

// A short note on the home screen that the saved progress could not be read and the game starts
// over. Shown once, for a few seconds, the first time the home screen opens in such a run; it
// takes no touches, so it never stands between the player and the play button.
class SaveNotice : public Behaviour {
public:
    Ref<CanvasGroup> canvasGroup;
    float showSeconds = 6;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    [[nodiscard]] bool isShowing() const { return showing; }

private:
    Routine show();
    bool showing = false;
    Tween fade;
};
