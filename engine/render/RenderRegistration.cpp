/*
 * Ties the text names of the four drawing components to their C++ types in the component registry,
 * once RegisterRenderComponents is called.
 */
#include "engine/render/RenderRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

void RegisterRenderComponents()
{
    ComponentRegistry::Add<Camera>("Camera");
    ComponentRegistry::Add<SpriteRenderer>("SpriteRenderer");
    ComponentRegistry::Add<LineRenderer>("LineRenderer");
    ComponentRegistry::Add<ParticleSystem>("ParticleSystem");
}
