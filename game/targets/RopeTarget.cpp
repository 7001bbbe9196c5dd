/*
 * Turns physics contacts into trap hits, landings and hanging, and decides when a group of roped
 * targets falls free. Targets and ropes form a graph: IsFree walks from each rope to the target at
 * its other end until it meets an anchored one or runs out of ropes, and CheckFree then frees the
 * group it visited. Subclasses react through virtual calls that may destroy the object, so the
 * ground handlers check a Ref to themselves before going on.
 */
#include "game/targets/RopeTarget.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/EventLog.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/SoundManager.h"
#include "game/core/EffectPool.h"
#include "game/core/Extension.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/rope/Rope.h"

void RopeTarget::Serialize(Fields& f)
{
    f("contactClips", contactClips);
    f("isAnchor", isAnchor);
    f("col", col);
}

// Reached from rb() whenever the kept reference is empty, so a body added after the first request
// is still found.
Rigidbody2D* RopeTarget::findRb()
{
    _rb = GetComponent<Rigidbody2D>();
    return _rb.get();
}

void RopeTarget::AddRope(Rope* rope)
{
    for (auto& r : connectedRopes)
        if (r.get() == rope) return;
    connectedRopes.push_back(rope);
}

void RopeTarget::RemoveRope(Rope* rope)
{
    // References whose rope no longer exists go out in the same pass, so they do not pile up.
    std::erase_if(connectedRopes, [rope](const Ref<Rope>& r) { return r.get() == rope || !r; });
}

bool RopeTarget::Anchored() const
{
    for (auto& r : connectedRopes)
        if (Rope* rope = r.get(); rope && rope->head && rope->head->isAnchor) return true;
    return false;
}

// Depth-first walk; `checked` holds the ropes already followed, so a loop of ropes ends. Say
// anchor A heads a rope to B, and a second rope joins B to C. Asked of C, the walk crosses to B,
// finds B anchored and returns false. With A's rope gone from B's list, B has no unchecked rope
// left and both are free.
bool RopeTarget::IsFree(std::vector<Ref<Rope>>& checked)
{
    if (Anchored()) return false;
    // Index loop: the list does not change during the walk, but copies guard against that anyway.
    const auto ropes = connectedRopes;
    for (auto& r : ropes) {
        Rope* rope = r.get();
        if (!rope) continue;
        if (std::find(checked.begin(), checked.end(), r) != checked.end()) continue;
        checked.push_back(r);
        RopeTarget* other = rope->GetOtherTarget(this);
        if (other && !other->IsFree(checked)) return false;
    }
    return true;
}

void RopeTarget::CheckFree()
{
    std::vector<Ref<Rope>> checked;
    if (!IsFree(checked)) return;
    // Every member of the group is freed (some more than once); each is reported once.
    std::vector<Ref<RopeTarget>> members{this};
    // After a successful walk `checked` holds the group's ropes. Members are gathered before
    // anything is freed, so the list does not depend on what freeing does to the ropes' ends.
    for (auto& r : checked)
        if (Rope* rope = r.get())
            for (RopeTarget* t : {rope->head.get(), rope->tail.get()})
                if (t && std::find(members.begin(), members.end(), Ref<RopeTarget>(t)) == members.end()) members.push_back(t);
    // A target with no ropes left has an empty `checked`, so this direct call is what frees it.
    Free();
    for (auto& r : checked)
        if (Rope* rope = r.get()) rope->Free();
    for (auto& m : members)
        if (m) EventLog::Emit("free", {{"target", m->gameObject().name}});
}

void RopeTarget::OnCollisionEnter2D(const Collision2D& collision) { onContactBegin(collision); }

void RopeTarget::onContactBegin(const Collision2D& c)
{
    GamePlay* game = GamePlay::instance();
    if (!game || !game->gameSetting || !c.gameObject) return;
    const GameSetting& s = *game->gameSetting;
    const int layer = c.gameObject->layer();
    // Traps come first and end the contact: a layer in both masks counts as a trap and never as a
    // landing.
    if (Extension::Contains(s.trapLM, layer)) {
        if (c.collider) GetPocked(*c.collider);
        return;
    }
    if (!Extension::Contains(s.groundLM, layer)) return;
    const Ref<RopeTarget> self(this);
    playCollidePS(c);
    Nhun(c.relativeVelocity.y);
    if (!self) return;
    if (freeFlag) {
        // A free body that lands lets go of whatever rope is still tied to it.
        const auto ropes = connectedRopes;
        // The loop runs over a copy, so connectedRopes may shrink while its ropes are released.
        for (auto& r : ropes)
            if (Rope* rope = r.get()) rope->Release();
        if (!self) return;
    }
    Grounded(true);
    if (self) EventLog::Emit("grounded", {{"target", gameObject().name}});
}

void RopeTarget::playCollidePS(const Collision2D& c)
{
    if (c.contacts.empty() || c.contacts[0].normalImpulse < 3) return;
    GamePlay* game = GamePlay::instance();
    if (game && game->groundHitPool) {
        if (ParticleSystem* ps = game->groundHitPool->GetEntity()) {
            groudPS = ps;
            ps->transform().setPosition(c.contacts[0].point);
            ps->gameObject().SetActive(true);
            ps->Play();
        }
    }
    if (SoundManager* sound = SoundManager::instance()) {
        if (game && game->gameSetting) sound->PlaySfx(game->gameSetting->drop, 0, 0.8f, false);
        sound->Vibrate(20);
    }
}

void RopeTarget::OnCollisionExit2D(const Collision2D& c)
{
    GamePlay* game = GamePlay::instance();
    if (!game || !game->gameSetting || !c.gameObject) return;
    if (!Extension::Contains(game->gameSetting->groundLM, c.gameObject->layer())) return;
    const Ref<RopeTarget> self(this);
    Ungrounded();
    // A target still held goes back to hanging, which in the base version clears groundedFlag; a
    // free one gets only Ungrounded.
    if (self && !freeFlag) Hang();
}

void RopeTarget::OnTriggerEnter2D(Collider2D& other)
{
    GamePlay* game = GamePlay::instance();
    if (!game || !game->gameSetting) return;
    if (Extension::Contains(game->gameSetting->trapLM, other.gameObject().layer())) GetPocked(other);
}
