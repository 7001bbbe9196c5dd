#pragma once

// Adds every game component to the component registry, by the names templates use.
void RegisterGameComponents();
// The engine's components (drawing, rigs, UI, physics, audio) and the game's: all a template may name.
void RegisterAllComponents();
