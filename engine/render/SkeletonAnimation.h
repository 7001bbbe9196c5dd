#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkeletonPlayer.h"

class Fields;

// An animated rig in the world, at its object's pose (scale included: a negative x scale mirrors
// it). Plays one animation at a time on track 0, advanced by game time.
class SkeletonAnimation : public Behaviour, public WorldDrawable {
public:
    std::shared_ptr<const SkeletonData> skeletonDataAsset;
    std::string animationName;  // played when the rig is initialised
    bool loop = true;
    float timeScale = 1;
    int order = 0;  // sorting order
    bool flipX = false;
    Color color;
    // Called once when a non-looping animation reaches its end.
    std::function<void()> onComplete;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Only track 0 plays; other tracks are ignored. Unknown names log and keep the current animation.
    bool SetAnimation(int track, const std::string& name, bool loop);
    // Rebuilds the pose from `skeletonDataAsset`; without `overwrite` nothing happens when that rig is
    // already in use. The current animation carries over by name.
    void Initialize(bool overwrite);
    void setSkeletonData(std::shared_ptr<const SkeletonData> data);
    const SkeletonData* skeletonData() const { return player.data().get(); }

    std::string currentAnimation() const { return player.currentName(); }
    bool isComplete() const { return player.isComplete(); }
    float animationTime() const { return player.time(); }
    void setAnimationTime(float seconds) { player.setTime(seconds); }

    // A bone's pose in world space (object, flip and bone chain), or empty for an unknown bone.
    std::optional<SkeletonAffine> boneWorld(const std::string& bone) const;
    // The object's map from skeleton space into the world.
    SkeletonAffine skeletonToWorld() const;

    int sortingOrder() const override { return order; }
    void DrawWorld(Renderer& r) override;

private:
    SkeletonPlayer player;
    bool registered = false;
    // The rasters of every attachment its animations can show have been made.
    bool prepared = false;
    std::vector<SkeletonAffine> bones;
    std::vector<SkeletonSlotPose> slots;
};

// Adds "SkeletonAnimation" and "SkeletonGraphic" to the component registry.
void RegisterSkeletonComponents();
