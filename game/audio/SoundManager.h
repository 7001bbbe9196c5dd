#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "game/core/Singleton.h"

class Fields;

using AudioClipRef = std::shared_ptr<const AudioClip>;

// Plays everything the player hears and feels: the background music (a random track of a list,
// cross-faded on restart), pooled sound effects and vibration. Owns the music, effects, vibration
// and notification switches, stored inverted in the preference store (0 or no key = on).
class SoundManager : public Singleton<SoundManager> {
public:
    // Editor-set.
    AudioClipRef clickClip;
    float maxMusicVolume = 0.3f;
    // The template source under the manager; also the pool's first source.
    Ref<AudioSource> originAS;

    // Raised after the setting changed.
    Gen musicOnOff;
    Gen sfxOnOff;
    Gen vibrationOnOff;

    // Run-time state.
    std::vector<AudioClipRef> bgClips;  // the music list in use
    std::uint64_t playBG = 0;           // the running music routine, 0 when none
    Ref<AudioSource> bgSource;          // the pooled source playing the music
    float ratio = 1;                    // music volume factor of ChangeMusicVolume
    std::vector<Ref<AudioSource>> asPool;

    void Serialize(Fields& f) override;
    void Awake() override;

    // Settings.
    [[nodiscard]] bool music() const;
    [[nodiscard]] bool sfx() const;
    [[nodiscard]] bool vibration() const;
    [[nodiscard]] bool notifi() const;
    // On with a known list restarts the music; off stops the manager's routines and the music at once.
    void SetMusic(bool value);
    // Effects already playing go on; new ones are refused while off.
    void SetSfx(bool value);
    void SetVibration(bool value);
    // Stored only; nothing raises or reads it.
    void SetNotifi(bool value);

    // Music.
    // Makes `musics` the list (an empty one keeps the list and sends the current track to its
    // last 0.1 s) and, with music on, fades the current track out and a different one in.
    void PlayBGMusics(const std::vector<AudioClipRef>& musics);
    // Fades the music to ratio x maxMusicVolume at 0.3 volume a second.
    void ChangeMusicVolume(float ratio);
    // Sets the music to maxMusicVolume x ratio at once.
    void DuckBgMusic(float ratio);

    // Effects. Each returns the source used, or null when effects are off. The pointer lasts for
    // the call; keep a Ref<AudioSource> to stop a loop later.
    AudioSource* PlaySfx(const AudioClipRef& clip, float delay = 0, float volume = 0.8f, bool loop = false);
    AudioSource* PlaySfxAPosition(const AudioClipRef& clip, Vec2 position, float volume, bool loop, float maxDistance,
                                  float delay);
    // For UI events: PlaySfx(clip, 0, 0.8, false).
    void _PlaySfx(const AudioClipRef& clip);
    void PlaySfxs(const std::vector<AudioClipRef>& clips);
    // A clip drawn at random; null for an empty list.
    AudioSource* PlayRndSfx(const std::vector<AudioClipRef>& clips);
    AudioSource* PlayRndSfx(float delay, float volume, const std::vector<AudioClipRef>& clips);
    // `clips` must not be empty (null is returned and an error logged when it is).
    AudioSource* PlayRndSfxAtPosition(Vec2 position, bool loop, float maxDistance, const std::vector<AudioClipRef>& clips);
    void PlayBtnClick();
    // Stops every pooled source that loops, the music included.
    void ClearLoopSfxs();
    // The first pooled source that is not playing (a scheduled one counts as playing), or a new
    // copy of originAS when all are busy.
    AudioSource* GetAudioSource();

    void Vibrate(int miliseconds);

private:
    Routine playBGMusics();
    Routine changeMusicVolume();
    AudioSource* newPooledSource();
};

// Adds the game's audio components to the component registry.
void RegisterGameAudioComponents();
