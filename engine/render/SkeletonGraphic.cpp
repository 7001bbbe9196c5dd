#include "engine/render/SkeletonGraphic.h"

#include "engine/core/Fields.h"
#include "engine/render/Renderer.h"
#include "engine/routine/Time.h"
#include "engine/ui/RectTransform.h"

void SkeletonGraphic::Serialize(Fields& f)
{
    Graphic::Serialize(f);
    f("skeletonDataAsset", skeletonDataAsset);
    f("animationName", animationName);
    f("loop", loop);
    f("timeScale", timeScale);
    f("flipX", flipX);
    f("pixelsPerMetre", pixelsPerMetre);
    f("offset", offset);
    f("unscaledTime", unscaledTime);
}

void SkeletonGraphic::Awake() { Initialize(false); }

void SkeletonGraphic::Update()
{
    const float dt = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    player.Advance(dt * timeScale, onComplete);
}

bool SkeletonGraphic::SetAnimation(int track, const std::string& name, bool loopIt)
{
    if (track != 0) return false;
    return player.SetAnimation(name, loopIt);
}

void SkeletonGraphic::Initialize(bool overwrite)
{
    if (!overwrite && player.data() && player.data() == skeletonDataAsset) return;
    prepared = false;
    const bool fresh = player.currentName().empty();
    player.setData(skeletonDataAsset);
    if (fresh && skeletonDataAsset && !animationName.empty()) player.SetAnimation(animationName, loop);
}

void SkeletonGraphic::setSkeletonData(std::shared_ptr<const SkeletonData> data)
{
    skeletonDataAsset = std::move(data);
    Initialize(true);
}

SkeletonAffine SkeletonGraphic::placementIn(const UIFrame& frame) const
{
    const Vec2 centre = frame.localRect().center();
    const SkeletonAffine toScreen{frame.a, frame.b, frame.c, frame.d, frame.tx, frame.ty};
    // Rig metres (y up) to the frame's local pixels (y down), centred in the rectangle.
    const float sx = flipX ? -pixelsPerMetre : pixelsPerMetre;
    const SkeletonAffine toLocal{sx, 0, 0, -pixelsPerMetre, centre.x + offset.x, centre.y - offset.y};
    return toScreen * toLocal;
}

void SkeletonGraphic::PrepareResting(Renderer& r, float peakScale)
{
    if (!player.data()) return;
    const SkeletonAffine placement = placementIn(RectTransform::FrameOf(gameObject(), true));
    player.ComputeBones(bones);
    player.ComputeSlots(bones, slots);
    r.PrepareAhead(true);
    PrepareSkeletonSlots(r, slots, placement);
    PrepareKeyedPoses(r, player, placement, keyedPoses);
    // At the top of an overshoot the rig grows slowly enough for a part to hold a size for a few
    // frames, which gets a raster of its own (see SpriteRasterSizes): the sizes just below the top.
    for (int i = 0; peakScale > 1 && i <= 12; ++i) {
        const float s = peakScale * (1 - 0.006f * static_cast<float>(i) / 12);
        SkeletonAffine grown = placement;
        grown.a *= s;
        grown.b *= s;
        grown.c *= s;
        grown.d *= s;
        PrepareSkeletonSlots(r, slots, grown);
    }
    r.PrepareAhead(false);
}

void SkeletonGraphic::Draw(Renderer& r, const UIFrame& frame, float alpha)
{
    const Color c = drawColor(alpha);
    if (c.a <= 0 || !player.data()) return;
    player.ComputeBones(bones);
    player.ComputeSlots(bones, slots);
    const SkeletonAffine placement = placementIn(frame);
    const bool held = placement == lastPlacement;
    if (held && placementHeld && !(prepared && placement == preparedPlacement)) {
        // Held still for three draws, as a UI picture's size is taken as settled: a blink or a
        // bigger hand first shown after that would be rasterised in the middle of the preview.
        prepared = true;
        preparedPlacement = placement;
        PrepareKeyedPoses(r, player, placement, keyedPoses);
    }
    placementHeld = held;
    lastPlacement = placement;
    DrawSkeletonSlots(r, slots, placement, c);
}
