// The dialog bars of the two windows a picture frame can become: the lens
// mask window (CMaskCaptionBar on top, template 360, and CMaskButtonBar at
// the bottom, template 353, "Update" and "Cancel") and the Edit Source
// Image window (the same caption bar, and CEditSourceBar at the bottom,
// template 30739: the Move and Rotate Source Image tools, OK and Cancel).
// Every picture frame holds one bar of each class; only those windows make
// their bars' windows.
//
// What the buttons end (writing the mask back, closing the window and
// putting the program back as it was) belongs to the main frame: the bars
// reach it through FRAME_WINDOWS_HOST, which the shell installs.
#pragma once

#include "app/afx/afx_bars.h"
#include "app/afx/afx_image.h"
#include "app/controls/caption_static.h"

class FRAME_WINDOWS_HOST {
public:
    virtual ~FRAME_WINDOWS_HOST() = default;
    // The mask window's Update (the edited mask goes back into the lens)
    // and Cancel; the frame is the mask window's.
    virtual void UpdateMask(CWnd *pFrame) = 0;
    virtual void CancelMask(CWnd *pFrame) = 0;
    // The Edit Source Image window ends with OK (2126) or Cancel (2).
    virtual void EndEditSource(UINT nButton) = 0;
};
void installFrameWindowsHost(FRAME_WINDOWS_HOST *pHost);
FRAME_WINDOWS_HOST *currentFrameWindowsHost();

// The caption strip of both windows: static 2080 of template 360 as a
// CCaptionStatic, by which the window is dragged.
class CMaskCaptionBar : public CDialogBar {
    DECLARE_DYNAMIC(CMaskCaptionBar)
public:
    enum { IDD = 360, IDC_CAPTION = 2080, BAR_ID = 361 };
    // The bar from template 360 on top of the frame, its strip over item
    // 2080 dragging the frame, in the active-caption colour, 13 high, with
    // the title; with the close action the strip's button cancels the
    // frame.  FALSE when the bar cannot be made.
    BOOL CreateOn(CFrameWnd *pFrame, const char *title, int closeAction);
    CCaptionStatic &Caption() { return m_caption; }

protected:
    CCaptionStatic m_caption;
};

class CMaskButtonBar : public CDialogBar {
    DECLARE_DYNAMIC(CMaskButtonBar)
public:
    enum { IDD = 353, IDC_UPDATE = 2126, BAR_ID = 354 };
    BOOL CreateOn(CFrameWnd *pFrame);
    void OnUpdate();
    void OnCancel();

protected:
    DECLARE_MESSAGE_MAP()
};

class CEditSourceBar : public CDialogBar {
    DECLARE_DYNAMIC(CEditSourceBar)
public:
    enum { IDD = 30739, IDC_MOVE = 2192, IDC_ROTATE = 2194, IDC_OK = 2126, BAR_ID = 30740 };
    // The tools of the two buttons: select and move, and rotate.
    static constexpr int32_t MOVE_TOOL = 171;
    static constexpr int32_t ROTATE_TOOL = 169;

    // The bar from the template at the bottom of the frame: its two tool
    // pictures, Move checked and current, and its fixed size and the gap
    // between Rotate and OK measured.  FALSE when the bar cannot be made.
    BOOL Create(CWnd *pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    // Re-places the four buttons after a size change (nothing without a
    // window and a parent).
    void LayoutButtons();
    BOOL IsMoveChecked() const { return m_bMoveChecked != 0; }
    BOOL IsRotateChecked() const { return m_bRotateChecked != 0; }
    CSize FixedSize() const { return {m_nFixedWidth, m_nFixedHeight}; }
    int Gap() const { return m_nGap; }

protected:
    void OnMove();
    void OnRotate();
    void OnOK();
    void OnCancel();
    void SetTool(int32_t code);
    BOOL OnToolTipText(UINT nID, NMHDR *pHeader, LRESULT *pResult);

    CBitmap m_moveBitmap;
    CBitmap m_rotateBitmap;
    int m_nFixedWidth = 0;
    int m_nFixedHeight = 0;
    int m_nGap = 20;
    int32_t m_bMoveChecked = 0;
    int32_t m_bRotateChecked = 0;
    DECLARE_MESSAGE_MAP()
};
