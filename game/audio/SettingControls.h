#pragma once
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/ui/EventHandlers.h"

class Text;
class Toggle;

// The settings a panel shows, in the order of the switches' panel style.
enum class ESetting { SOUND = 0, MUSIC = 1, HAPTIC = 2, NOTIFI = 3 };

// Drives the UI toggle on its object for music, sound effects or vibration, with an optional
// "On"/"Off" caption. Reads the sound manager when created, writes through it when flipped.
class SettingToggle : public Behaviour {
public:
    enum class ESetting { music = 0, sfx = 1, vibration = 2 };

    ESetting eSetting = ESetting::music;
    Ref<Text> statusText;
    Ref<Toggle> toggle;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void _valueChanged();

private:
    void showStatus();
};

// A two-picture switch: `onObj` shows while the setting is on, `offObj` while it is off. A tap on
// the button of its object flips it. Reads the stored value every time it is enabled.
class OnOffSetting : public Behaviour {
public:
    ::ESetting setting = ::ESetting::SOUND;
    Ref<GameObject> onObj;
    Ref<GameObject> offObj;
    bool on = true;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void _click();

private:
    void show();
};

// Plays a click (its own clip, or the sound manager's) when its object is clicked.
class ButtonClick : public Behaviour, public IPointerClickHandler {
public:
    std::shared_ptr<const AudioClip> sfxClip;

    void Serialize(Fields& f) override;
    void OnPointerClick(PointerEventData& e) override;
};

// Adds the settings controls to the component registry.
void RegisterSettingControls();
