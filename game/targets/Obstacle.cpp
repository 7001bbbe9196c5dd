#include "game/targets/Obstacle.h"

#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/audio/SoundManager.h"
#include "game/core/Extension.h"
#include "game/core/GameSetting.h"
#include "game/flow/GamePlay.h"
#include "game/rope/Rope.h"
#include "game/targets/Human.h"

void Obstacle::onContactBegin(const Collision2D& c)
{
    for (const auto& point : c.contacts) {
        if (point.normalImpulse <= 1) continue;
        if (SoundManager* sound = SoundManager::instance())
            sound->PlayRndSfx(0, 0.5f * c.contacts[0].normalImpulse, contactClips);
        if (isGrounded()) return;
        GamePlay* game = GamePlay::instance();
        // The weight's own collider names it as the cause; one whose template names none is still
        // known by the collider the person hit.
        Collider2D* own = col ? col.get() : c.otherCollider;
        if (game && game->gameSetting && c.gameObject && Extension::Contains(game->gameSetting->humanLM, c.gameObject->layer()))
            if (Human* person = c.gameObject->GetComponent<Human>(); person && own) person->GetPocked(*own);
        return;
    }
}

void Obstacle::OnCollisionStay2D(const Collision2D& c)
{
    if (!isFree()) return;
    GamePlay* game = GamePlay::instance();
    if (game && game->gameSetting && c.gameObject && Extension::Contains(game->gameSetting->groundLM, c.gameObject->layer()) &&
        !isGrounded())
        Grounded(true);
    if (Rigidbody2D* body = rb(); body && body->velocity().magnitude() < 0.01f) Destroy(this);
}

void Obstacle::Grounded(bool value)
{
    groundedFlag = value;
    // A landed weight is ground itself: people standing on it count as grounded.
    for (auto& r : connectedRopes)
        if (Rope* rope = r.get(); rope && col) rope->IgnoreCollision(*col);
    if (GamePlay* game = GamePlay::instance(); game && game->gameSetting) gameObject().setLayer(game->gameSetting->groundLayer);
}
