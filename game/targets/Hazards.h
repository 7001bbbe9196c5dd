#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Template.h"
#include "engine/render/Sprite.h"

class BoxCollider2D;
class Joint2D;
class SpriteRenderer;

// Marks a spike collider; spikes kill through the trap layer.
class Spike : public Behaviour {};

// The first time anything enters its trigger, destroys its joints (letting go of what they held)
// and fires its event: by default it switches the listed objects on or off. Until then every
// object it will switch on shows as an outline, so the player can plan for it.
class TrapTrigger : public Behaviour {
public:
    std::vector<Ref<Joint2D>> joints;
    std::vector<Ref<GameObject>> activateObjects;
    std::vector<Ref<GameObject>> deactivateObjects;
    TemplateRef outlinePrefab;  // a sliced sprite sized to each object still to come
    SpriteRef pressedSpr;       // the plate's look once pressed
    std::function<void()> onTriggeredEvt;
    bool triggered = false;

    void Serialize(Fields& f) override;
    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;

private:
    std::vector<Ref<GameObject>> outlines;
};

// A door whose height slides between two values once something passes its trigger. Its frame
// shows the full height it can take from the start.
class ScrollDoor : public Behaviour {
public:
    bool scrollOut = false;
    float from = 0;
    float to = 3;
    Ref<SpriteRenderer> scrollSpr;
    Ref<SpriteRenderer> frameSpr;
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
