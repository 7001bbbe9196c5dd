#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SkeletonPlayer.h"
#include "engine/ui/Graphic.h"

// An animated rig drawn inside a UI rectangle (shop and reward previews). The rig's origin sits at
// the rectangle's centre plus `offset`; one metre of the rig is `pixelsPerMetre` reference pixels.
class SkeletonGraphic : public Graphic {
public:
    std::shared_ptr<const SkeletonData> skeletonDataAsset;
    std::string animationName;
    bool loop = true;
    float timeScale = 1;
    bool flipX = false;
    float pixelsPerMetre = 100;
    Vec2 offset;                // reference pixels, y up
    bool unscaledTime = false;  // keeps playing while the game is paused
    std::function<void()> onComplete;

    SkeletonGraphic() { raycastTarget = false; }
    void Serialize(Fields& f) override;
    void Awake() override;
    void Update() override;
    void Draw(Renderer& r, const UIFrame& frame, float alpha) override;
    // Makes ahead (Renderer::PrepareAhead) the rasters the rig is drawn from once it rests where its
    // rectangle lays it out now, its keyed attachments' too: a preview shown with a growing panel
    // then makes none as it settles. `peakScale`: the largest its panel's appear grows it to.
    void PrepareResting(Renderer& r, float peakScale = 1);

    bool SetAnimation(int track, const std::string& name, bool loop);
    void Initialize(bool overwrite);
    void setSkeletonData(std::shared_ptr<const SkeletonData> data);
    const SkeletonData* skeletonData() const { return player.data().get(); }
    std::string currentAnimation() const { return player.currentName(); }
    bool isComplete() const { return player.isComplete(); }

private:
    SkeletonAffine placementIn(const UIFrame& frame) const;
    SkeletonPlayer player;
    std::vector<SkeletonAffine> bones;
    std::vector<SkeletonSlotPose> slots;
    // The rig's placement on screen at the last draw, and the placement its keyed attachments'
    // rasters were made for: UI rigs grow and shrink with their panels, so they are made once the
    // placement holds still.
    SkeletonAffine lastPlacement;
    bool placementHeld = false;
    SkeletonAffine preparedPlacement;
    bool prepared = false;
    KeyedPoses keyedPoses;
};
