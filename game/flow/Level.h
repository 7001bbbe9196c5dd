#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

class Balloon;
class HintRope;
class Human;
class Rigidbody2D;
class Rope;

// The root of a level template: knows its ropes and people and decides the end of the level.
// People report every change that can end it through CheckEndGame; a win needs a quiet second.
// So that every play ends, it also takes out of the game whoever leaves the play area, and loses a
// level that has come to rest with nothing left to cut or tap and neither won nor lost.
class Level : public Behaviour {
public:
    std::vector<Ref<Rope>> tutorialCuts;  // the ropes to cut, in solving order
    std::vector<Ref<Rope>> ropes;
    std::vector<Ref<Human>> humans;
    std::vector<Ref<Balloon>> balloons;
    double scanTime = 0;
    float waitWinTime = 0;
    float restTime = 0;  // how long every body has been at rest with nothing left to do

    // A level at rest this long with nothing left to cut or tap is lost.
    static constexpr float stuckSeconds = 3;

    void Serialize(Fields& f) override;
    void Awake() override;
    void Start() override;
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
    // Whether a point lies in the play area: at most `margin` past either side of the screen and not
    // below the lowest ground; `top` also bounds it from above.
    bool inPlayArea(Vec2 p, float margin, bool top = false) const;
    // The visible world: where the camera looks, or 10.8 × 19.2 units round the origin without one.
    struct View {
        Vec2 centre;
        float halfWidth = 5.4f, halfHeight = 9.6f;
    };
    // Nothing is left for the player to do: every rope is cut and no balloon can be tapped.
    bool nothingLeftToDo() const;
    struct LeftToDo {
        int ropes = -1, balloons = -1;  // uncut ropes, balloons holding someone
    };
    LeftToDo leftToDo() const;

private:
    Routine waitWin(float waitTime);
    void checkPlayArea();
    void checkStuck();
    bool everyBodyAtRest() const;
    // inPlayArea for a view looked up once per pass (a pass may test every body).
    bool inArea(const View& v, Vec2 p, float margin, bool top = false) const;
    // Every body under the level, active or not; gathered again when the tree's make-up changes.
    const std::vector<Ref<Rigidbody2D>>& levelBodies() const;
    mutable std::vector<Ref<Rigidbody2D>> bodies;
    mutable std::uint64_t bodiesGathered = ~std::uint64_t{0};
    float lowestGround = 0;
    // In double: a float clock rounds differently later in a run, which moved these checks by a frame
    // depending on how long the player spent before the level.
    double nextRestSample = 0;
    double restSince = -1;
    double restReported = -1;
    LeftToDo restLeft;
    bool wasCut = false;
    void win();
};
