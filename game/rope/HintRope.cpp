/*
 * Shows one rope of an ordered list at a time as a pulsing line. SetHint starts at the first rope
 * and subscribes to its OnCutted event; each cut then runs onCut, which picks the next rope and
 * moves the subscription there. The line is redrawn from the segments in LateUpdate.
 */
#include "game/rope/HintRope.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/EventLog.h"
#include "engine/render/LineRenderer.h"
#include "engine/routine/Time.h"
#include "game/rope/Rope.h"
#include "game/rope/RopeJoint.h"

void HintRope::Serialize(Fields& f)
{
    f("lineRenderer", lineRenderer);
    f("color", color);
}

Rope* HintRope::currentRope() const { return current.get(); }

float HintRope::PulseAlpha(double seconds)
{
    // The whole seconds are removed in double, so the pulse stays smooth after a long run. For
    // 3.25 the fraction is 0.25 and the result 0.75.
    const float f = std::clamp(static_cast<float>(seconds - std::floor(seconds)), 0.0f, 1.0f);
    return 0.5f + (0.5f - std::fabs(f - 0.5f));
}

void HintRope::listen(Rope* rope)
{
    // Coming from onCut, this unsubscribes from the very rope whose event is being raised.
    if (Rope* old = listened.get()) old->OnCutted.Unsubscribe(token);
    listened = rope;
    if (!rope) return;
    const Ref<HintRope> self(this);
    token = rope->OnCutted.Subscribe([self] {
        if (HintRope* h = self.get()) h->onCut();
    });
}

void HintRope::SetHint(const std::vector<Ref<Rope>>& list)
{
    ropes = list;
    step = 0;
    current = ropes.empty() ? nullptr : ropes[0].get();
    if (!current) return;
    listen(current.get());
    if (lineRenderer) lineRenderer->SetPositionCount(static_cast<int>(current->ropeJoints().size()));
    draw();
    gameObject().SetActive(true);
    EventLog::Emit("hint", {{"step", step}});
}

void HintRope::onCut()
{
    // Ropes cut out of order are skipped: with A, B, C and B already cut, cutting A leads straight
    // to C.
    do {
        if (step >= static_cast<int>(ropes.size()) - 1) {
            Close();
            return;
        }
        ++step;
        current = ropes[static_cast<std::size_t>(step)].get();
    } while (current && current->cutted());
    if (!current) return;
    if (lineRenderer) lineRenderer->SetPositionCount(static_cast<int>(current->ropeJoints().size()));
    draw();
    listen(current.get());
    EventLog::Emit("hint", {{"step", step}});
}

void HintRope::Close() { gameObject().SetActive(false); }

void HintRope::LateUpdate() { draw(); }

void HintRope::draw()
{
    Rope* rope = current.get();
    if (!rope || !lineRenderer) return;
    const auto& joints = rope->ropeJoints();
    if (lineRenderer->positionCount() != static_cast<int>(joints.size()))
        lineRenderer->SetPositionCount(static_cast<int>(joints.size()));
    for (std::size_t i = 0; i < joints.size(); ++i) {
        RopeJoint* seg = joints[i].get();
        // A destroyed segment leaves its point where it was last drawn.
        if (!seg) continue;
        Rigidbody2D* rb = seg->body();
        lineRenderer->SetPosition(static_cast<int>(i), rb ? rb->position() : seg->transform().position());
    }
    // The pulse overwrites the alpha, so only the red, green and blue of color matter.
    color.a = PulseAlpha(Time::timeAsDouble());
    lineRenderer->startColor = color;
    lineRenderer->endColor = color;
}
