#include "game/flow/GameManager.h"

#include "engine/core/Fields.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/EventLog.h"
#include "engine/render/Camera.h"
#include "game/flow/ChangeSceneEffect.h"
#include "game/flow/SaveLoadSystem.h"

void GameManager::Serialize(Fields& f)
{
    f("changeSceneEffect", changeSceneEffect);
    f("noAds2ShowUI", noAds2ShowUI);
}

void GameManager::Awake()
{
    // A second manager (the boot scene loaded again) gives way to the first.
    for (auto* b : Engine::Get().behaviours())
        if (auto* other = dynamic_cast<GameManager*>(b); other && other != this && !other->gameObject().isDestroying()) {
            Destroy(&gameObject());
            return;
        }
    DontDestroyOnLoad(gameObject());
    // Trigger areas (switches, catch zones) never block a walker's path or a stroke.
    Physics2D::setQueriesHitTriggers(false);

    const Vec2 screen = Camera::screenSize();
    ratio = CamRatioFor(screen.x, screen.y);
    // The visible world is always 10.8 units wide; its height follows the screen.
    if (Camera* cam = Camera::main()) cam->orthographicSize = ratio * 9.6f;
    // The render resolution (1080 wide, height from the aspect) is fixed by the window layer; on the
    // desktop the game runs in a window rather than taking the whole screen.
    data = std::make_unique<UserData>(SaveLoadSystem::LoadAtStartup(&progressLost));
}

void GameManager::NoAdsAvailable()
{
    if (noAds2ShowUI) noAds2ShowUI->SetActive(true);
    EventLog::Emit("screen", {{"screen", "no_ads"}});
}
