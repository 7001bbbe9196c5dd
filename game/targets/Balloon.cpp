/*
 * Turns a passive trigger into a solid, rising body when it catches a person, and ends it with a
 * single pop. After the catch, a tap or a trap leads to Pop, which cuts the rope, destroys the
 * object and starts the sound and the burst.
 */
#include "game/targets/Balloon.h"

#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/EventLog.h"
#include "engine/render/ParticleSystem.h"
#include "game/audio/SoundManager.h"
#include "game/core/EffectPool.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/rope/Rope.h"

void Balloon::startUp()
{
    RopeCatch::startUp();
    // It catches by the scan, touching nothing until then.
    if (col) col->setIsTrigger(true);
}

void Balloon::catchPeople()
{
    RopeCatch::catchPeople();
    if (Rigidbody2D* body = rb()) {
        body->setBodyType(RigidbodyType2D::Dynamic);
        body->setMass(2.4f);
        body->setLinearDrag(2);
        // The negative scale turns gravity into lift, while the drag above keeps the climb from
        // accelerating without end.
        body->setGravityScale(-1);
    }
    if (col) col->setIsTrigger(false);
}

void Balloon::GetPocked(Collider2D& trap)
{
    if (trap.gameObject().tag != "Limitter") Pop();
}

void Balloon::OnMouseDown() { Pop(); }

void Balloon::Pop()
{
    // Taps before the catch do nothing, and a tap and a trap arriving together pop it once.
    if (!catched || explosed) return;
    explosed = true;
    if (Rope* r = rope()) r->Cut();
    const Vec2 at = transform().position();
    EventLog::Emit("pop", {{"balloon", gameObject().name}});
    Destroy(&gameObject());
    GamePlay* game = GamePlay::instance();
    if (SoundManager* sound = SoundManager::instance(); sound && game && game->gameSetting)
        sound->PlaySfx(game->gameSetting->balloon, 0, 0.8f, false);
    if (game && game->balloonPopPool) {
        if (ParticleSystem* ps = game->balloonPopPool->GetEntity()) {
            // The burst is a pooled object of its own, placed 0.75 above where the balloon was.
            ps->transform().setPosition(at + Vec2{0, 0.75f});
            ps->gameObject().SetActive(true);
            ps->Play();
        }
    }
}
