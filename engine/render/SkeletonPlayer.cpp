/*
 * Turns a rig, an animation and a time into a pose, and the pose into sprites on screen.
 * ComputeBones lays the sampled keys over the setup pose and chains each bone to its parent;
 * ComputeSlots needs that bone list, from the same rig, to place the visible sprites. The free
 * functions then carry those slots through a screen transform to the Renderer, to draw them or to
 * make their rasters ahead. Both Compute methods are const but write to the shared scratch lists,
 * so one player must not be posed from two threads at once.
 */
#include "engine/render/SkeletonPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

void SkeletonPlayer::setData(std::shared_ptr<const SkeletonData> data)
{
    // Copied before the rig is replaced: `animation` points into the old rig, which may be
    // destroyed by the assignment below.
    const std::string name = currentName();
    rig = std::move(data);
    animation = nullptr;
    if (!rig || name.empty()) return;
    animation = rig->findAnimation(name);
    if (!animation) {
        Log::Error("skeleton " + rig->path() + ": no animation \"" + name + "\"");
        elapsed = 0;
        complete = false;
    }
}

bool SkeletonPlayer::SetAnimation(const std::string& name, bool loop)
{
    // Looked up before any state changes, so a failed call leaves the current animation playing
    // undisturbed.
    const SkeletonAnimationData* found = rig ? rig->findAnimation(name) : nullptr;
    if (!found) {
        Log::Error("skeleton " + (rig ? rig->path() : std::string("(no rig)")) + ": no animation \"" + name + "\"");
        return false;
    }
    animation = found;
    looping = loop;
    elapsed = 0;
    complete = false;
    return true;
}

void SkeletonPlayer::ClearAnimation()
{
    animation = nullptr;
    elapsed = 0;
    complete = false;
}

void SkeletonPlayer::setTime(float seconds)
{
    elapsed = std::max(0.0f, seconds);
    // Recomputed on each call, so moving back from the end lets Advance run again. With a 2 s
    // animation, 5 gives time 2 and complete when not looping; when looping it stays 5 and
    // localTime turns it into 1.
    complete = animation && !looping && elapsed >= animation->duration;
    if (complete) elapsed = animation->duration;
}

void SkeletonPlayer::Advance(float seconds, const std::function<void()>& onComplete)
{
    if (!animation || complete) return;
    elapsed += seconds;
    if (looping) {
        // Kept within one cycle so float time never loses precision in a long session.
        if (animation->duration > 0 && elapsed >= animation->duration) elapsed = std::fmod(elapsed, animation->duration);
        return;
    }
    if (elapsed >= animation->duration) {
        elapsed = animation->duration;
        // Set before the callback, so that an animation started from onComplete is not marked
        // complete afterwards.
        complete = true;
        if (onComplete) onComplete();
    }
}

float SkeletonPlayer::localTime() const
{
    if (!animation) return 0;
    // Wrapped here too, because setTime can leave a looping time past the end. A zero duration
    // takes the clamp below instead, as fmod by zero gives NaN.
    if (looping && animation->duration > 0) return std::fmod(elapsed, animation->duration);
    return std::min(elapsed, animation->duration);
}

void SkeletonPlayer::ComputeBones(std::vector<SkeletonAffine>& out) const
{
    out.clear();
    if (!rig) return;
    const auto& bones = rig->bones();
    auto& position = scratch.position;
    auto& scale = scratch.scale;
    auto& rotation = scratch.rotation;
    position.resize(bones.size());
    scale.resize(bones.size());
    rotation.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        position[i] = bones[i].position;
        rotation[i] = bones[i].rotation;
        scale[i] = bones[i].scale;
    }
    if (animation) {
        const float t = localTime();
        for (const auto& tl : animation->bones) {
            const auto i = static_cast<std::size_t>(tl.bone);
            // The fallbacks 0, (0, 0) and (1, 1) are neutral, so an empty key list leaves the
            // setup value. A setup rotation of 30 with a sampled 15 gives 45; a setup scale of 2
            // with a sampled 0.5 gives 1.
            rotation[i] += SkeletonKeys::Sample(tl.rotate, t, 0.0f);
            position[i] += SkeletonKeys::Sample(tl.translate, t, Vec2{});
            const Vec2 s = SkeletonKeys::Sample(tl.scale, t, Vec2{1, 1});
            scale[i] = {scale[i].x * s.x, scale[i].y * s.y};
        }
    }
    out.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const SkeletonAffine local = SkeletonAffine::FromPose(position[i], rotation[i], scale[i]);
        // One pass is enough because a parent is listed before its children, so its entry in `out`
        // is already in skeleton space.
        out[i] = bones[i].parent >= 0 ? out[static_cast<std::size_t>(bones[i].parent)] * local : local;
    }
}

void SkeletonPlayer::ComputeSlots(const std::vector<SkeletonAffine>& bones, std::vector<SkeletonSlotPose>& out) const
{
    out.clear();
    if (!rig || bones.size() != rig->bones().size()) return;
    const auto& slots = rig->slots();
    auto& attachment = scratch.attachment;
    auto& color = scratch.color;
    attachment.resize(slots.size());
    color.resize(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Points at the rig's own string to avoid a copy; the pointers are set afresh on each
        // call.
        attachment[i] = &slots[i].attachment;
        color[i] = slots[i].color;
    }
    if (animation) {
        const float t = localTime();
        // The swap scan lets the last listed key at or before t win, so it relies on keys in time
        // order: with swaps at 0.2 and 0.5, time 0.4 shows the first and 0.5 the second.
        for (const auto& tl : animation->slots) {
            const auto i = static_cast<std::size_t>(tl.slot);
            color[i] = slots[i].color * SkeletonKeys::Sample(tl.color, t, Color::White());
            // Attachment swaps are stepped; before the first key the setup attachment shows.
            for (const auto& k : tl.attachment)
                if (k.time <= t) attachment[i] = &k.attachment;
        }
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Hidden slots are left out, so an index in `out` is not a slot index of the rig.
        if (attachment[i]->empty() || color[i].a <= 0) continue;
        const Sprite* sprite = rig->sprite(*attachment[i]);
        if (!sprite) continue;
        // A missing width or height follows the sprite's proportions; both missing, its natural size.
        const Vec2 natural = sprite->worldSize();
        // With a natural size of 1 by 4, a slot giving only height 2 gets width 2 * 1 / 4 = 0.5.
        Vec2 size = slots[i].size;
        if (size.x <= 0 && size.y <= 0) size = natural;
        else if (size.x <= 0) size.x = size.y * natural.x / natural.y;
        else if (size.y <= 0) size.y = size.x * natural.y / natural.x;
        const auto& s = slots[i];
        const SkeletonAffine place = SkeletonAffine::FromPose(s.offset, s.rotation, size);
        // The size acts as the scale, stretching the centred unit square to the sprite's box
        // before the bone moves it.
        out.push_back({sprite, bones[static_cast<std::size_t>(s.bone)] * place, color[i]});
    }
}

namespace {
// Where a posed slot lands on screen: its box, turn and mirroring as drawn.
struct SlotOnScreen {
    Rect dest;
    float degrees = 0;
    bool mirrored = false;
};

// Returns false, leaving `out` untouched, when either side would be under half a pixel.
bool slotOnScreen(const SkeletonSlotPose& s, const SkeletonAffine& toScreen, SlotOnScreen& out)
{
    const SkeletonAffine m = toScreen * s.transform;
    // The image's right and down directions on screen.
    const Vec2 right{m.a, m.b}, down{-m.c, -m.d};
    const float w = right.magnitude(), h = down.magnitude();
    if (w < 0.5f || h < 0.5f) return false;
    const float angle = std::atan2(right.y, right.x);
    // Unmirrored, down is right turned a quarter towards positive y, so a negative dot product
    // means the axes are flipped. For right (-100, 0) and down (0, 100) the angle is a half turn,
    // the expected down is (0, -1), and the slot counts as mirrored.
    out.mirrored = Vec2::Dot(down, {-std::sin(angle), std::cos(angle)}) < 0;
    out.dest = {m.tx - w / 2, m.ty - h / 2, w, h};
    // Negated because on a y-down screen a growing atan2 angle turns clockwise.
    out.degrees = -angle * Mathf::Rad2Deg;
    if (std::fabs(out.degrees) < 0.01f) out.degrees = 0;
    return true;
}
}  // namespace

void DrawSkeletonSlots(Renderer& r, const std::vector<SkeletonSlotPose>& slots, const SkeletonAffine& toScreen, Color tint)
{
    for (const auto& s : slots) {
        const Color c = s.color * tint;
        if (c.a <= 0) continue;
        SlotOnScreen on;
        if (!slotOnScreen(s, toScreen, on)) continue;
        r.DrawSprite(*s.sprite, on.dest, on.degrees, c, {0.5f, 0.5f}, false, on.mirrored);
    }
}

void PrepareSkeletonSlots(Renderer& r, const std::vector<SkeletonSlotPose>& slots, const SkeletonAffine& toScreen)
{
    for (const auto& s : slots) {
        SlotOnScreen on;
        if (slotOnScreen(s, toScreen, on)) r.PrepareSprite(*s.sprite, on.dest, on.degrees, false, on.mirrored, s.color);
    }
    r.PrepareTurnsTogether();
}

void PrepareKeyedPoses(Renderer& r, const SkeletonPlayer& player, const SkeletonAffine& toScreen)
{
    KeyedPoses kept;
    PrepareKeyedPoses(r, player, toScreen, kept);
}

void PrepareKeyedPoses(Renderer& r, const SkeletonPlayer& player, const SkeletonAffine& toScreen, KeyedPoses& kept)
{
    struct Ask {
        Renderer& r;
        const SkeletonAffine& toScreen;
        KeyedPoses& kept;
    } ask{r, toScreen, kept};
    // One pointer captured: the function holds it without allocating.
    player.ForEachKeyedPose(kept.probe, kept.times, [a = &ask](const SkeletonPlayer& p) {
        p.ComputeBones(a->kept.bones);
        p.ComputeSlots(a->kept.bones, a->kept.slots);
        PrepareSkeletonSlots(a->r, a->kept.slots, a->toScreen);
    });
}

void SkeletonPlayer::ForEachKeyedPose(const std::function<void(const SkeletonPlayer&)>& pose) const
{
    SkeletonPlayer probe;
    std::vector<float> times;
    ForEachKeyedPose(probe, times, pose);
}

void SkeletonPlayer::ForEachKeyedPose(SkeletonPlayer& probe, std::vector<float>& times,
                                      const std::function<void(const SkeletonPlayer&)>& pose) const
{
    if (!rig) return;
    // Fields are set directly rather than through setData, and the probe's scratch lists keep
    // their capacity between calls.
    probe.rig = rig;
    probe.animation = nullptr;
    probe.elapsed = 0;
    probe.looping = true;
    probe.complete = false;
    pose(probe);  // the setup pose
    for (const auto& a : rig->animations()) {
        probe.animation = &a;
        // Not looping, so a key exactly at the end is posed there; a loop would wrap it to time 0.
        probe.looping = false;
        // Swaps and scales change what is drawn, and at which size, only at their keys.
        times.assign(1, 0.0f);
        for (const auto& tl : a.slots)
            for (const auto& k : tl.attachment) times.push_back(k.time);
        for (const auto& tl : a.bones)
            for (const auto& k : tl.scale) times.push_back(k.time);
        // Sorted first because unique drops only neighbouring repeats: 0, 0.5, 0, 0.5 becomes 0,
        // 0.5, and no time is posed twice.
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        for (float t : times) {
            probe.setTime(t);
            pose(probe);
        }
    }
    // Cleared along with the rig, since it points into the rig's animation list.
    probe.animation = nullptr;
    probe.rig.reset();  // a kept probe does not keep the rig
}
