// The animation preview player: its fields and controls over the playback
// worker.  Every frame reaches the screen on the main thread, from the
// worker's 1026.
#include "app/animation/anim_preview_dialog.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/animation/anim_player_geometry.h"
#include "app/controls/caption_static.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/pix_store_preview.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace anim_geometry;

// The large view of display mode 1: a bordered window of its own whose
// client area has the large view's size; it shows the player's current
// frame over the button face.
class CAnimLargeView : public CWnd {
public:
    // The view borrows its player. The player owns the view through m_pLargeView and resets it in
    // ApplyDisplayMode or OnDestroy, so the pointer stays valid while the view's window stands.
    explicit CAnimLargeView(CAnimPreviewDialog *pPlayer) : m_pPlayer(pPlayer) {}
    void OnPaintDC(CDC *pDC) override
    {
        // The whole target is filled first because the frame may be smaller than the view, or
        // there may be none: FrameBitmap gives null without frames, and then just the background
        // shows.
        pDC->FillSolidRect(CRect{0, 0, pDC->Target().Width(), pDC->Target().Height()}, RGB(240, 240, 240));
        if (CPixStoreBitmap *frame = m_pPlayer->FrameBitmap(m_pPlayer->GetShownFrame()))
            frame->Draw(pDC, 0, 0);
    }

private:
    CAnimPreviewDialog *m_pPlayer;
};

IMPLEMENT_DYNAMIC(CAnimPreviewDialog, CDialog)

BEGIN_MESSAGE_MAP(CAnimPreviewDialog, CDialog)
    ON_WM_DESTROY()
    ON_WM_HSCROLL()
    ON_BN_CLICKED(IDC_ANIM_HIDDEN_OK, OnDone)
    ON_EN_CHANGE(IDC_ANIM_FROM, OnFromChanged)
    ON_EN_CHANGE(IDC_ANIM_TO, OnToChanged)
    ON_EN_CHANGE(IDC_ANIM_SPEED, OnSpeedChanged)
    ON_EN_CHANGE(IDC_ANIM_PAUSE, OnPauseChanged)
    ON_MESSAGE(WM_PLAYBACK_FINISHED, OnPlaybackEnded)
    ON_MESSAGE(WM_PLAYBACK_STOPPED, OnPlaybackEnded)
    ON_MESSAGE(WM_PLAYBACK_FRAME, OnPlaybackFrame)
    ON_MESSAGE(WM_PLAYER_LOOP_CHANGED, OnLoopChanged)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

namespace {

// The frame slider's channel: the track inside the thumb's half width at
// either end.
constexpr int PLAYER_CHANNEL_INSET = 8;

} // namespace

// Records a size for GetPreviewSize to answer with before OnInitDialog has run; OnInitDialog later
// replaces it with the real client size.
CAnimPreviewDialog::CAnimPreviewDialog(CWnd *pParent, int nDisplayMode)
    : CDialog(IDD_ANIM_PREVIEW, pParent), m_nDisplayMode(nDisplayMode)
{
    // The small preview's size before any window stands: its place in the
    // template.
    if (const DLG_TEMPLATE *t = findDialogTemplate(IDD_ANIM_PREVIEW))
        for (size_t i = 0; i < t->count; ++i)
            if (t->items[i].id == IDC_ANIM_FRAME_VIEW)
                m_szSmallPreview =
                    CDialog::DialogUnitsToPixels(t->items[i].x, t->items[i].y, t->items[i].cx, t->items[i].cy).Size();
}

CAnimPreviewDialog::~CAnimPreviewDialog()
{
    // The worker posts into this object, so it must stop before any part of the object goes.
    // DestroyWindow then runs while the members still exist, as OnDestroy uses them.
    m_worker.StopPlayback();
    if (IsWindow())
        DestroyWindow();
}

// Just stores the values: a dialog already open does not show them, since OnInitDialog is what
// copies them into the fields. The play count shrinks to a loop flag, so a count of 5 comes back
// from GetPlaybackSettings as PLAYER_LOOP_PLAY_COUNT, not as 5.
void CAnimPreviewDialog::SetPlaybackSettings(int32_t frameCount, int32_t from, int32_t to, int32_t speed,
                                             int32_t pause, int32_t playCount, CWnd *pExportDialog)
{
    m_nFrameCount = frameCount;
    m_nFrom = from;
    m_nTo = to;
    m_nSpeed = speed;
    m_nPause = pause;
    m_bLoop = playCount >= 2;
    m_pExportDialog = pExportDialog;
}

// Keeps a pointer to the caller's list, which must outlive its use here. The range becomes the
// whole list, replacing any From and To given to SetPlaybackSettings before. A null or empty list
// gives a count of 0 with From 1 and To 0.
void CAnimPreviewDialog::SetFrames(const ANIM_FRAME_LIST *frames, int32_t firstFrame)
{
    m_pFrames = frames;
    m_nFrameCount = frames != nullptr ? int32_t(frames->size()) : 0;
    m_nFrom = 1;
    m_nTo = m_nFrameCount;
    // Frame numbers start at 1, so 0 or a negative number means the first frame. A number past the
    // end is kept here; FrameBitmap clamps it when it is drawn.
    m_nCurrentFrame = firstFrame > 0 ? firstFrame : 1;
    m_control.frameCount.store(m_nFrameCount);
}

void CAnimPreviewDialog::GetPlaybackSettings(int32_t *frameCount, int32_t *from, int32_t *to, int32_t *speed,
                                             int32_t *pause, int32_t *playCount) const
{
    *frameCount = m_nFrameCount;
    *from = m_nFrom;
    *to = m_nTo;
    *speed = m_nSpeed;
    *pause = m_nPause;
    *playCount = m_bLoop ? PLAYER_LOOP_PLAY_COUNT : 1;
}

// Display mode 1 answers with the large view's rectangle, even before that window exists.
// Otherwise the live preview window decides, and until it stands the size kept in
// m_szSmallPreview.
CSize CAnimPreviewDialog::GetPreviewSize() const
{
    if (m_nDisplayMode == 1)
        return m_rcLargeView.Size();
    if (m_frameView.IsWindow()) {
        CRect client;
        m_frameView.GetClientRect(&client);
        return client.Size();
    }
    return m_szSmallPreview;
}

CPixStoreBitmap *CAnimPreviewDialog::FrameBitmap(int32_t frame) const
{
    if (m_pFrames == nullptr || m_pFrames->empty())
        return nullptr;
    // Turns a frame number counted from 1 into an index and clamps it to the list: with 10 frames,
    // frame 0 gives index 0 and frame 11 gives index 9. The 64-bit arithmetic keeps the
    // subtraction from overflowing at the lowest int32_t. The empty list must have been turned
    // away above, as the upper bound would then be -1, below the lower one.
    const size_t index = size_t(std::clamp<int64_t>(int64_t(frame) - 1, 0, int64_t(m_pFrames->size()) - 1));
    return (*m_pFrames)[index];
}

CWnd *CAnimPreviewDialog::GetLargeView() const { return m_pLargeView.get(); }

// ---- playback

void CAnimPreviewDialog::post(UINT message, WPARAM wParam, LPARAM lParam)
{
    // On the worker's thread: queued for the main thread's loop.
    PostMessage(message, wParam, lParam);
}

// endFrame is one past the last frame to show: callers pass To + 1 or frame + 1. The pause is not
// a parameter but comes from m_nPause.
void CAnimPreviewDialog::StartPlayback(int32_t startFrame, int32_t endFrame, int32_t passCount, int32_t speed,
                                       int32_t direction)
{
    // The count is refreshed from the list itself, since m_nFrameCount may have been set by
    // SetPlaybackSettings to another number.
    m_control.frameCount.store(HasFrames() ? int32_t(m_pFrames->size()) : 0);
    m_worker.StartPlayback(startFrame, endFrame, passCount, speed, direction, m_nPause);
}

void CAnimPreviewDialog::StopPlayback() { m_worker.StopPlayback(); }

// A single frame is a one-pass playback of the range frame to frame + 1. The picture, slider and
// digits therefore change when the worker's frame message arrives, not before this returns.
void CAnimPreviewDialog::ShowFrame(int32_t frame, int32_t speed) { StartPlayback(frame, frame + 1, 1, speed, 1); }

// Serves both the finished and the stopped message. Repainting the dial brings its centre button
// back from Stop to Play.
LRESULT CAnimPreviewDialog::OnPlaybackEnded(WPARAM, LPARAM)
{
    if (m_jogDial.IsWindow())
        m_jogDial.Invalidate(FALSE);
    return 0;
}

// Brings the current frame, the slider, the digits and the picture into step. It handles the
// worker's posted frames and also the ones OnJogFrame sends directly.
LRESULT CAnimPreviewDialog::OnPlaybackFrame(WPARAM wParam, LPARAM)
{
    const int32_t frame = int32_t(wParam);
    m_nCurrentFrame = frame;
    if (auto *slider = static_cast<CSliderCtrl *>(GetDlgItem(IDC_ANIM_FRAME_SLIDER)); slider != nullptr)
        slider->SetPos(frame);
    m_frameNumber.SetNumber(frame);
    Repaint(frame);
    if (m_jogDial.IsWindow())
        m_jogDial.Invalidate(FALSE);
    return 0;
}

void CAnimPreviewDialog::Repaint(int32_t frame)
{
    // Set before the repaint is asked for, because the large view reads it through GetShownFrame
    // when it paints. Just one of the two views is invalidated: the large one if it is visible,
    // else the small one.
    m_nShownFrame = frame;
    if (m_pLargeView != nullptr && m_pLargeView->IsWindowVisible())
        m_pLargeView->Invalidate(FALSE);
    else if (m_frameView.IsWindow())
        m_frameView.Invalidate(FALSE);
}

// ---- the dialog

BOOL CAnimPreviewDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_frameView.SubclassItem(this, IDC_ANIM_FRAME_VIEW);
    m_fromToSlider.SubclassItem(this, IDC_ANIM_FROM_TO);
    m_frameNumber.SubclassItem(this, IDC_ANIM_FRAME_NUMBER);
    m_jogDial.SubclassItem(this, IDC_ANIM_JOG);
    // The dial's tip depends on whether the pointer rests on its button.
    AfxSetMouseTracking(&m_jogDial, TRUE);
    m_rewind.SubclassItem(this, IDC_ANIM_REWIND);
    m_forward.SubclassItem(this, IDC_ANIM_FORWARD);
    m_loopButton.SubclassItem(this, IDC_ANIM_LOOP);
    CRect preview;
    m_frameView.GetClientRect(&preview);
    m_szSmallPreview = preview.Size();
    m_nShownFrame = m_nCurrentFrame;
    m_frameNumber.SetNumber(m_nCurrentFrame);

    if (auto *slider = static_cast<CSliderCtrl *>(GetDlgItem(IDC_ANIM_FRAME_SLIDER)); slider != nullptr) {
        // The upper end is kept at 1 or more, so a player without frames gets the range 1..1
        // instead of a reversed one.
        slider->SetRange(1, std::max(m_nFrameCount, 1));
        slider->SetPos(m_nCurrentFrame);
        slider->SetTicFreq(1);
    }
    SetSelection(m_nFrom, m_nTo);
    SetItemNumber(IDC_ANIM_FROM, m_nFrom);
    SetItemNumber(IDC_ANIM_TO, m_nTo);
    SetItemNumber(IDC_ANIM_SPEED, m_nSpeed);
    SetItemNumber(IDC_ANIM_PAUSE, m_nPause);
    // Must come before ApplyDisplayMode, which measures the controls where they stand and shifts
    // them from there.
    LayOut();

    CRect title;
    DWORD titleStyle = 0;
    // The band of an earlier run went with that run's window.
    m_pTitle.reset();
    if (AfxTakeItemPlace(this, IDC_ANIM_TITLE, &title, &titleStyle)) {
        m_pTitle = std::make_unique<CCaptionStatic>();
        m_pTitle->Create("Preview", titleStyle | WS_CHILD | WS_VISIBLE, title, this, IDC_ANIM_TITLE);
        m_pTitle->SetHeight(12);
    }
    // Runs after the title is made, so that the title exists to be left out when the other
    // controls move up.
    ApplyDisplayMode();

    struct SPIN {
        UINT spin, buddy;
        int low, high, pos;
    };
    // From and To stay at least one frame apart where the count allows it: 10 frames give From
    // 1..9 and To 2..10. One frame gives 1..1 for both.
    const SPIN spins[] = {
        {IDC_ANIM_FROM_SPIN, IDC_ANIM_FROM, 1, std::max(m_nFrameCount - 1, 1), m_nFrom},
        {IDC_ANIM_TO_SPIN, IDC_ANIM_TO, std::min(2, m_nFrameCount), m_nFrameCount, m_nTo},
        {IDC_ANIM_SPEED_SPIN, IDC_ANIM_SPEED, 1, PLAYER_MAX_SPEED, m_nSpeed},
        {IDC_ANIM_PAUSE_SPIN, IDC_ANIM_PAUSE, 0, PLAYER_MAX_PAUSE, m_nPause},
    };
    // Attaching and positioning a spin can rewrite its field, and the field's change message would
    // then be taken for typing. The flag makes the change handlers return at once.
    m_bWriting = TRUE;
    for (const SPIN &s : spins)
        if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(s.spin))); spin != nullptr) {
            spin->SetBuddy(GetDlgItem(int(s.buddy)));
            spin->SetRange32(s.low, s.high);
            spin->SetPos(s.pos);
        }
    m_bWriting = FALSE;

    EnableToolTips(TRUE);
    SetDlgItemText(IDCANCEL, loadString(5200));
    // The pause field and its spin can be used just while looping; OnLoopChanged switches them
    // afterwards.
    EnablePause(m_bLoop);
    if (CWnd *ok = GetDlgItem(IDC_ANIM_HIDDEN_OK))
        ok->ShowWindow(SW_HIDE);
    return TRUE;
}

void CAnimPreviewDialog::LayOut()
{
    const CRect dial = AfxGetPlacement(&m_jogDial);
    const CRect jog{dial.left, dial.top, dial.left + JOG_SIZE, dial.top + JOG_SIZE};
    m_jogDial.MoveWindow(jog);
    // Centres the 17-pixel-high step buttons on the dial: 8 pixels lie above its middle and 9
    // below. Both are 29 wide; Rewind touches the dial's left edge and Forward starts 2 pixels
    // past its right one.
    const int top = jog.top + JOG_SIZE / 2 - 8;
    m_rewind.MoveWindow(CRect{jog.left - 29, top, jog.left, top + 17});
    m_forward.MoveWindow(CRect{jog.right + 2, top, jog.right + 31, top + 17});
    const CRect loop = AfxGetPlacement(&m_loopButton);
    m_loopButton.MoveWindow(CRect{loop.left, loop.top, loop.left + 24, loop.top + 24});
    PlaceThumbs();
}

// Needed again after any change of From, To or the track's place, since the thumbs hold plain x
// positions and not frame numbers.
void CAnimPreviewDialog::PlaceThumbs()
{
    CWnd *slider = GetDlgItem(IDC_ANIM_FRAME_SLIDER);
    if (slider == nullptr || !m_fromToSlider.IsWindow())
        return;
    const CRect track = AfxGetPlacement(slider);
    const CRect range = AfxGetPlacement(&m_fromToSlider);
    // Moves the channel's ends from the dialog's coordinates into the range control's own. With a
    // track from 20 to 220 and the control starting at 12, left is 20 + 8 - 12 = 16, right is 220
    // - 8 - 12 = 200, and the rightmost thumb place is 197.
    const int left = track.left + PLAYER_CHANNEL_INSET - range.left;
    const int right = track.right - PLAYER_CHANNEL_INSET - range.left;
    m_fromToSlider.SetLimits(left, right - 3);
    // With fewer than two frames there is no span to divide, so the To thumb goes straight to the
    // right end.
    m_fromToSlider.SetThumbs(thumbX(m_nFrom, m_nFrameCount, left, right - 3),
                             m_nFrameCount < 2 ? right - 3 : thumbX(m_nTo, m_nFrameCount, left, right - 3));
}

// For mode 1 the shift starts from where the controls stand now, so applying it twice to one
// window would move them twice. OnInitDialog applies it once per window.
void CAnimPreviewDialog::ApplyDisplayMode()
{
    if (m_nDisplayMode != 1) {
        if (m_pLargeView != nullptr) {
            m_pLargeView->DestroyWindow();
            m_pLargeView.reset();
        }
        return;
    }
    // The small preview goes; everything under the title moves up by its
    // height and the dialog shrinks by as much.
    const CRect preview = AfxGetPlacement(&m_frameView);
    const int shift = preview.Height();
    m_frameView.ShowWindow(SW_HIDE);
    for (CWnd *child : GetChildren()) {
        if (child == &m_frameView || child == m_pTitle.get())
            continue;
        const CRect r = AfxGetPlacement(child);
        // Controls above the preview's top edge stay put. With a preview at top 30 and 120 high, a
        // control at 160 moves to 40.
        if (r.top >= preview.top)
            child->MoveWindow(CRect{r.left, r.top - shift, r.right, r.bottom - shift});
    }
    CRect client;
    GetClientRect(&client);
    const CRect outer = AfxGetPlacement(this);
    SetWindowSize(outer.Width(), std::max(outer.Height() - shift, 1));
    PlaceThumbs();

    m_pLargeView = std::make_unique<CAnimLargeView>(this);
    const CSize screen = AfxGetMaximizedSize();
    const CSize size = m_rcLargeView.Size();
    // Centres the view, but a view larger than the screen starts at 0 so its top-left corner stays
    // visible: 2000 wide on 1920 would otherwise start at -40.
    const int x = std::max((screen.cx - size.cx) / 2, 0);
    const int y = std::max((screen.cy - size.cy) / 2, 0);
    m_pLargeView->Create(nullptr, CRect{x, y, x + size.cx, y + size.cy}, WS_POPUP | WS_BORDER);
    m_pLargeView->SetWindowSize(size.cx, size.cy);
    m_pLargeView->ShowWindow(SW_SHOW);
}

void CAnimPreviewDialog::SetSelection(int32_t first, int32_t last)
{
    m_nSelFirst = first;
    m_nSelLast = last;
}

// The flag hides the program's own write from the change handlers, which run during the
// SetDlgItemText call. It ends up FALSE whatever it was before, so don't call this inside a wider
// stretch that relies on m_bWriting.
void CAnimPreviewDialog::SetItemNumber(UINT nID, int32_t value)
{
    m_bWriting = TRUE;
    SetDlgItemText(int(nID), std::to_string(value).c_str());
    m_bWriting = FALSE;
}

int32_t CAnimPreviewDialog::ItemNumber(UINT nID) const
{
    const std::string text = GetDlgItemText(int(nID));
    // An empty or non-numeric field reads as 0, and "12ab" as 12. Larger numbers are clamped and
    // not cut off: 3000000000 becomes 2147483647.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

void CAnimPreviewDialog::EnablePause(BOOL bEnable)
{
    for (UINT id : {UINT(IDC_ANIM_PAUSE), UINT(IDC_ANIM_PAUSE_SPIN)})
        if (CWnd *item = GetDlgItem(int(id)))
            item->EnableWindow(bEnable);
}

// ---- the frame slider

void CAnimPreviewDialog::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar *pScrollBar)
{
    CWnd *slider = GetDlgItem(IDC_ANIM_FRAME_SLIDER);
    // The slider arrives typed as a scroll bar, so only the pointer is compared, as a window.
    // Scrolling from any other control is ignored.
    if (slider == nullptr || reinterpret_cast<CWnd *>(pScrollBar) != slider)
        return;
    const int32_t frame = sliderFrame(nSBCode, int32_t(nPos), m_nCurrentFrame, m_nFrameCount);
    // A negative answer means this scroll code calls for no frame change.
    if (frame < 0)
        return;
    m_nCurrentFrame = frame;
    static_cast<CSliderCtrl *>(slider)->SetPos(frame);
    if (IsPlaybackRunning()) {
        // Moving the slider takes over from the playback.
        m_control.passCount.store(1);
        // Start and end become the same frame, which leaves an empty range as the end is
        // exclusive. This is stored before the stop, and no new playback is started on this path.
        m_control.startFrame.store(frame);
        m_control.endFrame.store(frame);
        StopPlayback();
        return;
    }
    ShowFrame(frame, 100);
}

// ---- the dial, the buttons and the range slider

void CAnimPreviewDialog::OnJogCentreReleased()
{
    // The same button stops a running playback and starts an idle one. From 3 and To 7 are passed
    // as 3 and 8, so that frame 7 is played too.
    if (IsPlaybackRunning())
        StopPlayback();
    else
        StartPlayback(m_nFrom, m_nTo + 1, m_bLoop ? PLAYBACK_LOOP_PASSES : 1, m_nSpeed, 1);
    m_jogDial.Invalidate(FALSE);
}

void CAnimPreviewDialog::OnJogFrame(int32_t frame)
{
    m_nShownFrame = frame;
    if (m_pLargeView != nullptr && m_pLargeView->IsWindowVisible())
        m_pLargeView->Invalidate(FALSE);
    else
        m_frameView.Invalidate(FALSE);
    // Sent, not posted, so OnPlaybackFrame has updated the current frame, slider and digits before
    // this returns, without going through the worker. The handler does not read the 1.
    SendMessage(WM_PLAYBACK_FRAME, WPARAM(frame), 1);
}

void CAnimPreviewDialog::OnJogKnobReleased()
{
    if (IsPlaybackRunning())
        m_worker.RequestStop();
}

// Does nothing during playback, as ShowFrame would start a playback of its own over the running
// one.
void CAnimPreviewDialog::OnStepReleased(BOOL bForward)
{
    if (IsPlaybackRunning())
        return;
    ShowFrame(bForward ? m_nTo : m_nFrom, PLAYER_MAX_SPEED);
}

void CAnimPreviewDialog::OnLoopToggled()
{
    m_bLoopButton = !m_bLoopButton;
    // Stored in the shared control block, where the worker can see it without a restart.
    m_control.passCount.store(m_bLoopButton ? PLAYBACK_LOOP_PASSES : 1);
    SendMessage(WM_PLAYER_LOOP_CHANGED, WPARAM(m_bLoopButton), 0);
}

LRESULT CAnimPreviewDialog::OnLoopChanged(WPARAM wParam, LPARAM)
{
    EnablePause(wParam != 0);
    return 0;
}

// Keeps From below To by stopping the dragged thumb one frame short of the other. With From 4 and
// To 6 of 10 frames, dragging From to 8 gives 5, and dragging To to 2 gives 5.
void CAnimPreviewDialog::OnThumbDragged(BOOL bTo, int32_t frame)
{
    const int32_t minX = m_fromToSlider.GetMinX();
    const int32_t maxX = m_fromToSlider.GetMaxX();
    if (!bTo) {
        // No room for From below To. Leaving here also keeps the clamp below from getting an upper
        // bound smaller than its lower one.
        if (m_nTo - 1 < 1)
            return;
        const int32_t from = std::clamp(frame, 1, m_nTo - 1);
        // Many mouse moves fall on the same frame; these need no new thumb place, text or range.
        if (from == m_nFrom)
            return;
        m_nFrom = from;
        m_fromToSlider.SetThumbs(thumbX(from, m_nFrameCount, minX, maxX), m_fromToSlider.GetToX());
        SetItemNumber(IDC_ANIM_FROM, from);
        if (IsPlaybackRunning())
            m_control.startFrame.store(from);
    } else {
        if (m_nFrom + 1 > m_nFrameCount)
            return;
        const int32_t to = std::clamp(frame, m_nFrom + 1, m_nFrameCount);
        if (to == m_nTo)
            return;
        m_nTo = to;
        m_fromToSlider.SetThumbs(m_fromToSlider.GetFromX(), draggedToThumbX(to, m_nFrameCount, minX, maxX));
        SetItemNumber(IDC_ANIM_TO, to);
        // A running playback takes the new end at once, one past To because the end is exclusive.
        // An idle player needs nothing here, as the next start passes From and To itself.
        if (IsPlaybackRunning())
            m_control.endFrame.store(to + 1);
    }
    SetSelection(m_nFrom, m_nTo);
}

// The dragged thumb's limit on the other field's spin is set at release, not at each drag step.
// Releasing From at 5 makes the To spin run from 6.
void CAnimPreviewDialog::OnThumbReleased(BOOL bTo)
{
    if (!bTo) {
        if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_ANIM_TO_SPIN)))
            spin->SetRange32(m_nFrom + 1, m_nFrameCount);
    } else if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_ANIM_FROM_SPIN))) {
        spin->SetRange32(1, m_nTo - 1);
    }
}

// ---- the fields

void CAnimPreviewDialog::OnFromChanged()
{
    // Set while the program itself writes the field; without this check a correction below would
    // start the handler again.
    if (m_bWriting)
        return;
    const int32_t typed = ItemNumber(IDC_ANIM_FROM);
    const int32_t from = typedFrom(typed, m_nTo);
    m_nFrom = from;
    // Text that needs no correction is left as typed, so "007" stays while m_nFrom becomes 7,
    // provided typedFrom accepts it.
    if (from != typed)
        SetItemNumber(IDC_ANIM_FROM, from);
    SetSelection(m_nFrom, m_nTo);
    // Reads m_nFrom, so it must follow the assignment above.
    PlaceThumbs();
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_ANIM_TO_SPIN)))
        spin->SetRange32(m_nFrom + 1, m_nFrameCount);
    m_control.startFrame.store(m_nFrom);
}

void CAnimPreviewDialog::OnToChanged()
{
    if (m_bWriting)
        return;
    const int32_t typed = ItemNumber(IDC_ANIM_TO);
    const int32_t to = typedTo(typed, m_nFrom, m_nFrameCount);
    m_nTo = to;
    if (to != typed)
        SetItemNumber(IDC_ANIM_TO, to);
    SetSelection(m_nFrom, m_nTo);
    PlaceThumbs();
    if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_ANIM_FROM_SPIN)))
        spin->SetRange32(1, m_nTo - 1);
    // To is inclusive in the field but the worker's end is exclusive, hence the 1 added.
    m_control.endFrame.store(m_nTo + 1);
}

void CAnimPreviewDialog::OnSpeedChanged()
{
    if (m_bWriting)
        return;
    const int32_t typed = ItemNumber(IDC_ANIM_SPEED);
    m_nSpeed = typedSpeed(typed);
    // Just a speed that is too high is written back. An emptied field reads as 0 and stays empty,
    // so a new number can be typed, while m_nSpeed holds what typedSpeed makes of 0.
    if (typed > PLAYER_MAX_SPEED)
        SetItemNumber(IDC_ANIM_SPEED, m_nSpeed);
    m_control.speed.store(m_nSpeed);
}

void CAnimPreviewDialog::OnPauseChanged()
{
    if (m_bWriting)
        return;
    const int32_t typed = ItemNumber(IDC_ANIM_PAUSE);
    m_nPause = typedPause(typed);
    // Unlike the speed, any corrected pause is written back, whether it was too low or too high.
    if (typed != m_nPause)
        SetItemNumber(IDC_ANIM_PAUSE, m_nPause);
    m_control.pause.store(m_nPause);
}

BOOL CAnimPreviewDialog::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    // idFrom holds a window just when this flag is set; otherwise it is a plain number and the
    // cast below would make a bad pointer.
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return FALSE;
    static const struct {
        UINT id;
        const char *text;
    } tips[] = {
        {IDC_ANIM_FROM_TO, "From/To Slider"}, {IDC_ANIM_FRAME_SLIDER, "Frame Slider"},
        {IDC_ANIM_REWIND, "Rewind"},          {IDC_ANIM_FORWARD, "Forward"},
        {IDC_ANIM_LOOP, "Loop On/Off"},
    };
    const UINT id = UINT(reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID());
    if (id == IDC_ANIM_JOG) {
        // The dial has two tips, chosen by where the pointer last rested. The texts are literals,
        // so they outlive this call; the cast merely fits lpszText's type and nothing here writes
        // through it.
        tip->lpszText = const_cast<char *>(m_jogDial.IsOverButton() ? "Play/Stop" : "Frame Jog Dial");
        return TRUE;
    }
    for (const auto &entry : tips)
        if (entry.id == id) {
            tip->lpszText = const_cast<char *>(entry.text);
            return TRUE;
        }
    return FALSE;
}

// ---- closing

void CAnimPreviewDialog::OnOK()
{
    // Enter only lets go of the export dialog; the player stays open.
    m_pExportDialog = nullptr;
}

// Reached from the hidden button and from OnCancel, so both close the player with IDCANCEL.
// Playback stops before the dialog ends.
void CAnimPreviewDialog::OnDone()
{
    StopPlayback();
    m_pExportDialog = nullptr;
    EndDialog(IDCANCEL);
}

void CAnimPreviewDialog::OnCancel() { OnDone(); }

void CAnimPreviewDialog::OnDestroy()
{
    // No worker may post to a window on its way out.
    StopPlayback();
    // The large view is a popup of its own, so it is taken down here. Clearing the pointer lets a
    // later run of the dialog start without it.
    if (m_pLargeView != nullptr) {
        m_pLargeView->DestroyWindow();
        m_pLargeView.reset();
    }
    m_nShownFrame = 1;
    m_pExportDialog = nullptr;
}
