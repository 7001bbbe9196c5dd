/*
 * Reads appear animation records from template fields and puts an object into their starting pose.
 * Serialize fills a record, with Vec3Field checking the shape of its vector; PlaceAtStart applies
 * the start values, and applyAppearEase picks the easing for the appear tween.
 */
#include "game/ui/presentation/AppearAnim.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/ui/EnumField.h"

void Vec3Field(Fields& f, const char* name, Vec3& v)
{
    // A missing field leaves `v` untouched, and a two-number array leaves z: [2, 3] read over the
    // default start value (0, 0, 1) gives (2, 3, 1).
    if (!f.has(name)) return;
    const auto& j = f.json().at(name);
    const bool ok = j.is_array() && (j.size() == 2 || j.size() == 3) &&
                    std::all_of(j.begin(), j.end(), [](const nlohmann::json& e) { return e.is_number(); });
    if (!ok) f.fail(name, "expected [x, y] or [x, y, z]");
    v.x = j[0].get<float>();
    v.y = j[1].get<float>();
    if (j.size() == 3) v.z = j[2].get<float>();
}

void AppearAnim::Serialize(Fields& f)
{
    EnumField(f, "appearType", appearType,
              {{"scale", EAppearType::scale}, {"move", EAppearType::move}, {"rotate", EAppearType::rotate}});
    EaseField(f, "ease", ease);
    EaseField(f, "closeEase", closeEase);
    f.object("appearAC", appearAC);
    Vec3Field(f, "startValue", startValue);
    EnumField(f, "rotateMode", rotateMode,
              {{"Fast", RotateMode::Fast},
               {"FastBeyond360", RotateMode::FastBeyond360},
               {"WorldAxisAdd", RotateMode::WorldAxisAdd},
               {"LocalAxisAdd", RotateMode::LocalAxisAdd}});
}

Tween& AppearAnim::applyAppearEase(Tween& t) const
{
    return ease == Ease::Unset ? t.SetEase(appearAC) : t.SetEase(ease);
}

void PlaceAtStart(const std::vector<AppearAnim>& anims, Transform& tr, Vec2 origin, const std::function<void(Vec2)>& setPosition)
{
    // Records apply in order, so the later of two with the same type wins. Scale and rotation
    // replace the current value, while a move is relative: origin (10, 5) with start value (0, -3)
    // gives (10, 2).
    for (const auto& anim : anims) {
        switch (anim.appearType) {
        case EAppearType::scale: tr.setLocalScale(anim.startValue.xy()); break;
        case EAppearType::rotate: tr.setLocalRotation(anim.startValue.z); break;
        case EAppearType::move: setPosition(origin + anim.startValue.xy()); break;
        }
    }
}
