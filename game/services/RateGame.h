#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Button;
class GameObject;
class Toggle;

namespace QUOX {

// The game's own star-rating popup, on its root object: offered at most once a day after a number
// of checks in a run; a rating below four stars ends the offers for good.
class RateGame : public Behaviour {
public:
    int maxPlayCount = 8;
    std::vector<Ref<Toggle>> toggles;  // the stars, from the first
    Ref<GameObject> ratePanel;
    Ref<GameObject> thanksPanel;
    Ref<Button> rateBtn;

    void Serialize(Fields& f) override;
    void Awake() override;
    void OnEnable() override;

    int ratePoint() const { return _ratePoint; }
    void setRatePoint(int point);

    // For scene wiring: offers the popup if it is due.
    void CheckRate();
    void _Rate(int point);
    void confirmRate();
    void thankYou();

    static bool rated();
    static void setRated(bool value);
    static std::int64_t lastCheck();
    static void setLastCheck(std::int64_t day);

private:
    void showStars();
    int _ratePoint = 0;
    int playCount = 0;
};

}  // namespace QUOX
