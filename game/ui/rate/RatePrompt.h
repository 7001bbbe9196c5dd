#pragma once
#include <cstdint>

#include "engine/core/Component.h"

class VictoryUI;
namespace QUOX {
class RateGame;
}

// Asks the rating popup whether it is due each time the victory panel is finished and waits for
// the player. An advert or another panel still open over it goes first; a panel gone by then
// lets the moment pass.
class RateOnVictory : public Behaviour {
public:
    Ref<VictoryUI> victoryUI;
    Ref<QUOX::RateGame> rateGame;

    void Serialize(Fields& f) override;
    void Awake() override;

private:
    Routine offerWhenClear();
    std::uint64_t pending = 0;
};

// On the rating's confirm button: a player who chose four stars or more is sent on to the store's
// review (on the desktop, its page).
class ReviewBtn : public Behaviour {
public:
    Ref<QUOX::RateGame> rateGame;

    void Serialize(Fields& f) override;
    void Awake() override;
    void Review();
};
