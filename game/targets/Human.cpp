#include "game/targets/Human.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/EventLog.h"
#include "engine/render/SkeletonAnimation.h"
#include "engine/routine/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/AnimPool.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/rope/Rope.h"
#include "game/targets/JellyEffect.h"
#include "game/targets/Obstacle.h"

void Human::Serialize(Fields& f)
{
    RopeTarget::Serialize(f);
    f("startFree", startFree);
    f("goodSide", goodSide);
    f("skeleton", skeleton);
    f("jellyEffect", jellyEffect);
}

Level* Human::level() const { return owner.get(); }

void Human::SetLevel(Level* l, const std::vector<std::shared_ptr<const SkeletonData>>& skeletonDAs)
{
    owner = l;
    const std::size_t side = goodSide ? 1 : 0;
    if (skeleton && side < skeletonDAs.size() && skeletonDAs[side]) skeleton->setSkeletonData(skeletonDAs[side]);
}

void Human::play(const char* animation, bool loop)
{
    if (skeleton) skeleton->SetAnimation(0, animation, loop);
}

void Human::checkEnd()
{
    if (Level* l = owner.get()) l->CheckEndGame();
}

void Human::Start()
{
    // A low centre of mass helps the balance torque keep the person upright.
    if (Rigidbody2D* body = rb()) body->setCenterOfMass({0, -0.25f});
    Hang();
    if (startFree) Free();
}

void Human::FixedUpdate()
{
    Rigidbody2D* body = rb();
    if (!body) return;
    angleVel = -body->rotation();
    body->AddTorque(angleVel * balaceForce * Time::fixedDeltaTime());
    slideOffHead(*body);
}

void Human::slideOffHead(Rigidbody2D& body)
{
    // Two people dropped together land one on the other's head, and the balance torque keeps the
    // top one standing there for good: never on the ground, he would hold the level open forever.
    GamePlay* game = GamePlay::instance();
    Collider2D* below = nullptr;
    if (freeFlag && !groundedFlag && !dead && game && game->gameSetting && body.velocity().magnitude() < 0.1f) {
        const Vec2 feet = body.position() + Vec2{0, -0.75f};
        for (Collider2D* c : Physics2D::OverlapPointAll(feet, game->gameSetting->humanLM))
            if (c != col.get() && c->gameObject().GetComponent<Human>()) below = c;
    }
    if (!below) {
        restingOnHead = 0;
        return;
    }
    restingOnHead += Time::fixedDeltaTime();
    if (restingOnHead < 0.3f) return;
    restingOnHead = 0;
    const float dir = body.position().x >= below->transform().position().x ? 1.0f : -1.0f;
    body.setVelocity({dir * 1.5f, 1.0f});
}

void Human::Hang()
{
    groundedFlag = false;
    balaceForce = 5;
}

void Human::Free()
{
    const bool wasGrounded = groundedFlag;
    freeFlag = true;
    if (wasGrounded) {
        play("idle");
        checkEnd();
    } else {
        balaceForce = 20;
        play("fall");
    }
}

void Human::Grounded(bool value)
{
    const bool wasFree = freeFlag;
    groundedFlag = value;
    balaceForce = 30;
    if (!wasFree) return;
    if (Rigidbody2D* body = rb()) {
        body->setRotation(0);
        body->setVelocity({0, 0});
        body->setAngularVelocity(0);
    }
    const Ref<Human> self(this);
    checkEnd();
    if (self && !isAttacking) play("idle");
}

void Human::Nhun(float force)
{
    if (JellyEffect* jelly = jellyEffect.get()) jelly->AddForce(force);
}

void Human::Ungrounded()
{
    GamePlay* game = GamePlay::instance();
    Rigidbody2D* body = rb();
    if (!game || !game->gameSetting || !body) return;
    if (!Physics2D::Raycast(body->position(), {0, -1}, 1.2f, game->gameSetting->groundLM)) Grounded(false);
}

void Human::stopWalkSound()
{
    if (AudioSource* as = walkAS.get()) as->Stop();
    walkAS.reset();
}

void Human::GetPocked(Collider2D& col)
{
    if (dead && !gameObject().activeSelf()) return;
    const Ref<Human> self(this);
    die(col.gameObject().GetComponent<Obstacle>() ? "obstacle" : "trap");
    if (!self) return;
    GamePlay* game = GamePlay::instance();
    if (SoundManager* sound = SoundManager::instance(); sound && game && game->gameSetting)
        sound->PlayRndSfx(game->gameSetting->hits);
    if (game && game->hitPool) {
        if (SkeletonAnimation* hit = game->hitPool->GetEntity()) {
            hit->transform().setPosition(transform().position());
            hit->gameObject().SetActive(true);
            hit->SetAnimation(0, "animation", false);
        }
    }
    checkEnd();
}

void Human::LeavePlay()
{
    if (dead) return;
    const Ref<Human> self(this);
    die("out");
    if (self) checkEnd();
}

void Human::die(const char* cause)
{
    const Ref<Human> self(this);
    // Every rope goes, in list order, each cut at this person's end.
    while (self && !connectedRopes.empty()) {
        Rope* r = connectedRopes.front().get();
        if (!r || r->cutted()) {
            connectedRopes.erase(connectedRopes.begin());
            continue;
        }
        r->Cut(this);
    }
    if (!self) return;
    markDead(cause);
    gameObject().SetActive(false);
    stopWalkSound();
}

void Human::markDead(const char* cause)
{
    // A blocked attacker is already out of the game: a trap or a weight that takes it later
    // removes it from view, but it dies once.
    if (dead) return;
    dead = true;
    EventLog::Emit("death", {{"person", gameObject().name}, {"cause", cause}});
}

bool Human::wayBlocked(Vec2 position, float dir, int mask)
{
    // The box reaches 0.4 either side of the person and sweeps 0.2 ahead. Only its front half
    // counts: what lies behind the person, such as the ledge it has just stepped off, is not in its way.
    // Its bottom stays 0.1 clear of the feet: pressed into the ground by someone landing on his head,
    // a walker must not take his own floor for a wall.
    return Physics2D::BoxCast(position + Vec2{dir * 0.2f, 0.05f}, {0.4f, 1.1f}, 0, {dir, 0}, 0.2f, mask).has_value();
}

void Human::Attack(Human* otherSide)
{
    // The scan sees an arrived attacker as idle again; sending it once more would restart the run
    // and its walking sound under the fight cloud every scan until the loss.
    if (!otherSide || fighting) return;
    isAttacking = true;
    play("run");
    EventLog::Emit("attack", {{"attacker", gameObject().name}, {"target", otherSide->gameObject().name}});
    StartRoutine(attack(otherSide));
}

Routine Human::attack(Ref<Human> target)
{
    GamePlay* game = GamePlay::instance();
    if (SoundManager* sound = SoundManager::instance(); sound && game && game->gameSetting) {
        walkAS = sound->PlayRndSfx(game->gameSetting->walks);
        if (AudioSource* as = walkAS.get()) as->setLoop(true);
    }
    if (!target) co_return;
    const float dir = target->transform().position().x >= transform().position().x ? 1.0f : -1.0f;
    transform().setLocalScale({-dir, 1});
    float dist = Vec2::Distance(transform().position(), target->transform().position());
    float v = 3;
    while (dist > 0.5f && v > 0) {
        game = GamePlay::instance();
        Rigidbody2D* body = rb();
        if (!body || !game || !game->gameSetting) co_return;
        if (!isFree()) {
            // Caught on the way (a hook, a balloon): held by a rope, it no longer runs at anyone.
            // Freed again, the level may send it once more.
            isAttacking = false;
            stopWalkSound();
            play("idle");
            co_return;
        }
        if (wayBlocked(body->position(), dir, game->gameSetting->rayBlockLM)) {
            v = 0;
            body->setVelocity({0, 0});
            markDead("blocked");
            play("idle");
            const Ref<Human> self(this);
            checkEnd();
            if (!self) co_return;
            stopWalkSound();
            if (SoundManager* sound = SoundManager::instance()) sound->PlaySfx(game->gameSetting->stuck, 0, 0.8f, false);
            co_return;
        }
        body->setVelocity({dir * v, body->velocity().y});
        if (!target) co_return;
        dist = Vec2::Distance(transform().position(), target->transform().position());
        co_await NextFrame{};
        if (!target) co_return;
    }
    stopWalkSound();
    if (Rigidbody2D* body = rb()) body->setVelocity({0, 0});
    isAttacking = false;
    fighting = true;
    if (Human* t = target.get()) t->Defense();
    if (GamePlay* g = GamePlay::instance()) g->Fight(transform().position() + Vec2{0, 0.5f});
    for (float timer = 0.5f; timer > 0; co_await NextFrame{}) timer -= Time::deltaTime();
    if (GamePlay* g = GamePlay::instance()) g->Lose();
}
