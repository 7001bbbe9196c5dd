#pragma once
#include <memory>
#include <vector>

#include "game/targets/RopeTarget.h"

class AudioSource;
class JellyEffect;
class Level;
class Rigidbody2D;
class SkeletonAnimation;
class SkeletonData;

// A person of the good or the bad side: balances upright, lands, dies on traps and falling
// weights, and on the bad side walks to the nearest good person to start the fight that loses.
class Human : public RopeTarget {
public:
    bool startFree = false;
    bool goodSide = true;
    Ref<SkeletonAnimation> skeleton;
    Ref<JellyEffect> jellyEffect;
    float angleVel = 0;
    float balaceForce = 0;
    bool defense = false;

    void Serialize(Fields& f) override;
    void Start() override;
    void FixedUpdate() override;

    bool isDed() const { return dead; }
    bool attacking() const { return isAttacking; }
    Level* level() const;

    void SetLevel(Level* level, const std::vector<std::shared_ptr<const SkeletonData>>& skeletonDAs);
    void Attack(Human* otherSide);
    void Defense() { defense = true; }

    void Hang() override;
    void Free() override;
    void Grounded(bool value) override;
    void GetPocked(Collider2D& col) override;
    // The person has left the play area: out of the game, as if dead, without a hit.
    void LeavePlay();

protected:
    void Nhun(float force) override;
    void Ungrounded() override;

private:
    Routine attack(Ref<Human> target);
    void play(const char* animation, bool loop = true);
    void stopWalkSound();
    void checkEnd();
    void die(const char* cause);
    // Out of the game, with its one death event.
    void markDead(const char* cause);
    // Whether something stands in the attack walk's way just ahead.
    static bool wayBlocked(Vec2 position, float dir, int mask);
    // A free person come to rest on another's head is pushed off it.
    void slideOffHead(Rigidbody2D& body);

    Ref<Level> owner;
    Ref<AudioSource> walkAS;
    bool dead = false;
    bool isAttacking = false;
    // Arrived at its target: the fight is on and the level is being lost; it runs at nobody again.
    bool fighting = false;
    float restingOnHead = 0;  // seconds at rest on another person
};
