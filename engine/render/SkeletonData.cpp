/*
 * Turns a rig's JSON into checked, indexed data and samples its keyframes. Loading goes from a
 * cache lookup through reading and parsing to a parser that fills bones, then slots, then
 * animations, in that order because each stage resolves names against the lists built before it.
 * The first problem stops the parse and is the one reported, and a rig that fails is dropped
 * whole, so callers get a complete rig or null. The sampling functions rely on what the parser
 * enforces: keys sorted by time.
 */
#include "engine/render/SkeletonData.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/platform/Files.h"

using nlohmann::json;

// The first two pairs are where the x and y axes land: scale acts first, then rotation, then the
// move to position. For 90 degrees and scale (2, 1), the x axis becomes (0, 2) and the y axis (-1,
// 0).
SkeletonAffine SkeletonAffine::FromPose(Vec2 position, float rotationDegrees, Vec2 scale)
{
    const float r = rotationDegrees * Mathf::Deg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
}

// Measures the direction of the mapped x axis, so a negative x scale shows up as an extra half
// turn.
float SkeletonAffine::rotationDegrees() const { return std::atan2(b, a) * Mathf::Rad2Deg; }

namespace SkeletonKeys {
// Expects t in 0..1. Stepped returns 0 throughout, which holds a key's value until the next key is
// reached. Smooth starts and ends slowly: t = 0.25 gives 0.0625 * 2.5 = 0.156.
float Ease(SkeletonCurve curve, float t)
{
    switch (curve) {
    case SkeletonCurve::Stepped: return 0;
    case SkeletonCurve::Smooth: return t * t * (3 - 2 * t);
    case SkeletonCurve::Linear: break;
    }
    return t;
}

namespace {
// The key before `time` and the eased fraction towards the next; -1 when before the first key.
template <class K>
int segment(const std::vector<K>& keys, float time, float& fraction)
{
    // Stays 0 for the early returns, before the first key and on the last one, which is how the
    // Sample functions know not to read a following key.
    fraction = 0;
    // Needs a non-empty list; the Sample functions return their fallback before calling.
    if (time < keys.front().time) return -1;
    // Steps past keys at exactly `time`, so of several keys sharing a time the last one wins.
    std::size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].time <= time) ++i;
    if (i + 1 >= keys.size()) return static_cast<int>(i);
    const float span = keys[i + 1].time - keys[i].time;
    // The curve of the earlier key shapes the whole stretch up to the next. With linear keys at 0,
    // 1 and 3, time 2 stops at the second key with fraction (2 - 1) / 2 = 0.5.
    fraction = Ease(keys[i].curve, span > 0 ? Mathf::Clamp01((time - keys[i].time) / span) : 1);
    return static_cast<int>(i);
}
}  // namespace

// An empty timeline gives the fallback, times before the first key give the first value, and times
// after the last key hold the last value. The Vec2 and Color versions follow the same rules.
float Sample(const std::vector<SkeletonFloatKey>& keys, float time, float fallback)
{
    if (keys.empty()) return fallback;
    float f;
    const int i = segment(keys, time, f);
    if (i < 0) return keys.front().value;
    // Also protects the line below: on the last key the fraction is 0, and keys[i + 1] would be
    // past the end.
    if (f <= 0) return keys[i].value;
    return Mathf::LerpUnclamped(keys[i].value, keys[i + 1].value, f);
}

Vec2 Sample(const std::vector<SkeletonVec2Key>& keys, float time, Vec2 fallback)
{
    if (keys.empty()) return fallback;
    float f;
    const int i = segment(keys, time, f);
    if (i < 0) return keys.front().value;
    if (f <= 0) return keys[i].value;
    return Vec2::Lerp(keys[i].value, keys[i + 1].value, f);
}

Color Sample(const std::vector<SkeletonColorKey>& keys, float time, Color fallback)
{
    if (keys.empty()) return fallback;
    float f;
    const int i = segment(keys, time, f);
    if (i < 0) return keys.front().value;
    if (f <= 0) return keys[i].value;
    return Color::Lerp(keys[i].value, keys[i + 1].value, f);
}
}  // namespace SkeletonKeys

// Reads a rig document, remembering where it is so that errors name the file and the field.
struct SkeletonParser {
    const std::string& path;
    std::string error;
    SkeletonData& out;

    // Keeps only the first error, so a later failure cannot replace the cause. It returns false so
    // that a check can report and leave in one statement.
    bool fail(const std::string& where, const char* field, const std::string& what)
    {
        if (error.empty()) error = path + ": " + where + ", field \"" + field + "\": " + what;
        return false;
    }

    // An absent optional field leaves `v` untouched, so the caller's default stands. Unlike in
    // text(), a JSON null is an error here, not an absent field.
    bool number(const json& j, const std::string& where, const char* field, float& v, bool required = false)
    {
        if (!j.contains(field)) return required ? fail(where, field, "missing") : true;
        if (!j.at(field).is_number()) return fail(where, field, "expected a number");
        const double d = j.at(field).get<double>();
        // Written as a negated comparison so that NaN, which fails any comparison, would be
        // rejected along with values beyond a million either way.
        if (!(std::abs(d) <= 1e6)) return fail(where, field, j.at(field).dump() + " is out of range");
        v = static_cast<float>(d);
        return true;
    }
    // Null counts as absent: it fails a required field and leaves an optional one at the caller's
    // value.
    bool text(const json& j, const std::string& where, const char* field, std::string& v, bool required = false)
    {
        if (!j.contains(field) || j.at(field).is_null()) return required ? fail(where, field, "missing") : true;
        if (!j.at(field).is_string()) return fail(where, field, "expected a string");
        v = j.at(field).get<std::string>();
        return true;
    }
    // Channels become 0..1 floats, and alpha is 1 when only six digits are given: "#ff8000" reads
    // as (1, 0.502, 0, 1). An absent field keeps the caller's colour.
    bool color(const json& j, const std::string& where, const char* field, Color& v)
    {
        if (!j.contains(field)) return true;
        const auto& c = j.at(field);
        if (!c.is_string()) return fail(where, field, "expected \"#rrggbb\" or \"#rrggbbaa\"");
        const std::string s = c.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return fail(where, field, "expected \"#rrggbb\" or \"#rrggbbaa\"");
        if (s[0] != '#') return fail(where, field, "expected \"#rrggbb\" or \"#rrggbbaa\"");
        // Checked before converting, because strtol stops quietly at the first bad character and
        // would return a wrong channel without an error.
        for (std::size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return fail(where, field, "not a hex colour: " + s);
        auto part = [&](std::size_t at) { return std::strtol(s.substr(at, 2).c_str(), nullptr, 16) / 255.0f; };
        v = {part(1), part(3), part(5), s.size() == 9 ? part(7) : 1.0f};
        return true;
    }
    bool curve(const json& j, const std::string& where, SkeletonCurve& v)
    {
        // Preset so that a key without a curve, or with a null one, is linear.
        std::string name = "linear";
        if (!text(j, where, "curve", name)) return false;
        if (name == "linear") v = SkeletonCurve::Linear;
        else if (name == "stepped") v = SkeletonCurve::Stepped;
        else if (name == "smooth") v = SkeletonCurve::Smooth;
        else return fail(where, "curve", "expected linear, stepped or smooth, not \"" + name + "\"");
        return true;
    }
    // Loads a picture the first time the rig names it and keeps it in out.sprites under that same
    // string, which SkeletonData::sprite later looks up. An empty attachment means no picture and
    // passes. A picture that cannot load fails the whole rig here, not when it is first shown.
    bool sprite(const std::string& attachment, const std::string& where, const char* field)
    {
        if (attachment.empty() || out.sprites.count(attachment)) return true;
        std::string why;
        SpriteRef s = AssetLoader<Sprite>::Load(attachment, &why);
        if (!s) return fail(where, field, why.empty() ? "cannot load " + attachment : why);
        out.sprites[attachment] = std::move(s);
        return true;
    }

    // A list of keys in time order; `read` fills one key from its JSON object.
    template <class K, class F>
    bool keys(const json& owner, const std::string& where, const char* field, std::vector<K>& list, F read)
    {
        // An absent timeline is valid and leaves the list empty, which sampling answers with its
        // fallback.
        if (!owner.contains(field)) return true;
        const auto& arr = owner.at(field);
        if (!arr.is_array()) return fail(where, field, "expected a list of keys");
        for (std::size_t i = 0; i < arr.size(); ++i) {
            const std::string at = where + "." + field + "[" + std::to_string(i) + "]";
            if (!arr[i].is_object()) return fail(where, field, "expected a list of keys");
            K k;
            if (!number(arr[i], at, "time", k.time, true)) return false;
            // Sampling walks forward and animations() takes the last key as the end, so both need
            // this order. Equal times are allowed and make the value jump at that moment.
            if (!list.empty() && k.time < list.back().time) return fail(at, "time", "keys must be in time order");
            if (!read(arr[i], at, k)) return false;
            list.push_back(std::move(k));
        }
        return true;
    }

    bool bones(const json& doc)
    {
        if (!doc.contains("bones") || !doc.at("bones").is_array() || doc.at("bones").empty())
            return fail("rig", "bones", "expected a non-empty list of bones");
        const auto& list = doc.at("bones");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = "bones[" + std::to_string(i) + "]";
            const auto& j = list[i];
            if (!j.is_object()) return fail("rig", "bones", "expected a list of objects");
            SkeletonBoneData b;
            if (!text(j, at, "name", b.name, true)) return false;
            // Names must be unique because parents, slots and timelines find bones by name, and
            // the lookup stops at the first match.
            if (out.findBone(b.name) >= 0) return fail(at, "name", "a second bone named \"" + b.name + "\"");
            std::string parent;
            if (!text(j, at, "parent", parent)) return false;
            if (!parent.empty()) {
                // The bone itself is not in the list yet, so a parent is always an earlier entry.
                // That rules out cycles and lets one pass in list order compose the whole chain.
                b.parent = out.findBone(parent);
                if (b.parent < 0) return fail(at, "parent", "no earlier bone named \"" + parent + "\"");
            } else if (i > 0) {
                // Together with the check above this gives exactly one root, at index 0: a first
                // bone that names a parent fails too, as the list is still empty.
                return fail(at, "parent", "only the first bone may have no parent");
            }
            if (!number(j, at, "x", b.position.x) || !number(j, at, "y", b.position.y) ||
                !number(j, at, "rotation", b.rotation) || !number(j, at, "scaleX", b.scale.x) ||
                !number(j, at, "scaleY", b.scale.y))
                return false;
            out.boneList.push_back(std::move(b));
        }
        return true;
    }

    // Needs out.boneList filled, since a slot stores its bone as an index. A rig without slots is
    // valid.
    bool slots(const json& doc)
    {
        if (!doc.contains("slots")) return true;
        const auto& list = doc.at("slots");
        if (!list.is_array()) return fail("rig", "slots", "expected a list of slots");
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = "slots[" + std::to_string(i) + "]";
            const auto& j = list[i];
            if (!j.is_object()) return fail("rig", "slots", "expected a list of objects");
            SkeletonSlotData s;
            if (!text(j, at, "name", s.name, true)) return false;
            if (out.findSlot(s.name) >= 0) return fail(at, "name", "a second slot named \"" + s.name + "\"");
            std::string bone;
            if (!text(j, at, "bone", bone, true)) return false;
            s.bone = out.findBone(bone);
            if (s.bone < 0) return fail(at, "bone", "no bone named \"" + bone + "\"");
            if (!text(j, at, "attachment", s.attachment) || !sprite(s.attachment, at, "attachment")) return false;
            if (!number(j, at, "x", s.offset.x) || !number(j, at, "y", s.offset.y) || !number(j, at, "rotation", s.rotation) ||
                !number(j, at, "width", s.size.x) || !number(j, at, "height", s.size.y) || !color(j, at, "color", s.color))
                return false;
            out.slotList.push_back(std::move(s));
        }
        return true;
    }

    bool boneTimeline(const json& j, const std::string& at, SkeletonBoneTimeline& t)
    {
        auto readAngle = [this](const json& k, const std::string& where, SkeletonFloatKey& key) {
            return number(k, where, "angle", key.value, true) && curve(k, where, key.curve);
        };
        // Builds a key reader that carries its own fallback for an axis the key leaves out. The
        // inner function copies that value, as it outlives this call. A scale key with only "x": 2
        // reads as (2, 1), while a translate key with only "x": 2 reads as (2, 0).
        auto readVec = [this](Vec2 fallback) {
            return [this, fallback](const json& k, const std::string& where, SkeletonVec2Key& key) {
                key.value = fallback;
                return number(k, where, "x", key.value.x) && number(k, where, "y", key.value.y) && curve(k, where, key.curve);
            };
        };
        // Unknown names are refused so that a misspelt timeline is reported, where keys() would
        // simply treat it as absent.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "rotate" && it.key() != "translate" && it.key() != "scale")
                return fail(at, it.key().c_str(), "expected rotate, translate or scale");
        return keys(j, at, "rotate", t.rotate, readAngle) && keys(j, at, "translate", t.translate, readVec({0, 0})) &&
               keys(j, at, "scale", t.scale, readVec({1, 1}));
    }

    bool slotTimeline(const json& j, const std::string& at, SkeletonSlotTimeline& t)
    {
        auto readColor = [this](const json& k, const std::string& where, SkeletonColorKey& key) {
            // color() accepts a missing field, so a key that must have one is checked here first.
            if (!k.contains("color")) return fail(where, "color", "missing");
            return color(k, where, "color", key.value) && curve(k, where, key.curve);
        };
        auto readAttachment = [this](const json& k, const std::string& where, SkeletonAttachmentKey& key) {
            // The name must be written out even when it is null. A null passes through text()
            // without setting the attachment, and sprite() accepts an empty one.
            if (!k.contains("name")) return fail(where, "name", "missing (null hides the slot)");
            return text(k, where, "name", key.attachment) && sprite(key.attachment, where, "name");
        };
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "color" && it.key() != "attachment")
                return fail(at, it.key().c_str(), "expected color or attachment");
        return keys(j, at, "color", t.color, readColor) && keys(j, at, "attachment", t.attachment, readAttachment);
    }

    // Runs last, since timelines refer to bones and slots by index.
    bool animations(const json& doc)
    {
        if (!doc.contains("animations")) return true;
        const auto& all = doc.at("animations");
        if (!all.is_object()) return fail("rig", "animations", "expected an object of animations by name");
        for (auto it = all.begin(); it != all.end(); ++it) {
            const std::string at = "animations." + it.key();
            const auto& j = it.value();
            if (!j.is_object()) return fail("animations", it.key().c_str(), "expected an object");
            SkeletonAnimationData a;
            a.name = it.key();
            float keyEnd = 0;
            if (j.contains("bones")) {
                if (!j.at("bones").is_object()) return fail(at, "bones", "expected an object of timelines by bone name");
                for (auto b = j.at("bones").begin(); b != j.at("bones").end(); ++b) {
                    SkeletonBoneTimeline t;
                    t.bone = out.findBone(b.key());
                    if (t.bone < 0) return fail(at + ".bones", b.key().c_str(), "no bone of that name");
                    if (!b.value().is_object()) return fail(at + ".bones", b.key().c_str(), "expected an object");
                    if (!boneTimeline(b.value(), at + ".bones." + b.key(), t)) return false;
                    // Keys are in time order, so the last one is the latest. Rotation keys are of
                    // another type and are handled on their own below.
                    for (auto* l : {&t.translate, &t.scale})
                        if (!l->empty()) keyEnd = std::max(keyEnd, l->back().time);
                    if (!t.rotate.empty()) keyEnd = std::max(keyEnd, t.rotate.back().time);
                    a.bones.push_back(std::move(t));
                }
            }
            if (j.contains("slots")) {
                if (!j.at("slots").is_object()) return fail(at, "slots", "expected an object of timelines by slot name");
                for (auto s = j.at("slots").begin(); s != j.at("slots").end(); ++s) {
                    SkeletonSlotTimeline t;
                    t.slot = out.findSlot(s.key());
                    if (t.slot < 0) return fail(at + ".slots", s.key().c_str(), "no slot of that name");
                    if (!s.value().is_object()) return fail(at + ".slots", s.key().c_str(), "expected an object");
                    if (!slotTimeline(s.value(), at + ".slots." + s.key(), t)) return false;
                    if (!t.color.empty()) keyEnd = std::max(keyEnd, t.color.back().time);
                    if (!t.attachment.empty()) keyEnd = std::max(keyEnd, t.attachment.back().time);
                    a.slots.push_back(std::move(t));
                }
            }
            // The latest key of any timeline is the default length, and an explicit "duration"
            // replaces it, longer or shorter. With last keys at 0.8 and 1.2 the animation lasts
            // 1.2; "duration": 2 holds the final values until 2.
            a.duration = keyEnd;
            if (!number(j, at, "duration", a.duration)) return false;
            if (a.duration < 0) return fail(at, "duration", "must not be negative");
            out.animationList.push_back(std::move(a));
        }
        return true;
    }
};

// Returns null on failure and writes the message only if `error` is given.
std::shared_ptr<const SkeletonData> SkeletonData::Parse(const json& doc, const std::string& path, std::string* error)
{
    auto data = std::make_shared<SkeletonData>();
    data->filePath = path;
    SkeletonParser p{path, {}, *data};
    // The && chain fixes the order and stops at the first stage that fails, so no stage sees a
    // half-filled list from an earlier one.
    bool ok = doc.is_object() ? (p.bones(doc) && p.slots(doc) && p.animations(doc)) : p.fail("rig", "", "expected an object");
    if (!ok) {
        if (error) *error = p.error;
        return nullptr;
    }
    return data;
}

// Returns the index that parents, slots and timelines store, or -1 for an unknown name. The parser
// also uses it on the list while that is still growing.
int SkeletonData::findBone(const std::string& name) const
{
    for (std::size_t i = 0; i < boneList.size(); ++i)
        if (boneList[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlot(const std::string& name) const
{
    for (std::size_t i = 0; i < slotList.size(); ++i)
        if (slotList[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer leads into this rig's own list, so it is valid only while the rig is alive.
const SkeletonAnimationData* SkeletonData::findAnimation(const std::string& name) const
{
    for (const auto& a : animationList)
        if (a.name == name) return &a;
    return nullptr;
}

// Null for an empty attachment or one the rig never names, as only pictures loaded during the
// parse are stored.
const Sprite* SkeletonData::sprite(const std::string& attachment) const
{
    auto it = sprites.find(attachment);
    return it == sprites.end() ? nullptr : it->second.get();
}

std::shared_ptr<const SkeletonData> AssetLoader<SkeletonData>::Load(const std::string& path, std::string* error)
{
    // Holds a shared reference to each loaded rig for the rest of the program, so repeated loads
    // of one path return the same object, and later changes to the file are not picked up.
    static std::unordered_map<std::string, std::shared_ptr<const SkeletonData>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto text = Files::ReadText(Assets::Path(path), error);
    if (!text) return nullptr;
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
    // next.
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        if (error) *error = path + ": not valid JSON";
        return nullptr;
    }
    auto data = SkeletonData::Parse(doc, path, error);
    // Failures are not remembered, so the next load of that path reads the file again.
    if (data) cache[path] = data;
    return data;
}
