// The player's controls: presses, drags and releases become calls on the
// player; each control draws itself from the player's state into an image
// of its client's size.
#include "app/animation/anim_preview_controls.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/animation/anim_player_geometry.h"
#include "app/animation/anim_preview_dialog.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/pix_store_preview.h"

#include <algorithm>
#include <string>

IMPLEMENT_DYNAMIC(CAnimPlayerControl, CStatic)
IMPLEMENT_DYNAMIC(CAnimFrameView, CAnimPlayerControl)
IMPLEMENT_DYNAMIC(CFrameNumberDisplay, CAnimPlayerControl)
IMPLEMENT_DYNAMIC(CJogDial, CAnimPlayerControl)
IMPLEMENT_DYNAMIC(CStepButton, CAnimPlayerControl)
IMPLEMENT_DYNAMIC(CLoopButton, CAnimPlayerControl)
IMPLEMENT_DYNAMIC(CFromToSlider, CAnimPlayerControl)

BEGIN_MESSAGE_MAP(CJogDial, CAnimPlayerControl)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CStepButton, CAnimPlayerControl)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CLoopButton, CAnimPlayerControl)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CFromToSlider, CAnimPlayerControl)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

namespace {

using namespace anim_geometry;

// Packs an opaque pixel with alpha in the top byte, then red, green and blue. Each part must be 0
// to 255, as a larger one would spill into its neighbour.
uint32_t playerPixel(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

const uint32_t PLAYER_BLACK = playerPixel(0, 0, 0);
const uint32_t PLAYER_DIALOG_GREY = playerPixel(206, 206, 206);
const uint32_t PLAYER_DIGIT_RED = playerPixel(255, 50, 50);
const uint32_t PLAYER_FACE = playerPixel(72, 72, 72);
const uint32_t PLAYER_RIM = playerPixel(24, 24, 24);
const uint32_t PLAYER_BUTTON = playerPixel(40, 40, 40);
const uint32_t PLAYER_BUTTON_DOWN = playerPixel(16, 16, 16);
const uint32_t PLAYER_SYMBOL = playerPixel(0, 255, 0);
const uint32_t PLAYER_SYMBOL_DOWN = playerPixel(0, 150, 0);
const uint32_t PLAYER_KNOB = playerPixel(220, 220, 220);
const uint32_t PLAYER_TICK_BLUE = playerPixel(0, 0, 255);
const uint32_t PLAYER_FROM_THUMB = playerPixel(0, 128, 0);
const uint32_t PLAYER_TO_THUMB = playerPixel(192, 0, 0);
const uint32_t PLAYER_LOOP_OFF = playerPixel(90, 90, 90);

// The right and bottom edges are outside: for the jog button, 13 to 37, column 36 is in and column
// 37 is not.
bool inRect(const CRect &r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The drawing helpers below all write through here and rely on its bounds check, so shapes may run
// past the image. The pixels are addressed as rows of Width() entries with no padding between
// them.
void putPixel(CDIBSection &target, int x, int y, uint32_t pixel)
{
    if (x >= 0 && y >= 0 && x < target.Width() && y < target.Height())
        target.Bits()[size_t(y) * size_t(target.Width()) + size_t(x)] = pixel;
}

void fillRect(CDIBSection &target, const CRect &r, uint32_t pixel)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            putPixel(target, x, y, pixel);
}

// A disc of the pixels whose centres lie within r of (cx, cy).
void fillDisc(CDIBSection &target, double cx, double cy, double r, uint32_t pixel)
{
    // The bounds go one pixel beyond the circle on each side, to make up for the truncation in
    // int(). The distance test decides which pixels belong, measured from each pixel's middle,
    // hence the 0.5.
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
        for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
            const double dx = x + 0.5 - cx;
            const double dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= r * r)
                putPixel(target, x, y, pixel);
        }
}

// A triangle pointing right (or left) filling the box.
void fillArrow(CDIBSection &target, const CRect &box, bool right, uint32_t pixel)
{
    const int h = box.Height();
    for (int row = 0; row < h; ++row) {
        // Half counts the rows to the nearer of the top and bottom edges, so the length grows
        // towards the middle. In a box 10 wide and 13 high, row 0 is 1 pixel long and row 6 is 1 +
        // 120 / 13 = 10. The pixels start at the flat side, which is the left edge for an arrow
        // pointing right.
        const int half = std::min(row, h - 1 - row);
        const int length = std::min(box.Width(), 1 + half * 2 * box.Width() / std::max(h, 1));
        for (int i = 0; i < length; ++i)
            putPixel(target, right ? box.left + i : box.right - 1 - i, box.top + row, pixel);
    }
}

// Seven-segment digits: the segments a..g of each digit.
constexpr uint8_t SEGMENTS[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr int DIGIT_WIDTH = 7;
constexpr int DIGIT_HEIGHT = 11;
constexpr int DIGIT_BLANK = 4;

void drawDigit(CDIBSection &target, int left, int top, int digit, uint32_t pixel)
{
    // The digit is used as an index without a check, so the caller must pass 0 to 9;
    // CFrameNumberDisplay::Draw sees to that.
    const uint8_t on = SEGMENTS[digit];
    const int w = DIGIT_WIDTH - 1;
    const int mid = DIGIT_HEIGHT / 2;
    const int bottom = DIGIT_HEIGHT - 1;
    // The strokes leave out their end pixels, and the upright ones stop short of the middle row,
    // so neighbouring segments do not touch at the corners.
    auto across = [&](int y) {
        for (int x = 1; x < w; ++x)
            putPixel(target, left + x, top + y, pixel);
    };
    auto down = [&](int x, int from, int to) {
        for (int y = from; y <= to; ++y)
            putPixel(target, left + x, top + y, pixel);
    };
    if (on & 0x01)
        across(0);
    if (on & 0x02)
        down(w, 1, mid - 1);
    if (on & 0x04)
        down(w, mid + 1, bottom - 1);
    if (on & 0x08)
        across(bottom);
    if (on & 0x10)
        down(0, mid + 1, bottom - 1);
    if (on & 0x20)
        down(0, 1, mid - 1);
    if (on & 0x40)
        across(mid);
}

} // namespace

// ---- the base

WND_PEER *CAnimPlayerControl::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// Puts this control where the dialog template has item nID, with the same place, style and id but
// without the border. If the item is not found it returns FALSE and leaves m_pPlayer as it was.
BOOL CAnimPlayerControl::SubclassItem(CAnimPreviewDialog *pPlayer, UINT nID)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pPlayer, nID, &place, &style))
        return FALSE;
    // Set before the window is created, so the player is already known if creation leads to a
    // paint.
    m_pPlayer = pPlayer;
    return CWnd::Create(nullptr, "", (style | WS_CHILD) & ~WS_BORDER, place, pPlayer, nID);
}

// Each control paints by drawing its whole picture into the DC's image, so a Draw method has to
// fill the background itself.
void CAnimPlayerControl::OnPaintDC(CDC *pDC) { Draw(pDC->Target()); }

// ---- frame view

void CAnimFrameView::Draw(CDIBSection &target)
{
    fillRect(target, CRect{0, 0, target.Width(), target.Height()}, PLAYER_BLACK);
    // Without a player or a bitmap for the shown frame the view stays black, as does the area that
    // a smaller frame does not cover.
    CPixStoreBitmap *frame = m_pPlayer != nullptr ? m_pPlayer->FrameBitmap(m_pPlayer->GetShownFrame()) : nullptr;
    if (frame != nullptr) {
        CDC dc(target);
        frame->Draw(&dc, 0, 0);
    }
}

void CAnimFrameView::OnPaintDC(CDC *pDC)
{
    // Repeats Draw but uses the DC it was given, where Draw has only an image and must make a DC
    // of its own. A change to one belongs in the other as well.
    fillRect(pDC->Target(), CRect{0, 0, pDC->Target().Width(), pDC->Target().Height()}, PLAYER_BLACK);
    if (CPixStoreBitmap *frame = m_pPlayer != nullptr ? m_pPlayer->FrameBitmap(m_pPlayer->GetShownFrame()) : nullptr)
        frame->Draw(pDC, 0, 0);
}

// ---- frame number

void CFrameNumberDisplay::SetNumber(int32_t number)
{
    // An unchanged number causes no repaint. The number may also be set before the window exists;
    // it is then kept for the first paint.
    if (number == m_nNumber)
        return;
    m_nNumber = number;
    if (IsWindow())
        Invalidate(FALSE);
}

void CFrameNumberDisplay::Draw(CDIBSection &target)
{
    fillRect(target, CRect{0, 0, target.Width(), target.Height()}, PLAYER_BLACK);
    // A negative number is shown as 0, which also keeps a minus sign out of drawDigit.
    const std::string digits = std::to_string(std::max<int32_t>(m_nNumber, 0));
    // Each digit counts 7 pixels and the 4 blank ones after it, so "120" is 33 wide and starts at
    // x = 13 in a display 60 wide.
    const int width = int(digits.size()) * (DIGIT_WIDTH + DIGIT_BLANK);
    int x = (target.Width() - width) / 2;
    const int y = (target.Height() - DIGIT_HEIGHT) / 2;
    for (char c : digits) {
        drawDigit(target, x, y, c - '0', PLAYER_DIGIT_RED);
        x += DIGIT_WIDTH + DIGIT_BLANK;
    }
}

// ---- jog dial

BOOL CJogDial::ShowsStop() const { return m_pPlayer != nullptr && m_pPlayer->IsPlaybackRunning(); }

void CJogDial::ResetKnob()
{
    // The knob goes back to its resting place at the top whatever the current frame is: the dial
    // shows a frame only while it is dragged.
    m_rcKnob = jogKnobRestRect();
    if (IsWindow())
        Invalidate(FALSE);
}

void CJogDial::OnLButtonDown(UINT, CPoint point)
{
    // A press is taken only when there is a player, so the move and release code can use m_pPlayer
    // without testing it again. Pressing the button and dragging the knob exclude each other.
    if (m_pPlayer == nullptr || m_bPressed || m_bDragging)
        return;
    if (inRect(jogButtonRect(), point)) {
        m_bPressed = TRUE;
        m_bShowPressed = TRUE;
        SetCapture();
        Invalidate(FALSE);
    } else if (inRect(m_rcKnob, point) && !m_pPlayer->IsPlaybackRunning()) {
        // The knob cannot be taken while playback is running, though the centre button still works
        // then.
        m_bDragging = TRUE;
        // No frame counted from 1 equals -1, so the first move of a drag reports its frame even if
        // it is the one already shown.
        m_nLastFrame = -1;
        // With the mouse captured, the drag goes on and its release arrives here even when the
        // pointer has left the small dial.
        SetCapture();
    }
}

void CJogDial::OnMouseMove(UINT, CPoint point)
{
    m_bOverButton = inRect(jogButtonRect(), point);
    if (m_bPressed) {
        const BOOL inside = inRect(jogButtonRect(), point);
        // Repaints only when the pointer crosses the button's edge. Sliding off shows the button
        // up, and sliding back on shows it pressed again.
        if (inside != m_bShowPressed) {
            m_bShowPressed = inside;
            Invalidate(FALSE);
        }
    } else if (m_bDragging) {
        DragKnob(point);
    }
}

void CJogDial::DragKnob(CPoint point)
{
    const double angle = jogAngle(point);
    // Only the angle counts and not the distance, so the knob stays on its circle however far out
    // the pointer is. A point straight to the right gives the centre (46, 25) and the square (42,
    // 21)-(50, 29).
    m_rcKnob = jogKnobRect(jogKnobCentre(angle));
    Invalidate(FALSE);
    const int32_t frame = jogFrame(angle, m_pPlayer->GetFrom(), m_pPlayer->GetTo());
    // Many mouse moves fall on the same frame; the player is called only when the frame changes.
    if (frame != m_nLastFrame) {
        m_nLastFrame = frame;
        m_pPlayer->OnJogFrame(frame);
    }
}

void CJogDial::OnLButtonUp(UINT, CPoint point)
{
    if (m_bPressed) {
        ReleaseCapture();
        // The flags are cleared before the player is called, so the dial is no longer pressed if
        // that call leads back to it.
        m_bPressed = FALSE;
        m_bShowPressed = FALSE;
        // Letting go outside the button cancels the press.
        if (inRect(jogButtonRect(), point))
            m_pPlayer->OnJogCentreReleased();
        // The repaint is needed even after a cancelled press. It also brings the play or stop
        // symbol up to date, which Draw takes from the player's state.
        Invalidate(FALSE);
    } else if (m_bDragging) {
        ReleaseCapture();
        m_bDragging = FALSE;
        m_pPlayer->OnJogKnobReleased();
        ResetKnob();
    }
}

void CJogDial::Draw(CDIBSection &target)
{
    fillRect(target, CRect{0, 0, target.Width(), target.Height()}, PLAYER_DIALOG_GREY);
    // Painted from back to front: the rim with radius 25, the face with 23, leaving a 2 pixel
    // edge, then the button with 12, its symbol and last the knob.
    fillDisc(target, JOG_CENTRE, JOG_CENTRE, JOG_CENTRE, PLAYER_RIM);
    fillDisc(target, JOG_CENTRE, JOG_CENTRE, JOG_CENTRE - 2, PLAYER_FACE);
    const CRect button = jogButtonRect();
    fillDisc(target, JOG_CENTRE, JOG_CENTRE, button.Width() / 2.0, m_bShowPressed ? PLAYER_BUTTON_DOWN : PLAYER_BUTTON);
    const uint32_t symbol = m_bShowPressed ? PLAYER_SYMBOL_DOWN : PLAYER_SYMBOL;
    if (ShowsStop())
        fillRect(target, CRect{JOG_CENTRE - 5, JOG_CENTRE - 5, JOG_CENTRE + 5, JOG_CENTRE + 5}, symbol);
    else
        fillArrow(target, CRect{JOG_CENTRE - 4, JOG_CENTRE - 6, JOG_CENTRE + 6, JOG_CENTRE + 7}, true, symbol);
    // The knob's centre comes from its rectangle, so one member serves for both hit testing and
    // drawing; at rest it is (24, 8).
    fillDisc(target, (m_rcKnob.left + m_rcKnob.right) / 2.0, (m_rcKnob.top + m_rcKnob.bottom) / 2.0,
             JOG_KNOB_SIZE / 2.0, PLAYER_KNOB);
}

// ---- step buttons

void CStepButton::OnLButtonDown(UINT, CPoint)
{
    m_bPressed = TRUE;
    m_bShowPressed = TRUE;
    SetCapture();
    Invalidate(FALSE);
}

void CStepButton::OnMouseMove(UINT, CPoint point)
{
    if (!m_bPressed)
        return;
    CRect client;
    GetClientRect(&client);
    const BOOL inside = inRect(client, point);
    // Shows the button up while the pointer is outside, as a sign that letting go there does
    // nothing.
    if (inside != m_bShowPressed) {
        m_bShowPressed = inside;
        Invalidate(FALSE);
    }
}

void CStepButton::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bPressed)
        return;
    // The capture is given up and the flags are cleared whether or not the release counts; only a
    // release inside the button makes the player step.
    ReleaseCapture();
    m_bPressed = FALSE;
    m_bShowPressed = FALSE;
    Invalidate(FALSE);
    CRect client;
    GetClientRect(&client);
    if (inRect(client, point) && m_pPlayer != nullptr)
        m_pPlayer->OnStepReleased(m_bForward);
}

void CStepButton::Draw(CDIBSection &target)
{
    const CRect all{0, 0, target.Width(), target.Height()};
    fillRect(target, all, m_bShowPressed ? PLAYER_BUTTON_DOWN : PLAYER_BUTTON);
    const uint32_t symbol = m_bShowPressed ? PLAYER_SYMBOL_DOWN : PLAYER_SYMBOL;
    // In a button 30 by 20 the two arrows are 10 wide and 14 high, side by side from x = 5 to 25.
    // The max calls keep a size of at least 1 in a very small button.
    const int h = std::max(target.Height() - 6, 1);
    const int w = std::max(target.Width() / 3, 1);
    const int top = (target.Height() - h) / 2;
    const int left = (target.Width() - 2 * w) / 2;
    fillArrow(target, CRect{left, top, left + w, top + h}, m_bForward != 0, symbol);
    fillArrow(target, CRect{left + w, top, left + 2 * w, top + h}, m_bForward != 0, symbol);
}

// ---- loop button

void CLoopButton::OnLButtonDown(UINT, CPoint)
{
    // The loop button's look comes from the player's loop state and not from the press, so there
    // is nothing to repaint here and moves need no handler.
    m_bPressed = TRUE;
    SetCapture();
}

void CLoopButton::OnLButtonUp(UINT, CPoint point)
{
    if (!m_bPressed)
        return;
    ReleaseCapture();
    m_bPressed = FALSE;
    CRect client;
    GetClientRect(&client);
    if (inRect(client, point) && m_pPlayer != nullptr) {
        // The on or off state lives in the player. It is switched first, and the repaint then
        // shows what IsLoopButtonOn returns.
        m_pPlayer->OnLoopToggled();
        Invalidate(FALSE);
    }
}

void CLoopButton::Draw(CDIBSection &target)
{
    const bool on = m_pPlayer != nullptr && m_pPlayer->IsLoopButtonOn();
    fillRect(target, CRect{0, 0, target.Width(), target.Height()}, PLAYER_BUTTON);
    const double c = target.Width() / 2.0;
    const double m = target.Height() / 2.0;
    const uint32_t ring = on ? PLAYER_SYMBOL : PLAYER_LOOP_OFF;
    // Two discs make the ring: the second, 3 pixels smaller in radius, paints the inside back to
    // the button's colour.
    fillDisc(target, c, m, std::min(c, m) - 3, ring);
    fillDisc(target, c, m, std::min(c, m) - 6, PLAYER_BUTTON);
    fillArrow(target, CRect{int(c) - 1, 1, int(c) + 5, 9}, true, ring);
}

// ---- From/To slider

void CFromToSlider::SetLimits(int32_t minX, int32_t maxX)
{
    // The leftmost and rightmost thumb places, used for the ticks and for turning a pointer place
    // into a frame. Nothing is repainted here; SetThumbs does that.
    m_nMinX = minX;
    m_nMaxX = maxX;
}

void CFromToSlider::SetThumbs(int32_t fromX, int32_t toX)
{
    // The thumbs are drawn where this call puts them. A drag only reports a frame to the player,
    // so a thumb follows the pointer only when new places are set here.
    m_nFromX = fromX;
    m_nToX = toX;
    if (IsWindow())
        Invalidate(FALSE);
}

void CFromToSlider::OnLButtonDown(UINT, CPoint point)
{
    // From is tested first, so where the two thumbs overlap the press takes From. A press beside
    // both starts nothing.
    if (inRect(thumbRect(m_nFromX), point))
        m_nDrag = DRAG_FROM;
    else if (inRect(thumbRect(m_nToX), point))
        m_nDrag = DRAG_TO;
    else
        return;
    SetCapture();
}

void CFromToSlider::OnMouseMove(UINT, CPoint point)
{
    if (m_nDrag == DRAG_NONE || m_pPlayer == nullptr)
        return;
    // During the capture the pointer may be far outside the slider; frameAtX limits the place, so
    // the frame stays in 1 to the frame count when there are frames.
    const int32_t frame = frameAtX(point.x, m_pPlayer->GetFrameCount(), m_nMinX, m_nMaxX);
    m_pPlayer->OnThumbDragged(m_nDrag == DRAG_TO, frame);
}

void CFromToSlider::OnLButtonUp(UINT, CPoint)
{
    if (m_nDrag == DRAG_NONE)
        return;
    ReleaseCapture();
    // Which thumb was dragged has to be noted before the drag state is cleared, and the state is
    // cleared before the player hears of the release.
    const BOOL to = m_nDrag == DRAG_TO;
    m_nDrag = DRAG_NONE;
    if (m_pPlayer != nullptr)
        m_pPlayer->OnThumbReleased(to);
}

void CFromToSlider::Draw(CDIBSection &target)
{
    fillRect(target, CRect{0, 0, target.Width(), target.Height()}, PLAYER_DIALOG_GREY);
    const int bottom = target.Height() - 1;
    // A tick stands every 5 pixels from the leftmost thumb place: limits of 2 and 99 give 100 / 5
    // + 1 = 21 ticks. The last may lie a little past the rightmost place, and putPixel drops what
    // falls outside the image.
    const int ticks = (m_nMaxX + 3 - m_nMinX) / 5 + 1;
    for (int i = 0; i < ticks; ++i) {
        putPixel(target, m_nMinX + 5 * i, bottom, PLAYER_TICK_BLUE);
        putPixel(target, m_nMinX + 5 * i, bottom - 1, PLAYER_TICK_BLUE);
    }
    // 5 x 7 thumbs pointing down at their place.
    auto thumb = [&](int32_t x, uint32_t pixel) {
        const CRect r = thumbRect(x);
        for (int row = 0; row < 7; ++row) {
            // The first four rows have the full width of 5; then each side loses a pixel a row,
            // giving 3 in row 4 and 1 in row 5, right at x.
            const int inset = row < 4 ? 0 : row - 3;
            for (int col = r.left + inset; col < r.right - inset; ++col)
                putPixel(target, col, r.top + row, pixel);
        }
    };
    // To is painted second, so it covers From where they overlap.
    thumb(m_nFromX, PLAYER_FROM_THUMB);
    thumb(m_nToX, PLAYER_TO_THUMB);
}
