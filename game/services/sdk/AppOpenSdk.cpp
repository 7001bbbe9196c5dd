/*
 * Keeps two pieces of process-wide state: the app-open SDK in use, built as a house network on
 * first access, and the last reported app state, which filters repeats.
 */
#include "game/services/sdk/AppOpenSdk.h"

#include "game/services/sdk/HouseAppOpenNetwork.h"

namespace QUOX {

const char* AppStateName(AppState state) { return state == AppState::Foreground ? "Foreground" : "Background"; }

namespace {
std::unique_ptr<IAppOpenSdk>& activeAppOpen()
{
    static std::unique_ptr<IAppOpenSdk> sdk = std::make_unique<HouseAppOpenNetwork>();
    return sdk;
}
AppState currentState = AppState::Foreground;
}  // namespace

namespace AppOpenSdk {
IAppOpenSdk& Active() { return *activeAppOpen(); }
void SetActive(std::unique_ptr<IAppOpenSdk> sdk)
{
    activeAppOpen() = sdk ? std::move(sdk) : std::make_unique<HouseAppOpenNetwork>();
}
}  // namespace AppOpenSdk

namespace AppStateEventNotifier {
SdkEvent<AppState>& AppStateChanged()
{
    static SdkEvent<AppState> event;
    return event;
}
void Notify(AppState state)
{
    if (state == currentState) return;
    // Stored before raising, so a listener that calls Notify with this state again stops at the
    // check above.
    currentState = state;
    AppStateChanged().Raise(state);
}
void Reset() { currentState = AppState::Foreground; }
}  // namespace AppStateEventNotifier

}  // namespace QUOX
