/*
 * Keeps one level going from load to its end. Awake gathers the ropes, people and balloons below
 * the level and introduces them to it, and Start finds the lowest ground, which the play-area test
 * needs. While the game is playing, each Update first takes out whoever has left the play area,
 * then looks for a level that has come to rest, then lets the bad side attack. An end is reached
 * by two routes: CheckEndGame loses at once or waits before a win, and the rest check loses a
 * level in which nothing is left to cut or tap.
 */
#include "game/flow/Level.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Fields.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/EventLog.h"
#include "engine/render/Camera.h"
#include "engine/routine/Time.h"
#include "game/core/Extension.h"
#include "game/core/GameSetting.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/rope/HintRope.h"
#include "game/rope/Rope.h"
#include "game/targets/Balloon.h"
#include "game/targets/Human.h"

namespace {
// A person is about this wide; the play area reaches this far past the sides of the screen.
constexpr float bodyWidth = 0.6f;
// How far below the top of the lowest ground a body must be to have fallen past it.
constexpr float belowGround = 1.2f;
// Rest is sampled this often; a body slower than this (m/s, degrees/s) is at rest.
constexpr float restSample = 0.1f;
constexpr float restSpeed = 0.05f;
constexpr float restSpin = 3.0f;

// Without a main camera the View keeps its default size. With one, the width follows from the
// screen's shape: an orthographicSize of 9.6 on a 1080 × 1920 screen gives a half width of 9.6 *
// 1080 / 1920 = 5.4.
Level::View view()
{
    Level::View v;
    if (Camera* cam = Camera::main()) {
        const Vec2 screen = Camera::screenSize();
        v.centre = cam->transform().position();
        v.halfHeight = cam->orthographicSize;
        if (screen.y > 0) v.halfWidth = cam->orthographicSize * screen.x / screen.y;
    }
    return v;
}
}  // namespace

void Level::Serialize(Fields& f) { f("tutorialCuts", tutorialCuts); }

void Level::Awake()
{
    for (Rope* r : gameObject().GetComponentsInChildren<Rope>()) ropes.push_back(r);
    for (Human* h : gameObject().GetComponentsInChildren<Human>()) humans.push_back(h);
    for (Balloon* b : gameObject().GetComponentsInChildren<Balloon>()) balloons.push_back(b);
    // Static, so a reference to the empty skin list stays valid after Awake returns.
    static const std::vector<std::shared_ptr<const SkeletonData>> noSkin;
    GamePlay* game = GamePlay::instance();
    GameManager* manager = GameManager::instance();
    const auto& skin = game && manager ? game->GetSkinSet(manager->userData().currentSkinSetId) : noSkin;
    for (auto& h : humans) h->SetLevel(this, skin);
    for (auto& r : ropes) r->SetLevel(this);
}

void Level::Start()
{
    // The top of the lowest ground: whoever falls well below it has fallen past every floor.
    GamePlay* game = GamePlay::instance();
    const int groundLM = game && game->gameSetting ? game->gameSetting->groundLM : 0;
    // The largest float stands for "no ground found yet", and the test after the loop relies on
    // it.
    lowestGround = std::numeric_limits<float>::max();
    for (BoxCollider2D* box : gameObject().GetComponentsInChildren<BoxCollider2D>()) {
        if (box->isTrigger() || !Extension::Contains(groundLM, box->gameObject().layer())) continue;
        const Transform& t = box->transform();
        const Vec2 scale = t.lossyScale();
        // The collider's offset and size are in local units, so the scale is applied before adding
        // the world position: a box at y = -5 with offset 0, height 2 and scale 1.5 has its top at
        // -5 + 1 * 1.5 = -3.5.
        const float top = t.position().y + (box->offset().y + box->size().y * 0.5f) * std::abs(scale.y);
        lowestGround = std::min(lowestGround, top);
    }
    // A level without ground uses the bottom edge of the view instead, so a body is out once it is
    // belowGround under that edge.
    if (lowestGround == std::numeric_limits<float>::max()) {
        const View v = view();
        lowestGround = v.centre.y - v.halfHeight;
    }
}

bool Level::inPlayArea(Vec2 p, float margin, bool top) const { return inArea(view(), p, margin, top); }

// The margin widens the sides and the top only; the lower limit is belowGround under the lowest
// ground. With ground at -3.5, a point is out below -4.7.
bool Level::inArea(const View& v, Vec2 p, float margin, bool top) const
{
    if (std::abs(p.x - v.centre.x) > v.halfWidth + margin) return false;
    if (p.y < lowestGround - belowGround) return false;
    return !top || p.y <= v.centre.y + v.halfHeight + margin;
}

void Level::checkPlayArea()
{
    const View v = view();
    // Indexed, so the loop holds even if a call made from it changes the list.
    for (std::size_t i = 0; i < humans.size(); ++i) {
        Human* h = humans[i].get();
        if (!h || h->isDed()) continue;
        Rigidbody2D* body = h->rb();
        if (body && !inArea(v, body->position(), bodyWidth) && h->gameObject().activeInHierarchy()) h->LeavePlay();
    }
    for (std::size_t i = 0; i < balloons.size(); ++i) {
        Balloon* b = balloons[i].get();
        if (!b || !b->isCatched() || b->explosed) continue;
        // Balloons are bounded from above too, while people are not: a person above the screen
        // stays in play.
        if (!inArea(v, b->transform().position(), bodyWidth, true)) b->Pop();
    }
}

// A rope that is not built yet does not count, nor does a balloon that holds nobody or has already
// exploded.
Level::LeftToDo Level::leftToDo() const
{
    LeftToDo left{0, 0};
    for (auto& r : ropes)
        if (Rope* rope = r.get(); rope && rope->isBuilt() && !rope->cutted()) ++left.ropes;
    for (auto& b : balloons)
        if (Balloon* balloon = b.get(); balloon && balloon->isCatched() && !balloon->explosed) ++left.balloons;
    return left;
}

bool Level::nothingLeftToDo() const
{
    const LeftToDo left = leftToDo();
    return left.ropes == 0 && left.balloons == 0;
}

const std::vector<Ref<Rigidbody2D>>& Level::levelBodies() const
{
    // The gathered list is reused until the structure counter moves, which spares a tree walk on
    // each rest sample. The start value of all ones makes the first call gather.
    if (bodiesGathered != GameObject::structureChanges()) {
        bodies.clear();
        for (Rigidbody2D* body : gameObject().GetComponentsInChildren<Rigidbody2D>(true)) bodies.emplace_back(body);
        bodiesGathered = GameObject::structureChanges();
    }
    return bodies;
}

bool Level::everyBodyAtRest() const
{
    const View v = view();
    // The cheap tests first: most bodies are asleep or slow, and the tree walk is paid only by a moving one.
    for (const Ref<Rigidbody2D>& ref : levelBodies()) {
        Rigidbody2D* body = ref.get();
        if (!body || body->bodyType() != RigidbodyType2D::Dynamic || !body->simulated() || body->IsSleeping()) continue;
        if (!(body->velocity().magnitude() > restSpeed || std::abs(body->angularVelocity()) > restSpin)) continue;
        // Whatever has left the play area no longer counts, however fast it falls.
        if (body->gameObject().activeInHierarchy() && inArea(v, body->position(), bodyWidth)) return false;
    }
    return true;
}

// Runs on samples restSample apart and times how long the level has been still. If the first still
// sample falls at 10.1 s, the report comes with the first sample at or after 13.1 s.
void Level::checkStuck()
{
    if (Time::timeAsDouble() < nextRestSample) return;
    nextRestSample = Time::timeAsDouble() + restSample;
    const LeftToDo left = leftToDo();
    // A cut or a pop starts the wait over, even when nothing visibly moves after it.
    if (left.ropes != restLeft.ropes || left.balloons != restLeft.balloons || !everyBodyAtRest()) {
        restLeft = left;
        restSince = -1;
        restTime = 0;
        return;
    }
    if (restSince < 0) restSince = Time::timeAsDouble();
    restTime = static_cast<float>(Time::timeAsDouble() - restSince);
    // restSince identifies one spell of rest, so each spell is reported once however long it
    // lasts.
    if (restTime < stuckSeconds || restReported == restSince) return;
    restReported = restSince;
    EventLog::Emit("at_rest", {{"waits", left.ropes ? "cut" : left.balloons ? "tap" : "nothing"}});
    // With a rope or balloon left the player can still act, so the rest is only reported and the
    // level goes on.
    if (left.ropes || left.balloons) return;
    // Nothing can change any more and the level has not ended: name who keeps it from being won.
    std::string who;
    for (auto& ref : humans) {
        const Human* h = ref.get();
        if (!h || h->isDed()) continue;
        // The reverse of what allGoodMenSafe asks of the living: a good person must be free and on
        // the ground, a bad one must not be free. A good person found ends the search; otherwise
        // the last bad one is named.
        if (h->goodSide ? !(h->isFree() && h->isGrounded()) : h->isFree()) {
            who = h->gameObject().name;
            if (h->goodSide) break;
        }
    }
    EventLog::Emit("death", {{"person", who}, {"cause", "stuck"}});
    if (GamePlay* game = GamePlay::instance()) game->Lose();
}

void Level::Update()
{
    GamePlay* game = GamePlay::instance();
    if (!game || !game->isPlaying()) return;
    checkPlayArea();
    // The steps before can end the level, so the state is asked again before going on.
    if (!game->isPlaying()) return;
    checkStuck();
    if (!game->isPlaying()) return;
    if (Time::timeAsDouble() <= scanTime) return;
    scanTime = Time::timeAsDouble() + 0.2f;
    for (std::size_t i = 0; i < humans.size(); ++i) {
        Human* h = humans[i].get();
        // Only the bad side starts fights, and only with someone free, on the ground, alive and
        // not already attacking.
        if (!h || h->goodSide || h->attacking() || h->isDed() || !h->isFree() || !h->isGrounded()) continue;
        if (Human* other = FindOtherSidePeople(*h)) h->Attack(other);
    }
}

void Level::AddRope(Rope* rope) { ropes.push_back(rope); }

void Level::ShowHint(HintRope& hintRope) { hintRope.SetHint(tutorialCuts); }

bool Level::anyGoodManDed() const
{
    for (auto& h : humans)
        if (h && h->goodSide && h->isDed()) return true;
    return false;
}

// Someone of the bad side blocks the win only while both free and alive. People whose reference is
// gone are skipped.
bool Level::allGoodMenSafe() const
{
    for (auto& ref : humans) {
        const Human* h = ref.get();
        if (!h) continue;
        if (h->goodSide) {
            if (!h->isFree() || h->isDed() || !h->isGrounded()) return false;
        } else if (h->isFree() && !h->isDed()) {
            return false;
        }
    }
    return true;
}

Human* Level::FindOtherSidePeople(const Human& finder) const
{
    float best = std::numeric_limits<float>::max();
    Human* result = nullptr;
    const Vec2 from = finder.transform().position();
    for (auto& ref : humans) {
        Human* h = ref.get();
        if (!h || h->goodSide == finder.goodSide || !h->isFree() || !h->isGrounded()) continue;
        const float d = Vec2::Distance(from, h->transform().position());
        if (d < best) {
            best = d;
            result = h;
        }
    }
    return result;
}

// A loss takes effect at once, a win only after the wait. waitWinTime above 0 means a wait is
// running, so a report at 0.6 s into it moves the decision to about 1.6 s instead of starting a
// second routine.
void Level::CheckEndGame()
{
    if (anyGoodManDed()) {
        if (GamePlay* game = GamePlay::instance()) game->Lose();
        return;
    }
    if (waitWinTime > 0) waitWinTime = 1;  // a new report restarts the quiet second
    else StartRoutine(waitWin(1));
}

Routine Level::waitWin(float waitTime)
{
    waitWinTime = waitTime;
    while (waitWinTime > 0) {
        waitWinTime -= Time::deltaTime();
        co_await NextFrame{};
    }
    // Safety is judged only now, since things may have changed during the wait. If it fails
    // nothing happens, and the next report can start a new wait.
    if (allGoodMenSafe()) win();
}

void Level::win()
{
    if (GamePlay* game = GamePlay::instance()) game->Victory();
}
