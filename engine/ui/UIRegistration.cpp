/*
 * Ties each UI component type to the string it is registered under. Templates name components by
 * that string, so a class can be renamed in C++ as long as its string stays the same.
 */
#include "engine/ui/UIRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

void RegisterUIComponents()
{
    ComponentRegistry::Add<RectTransform>("RectTransform");
    ComponentRegistry::Add<Canvas>("Canvas");
    ComponentRegistry::Add<Image>("Image");
    ComponentRegistry::Add<Text>("Text");
    ComponentRegistry::Add<Button>("Button");
    ComponentRegistry::Add<Toggle>("Toggle");
    ComponentRegistry::Add<Slider>("Slider");
    ComponentRegistry::Add<ScrollRect>("ScrollRect");
    ComponentRegistry::Add<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Add<RectMask2D>("RectMask2D");
}
