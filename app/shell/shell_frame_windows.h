// The main frame's two special picture windows.
//
// The lens mask window (EditLensMask, message 1132 with 2001 from the
// Operation List): the first selected lens's mask opens as a picture of its
// own (a MASK_SCENE) in a captionless "Mask" frame placed over the lens,
// never smaller than 110 x 130, with the caption and Update / Cancel bars;
// the other document frames are disabled until Update (the mask goes back
// into the lens) or Cancel.  A second request while one is open does
// nothing; full-screen mode and a maximised frame come back afterwards.
//
// The Edit Source Image window (the Fetch Image dialog's Edit Source, as
// its FETCH_IMAGE_FRAME): the source picture opens in a captionless "Edit
// Source Image" frame at the user's view's zoom, halved until it fits the
// MDI client (never below the smallest zoom), never narrower than the tool
// bar plus twice the frame's edges; the Operation List hides, the other
// document frames and every menu but Edit, Lens and Help are disabled, and
// the area being fetched is outlined on the source picture's band.
// OK keeps the marking lens where the user left it; Cancel deletes that
// lens, the one the mode saw made (told from the lenses the source held
// when the mode began, by identity checked against the live objects),
// whatever the selection then holds.  Then everything comes back as it was and the
// Fetch Image dialog resumes with the button.
//
// Each window's bars belong to the state here, not to the frame.
#pragma once

#include "app/lens_dialogs/fetch_image_dialog.h"
#include "app/panels/frames/frame_bars.h"

#include <memory>
#include <set>

class CFrameWnd;
class CMainFrame;
class CMDIChildWnd;
class CTessalyApp;
class CTessalyView;
class MASK_SCENE;
class LENS;
class PICTURE;

// Posted to the main frame: a frame to maximise again once the window
// closing before it has gone (wParam the frame).
constexpr UINT WM_MAXIMIZE_AGAIN = 0x0400 + 0x2F8;

class CShellFrameWindows : public FRAME_WINDOWS_HOST {
public:
    // The smallest zoom a source window opens at (1/16).
    static constexpr double SMALLEST_ZOOM = 1.0 / 16.0;
    static constexpr int MASK_MIN_WIDTH = 110;
    static constexpr int MASK_MIN_HEIGHT = 130;

    explicit CShellFrameWindows(CTessalyApp *app);
    ~CShellFrameWindows() override;
    static CShellFrameWindows *current();

    // ---- the lens mask window
    void EditLensMask(CWnd *pMainFrame);
    void UpdateMask(CWnd *pFrame) override;
    void CancelMask(CWnd *pFrame) override;
    BOOL IsMaskWindowOpen() const { return m_pMaskFrame != nullptr; }
    CMDIChildWnd *MaskFrame() const { return m_pMaskFrame; }

    // ---- the Edit Source Image window
    void BeginEditSource(LENS_TRANSFORM_EFFECT_OP *op, PICTURE *source, int number);
    void EndEditSource(UINT nButton) override;
    // After a move, scale or rotation in the source window's view: the
    // step the fetched area's outline took since the last time goes into
    // the lens transform's source side, the outline becomes its source
    // shape, and the transform is performed again in the user's picture.
    // Nothing outside source editing, in another view, or without a
    // selected lens.
    void CommitSourceEdit(CTessalyView *view);
    BOOL IsEditSourceActive() const { return m_bEditSourceActive; }
    CMDIChildWnd *SourceFrame() const { return m_pSourceFrame; }
    CEditSourceBar *SourceBar() const { return m_pSourceBar.get(); }
    // The zoom factor z (below 1 a reduction) at which a w x h picture in a
    // frame of b pixels of edges across and e down fits a client of the
    // size: z halved from the start until it fits, but never below the
    // smallest zoom.
    static double FitSourceZoom(double start, int w, int h, int b, int e, int clientWidth, int clientHeight);
    // The zoom factor of a view's zoom level (0 is 100 %).
    static double ZoomFactorOfLevel(int32_t level);
    // Enables or disables the frame of every open document but one.
    static void EnableDocumentFrames(BOOL bEnable, CWnd *pExcept);
    // The library sheet's snapshot page, when it has a window.
    static void EnableSnapshotPage(BOOL bEnable);
    // Enables or disables every menu of the frame's bar but Edit, Lens
    // and Help.
    static void EnableMenusForEditSource(CFrameWnd *pFrame, BOOL bEnable);
    FETCH_IMAGE_FRAME *FetchFrame();
    // WM_MAXIMIZE_AGAIN: the frame, when it still is one of the main
    // frame's, is maximised.
    void MaximizeAgain(CMDIChildWnd *pFrame);

private:
    class FETCH_FRAME;
    CMainFrame *Frame() const;
    // Runs File New over the picture; the new active child frame.
    CMDIChildWnd *OpenPictureWindow(PICTURE *picture);
    void CloseMaskWindow();
    void RestoreFrameState(BOOL bFullScreen, BOOL bMaximized, CMDIChildWnd *pFrame);
    // Outlines the area being fetched (the first lens of the source's
    // selection) on the source's band, or takes the outlines away.
    static void MarkFetchedArea(PICTURE *source, BOOL bMark);
    // The lenses the picture holds now.
    static std::set<LENS *> LensesOf(PICTURE *picture);

    CTessalyApp *m_app;
    // The mask window.
    CMDIChildWnd *m_pMaskFrame = nullptr;
    CMDIChildWnd *m_pRememberedFrame = nullptr;
    MASK_SCENE *m_pMaskScene = nullptr;
    BOOL m_bMaskLeftFullScreen = FALSE;
    BOOL m_bMaskWasMaximized = FALSE;
    std::unique_ptr<CMaskCaptionBar> m_pMaskCaption;
    std::unique_ptr<CMaskButtonBar> m_pMaskButtons;
    int m_nMaskCount = 0;
    // The Edit Source Image window.
    std::unique_ptr<FETCH_FRAME> m_pFetchFrame;
    CMDIChildWnd *m_pSourceFrame = nullptr;
    CMDIChildWnd *m_pUserFrame = nullptr;
    PICTURE *m_pSource = nullptr;
    PICTURE *m_pCallerPicture = nullptr;
    LENS_TRANSFORM_EFFECT_OP *m_pCallerOp = nullptr;
    std::set<LENS *> m_lensesBefore;
    BOOL m_bEditSourceActive = FALSE;
    BOOL m_bSourceWasFullScreen = FALSE;
    BOOL m_bSourceWasMaximized = FALSE;
    BOOL m_bOpListWasShown = FALSE;
    std::unique_ptr<CMaskCaptionBar> m_pSourceCaption;
    std::unique_ptr<CEditSourceBar> m_pSourceBar;
};
