#pragma once
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Template.h"

#include "engine/physics/DistanceJoint2D.h"
#include "engine/render/LineRenderer.h"
#include "game/rope/RopeJoint.h"
#include "game/targets/RopeTarget.h"

class Collider2D;
class Level;

// A rope of hinged segments between two rope targets. A cut removes its distance joint at once
// and then destroys the segments one every 0.05 s outward from the cut, toward both ends.
class Rope : public Behaviour {
public:
    Ref<RopeTarget> head;
    Ref<RopeTarget> tail;
    float jointMass = 1;
    float jointLength = 0.27f;
    float ropeWidth = 0.13f;
    TemplateRef jointPrefab;
    Ref<LineRenderer> lineRenderer;
    Ref<LineRenderer> lineRenderer2;
    std::function<void()> onCuttedEvt;
    Gen OnCutted;

    void Serialize(Fields& f) override;
    void Start() override;
    void FixedUpdate() override;

    const std::vector<Ref<RopeJoint>>& ropeJoints() const { return joints; }
    bool isBuilt() const { return built; }
    bool cutted() const { return wasCut; }
    bool AnchorHead() const;
    int jointCount() const { return count; }
    RopeJoint* firstJoint() const { return first.get(); }
    RopeJoint* lastJoint() const { return last.get(); }
    DistanceJoint2D* distanceJoint() const { return distance.get(); }
    Level* level() const;

    void Connect();
    void Connect(RopeTarget* head, RopeTarget* tail, float length);
    void Cut(RopeJoint* from);
    void Cut();
    void Cut(RopeTarget* from);
    void Free();
    void Release();
    void IgnoreCollision(Collider2D& col);
    RopeTarget* GetOtherTarget(RopeTarget* target) const;
    void SetLevel(Level* level);

    // More would overflow the physics engine's pair buffer long before anyone could see them.
    static constexpr int kMaxSegments = 500;
    // Segments for a span, rounded to the nearest whole number with halves to the even neighbour;
    // kMaxSegments + 1 for anything over the limit (or not finite), 0 for no length.
    static int SegmentCount(float span, float jointLength);

private:
    void placeBetweenEnds();
    RopeJoint* makeSegment(int i, float spacing);
    void addDistanceJoint(float length, bool enableColision);
    bool endsMayCollide() const;
    void connectTail(RopeTarget& target);
    Vec2 segmentPosition(int i) const;
    Routine cutting(int fromId);
    Routine cutting2(int fromId);
    void followLine();
    void followLine2();
    void fadeEnded();
    void refreshDriveList();

    std::vector<Ref<RopeJoint>> joints;
    Ref<RopeJoint> first, last;
    Ref<DistanceJoint2D> distance;
    Ref<Level> owner;
    int count = 0;
    bool built = false;
    bool wasCut = false;
    bool fade = false;
    int fadesEnded = 0;
    Vec2 fadeOffset, fadeOffset2;
    // The segments and their hinges as raw pointers, taken from the Refs and good while no object
    // has died and the segment list stands: the drive reads them every step.
    struct Driven {
        RopeJoint* segment;
        HingeJoint2D* hinge;  // null until the segment has found its hinge
    };
    std::vector<Driven> driveList;
    std::uint64_t driveListAt = 0;
    bool driveListStale = true;
};
