// The palettes of the main frame as the shell installs them: the Tools
// palette (the panels' TOOLS_PALETTE_LINK, the session's TOOLS receiver,
// "&Tools\tCtrl+1"), the Options holder (the OPTIONS receiver,
// "&Options\tCtrl+7"), and the Operation List palette with the adapter
// through which the lens editor fills it ("Ope&ration List\tCtrl+2").
// The colours the eyedropper picks reach the Tools palette's swatches
// through the painting operations' host, while the palettes are in force.
// The palettes' requests to the main frame (1124 for a tool, 1132-1137
// from the Operation List) are answered here: the main frame hands every
// message it does not map to ShellPaletteMessage.
#pragma once

#include "app/afx/afx_core.h"
#include "app/lens_editor/op_list_palette.h"

#include <memory>

// A tool's shortcut key typed in a picture view, posted to the main frame
// so that it is handled after the view's own message: wParam the key.
constexpr UINT WM_VIEW_TOOL_KEY = 0x0400 + 0x2F9;

class COpListPalette;
class COptionsHolderCommands;
class CToolsPaletteCommands;
class CWnd;
class SESSION;
class SHELL_LENS_EDITOR_LINK;

// The lens editor's OP_LIST_PALETTE over the Operation List palette.
class SHELL_OP_LIST_PALETTE : public OP_LIST_PALETTE {
public:
    explicit SHELL_OP_LIST_PALETTE(COpListPalette *palette) : m_palette(palette) {}
    void Reset() override;
    void SyncItemStates() override;
    void EnableControls(bool enable) override;
    bool HasItems() override;
    bool HasItem(INT_OBJECT *object) override;
    void AddItem(INT_OBJECT *object, INT_OBJECT *parent, const char *label, bool makeVisible) override;
    void InsertItem(INT_OBJECT *object, INT_OBJECT *target, const char *label, int32_t position, bool isOperation,
                    bool open) override;
    void RemoveItem(INT_OBJECT *object) override;
    void SetItemText(INT_OBJECT *object, const char *label) override;
    void SetItemChecked(INT_OBJECT *object, bool checked) override;
    bool IsItemOpen(INT_OBJECT *object) override;
    void SetItemCurrent(INT_OBJECT *object, bool current) override;
    void SetCurrentLayerItem(INT_OBJECT *layer) override;
    void UpdateControls(INT_OBJECT *object) override;
    void UpdateExportMark(INT_OBJECT *object) override;
    int GetMaskOutState() override;
    void SetMaskOutState(int state) override;
    void EndLabelEdit() override;
    CMenu *GetLayerMenu() override;
    void PlaceCurtain(INT_OBJECT *object) override;

private:
    COpListPalette *m_palette;
};

class CShellPalettes : public CCmdTarget {
public:
    static constexpr UINT ID_WINDOW_OPLIST = 33020;

    CShellPalettes(SESSION *session, SHELL_LENS_EDITOR_LINK *lensEditorLink);
    ~CShellPalettes() override;

    // The palettes in force, or null.
    static CShellPalettes *current();

    BOOL OnCmdMsg(UINT nID, int nCode, void *pExtra, AFX_CMDHANDLERINFO *pHandlerInfo) override;
    // Answers the palettes' messages to the main frame; FALSE for others.
    BOOL HandleFrameMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);

    COpListPalette *OpListPalette() const { return m_opList.get(); }
    // Shows the Operation List (made under the frame the first time) and
    // lets the lens editor fill it; hides it, keeping its placement.
    void ShowOpList(CWnd *pFrame, BOOL bShow);

protected:
    void OnOpList();
    void OnUpdateOpList(CCmdUI *pCmdUI);
    void OnOpListCommand(CWnd *pFrame, int code, LPARAM argument);
    DECLARE_MESSAGE_MAP()

private:
    SESSION *m_session;
    SHELL_LENS_EDITOR_LINK *m_lensEditorLink;
    std::unique_ptr<CToolsPaletteCommands> m_toolsCommands;
    std::unique_ptr<COptionsHolderCommands> m_optionsCommands;
    std::unique_ptr<COpListPalette> m_opList;
    std::unique_ptr<SHELL_OP_LIST_PALETTE> m_opListLink;
};

// What the main frame calls for a message no entry of its map took.
BOOL ShellPaletteMessage(CWnd *pFrame, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult);
