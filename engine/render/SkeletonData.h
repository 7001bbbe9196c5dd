#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct SkeletonAffine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Translate, then rotate (degrees, counter-clockwise), then scale: the pose of a bone in its parent.
    static SkeletonAffine FromPose(Vec2 position, float rotationDegrees, Vec2 scale);
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 origin() const { return {tx, ty}; }
    // The direction of the local x axis, in degrees.
    float rotationDegrees() const;
    float determinant() const { return a * d - b * c; }
    bool operator==(const SkeletonAffine&) const = default;
    SkeletonAffine operator*(const SkeletonAffine& o) const
    {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
                b * o.tx + d * o.ty + ty};
    }
};

// How a value moves from one key to the next.
enum class SkeletonCurve { Linear, Stepped, Smooth };

struct SkeletonFloatKey {
    float time = 0;
    float value = 0;
    SkeletonCurve curve = SkeletonCurve::Linear;
};
struct SkeletonVec2Key {
    float time = 0;
    Vec2 value;
    SkeletonCurve curve = SkeletonCurve::Linear;
};
struct SkeletonColorKey {
    float time = 0;
    Color value;
    SkeletonCurve curve = SkeletonCurve::Linear;
};
// An attachment swap; an empty name hides the slot.
struct SkeletonAttachmentKey {
    float time = 0;
    std::string attachment;
};

// Values of key lists at a time: before the first key its value, after the last key its value.
namespace SkeletonKeys {
float Sample(const std::vector<SkeletonFloatKey>& keys, float time, float fallback);
Vec2 Sample(const std::vector<SkeletonVec2Key>& keys, float time, Vec2 fallback);
Color Sample(const std::vector<SkeletonColorKey>& keys, float time, Color fallback);
// The fraction used between two keys once the curve is applied.
float Ease(SkeletonCurve curve, float t);
}  // namespace SkeletonKeys

struct SkeletonBoneData {
    std::string name;
    int parent = -1;  // always a bone listed earlier
    Vec2 position;    // metres, in the parent bone
    float rotation = 0;
    Vec2 scale{1, 1};
};

// A drawn part in draw order. Its attachment is an SVG sprite placed by its centre at `offset`
// in the bone, turned by `rotation` and stretched to `size` metres.
struct SkeletonSlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // asset path of the sprite shown in the setup pose, or "" for none
    Vec2 offset;
    float rotation = 0;
    Vec2 size;
    Color color;
};

// Keys on one bone; rotation and translation add to the setup pose, scale multiplies it.
struct SkeletonBoneTimeline {
    int bone = 0;
    std::vector<SkeletonFloatKey> rotate;
    std::vector<SkeletonVec2Key> translate;
    std::vector<SkeletonVec2Key> scale;
};
// Keys on one slot; colour multiplies the slot's colour.
struct SkeletonSlotTimeline {
    int slot = 0;
    std::vector<SkeletonColorKey> color;
    std::vector<SkeletonAttachmentKey> attachment;
};

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;  // seconds
    std::vector<SkeletonBoneTimeline> bones;
    std::vector<SkeletonSlotTimeline> slots;
};

// An animated character rig read from JSON: bones, slots with SVG attachments, named animations.
// Immutable once loaded; components share it.
class SkeletonData {
public:
    // Parses a rig document; null with `error` naming the file and the field when it is broken.
    static std::shared_ptr<const SkeletonData> Parse(const nlohmann::json& doc, const std::string& path, std::string* error);

    const std::string& path() const { return filePath; }
    const std::vector<SkeletonBoneData>& bones() const { return boneList; }
    const std::vector<SkeletonSlotData>& slots() const { return slotList; }
    const std::vector<SkeletonAnimationData>& animations() const { return animationList; }
    int findBone(const std::string& name) const;
    int findSlot(const std::string& name) const;
    const SkeletonAnimationData* findAnimation(const std::string& name) const;
    // The sprite of an attachment path used by this rig, or null.
    const Sprite* sprite(const std::string& attachment) const;

private:
    std::string filePath;
    std::vector<SkeletonBoneData> boneList;
    std::vector<SkeletonSlotData> slotList;
    std::vector<SkeletonAnimationData> animationList;
    std::unordered_map<std::string, SpriteRef> sprites;
    friend struct SkeletonParser;
};

template <>
struct AssetLoader<SkeletonData> {
    static std::shared_ptr<const SkeletonData> Load(const std::string& path, std::string* error);
};

using SkeletonDataRef = std::shared_ptr<const SkeletonData>;
