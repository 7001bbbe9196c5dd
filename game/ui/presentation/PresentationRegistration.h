#pragma once

// Adds the appear, close, looping and joystick components to the component registry.
void RegisterPresentationComponents();
