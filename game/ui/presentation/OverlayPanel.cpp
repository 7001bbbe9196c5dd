/*
 * Holds the level still under an open overlay and tracks which named overlay is the newest.
 * OnEnable counts the panel, lists and logs it if it is named, and takes the holds on GamePlay.
 * letGo gives them back, either once the panel's ClosePanel starts closing or at the latest in
 * OnDisable. The `counted` and `holding` flags keep a repeated call from counting or releasing
 * twice.
 */
#include "game/ui/presentation/OverlayPanel.h"

#include <algorithm>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/platform/EventLog.h"
#include "game/flow/GamePlay.h"
#include "game/ui/presentation/ClosePanel.h"

namespace {
// Named panels in the order they opened; a destroyed one reads as null and is skipped.
std::vector<Ref<const OverlayPanel>>& namedOpen()
{
    static std::vector<Ref<const OverlayPanel>> open;
    return open;
}
}  // namespace

void OverlayPanel::Serialize(Fields& f)
{
    f("screen", screen);
    f("fullScreen", fullScreen);
}

void OverlayPanel::OnEnable()
{
    if (!counted) ++openCount;
    counted = true;
    if (!screen.empty()) {
        namedOpen().emplace_back(this);
        EventLog::Emit("screen", {{"screen", screen}});
    }
    GamePlay* game = GamePlay::instance();
    // Without a GamePlay `holding` stays false, so letGo later has nothing to release.
    if (!game || holding) return;
    game->HoldLevel(true);
    if (fullScreen) game->HoldScreens(true);
    holding = true;
}

void OverlayPanel::Update()
{
    // The level moves again as soon as the panel starts closing: its close animation counts on game time.
    if (ClosePanel* closing = GetComponent<ClosePanel>(); holding && closing && closing->isClosing()) letGo();
}

void OverlayPanel::OnDisable()
{
    if (counted) --openCount;
    counted = false;
    auto& open = namedOpen();
    open.erase(std::remove_if(open.begin(), open.end(), [this](const Ref<const OverlayPanel>& p) { return !p || p.get() == this; }),
               open.end());
    letGo();
    // Comes last: this panel has left the list by now, so topNamed no longer returns it.
    if (GamePlay* game = GamePlay::instance()) game->EmitShowingScreen();
}

const OverlayPanel* OverlayPanel::topNamed()
{
    const auto& open = namedOpen();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (const OverlayPanel* p = it->get()) return p;
    return nullptr;
}

void OverlayPanel::letGo()
{
    if (!holding) return;
    holding = false;
    if (GamePlay* game = GamePlay::instance()) {
        game->HoldLevel(false);
        if (fullScreen) game->HoldScreens(false);
    }
}
