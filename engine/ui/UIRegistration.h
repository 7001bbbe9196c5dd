#pragma once

// Adds the UI components (RectTransform, Canvas, Image, Text, Button, Toggle, Slider, ScrollRect,
// CanvasGroup, RectMask2D) to the component registry.
void RegisterUIComponents();
