/*
 * Fills the component registry, so that templates can name components by string.
 * RegisterGameComponents adds the game's own types, partly with direct Add calls and partly
 * through the group functions it calls at its end. RegisterAllComponents runs the engine's groups
 * first and that function last, which makes it the one call that covers both sides. The strings
 * are what templates refer to, so changing one means changing the templates that use it.
 */
#include "game/GameComponents.h"

#include "engine/audio/Audio.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/SkeletonAnimation.h"
#include "engine/ui/UIRegistration.h"
#include "game/flow/ChangeSceneEffect.h"
#include "game/flow/FlowButtons.h"
#include "game/flow/GameManager.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/rope/Cutter.h"
#include "game/rope/HintRope.h"
#include "game/rope/Rope.h"
#include "game/rope/RopeJoint.h"
#include "game/core/EffectPool.h"
#include "game/targets/RopeTarget.h"
#include "game/ui/presentation/AutoDestroy.h"
#include "game/ui/presentation/PresentationRegistration.h"
#include "game/core/AnimPool.h"
#include "game/targets/Balloon.h"
#include "game/targets/Hazards.h"
#include "game/targets/Human.h"
#include "game/targets/JellyEffect.h"
#include "game/targets/Obstacle.h"
#include "game/targets/RopeCatch.h"
#include "game/audio/SoundManager.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/results/ClaimSkin.h"
#include "game/ui/results/LevelText.h"
#include "game/ui/results/LoseUI.h"
#include "game/ui/results/ScrollUI.h"
#include "game/ui/results/ShopUI.h"
#include "game/ui/results/SkinOfferUI.h"
#include "game/ui/results/SkinProcessUI.h"
#include "game/ui/results/WinParticles.h"
#include "game/ui/results/VictoryUI.h"

// Covers the game's types only. A template that also names Image or Text needs
// RegisterAllComponents, which already calls this function, so calling both would add each name
// here twice.
void RegisterGameComponents()
{
    ComponentRegistry::Add<GameManager>("GameManager");
    ComponentRegistry::Add<GamePlay>("GamePlay");
    ComponentRegistry::Add<ChangeSceneEffect>("ChangeSceneEffect");
    ComponentRegistry::Add<Level>("Level");
    ComponentRegistry::Add<PlayBtn>("PlayBtn");
    ComponentRegistry::Add<ReplayBtn>("ReplayBtn");
    ComponentRegistry::Add<HomeBtn>("HomeBtn");
    ComponentRegistry::Add<SkipBtn>("SkipBtn");
    ComponentRegistry::Add<HintBtn>("HintBtn");
    ComponentRegistry::Add<RestartLevelsBtn>("RestartLevelsBtn");
    ComponentRegistry::Add<HidePanelBtn>("HidePanelBtn");
    ComponentRegistry::Add<Rope>("Rope");
    ComponentRegistry::Add<RopeJoint>("RopeJoint");
    ComponentRegistry::Add<RopeTarget>("RopeTarget");
    ComponentRegistry::Add<EffectPool>("EffectPool");
    ComponentRegistry::Add<AnimPool>("AnimPool");
    ComponentRegistry::Add<AutoDestroy>("AutoDestroy");
    ComponentRegistry::Add<Human>("Human");
    ComponentRegistry::Add<JellyEffect>("JellyEffect");
    ComponentRegistry::Add<Obstacle>("Obstacle");
    ComponentRegistry::Add<RopeCatch>("RopeCatch");
    ComponentRegistry::Add<Balloon>("Balloon");
    ComponentRegistry::Add<Spike>("Spike");
    ComponentRegistry::Add<TrapTrigger>("TrapTrigger");
    ComponentRegistry::Add<ScrollDoor>("ScrollDoor");
    ComponentRegistry::Add<Cutter>("Cutter");
    ComponentRegistry::Add<HintRope>("HintRope");
    ComponentRegistry::Add<VictoryUI>("VictoryUI");
    ComponentRegistry::Add<LoseUI>("LoseUI");
    ComponentRegistry::Add<LevelText>("LevelText");
    ComponentRegistry::Add<SkinProcessUI>("SkinProcessUI");
    ComponentRegistry::Add<WinParticles>("WinParticles");
    ComponentRegistry::Add<ShopUI>("ShopUI");
    ComponentRegistry::Add<SkinSetUI>("SkinSetUI");
    ComponentRegistry::Add<ScrollUI>("ScrollUI");
    ComponentRegistry::Add<ScrollDot>("ScrollDot");
    ComponentRegistry::Add<SkinOfferUI>("SkinOfferUI");
    ComponentRegistry::Add<SkinOfferBtn>("SkinOfferBtn");
    ComponentRegistry::Add<ClaimSkin>("ClaimSkin");
    // These groups add further types, so the list above is not the whole set: SoundManager and the
    // settings controls, for instance, come in through RegisterGameAudioComponents. Look in the
    // groups before adding a type above, or its string could be registered twice.
    RegisterGameAudioComponents();
    RegisterPresentationComponents();
    RegisterServiceComponents();
}

void RegisterAllComponents()
{
    // Each engine group brings its own names. Dropping RegisterUIComponents, for example, would
    // leave RectTransform, Canvas and Text unregistered for the game's panels.
    RegisterRenderComponents();
    RegisterSkeletonComponents();
    RegisterUIComponents();
    RegisterPhysicsComponents();
    RegisterAudioComponents();
    RegisterGameComponents();
}
