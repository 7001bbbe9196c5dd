/*
 * Small presentation behaviours: endless rotation, rocking and texture scrolling, plus buttons
 * that toggle the opacity of canvas groups or change the level. Rotation adds up frame times,
 * rocking is left to a looping tween that lives from enable to disable, and scrolling is worked
 * out afresh from the clock. HideUI and VideoQc share one toggle function, each with its own flag.
 */
#include "game/ui/presentation/Ambient.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/flow/UserData.h"
#include "game/ui/presentation/ButtonBinding.h"

void RotateUI::Serialize(Fields& f)
{
    f("speed", speed);
    Vec3Field(f, "angles", angles);
}

// At -150 degrees a second a 0.02 s frame takes -359 to -362, which wraps to -2; the angle stays
// small and keeps its float precision.
void RotateUI::Update()
{
    // fmod keeps the sign of the dividend: a negative speed stays in (-360, 0].
    angles.z = std::fmod(angles.z + speed * Time::deltaTime(), 360.0f);
    transform().setRotation(angles.z);
}

void Sway::Serialize(Fields& f)
{
    f("angle", angle);
    f("period", period);
    EaseField(f, "ease", ease);
}

// Starting at -angle lets the yoyo cover both sides of zero. Each leg takes half the period: by
// default -3 to 3 degrees in 1.2 s, then back in 1.2 s.
void Sway::OnEnable()
{
    transform().setLocalRotation(-angle);
    tween = Tween::Rotate(transform(), angle, period / 2, RotateMode::FastBeyond360)
                .SetEase(ease)
                .SetLoops(-1, LoopType::Yoyo)
                .SetLink(*this);
}

void Sway::OnDisable()
{
    // The tween loops without end, so it has to be killed, and before the reset, or it could turn
    // the object again.
    tween.Kill();
    transform().setLocalRotation(0);
}

void ScrollTex::Serialize(Fields& f)
{
    f("scrollX", scrollX);
    f("scrollY", scrollY);
}

void ScrollTex::Update()
{
    const float t = Time::time();
    texOffset = {scrollX * t, scrollY * t};
    if (auto* sr = GetComponent<SpriteRenderer>()) sr->textureOffset = texOffset;
    if (auto* image = GetComponent<Image>()) image->textureOffset = texOffset;
}

void ToggleCanvasGroups(const std::vector<Ref<CanvasGroup>>& groups, bool& hidden)
{
    // Alpha is set outright, so groups that had different opacities come out equal.
    for (const auto& g : groups)
        if (g) g->alpha = hidden ? 1.0f : 0.0f;
    hidden = !hidden;
}

void HideUI::Serialize(Fields& f) { f("cgs", cgs); }

void HideUI::Awake() { OnOwnButtonClick(*this, &HideUI::click); }

void HideUI::click() { ToggleCanvasGroups(cgs, hide); }

void VideoQc::Serialize(Fields& f)
{
    f("cgs", cgs);
    f("hideButton", hideButton);
    f("nextButton", nextButton);
    f("prevButton", prevButton);
}

void VideoQc::Awake()
{
    const Ref<VideoQc> self(this);
    const auto bind = [&self](const Ref<Button>& button, void (VideoQc::*handler)()) {
        if (!button) return;
        button->onClick.AddListener([self, handler] {
            if (VideoQc* v = self.get()) (v->*handler)();
        });
    };
    bind(hideButton, &VideoQc::_hideCGs);
    bind(nextButton, &VideoQc::_nextLevel);
    bind(prevButton, &VideoQc::_prevLevel);
}

void VideoQc::_hideCGs() { ToggleCanvasGroups(cgs, hideCGs); }

void VideoQc::_nextLevel()
{
    GamePlay* g = GamePlay::instance();
    if (!g) return;
    // Progress moves first: PlayCurrentLevel takes no argument, so the level must be settled by
    // then.
    g->userData().FinishCurrentLevel();
    g->PlayCurrentLevel();
}

void VideoQc::_prevLevel()
{
    GamePlay* g = GamePlay::instance();
    if (!g) return;
    g->userData().PrevLevel();
    g->PlayCurrentLevel();
}
