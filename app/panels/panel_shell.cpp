#include "app/panels/panel_shell.h"

namespace {
PANEL_SHELL *installedShell = nullptr;
TOOLS_PALETTE_LINK *installedToolsLink = nullptr;
} // namespace

void installPanelShell(PANEL_SHELL *pShell) { installedShell = pShell; }
PANEL_SHELL *currentPanelShell() { return installedShell; }
void installToolsPaletteLink(TOOLS_PALETTE_LINK *pLink) { installedToolsLink = pLink; }
TOOLS_PALETTE_LINK *currentToolsPaletteLink() { return installedToolsLink; }
