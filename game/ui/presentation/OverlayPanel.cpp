#include "game/ui/presentation/OverlayPanel.h"

#include "game/flow/GamePlay.h"
#include "game/ui/presentation/ClosePanel.h"

void OverlayPanel::OnEnable()
{
    GamePlay* game = GamePlay::instance();
    if (!game || holding) return;
    game->HoldLevel(true);
    holding = true;
}

void OverlayPanel::Update()
{
    // The level moves again as soon as the panel starts closing: its close animation counts on game time.
    if (ClosePanel* closing = GetComponent<ClosePanel>(); holding && closing && closing->isClosing()) letGo();
}

void OverlayPanel::OnDisable()
{
    letGo();
    if (GamePlay* game = GamePlay::instance()) game->EmitShowingScreen();
}

void OverlayPanel::letGo()
{
    if (!holding) return;
    holding = false;
    if (GamePlay* game = GamePlay::instance()) game->HoldLevel(false);
}
