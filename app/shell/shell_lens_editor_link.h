// SHELL_LENS_EDITOR_LINK: the lens editor's side of the main frame (the
// Operation List palette's window, whether the active frame and the main
// window show).  The application installs it as the editor's shell and
// the editor as the session's lens-editor change receiver for the run.
#pragma once

#include "app/lens_editor/lens_editor.h"

class CWinApp;
class SESSION;

class SHELL_LENS_EDITOR_LINK : public LENS_EDITOR_SHELL {
public:
    explicit SHELL_LENS_EDITOR_LINK(CWinApp *app) : m_app(app) {}

    // The palette, set while its window exists; null: none.
    void SetOpListPalette(OP_LIST_PALETTE *palette) { m_palette = palette; }
    OP_LIST_PALETTE *viewOpListPalette() override { return m_palette; }
    bool isActiveFrameVisible() override;
    bool isMainWindowVisible() override;
    // Scrolls the active frame's picture view to the box.
    bool showInActiveView(const BBOX &box) override;

    void install(SESSION *session);
    // Takes back only what is still this link's.
    void uninstall(SESSION *session);

private:
    CWinApp *m_app;
    OP_LIST_PALETTE *m_palette = nullptr;
};
