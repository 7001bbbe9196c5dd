/*
 * Pairs each service component class with the text name it has in the engine's component registry.
 * The function is one flat list in which no entry uses the result of another, and a new component
 * needs both its header above and a line below.
 */
#include "game/services/ServiceComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/services/BridgeController.h"
#include "game/services/FakeLoad.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GA_AOAController.h"
#include "game/services/IAReviewManager.h"
#include "game/services/ISManager.h"
#include "game/services/IS_BannerAds.h"
#include "game/services/IS_InterAds.h"
#include "game/services/IS_RewardAds.h"
#include "game/services/MobileNotificationManager.h"
#include "game/services/PopupGDPR.h"
#include "game/services/PreInterUI.h"
#include "game/services/RateGame.h"
#include "game/services/sdk/HouseAdScreen.h"
#include "game/ui/rate/RatePrompt.h"

void RegisterServiceComponents()
{
    // The name is plain text that the compiler does not compare with the type. Renaming a class
    // therefore leaves its registered name as it was until the string is edited too.
    ComponentRegistry::Add<QUOX::BridgeController>("BridgeController");
    ComponentRegistry::Add<QUOX::FirebaseManager>("FirebaseManager");
    ComponentRegistry::Add<QUOX::IAReviewManager>("IAReviewManager");
    ComponentRegistry::Add<QUOX::RateGame>("RateGame");
    // This class and ReviewBtn are named without the QUOX qualifier, unlike the other entries, yet
    // their registered names follow the same unqualified pattern.
    ComponentRegistry::Add<RateOnVictory>("RateOnVictory");
    ComponentRegistry::Add<ReviewBtn>("ReviewBtn");
    ComponentRegistry::Add<QUOX::ISManager>("ISManager");
    ComponentRegistry::Add<QUOX::IS_InterAds>("IS_InterAds");
    ComponentRegistry::Add<QUOX::IS_RewardAds>("IS_RewardAds");
    ComponentRegistry::Add<QUOX::IS_BannerAds>("IS_BannerAds");
    ComponentRegistry::Add<QUOX::PreInterUI>("PreInterUI");
    ComponentRegistry::Add<QUOX::FakeLoad>("FakeLoad");
    ComponentRegistry::Add<QUOX::GA_AOAController>("GA_AOAController");
    ComponentRegistry::Add<QUOX::PopupGDPR>("PopupGDPR");
    ComponentRegistry::Add<QUOX::HouseAdScreen>("HouseAdScreen");
    ComponentRegistry::Add<QUOX::MobileNotificationManager>("MobileNotificationManager");
}
