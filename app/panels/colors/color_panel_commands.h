// The main frame's commands for the colour panels, as a command target
// the shell chains into its routing (its accelerators give Ctrl+3 and
// Ctrl+5):
//  - 33021 "&Colors": shows the Colors panel when it is hidden and hides
//    it when it is shown; checked while the panel is visible;
//  - 33023 "D&ensitometer": hides the Densitometer when it is visible and
//    shows it otherwise; enabled, and checked while it is visible.
#pragma once

#include "app/afx/afx_core.h"

class CColorPaletteDialog;
class CDensitometerHost;

class CColorPanelCommands : public CCmdTarget {
public:
    static constexpr UINT ID_VIEW_COLORS = 33021, ID_VIEW_DENSITOMETER = 33023;

    // Either may be null: its command is then not handled.
    CColorPanelCommands(CColorPaletteDialog *pColors, CDensitometerHost *pDensitometer)
        : m_pColors(pColors), m_pDensitometer(pDensitometer) {}

    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

protected:
    void OnColors();
    void OnUpdateColors(CCmdUI *pCmdUI);
    void OnDensitometer();
    void OnUpdateDensitometer(CCmdUI *pCmdUI);

    CColorPaletteDialog *m_pColors;
    CDensitometerHost *m_pDensitometer;
    DECLARE_MESSAGE_MAP()
};
