/*
 * Plays music and sound effects from one growing pool of audio sources and keeps the on/off
 * switches in Prefs. Effects ask GetAudioSource for an idle source, set it up afresh and start it.
 * Music runs as a routine that fades out the current track, draws another from bgClips and fades
 * it in on bgSource, itself a pooled source. The setters store a switch before acting on it,
 * because the play methods read the stored value back. Awake has to run first, as it puts
 * originAS, the model for new sources, into the pool.
 */
#include "game/audio/SoundManager.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/platform/Prefs.h"
#include "game/audio/SettingControls.h"
#include "game/services/sdk/Vibration.h"

namespace {
constexpr float defaultSfxVolume = 0.8f;

// A stored 0 (or no key) means on.
bool readSwitch(const char* key) { return Prefs::GetInt(key, 0) == 0; }
// Stored inverted to match readSwitch: on is written as 0 and off as 1, so a setting that was
// never saved reads as on.
void storeSwitch(const char* key, bool on)
{
    Prefs::SetInt(key, on ? 0 : 1);
    EventLog::Emit("setting", {{"name", key}, {"value", on}});
}

void announceEffect(AudioSource& source)
{
    if (source.clip()) EventLog::Emit("sfx", {{"clip", source.clip()->name()}});
}

void announceTrack(AudioSource& source)
{
    if (source.clip()) EventLog::Emit("music", {{"track", source.clip()->name()}});
}
}  // namespace

void SoundManager::Serialize(Fields& f)
{
    f("clickClip", clickClip);
    f("maxMusicVolume", maxMusicVolume);
    f("originAS", originAS);
}

void SoundManager::Awake()
{
    if (!originAS) {
        Log::Warning("SoundManager on " + gameObject().name + " has no originAS; using a default source");
        originAS = newPooledSource();
    }
    // originAS is a working member of the pool as well as the model for copies, so it can be
    // handed out to play sounds.
    asPool.push_back(originAS);
    ratio = 1;
}

bool SoundManager::music() const { return readSwitch("music"); }
bool SoundManager::sfx() const { return readSwitch("sfx"); }
bool SoundManager::vibration() const { return readSwitch("vibration"); }
bool SoundManager::notifi() const { return readSwitch("notifi"); }

void SoundManager::SetMusic(bool value)
{
    storeSwitch("music", value);
    if (value) {
        if (!bgClips.empty()) PlayBGMusics(bgClips);
    } else {
        // Ends fades and volume changes too, so none goes on driving the source. Clearing playBG
        // keeps a later PlayBGMusics from stopping a routine that is already gone.
        StopAllRoutines();
        playBG = 0;
        if (bgSource) bgSource->Stop();
        bgSource.reset();
    }
    // Raised last, so a listener that calls music() gets the new value.
    musicOnOff.Raise();
}

void SoundManager::SetSfx(bool value)
{
    storeSwitch("sfx", value);
    sfxOnOff.Raise();
}

void SoundManager::SetVibration(bool value)
{
    storeSwitch("vibration", value);
    vibrationOnOff.Raise();
}

void SoundManager::SetNotifi(bool value) { storeSwitch("notifi", value); }

void SoundManager::PlayBGMusics(const std::vector<AudioClipRef>& musics)
{
    if (!musics.empty()) {
        // SetMusic passes bgClips itself, a self-assignment that leaves the vector unchanged. The
        // list is kept even while music is off, so that switching it on later has something to
        // play.
        bgClips = musics;
    } else if (bgSource && bgSource->isPlaying() && bgSource->clip()) {
        bgSource->setTime(bgSource->clip()->length() - 0.1f);
    }
    if (!music()) return;
    // Two of these routines at once would both drive the volume of bgSource.
    if (playBG) StopRoutine(playBG);
    playBG = StartRoutine(playBGMusics());
}

// Music fades count real time: music turned on in the settings over a paused level still comes in.
Routine SoundManager::playBGMusics()
{
    if (!bgSource) {
        AudioSource* first = GetAudioSource();
        first->setVolume(0);
        bgSource = first;
    }
    // The outgoing track is remembered so the draw below never repeats it, whichever pooled
    // source ends up playing the next one.
    AudioClipRef outgoing;
    if (bgSource->isPlaying()) {
        outgoing = bgSource->clip();
        // Volume falls by 1 per second, so a track at 0.5 is silent after half a second. bgSource
        // is tested again after each wait because it can be cleared between frames.
        while (bgSource && bgSource->volume() > 0) {
            bgSource->setVolume(Mathf::MoveTowards(bgSource->volume(), 0, Time::unscaledDeltaTime()));
            co_await NextFrame();
        }
        if (bgSource) {
            bgSource->setLoop(false);
            bgSource->Stop();
        }
    }
    co_await NextFrame();

    // Asks the pool again, since a source is not reserved while idle and an effect may have taken
    // it during the wait.
    AudioSource* source = GetAudioSource();
    bgSource = source;
    std::vector<AudioClipRef> choices;
    for (const auto& c : bgClips)
        if (c) choices.push_back(c);
    // With nothing faded out, the clip last set on this source counts as the previous one. From A,
    // B and C after B, the draw is between A and C. Null entries were left out above, so a null
    // previous matches nothing.
    const AudioClipRef previous = outgoing ? outgoing : source->clip();
    if (auto it = std::find(choices.begin(), choices.end(), previous); it != choices.end() && choices.size() > 1)
        choices.erase(it);  // a one-clip list keeps playing its clip
    if (choices.empty()) co_return;
    source->setClip(choices[static_cast<std::size_t>(Random::Range(0, static_cast<int>(choices.size())))]);
    source->setVolume(0);
    source->setLoop(true);
    source->setSpatialBlend(0);
    source->setTime(0);
    source->onPlay = announceTrack;
    source->Play();
    // Ends in the step that reaches full volume, so a volume change right after is not undone.
    while (bgSource && bgSource->volume() < maxMusicVolume) {
        bgSource->setVolume(Mathf::MoveTowards(bgSource->volume(), maxMusicVolume, Time::unscaledDeltaTime()));
        if (bgSource->volume() >= maxMusicVolume) break;
        co_await NextFrame();
    }
}

void SoundManager::ChangeMusicVolume(float newRatio)
{
    if (!bgSource || !bgSource->isPlaying()) return;
    const float old = ratio;
    ratio = newRatio;
    // While an earlier change is under way it picks the new factor up by itself.
    if (bgSource->volume() == Mathf::Clamp01(old * maxMusicVolume)) StartRoutine(changeMusicVolume());
}

// Works out the target anew each frame, which is how a later ratio takes effect midway. At 0.3 per
// second, going from 0.5 to 0.2 takes about one second.
Routine SoundManager::changeMusicVolume()
{
    while (bgSource) {
        const float target = Mathf::Clamp01(ratio * maxMusicVolume);
        bgSource->setVolume(Mathf::MoveTowards(bgSource->volume(), target, 0.3f * Time::unscaledDeltaTime()));
        if (bgSource->volume() == target) co_return;
        co_await NextFrame();
    }
}

void SoundManager::DuckBgMusic(float duckRatio)
{
    if (bgSource) bgSource->setVolume(maxMusicVolume * duckRatio);
}

// Returns null while effects are off, so callers must check. The source goes back to general use
// once it stops, so a kept pointer may later control another sound.
AudioSource* SoundManager::PlaySfx(const AudioClipRef& clip, float delay, float volume, bool loop)
{
    if (!sfx()) return nullptr;
    AudioSource* source = GetAudioSource();
    source->setClip(clip);
    source->setTime(0);
    source->setLoop(loop);
    source->setSpatialBlend(0);
    source->setVolume(volume);
    // A pooled source may have played music before, so the callback is replaced along with the
    // loop, blend and volume settings.
    source->onPlay = announceEffect;
    if (delay > 0) source->PlayDelayed(delay);
    else source->Play();
    return source;
}

AudioSource* SoundManager::PlaySfxAPosition(const AudioClipRef& clip, Vec2 position, float volume, bool loop,
                                            float maxDistance, float delay)
{
    if (!sfx()) return nullptr;
    AudioSource* source = GetAudioSource();
    source->setClip(clip);
    source->setTime(0);
    source->setLoop(loop);
    source->setSpatialBlend(1);
    source->setMaxDistance(maxDistance);
    source->setVolume(volume);
    source->transform().setPosition(position);
    source->onPlay = announceEffect;
    if (delay > 0) source->PlayDelayed(delay);
    else source->Play();
    return source;
}

void SoundManager::_PlaySfx(const AudioClipRef& clip) { PlaySfx(clip, 0, defaultSfxVolume, false); }

void SoundManager::PlaySfxs(const std::vector<AudioClipRef>& clips)
{
    for (const auto& clip : clips) PlaySfx(clip, 0, defaultSfxVolume, false);
}

AudioSource* SoundManager::PlayRndSfx(const std::vector<AudioClipRef>& clips)
{
    return PlayRndSfx(0, defaultSfxVolume, clips);
}

AudioSource* SoundManager::PlayRndSfx(float delay, float volume, const std::vector<AudioClipRef>& clips)
{
    if (clips.empty()) return nullptr;
    const auto& clip = clips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(clips.size())))];
    return PlaySfx(clip, delay, volume, false);
}

AudioSource* SoundManager::PlayRndSfxAtPosition(Vec2 position, bool loop, float maxDistance,
                                                const std::vector<AudioClipRef>& clips)
{
    if (clips.empty()) {
        Log::Error("PlayRndSfxAtPosition needs at least one clip");
        return nullptr;
    }
    const auto& clip = clips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(clips.size())))];
    return PlaySfxAPosition(clip, position, defaultSfxVolume, loop, maxDistance, 0);
}

void SoundManager::PlayBtnClick() { PlaySfx(clickClip, 0, defaultSfxVolume, false); }

void SoundManager::ClearLoopSfxs()
{
    // Goes by the loop flag alone, over the pool that also serves the music; one-shot effects play
    // to their end.
    for (auto& source : asPool)
        if (source && source->loop()) source->Stop();
}

// Returns the first idle source, or adds a new one when all are busy. Nothing marks it as taken
// until it plays, so a second call before Play can return the same source.
AudioSource* SoundManager::GetAudioSource()
{
    for (auto& source : asPool)
        if (source && !source->isPlaying()) return source.get();
    AudioSource* created = newPooledSource();
    asPool.push_back(created);
    return created;
}

// Leaves adding to the pool to the caller. The scene owns the new object; without an originAS it
// becomes a plain source under this manager.
AudioSource* SoundManager::newPooledSource()
{
    // A copy of originAS beside it: same name, layer and settings, a fresh playing state.
    AudioSource* origin = originAS.get();
    GameObject& model = origin ? origin->gameObject() : gameObject();
    Transform* parent = origin ? origin->transform().parent() : &transform();
    Scene* scene = model.scene();
    if (!scene) scene = &Engine::Get().persistentScene();
    GameObject* copy = scene->AddRoot(std::make_unique<GameObject>(origin ? model.name : "AudioSource"));
    copy->setLayer(model.layer());
    copy->tag = model.tag;
    if (parent) copy->transform().SetParent(parent, false);
    // Set after parenting because a local position is relative to the parent.
    if (origin) copy->transform().setLocalPosition(origin->transform().localPosition());
    auto* source = copy->AddComponent<AudioSource>();
    if (origin) source->CopySettingsFrom(*origin);
    return source;
}

void SoundManager::Vibrate(int miliseconds)
{
    if (vibration()) Vibration::Active().Vibrate(miliseconds);
}

void RegisterGameAudioComponents()
{
    ComponentRegistry::Add<SoundManager>("SoundManager");
    RegisterSettingControls();
}
