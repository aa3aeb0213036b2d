// COptionsHolder: the one object behind Window > Options (command 33034,
// "&Options\tCtrl+7").  It keeps whether the Options palette is switched
// on (the command's check mark), hears the option pane of each tool that
// becomes current, and keeps the Color Spread tool's two colours in step
// with the session's foreground and background colours.  No tool panel is
// ever handed to it (the panels open only as operation editors), so the
// Options palette never shows a window.
//
// It is the session's OPTIONS change receiver while switched on; with no
// panel held a change does nothing.
#pragma once

#include "app/afx/afx_core.h"
#include "editor/session.h"

class BRED_OP;
class CToolOptionsPanel;

class COptionsHolder : public CObject, public SESSION_CHANGE_RECEIVER {
public:
    static constexpr UINT ID_WINDOW_OPTIONS = 33034;

    static COptionsHolder &instance();

    // The pane of the tool just made current; kept nowhere.
    BOOL SetOptionPane(const char *paneName, BRED_OP *toolOp);
    // The "on" step of Window > Options.
    BOOL Show() { return TRUE; }
    // The Color Spread prototype's first colour takes the session's
    // foreground, its second the background.  A library error is shown
    // (and cleared); TRUE always.
    BOOL SyncSpreadColors();
    void NotifyPictureChanged(int32_t code);

    // Window > Options.
    void ToggleShown();
    // A tool request of the Tools palette (message 1124): with the
    // double-click flag the Options palette is switched on and the kind
    // plus 1000 (the tool with its options wanted) is answered for the
    // tool switcher; else the kind itself.
    int32_t NoteToolRequest(int32_t kind, int32_t doubleClick);
    void SetShown(BOOL bShown) { m_bShown = bShown ? 1 : 0; }
    BOOL IsShown() const { return m_bShown != 0; }
    CToolOptionsPanel *Panel() const { return m_pPanel; }

    bool isPresent() override { return m_bShown != 0; }
    void noteChange(int32_t code) override { NotifyPictureChanged(code); }

private:
    uint8_t m_bShown = 0;
    CToolOptionsPanel *m_pPanel = nullptr;
};

// Command 33034 as a command target the shell chains into its routing:
// toggles the holder; always enabled, checked while switched on.
class COptionsHolderCommands : public CCmdTarget {
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;

protected:
    void OnOptions();
    void OnUpdateOptions(CCmdUI *pCmdUI);
    DECLARE_MESSAGE_MAP()
};
