/*
 * Builds three dialog bars for frame windows and turns their button clicks into calls elsewhere.
 * Update, OK and Cancel go to the one installed FRAME_WINDOWS_HOST, and do nothing while none is
 * installed; Move and Rotate go to the current TOOL_SWITCHER. The bars do not close themselves or
 * end the editing, which is left to the host. CEditSourceBar also measures its template layout in
 * Create, and LayoutButtons later works from those measures, so Create has to come first.
 */
#include "app/panels/frames/frame_bars.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_preview.h"
#include "app/panels/colors/color_drawing.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"

namespace {

FRAME_WINDOWS_HOST *installedFrameWindowsHost = nullptr;

// The active caption's colour of the system's classic scheme.
constexpr COLORREF ACTIVE_CAPTION = RGB(0, 84, 227);

// Shared by the two mask bars, which add their own side and border. CEditSourceBar takes its whole
// style from the caller.
constexpr UINT kBarStyle = CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_HIDE_INPLACE;

} // namespace

// Keeps only the pointer and deletes nothing, so the host must stay alive until another, or null,
// is installed.
void installFrameWindowsHost(FRAME_WINDOWS_HOST *pHost) { installedFrameWindowsHost = pHost; }
FRAME_WINDOWS_HOST *currentFrameWindowsHost() { return installedFrameWindowsHost; }

// ---- CMaskCaptionBar

IMPLEMENT_DYNAMIC(CMaskCaptionBar, CDialogBar)

BOOL CMaskCaptionBar::CreateOn(CFrameWnd *pFrame, const char *title, int closeAction)
{
    if (pFrame == nullptr || !CDialogBar::Create(pFrame, IDD, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | kBarStyle, BAR_ID))
        return FALSE;
    CRect place;
    DWORD style = 0;
    // The template's IDC_CAPTION item supplies the rectangle, and the caption window made there
    // takes over its ID. The style that comes back is not used.
    if (!AfxTakeItemPlace(this, IDC_CAPTION, &place, &style) ||
        !m_caption.Create(title, WS_CHILD | WS_VISIBLE, place, this, IDC_CAPTION))
        return FALSE;
    m_caption.SetFrame(pFrame);
    m_caption.SetCloseAction(closeAction);
    m_caption.SetBandColor(ACTIVE_CAPTION);
    m_caption.SetHeight(13);
    m_caption.SetTitle(title);
    return TRUE;
}

// ---- CMaskButtonBar

IMPLEMENT_DYNAMIC(CMaskButtonBar, CDialogBar)

BEGIN_MESSAGE_MAP(CMaskButtonBar, CDialogBar)
    ON_BN_CLICKED(CMaskButtonBar::IDC_UPDATE, OnUpdate)
    ON_BN_CLICKED(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

BOOL CMaskButtonBar::CreateOn(CFrameWnd *pFrame)
{
    return pFrame != nullptr && CDialogBar::Create(pFrame, IDD, CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP | kBarStyle, BAR_ID);
}

void CMaskButtonBar::OnUpdate()
{
    // The parent is the frame given to CreateOn, which tells the host whose mask is meant.
    if (FRAME_WINDOWS_HOST *host = currentFrameWindowsHost(); host != nullptr)
        host->UpdateMask(GetParent());
}

void CMaskButtonBar::OnCancel()
{
    if (FRAME_WINDOWS_HOST *host = currentFrameWindowsHost(); host != nullptr)
        host->CancelMask(GetParent());
}

// ---- CEditSourceBar

IMPLEMENT_DYNAMIC(CEditSourceBar, CDialogBar)

BEGIN_MESSAGE_MAP(CEditSourceBar, CDialogBar)
    ON_BN_CLICKED(CEditSourceBar::IDC_MOVE, OnMove)
    ON_BN_CLICKED(CEditSourceBar::IDC_ROTATE, OnRotate)
    ON_BN_CLICKED(CEditSourceBar::IDC_OK, OnOK)
    ON_BN_CLICKED(IDCANCEL, OnCancel)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

BOOL CEditSourceBar::Create(CWnd *pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    if (!CDialogBar::Create(pParentWnd, nIDTemplate, nStyle, nID))
        return FALSE;
    // The tool codes double as the bitmaps' resource IDs. The bitmaps are members because a button
    // does not own the image it is given, so they must last as long as it shows them.
    m_moveBitmap.LoadBitmap(MOVE_TOOL);
    m_rotateBitmap.LoadBitmap(ROTATE_TOOL);
    if (auto *move = dynamic_cast<CButton *>(GetDlgItem(IDC_MOVE)); move != nullptr)
        move->SetBitmap(m_moveBitmap.GetSafeHandle());
    if (auto *rotate = dynamic_cast<CButton *>(GetDlgItem(IDC_ROTATE)); rotate != nullptr)
        rotate->SetBitmap(m_rotateBitmap.GetSafeHandle());
    m_bMoveChecked = 1;
    m_bRotateChecked = 0;
    CheckDlgButton(IDC_MOVE, BST_CHECKED);
    // Creating the bar also switches the editor to the move tool, so the tool in use agrees with
    // the checked button.
    SetTool(MOVE_TOOL);
    EnableToolTips(TRUE);
    // Taken while the buttons still stand where the template put them; LayoutButtons compares the
    // stretched bar with this width.
    const CSize fixed = CalcFixedLayout(FALSE, TRUE);
    m_nFixedWidth = fixed.cx;
    m_nFixedHeight = fixed.cy;
    CWnd *ok = GetDlgItem(IDC_OK);
    CWnd *rotate = GetDlgItem(IDC_ROTATE);
    // The template's space between Rotate and OK: with Rotate ending at 60 and OK starting at 90
    // it is 30.
    if (ok != nullptr && rotate != nullptr)
        m_nGap = AfxGetPlacement(ok).left - AfxGetPlacement(rotate).right;
    return TRUE;
}

void CEditSourceBar::SetTool(int32_t code)
{
    if (TOOL_SWITCHER *tools = TOOL_SWITCHER::current(); tools != nullptr) {
        tools->setTool(code);
        color_drawing::reportPendingError();
    }
}

// Both buttons are set outright, so a second click on the chosen tool leaves it checked, and the
// two are never checked together.
void CEditSourceBar::OnMove()
{
    m_bMoveChecked = 1;
    m_bRotateChecked = 0;
    CheckDlgButton(IDC_MOVE, BST_CHECKED);
    CheckDlgButton(IDC_ROTATE, BST_UNCHECKED);
    SetTool(MOVE_TOOL);
}

void CEditSourceBar::OnRotate()
{
    m_bMoveChecked = 0;
    m_bRotateChecked = 1;
    CheckDlgButton(IDC_MOVE, BST_UNCHECKED);
    CheckDlgButton(IDC_ROTATE, BST_CHECKED);
    SetTool(ROTATE_TOOL);
}

void CEditSourceBar::OnOK()
{
    // The host is given the button's own ID, IDC_OK of this bar here and IDCANCEL from OnCancel,
    // and tells the two endings apart by it.
    if (FRAME_WINDOWS_HOST *host = currentFrameWindowsHost(); host != nullptr)
        host->EndEditSource(IDC_OK);
}

void CEditSourceBar::OnCancel()
{
    if (FRAME_WINDOWS_HOST *host = currentFrameWindowsHost(); host != nullptr)
        host->EndEditSource(IDCANCEL);
}

BOOL CEditSourceBar::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return TRUE;
    const int id = reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID();
    if (id == IDC_MOVE || id == IDC_ROTATE) {
        // A string resource ID in place of a text: the tooltip control loads the string itself
        // from the module in hinst.
        tip->lpszText = MAKEINTRESOURCE(id == IDC_MOVE ? 6173 : 6175);
        tip->hinst = AfxGetResourceHandle();
    }
    return TRUE;
}

// Places the buttons from right to left, each from the new place of the one before, so the order
// Cancel, OK, Rotate, Move matters. Only the horizontal positions change.
void CEditSourceBar::LayoutButtons()
{
    if (!IsWindow() || GetParent() == nullptr)
        return;
    CWnd *cancel = GetDlgItem(IDCANCEL);
    CWnd *ok = GetDlgItem(IDC_OK);
    CWnd *rotate = GetDlgItem(IDC_ROTATE);
    CWnd *move = GetDlgItem(IDC_MOVE);
    if (cancel == nullptr || ok == nullptr || rotate == nullptr || move == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    const CRect cancelPlace = AfxGetPlacement(cancel);
    // The space above a vertically centred Cancel serves as the unit for the other gaps. A bar 30
    // high with a button of 22 gives 4: Cancel ends 4 from the right edge, OK 16 before Cancel,
    // Move 8 before Rotate.
    const int m = (client.Height() - cancelPlace.Height()) / 2;
    auto placeRight = [](CWnd *button, int right) {
        const CRect place = AfxGetPlacement(button);
        button->MoveWindow(CRect{right - place.Width(), place.top, right, place.bottom});
        return CRect{right - place.Width(), place.top, right, place.bottom};
    };
    const CRect cancelNow = placeRight(cancel, client.right - m);
    const CRect okNow = placeRight(ok, cancelNow.left - 4 * m);
    const CRect rotatePlace = AfxGetPlacement(rotate);
    CRect rotateNow;
    // On a narrow bar Rotate keeps the template's gap to OK. With a fixed width of 300, a gap of
    // 30 and m of 4, this holds below 326.
    if (client.Width() < m_nFixedWidth + m_nGap - m) {
        rotateNow = placeRight(rotate, okNow.left - m_nGap);
    } else {
        // Half of Rotate's width plus 2 * m to the right of the middle of the space before OK.
        // With that space from 0 to 300, a width of 40 and m of 4, Rotate starts at 178 and Move
        // then ends at 170.
        const int left = (client.left + okNow.left + rotatePlace.Width()) / 2 + 2 * m;
        rotateNow = CRect{left, rotatePlace.top, left + rotatePlace.Width(), rotatePlace.bottom};
        rotate->MoveWindow(rotateNow);
    }
    placeRight(move, rotateNow.left - 2 * m);
    Invalidate();
}
