#pragma once
#include <memory>

class SkeletonGraphic;
class SkeletonData;

// Shows one rig of a skin set in a UI preview, playing "idle" from its start.
void DressPreview(SkeletonGraphic& graphic, std::shared_ptr<const SkeletonData> rig, bool loop);
// Rig `side` (0 bad, 1 good) of a skin set, or null when the game has no such set.
std::shared_ptr<const SkeletonData> SkinRig(int skinSetId, int side);
