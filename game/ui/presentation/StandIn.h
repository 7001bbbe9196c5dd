#pragma once
#include "engine/core/Component.h"

// Shows `standIn` while `watched` is hidden, and hides it again when `watched` comes back: on the
// victory panel, a note in the skin bar's place once every skin set is owned and the bar stays away.
class StandIn : public Behaviour {
public:
    Ref<GameObject> watched;
    Ref<GameObject> standIn;

    void Serialize(Fields& f) override;
    // On showing, and after each frame's routines (where the bar hides itself after a claim).
    void OnEnable() override { follow(); }
    void LateUpdate() override { follow(); }

private:
    void follow();
};
