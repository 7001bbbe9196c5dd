#pragma once
#include "engine/core/Component.h"

// Base of the buttons that move the player through the game: listens to the click of the
// Button on the same object.
class VButton : public Behaviour {
public:
    void Awake() override;

protected:
    virtual void click() {}
};

// Play on the home screen, next on the result screens.
class PlayBtn : public VButton {
public:
    bool inHomeUI = false;
    void Serialize(Fields& f) override;

protected:
    void click() override;
};

// Restarts the level being played (ignored until the player has cut something).
class ReplayBtn : public VButton {
protected:
    void click() override;
};

// Back to the home screen.
class HomeBtn : public VButton {
protected:
    void click() override;
};

// Shows the hint line for the level being played, after a rewarded advert.
class HintBtn : public VButton {
protected:
    void click() override;
};

// Advances past the level lost, after a rewarded advert.
class SkipBtn : public VButton {
protected:
    void click() override;
};

// Starts again from the first level, after a rewarded advert, behind a slower fade.
class RestartLevelsBtn : public VButton {
protected:
    void click() override;
};

// Closes a notice or panel.
class HidePanelBtn : public VButton {
public:
    Ref<GameObject> panel;
    void Serialize(Fields& f) override;

protected:
    void click() override;
};
