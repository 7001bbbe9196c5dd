/*
 * Connects the controls of a settings panel to the switches the sound manager stores.
 * SettingToggle works through a Toggle's value event and OnOffSetting through its object's button,
 * but both follow one cycle: load the stored value when enabled, pass a flip to the manager's
 * setter, then refresh what is shown. ButtonClick stands apart and only plays a sound. They ask
 * SoundManager::instance() for the manager at each use and check it for null.
 */
#include "game/audio/SettingControls.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/audio/SoundManager.h"
#include "game/ui/presentation/ButtonBinding.h"

void SettingToggle::Serialize(Fields& f)
{
    // ESetting here is the enum nested in SettingToggle, where 1 is sfx; in the file-level enum of
    // the same name 1 is MUSIC, so their numbers must not be mixed.
    EnumField(f, "eSetting", eSetting,
              {{"music", ESetting::music}, {"sfx", ESetting::sfx}, {"vibration", ESetting::vibration}});
    f("statusText", statusText);
}

void SettingToggle::Awake()
{
    toggle = GetComponent<Toggle>();
    if (!toggle) return;
    // The toggle's event keeps the listener, which may outlive this component, so it holds a Ref
    // and checks it at each call instead of capturing this.
    const Ref<SettingToggle> self(this);
    toggle->onValueChanged.AddListener([self](bool) {
        if (SettingToggle* s = self.get()) s->_valueChanged();
    });
}

// Read again at every appearance, so two panels showing one setting agree.
void SettingToggle::OnEnable()
{
    SoundManager* sound = SoundManager::instance();
    if (toggle && sound) {
        bool value = sound->music();
        if (eSetting == ESetting::sfx) value = sound->sfx();
        if (eSetting == ESetting::vibration) value = sound->vibration();
        // Notifying here would run _valueChanged and write the value just read back to the
        // manager.
        toggle->SetIsOnWithoutNotify(value);
    }
    showStatus();
}

void SettingToggle::_valueChanged()
{
    SoundManager* sound = SoundManager::instance();
    if (!toggle || !sound) return;
    const bool state = toggle->isOn();
    switch (eSetting) {
    case ESetting::vibration: sound->SetVibration(state); break;
    case ESetting::sfx: sound->SetSfx(state); break;
    case ESetting::music: sound->SetMusic(state); break;
    }
    showStatus();
}

void SettingToggle::showStatus()
{
    if (Text* t = statusText.get()) t->text = toggle && toggle->isOn() ? "On" : "Off";
}

void OnOffSetting::Serialize(Fields& f)
{
    EnumField(f, "setting", setting,
              {{"SOUND", ::ESetting::SOUND}, {"MUSIC", ::ESetting::MUSIC}, {"HAPTIC", ::ESetting::HAPTIC},
               {"NOTIFI", ::ESetting::NOTIFI}});
    f("onObj", onObj);
    f("offObj", offObj);
}

void OnOffSetting::Awake() { OnOwnButtonClick(*this, &OnOffSetting::_click); }

// Without a manager the current value of on is kept and shown.
void OnOffSetting::OnEnable()
{
    if (SoundManager* sound = SoundManager::instance()) {
        switch (setting) {
        case ::ESetting::SOUND: on = sound->sfx(); break;
        case ::ESetting::MUSIC: on = sound->music(); break;
        case ::ESetting::HAPTIC: on = sound->vibration(); break;
        case ::ESetting::NOTIFI: break;  // bound to nothing stored: keeps what it shows
        }
    }
    show();
}

void OnOffSetting::_click()
{
    on = !on;
    if (SoundManager* sound = SoundManager::instance()) {
        switch (setting) {
        case ::ESetting::SOUND: sound->SetSfx(on); break;
        case ::ESetting::MUSIC: sound->SetMusic(on); break;
        case ::ESetting::HAPTIC: sound->SetVibration(on); break;
        case ::ESetting::NOTIFI: break;
        }
    }
    show();
}

void OnOffSetting::show()
{
    if (onObj) onObj->SetActive(on);
    if (offObj) offObj->SetActive(!on);
}

void ButtonClick::Serialize(Fields& f) { f("sfxClip", sfxClip); }

void ButtonClick::OnPointerClick(PointerEventData&)
{
    SoundManager* sound = SoundManager::instance();
    if (!sound) return;
    // The component's own clip wins over the shared one. PlaySfx does nothing while sound effects
    // are switched off, so the click is then silent.
    sound->PlaySfx(sfxClip ? sfxClip : sound->clickClip, 0, 0.8f, false);
}

void RegisterSettingControls()
{
    ComponentRegistry::Add<SettingToggle>("SettingToggle");
    ComponentRegistry::Add<OnOffSetting>("OnOffSetting");
    ComponentRegistry::Add<ButtonClick>("ButtonClick");
}
