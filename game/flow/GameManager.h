#pragma once
#include <memory>

#include "game/core/Singleton.h"
#include "game/flow/UserData.h"

class ChangeSceneEffect;

// The one persistent manager, made in the boot scene: fixes camera and frame rate, owns the
// saved progress for the whole run, the level fade and the no-advert notice.
class GameManager : public Singleton<GameManager> {
public:
    Ref<ChangeSceneEffect> changeSceneEffect;
    Ref<GameObject> noAds2ShowUI;
    // A save was there but gave no progress (damaged or unreadable): the run started fresh. The home
    // screen's notice says so once and clears it.
    bool progressLost = false;

    void Serialize(Fields& f) override;
    void Awake() override;

    UserData& userData() { return *data; }
    float camRatio() const { return ratio; }
    // Shows the notice that no rewarded advert is ready.
    void NoAdsAvailable();

    // (height / width) / (16 / 9) of a screen; 1 on a 16:9 portrait screen.
    static float CamRatioFor(float width, float height) { return (height / width) / 1.7777778f; }
    // The frame rate the game asks of the platform.
    static constexpr int targetFrameRate = 60;

private:
    std::unique_ptr<UserData> data = std::make_unique<UserData>();
    float ratio = 1;
};
