#pragma once
#include <cstdint>
#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

class Fields;
struct Mix_Chunk;

// Plays one clip on a mixer channel of its own: volume, loop, playback position, a delayed start
// and a simple 2D placement relative to the main camera. Its playing state is kept on the frame
// clock as well, so it reads the same with no audio device.
class AudioSource : public Behaviour {
public:
    ~AudioSource() override;

    // Starts playing when the object is enabled.
    bool playOnAwake = false;
    // Called when playback begins through Play or at the end of PlayDelayed's delay (not when
    // a position or loop change restarts the channel).
    std::function<void(AudioSource&)> onPlay;

    void Serialize(Fields& f) override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    const AudioClipRef& clip() const { return clipAsset; }
    // A new clip stops what is playing.
    void setClip(AudioClipRef c);
    // 0..1.
    float volume() const { return volumeValue; }
    void setVolume(float v);
    bool loop() const { return looping; }
    // Changing it while playing continues from the current position under the new flag.
    void setLoop(bool value);
    // Playback position in seconds. The mixer cannot seek a playing chunk, so setting it restarts
    // the channel on a view of the clip from that point; a looping source then loops the whole clip.
    float time() const;
    void setTime(float seconds);
    // 0 = plain 2D sound, 1 = attenuated and panned by the distance from the main camera.
    float spatialBlend() const { return blend; }
    void setSpatialBlend(float value);
    // World units at which a fully spatial sound fades to silence.
    float maxDistance() const { return maxDist; }
    void setMaxDistance(float units);

    // Plays from `time()` (0 unless set since the last stop). Ignored while disabled or without a clip.
    void Play();
    // The mixer has no delayed start: this waits on the game clock, and the source counts as
    // playing from the call.
    void PlayDelayed(float delaySeconds);
    void Stop();
    void Pause();
    void UnPause();
    [[nodiscard]] bool isPlaying() const;
    [[nodiscard]] bool isPaused() const { return state == State::Paused; }

    // Takes the editor settings of another source (not its playing state).
    void CopySettingsFrom(const AudioSource& other);

    // The channel gain (volume with distance attenuation) and pan (-1 left .. 1 right) this frame.
    [[nodiscard]] float effectiveGain() const;
    [[nodiscard]] float pan() const;

private:
    enum class State { Stopped, Scheduled, Playing, Paused };
    void settle();
    // `announce`: a new playback (Play, a delayed start) rather than a restart of the current one.
    void startNow(float fromSeconds, bool announce);
    bool startChannel(float fromSeconds);
    void haltChannel();
    void applyMix();
    Routine delayedStart(float delaySeconds);

    AudioClipRef clipAsset;
    float volumeValue = 1;
    bool looping = false;
    float blend = 0;
    float maxDist = 500;

    State state = State::Stopped;
    float pendingTime = 0;         // where the next Play starts
    double startedAt = 0;          // unscaled clock time at which position 0 played
    float pausedAt = 0;
    bool restartOnResume = false;  // the position moved while paused
    std::uint64_t delayRoutine = 0;

    int channel = -1;
    bool onMixer = false;          // the channel was started for the current playback
    AudioClipRef playingClip;      // keeps the samples a view points into alive
    Mix_Chunk* view = nullptr;     // the clip from an offset, played once
    bool onMusic = false;          // a streamed clip, playing on the mixer's one music stream
};
