/*
 * Initialises the bridge service, if there is one, before it asks the engine for the configured
 * scene.
 */
#include "game/flow/BootSceneLoader.h"

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "game/services/BridgeController.h"

void BootSceneLoader::Serialize(Fields& f) { f("gameScene", gameScene); }

void BootSceneLoader::Start()
{
    if (QUOX::BridgeController* bridge = QUOX::BridgeController::instance()) bridge->Init();
    Engine::Get().LoadScene(gameScene);
}
