/*
 * Closing runs as one routine: it waits out the delay, starts the close of the listed elements
 * together, waits for the longest of them and then deactivates the panel. Both ways into closing
 * store the routine's id, which isClosing reads. The two button components look for a ClosePanel
 * on their target and fall back to plain SetActive when it has none.
 */
#include "game/ui/presentation/ClosePanel.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/platform/EventLog.h"
#include "engine/ui/Button.h"
#include "game/ui/presentation/ButtonBinding.h"
#include "game/ui/presentation/Countdown.h"
#include "game/ui/presentation/UIAppear.h"

void ClosePanel::Serialize(Fields& f) { f("uIAppears", uIAppears); }

void ClosePanel::Awake()
{
    if (!uIAppears.empty()) return;
    for (UIAppear* ui : gameObject().GetComponentsInChildren<UIAppear>()) uIAppears.emplace_back(ui);
}

void ClosePanel::OnEnable() { onOpenEvt.Invoke(); }

void ClosePanel::Close(std::function<void()> finishCallback, bool ignoreMainEvt, float closeDelay)
{
    if (gameObject().activeInHierarchy() && isActiveAndEnabled()) {
        closing = StartRoutine(closingRoutine(ignoreMainEvt, std::move(finishCallback), closeDelay));
    } else if (finishCallback) {
        finishCallback();
    }
}

void ClosePanel::_close(bool ignoreMainEvt)
{
    if (gameObject().activeInHierarchy() && isActiveAndEnabled())
        closing = StartRoutine(closingRoutine(ignoreMainEvt, nullptr, 0));
}

void ClosePanel::ActiveAll()
{
    gameObject().SetActive(true);
    for (auto& ui : uIAppears)
        if (ui) ui->gameObject().SetActive(true);
}

void ClosePanel::UpdateUIAppear(UIAppear* ui, bool add)
{
    // Elements are matched by pointer, so adding one twice or removing one that is not listed
    // changes nothing.
    const auto it = std::find_if(uIAppears.begin(), uIAppears.end(), [ui](const Ref<UIAppear>& r) { return r.get() == ui; });
    if (add && it == uIAppears.end()) uIAppears.emplace_back(ui);
    if (!add && it != uIAppears.end()) uIAppears.erase(it);
}

Routine ClosePanel::closingRoutine(bool ignoreEvt, std::function<void()> callback, float closeDelay)
{
    co_await GameCountdown(closeDelay);
    if (!ignoreEvt) onStartCloseEvt.Invoke();
    float longest = 0;
    for (auto& ui : uIAppears) {
        if (!ui) continue;
        // With `disable` false the elements stay active themselves; only the panel is switched off
        // below.
        ui->Close(nullptr, false, 0);
        // Close durations of 0.2, 0.5 and 0.3 give a wait of 0.5; with no elements it stays 0 and
        // the panel goes at once.
        longest = std::max(longest, ui->closeDuration);
    }
    co_await GameCountdown(longest);
    // Deactivating stops this routine after the step: keep what is needed on the stack.
    auto done = std::move(callback);
    gameObject().SetActive(false);
    if (!ignoreEvt) onCloseEvt.Invoke();
    if (done) done();
}

void ClosePanelBtn::Serialize(Fields& f)
{
    f("panel", panel);
    f("ignoreMainEvt", ignoreMainEvt);
}

void ClosePanelBtn::Awake() { OnOwnButtonClick(*this, &ClosePanelBtn::Close); }

void ClosePanelBtn::Close()
{
    if (!panel) return;
    if (auto* cp = panel->GetComponent<ClosePanel>()) cp->_close(ignoreMainEvt);
    else panel->SetActive(false);
}

void OpenPanelBtn::Serialize(Fields& f)
{
    f("panel", panel);
    f("screen", screen);
}

void OpenPanelBtn::Awake() { OnOwnButtonClick(*this, &OpenPanelBtn::Open); }

void OpenPanelBtn::Open()
{
    if (!panel) return;
    if (auto* cp = panel->GetComponent<ClosePanel>()) cp->ActiveAll();
    else panel->SetActive(true);
    // An OverlayPanel on the target logs its own `screen` when enabled, so a name set in both
    // places is logged twice.
    if (!screen.empty()) EventLog::Emit("screen", {{"screen", screen}});
}
