#pragma once

// Adds the advert and analytics components to the component registry.
void RegisterServiceComponents();
