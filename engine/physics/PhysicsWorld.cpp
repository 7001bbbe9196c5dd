#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Project.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorldAccess.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/routine/Time.h"

using PhysicsWorldAccess::colliderOf;
using PhysicsWorldAccess::toB2;
using PhysicsWorldAccess::toVec2;

namespace {
struct PairKey {
    const Collider2D* first;
    const Collider2D* second;
    bool operator==(const PairKey&) const = default;
};
PairKey keyOf(const Collider2D* a, const Collider2D* b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }
struct PairHash {
    std::size_t operator()(const PairKey& k) const
    {
        const auto x = reinterpret_cast<std::uintptr_t>(k.first);
        const auto y = reinterpret_cast<std::uintptr_t>(k.second);
        return std::hash<std::uintptr_t>()(x * 31u + (y >> 3));
    }
};

// What one Box2D contact reported during the current step.
struct ContactEntry {
    b2Contact* contact = nullptr;
    bool flipped = false;  // its fixture A belongs to the pair's collider b
    Vec2 relativeVelocity;  // v(b) − v(a) in pair order, before the solve
    float normalImpulse[b2_maxManifoldPoints] = {};
    float tangentImpulse[b2_maxManifoldPoints] = {};
    std::uint32_t velocityStep = 0;
    std::uint32_t impulseStep = 0;
};

// Two colliders in contact: Box2D may report several contacts for them (a capsule's parts, the
// pieces of a polygon), but hooks see one collision per pair of colliders.
struct Pair {
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    Ref<Collider2D> refA, refB;
    bool trigger = false;
    bool entered = false;  // its enter hook is queued or done, so its exit is owed
    bool alive = true;
    Vec2 lastRelativeVelocity;
    std::vector<ContactEntry> contacts;
};

enum class HookKind { CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerExit };

struct ContactEvent {
    HookKind kind;
    Ref<Collider2D> a, b;
    Vec2 normal;            // from a toward b
    Vec2 relativeVelocity;  // v(b) − v(a)
    std::size_t firstPoint = 0;
    std::size_t pointCount = 0;
};

// Parents' world poses. The bodies of a rope share one parent and a level holds a few such
// parents, whose poses change only when code moves one of them or their ancestors (a counted
// change), so entries are kept from step to step until then. A parent at or below a simulated
// body moves with every step: its pose is computed each time it is asked for and never kept.
class ParentCache {
public:
    struct Pose {
        const Transform* parent = nullptr;
        Vec2 position;
        float rotation = 0;
        Vec2 scale;
        float cosR = 1, sinR = 0;
        // Every ancestor above the parent scales evenly, so the parent maps a local point v to
        // position + R(rotation)(scale ⊙ v) and a child's pose can be written without walking up.
        bool similar = false;
    };
    void reset()
    {
        for (Pose& e : entries) e.parent = nullptr;
        last = nullptr;
        kept = false;
    }
    // The entries stay good while Transform::changes() stands at `changes`. Bodies coming or
    // going reset them, so a kept parent is never a destroyed one.
    void keepAt(std::uint64_t changes)
    {
        kept = true;
        keptAt = changes;
    }
    void resumeAt(std::uint64_t changes)
    {
        if (!kept || keptAt != changes) reset();
    }
    const Pose& of(const Transform& p)
    {
        if (last && last->parent == &p) return *last;
        for (Pose& e : entries)
            if (e.parent == &p) return *(last = &e);
        bool driven = false;
        fill(scratch, p, driven);
        if (driven) return scratch;
        Pose& e = entries[next];
        next = (next + 1) % entries.size();
        e = scratch;
        return *(last = &e);
    }

private:
    static void fill(Pose& e, const Transform& p, bool& driven)
    {
        e.parent = &p;
        e.position = p.position();
        e.rotation = p.rotation();
        e.scale = p.lossyScale();
        e.cosR = std::cos(e.rotation * Mathf::Deg2Rad);
        e.sinR = std::sin(e.rotation * Mathf::Deg2Rad);
        e.similar = e.scale.x != 0 && e.scale.y != 0;
        driven = PhysicsWorld::drivesPose(p);
        for (const Transform* a = p.parent(); a; a = a->parent()) {
            e.similar = e.similar && a->localScale().x == a->localScale().y;
            driven = driven || PhysicsWorld::drivesPose(*a);
        }
    }

    std::array<Pose, 16> entries{};
    Pose scratch;
    Pose* last = nullptr;
    std::size_t next = 0;
    std::uint64_t keptAt = 0;
    bool kept = false;
};
}  // namespace

class ContactFilterImpl : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* fa, b2Fixture* fb) override
    {
        const Collider2D* a = colliderOf(fa);
        const Collider2D* b = colliderOf(fb);
        if (!a || !b) return true;
        if (!Project::Get().LayersCollide(a->gameObject().layer(), b->gameObject().layer())) return false;
        return !PhysicsWorld::Get().isIgnored(a, b);
    }
};

class ContactListenerImpl : public b2ContactListener {
public:
    void BeginContact(b2Contact* c) override;
    void EndContact(b2Contact* c) override;
    void PreSolve(b2Contact* c, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* c, const b2ContactImpulse* impulse) override;
};

class DestructionListenerImpl : public b2DestructionListener {
public:
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
};

struct PhysicsWorld::State {
    std::unique_ptr<b2World> world;
    b2Body* ground = nullptr;
    ContactFilterImpl filter;
    ContactListenerImpl listener;
    DestructionListenerImpl destruction;
    int stepSystem = 0;
    int pointerSystemId = 0;
    bool stepping = false;

    std::vector<Rigidbody2D*> bodies;
    std::vector<Collider2D*> colliders;
    std::vector<Collider2D*> staticColliders;
    std::uint64_t colliderArrivals = 0;  // never reset: kept selections compare against it
    std::vector<Joint2D*> dirtyJoints;
    std::vector<Joint2D*> builtJoints;
    std::vector<Joint2D*> breakableJoints;  // built, with a finite break force or torque
    std::vector<Rigidbody2D*> moved;         // moving by MovePosition/MoveRotation in this step
    std::vector<std::function<void()>> deferred;
    std::unordered_set<PairKey, PairHash> ignored;

    std::unordered_map<PairKey, Pair*, PairHash> pairIndex;
    std::vector<std::unique_ptr<Pair>> pairs;  // in order of first touch, so hooks run in a stable order
    std::vector<ContactEvent> pendingExits;
    std::vector<ContactEvent> events;    // being delivered; hooks only ever add to pendingExits
    std::vector<ContactPoint2D> points;  // of `events`, in pair orientation
    std::vector<Ref<Behaviour>> receivers;
    Collision2D collision;
    std::uint32_t stepId = 0;
    // Transform changes counted when the last step wrote its poses back; while the count stands
    // and no body or collider came or went, nothing was moved by code and no pose needs checking.
    std::uint64_t changesAfterStep = 0;
    bool posesCurrent = false;
    bool movesPending = false;  // some body waits for its MovePosition/MoveRotation
    b2Body* destroyingBody = nullptr;
    ParentCache cache;

    Pair* findPair(const Collider2D* a, const Collider2D* b)
    {
        auto it = pairIndex.find(keyOf(a, b));
        return it == pairIndex.end() ? nullptr : it->second;
    }
    ContactEntry* findEntry(b2Contact* c, Pair** pairOut = nullptr)
    {
        Collider2D* a = colliderOf(c->GetFixtureA());
        Collider2D* b = colliderOf(c->GetFixtureB());
        if (!a || !b) return nullptr;
        Pair* p = findPair(a, b);
        if (!p) return nullptr;
        if (pairOut) *pairOut = p;
        for (auto& e : p->contacts)
            if (e.contact == c) return &e;
        return nullptr;
    }
};

namespace {
PhysicsWorld::State* liveState = nullptr;

template <class T>
void eraseValue(std::vector<T*>& list, T* value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}
}  // namespace

// ---- listeners ----

void ContactListenerImpl::BeginContact(b2Contact* c)
{
    auto& s = *liveState;
    Collider2D* a = colliderOf(c->GetFixtureA());
    Collider2D* b = colliderOf(c->GetFixtureB());
    if (!a || !b) return;
    Pair* p = s.findPair(a, b);
    if (!p) {
        auto fresh = std::make_unique<Pair>();
        p = fresh.get();
        p->a = a;
        p->b = b;
        p->refA = a;
        p->refB = b;
        p->trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
        s.pairIndex[keyOf(a, b)] = p;
        s.pairs.push_back(std::move(fresh));
    }
    ContactEntry e;
    e.contact = c;
    e.flipped = a != p->a;
    p->contacts.push_back(e);
}

void ContactListenerImpl::EndContact(b2Contact* c)
{
    auto& s = *liveState;
    Pair* p = nullptr;
    ContactEntry* e = s.findEntry(c, &p);
    if (!e) return;
    p->contacts.erase(p->contacts.begin() + (e - p->contacts.data()));
    if (!p->contacts.empty()) return;
    if (p->entered) {
        ContactEvent ev{p->trigger ? HookKind::TriggerExit : HookKind::CollisionExit, p->refA, p->refB, {}, {}, 0, 0};
        ev.relativeVelocity = p->lastRelativeVelocity;
        s.pendingExits.push_back(ev);
    }
    s.pairIndex.erase(keyOf(p->a, p->b));
    p->alive = false;  // the pair list drops it after the next delivery
}

void ContactListenerImpl::PreSolve(b2Contact* c, const b2Manifold*)
{
    auto& s = *liveState;
    ContactEntry* e = s.findEntry(c);
    if (!e || e->velocityStep == s.stepId) return;  // keep the first, pre-solve sample of the step
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    if (c->GetManifold()->pointCount == 0) return;
    const b2Vec2 point = wm.points[0];
    const b2Vec2 va = c->GetFixtureA()->GetBody()->GetLinearVelocityFromWorldPoint(point);
    const b2Vec2 vb = c->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(point);
    const Vec2 rel = toVec2(vb - va);
    e->relativeVelocity = e->flipped ? -rel : rel;
    e->velocityStep = s.stepId;
}

void ContactListenerImpl::PostSolve(b2Contact* c, const b2ContactImpulse* impulse)
{
    auto& s = *liveState;
    ContactEntry* e = s.findEntry(c);
    if (!e) return;
    if (e->impulseStep != s.stepId) {
        std::fill(std::begin(e->normalImpulse), std::end(e->normalImpulse), 0.0f);
        std::fill(std::begin(e->tangentImpulse), std::end(e->tangentImpulse), 0.0f);
        e->impulseStep = s.stepId;
    }
    // A contact solved again in a time-of-impact sub-step adds to what the step gave it.
    for (int i = 0; i < impulse->count && i < b2_maxManifoldPoints; ++i) {
        e->normalImpulse[i] += impulse->normalImpulses[i];
        e->tangentImpulse[i] += impulse->tangentImpulses[i];
    }
}

void DestructionListenerImpl::SayGoodbye(b2Joint* j) { PhysicsWorld::Get().jointGoodbye(j); }
void DestructionListenerImpl::SayGoodbye(b2Fixture* f) { PhysicsWorld::Get().fixtureGoodbye(f); }

void PhysicsWorld::jointGoodbye(b2Joint* j)
{
    auto* joint = reinterpret_cast<Joint2D*>(j->GetUserData().pointer);
    if (!joint || joint->joint != j) return;
    // Box2D drops a joint with either of its bodies; losing the connected one detaches it for good.
    if (s->destroyingBody && s->destroyingBody == j->GetBodyB() && joint->builtWithBody) joint->lostConnectedBody = true;
    joint->joint = nullptr;
    removeJoint(joint);
}

void PhysicsWorld::fixtureGoodbye(b2Fixture* f)
{
    // Colliders take their fixtures back before a body goes; this only guards against a miss.
    if (Collider2D* c = colliderOf(f)) eraseValue(c->fixtures, f);
}

// ---- the world ----

PhysicsWorld& PhysicsWorld::Get()
{
    // Never destroyed: components may still let go of their bodies while statics are torn down.
    static PhysicsWorld* instance = new PhysicsWorld();
    return *instance;
}

PhysicsWorld::PhysicsWorld() : s(std::make_unique<State>())
{
    liveState = s.get();
    createWorld();
}

void PhysicsWorld::createWorld()
{
    s->pairIndex.clear();
    s->pairs.clear();
    s->pendingExits.clear();
    s->ignored.clear();
    s->deferred.clear();
    s->world.reset();
    s->world = std::make_unique<b2World>(b2Vec2(0, Project::Get().gravityY));
    s->world->SetContactFilter(&s->filter);
    s->world->SetContactListener(&s->listener);
    s->world->SetDestructionListener(&s->destruction);
    b2BodyDef def;
    def.type = b2_staticBody;
    s->ground = s->world->CreateBody(&def);
}

void PhysicsWorld::EnsureRunning()
{
    Engine& engine = Engine::Get();
    if (s->stepSystem != 0 && engine.HasSystem(s->stepSystem)) return;
    // The engine was reset (or never ran us): every component has let go, so start clean.
    if (s->bodies.empty() && s->colliders.empty() && s->staticColliders.empty() && s->builtJoints.empty() &&
        s->dirtyJoints.empty())
        createWorld();
    s->stepSystem = engine.AddSystem(FramePhase::FixedStep, [] { PhysicsWorld::Get().Step(Time::fixedDeltaTime()); });
    s->pointerSystemId = engine.AddSystem(FramePhase::Pointer, [] { PhysicsWorld::Get().pointerSystem(); });
}

b2World& PhysicsWorld::world() { return *s->world; }
b2Body& PhysicsWorld::groundBody() { return *s->ground; }
bool PhysicsWorld::isLocked() const { return s->world->IsLocked(); }

void PhysicsWorld::runUnlocked(std::function<void()> fn)
{
    if (s->world->IsLocked()) s->deferred.push_back(std::move(fn));
    else fn();
}

Vec2 PhysicsWorld::gravity() const { return toVec2(s->world->GetGravity()); }
void PhysicsWorld::setGravity(Vec2 g)
{
    s->world->SetGravity(toB2(g));
    for (b2Body* b = s->world->GetBodyList(); b; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
}

void PhysicsWorld::destroyBody(b2Body* body)
{
    if (!body) return;
    b2Body* saved = s->destroyingBody;
    s->destroyingBody = body;
    s->world->DestroyBody(body);
    s->destroyingBody = saved;
}

void PhysicsWorld::addBody(Rigidbody2D* rb)
{
    s->posesCurrent = false;
    s->movesPending = true;  // a move asked for before the body was made
    s->cache.reset();        // parents at or below it now move with the steps
    rb->listIndex = s->bodies.size();
    s->bodies.push_back(rb);
    ++rb->transform().bodiesDriving;
}

void PhysicsWorld::removeBody(Rigidbody2D* rb)
{
    if (rb->listIndex >= s->bodies.size() || s->bodies[rb->listIndex] != rb) return;
    s->bodies.erase(s->bodies.begin() + static_cast<long>(rb->listIndex));
    for (std::size_t i = rb->listIndex; i < s->bodies.size(); ++i) s->bodies[i]->listIndex = i;
    rb->listIndex = SIZE_MAX;
    --rb->transform().bodiesDriving;
    s->cache.reset();  // its parent may go with it
}

bool PhysicsWorld::drivesPose(const Transform& t) { return t.bodiesDriving > 0; }

void PhysicsWorld::addCollider(Collider2D* c)
{
    s->posesCurrent = false;
    if (c->listIndex != SIZE_MAX) return;
    c->listIndex = s->colliders.size();
    s->colliders.push_back(c);
    ++s->colliderArrivals;
}

const std::vector<Collider2D*>& PhysicsWorld::simulatedColliders() const { return s->colliders; }
std::uint64_t PhysicsWorld::colliderArrivals() const { return s->colliderArrivals; }

void PhysicsWorld::removeCollider(Collider2D* c)
{
    if (c->listIndex >= s->colliders.size() || s->colliders[c->listIndex] != c) return;
    s->colliders.erase(s->colliders.begin() + static_cast<long>(c->listIndex));
    for (std::size_t i = c->listIndex; i < s->colliders.size(); ++i) s->colliders[i]->listIndex = i;
    c->listIndex = SIZE_MAX;
}

void PhysicsWorld::addStaticCollider(Collider2D* c)
{
    s->posesCurrent = false;
    if (c->staticIndex != SIZE_MAX) return;
    c->staticIndex = s->staticColliders.size();
    s->staticColliders.push_back(c);
}

void PhysicsWorld::removeStaticCollider(Collider2D* c)
{
    if (c->staticIndex >= s->staticColliders.size() || s->staticColliders[c->staticIndex] != c) return;
    s->staticColliders.erase(s->staticColliders.begin() + static_cast<long>(c->staticIndex));
    for (std::size_t i = c->staticIndex; i < s->staticColliders.size(); ++i) s->staticColliders[i]->staticIndex = i;
    c->staticIndex = SIZE_MAX;
}

void PhysicsWorld::noteMove() { s->movesPending = true; }

void PhysicsWorld::markJointDirty(Joint2D* j)
{
    if (std::find(s->dirtyJoints.begin(), s->dirtyJoints.end(), j) == s->dirtyJoints.end()) s->dirtyJoints.push_back(j);
}

void PhysicsWorld::addBuiltJoint(Joint2D* j)
{
    if (j->builtIndex != SIZE_MAX) return;
    j->builtIndex = s->builtJoints.size();
    s->builtJoints.push_back(j);
    noteBreakLimits(j);
}

void PhysicsWorld::removeJoint(Joint2D* j)
{
    eraseValue(s->dirtyJoints, j);
    if (j->builtIndex < s->builtJoints.size() && s->builtJoints[j->builtIndex] == j) {
        s->builtJoints.erase(s->builtJoints.begin() + static_cast<long>(j->builtIndex));
        for (std::size_t i = j->builtIndex; i < s->builtJoints.size(); ++i) s->builtJoints[i]->builtIndex = i;
    }
    j->builtIndex = SIZE_MAX;
    noteBreakLimits(j);
}

void PhysicsWorld::noteBreakLimits(Joint2D* j)
{
    const bool breakable = j->builtIndex != SIZE_MAX &&
                           (std::isfinite(j->breakForceValue) || std::isfinite(j->breakTorqueValue));
    if (breakable == j->inBreakable) return;
    j->inBreakable = breakable;
    if (breakable) s->breakableJoints.push_back(j);
    else eraseValue(s->breakableJoints, j);
}

void PhysicsWorld::setIgnored(Collider2D* a, Collider2D* b, bool ignore)
{
    if (!a || !b || a == b) return;
    if (ignore) {
        s->ignored.insert(keyOf(a, b));
        a->hasIgnores = b->hasIgnores = true;
    } else {
        s->ignored.erase(keyOf(a, b));
    }
}

bool PhysicsWorld::isIgnored(const Collider2D* a, const Collider2D* b) const
{
    if (!a->hasIgnores || !b->hasIgnores) return false;
    return s->ignored.count(keyOf(a, b)) != 0;
}

void PhysicsWorld::forgetCollider(Collider2D* c)
{
    if (c->hasIgnores) std::erase_if(s->ignored, [c](const PairKey& k) { return k.first == c || k.second == c; });
    c->hasIgnores = false;
}

// ---- transforms ----

PoseStamp PhysicsWorld::stampOf(Transform& t)
{
    s->cache.reset();
    PoseStamp st = stampCached(t);
    s->cache.reset();
    return st;
}

PoseStamp PhysicsWorld::stampCached(Transform& t)
{
    t.watch();  // its later moves, and its parents', count as changes; the write-back relies on it
    PoseStamp st;
    st.parent = t.parent();
    st.localPosition = t.localPosition();
    st.localRotation = t.localRotation();
    if (st.parent) {
        const auto& p = s->cache.of(*st.parent);
        st.parentPosition = p.position;
        st.parentRotation = p.rotation;
        st.parentScale = p.scale;
    }
    st.valid = true;
    return st;
}

bool PhysicsWorld::movedCached(const Transform& t, const PoseStamp& st)
{
    if (!st.valid || t.parent() != st.parent || !(t.localPosition() == st.localPosition) ||
        t.localRotation() != st.localRotation)
        return true;
    if (!st.parent) return false;
    const auto& p = s->cache.of(*st.parent);
    return !(p.position == st.parentPosition) || p.rotation != st.parentRotation || !(p.scale == st.parentScale);
}

bool PhysicsWorld::nothingMoved() const { return s->posesCurrent && Transform::changes() == s->changesAfterStep; }

void PhysicsWorld::SyncTransforms() { syncBodies(0); }

void PhysicsWorld::syncBodies(float dt)
{
    const bool checkPoses = !nothingMoved();
    const bool forStep = dt > 0 && s->movesPending;
    if (!checkPoses && !forStep) return;
    if (forStep) s->movesPending = false;
    s->cache.reset();
    for (Rigidbody2D* rb : s->bodies) {
        b2Body* b = rb->body;
        if (!b) {
            if (forStep && (rb->moving || rb->movingRotation)) s->movesPending = true;  // applied once it has a body
            continue;
        }
        Transform& t = rb->transform();
        if (checkPoses && movedCached(t, rb->stamp)) {
            rb->teleport(t.position(), t.rotation() * Mathf::Deg2Rad);
            rb->stamp = stampCached(t);
        }
        if (!forStep || (!rb->moving && !rb->movingRotation)) continue;
        // MovePosition/MoveRotation: a velocity that arrives in one step, undone after it.
        s->moved.push_back(rb);
        if (rb->moving) {
            rb->savedVelocity = toVec2(b->GetLinearVelocity());
            b->SetLinearVelocity(toB2((rb->moveTarget - toVec2(b->GetPosition())) / dt));
        }
        if (rb->movingRotation) {
            rb->savedAngularVelocity = b->GetAngularVelocity();
            b->SetAngularVelocity((rb->moveTargetRadians - b->GetAngle()) / dt);
        }
        b->SetAwake(true);
    }
    for (Collider2D* c : s->staticColliders) {
        if (!checkPoses) break;
        if (!c->ownBody) continue;
        Transform& t = c->transform();
        if (!movedCached(t, c->stamp)) continue;
        if (!PhysicsWorldAccess::withinReach(t.position())) continue;  // stays where it was
        c->ownBody->SetTransform(toB2(t.position()), t.rotation() * Mathf::Deg2Rad);
        c->stamp = stampCached(t);
    }
    s->cache.reset();
}

// ---- the step ----

void PhysicsWorld::prepareStep(float seconds)
{
    // Layer changes refilter; scale changes rebuild the outline.
    std::vector<Collider2D*> rebuilds;
    if (!nothingMoved()) s->cache.reset();
    for (Collider2D* c : s->colliders) {
        if (nothingMoved()) break;
        const int layer = c->gameObject().layer();
        if (layer != c->builtLayer) {
            c->builtLayer = layer;
            for (b2Fixture* f : c->fixtures) f->Refilter();
        }
        const Transform& t = c->transform();
        Vec2 scale = t.localScale();
        if (t.parent()) {
            const Vec2 ps = s->cache.of(*t.parent()).scale;
            scale = {scale.x * ps.x, scale.y * ps.y};
        }
        if (!(scale == c->builtScale)) rebuilds.push_back(c);
    }
    for (Collider2D* c : rebuilds) {
        Ref<Collider2D> alive(c);
        if (alive) c->rebuild();
    }

    syncBodies(seconds);

    // Joints wired in code since the last step are built now, from the final poses.
    auto pending = std::move(s->dirtyJoints);
    s->dirtyJoints.clear();
    for (Joint2D* j : pending) {
        j->dirty = false;
        j->build();  // asks to be retried when it waits for a body
    }
}

void PhysicsWorld::Step(float seconds)
{
    if (s->stepping || seconds <= 0) return;
    s->stepping = true;
    auto runDeferred = [this] {
        while (!s->deferred.empty()) {
            auto work = std::move(s->deferred);
            s->deferred.clear();
            for (auto& fn : work) fn();
        }
    };
    runDeferred();
    prepareStep(seconds);
    ++s->stepId;
    const Project& project = Project::Get();
    s->world->Step(seconds, project.velocityIterations, project.positionIterations);
    finishStep(seconds);
    runDeferred();
    deliverContacts();
    runDeferred();
    s->stepping = false;
}

void PhysicsWorld::finishStep(float seconds)
{
    for (Rigidbody2D* rb : s->moved) {
        b2Body* b = rb->body;
        if (rb->moving) b->SetLinearVelocity(toB2(rb->savedVelocity));
        if (rb->movingRotation) b->SetAngularVelocity(rb->savedAngularVelocity);
        rb->moving = rb->movingRotation = false;
    }
    s->moved.clear();
    writePoses();
    breakJoints(seconds);
}

void PhysicsWorld::writePoses()
{
    // Every awake body's pose goes into its transform, and its stamp says so: the next step sees
    // a difference only where code moved the object since.
    ParentCache& cache = s->cache;
    cache.resumeAt(Transform::changes());
    for (Rigidbody2D* rb : s->bodies) {
        const b2Body* b = rb->body;
        if (!b || !b->IsAwake() || !b->IsEnabled() || b->GetType() == b2_staticBody) continue;
        Transform& t = rb->transform();
        const b2Vec2 p = b->GetPosition();
        const float degrees = b->GetAngle() * Mathf::Rad2Deg;
        PoseStamp& st = rb->stamp;
        const Transform* parent = t.parent();
        st.parent = parent;
        st.valid = true;
        if (!parent) {
            t.mirrorPose({p.x, p.y}, degrees);
            st.localPosition = {p.x, p.y};
            st.localRotation = degrees;
            continue;
        }
        const auto& c = cache.of(*parent);
        if (c.similar) {
            const Vec2 d{p.x - c.position.x, p.y - c.position.y};
            const Vec2 local{(d.x * c.cosR + d.y * c.sinR) / c.scale.x, (-d.x * c.sinR + d.y * c.cosR) / c.scale.y};
            t.mirrorPose(local, degrees - c.rotation);
        } else {
            t.setPosition({p.x, p.y});
            t.setRotation(degrees);
        }
        st.localPosition = t.localPosition();
        st.localRotation = t.localRotation();
        st.parentPosition = c.position;
        st.parentRotation = c.rotation;
        st.parentScale = c.scale;
    }
    s->changesAfterStep = Transform::changes();
    cache.keepAt(s->changesAfterStep);
    s->posesCurrent = true;
}

void PhysicsWorld::breakJoints(float seconds)
{
    // Joints pulled past their strength break now; their components go at the end of the frame.
    if (s->breakableJoints.empty()) return;
    const float invDt = 1.0f / seconds;
    std::vector<Joint2D*> broken;
    for (Joint2D* j : s->breakableJoints) {
        if (!j->joint) continue;
        const bool forceLimited = std::isfinite(j->breakForceValue);
        const bool torqueLimited = std::isfinite(j->breakTorqueValue);
        const bool overForce = forceLimited && j->joint->GetReactionForce(invDt).Length() > j->breakForceValue;
        const bool overTorque = torqueLimited && std::fabs(j->joint->GetReactionTorque(invDt)) > j->breakTorqueValue;
        if (overForce || overTorque) broken.push_back(j);
    }
    // In the order they were built, as every joint was once checked.
    std::sort(broken.begin(), broken.end(), [](const Joint2D* a, const Joint2D* b) { return a->builtIndex < b->builtIndex; });
    for (Joint2D* j : broken) {
        j->destroyJoint();
        Destroy(j);
    }
}

namespace {
// Every behaviour that hears about a contact of `self`: those on its object and, when its body
// sits on another object, those there too. Behaviours that are switched off still hear about
// contacts, so they can switch themselves back on.
void receiversOf(Collider2D& self, std::vector<Ref<Behaviour>>& out)
{
    out.clear();
    auto collect = [&](GameObject& go) {
        if (!go.activeInHierarchy()) return;
        for (auto& c : go.allComponents())
            if (Behaviour* b = c->asBehaviour()) out.emplace_back(b);
    };
    collect(self.gameObject());
    if (Rigidbody2D* rb = self.attachedRigidbody(); rb && &rb->gameObject() != &self.gameObject())
        collect(rb->gameObject());
}

}  // namespace

bool PhysicsWorld::staysUnheard(Collider2D& self)
{
    const Rigidbody2D* rb = self.attachedRigidbody();
    const std::uint64_t tree = GameObject::structureChanges();
    if (self.staysUnheardAt == tree && self.staysUnheardBody == rb) return true;
    const auto allDeaf = [](GameObject& go) {
        for (auto& c : go.allComponents())
            if (Behaviour* b = c->asBehaviour(); b && !b->lacks(Behaviour::NoCollisionStay)) return false;
        return true;
    };
    if (!allDeaf(self.gameObject())) return false;
    if (rb && &rb->gameObject() != &self.gameObject() && !allDeaf(rb->gameObject())) return false;
    self.staysUnheardAt = tree;
    self.staysUnheardBody = rb;
    return true;
}

namespace {

// Scratch buffers are reused from event to event: hooks cannot start another delivery.
void deliverSide(const ContactEvent& ev, const Ref<Collider2D>& selfRef, const Ref<Collider2D>& otherRef, bool selfIsA,
                 const std::vector<ContactPoint2D>& points, std::vector<Ref<Behaviour>>& receivers, Collision2D& col)
{
    Collider2D* self = selfRef.get();
    Collider2D* other = otherRef.get();
    if (!self || !other) return;
    receiversOf(*self, receivers);
    if (receivers.empty()) return;
    // Resting contacts stay every step: spare the points when no receiver listens for that.
    const auto listens = [&](const Ref<Behaviour>& r) { return r && !r->lacks(Behaviour::NoCollisionStay); };
    if (ev.kind == HookKind::CollisionStay && std::none_of(receivers.begin(), receivers.end(), listens)) return;

    const bool trigger = ev.kind == HookKind::TriggerEnter || ev.kind == HookKind::TriggerExit;
    col.contacts.clear();
    Ref<Rigidbody2D> selfBody, otherBody;
    if (!trigger) {
        const float sign = selfIsA ? -1.0f : 1.0f;  // the pair's normal runs from a to b
        col.normal = ev.normal * sign;
        col.relativeVelocity = ev.relativeVelocity * (selfIsA ? 1.0f : -1.0f);
        for (std::size_t i = 0; i < ev.pointCount; ++i) {
            ContactPoint2D p = points[ev.firstPoint + i];
            p.normal = p.normal * sign;
            col.contacts.push_back(p);
        }
        selfBody = self->attachedRigidbody();
        otherBody = other->attachedRigidbody();
    }
    for (auto& r : receivers) {
        // A hook may have destroyed either side; stop telling about a collider that is gone.
        self = selfRef.get();
        other = otherRef.get();
        if (!self || !other) return;
        Behaviour* b = r.get();
        if (!b || !b->gameObject().activeInHierarchy()) continue;
        if (trigger) {
            if (ev.kind == HookKind::TriggerEnter) b->OnTriggerEnter2D(*other);
            else b->OnTriggerExit2D(*other);
            continue;
        }
        col.collider = other;
        col.otherCollider = self;
        col.rigidbody = otherBody.get();
        col.otherRigidbody = selfBody.get();
        col.gameObject = &other->gameObject();
        col.transform = &other->transform();
        if (ev.kind == HookKind::CollisionEnter) b->OnCollisionEnter2D(col);
        else if (ev.kind != HookKind::CollisionStay) b->OnCollisionExit2D(col);
        else if (!b->lacks(Behaviour::NoCollisionStay)) b->OnCollisionStay2D(col);
    }
}
}  // namespace

void PhysicsWorld::deliverContacts()
{
    // Exits first (they may date from before the step), then this step's enters and stays.
    std::vector<ContactEvent>& events = s->events;
    events.clear();
    events.swap(s->pendingExits);
    s->points.clear();
    for (auto& up : s->pairs) {
        Pair& p = *up;
        if (!p.alive || p.contacts.empty()) continue;
        if (p.entered) {
            if (p.trigger) continue;
            bool awake = false;
            for (auto& e : p.contacts)
                awake = awake || e.contact->GetFixtureA()->GetBody()->IsAwake() ||
                        e.contact->GetFixtureB()->GetBody()->IsAwake();
            if (!awake) continue;  // resting bodies do not hear that they still touch
            Collider2D* a = p.refA.get();
            Collider2D* b = p.refB.get();
            if (a && b && staysUnheard(*a) && staysUnheard(*b)) {
                // Nobody hears the stay: only its velocity is kept, for the exit.
                for (auto& e : p.contacts)
                    if (e.velocityStep == s->stepId) {
                        p.lastRelativeVelocity = e.relativeVelocity;
                        break;
                    }
                continue;
            }
        }
        ContactEvent ev{};
        ev.a = p.refA;
        ev.b = p.refB;
        if (p.trigger) {
            ev.kind = HookKind::TriggerEnter;
        } else {
            ev.kind = p.entered ? HookKind::CollisionStay : HookKind::CollisionEnter;
            ev.firstPoint = s->points.size();
            bool haveVelocity = false;
            for (auto& e : p.contacts) {
                b2WorldManifold wm;
                e.contact->GetWorldManifold(&wm);
                const int count = e.contact->GetManifold()->pointCount;
                Vec2 n = toVec2(wm.normal);
                if (e.flipped) n = -n;
                if (s->points.size() == ev.firstPoint) ev.normal = n;
                for (int i = 0; i < count; ++i) {
                    ContactPoint2D cp;
                    cp.point = toVec2(wm.points[i]);
                    cp.normal = n;
                    cp.separation = wm.separations[i];
                    if (e.impulseStep == s->stepId) {
                        cp.normalImpulse = e.normalImpulse[i];
                        cp.tangentImpulse = e.tangentImpulse[i];
                    }
                    s->points.push_back(cp);
                }
                if (!haveVelocity && e.velocityStep == s->stepId) {
                    p.lastRelativeVelocity = e.relativeVelocity;
                    haveVelocity = true;
                }
            }
            ev.pointCount = s->points.size() - ev.firstPoint;
            ev.relativeVelocity = p.lastRelativeVelocity;
        }
        p.entered = true;
        events.push_back(ev);
    }
    std::erase_if(s->pairs, [](const std::unique_ptr<Pair>& p) { return !p->alive; });

    for (const ContactEvent& ev : events) {
        deliverSide(ev, ev.a, ev.b, true, s->points, s->receivers, s->collision);
        deliverSide(ev, ev.b, ev.a, false, s->points, s->receivers, s->collision);
    }
    events.clear();
}

void PhysicsWorld::pointerSystem()
{
    if (!Input::GetMouseButtonDown(0)) return;
    Camera* cam = Camera::main();
    if (!cam) return;
    const Vec2 p = cam->ScreenToWorldPoint(Input::mousePosition());
    Collider2D* top = nullptr;
    for (Collider2D* c : Physics2D::OverlapPointAll(p))
        if (!top || c->creationOrder() > top->creationOrder()) top = c;
    if (!top) return;
    Ref<GameObject> go(&top->gameObject());
    std::vector<Ref<Behaviour>> targets;
    for (auto& c : go->allComponents())
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) targets.emplace_back(b);
    for (auto& t : targets)
        if (Behaviour* b = t.get(); b && b->isActiveAndEnabled()) b->OnMouseDown();
}
