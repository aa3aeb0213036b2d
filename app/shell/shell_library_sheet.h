// The library sheet of the main frame (CArtsSheet): the animation library
// page (CImportSnapshotDlg) and the lens library page (CLensLibraryPage),
// made the first time either is asked for.  Window > Animation Library
// (33804, Ctrl+9) and Lens Library (33803, Ctrl+0) show the sheet with
// their page, and are disabled while it shows that page; messages 1187 and
// 1188 to the main frame bring the lens and the animation page forward.
// Return and Escape in a picture view go to the shown page while it lays
// a library out (Return applies, Escape leaves the layout).  The frame's
// side of a page's layout is SHELL_LIBRARY_FRAME_HOST's.
#pragma once

#include "app/afx/afx_core.h"
#include "app/libraries/library_frame.h"

#include <memory>

class CArtsSheet;
class CImportSnapshotDlg;
class CLensLibraryPage;
class CMainFrame;
class CPropertyPage;

enum : UINT {
    ID_WINDOW_LENS_LIBRARY = 33803,
    ID_WINDOW_ANIMATION_LIBRARY = 33804,
    WM_SHOW_LENS_LIBRARY = 1187,
    WM_SHOW_ANIMATION_LIBRARY = 1188,
};

// While a page lays a library out, the palettes and the other picture
// windows are disabled; the keyframe command goes to the frame.
class SHELL_LIBRARY_FRAME_HOST : public LIBRARY_FRAME_HOST {
public:
    explicit SHELL_LIBRARY_FRAME_HOST(CMainFrame *frame) : m_pFrame(frame) {}
    void lockForLayout(BOOL lock) override;
    void enableZoomBar(BOOL enable) override;
    void openKeyframes() override;

private:
    CMainFrame *m_pFrame;
};

class CShellLibrarySheet : public CCmdTarget {
public:
    explicit CShellLibrarySheet(CMainFrame *frame);
    ~CShellLibrarySheet() override;
    CShellLibrarySheet(const CShellLibrarySheet &) = delete;
    CShellLibrarySheet &operator=(const CShellLibrarySheet &) = delete;

    // The sheet of the running frame, or null.
    static CShellLibrarySheet *current();

    // The sheet and pages; null until first shown.
    CArtsSheet *Sheet() const { return m_sheet.get(); }
    CLensLibraryPage *LensPage() const { return m_lensPage.get(); }
    CImportSnapshotDlg *AnimationPage() const { return m_animationPage.get(); }
    // Shows the sheet (made the first time) and brings the page forward
    // unless it is the active one.
    void ShowLensLibrary();
    void ShowAnimationLibrary();
    BOOL IsPageShown(const CPropertyPage *page) const;
    // The running sheet's Animation Library page enabled or disabled: it is
    // shut while a keyframe is reviewed, since an import goes into the
    // working version.  Nothing without a sheet or page; a page made later
    // asks the keyframes whether a review is on.
    static void EnableAnimationPage(BOOL enable);
    // A picture view's Return or Escape: TRUE when the shown page took it.
    BOOL TakeViewKey(UINT key);

    void OnLensLibrary() { ShowLensLibrary(); }
    void OnAnimationLibrary() { ShowAnimationLibrary(); }
    void OnUpdateLensLibrary(CCmdUI *pCmdUI);
    void OnUpdateAnimationLibrary(CCmdUI *pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    BOOL EnsureSheet();
    void ShowPage(CPropertyPage *page);

    CMainFrame *m_pFrame;
    std::unique_ptr<CImportSnapshotDlg> m_animationPage;
    std::unique_ptr<CLensLibraryPage> m_lensPage;
    std::unique_ptr<CArtsSheet> m_sheet;
    SHELL_LIBRARY_FRAME_HOST m_host;
    LIBRARY_FRAME_HOST *m_pPreviousHost = nullptr;
};
