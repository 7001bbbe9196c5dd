/*
 * Each frame until its first find, scans a circle for a collider on the person layers and joins
 * that person's RopeTarget to this catcher with a rope taken from GamePlay. A cheap box test over
 * a kept collider list comes first, and the physics query runs only when that passes. Start must
 * have read humanLM from the game settings by then, since both tests filter by it.
 */
#include "game/targets/RopeCatch.h"

#include "engine/core/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/EventLog.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/rope/Rope.h"

void RopeCatch::Serialize(Fields& f)
{
    RopeTarget::Serialize(f);
    f("checkRadius", checkRadius);
    f("ropeLength", ropeLength);
    f("centerScan", centerScan);
    f("circle", circle);
}

Rope* RopeCatch::rope() const { return madeRope.get(); }

void RopeCatch::Start() { startUp(); }

void RopeCatch::startUp()
{
    if (GamePlay* game = GamePlay::instance(); game && game->gameSetting) humanLM = game->gameSetting->humanLM;
}

void RopeCatch::Update()
{
    if (catched) return;
    const Vec2 centre = centerScan ? centerScan->position() : transform().position();
    if (!anyoneNear(centre)) return;
    Collider2D* found = Physics2D::OverlapCircle(centre, checkRadius, humanLM);
    if (!found) return;
    humanCol = found;
    // Set before catchPeople, whose early returns leave it set: one find ends the scan, with or
    // without a rope.
    catched = true;
    if (circle) circle->SetActive(false);
    catchPeople();
}

bool RopeCatch::anyoneNear(Vec2 centre)
{
    // The list is fetched again only when the world's change counter differs from the kept one;
    // peopleAt starts at the largest 64-bit value, so the first call fetches.
    if (peopleAt != Physics2D::colliderListChanges()) {
        people = Physics2D::CollidersOnLayers(humanLM);
        peopleAt = Physics2D::colliderListChanges();
    }
    return Physics2D::AnyMayOverlapCircle(people, centre, checkRadius);
}

void RopeCatch::catchPeople()
{
    GamePlay* game = GamePlay::instance();
    Collider2D* person = humanCol.get();
    if (!game || !person) return;
    RopeTarget* tail = person->gameObject().GetComponent<RopeTarget>();
    Rope* r = game->GetRope();
    if (!r || !tail) return;
    madeRope = r;
    r->SetLevel(game->playingLevel());
    r->Connect(this, tail, ropeLength);
    EventLog::Emit("caught", {{"catcher", gameObject().name}, {"person", tail->gameObject().name}});
    if (SoundManager* sound = SoundManager::instance(); sound && game->gameSetting)
        sound->PlaySfx(game->gameSetting->catchRope, 0, 0.8f, false);
}
