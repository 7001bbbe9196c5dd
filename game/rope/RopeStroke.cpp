/*
 * Finds strokes that would cut a rope, cuts ropes directly and reports the state of the level
 * being played as JSON. The queries start from GamePlay's current level and give an empty or zero
 * result when there is none. Ropes are looked up by object name through findRope, while the
 * level-wide functions walk the level's own rope list. Apart from CutEveryRope, the functions here
 * only read the game.
 */
#include "game/rope/RopeStroke.h"

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/flow/ChangeSceneEffect.h"
#include "game/flow/GameManager.h"
#include "game/flow/Level.h"
#include "game/rope/Rope.h"
#include "game/targets/Human.h"

namespace {
// Several objects may share the name, so the search goes on past those being destroyed and those
// whose rope is already cut. The callback returns true to keep looking and false to stop. Null
// means no uncut rope was found.
Rope* findRope(const std::string& name)
{
    Rope* found = nullptr;
    detail::forEachObject(Engine::Get().loadedScenes(), [&](GameObject& go) {
        if (go.name != name || go.isDestroying()) return true;
        if (Rope* r = go.GetComponent<Rope>(); r && !r->cutted()) {
            found = r;
            return false;
        }
        return true;
    });
    return found;
}

// Hitting nothing counts as failure, as does any collider in the mask that is not a segment of
// this very rope. The caller can therefore trust true to mean at least one hit on the rope and
// none on another.
bool onlyCrosses(const Rope& rope, Vec2 a, Vec2 b, int ropeMask)
{
    const auto hits = Physics2D::LinecastAll(a, b, ropeMask);
    if (hits.empty()) return false;
    for (const auto& h : hits) {
        Collider2D* c = h.collider.get();
        const RopeJoint* seg = c ? c->gameObject().GetComponent<RopeJoint>() : nullptr;
        if (!seg || seg->rope() != &rope) return false;
    }
    return true;
}

// Only a stroke's starting point is tested; its far end may lie over the UI. Without a camera the
// answer is false.
bool startsOverUi(Vec2 world)
{
    Camera* cam = Camera::main();
    return cam && EventSystem::RaycastTopmost(cam->WorldToScreenPoint(world)) != nullptr;
}
}  // namespace

// Tries three stroke lengths at a segment before moving to the next and returns the first stroke
// that meets this rope alone. Empty when the rope, the game or its settings are missing, when no
// segments remain, or when every start tried lies over the UI.
std::optional<std::pair<Vec2, Vec2>> StrokeAcrossRope(const std::string& ropeName)
{
    Rope* rope = findRope(ropeName);
    GamePlay* game = GamePlay::instance();
    if (!rope || !game || !game->gameSetting) return std::nullopt;
    std::vector<Vec2> points;
    for (auto& j : rope->ropeJoints())
        if (RopeJoint* seg = j.get()) points.push_back(seg->transform().position());
    if (points.size() < 1) return std::nullopt;
    const int n = static_cast<int>(points.size());
    std::optional<std::pair<Vec2, Vec2>> fallback;
    for (int k = 0; k < n; ++k) {
        // Middle first, then alternately toward the ends.
        const int i = n / 2 + ((k % 2) ? (k + 1) / 2 : -(k / 2));
        if (i < 0 || i >= n) continue;
        // The rope's direction is taken between the two neighbours, clamped at the ends. A lone
        // segment has none, so it is treated as vertical.
        const Vec2 along = n > 1 ? (points[static_cast<std::size_t>(std::min(i + 1, n - 1))] -
                                    points[static_cast<std::size_t>(std::max(i - 1, 0))])
                                       .normalized()
                                 : Vec2{0, 1};
        // A quarter turn of the direction: a rope running along (0, 1) gives (-1, 0), so with half
        // 0.45 the stroke is 0.9 long, from 0.45 right of the segment to 0.45 left.
        const Vec2 across{-along.y, along.x};
        for (float half : {0.45f, 0.3f, 0.7f}) {
            const Vec2 a = points[static_cast<std::size_t>(i)] - across * half;
            const Vec2 b = points[static_cast<std::size_t>(i)] + across * half;
            if (startsOverUi(a)) continue;
            // Kept for when no candidate passes onlyCrosses: the first stroke starting clear of
            // the UI. It may also meet another rope.
            if (!fallback) fallback = std::make_pair(a, b);
            if (onlyCrosses(*rope, a, b, game->gameSetting->ropeLM)) return std::make_pair(a, b);
        }
    }
    return fallback;
}

namespace {
bool fading()
{
    GameManager* manager = GameManager::instance();
    return manager && manager->changeSceneEffect && manager->changeSceneEffect->isPlaying();
}
}  // namespace

// The order of the tests matters: a finished level answers "ended" even during a fade, and a
// missing rope counts as "gone" only once the fade is over. With no level at all the answer is
// empty too.
std::string RopeGone(const std::string& ropeName)
{
    GamePlay* game = GamePlay::instance();
    if (!game || !game->playingLevel()) return {};
    if (!game->isPlaying()) return "ended";
    if (fading() || findRope(ropeName)) return {};
    return "gone";
}

nlohmann::json LevelLeftToDo()
{
    GamePlay* game = GamePlay::instance();
    Level* level = game ? game->playingLevel() : nullptr;
    if (!level) return {{"ropes", 0}, {"balloons", 0}};
    const Level::LeftToDo left = level->leftToDo();
    return {{"ropes", left.ropes}, {"balloons", left.balloons}};
}

int CutEveryRope()
{
    GamePlay* game = GamePlay::instance();
    Level* level = game ? game->playingLevel() : nullptr;
    if (!level || !game->isPlaying()) return 0;
    // While the fade still covers the level no stroke reaches it.
    if (fading()) return 0;
    // The references are gathered before the first cut, so the cutting loop does not depend on the
    // level's list staying as it was. Each is checked again on its turn, and a rope that has died
    // or been cut meanwhile is not counted.
    std::vector<Ref<Rope>> uncut;
    for (auto& r : level->ropes)
        if (Rope* rope = r.get(); rope && rope->isBuilt() && !rope->cutted() && !rope->ropeJoints().empty())
            uncut.push_back(r);
    int cut = 0;
    for (auto& r : uncut) {
        Rope* rope = r.get();
        if (!rope || rope->cutted()) continue;  // a death may have cut it already
        const auto& segs = rope->ropeJoints();
        rope->Cut(segs[segs.size() / 2].get());
        ++cut;
    }
    return cut;
}

nlohmann::json LevelBodies()
{
    nlohmann::json out = nlohmann::json::array();
    GamePlay* game = GamePlay::instance();
    Level* level = game ? game->playingLevel() : nullptr;
    if (!level) return out;
    // Targets with no body or one that is not dynamic are left out; "side" is present only for a
    // Human.
    for (RopeTarget* t : level->gameObject().GetComponentsInChildren<RopeTarget>()) {
        Rigidbody2D* body = t->rb();
        if (!body || body->bodyType() != RigidbodyType2D::Dynamic) continue;
        const Vec2 p = body->position(), v = body->velocity();
        nlohmann::json b = {{"name", t->gameObject().name}, {"x", p.x}, {"y", p.y}, {"speed", v.magnitude()},
                            {"spin", body->angularVelocity()}, {"free", t->isFree()}, {"grounded", t->isGrounded()}};
        if (const auto* h = dynamic_cast<const Human*>(t)) b["side"] = h->goodSide ? "good" : "bad";
        out.push_back(std::move(b));
    }
    return out;
}

// Without a level or a main camera the result holds just an empty "ropes" list, with no "view" or
// "ui" key, so a reader must check for them.
nlohmann::json LevelRopes()
{
    nlohmann::json out = {{"ropes", nlohmann::json::array()}};
    GamePlay* game = GamePlay::instance();
    Level* level = game ? game->playingLevel() : nullptr;
    Camera* cam = Camera::main();
    if (!level || !cam) return out;
    for (auto& r : level->ropes) {
        Rope* rope = r.get();
        if (!rope || !rope->isBuilt() || rope->cutted()) continue;
        // Each segment as the box a stroke's cast meets: its four corners, in turn.
        nlohmann::json boxes = nlohmann::json::array();
        for (auto& j : rope->ropeJoints()) {
            RopeJoint* seg = j.get();
            if (!seg) continue;
            const auto* box = dynamic_cast<const BoxCollider2D*>(seg->col());
            // A segment without a box collider gets zero size, so its four corners all fall on its
            // own position.
            const Vec2 half = box ? box->size() * 0.5f : Vec2{};
            nlohmann::json corners = nlohmann::json::array();
            for (Vec2 c : {Vec2{-half.x, -half.y}, Vec2{half.x, -half.y}, Vec2{half.x, half.y}, Vec2{-half.x, half.y}}) {
                const Vec2 w = seg->transform().TransformPoint(c);
                corners.push_back(w.x);
                corners.push_back(w.y);
            }
            boxes.push_back(std::move(corners));
        }
        out["ropes"].push_back({{"name", rope->gameObject().name}, {"boxes", std::move(boxes)}});
    }
    const Vec2 size = Camera::screenSize();
    // Screen y grows downward, so the bottom left pixel gives the low world corner.
    const Vec2 lo = cam->ScreenToWorldPoint({0, size.y}), hi = cam->ScreenToWorldPoint({size.x, 0});
    out["view"] = {lo.x, lo.y, hi.x, hi.y};
    // Sampled every few pixels along each edge, half a pixel in, where a stroke would start.
    constexpr float step = 6;
    auto edge = [&](Vec2 from, Vec2 to, bool alongX) {
        nlohmann::json runs = nlohmann::json::array();
        const int n = static_cast<int>(Vec2::Distance(from, to) / step);
        float runStart = 0;
        bool inRun = false;
        // The extra pass at n + 1 always counts as off the UI, which closes a run reaching the end
        // of the edge. A 600 pixel edge has n = 100: samples 0 to 100, then a closing pass clamped
        // to the same end point.
        for (int i = 0; i <= n + 1; ++i) {
            const Vec2 s = Vec2::Lerp(from, to, std::min(1.0f, static_cast<float>(i) / static_cast<float>(n)));
            const bool over = i <= n && EventSystem::RaycastTopmost(s) != nullptr;
            const Vec2 w = cam->ScreenToWorldPoint(s);
            const float at = alongX ? w.x : w.y;
            if (over && !inRun) runStart = at;
            // Side edges are walked from top to bottom, so world y falls along the run and the two
            // ends need sorting. A run ends at the first sample off the UI, so it can reach one
            // step too far.
            if (!over && inRun) runs.push_back({std::min(runStart, at), std::max(runStart, at)});
            inRun = over;
        }
        return runs;
    };
    const float in = 0.5f;
    out["ui"] = {{"left", edge({in, 0}, {in, size.y}, false)},
                 {"right", edge({size.x - in, 0}, {size.x - in, size.y}, false)},
                 {"top", edge({0, in}, {size.x, in}, true)},
                 {"bottom", edge({0, size.y - in}, {size.x, size.y - in}, true)}};
    return out;
}
