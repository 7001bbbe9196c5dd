#pragma once

// Adds the drawing components (Camera, SpriteRenderer) to the component registry.
void RegisterRenderComponents();
