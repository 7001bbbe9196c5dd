#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

class LineRenderer;
class Rope;

// The pulsing line over the next rope to cut; it moves on as ropes are cut and hides after the last.
class HintRope : public Behaviour {
public:
    Ref<LineRenderer> lineRenderer;
    Color color{1, 1, 1, 1};

    void Serialize(Fields& f) override;
    void LateUpdate() override;

    void SetHint(const std::vector<Ref<Rope>>& ropes);
    void Close();
    int stepId() const { return step; }
    Rope* currentRope() const;
    // The pulse: 0.5 at every whole second, 1 at every half second.
    static float PulseAlpha(double seconds);

private:
    void onCut();
    void listen(Rope* rope);
    void draw();

    std::vector<Ref<Rope>> ropes;
    int step = 0;
    Ref<Rope> current;
    Ref<Rope> listened;
    Gen::Token token = 0;
};
