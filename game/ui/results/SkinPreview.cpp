/*
 * Finds a skin set's rig through the running GamePlay and starts it on a preview graphic.
 */
#include "game/ui/results/SkinPreview.h"

#include "engine/render/SkeletonGraphic.h"
#include "game/flow/GamePlay.h"

void DressPreview(SkeletonGraphic& graphic, std::shared_ptr<const SkeletonData> rig, bool loop)
{
    graphic.animationName = "idle";
    graphic.loop = loop;
    graphic.setSkeletonData(std::move(rig));
    graphic.SetAnimation(0, "idle", loop);
}

std::shared_ptr<const SkeletonData> SkinRig(int skinSetId, int side)
{
    GamePlay* game = GamePlay::instance();
    if (!game) return nullptr;
    const auto& rigs = game->GetSkinSet(skinSetId);
    // A set with fewer rigs, or none, gives null here instead of an index out of range.
    if (side < 0 || side >= static_cast<int>(rigs.size())) return nullptr;
    return rigs[static_cast<std::size_t>(side)];
}
