#include "game/flow/BootSceneLoader.h"

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"

void BootSceneLoader::Serialize(Fields& f) { f("gameScene", gameScene); }

void BootSceneLoader::Start() { Engine::Get().LoadScene(gameScene); }
