/*
 * Enters each component type in the registry together with a string that equals its class name.
 * Type and string are tied together only by these lines, so renaming a class leaves its string as
 * it was until it is edited here too.
 */
#include "game/ui/presentation/PresentationRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "game/ui/presentation/Ambient.h"
#include "game/ui/presentation/ClosePanel.h"
#include "game/ui/presentation/LoopAnim.h"
#include "game/ui/presentation/SaveNotice.h"
#include "game/ui/presentation/StandIn.h"
#include "game/ui/presentation/SwipePrompt.h"
#include "game/ui/presentation/ObjectAppear.h"
#include "game/ui/presentation/OverlayPanel.h"
#include "game/ui/presentation/UIAppear.h"
#include "game/ui/presentation/VJoystick.h"

void RegisterPresentationComponents()
{
    // The type is a template argument, so a new component needs its header included above as well
    // as a line here.
    ComponentRegistry::Add<UIAppear>("UIAppear");
    ComponentRegistry::Add<ObjectAppear>("ObjectAppear");
    ComponentRegistry::Add<ClosePanel>("ClosePanel");
    ComponentRegistry::Add<ClosePanelBtn>("ClosePanelBtn");
    ComponentRegistry::Add<OpenPanelBtn>("OpenPanelBtn");
    ComponentRegistry::Add<OverlayPanel>("OverlayPanel");
    ComponentRegistry::Add<LoopAnim>("LoopAnim");
    ComponentRegistry::Add<RotateUI>("RotateUI");
    ComponentRegistry::Add<ScrollTex>("ScrollTex");
    ComponentRegistry::Add<Sway>("Sway");
    ComponentRegistry::Add<SwipePrompt>("SwipePrompt");
    ComponentRegistry::Add<SaveNotice>("SaveNotice");
    ComponentRegistry::Add<StandIn>("StandIn");
    ComponentRegistry::Add<HideUI>("HideUI");
    ComponentRegistry::Add<VideoQc>("VideoQc");
    ComponentRegistry::Add<VJoystick>("VJoystick");
}
