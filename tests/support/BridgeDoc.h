#pragma once
#include <nlohmann/json.hpp>

// The advert bridge as the boot scene holds it: the facade, its three units and the analytics
// stand-in; `extraChildren` go beside them (the house advert screens, say).
inline nlohmann::json bridgeDoc(const nlohmann::json& extraChildren = nlohmann::json::array())
{
    nlohmann::json children = {
        {{"name", "IS"},
         {"components", {{{"type", "ISManager"}, {"id", "is"}, {"interAdsController", "#i"},
                          {"rewardAdsController", "#r"}, {"bannerAdsController", "#b"}},
                         {{"type", "IS_InterAds"}, {"id", "i"}},
                         {{"type", "IS_RewardAds"}, {"id", "r"}},
                         {{"type", "IS_BannerAds"}, {"id", "b"}}}}},
        {{"name", "FB"}, {"components", {{{"type", "FirebaseManager"}, {"id", "fb"}}}}}};
    for (const auto& c : extraChildren) children.push_back(c);
    return {{"name", "Bridge"},
            {"components", {{{"type", "BridgeController"}, {"isManager", "#is"}, {"firebaseManager", "#fb"}}}},
            {"children", children}};
}
