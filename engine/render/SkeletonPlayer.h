#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SkeletonData.h"

// One slot ready to draw: the sprite, the map from its unit square (centred, y up) into skeleton
// space, and its colour.
struct SkeletonSlotPose {
    const Sprite* sprite = nullptr;
    SkeletonAffine transform;
    Color color;
};

// The playing state of one rig on track 0 (the current animation, its time and loop flag) and
// the pose it gives. Shared by the world and the UI components.
class SkeletonPlayer {
public:
    // Swaps the rig. The current animation keeps playing, by name and time, when the new rig has it.
    void setData(std::shared_ptr<const SkeletonData> data);
    const std::shared_ptr<const SkeletonData>& data() const { return rig; }

    // Starts `name` from its beginning. An unknown name logs an error naming the rig and keeps the
    // current animation; returns false then.
    bool SetAnimation(const std::string& name, bool loop);
    void ClearAnimation();
    const SkeletonAnimationData* current() const { return animation; }
    std::string currentName() const { return animation ? animation->name : std::string(); }
    bool loop() const { return looping; }
    float time() const { return elapsed; }
    void setTime(float seconds);
    // A non-looping animation that reached its end.
    bool isComplete() const { return complete; }

    // Moves time on; calls `onComplete` once when a non-looping animation reaches its end.
    void Advance(float seconds, const std::function<void()>& onComplete);

    // Bones in skeleton space, in rig order.
    void ComputeBones(std::vector<SkeletonAffine>& out) const;
    // Visible slots in draw order, in skeleton space.
    void ComputeSlots(const std::vector<SkeletonAffine>& bones, std::vector<SkeletonSlotPose>& out) const;
    // Calls `pose` with a player holding each pose the rig's animations can change what is drawn
    // at: the setup pose, then every animation at its start and at its swap and scale keys.
    void ForEachKeyedPose(const std::function<void(const SkeletonPlayer&)>& pose) const;
    // The same, posing `probe` and listing key times in `times`, kept by the caller.
    void ForEachKeyedPose(SkeletonPlayer& probe, std::vector<float>& times, const std::function<void(const SkeletonPlayer&)>& pose) const;

private:
    std::shared_ptr<const SkeletonData> rig;
    const SkeletonAnimationData* animation = nullptr;
    float elapsed = 0;
    bool looping = true;
    bool complete = false;
    // Time within the animation, after wrapping a loop.
    float localTime() const;
    // Working lists of the pose, kept so posing a rig every frame allocates nothing.
    struct Scratch {
        std::vector<Vec2> position, scale;
        std::vector<float> rotation;
        std::vector<const std::string*> attachment;
        std::vector<Color> color;
    };
    mutable Scratch scratch;
};

class Renderer;

// Draws posed slots through `toScreen` (skeleton space to screen pixels, y down), tinted.
// Sprites keep their own proportions under shear: only position, rotation, size and mirroring apply.
void DrawSkeletonSlots(Renderer& r, const std::vector<SkeletonSlotPose>& slots, const SkeletonAffine& toScreen, Color tint);
// Makes the rasters those slots would be drawn from, without drawing.
void PrepareSkeletonSlots(Renderer& r, const std::vector<SkeletonSlotPose>& slots, const SkeletonAffine& toScreen);
// Working lists of PrepareKeyedPoses, kept by a rig that may prepare while it is drawn, so that
// allocates nothing once they have grown.
struct KeyedPoses {
    SkeletonPlayer probe;
    std::vector<SkeletonAffine> bones;
    std::vector<SkeletonSlotPose> slots;
    std::vector<float> times;
};
// Makes the rasters of every keyed pose of the player's rig (see ForEachKeyedPose) placed through `toScreen`.
void PrepareKeyedPoses(Renderer& r, const SkeletonPlayer& player, const SkeletonAffine& toScreen);
void PrepareKeyedPoses(Renderer& r, const SkeletonPlayer& player, const SkeletonAffine& toScreen, KeyedPoses& kept);
