/*
 * Runs two one-shot mechanisms set off by a trigger contact. TrapTrigger prepares outlines at
 * Start for objects still inactive; the first contact destroys its joints, hides the outlines and
 * then calls the custom event or switches the lists. A ScrollDoor contact only sets a flag, after
 * which FixedUpdate moves the height towards the target and applySize copies it to the sprite and
 * the collider. Nothing here resets triggered, so later contacts are ignored.
 */
#include "game/targets/Hazards.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/platform/EventLog.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Time.h"

void TrapTrigger::Serialize(Fields& f)
{
    f("joints", joints);
    f("activateObjects", activateObjects);
    f("deactivateObjects", deactivateObjects);
    f("outlinePrefab", outlinePrefab);
    f("pressedSpr", pressedSpr);
}

void TrapTrigger::Start()
{
    if (!outlinePrefab) return;
    for (auto& o : activateObjects) {
        GameObject* thing = o.get();
        // Objects already active are in plain view and need no outline.
        if (!thing || thing->activeSelf()) continue;
        const SpriteRenderer* look = thing->GetComponent<SpriteRenderer>();
        if (!look) continue;
        GameObject* outline = outlinePrefab->Instantiate(thing->transform().parent());
        if (!outline) continue;
        outline->name = thing->name + " outline";
        outline->transform().setPosition(thing->transform().position());
        outline->transform().setRotation(thing->transform().rotation());
        if (SpriteRenderer* spr = outline->GetComponent<SpriteRenderer>()) {
            const Vec2 scale = thing->transform().lossyScale();
            const Vec2 natural = look->sprite ? look->sprite->worldSize() : look->size;
            // A Simple sprite of natural size 2 by 1 at world scale 1.5 gets an outline of 3 by
            // 1.5; in other draw modes the size field is taken as it is.
            spr->size = look->drawMode == SpriteDrawMode::Simple ? Vec2{natural.x * scale.x, natural.y * scale.y} : look->size;
            spr->pivot = look->pivot;
        }
        outlines.push_back(outline);
    }
}

void TrapTrigger::OnTriggerEnter2D(Collider2D&)
{
    if (triggered) return;
    // Set before anything is destroyed or switched, so a contact caused by those steps cannot run
    // them again.
    triggered = true;
    for (auto& j : joints)
        if (Joint2D* joint = j.get()) Destroy(joint);
    EventLog::Emit("trap_triggered", {{"trap", gameObject().name}});
    for (auto& o : outlines)
        if (o) o->SetActive(false);
    if (SpriteRenderer* plate = GetComponent<SpriteRenderer>(); plate && pressedSpr) plate->sprite = pressedSpr;
    // A custom event replaces the switching of both lists, but the joints, outlines and plate have
    // been dealt with by then.
    if (onTriggeredEvt) {
        onTriggeredEvt();
        return;
    }
    for (auto& o : activateObjects)
        if (o) o->SetActive(true);
    // Runs last, so an object in both lists ends up inactive.
    for (auto& o : deactivateObjects)
        if (o) o->SetActive(false);
}

void ScrollDoor::Serialize(Fields& f)
{
    f("scrollOut", scrollOut);
    f("from", from);
    f("to", to);
    f("scrollSpr", scrollSpr);
    f("frameSpr", frameSpr);
    f("box", box);
    f("switcher", switcher);
    f("switcherOnSpr", switcherOnSpr);
}

void ScrollDoor::Start()
{
    size.x = scrollSpr ? scrollSpr->size.x : 0.4f;
    // With from 0 and to 3, scrollOut starts the door at 0 and grows it to 3; otherwise it starts
    // at 3 and shrinks to 0.
    size.y = scrollOut ? from : to;
    target = scrollOut ? to : from;
    if (SpriteRenderer* frame = frameSpr.get()) {
        frame->size.y = std::max(from, to);
        frame->pivot = {0.5f, 0};
        frame->setEnabled(frame->size.y > 0.01f);
    }
    applySize();
}

void ScrollDoor::applySize()
{
    // The door grows upward from its origin.
    if (SpriteRenderer* spr = scrollSpr.get()) {
        spr->size = size;
        spr->pivot = {0.5f, 0};
    }
    if (BoxCollider2D* b = box.get()) {
        // A door with no height has no body at all.
        const bool solid = size.y > 0.01f;
        b->setEnabled(solid);
        if (solid) {
            b->setSize(size);
            // The box is centred on its offset, so half the height lines it up with the sprite:
            // height 3 gives offset 1.5 and covers 0 to 3.
            b->setOffset({0, size.y * 0.5f});
        }
    }
}

void ScrollDoor::OnTriggerEnter2D(Collider2D&)
{
    if (triggered) return;
    triggered = true;
    if (switcher && switcherOnSpr) switcher->sprite = switcherOnSpr;
    EventLog::Emit("door", {{"door", gameObject().name}});
}

void ScrollDoor::FixedUpdate()
{
    if (!triggered || size.y == target) return;
    // The speed is 8 units per second, so a fixed step of 0.02 s moves the height by at most 0.16.
    size.y = Mathf::MoveTowards(size.y, target, 8 * Time::fixedDeltaTime());
    applySize();
}
