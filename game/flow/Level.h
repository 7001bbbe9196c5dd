#pragma once
#include <vector>

#include "engine/core/Component.h"

class HintRope;
class Human;
class Rope;

// The root of a level template: knows its ropes and people and decides the end of the level.
// People report every change that can end it through CheckEndGame; a win needs a quiet second.
class Level : public Behaviour {
public:
    std::vector<Ref<Rope>> tutorialCuts;  // the ropes to cut, in solving order
    std::vector<Ref<Rope>> ropes;
    std::vector<Ref<Human>> humans;
    float scanTime = 0;
    float waitWinTime = 0;

    void Serialize(Fields& f) override;
    void Awake() override;
    void Update() override;

    bool cutted() const { return wasCut; }
    // A rope reports its first cut.
    void Cut() { wasCut = true; }
    void AddRope(Rope* rope);
    void ShowHint(HintRope& hintRope);
    void CheckEndGame();
    // The nearest person of the other side who stands free on the ground; the first met wins a tie.
    Human* FindOtherSidePeople(const Human& finder) const;
    bool allGoodMenSafe() const;
    bool anyGoodManDed() const;

private:
    Routine waitWin(float waitTime);
    bool wasCut = false;
    void win();
};
