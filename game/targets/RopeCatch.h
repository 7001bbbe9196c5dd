#pragma once
#include <cstdint>
#include <vector>

#include "game/targets/RopeTarget.h"

// Watches a circle around itself and ties the first person who enters it with a new rope.
class RopeCatch : public RopeTarget {
public:
    float checkRadius = 1.5f;
    float ropeLength = 2.5f;
    Ref<Transform> centerScan;
    Ref<GameObject> circle;

    void Serialize(Fields& f) override;
    void Start() override;
    void Update() override;

    Rope* rope() const;
    bool isCatched() const { return catched; }

protected:
    virtual void startUp();
    virtual void catchPeople();

    bool catched = false;
    int humanLM = 0;
    Ref<Collider2D> humanCol;
    Ref<Rope> madeRope;

private:
    // Whether a person may be within reach: a look at their colliders' boxes before the world's query.
    bool anyoneNear(Vec2 centre);
    std::vector<Ref<Collider2D>> people;
    std::uint64_t peopleAt = ~std::uint64_t{0};
};
