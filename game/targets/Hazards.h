#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"

class BoxCollider2D;
class Joint2D;
class SpriteRenderer;

// Marks a spike collider; spikes kill through the trap layer.
class Spike : public Behaviour {};

// The first time anything enters its trigger, destroys its joints (letting go of what they held)
// and fires its event: by default it switches the listed objects on or off.
class TrapTrigger : public Behaviour {
public:
    std::vector<Ref<Joint2D>> joints;
    std::vector<Ref<GameObject>> activateObjects;
    std::vector<Ref<GameObject>> deactivateObjects;
    std::function<void()> onTriggeredEvt;
    bool triggered = false;

    void Serialize(Fields& f) override;
    void OnTriggerEnter2D(Collider2D& other) override;
};

// A door whose height slides between two values once something passes its trigger.
class ScrollDoor : public Behaviour {
public:
    bool scrollOut = false;
    float from = 0;
    float to = 3;
    Ref<SpriteRenderer> scrollSpr;
    Ref<BoxCollider2D> box;
    Ref<SpriteRenderer> switcher;
    SpriteRef switcherOnSpr;
    Vec2 size;
    bool triggered = false;
    float target = 0;

    void Serialize(Fields& f) override;
    void Start() override;
    void FixedUpdate() override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    void applySize();
};
