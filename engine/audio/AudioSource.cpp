/*
 * Plays a source's clip either as decoded samples on its own channel or, for a streamed clip, on
 * the single music stream that sources take from each other. The position is not read from the
 * mixer but derived from the clock time at which position 0 would have played. Starts, seeks and
 * loop changes go through startNow, which halts the old playback, sets the clock and then tries
 * the mixer; if that fails, playback goes on by the clock alone. A one-shot that has run out stays
 * in the Playing state until settle notices it.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include <SDL_mixer.h>

#include "engine/audio/Audio.h"
#include "engine/core/Fields.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"

namespace {
// The source whose streamed clip holds the mixer's music stream; a later one takes it over.
const AudioSource* musicOwner = nullptr;

// Half the visible world's width: a sound at the screen's edge pans by `maxPan`.
constexpr float panHalfWidth = 5.4f;
constexpr float maxPan = 0.6f;

// Every position is measured on this one clock; using another in one place would break the
// arithmetic on startedAt.
double clockNow() { return Time::unscaledTimeAsDouble(); }

// Without a main camera the listener is at the world's origin.
Vec2 listenerPosition()
{
    Camera* cam = Camera::main();
    return cam ? cam->transform().position() : Vec2{};
}
}  // namespace

// The sound is halted before its channel is given back. OnDestroy sets channel to -1, so the
// channel is not released twice.
AudioSource::~AudioSource()
{
    haltChannel();
    if (channel >= 0) Audio::ReleaseChannel(channel);
}

void AudioSource::Serialize(Fields& f)
{
    f("clip", clipAsset);
    f("volume", volumeValue);
    f("loop", looping);
    f("playOnAwake", playOnAwake);
    f("spatialBlend", blend);
    f("maxDistance", maxDist);
    // Loaded values bypass the setters, so they are clamped here. maxDistance needs no clamp, as
    // effectiveGain handles zero and below.
    volumeValue = Mathf::Clamp01(volumeValue);
    blend = Mathf::Clamp01(blend);
}

void AudioSource::OnEnable()
{
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy()
{
    Stop();
    if (channel >= 0) Audio::ReleaseChannel(channel);
    channel = -1;
}

// Nothing reports the end of a playback, so methods that depend on the state call this first.
// Looping, paused and scheduled sources pass through unchanged.
void AudioSource::settle()
{
    // A one-shot that has run out is stopped, so later changes do not act on a finished playback.
    if (state == State::Playing && !looping && !isPlaying()) {
        haltChannel();
        state = State::Stopped;
    }
}

void AudioSource::Update()
{
    settle();
    if (state != State::Playing || !onMixer || !Audio::isOpen()) return;
    if (onMusic) {
        if (blend > 0) applyMix();
        return;
    }
    // A looping playback that began from an offset has played its view once: loop the whole clip.
    if (view && looping && !Mix_Playing(channel)) {
        Mix_Chunk* whole = playingClip ? playingClip->chunk() : nullptr;
        // The view has finished, so it can be freed. Only its header goes; the samples belong to
        // the whole clip.
        Mix_FreeChunk(view);
        view = nullptr;
        if (whole) {
            // SDL_mixer drops a channel's effects when it finishes, so the panning has to be set
            // again before the next start.
            applyMix();
            onMixer = Mix_PlayChannel(channel, whole, -1) >= 0;
        }
        return;
    }
    // Setters push their own changes to the mixer. Only distance and pan change by themselves, as
    // the source or the camera moves.
    if (blend > 0) applyMix();
}

// Setting the same clip leaves the playback running. A start position set while stopped survives a
// change of clip, because Stop, which clears it, is then not called.
void AudioSource::setClip(AudioClipRef c)
{
    if (c == clipAsset) return;
    if (state != State::Stopped) Stop();
    clipAsset = std::move(c);
}

void AudioSource::setVolume(float v)
{
    volumeValue = Mathf::Clamp01(v);
    if (state == State::Playing) applyMix();
}

void AudioSource::setLoop(bool value)
{
    settle();
    if (value == looping) return;
    if (state == State::Playing && isPlaying()) {
        // Read before the flag changes, because time() wraps or caps by that flag. Nine seconds
        // into a looping 4-second clip this is 1, so turning the loop off leaves 3 seconds to
        // play.
        const float at = time();
        looping = value;
        startNow(at, false);
        return;
    }
    looping = value;
}

float AudioSource::time() const
{
    switch (state) {
    case State::Playing: {
        const float length = playingClip ? playingClip->length() : 0;
        if (length <= 0 || !isPlaying()) return 0;
        const double at = clockNow() - startedAt;
        // The cap serves a one-shot whose device is still playing out after the clock has passed
        // the clip's length.
        return static_cast<float>(looping ? std::fmod(at, static_cast<double>(length)) : std::min<double>(at, length));
    }
    case State::Paused:
        return pausedAt;
    default:
        return pendingTime;
    }
}

void AudioSource::setTime(float seconds)
{
    settle();
    seconds = std::max(0.0f, seconds);
    switch (state) {
    case State::Playing:
        if (isPlaying()) startNow(seconds, false);
        else pendingTime = seconds;
        break;
    case State::Paused:
        pausedAt = seconds;
        // The paused channel still holds the old position, so UnPause must start anew instead of
        // resuming it.
        restartOnResume = true;
        break;
    default:
        pendingTime = seconds;
    }
}

void AudioSource::setSpatialBlend(float value)
{
    blend = Mathf::Clamp01(value);
    if (state == State::Playing) applyMix();
}

void AudioSource::setMaxDistance(float units)
{
    maxDist = std::max(0.0f, units);
    if (state == State::Playing) applyMix();
}

void AudioSource::Play()
{
    if (!isActiveAndEnabled()) {
        Log::Warning("cannot play a disabled audio source on " + gameObject().name);
        return;
    }
    if (!clipAsset) return;
    // Cancels a delayed start still waiting, which would otherwise restart the clip later.
    StopRoutine(delayRoutine);
    delayRoutine = 0;
    const float from = pendingTime;
    // The start position serves one playback: the next Play begins at 0 unless setTime is called
    // again while stopped.
    pendingTime = 0;
    startNow(from, true);
}

void AudioSource::PlayDelayed(float delaySeconds)
{
    if (delaySeconds <= 0) {
        Play();
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("cannot play a disabled audio source on " + gameObject().name);
        return;
    }
    if (!clipAsset) return;
    // The current sound ends at once, not when the delay is over. pendingTime is kept, so setTime
    // during the delay still picks the starting point.
    haltChannel();
    StopRoutine(delayRoutine);
    state = State::Scheduled;
    delayRoutine = StartRoutine(delayedStart(delaySeconds));
}

Routine AudioSource::delayedStart(float delaySeconds)
{
    co_await Seconds{delaySeconds};
    // Cleared before playback starts, so that a Stop called from onPlay does not try to stop the
    // routine it is running in.
    delayRoutine = 0;
    const float from = pendingTime;
    pendingTime = 0;
    startNow(from, true);
}

void AudioSource::Stop()
{
    if (delayRoutine) StopRoutine(delayRoutine);
    delayRoutine = 0;
    haltChannel();
    state = State::Stopped;
    pendingTime = 0;
    restartOnResume = false;
}

void AudioSource::Pause()
{
    settle();
    if (state != State::Playing || !isPlaying()) return;
    // Must come before the state change, since time() returns the stored pausedAt once the source
    // is paused.
    pausedAt = time();
    state = State::Paused;
    restartOnResume = false;
    if (onMixer && Audio::isOpen()) {
        if (onMusic) Mix_PauseMusic();
        else Mix_Pause(channel);
    }
}

void AudioSource::UnPause()
{
    if (state != State::Paused) return;
    // A streamed clip whose music stream another source took over starts again.
    if (restartOnResume || !onMixer || !Audio::isOpen() || (onMusic && musicOwner != this)) {
        startNow(pausedAt, false);
        return;
    }
    state = State::Playing;
    // Moves the start so that the pause does not count: paused at 3 and resumed at clock time 10,
    // startedAt becomes 7 and time() reads 3 again.
    startedAt = clockNow() - pausedAt;
    if (onMusic) Mix_ResumeMusic();
    else Mix_Resume(channel);
}

bool AudioSource::isPlaying() const
{
    switch (state) {
    case State::Scheduled:
        return true;
    case State::Playing:
        if (looping) return true;
        // A real device decides for itself when a one-shot ends. The owner check matters because
        // the music stream may be playing another source's clip.
        if (onMixer && !Audio::followsFrameClock()) return onMusic ? musicOwner == this && Mix_PlayingMusic() != 0 : Mix_Playing(channel) != 0;
        return clockNow() < startedAt + (playingClip ? playingClip->length() : 0);
    default:
        return false;
    }
}

// Only setClip can stop the playback here. The other values are assigned directly, without a
// restart, and onPlay is not copied.
void AudioSource::CopySettingsFrom(const AudioSource& other)
{
    setClip(other.clipAsset);
    volumeValue = other.volumeValue;
    looping = other.looping;
    blend = other.blend;
    maxDist = other.maxDist;
    playOnAwake = other.playOnAwake;
}

// Attenuation is linear. Volume 0.8 at 250 units with maxDist 500 and blend 0.5 gives attenuation
// 0.5, a factor of 0.75 and a gain of 0.6. With maxDist 0 a fully spatial source is silent
// everywhere.
float AudioSource::effectiveGain() const
{
    if (blend <= 0) return volumeValue;
    const float distance = Vec2::Distance(transform().position(), listenerPosition());
    const float attenuation = maxDist > 0 ? Mathf::Clamp01(1 - distance / maxDist) : 0;
    return volumeValue * Mathf::LerpUnclamped(1, attenuation, blend);
}

// Only the horizontal offset counts. 2.7 units to the right with blend 0.5 gives 0.5 * 0.6 * 0.5 =
// 0.15.
float AudioSource::pan() const
{
    if (blend <= 0) return 0;
    const float dx = transform().position().x - listenerPosition().x;
    return std::clamp(dx / panHalfWidth, -1.0f, 1.0f) * maxPan * blend;
}

void AudioSource::startNow(float fromSeconds, bool announce)
{
    haltChannel();
    // Taken after haltChannel, which clears it.
    playingClip = clipAsset;
    const float length = playingClip ? playingClip->length() : 0;
    // Position 9 in a 4-second clip becomes 1 when looping; a one-shot is held to 4 and so is over
    // at once.
    if (looping && length > 0) fromSeconds = std::fmod(fromSeconds, length);
    fromSeconds = std::clamp(fromSeconds, 0.0f, length);
    state = State::Playing;
    restartOnResume = false;
    startedAt = clockNow() - fromSeconds;
    onMixer = startChannel(fromSeconds);
    // Runs last, when the state is complete, so the callback may itself stop or restart the
    // source.
    if (announce && onPlay) {
        auto callback = onPlay;  // the callback may replace itself
        callback(*this);
    }
}

bool AudioSource::startChannel(float fromSeconds)
{
    if (playingClip && playingClip->streamed()) {
        Mix_Music* music = playingClip->music();
        if (!music) return false;
        onMusic = true;
        // Taking ownership makes the previous owner read as not playing, and lets applyMix set the
        // stream's volume before the music starts.
        musicOwner = this;
        applyMix();
        if (Mix_PlayMusic(music, looping ? -1 : 0) < 0) {
            Log::Warning(std::string("cannot play ") + playingClip->name() + ": " + Mix_GetError());
            return false;
        }
        if (fromSeconds > 0) Mix_SetMusicPosition(fromSeconds);
        return true;
    }
    Mix_Chunk* whole = playingClip ? playingClip->chunk() : nullptr;
    if (!whole) return false;
    if (channel < 0) channel = Audio::AcquireChannel();
    Mix_Chunk* chunk = whole;
    int loops = looping ? -1 : 0;
    // Rounded down to whole frames before multiplying, so the view cannot begin in the middle of a
    // frame. The rate is the mixer's because the chunk is already converted: 0.5 s at 44100 Hz
    // with 4-byte frames is 22050 * 4 = 88200.
    Uint32 offset = static_cast<Uint32>(std::floor(static_cast<double>(fromSeconds) * Audio::frequency())) *
                    static_cast<Uint32>(Audio::frameBytes());
    if (offset >= whole->alen) {
        if (!looping) return true;  // nothing left to hear; the clock says when it ends
        offset = 0;
    }
    if (offset > 0) {
        // Points into the whole clip's samples without copying them, which is why playingClip must
        // outlive the view.
        view = Mix_QuickLoad_RAW(whole->abuf + offset, whole->alen - offset);
        if (!view) return false;
        chunk = view;
        loops = 0;  // the whole clip loops after this first partial pass (see Update)
    }
    applyMix();
    if (Mix_PlayChannel(channel, chunk, loops) < 0) {
        Log::Warning(std::string("cannot play ") + playingClip->name() + ": " + Mix_GetError());
        return false;
    }
    return true;
}

// Ends the sound but leaves state and the stored positions to the caller. The order matters: the
// mixer stops reading, then the view goes, then the clip reference that keeps its samples alive.
void AudioSource::haltChannel()
{
    // Only the owner may halt the stream; otherwise a source that lost it would cut off its
    // successor's music.
    if (onMusic && musicOwner == this) {
        if (Audio::isOpen()) Mix_HaltMusic();
        musicOwner = nullptr;
    }
    onMusic = false;
    if (channel >= 0 && Audio::isOpen()) Mix_HaltChannel(channel);
    if (view) Mix_FreeChunk(view);
    view = nullptr;
    onMixer = false;
    playingClip.reset();
}

void AudioSource::applyMix()
{
    if (onMusic) {
        // The music stream has a volume of its own and no panning.
        if (musicOwner == this && Audio::isOpen()) Mix_VolumeMusic(static_cast<int>(std::lround(effectiveGain() * MIX_MAX_VOLUME)));
        return;
    }
    if (channel < 0 || !Audio::isOpen()) return;
    Mix_Volume(channel, static_cast<int>(std::lround(effectiveGain() * MIX_MAX_VOLUME)));
    const float p = pan();
    if (p == 0) {
        Mix_SetPanning(channel, 255, 255);  // removes the panning effect
        return;
    }
    // Equal power, scaled so the nearer side stays at full level.
    const float angle = (p + 1) * Mathf::PI / 4;
    // At pan 0.6 the angle is 72 degrees: the right side comes to 1.34 and is capped at 1, the
    // left to 0.44, sent as 111 of 255.
    const float left = std::min(1.0f, std::cos(angle) * std::sqrt(2.0f));
    const float right = std::min(1.0f, std::sin(angle) * std::sqrt(2.0f));
    Mix_SetPanning(channel, static_cast<Uint8>(std::lround(left * 255)), static_cast<Uint8>(std::lround(right * 255)));
}
