/*
 * Builds a rope as a chain of hinged segments between a head and a tail, and takes it apart again
 * when it is cut. One of the two Connect overloads creates the segments; Start calls the plain one
 * if nothing was built yet, then registers the rope with both ends and makes sure a distance joint
 * limits how far they can part. A cut releases the ends at once, and two routines then eat the
 * remains away from the cut outward. Those routines and the line callbacks share joints and count,
 * so segment indices must stay fixed after building.
 */
#include "game/rope/Rope.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/DistanceJoint2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/EventLog.h"
#include "engine/platform/Log.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/routine/Time.h"
#include "game/core/EffectPool.h"
#include "game/flow/GamePlay.h"
#include "game/flow/Level.h"
#include "game/rope/RopeJoint.h"
#include "game/targets/Balloon.h"
#include "game/targets/Human.h"
#include "game/targets/RopeTarget.h"

void Rope::Serialize(Fields& f)
{
    f("head", head);
    f("tail", tail);
    f("jointMass", jointMass);
    f("jointLength", jointLength);
    f("ropeWidth", ropeWidth);
    f("jointPrefab", jointPrefab);
    f("lineRenderer", lineRenderer);
    f("lineRenderer2", lineRenderer2);
}

int Rope::SegmentCount(float span, float length)
{
    // Written as negated comparisons so that NaN also gives 0.
    if (!(length > 0) || !(span >= 0)) return 0;
    // With a length of 0.5, a span of 1.25 gives 2.5 and rounds to 2, while 1.75 gives 3.5 and
    // rounds to 4.
    const double n = std::nearbyint(static_cast<double>(span) / length);  // the default mode rounds halves to even
    // Anything over the limit, infinity included, becomes limit + 1: the cast cannot overflow and
    // the caller can still tell that the rope is too long.
    return n <= kMaxSegments ? static_cast<int>(n) : kMaxSegments + 1;
}

namespace {
// A rope asked for more segments than it may have: names the rope and the field, and builds none.
bool tooManySegments(const GameObject& rope, int count, float span, float jointLength)
{
    if (count <= Rope::kMaxSegments) return false;
    Log::Error("rope \"" + rope.name + "\", field \"jointLength\": " + Fields::shortNumber(jointLength) + " over " +
               Fields::shortNumber(span) + " m needs more than " + std::to_string(Rope::kMaxSegments) + " segments");
    return true;
}
}  // namespace

Level* Rope::level() const { return owner.get(); }
void Rope::SetLevel(Level* l) { owner = l; }

bool Rope::AnchorHead() const { return head && head->isAnchor; }

// Any target that is not the head gets the head back, even one that does not belong to this rope.
RopeTarget* Rope::GetOtherTarget(RopeTarget* target) const { return target == head.get() ? tail.get() : head.get(); }

// Both ends must exist; the two Connect overloads check that before calling.
void Rope::placeBetweenEnds()
{
    const Vec2 h = head->transform().position(), t = tail->transform().position();
    transform().setPosition(h);
    // Up points from the tail toward the head, so the segments hang along local down.
    const Vec2 up = h - t;
    // Local up is at 90 degrees when the rotation is 0, hence the subtraction. With the head at
    // the origin and the tail at (3, 0), up points to 180 degrees, the rotation is 90 and local
    // down points at the tail.
    transform().setRotation(std::atan2(up.y, up.x) * Mathf::Rad2Deg - 90.0f);
}

// Returns null, leaving no half-made clone behind, when the template is missing or lacks a
// RopeJoint with a hinge.
RopeJoint* Rope::makeSegment(int i, float spacing)
{
    if (!jointPrefab) return nullptr;
    GameObject* go = jointPrefab->Instantiate(&transform());
    RopeJoint* seg = go ? go->GetComponent<RopeJoint>() : nullptr;
    if (!seg || !seg->joint()) {
        Log::Error(gameObject().name + ": the rope's segment template needs a RopeJoint with a hinge");
        if (go) DestroyImmediate(go);
        return nullptr;
    }
    go->name = "Segment " + std::to_string(i);
    // The hinge sits at the upper end of the segment, where it meets the one above.
    seg->joint()->setAnchor({0, jointLength * 0.5f});
    if (Rigidbody2D* rb = seg->body()) rb->setMass(jointMass);
    // Segment centres lie half a spacing into their slot: with a spacing of 0.5, segment 2 hangs
    // at -1.25. The position is local to the rope, so placeBetweenEnds has to run before this.
    go->transform().setLocalPosition({0, -(spacing * i + spacing * 0.5f)});
    go->transform().setLocalRotation(0);
    seg->SetRope(this);
    return seg;
}

void Rope::Connect()
{
    if (!tail || !head) {
        Log::Error("can co head va tail");
        return;
    }
    // A rebuilt rope drops its old segments first.
    for (auto& j : joints)
        if (RopeJoint* old = j.get()) DestroyImmediate(&old->gameObject());
    joints.clear();
    // The drive list holds raw pointers to the old segments and must be rebuilt before it is used
    // again.
    driveListStale = true;
    placeBetweenEnds();
    const float span = Vec2::Distance(head->transform().position(), tail->transform().position());
    count = SegmentCount(span, jointLength);
    // A refused rope goes on with no segments and still counts as built, so Start does not try
    // again.
    if (tooManySegments(gameObject(), count, span, jointLength)) count = 0;
    if (lineRenderer) lineRenderer->SetPositionCount(count);
    for (int i = 0; i < count; ++i) {
        RopeJoint* seg = makeSegment(i, jointLength);
        if (!seg) return;
        if (i > 0) {
            seg->Connect(*joints.back(), i);
            // The first and last segments get no motor: of four segments, only 1 and 2 do.
            if (i < count - 1) seg->UseMotor();
        }
        joints.push_back(seg);
        if (lineRenderer) lineRenderer->SetPosition(i, seg->transform().position());
    }
    built = true;
    if (joints.empty()) return;
    first = joints.front();
    last = joints.back();
    first->ConnectTo(*head);
    connectTail(*tail);
}

// The number of segments follows from length, but they are spread over the present distance
// between the ends. With a length of 3, a jointLength of 0.5 and ends 1 apart, six segments start
// about 0.17 from each other, and the hinges push them out to full length.
void Rope::Connect(RopeTarget* newHead, RopeTarget* newTail, float length)
{
    if (Level* l = owner.get()) l->AddRope(this);
    head = newHead;
    tail = newTail;
    if (!head || !tail) {
        Log::Error("can co head va tail");
        return;
    }
    joints.clear();
    driveListStale = true;
    placeBetweenEnds();
    count = SegmentCount(length, jointLength);
    if (tooManySegments(gameObject(), count, length, jointLength)) count = 0;
    if (lineRenderer) lineRenderer->SetPositionCount(count);
    const Vec2 h = head->transform().position(), t = tail->transform().position();
    const float spacing = count > 0 ? Vec2::Distance(h, t) / count : 0;
    for (int i = 0; i < count; ++i) {
        RopeJoint* seg = makeSegment(i, spacing);
        if (!seg) return;
        if (i > 0) {
            // The hinge meets the lower end of the segment above, however far apart they start.
            seg->joint()->setAutoConfigureConnectedAnchor(false);
            seg->joint()->setConnectedAnchor({0, -jointLength * 0.5f});
            seg->Connect(*joints.back(), i);
            if (i < count - 1) seg->UseMotor();
        }
        joints.push_back(seg);
    }
    built = true;
    if (joints.empty()) return;
    first = joints.front();
    last = joints.back();
    // Start finds this joint in place and does not add its own looser one.
    addDistanceJoint(length, endsMayCollide());
    first->ConnectTo(*head);
    connectTail(*tail);
    tail->BeingCatched();
}

// Collision between the ends stays on unless both are Human or at least one is a Balloon.
bool Rope::endsMayCollide() const
{
    const bool bothHuman = dynamic_cast<Human*>(head.get()) && dynamic_cast<Human*>(tail.get());
    // Exactly a balloon, not something derived from one.
    auto isBalloon = [](const RopeTarget* t) { return t && typeid(*t) == typeid(Balloon); };
    const bool balloon = isBalloon(head.get()) || isBalloon(tail.get());
    return !bothHuman && !balloon;
}

void Rope::addDistanceJoint(float length, bool enableColision)
{
    // The joint lives on the head's object, not on the rope's, so destroying the rope does not
    // remove it; Cut and Release do that themselves.
    auto* dj = head->gameObject().AddComponent<DistanceJoint2D>();
    dj->setAutoConfigureDistance(false);
    // For a length of 3 and a jointLength of 0.5 the limit is 3.25.
    dj->setDistance(jointLength * 0.5f + length);
    // Only the greatest distance is limited, so the ends can still come closer and let the rope
    // hang slack.
    dj->setMaxDistanceOnly(true);
    dj->setEnableCollision(enableColision);
    dj->setConnectedBody(tail->rb());
    distance = dj;
}

void Rope::connectTail(RopeTarget& target)
{
    RopeJoint* end = last.get();
    if (!end) return;
    // The last segment's own hinge already holds it to the segment above, so the tail needs a
    // second one. Its anchor is the target's position in the segment's local space.
    auto* hinge = end->gameObject().AddComponent<HingeJoint2D>();
    hinge->setAnchor(end->transform().InverseTransformPoint(target.transform().position()));
    hinge->setConnectedBody(target.rb());
}

void Rope::Start()
{
    // The lines follow the segments when they are drawn, not every frame.
    const Ref<Rope> self(this);
    if (LineRenderer* line = lineRenderer.get())
        line->beforeDraw = [self] {
            if (Rope* r = self.get()) r->followLine();
        };
    if (LineRenderer* line = lineRenderer2.get())
        line->beforeDraw = [self] {
            if (Rope* r = self.get()) r->followLine2();
        };
    // A rope connected from code before Start keeps the segments it has.
    if (!built) Connect();
    if (joints.empty() || !head || !tail) return;
    first = joints.front();
    last = joints.back();
    head->AddRope(this);
    tail->AddRope(this);
    if (distance) return;
    const Vec2 h = head->transform().position(), t = tail->transform().position();
    // The rope may stretch 5 % plus half a segment beyond its starting span.
    addDistanceJoint(Vec2::Distance(h, t) * 1.05f, endsMayCollide());
}

Vec2 Rope::segmentPosition(int i) const
{
    // An index out of range or a destroyed segment gives the origin, so a line must not be asked
    // to show such a point.
    if (i < 0 || i >= static_cast<int>(joints.size())) return {};
    RopeJoint* seg = joints[static_cast<std::size_t>(i)].get();
    if (!seg) return {};
    if (Rigidbody2D* rb = seg->body()) return rb->position();
    return seg->transform().position();
}

void Rope::refreshDriveList()
{
    driveList.clear();
    for (const auto& j : joints)
        if (RopeJoint* seg = j.get()) driveList.push_back({seg, seg->joint()});
    // The raw pointers are good only while Object::deaths() still returns this value; FixedUpdate
    // compares the two before each pass.
    driveListAt = Object::deaths();
    driveListStale = false;
}

// Drives every bending segment in one pass: one call per rope rather than one per segment.
void Rope::FixedUpdate()
{
    if (driveListStale || driveListAt != Object::deaths()) refreshDriveList();
    for (const Driven& d : driveList)
        if (RopeJoint* seg = d.segment; seg->isActiveAndEnabled() && seg->hasStarted())
            seg->Drive(d.hinge ? d.hinge : seg->joint());
}

void Rope::followLine()
{
    if (LineRenderer* line = lineRenderer.get(); line && line->enabled() && line->positionCount() > 1) {
        const int n = line->positionCount();
        // Point k follows segment k. During a fade the last point instead hangs from the segment
        // before it by fadeOffset, so the line shortens smoothly rather than by whole segments.
        for (int k = 0; k < n; ++k)
            line->SetPosition(k, fade && k == n - 1 ? segmentPosition(k - 1) + fadeOffset : segmentPosition(k));
    }
}

void Rope::followLine2()
{
    LineRenderer* line2 = lineRenderer2.get();
    if (!line2 || !line2->gameObject().activeInHierarchy() || !line2->enabled() || line2->positionCount() <= 1) return;
    const int n = line2->positionCount();
    for (int k = 0; k < n; ++k) {
        // This line is numbered from the tail: with ten segments, point 0 is segment 9. Its last
        // point is the end next to the cut.
        const int s = count - 1 - k;
        line2->SetPosition(k, fade && k == n - 1 ? segmentPosition(s + 1) + fadeOffset2 : segmentPosition(s));
    }
}

void Rope::Cut()
{
    Cut(first.get());
}

// Cuts next to the given end; any target other than the tail counts as the head.
void Rope::Cut(RopeTarget* from) { Cut(from == tail.get() ? last.get() : first.get()); }

void Rope::Cut(RopeJoint* from)
{
    if (wasCut) return;
    // Set before anything else is called, so a second hit from the same stroke or a call back from
    // a handler ends at the check above.
    wasCut = true;
    if (Level* l = owner.get()) l->Cut();
    if (DistanceJoint2D* dj = distance.get()) Destroy(dj);
    distance.reset();
    // Both ends forget the rope before CheckFree is called on them further down.
    if (head) head->RemoveRope(this);
    if (tail) tail->RemoveRope(this);
    // Stays -1 when the segment is null or not in this rope. The head side then has nothing to
    // remove, and cutting2 fades the whole rope from segment 0.
    int fromId = -1;
    for (std::size_t i = 0; i < joints.size(); ++i)
        if (joints[i].get() == from && from) fromId = static_cast<int>(i);
    if (GamePlay* game = GamePlay::instance(); game && game->cutEffectPool && from) {
        if (ParticleSystem* ps = game->cutEffectPool->GetEntity()) {
            ps->transform().setPosition(from->transform().position());
            ps->gameObject().SetActive(true);
            ps->Play();
        }
    }
    EventLog::Emit("cut", {{"rope", gameObject().name}, {"segment", fromId}});
    // CheckFree and the event handlers may destroy this rope, so self is tested after them before
    // any member is touched.
    const Ref<Rope> self(this);
    StartRoutine(cutting(fromId));
    StartRoutine(cutting2(fromId));
    fade = true;
    if (head) head->CheckFree();
    if (self && tail) tail->CheckFree();
    if (!self) return;
    // wasCut is already set here, and HintRope moves to its next rope from this event.
    OnCutted.Raise();
    if (self && onCuttedEvt) onCuttedEvt();
    if (!self) return;
    // The falling remains no longer touch the bodies they held.
    if (head && head->col) IgnoreCollision(*head->col);
    if (tail && tail->col) IgnoreCollision(*tail->col);
}

// Removes the head side, from the cut segment up to segment 0. A cut at segment 3 takes 3, 2, 1
// and 0, each lasting about 0.05 seconds and at least one frame.
Routine Rope::cutting(int fromId)
{
    for (int i = fromId;; --i) {
        if (i < 0) {
            if (lineRenderer) lineRenderer->setEnabled(false);
            fadeEnded();
            co_return;
        }
        if (lineRenderer) lineRenderer->SetPositionCount(i + 1);
        for (float timer = 0.05f; timer > 0; co_await NextFrame{}) {
            timer -= Time::deltaTime();
            // The factor runs from 1 down to 0 as the timer falls from 0.05, drawing the line's
            // end back to the next segment; at 0.025 it is halfway.
            if (i > 0) fadeOffset = (segmentPosition(i) - segmentPosition(i - 1)) * (timer * 20);
        }
        // The entry in joints stays as an empty reference, since erasing it would shift the
        // indices that cutting2 and the lines use.
        if (RopeJoint* seg = joints[static_cast<std::size_t>(i)].get()) Destroy(&seg->gameObject());
    }
}

// Removes the tail side, from the segment below the cut to the last one, at the same pace as
// cutting.
Routine Rope::cutting2(int fromId)
{
    if (lineRenderer2) {
        lineRenderer2->gameObject().SetActive(true);
        // With ten segments and a cut at 3, six points remain, for segments 9 down to 4.
        const int n = count - fromId - 1;
        lineRenderer2->SetPositionCount(n);
        if (n > 1)
            for (int k = 0; k < n; ++k) {
                const int s = count - 1 - k;
                lineRenderer2->SetPosition(k, k == n - 1 ? segmentPosition(s + 1) + fadeOffset2 : segmentPosition(s));
            }
    }
    for (int i = fromId + 1;; ++i) {
        if (i >= count) {
            if (lineRenderer2) lineRenderer2->setEnabled(false);
            fadeEnded();
            co_return;
        }
        if (lineRenderer2) lineRenderer2->SetPositionCount(count - i);
        for (float timer = 0.05f; timer > 0; co_await NextFrame{}) {
            timer -= Time::deltaTime();
            // The last segment has no neighbour below it, so the offset is left as it was.
            if (i < count - 1) fadeOffset2 = (segmentPosition(i) - segmentPosition(i + 1)) * (timer * 20);
        }
        if (RopeJoint* seg = joints[static_cast<std::size_t>(i)].get()) Destroy(&seg->gameObject());
    }
}

void Rope::fadeEnded()
{
    // Both routines end here, and only the second arrival reports the rope as spent.
    if (++fadesEnded == 2) EventLog::Emit("rope_spent", {{"rope", gameObject().name}});
}

void Rope::Free()
{
    if (head) head->Free();
    if (tail) tail->Free();
}

void Rope::IgnoreCollision(Collider2D& col)
{
    // Segments already eaten away by a fade are skipped.
    for (auto& j : joints)
        if (RopeJoint* seg = j.get(); seg && seg->col()) Physics2D::IgnoreCollision(*seg->col(), col);
}

// Removes the rope without counting as a cut: wasCut stays false, OnCutted is not raised, and
// there is no fade or effect.
void Rope::Release()
{
    EventLog::Emit("released", {{"rope", gameObject().name}});
    if (head && head->col) IgnoreCollision(*head->col);
    if (tail && tail->col) IgnoreCollision(*tail->col);
    if (head) head->RemoveRope(this);
    if (tail) tail->RemoveRope(this);
    if (DistanceJoint2D* dj = distance.get()) Destroy(dj);
    distance.reset();
    // The segments are children of the rope's transform and go with it.
    Destroy(&gameObject());
}
