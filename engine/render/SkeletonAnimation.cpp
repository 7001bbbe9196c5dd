/*
 * Plays a rig on a world object. Update moves the player's clock on by scaled game time; drawing
 * then asks the player for bones, turns those into slots, and maps them through the object's
 * transform and the main camera to screen pixels. Nothing is drawn until Initialize has handed the
 * player a rig, and being in the renderer's world list follows enabling and disabling.
 */
#include "engine/render/SkeletonAnimation.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Fields.h"
#include "engine/render/Camera.h"
#include "engine/render/SkeletonGraphic.h"
#include "engine/routine/Time.h"

void SkeletonAnimation::Serialize(Fields& f)
{
    f("skeletonDataAsset", skeletonDataAsset);
    f("animationName", animationName);
    f("loop", loop);
    f("timeScale", timeScale);
    f("sortingOrder", order);
    f("flipX", flipX);
    f("color", color);
}

void SkeletonAnimation::Awake() { Initialize(false); }

void SkeletonAnimation::OnEnable()
{
    if (auto* r = Renderer::current()) {
        r->AddWorld(this);
        registered = true;
    }
}

void SkeletonAnimation::OnDisable()
{
    // Set only when a renderer existed at enable time, so a removal always matches an earlier add.
    if (!registered) return;
    if (auto* r = Renderer::current()) r->RemoveWorld(this);
    registered = false;
}

void SkeletonAnimation::Update() { player.Advance(Time::deltaTime() * timeScale, onComplete); }

bool SkeletonAnimation::SetAnimation(int track, const std::string& name, bool loopIt)
{
    if (track != 0) return false;
    return player.SetAnimation(name, loopIt);
}

void SkeletonAnimation::Initialize(bool overwrite)
{
    // A null rig never counts as already in use, so it falls through to setData.
    if (!overwrite && player.data() && player.data() == skeletonDataAsset) return;
    prepared = false;
    // Read before setData: only a player with no animation yet starts animationName, so swapping
    // rigs does not restart it.
    const bool fresh = player.currentName().empty();
    player.setData(skeletonDataAsset);
    if (fresh && skeletonDataAsset && !animationName.empty()) player.SetAnimation(animationName, loop);
}

void SkeletonAnimation::setSkeletonData(std::shared_ptr<const SkeletonData> data)
{
    skeletonDataAsset = std::move(data);
    Initialize(true);
}

SkeletonAffine SkeletonAnimation::skeletonToWorld() const
{
    const Transform& t = transform();
    const Vec2 o = t.position();
    const Vec2 ax = t.TransformPoint({1, 0}) - o, ay = t.TransformPoint({0, 1}) - o;
    SkeletonAffine m{ax.x, ax.y, ay.x, ay.y, o.x, o.y};
    // Multiplied on the right, so the mirror happens in skeleton space, before the object's own
    // rotation and scale.
    if (flipX) m = m * SkeletonAffine{-1, 0, 0, 1, 0, 0};
    return m;
}

std::optional<SkeletonAffine> SkeletonAnimation::boneWorld(const std::string& bone) const
{
    const SkeletonData* rig = player.data().get();
    const int i = rig ? rig->findBone(bone) : -1;
    if (i < 0) return std::nullopt;
    // A local pose, as this const method cannot refill the bones member that drawing uses.
    std::vector<SkeletonAffine> pose;
    player.ComputeBones(pose);
    return skeletonToWorld() * pose[static_cast<std::size_t>(i)];
}

void SkeletonAnimation::DrawWorld(Renderer& r)
{
    Camera* cam = Camera::main();
    if (!cam || !player.data()) return;
    player.ComputeBones(bones);
    player.ComputeSlots(bones, slots);
    const float ppu = cam->pixelsPerUnit();
    const Vec2 screen = Camera::screenSize(), c = cam->transform().position();
    // World y points up and screen y down, hence -ppu. With ppu 100, a 1080 x 1920 screen and the
    // camera at (1, 2), world (1, 2) lands on (540, 960), the centre.
    const SkeletonAffine worldToScreen{ppu, 0, 0, -ppu, screen.x / 2 - c.x * ppu, screen.y / 2 + c.y * ppu};
    const SkeletonAffine toScreen = worldToScreen * skeletonToWorld();
    if (!prepared) {
        // A blink or a bigger hand first shown mid-level would be rasterised then, a hitch in play.
        prepared = true;
        PrepareKeyedPoses(r, player, toScreen);
    }
    DrawSkeletonSlots(r, slots, toScreen, color);
}

void RegisterSkeletonComponents()
{
    ComponentRegistry::Add<SkeletonAnimation>("SkeletonAnimation");
    ComponentRegistry::Add<SkeletonGraphic>("SkeletonGraphic");
}
