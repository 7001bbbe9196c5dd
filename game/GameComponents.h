#pragma once

// Adds every game component to the component registry, by the names templates use.
void RegisterGameComponents();
