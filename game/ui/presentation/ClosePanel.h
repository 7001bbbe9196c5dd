#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/UIEvent.h"

class UIAppear;

// Closes a panel with motion: plays the close of every UIAppear element it knows, waits for the
// longest, then deactivates the panel. An empty element list means every active UIAppear under
// the panel (its own included) when it first wakes.
class ClosePanel : public Behaviour {
public:
    std::vector<Ref<UIAppear>> uIAppears;
    UIEvent<> onOpenEvt;
    UIEvent<> onStartCloseEvt;
    UIEvent<> onCloseEvt;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;

    // On an inactive panel `finishCallback` runs at once. `ignoreMainEvt` keeps the start and end
    // events quiet. Counted on game time.
    void Close(std::function<void()> finishCallback, bool ignoreMainEvt, float closeDelay);
    void _close(bool ignoreMainEvt);
    // Activates the panel, then each element in list order.
    void ActiveAll();
    void UpdateUIAppear(UIAppear* ui, bool add);
    [[nodiscard]] bool isClosing() const { return closing != 0 && isRoutineRunning(closing); }

private:
    Routine closingRoutine(bool ignoreEvt, std::function<void()> callback, float closeDelay);
    std::uint64_t closing = 0;
};

// A button that closes a panel through its ClosePanel (or simply hides it when it has none).
class ClosePanelBtn : public Behaviour {
public:
    Ref<GameObject> panel;
    bool ignoreMainEvt = false;
    void Serialize(Fields& f) override;
    void Awake() override;
    void Close();
};

// A button that opens a panel (every element of its ClosePanel, or just the panel), and names the
// screen it shows in the event log when `screen` is set.
class OpenPanelBtn : public Behaviour {
public:
    Ref<GameObject> panel;
    std::string screen;
    void Serialize(Fields& f) override;
    void Awake() override;
    void Open();
};
