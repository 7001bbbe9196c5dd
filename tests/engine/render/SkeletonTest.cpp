/*
 * Feeds small JSON rigs to SkeletonData::Parse and checks the poses, playback and error texts that
 * come out. Most tests go through the fixture: SetUp prepares the engine and a scene, spawn makes
 * an object and hands the rig to its SkeletonAnimation, and frame ticks the engine. Logged errors
 * gather in the fixture's list, which tests clear between steps so that counts start from zero.
 * Slots are checked on a bare SkeletonPlayer, where bones are computed first and passed to the
 * slots. The later tests load rigs from the real asset folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/platform/Log.h"
#include "engine/render/SkeletonAnimation.h"
#include "engine/render/SkeletonGraphic.h"

using nlohmann::json;

namespace {
// Has to exist under the asset root, since a rig whose slot names a missing sprite is refused.
const char* kSprite = "art/balloon.svg";

// A root with three children keyed from 0 to 90 degrees over one second, one curve each, and a
// slot whose alpha fades out.
json curvesRig()
{
    auto child = [](const char* name) { return json{{"name", name}, {"parent", "root"}}; };
    auto turn = [](const char* curve) {
        // The curve on a key rules the span from that key to the next, so the last key needs none.
        return json{{"rotate", {{{"time", 0}, {"angle", 0}, {"curve", curve}}, {{"time", 1}, {"angle", 90}}}}};
    };
    // In these braces nlohmann makes an object of a list whose elements are all pairs starting
    // with a string, and an array of other lists. That is why a list of bones or keys has one more
    // level of braces than a single one.
    return {{"bones", {{{"name", "root"}}, child("linear"), child("stepped"), child("smooth")}},
            {"slots", {{{"name", "body"}, {"bone", "root"}, {"attachment", kSprite}, {"width", 0.5}}}},
            {"animations",
             {{"turn",
               {{"duration", 1},
                {"bones", {{"linear", turn("linear")}, {"stepped", turn("stepped")}, {"smooth", turn("smooth")}}},
                {"slots", {{"body", {{"color", {{{"time", 0}, {"color", "#ffffffff"}}, {{"time", 1}, {"color", "#ffffff00"}}}}}}}}}},
              {"idle", {{"duration", 2}}}}}};
}

// root -> arm (0.5 right, turned 90 degrees) -> hand (0.5 along the arm).
json armRig(float armScaleX = 1)
{
    // The hand's 0.5 along x is turned by the arm to (0, 0.5) and added to the arm's (0.5, 0),
    // giving (0.5, 0.5). With armScaleX at -1 it becomes (0.5, -0.5). Neither animation keys a
    // bone, so the pose stays at rest.
    return {{"bones",
             {{{"name", "root"}},
              {{"name", "arm"}, {"parent", "root"}, {"x", 0.5}, {"rotation", 90}, {"scaleX", armScaleX}},
              {{"name", "hand"}, {"parent", "arm"}, {"x", 0.5}}}},
            {"animations", {{"run", {{"duration", 0.5}}}, {"idle", {{"duration", 1}}}}}};
}

// The path is a label here, not a file to read: it comes back from path() and in error texts. A
// failed parse is reported and null is returned; ASSERT cannot be used in a function that returns
// a value.
SkeletonDataRef parse(const json& doc, const std::string& path = "test_rig.json")
{
    std::string error;
    auto data = SkeletonData::Parse(doc, path, &error);
    EXPECT_TRUE(data) << error;
    return data;
}

class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points at the source tree's assets, so sprites and rigs named by relative paths such as
        // "skins/hit_effect.json" are found there.
        Assets::SetRoot(std::string(PLIMZO_SOURCE_DIR) + "/assets");
        Engine::Get().Reset();
        Engine::Get().setFixedStepsPerFrameLocked(true);
        // Has to come before the first spawn, whose template names the component by its type
        // string.
        RegisterSkeletonComponents();
        Engine::Get().CreateScene("test", 1);
        errors.clear();
        // Installed last, so messages logged while the engine is being set up are not counted in a
        // test.
        Log::SetErrorSink([this](const std::string& e) { errors.push_back(e); });
    }
    void TearDown() override
    {
        // The sink holds this fixture's address, so it goes before the fixture is destroyed, and
        // before Reset so that nothing logged there lands in the list.
        Log::SetErrorSink(nullptr);
        Engine::Get().Reset();
    }
    static void frame(float dt = 1.0f / 60.0f) { Engine::Get().Tick(dt); }

    // The template names no rig, so the component starts without one and receives it through
    // setSkeletonData afterwards. The returned pointer belongs to the game object and must not be
    // used once that object is destroyed. It is null when no object or component could be made,
    // which callers check.
    SkeletonAnimation* spawn(SkeletonDataRef data, Vec2 position = {}, Vec2 scale = {1, 1})
    {
        json doc = {{"name", "person"},
                    {"position", {position.x, position.y}},
                    {"scale", {scale.x, scale.y}},
                    {"components", {{{"type", "SkeletonAnimation"}}}}};
        GameObject* go = Template::FromJson(doc, "person.json")->Instantiate();
        EXPECT_TRUE(go);
        auto* s = go ? go->GetComponent<SkeletonAnimation>() : nullptr;
        if (s) s->setSkeletonData(std::move(data));
        return s;
    }

    std::vector<std::string> errors;
};

TEST_F(SkeletonTest, keysInterpolateByTheirCurve)
{
    auto* s = spawn(parse(curvesRig()));
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->SetAnimation(0, "turn", false));
    struct Case {
        float time, linear, stepped, smooth;
    };
    // The smooth column is 90 * (3t² - 2t³): at 0.25 that is 90 * (0.1875 - 0.03125) = 14.0625,
    // and at 0.75 it is 90 * 0.84375 = 75.9375. Stepped holds 0 until the key at 1 is reached.
    // Time 3 lies past the end of an animation that does not loop, so the last keys hold.
    const Case cases[] = {
        {0, 0, 0, 0}, {0.25f, 22.5f, 0, 14.0625f}, {0.5f, 45, 0, 45}, {0.75f, 67.5f, 0, 75.9375f}, {1, 90, 90, 90}, {3, 90, 90, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // No frame is ticked before the reads below, so boneWorld has to answer for the time just
        // set.
        s->setAnimationTime(c.time);
        EXPECT_NEAR(s->boneWorld("linear")->rotationDegrees(), c.linear, 1e-3);
        EXPECT_NEAR(s->boneWorld("stepped")->rotationDegrees(), c.stepped, 1e-3);
        EXPECT_NEAR(s->boneWorld("smooth")->rotationDegrees(), c.smooth, 1e-3);
    }
    std::vector<SkeletonSlotPose> slots;
    std::vector<SkeletonAffine> bones;
    // A separate player on the same rig, as slot poses are read from ComputeSlots. It keeps its
    // own animation and time, apart from the component's.
    SkeletonPlayer p;
    p.setData(s->skeletonDataAsset);
    p.SetAnimation("turn", false);
    p.setTime(0.25f);
    p.ComputeBones(bones);
    p.ComputeSlots(bones, slots);
    ASSERT_EQ(slots.size(), 1u);
    // Alpha runs from ff to 00 over one second with no curve named, so a quarter of the way it is
    // 1 - 0.25 = 0.75.
    EXPECT_NEAR(slots[0].color.a, 0.75f, 1e-3);
    p.setTime(1);
    // The bones from 0.25 s can be reused, because the one slot hangs on the root, which no key
    // moves.
    p.ComputeSlots(bones, slots);
    EXPECT_TRUE(slots.empty()) << "a fully transparent slot is not drawn";
}

TEST_F(SkeletonTest, loopingAnimationsWrapWhileOthersCompleteOnce)
{
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        auto* s = spawn(parse(curvesRig()));
        ASSERT_TRUE(s);
        int completions = 0;
        // A wrap does not count as completion, so the looping round must leave this at zero, while
        // the other round must fire it once and not again on the frames after the end.
        s->onComplete = [&] { ++completions; };
        s->timeScale = 2;
        s->SetAnimation(0, "turn", loop);
        for (int i = 0; i < 45; ++i) frame();  // 0.75 s at double speed: 1.5 s of animation
        if (loop) {
            // 45 frames of 1/60 s at double speed come to 1.5 s; less one full duration of 1 s
            // that leaves 0.5, where the linear bone stands at 45 degrees.
            EXPECT_NEAR(s->animationTime(), 0.5f, 1e-3);
            EXPECT_FALSE(s->isComplete());
            EXPECT_EQ(completions, 0);
            EXPECT_NEAR(s->boneWorld("linear")->rotationDegrees(), 45, 0.1);
        } else {
            EXPECT_FLOAT_EQ(s->animationTime(), 1);
            EXPECT_TRUE(s->isComplete());
            EXPECT_EQ(completions, 1);
            EXPECT_NEAR(s->boneWorld("linear")->rotationDegrees(), 90, 1e-3);
        }
        // The object goes before the round ends, as its onComplete refers to this round's counter.
        Destroy(&s->gameObject());
        frame();
    }
}

TEST_F(SkeletonTest, boneChainsFollowTheObjectAndFlippedParents)
{
    struct Case {
        const char* name;
        Vec2 position, scale;
        float armScaleX;
        bool flipX;
        Vec2 hand;
    };
    // The expected hand is the rig's own point, scaled and then moved. For "moved and facing
    // left", (0.5, 0.5) scaled by (-1, 1) is (-0.5, 0.5), and adding (2, 1) gives (1.5, 1.5). In
    // the last case the arm's flip gives (0.5, -0.5) and the object's mirror turns that into
    // (-0.5, -0.5).
    const Case cases[] = {
        {"plain", {0, 0}, {1, 1}, 1, false, {0.5f, 0.5f}},
        {"moved and facing left", {2, 1}, {-1, 1}, 1, false, {1.5f, 1.5f}},
        {"doubled", {0, 0}, {2, 2}, 1, false, {1, 1}},
        {"flipped arm bone", {0, 0}, {1, 1}, -1, false, {0.5f, -0.5f}},
        {"flipX field", {0, 0}, {1, 1}, 1, true, {-0.5f, 0.5f}},
        {"facing left with flipped arm", {0, 0}, {-1, 1}, -1, false, {-0.5f, -0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = spawn(parse(armRig(c.armScaleX)), c.position, c.scale);
        ASSERT_TRUE(s);
        // Set after the rig and with no tick before the read, so the flip has to be taken in when
        // the bone is asked for.
        s->flipX = c.flipX;
        const auto hand = s->boneWorld("hand");
        ASSERT_TRUE(hand);
        EXPECT_NEAR(hand->tx, c.hand.x, 1e-4);
        EXPECT_NEAR(hand->ty, c.hand.y, 1e-4);
        // A bone name the rig lacks gives an empty result rather than some default transform.
        EXPECT_FALSE(s->boneWorld("tail"));
        Destroy(&s->gameObject());
        frame();
    }
}

TEST_F(SkeletonTest, aNewRigKeepsTheAnimationByNameAndUnknownNamesKeepTheCurrentOne)
{
    auto* s = spawn(parse(armRig(), "a.json"));
    ASSERT_TRUE(s);
    s->SetAnimation(0, "run", true);
    s->setAnimationTime(0.2f);
    // curvesRig has "turn" and "idle" but no "run", so the swap drops the current animation and
    // logs one error naming the new file and the lost name.
    s->setSkeletonData(parse(curvesRig(), "b.json"));
    EXPECT_EQ(s->currentAnimation(), "") << "b.json has no run";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("b.json"), std::string::npos);
    EXPECT_NE(errors[0].find("run"), std::string::npos);
    errors.clear();

    // "idle" is in both rigs, 2 s long in this one and 1 s in the next. The time of 0.2 s fits
    // both, so it must come through the swap unchanged.
    s->SetAnimation(0, "idle", true);
    s->setAnimationTime(0.2f);
    s->setSkeletonData(parse(armRig(), "c.json"));
    EXPECT_EQ(s->skeletonData()->path(), "c.json");
    EXPECT_EQ(s->currentAnimation(), "idle");
    EXPECT_FLOAT_EQ(s->animationTime(), 0.2f);
    EXPECT_TRUE(errors.empty());

    // Unlike a rig swap, asking for an unknown name leaves the current animation playing: the call
    // returns false and logs the error.
    EXPECT_FALSE(s->SetAnimation(0, "dance", true));
    EXPECT_EQ(s->currentAnimation(), "idle");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("c.json"), std::string::npos);
    EXPECT_NE(errors[0].find("\"dance\""), std::string::npos);
}

TEST_F(SkeletonTest, aBrokenRigNamesTheFileAndTheField)
{
    struct Case {
        const char* what;
        json patch;
        const char* field;
    };
    // Each patch breaks one thing in a sound rig, and the field text gives the place where the
    // error must be found. Indexes count within the patched array, so bones[1] is the second bone
    // of the patch.
    const Case cases[] = {
        {"unknown parent", {{"bones", {{{"name", "root"}}, {{"name", "a"}, {"parent", "nobody"}}}}}, "bones[1], field \"parent\""},
        {"angle as text", {{"animations", {{"turn", {{"bones", {{"linear", {{"rotate", {{{"time", 0}, {"angle", "x"}}}}}}}}}}}}},
         "animations.turn.bones.linear.rotate[0], field \"angle\""},
        {"keys out of order",
         {{"animations", {{"turn", {{"bones", {{"linear", {{"rotate", {{{"time", 1}, {"angle", 0}}, {{"time", 0}, {"angle", 0}}}}}}}}}}}}},
         "rotate[1], field \"time\""},
        {"missing sprite", {{"slots", {{{"name", "s"}, {"bone", "root"}, {"attachment", "skins/none.svg"}}}}}, "slots[0], field \"attachment\""},
        {"bad colour", {{"slots", {{{"name", "s"}, {"bone", "root"}, {"color", "red"}}}}}, "slots[0], field \"color\""},
        {"unknown curve",
         {{"animations", {{"turn", {{"bones", {{"linear", {{"rotate", {{{"time", 0}, {"angle", 0}, {"curve", "bouncy"}}}}}}}}}}}}},
         "field \"curve\""},
        {"unknown slot", {{"animations", {{"turn", {{"slots", {{"ghost", json::object()}}}}}}}}, "animations.turn.slots, field \"ghost\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json doc = curvesRig();
        // A merge patch joins objects key by key but replaces arrays whole. The "angle as text"
        // patch therefore leaves the other two bones' turns alone, while a patch to the slots
        // removes "body", which the animation still keys. The slot's own error is expected then,
        // so slots have to be checked before animations.
        doc.merge_patch(c.patch);
        std::string error;
        EXPECT_FALSE(SkeletonData::Parse(doc, "skins/broken.json", &error));
        // rfind with position 0 matches at the very start only, so the message must begin with the
        // path and not merely contain it.
        EXPECT_EQ(error.rfind("skins/broken.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    std::string error;
    // A file that cannot be loaded at all must also be named in the error.
    EXPECT_FALSE(AssetLoader<SkeletonData>::Load("skins/missing_rig.json", &error));
    EXPECT_NE(error.find("missing_rig.json"), std::string::npos) << error;
}

TEST_F(SkeletonTest, aTemplateFieldLoadsTheRigAndStartsItsAnimation)
{
    json doc = {{"name", "fx"},
                {"components",
                 {{{"type", "SkeletonAnimation"}, {"skeletonDataAsset", "skins/hit_effect.json"}, {"animationName", "animation"},
                   {"loop", false}}}}};
    GameObject* go = Template::FromJson(doc, "fx.json")->Instantiate();
    ASSERT_TRUE(go);
    auto* s = go->GetComponent<SkeletonAnimation>();
    EXPECT_EQ(s->currentAnimation(), "animation");
    // 60 frames of 1/60 s make one second. The template's "loop" of false matters, since a looping
    // animation would not report completion.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_TRUE(s->isComplete()) << "the hit effect ends within a second";
}

TEST_F(SkeletonTest, everySkinSetRigHasTheCharacterAnimations)
{
    std::ifstream in(Assets::Path("skins/skin_sets.json"));
    ASSERT_TRUE(in) << "skins/skin_sets.json";
    // With exceptions off, bad JSON gives a discarded value, which is not an array and so fails
    // the next check instead of throwing.
    json sets = json::parse(in, nullptr, false);
    ASSERT_TRUE(sets.is_array() && !sets.empty());
    for (const auto& set : sets) {
        for (const char* side : {"bad", "good"}) {
            const std::string path = set.at(side).get<std::string>();
            SCOPED_TRACE(path);
            std::string error;
            auto rig = AssetLoader<SkeletonData>::Load(path, &error);
            ASSERT_TRUE(rig) << error;
            for (const char* name : {"idle", "run", "hang", "fall", "fight"}) {
                const auto* a = rig->findAnimation(name);
                ASSERT_TRUE(a) << name;
                EXPECT_GT(a->duration, 0) << name;
            }
            // A slot may start with no attachment, but a named one must have its sprite loaded
            // with the rig.
            for (const auto& slot : rig->slots())
                EXPECT_TRUE(slot.attachment.empty() || rig->sprite(slot.attachment)) << slot.name;
        }
        if (set.contains("icon")) {
            std::string error;
            EXPECT_TRUE(AssetLoader<Sprite>::Load(set.at("icon").get<std::string>(), &error)) << error;
        }
    }
    for (const char* fx : {"skins/hit_effect.json", "skins/fight_cloud.json"}) {
        std::string error;
        auto rig = AssetLoader<SkeletonData>::Load(fx, &error);
        ASSERT_TRUE(rig) << error;
        EXPECT_TRUE(rig->findAnimation("animation")) << fx;
    }
}
}  // namespace

// A blink swapped in at 1.25 s and a hand grown at 1.5 s are among the poses prepared when the
// rig starts, so neither is rasterised for the first time mid-level.
TEST_F(SkeletonTest, keyedPosesHoldEverySwappedInAttachmentAtItsGrownSize)
{
    // Parsing resolves attachments, so this too must be a real file; it differs from kSprite so
    // that the swap can be told by its path.
    const char* closed = "art/advert_badge.svg";
    const json rig = {
        {"bones", {{{"name", "root"}}, {{"name", "hand"}, {"parent", "root"}}}},
        {"slots",
         {{{"name", "eyes"}, {"bone", "root"}, {"attachment", kSprite}, {"width", 0.5}},
          {{"name", "hand"}, {"bone", "hand"}, {"attachment", kSprite}, {"width", 0.25}}}},
        {"animations",
         {{"idle",
           {{"duration", 2},
            {"bones", {{"hand", {{"scale", {{{"time", 0}, {"x", 1}, {"y", 1}}, {{"time", 1.5}, {"x", 2}, {"y", 2}}}}}}}},
            {"slots",
             {{"eyes", {{"attachment", {{{"time", 0}, {"name", kSprite}}, {{"time", 1.25}, {"name", closed}}}}}}}}}}}}};
    SkeletonPlayer player;
    player.setData(parse(rig));
    ASSERT_TRUE(player.SetAnimation("idle", true));
    bool blink = false, grownHand = false;
    std::vector<SkeletonAffine> bones;
    std::vector<SkeletonSlotPose> slots;
    // The callback gets a player set to one keyed pose at a time. Bones and then slots are
    // computed from that player, and the flags gather over the whole walk, since the blink need
    // not share a pose with the grown hand.
    player.ForEachKeyedPose([&](const SkeletonPlayer& p) {
        p.ComputeBones(bones);
        p.ComputeSlots(bones, slots);
        for (const auto& s : slots) {
            blink |= s.sprite->path() == closed;
            grownHand |= std::fabs(std::hypot(s.transform.a, s.transform.b) - 0.5f) < 1e-3f;
        }
    });
    EXPECT_TRUE(blink);
    EXPECT_TRUE(grownHand);
    EXPECT_FLOAT_EQ(player.time(), 0) << "the playing pose is left alone";
}
