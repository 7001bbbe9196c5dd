#include "game/ui/presentation/SaveNotice.h"

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "engine/routine/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "game/flow/GameManager.h"
#include "game/ui/presentation/Countdown.h"
#include "game/ui/presentation/OverlayPanel.h"

void SaveNotice::Serialize(Fields& f)
{
    f("canvasGroup", canvasGroup);
    f("showSeconds", showSeconds);
}

void SaveNotice::Awake()
{
    if (!canvasGroup) canvasGroup = GetComponent<CanvasGroup>();
    if (canvasGroup) canvasGroup->alpha = 0;
}

void SaveNotice::OnEnable()
{
    GameManager* manager = GameManager::instance();
    if (!manager || !manager->progressLost) return;
    // Said once: coming back to the home screen later it would only be noise.
    manager->progressLost = false;
    showing = true;
    EventLog::Emit("notice", {{"notice", "progress_reset"}});
    StartRoutine(show());
}

void SaveNotice::OnDisable()
{
    fade.Kill();
    showing = false;
    if (canvasGroup) canvasGroup->alpha = 0;
}

Routine SaveNotice::show()
{
    // Its seconds count only while the home screen can be seen: a launch advert, the settings or
    // the shop may lie over it.
    while (OverlayPanel::anyOpen()) co_await NextFrame();
    if (canvasGroup) fade = Tween::Fade(*canvasGroup, 1, 0.3f).SetIgnoreTimeScale();
    for (float left = 0.3f + showSeconds; left > countdownEpsilon; co_await NextFrame())
        if (!OverlayPanel::anyOpen()) left -= Time::unscaledDeltaTime();
    if (canvasGroup) fade = Tween::Fade(*canvasGroup, 0, 0.5f).SetIgnoreTimeScale();
    co_await RealCountdown(0.5f);
    showing = false;
}
