#pragma once
#include <functional>

#include "engine/core/Component.h"

namespace QUOX {

// A panel that counts down before an interstitial: shows, waits `duration` seconds of real time,
// runs the callback, then closes itself a second later.
class PreInterUI : public Behaviour {
public:
    float duration = 1;

    void Serialize(Fields& f) override;
    void Show(std::function<void()> callback);
    void Disable();

private:
    Routine countdown(std::function<void()> callback);
};

}  // namespace QUOX
