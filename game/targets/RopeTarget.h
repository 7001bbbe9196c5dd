#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Rigidbody2D.h"

class AudioClip;
class Collider2D;
class ParticleSystem;
class Rope;

// Base of everything a rope can hold: keeps its ropes, finds out whether it is still held by an
// anchor, tracks whether it stands on the ground, and turns contacts into game events.
class RopeTarget : public Behaviour {
public:
    std::vector<std::shared_ptr<const AudioClip>> contactClips;
    bool isAnchor = false;
    std::vector<Ref<Rope>> connectedRopes;
    Ref<Collider2D> col;

    void Serialize(Fields& f) override;

    bool isFree() const { return freeFlag; }
    bool isGrounded() const { return groundedFlag; }
    // Asked every step by people and the level: the kept body inline, the lookup out of line.
    Rigidbody2D* rb()
    {
        if (Rigidbody2D* body = _rb.get()) return body;
        return findRb();
    }
    Ref<ParticleSystem> groudPS;

    void AddRope(Rope* rope);
    void RemoveRope(Rope* rope);
    // Frees the whole group of targets joined to this one by uncut ropes when none is anchored.
    void CheckFree();
    bool IsFree(std::vector<Ref<Rope>>& checkedRopes);

    virtual void Hang() { groundedFlag = false; }
    virtual void Free() { freeFlag = true; }
    virtual void BeingCatched() { freeFlag = false; }
    virtual void Grounded(bool value) { groundedFlag = value; }
    virtual void GetPocked(Collider2D& /*trap*/) {}

    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnCollisionExit2D(const Collision2D& collision) override;
    void OnTriggerEnter2D(Collider2D& other) override;

protected:
    virtual void onContactBegin(const Collision2D& collision);
    virtual void Nhun(float /*force*/) {}
    virtual void Ungrounded() {}
    bool Anchored() const;
    void playCollidePS(const Collision2D& collision);

    bool freeFlag = false;
    bool groundedFlag = false;

private:
    Ref<Rigidbody2D> _rb;
    Rigidbody2D* findRb();
};
