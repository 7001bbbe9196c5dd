#pragma once
#include <memory>

// The device vibrator, behind an interface so a phone build can plug in its platform's.
class IVibration {
public:
    virtual ~IVibration() = default;
    virtual void Vibrate(int milliseconds) = 0;
};

// The desktop has no vibrator: a vibration becomes a "vibrate" harness event and a debug log line.
class DesktopVibration : public IVibration {
public:
    void Vibrate(int milliseconds) override;
};

namespace Vibration {
// The implementation in use; the desktop stand-in unless replaced.
IVibration& Active();
// Replaces the implementation; null brings back the desktop stand-in.
void SetActive(std::unique_ptr<IVibration> implementation);
}  // namespace Vibration
