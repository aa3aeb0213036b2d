// The keyframe editor: the strip and its three in-between fields, the
// total, and the length that rescales the numbers by each keyframe's share.
#include "app/animation/effect_keyframe_dialog.h"

#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/sheet_position.h"
#include "app/docview/docview_host.h"
#include "app/docview/tessaly_view.h"
#include "foundation/error_slots.h"
#include "editor/session.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNAMIC(CEffectKeyframeDialog, CDialog)

BEGIN_MESSAGE_MAP(CEffectKeyframeDialog, CDialog)
    ON_CONTROL_RANGE(EN_CHANGE, IDC_KEYFRAME_INBETWEEN_1, IDC_KEYFRAME_INBETWEEN_3, OnInBetweenChanged)
    ON_EN_CHANGE(IDC_KEYFRAME_RATE, OnRateChanged)
    ON_EN_CHANGE(IDC_KEYFRAME_PAUSE, OnPauseChanged)
    ON_EN_CHANGE(IDC_KEYFRAME_LENGTH, OnLengthChanged)
    ON_EN_KILLFOCUS(IDC_KEYFRAME_LENGTH, OnLengthLeft)
    ON_BN_CLICKED(IDC_KEYFRAME_LOOP, OnLoopClicked)
    ON_NOTIFY(UDN_DELTAPOS, IDC_KEYFRAME_LENGTH_SPIN, OnLengthSpin)
    ON_MESSAGE(WM_THUMBNAIL_SELECT, OnStripSelect)
    ON_MESSAGE(WM_THUMBNAIL_SCROLL, OnStripScroll)
    ON_MESSAGE(WM_THUMBNAIL_DBLCLK, OnStripDoubleClick)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
END_MESSAGE_MAP()

namespace {

constexpr const char *KEYFRAME_SECTION = "ArtsSheet";
constexpr int32_t KEYFRAME_DEFAULT_INBETWEEN = 10;
constexpr int32_t KEYFRAME_MAX_RATE = 30;
constexpr int32_t KEYFRAME_MAX_PAUSE = 90;
constexpr float KEYFRAME_MAX_LENGTH = 360.0f;
// Fields and spins are parallel: element i of both belongs to the strip's i-th visible keyframe.
constexpr UINT KEYFRAME_FIELDS[3] = {IDC_KEYFRAME_INBETWEEN_1, IDC_KEYFRAME_INBETWEEN_2, IDC_KEYFRAME_INBETWEEN_3};
constexpr UINT KEYFRAME_SPINS[3] = {IDC_KEYFRAME_SPIN_1, IDC_KEYFRAME_SPIN_2, IDC_KEYFRAME_SPIN_3};
constexpr int MESSAGE_INBETWEEN_LIMIT = 4234;

KEYFRAME_PICTURE_STATE *keyframePictureState = nullptr;

// Reads the leading decimal number of a field. Empty text gives 0, "12x" gives 12, and values
// beyond 32 bits stop at the int32_t limits, so callers only have to clamp to their own range.
int32_t keyframeNumberIn(const std::string &text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void installKeyframePictureState(KEYFRAME_PICTURE_STATE *state) { keyframePictureState = state; }

// With no state installed the picture counts as being at its working version, so the preview and
// the double-click go straight on.
BOOL CEffectKeyframeDialog::AtWorkingVersion()
{
    return keyframePictureState == nullptr || keyframePictureState->IsAtWorkingVersion();
}

// The player's window stands only while a preview runs; its preview size
// comes from its template before that.
CEffectKeyframeDialog::CEffectKeyframeDialog() : CDialog(IDD_EFFECT_KEYFRAME, nullptr) {}

// The window goes while the member controls subclassed onto its items still exist; they are
// destroyed only after this body.
CEffectKeyframeDialog::~CEffectKeyframeDialog()
{
    if (IsWindow())
        DestroyWindow();
}

// Calling it again while the window stands is harmless and keeps the existing window.
BOOL CEffectKeyframeDialog::Create(CWnd *pParent)
{
    if (IsWindow())
        return TRUE;
    return CDialog::Create(IDD_EFFECT_KEYFRAME, pParent);
}

BOOL CEffectKeyframeDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Filling the fields sends EN_CHANGE at once. While this flag is set the handlers return
    // early, so half-set controls don't overwrite the members or send messages to the frame.
    m_bWriting = TRUE;
    for (int i = 0; i < 3; ++i) {
        m_nInBetween[i] = KEYFRAME_DEFAULT_INBETWEEN;
        m_inBetween[i].SubclassItem(KEYFRAME_FIELDS[i], this, 0, KEYFRAME_MAX_INBETWEEN, FALSE, FALSE);
    }
    m_rateEdit.SubclassItem(IDC_KEYFRAME_RATE, this, 1, KEYFRAME_MAX_RATE, FALSE, FALSE);
    m_pauseEdit.SubclassItem(IDC_KEYFRAME_PAUSE, this, 0, KEYFRAME_MAX_PAUSE, FALSE, FALSE);
    m_lengthEdit.SubclassItem(IDC_KEYFRAME_LENGTH, this, 0.0f, KEYFRAME_MAX_LENGTH, FALSE, 1);
    m_lengthEdit.SetValue(m_fLength, "%.1f", FALSE);
    SetDlgItemText(IDC_KEYFRAME_RATE, std::to_string(m_nFrameRate).c_str());
    SetDlgItemText(IDC_KEYFRAME_PAUSE, std::to_string(m_nPause).c_str());
    m_totalLabel.SubclassDlgItem(IDC_KEYFRAME_TOTAL, this);

    // Four keyframes across, so the fields sit between the visible ones.
    m_strip.SubclassItem(IDC_KEYFRAME_STRIP, this, 4, FALSE, FALSE, FALSE, TRUE, TRUE, FALSE, 0, 0, TRUE, FALSE);
    m_strip.SetCaptionPrefix((std::string(loadString(1161)) + " ").c_str());

    struct SPIN {
        UINT spin, buddy;
        int low, high, pos;
    };
    // Position -1 means that none is set. The length has tenths, which an integer spin position
    // can't express; OnLengthSpin does its stepping instead.
    const SPIN spins[] = {
        {KEYFRAME_SPINS[0], KEYFRAME_FIELDS[0], 0, KEYFRAME_MAX_INBETWEEN, KEYFRAME_DEFAULT_INBETWEEN},
        {KEYFRAME_SPINS[1], KEYFRAME_FIELDS[1], 0, KEYFRAME_MAX_INBETWEEN, KEYFRAME_DEFAULT_INBETWEEN},
        {KEYFRAME_SPINS[2], KEYFRAME_FIELDS[2], 0, KEYFRAME_MAX_INBETWEEN, KEYFRAME_DEFAULT_INBETWEEN},
        {IDC_KEYFRAME_LENGTH_SPIN, IDC_KEYFRAME_LENGTH, 0, int(KEYFRAME_MAX_LENGTH), -1},
        {IDC_KEYFRAME_RATE_SPIN, IDC_KEYFRAME_RATE, 1, KEYFRAME_MAX_RATE, int(m_nFrameRate)},
        {IDC_KEYFRAME_PAUSE_SPIN, IDC_KEYFRAME_PAUSE, 0, KEYFRAME_MAX_PAUSE, int(m_nPause)},
    };
    for (const SPIN &s : spins)
        if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(int(s.spin))); spin != nullptr) {
            spin->SetBuddy(GetDlgItem(int(s.buddy)));
            spin->SetRange32(s.low, s.high);
            if (s.pos >= 0)
                spin->SetPos(s.pos);
        }
    CheckDlgButton(IDC_KEYFRAME_LOOP, m_bLoop ? 1 : 0);
    m_bWriting = FALSE;
    EnablePauseField();
    m_strip.EnableWindow(m_bEnabled);
    EnableInBetweenFields(TRUE);
    EnableToolTips(TRUE);
    // Replaces the default numbers just put in the fields with those of the visible keyframes, or
    // with 0 where there is no keyframe.
    RefreshFields();

    // Where the user left it (the effects sheet keeps its place under the
    // same values), else centred.
    const CRect outer = AfxGetPlacement(this);
    const CSize maximized = AfxGetMaximizedSize();
    // The centred place doubles as the default for each missing coordinate, and it stands alone
    // when there is no application object.
    const SHEET_POSITION centred = defaultSheetPosition(maximized, outer.Size());
    SHEET_POSITION stored = centred;
    if (CWinApp *app = AfxGetApp(); app != nullptr)
        stored = {app->GetProfileInt(KEYFRAME_SECTION, "PositionX", centred.x),
                  app->GetProfileInt(KEYFRAME_SECTION, "PositionY", centred.y)};
    const SHEET_POSITION place = checkedSheetPosition(stored, maximized, outer.Size());
    m_nPositionX = place.x;
    m_nPositionY = place.y;
    MoveWindow(CRect{place.x, place.y, place.x + outer.Width(), place.y + outer.Height()});
    return TRUE;
}

void CEffectKeyframeDialog::SavePosition()
{
    if (!IsWindow())
        return;
    const CRect place = AfxGetPlacement(this);
    m_nPositionX = place.left;
    m_nPositionY = place.top;
    if (CWinApp *app = AfxGetApp(); app != nullptr) {
        app->WriteProfileInt(KEYFRAME_SECTION, "PositionX", m_nPositionX);
        app->WriteProfileInt(KEYFRAME_SECTION, "PositionY", m_nPositionY);
    }
}

// The flag is kept even without a window; OnInitDialog later applies it to the strip.
void CEffectKeyframeDialog::EnableEditor(BOOL bEnable)
{
    m_bEnabled = bEnable ? 1 : 0;
    if (IsWindow())
        EnableWindow(bEnable);
}

// Sends rather than posts, so the frame has finished its work when this returns. PreviewAnimation
// and OnStripDoubleClick depend on that, as they test the resulting state on the next line.
// Without a window parent the message goes to m_pParentWnd, and without either it is dropped.
void CEffectKeyframeDialog::SendToFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd *frame = GetParent() != nullptr ? GetParent() : m_pParentWnd;
    if (frame != nullptr)
        frame->SendMessage(message, wParam, lParam);
}

// ---- the strip

void CEffectKeyframeDialog::AddKeyframe(PIX_STORE *store, const char *name, int32_t inBetween, int nPosition)
{
    // A negative number asks for the default of 10; a number above KEYFRAME_MAX_INBETWEEN is cut
    // to it.
    const int32_t number = inBetween < 0 ? KEYFRAME_DEFAULT_INBETWEEN : std::min(inBetween, KEYFRAME_MAX_INBETWEEN);
    m_strip.AddPicture(store, name, number, nPosition, TRUE);
    RefreshFields();
}

void CEffectKeyframeDialog::ReplaceKeyframe(PIX_STORE *store, const char *name)
{
    // Position and number are read before RemoveAt, since the item is gone afterwards. The new
    // picture then takes over both. A name not in the strip gives index -1 and the default number,
    // and nothing is removed.
    const int index = m_strip.FindItem(name);
    const int32_t number = index >= 0 ? m_strip.GetItem(index)->m_nValue : KEYFRAME_DEFAULT_INBETWEEN;
    if (index >= 0)
        m_strip.RemoveAt(index);
    m_strip.AddPicture(store, name, number, index, TRUE);
    RefreshFields();
}

void CEffectKeyframeDialog::RemoveKeyframe(int nIndex)
{
    m_strip.RemoveAt(nIndex);
    RefreshFields();
}

void CEffectKeyframeDialog::RemoveAllKeyframes()
{
    m_strip.RemoveAll();
    RefreshFields();
}

BOOL CEffectKeyframeDialog::GetSelectedFrameRange(int *pFirst, int *pLast) const
{
    return m_strip.GetSelectionRange(pFirst, pLast);
}

// The three fields belong to whichever keyframes are visible, so any scrolling must be followed by
// RefreshFields.
void CEffectKeyframeDialog::ScrollKeyframesToStart()
{
    m_strip.ScrollToStart();
    RefreshFields();
}

void CEffectKeyframeDialog::EnableInBetweenFields(BOOL bEnable)
{
    for (UINT id : KEYFRAME_FIELDS)
        if (CWnd *field = GetDlgItem(int(id)))
            field->EnableWindow(bEnable);
}

// One number per keyframe in strip order, taken as stored, without the clamping that RefreshFields
// applies for display.
std::vector<int32_t> CEffectKeyframeDialog::Numbers() const
{
    std::vector<int32_t> numbers;
    for (int i = 0; i < m_strip.GetCount(); ++i)
        numbers.push_back(m_strip.GetItem(i)->m_nValue);
    return numbers;
}

// Writes a field without its change handler acting on it. The earlier flag value is put back
// rather than cleared, so a call made while the dialog is already writing does not switch the
// handlers on too soon.
void CEffectKeyframeDialog::WriteNumber(UINT nID, int32_t value)
{
    const BOOL before = m_bWriting;
    m_bWriting = TRUE;
    SetDlgItemText(int(nID), std::to_string(value).c_str());
    m_bWriting = before;
}

// Field i shows keyframe first + i: scrolled to keyframe index 2, the fields show 2, 3 and 4.
// Places past the last keyframe show 0. Only the fields and their copies change here; total,
// length and shares are the work of UpdateTotalFrames.
void CEffectKeyframeDialog::RefreshFields()
{
    if (!IsWindow())
        return;
    const int first = m_strip.GetFirstVisible();
    for (int i = 0; i < 3; ++i) {
        const CPixStoreBitmap *item = m_strip.GetItem(first + i);
        const int32_t value = item != nullptr ? std::clamp(item->m_nValue, 0, KEYFRAME_MAX_INBETWEEN) : 0;
        m_nInBetween[i] = uint32_t(value);
        WriteNumber(KEYFRAME_FIELDS[i], value);
    }
}

// ---- the numbers

void CEffectKeyframeDialog::OnInBetweenChanged(UINT nID)
{
    if (m_bWriting)
        return;
    // Relies on the three field IDs being consecutive. With first visible index 4, the second
    // field gives slot 1 and keyframe index 5. A field with no keyframe behind it is ignored.
    const int slot = int(nID) - int(IDC_KEYFRAME_INBETWEEN_1);
    const int index = m_strip.GetFirstVisible() + slot;
    CPixStoreBitmap *item = m_strip.GetItem(index);
    if (item == nullptr)
        return;
    // The clamped number goes to the keyframe, but the text stays as typed so that the caret isn't
    // disturbed.
    const int32_t number = std::clamp(keyframeNumberIn(GetDlgItemText(int(nID))), 0, KEYFRAME_MAX_INBETWEEN);
    m_nInBetween[slot] = uint32_t(number);
    item->m_nValue = number;
    m_strip.Invalidate(FALSE);
    // Keeps OnLengthChanged from rescaling the numbers while this edit, including the frame's
    // handling of the message, is still under way.
    m_bInInBetweenChange = TRUE;
    SendToFrame(WM_KEYFRAME_INBETWEEN, WPARAM(index), LPARAM(number));
    // During a length change the length is the source and the numbers the result, so it must not
    // be computed back from them.
    UpdateTotalFrames(!m_bInLengthChange);
    m_bInInBetweenChange = FALSE;
}

// Recounts the frames and, if asked, derives length and shares from them. 45 frames at rate 30
// make 1.5 seconds. Passing FALSE keeps the shares, so successive length changes all rescale from
// the same proportions and rounding does not build up.
void CEffectKeyframeDialog::UpdateTotalFrames(BOOL bRecomputeLength)
{
    const std::vector<int32_t> numbers = Numbers();
    const int64_t total = keyframe_numbers::totalFrames(numbers);
    // The sum is 64-bit; only the number shown is capped, while length and shares use the full
    // sum.
    m_nTotalFrames = int32_t(std::min<int64_t>(total, INT32_MAX));
    if (IsWindow()) {
        char text[32];
        std::snprintf(text, sizeof text, " %d", m_nTotalFrames);
        SetDlgItemText(IDC_KEYFRAME_TOTAL, text);
    }
    if (!bRecomputeLength)
        return;
    m_fLengthSeconds = float(double(total) / double(std::max<uint32_t>(m_nFrameRate, 1)));
    m_fLength = keyframe_numbers::printedLength(m_fLengthSeconds);
    WriteLength(m_fLength);
    m_shares = keyframe_numbers::sharesOf(numbers, double(total));
}

// Sets numbers from the first keyframe on. Surplus values are ignored, keyframes beyond count keep
// their numbers, and null values change none. The frame hears of each keyframe, but fields, total,
// length and shares are renewed once at the end.
void CEffectKeyframeDialog::SetInterFrameNums(const int32_t *values, int32_t count)
{
    for (int32_t i = 0; values != nullptr && i < count && i < m_strip.GetCount(); ++i) {
        const int32_t number = std::clamp(values[i], 0, KEYFRAME_MAX_INBETWEEN);
        m_strip.GetItem(i)->m_nValue = number;
        SendToFrame(WM_KEYFRAME_INBETWEEN, WPARAM(i), LPARAM(number));
    }
    RefreshFields();
    UpdateTotalFrames(TRUE);
}

// ---- length, rate, pause, loop

void CEffectKeyframeDialog::WriteLength(float seconds)
{
    // Like WriteNumber, this mutes the change handler and restores the earlier flag; otherwise
    // showing a computed length would start a rescale.
    if (!IsWindow())
        return;
    const BOOL before = m_bWriting;
    m_bWriting = TRUE;
    m_lengthEdit.SetValue(seconds, "%.1f", FALSE);
    m_bWriting = before;
}

void CEffectKeyframeDialog::OnLengthChanged()
{
    if (m_bWriting || m_bInInBetweenChange)
        return;
    // The field checks the range with its message when it is left; while
    // typing the value is held to it silently.
    const float typed = m_lengthEdit.GetValue();
    // The lower limit is the one ApplyFrameRate last set, about one frame per keyframe: 6
    // keyframes at rate 30 give 0.2 seconds. A spin step is passed as not typing, so a refused
    // value is replaced in the field.
    ApplyLength(std::clamp(typed, m_lengthEdit.m_fMin, KEYFRAME_MAX_LENGTH), !m_bInLengthSpin);
}

void CEffectKeyframeDialog::OnLengthLeft()
{
    // Left holding a length too short for one frame (emptied, say): the
    // length in force shows again.
    if (m_bLengthUntaken) {
        m_bLengthUntaken = FALSE;
        WriteLength(m_fLength);
    }
}

// Shows the rounded length with the handler muted, then applies it exactly once. As it doesn't
// count as typing, a length that can't be used is replaced by a restored one instead of staying in
// the field.
void CEffectKeyframeDialog::SetAnimLength(float seconds)
{
    m_fLengthSeconds = seconds;
    const float rounded = keyframe_numbers::roundedLength(seconds);
    WriteLength(rounded);
    ApplyLength(rounded, FALSE);
}

// Turns a length into a frame count, 1.5 seconds at rate 30 being 45, and spreads it over the
// keyframes by share. Only a successful rescale changes the numbers; the other outcomes leave them
// alone and either wait for more typing or restore a length.
void CEffectKeyframeDialog::ApplyLength(float validated, BOOL bTyping)
{
    const float previous = m_fLength;
    const float wanted = float(m_nFrameRate) * validated;
    std::vector<int32_t> numbers = Numbers();
    // Shares normally come from UpdateTotalFrames(TRUE). They are made here only if there are none
    // yet, and only for a length of at least one frame.
    if (m_shares.empty() && wanted >= 1.0f)
        m_shares = keyframe_numbers::sharesOf(numbers, double(wanted));
    std::vector<int32_t> rescaled;
    const keyframe_numbers::RESCALE outcome = keyframe_numbers::rescale(wanted, m_shares, &rescaled);
    // While the user types, a length that makes no frame yet (an emptied
    // field) changes nothing, and the text stays under the caret.
    m_bLengthUntaken = bTyping && outcome == keyframe_numbers::RESCALE::TOO_FEW_FRAMES;
    if (m_bLengthUntaken)
        return;
    if (outcome != keyframe_numbers::RESCALE::DONE) {
        if (outcome == keyframe_numbers::RESCALE::TOO_MANY_FRAMES)
            if (SESSION *session = SESSION::current())
                session->showMessage(MESSAGE_INBETWEEN_LIMIT, 0, 0);
        // Falls back to the length in force: 2.0 stays when 9.0 is refused. If the refused length
        // is itself the one in force, returning to it would achieve nothing, so the initial length
        // is taken.
        const float restored = validated == previous ? m_fInitialLength : previous;
        m_fLength = restored;
        WriteLength(restored);
        return;
    }
    m_fLength = validated;
    // Covers the field and total updates below, so that any in-between change handled meanwhile
    // leaves the length and shares alone.
    m_bInLengthChange = TRUE;
    // Bounded by both counts, since the shares may stem from a time when the strip held a
    // different number of keyframes.
    for (size_t i = 0; i < rescaled.size() && int(i) < m_strip.GetCount(); ++i)
        m_strip.GetItem(int(i))->m_nValue = rescaled[i];
    m_strip.Invalidate(FALSE);
    RefreshFields();
    UpdateTotalFrames(FALSE);
    m_bInLengthChange = FALSE;
    // One message stands for the whole rescale, sent after the flag is cleared and every number is
    // in place; no WM_KEYFRAME_INBETWEEN goes out per keyframe here.
    SendToFrame(WM_KEYFRAME_RESCALED);
}

void CEffectKeyframeDialog::OnLengthSpin(NMHDR *pHeader, LRESULT *pResult)
{
    const auto *updown = reinterpret_cast<const NMUPDOWN *>(pHeader);
    // Each unit of iDelta is a tenth of a second: from 1.5, a delta of -1 gives 1.4. The handler's
    // nonzero result stops the control from moving its own integer position as well.
    const float next = std::clamp(m_fLength + 0.1f * float(updown->iDelta), 0.0f, KEYFRAME_MAX_LENGTH);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(next));
    // The text drives the change as typing does, but a step is whole: one
    // that makes no frame puts the length back.
    m_bInLengthSpin = TRUE;
    // EN_CHANGE arrives inside this call, so OnLengthChanged runs while the spin flag is still
    // set.
    SetDlgItemText(IDC_KEYFRAME_LENGTH, text);
    m_bInLengthSpin = FALSE;
    *pResult = 1;
}

void CEffectKeyframeDialog::OnRateChanged()
{
    if (m_bWriting)
        return;
    // As with the length: the field checks the range with its message when
    // it is left, and while the user types (an emptied field, a first
    // digit) the rate is held to the range silently, the text left as
    // typed.
    ApplyFrameRate(keyframeNumberIn(GetDlgItemText(IDC_KEYFRAME_RATE)));
}

void CEffectKeyframeDialog::SetFrameRate(int32_t rate)
{
    // A rate of 45 becomes 30, and 0 becomes 1. The text is rewritten only if it reads
    // differently, and silently, so ApplyFrameRate runs once, from here.
    const int32_t held = std::clamp(rate, 1, KEYFRAME_MAX_RATE);
    if (IsWindow() && keyframeNumberIn(GetDlgItemText(IDC_KEYFRAME_RATE)) != held)
        WriteNumber(IDC_KEYFRAME_RATE, held);
    ApplyFrameRate(held);
}

// A new rate keeps the in-between numbers and changes the length: 45 frames last 1.5 seconds at 30
// and 3 seconds at 15. The rate must be stored first, because UpdateTotalFrames divides by it. The
// lower limit of the length field follows, as it depends on the rate too.
void CEffectKeyframeDialog::ApplyFrameRate(int32_t rate)
{
    m_nFrameRate = uint32_t(std::clamp(rate, 1, KEYFRAME_MAX_RATE));
    UpdateTotalFrames(TRUE);
    m_lengthEdit.m_fMin = keyframe_numbers::roundedLength(double(m_strip.GetCount()) / double(m_nFrameRate));
    m_lengthEdit.m_fMax = KEYFRAME_MAX_LENGTH;
}

void CEffectKeyframeDialog::OnPauseChanged()
{
    if (m_bWriting)
        return;
    // An emptied field counts as 0 and anything above 90 as 90; the text itself is not corrected
    // here.
    m_nPause = uint32_t(std::clamp(keyframeNumberIn(GetDlgItemText(IDC_KEYFRAME_PAUSE)), 0, KEYFRAME_MAX_PAUSE));
}

// Takes whole units only: 2.9 gives 2, -3 gives 0 and 500 gives 90. NaN and infinities become 0.
// The clamp comes before the conversion, because converting a float outside the integer's range is
// undefined.
void CEffectKeyframeDialog::SetLoopPause(float pause)
{
    const float whole = std::isfinite(pause) ? std::trunc(pause) : 0.0f;
    m_nPause = uint32_t(std::clamp(whole, 0.0f, float(KEYFRAME_MAX_PAUSE)));
    if (IsWindow())
        WriteNumber(IDC_KEYFRAME_PAUSE, int32_t(m_nPause));
}

void CEffectKeyframeDialog::OnLoopClicked()
{
    m_bLoop = IsDlgButtonChecked(IDC_KEYFRAME_LOOP) ? 1 : 0;
    EnablePauseField();
}

// Checking the box from code sends no click notice, so the pause field is updated directly.
// Without a window only the flag is kept, and OnInitDialog applies it.
void CEffectKeyframeDialog::SetLoopOn(BOOL bLoop)
{
    m_bLoop = bLoop ? 1 : 0;
    if (IsWindow())
        CheckDlgButton(IDC_KEYFRAME_LOOP, m_bLoop ? 1 : 0);
    EnablePauseField();
}

// The pause can be edited only while Loop is on; its value survives switching Loop off.
void CEffectKeyframeDialog::EnablePauseField()
{
    if (!IsWindow())
        return;
    for (UINT id : {UINT(IDC_KEYFRAME_PAUSE), UINT(IDC_KEYFRAME_PAUSE_SPIN)})
        if (CWnd *item = GetDlgItem(int(id)))
            item->EnableWindow(m_bLoop != 0);
}

// ---- strip notices, preview, closing

LRESULT CEffectKeyframeDialog::OnStripSelect(WPARAM wParam, LPARAM lParam)
{
    SendToFrame(WM_KEYFRAME_SELECTION, wParam, lParam);
    return 0;
}

LRESULT CEffectKeyframeDialog::OnStripScroll(WPARAM, LPARAM)
{
    RefreshFields();
    return 0;
}

LRESULT CEffectKeyframeDialog::OnStripDoubleClick(WPARAM wParam, LPARAM lParam)
{
    int first = 0, last = 0;
    if (!GetSelectedFrameRange(&first, &last))
        return 0;
    // The frame handles the message before SendToFrame returns, so the run from wParam to lParam,
    // both ends included, can be selected again right after it.
    if (!AtWorkingVersion()) {
        SendToFrame(WM_KEYFRAME_TO_WORKING_VERSION);
        // Returning to the working version may have changed the selection:
        // the double-clicked run is selected again.
        m_strip.SelectAll(FALSE);
        for (int i = int(wParam); i <= int(lParam); ++i)
            if (CPixStoreBitmap *item = m_strip.GetItem(i))
                item->m_bSelected = 1;
        m_strip.Invalidate(FALSE);
    }
    // Asked again because the frame may not have got back to the working version; the edit then
    // isn't started.
    if (AtWorkingVersion())
        SendToFrame(WM_KEYFRAME_EDIT);
    return 0;
}

BOOL CEffectKeyframeDialog::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    // Only tips that name a control by window are handled, since the control's ID is read from
    // that window. FALSE leaves other tips to further handlers.
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return FALSE;
    const UINT id = UINT(reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID());
    if (id < IDC_KEYFRAME_INBETWEEN_1 || id > IDC_KEYFRAME_INBETWEEN_3)
        return FALSE;
    // The text is given as a string resource number, which the tooltip loads from the module set
    // in hinst.
    tip->lpszText = MAKEINTRESOURCE(6109);
    tip->hinst = AfxGetResourceHandle();
    return TRUE;
}

void CEffectKeyframeDialog::OnSessionChange(int32_t changeCode)
{
    if (changeCode == CHANGE_PICTURE)
        SendToFrame(WM_KEYFRAME_PICTURE_CHANGED);
}

void CEffectKeyframeDialog::PreparePlayer(const ANIM_FRAME_LIST *frames)
{
    // The three zeros are frame count, From and To; only rate, pause and play count come from the
    // editor. Loop on passes a play count of 2, off passes 1.
    m_player.SetPlaybackSettings(0, 0, 0, int32_t(m_nFrameRate), int32_t(m_nPause), m_bLoop ? 2 : 1, nullptr);
    m_player.SetFrames(frames, 0);
}

// A library failure left by one of the preview's steps is shown and ends
// the preview: nothing is played from a half-made frame list, and the
// failure is not left pending for whatever the program does next.
void CEffectKeyframeDialog::PreviewAnimation()
{
    if (m_strip.GetCount() > 0)
        m_strip.SelectAll(TRUE);
    bool failed = false;
    // Shows a pending failure and remembers it. The answer stays true from then on, so a later
    // step can't resume a preview that has already failed.
    auto reported = [&failed] {
        if (errorPending()) {
            showPendingDocviewError();
            failed = true;
        }
        return failed;
    };
    if (!AtWorkingVersion()) {
        SendToFrame(WM_KEYFRAME_TO_WORKING_VERSION);
        if (!reported())
            keyframePictureState->HideActiveChildFrame();
    }
    if (!failed) {
        m_player.SetDisplayMode(0);
        // Cleared before rendering, so that a TRUE left by an earlier preview can't start the
        // player on frames this run didn't finish.
        m_player.SetFramesReady(FALSE);
        const CSize size = GetPreviewSize();
        CWinApp *app = AfxGetApp();
        // Sent, not posted: the ready flag is read immediately afterwards. The size tells the
        // renderer how large the player's small view is.
        if (app != nullptr && app->m_pMainWnd != nullptr)
            app->m_pMainWnd->SendMessage(WM_ANIM_RENDER_PREVIEW, WPARAM(size.cx), LPARAM(size.cy));
        // The player opens only without a failure, with frames reported ready and with no player
        // window standing already. DoModal returns when the player closes, and the next call picks
        // up failures from the playing itself.
        if (!reported() && m_player.AreFramesReady() && !m_player.IsWindow())
            m_player.DoModal();
        reported();
    }
    // The frame puts back what the preview changed, also after a failure.
    SendToFrame(WM_KEYFRAME_PREVIEW_ENDED);
    reported();
}

// Lets the active view react to keys pressed while this dialog has the focus. Every key press
// reaches HandleReturnOrEscape, but releases do so only for Shift, Ctrl, Alt, Escape and the
// arrows. Of those, Escape and the arrows are also posted as key messages.
void CEffectKeyframeDialog::ForwardKeyToView(UINT key, BOOL keyUp)
{
    CWinApp *app = AfxGetApp();
    CWnd *main = app != nullptr ? app->m_pMainWnd : nullptr;
    if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return;
    CFrameWnd *frame = static_cast<CFrameWnd *>(main)->GetActiveFrame();
    auto *view = frame != nullptr ? dynamic_cast<CTessalyView *>(frame->GetActiveView()) : nullptr;
    if (view == nullptr)
        return;
    // The four arrow codes are consecutive, running left, up, right, down.
    const bool arrow = key >= VK_LEFT && key <= VK_DOWN;
    const bool gate = key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_ESCAPE || arrow;
    if (!gate && keyUp)
        return;
    view->HandleReturnOrEscape(key);
    if (!gate)
        return;
    // A key-up message carries a repeat count of 1 with bits 30 and 31 set, marking a key that was
    // down and is now released; a key-down carries just the count.
    if (key == VK_ESCAPE || arrow)
        view->PostMessage(keyUp ? WM_KEYUP : WM_KEYDOWN, key, keyUp ? LPARAM(1u | (1u << 30) | (1u << 31)) : 1);
    // Pressing Ctrl hands the focus to the main window, so the keys that follow go there and not
    // to this dialog.
    if (key == VK_CONTROL && !keyUp)
        main->SetFocus();
}

// Forwarding does not consume the key: the dialog still handles it, and the base class alone
// decides the result.
BOOL CEffectKeyframeDialog::PreTranslateKey(UINT key, UINT modifiers)
{
    ForwardKeyToView(key, FALSE);
    return CDialog::PreTranslateKey(key, modifiers);
}

BOOL CEffectKeyframeDialog::PreTranslateKeyUp(UINT key, UINT modifiers)
{
    ForwardKeyToView(key, TRUE);
    return CDialog::PreTranslateKeyUp(key, modifiers);
}

// Cancel toggles visibility and never destroys the window, so the keyframes and field values are
// still there when it is shown again.
void CEffectKeyframeDialog::OnCancel() { ShowWindow(IsWindowVisible() ? SW_HIDE : SW_SHOW); }
