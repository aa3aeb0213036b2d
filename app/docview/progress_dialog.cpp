/*
 * Runs a modeless window that decides for itself when a long operation deserves to be seen. Open
 * starts the timing and resets the values, SetCount or SetFraction only stores the newest
 * progress, and UpdateDisplay turns it into a ratio, an estimate and texts. The last estimate and
 * the last written texts are static, so every dialog in the process shares them. A stop is merely
 * recorded in m_bStopped; whoever feeds the dialog has to read it.
 */
#include "app/docview/progress_dialog.h"

#include "app/afx/afx_ctrl.h"
#include "resources/string_table.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace {

// Stands for "no estimate yet": high enough that an ordinary first estimate passes the
// falling-only test in UpdateDisplay.
constexpr int32_t kNoEstimate = 43200;  // twelve hours

// The texts last written to the remaining-time, operation and processed
// controls.
std::string lastWritten[3];

class STEADY_CLOCK : public PROGRESS_CLOCK {
public:
    double seconds() override
    {
        static_assert(std::chrono::steady_clock::is_steady);
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// Cuts towards zero and clamps, since casting an out-of-range double to int is undefined. The
// negated comparisons also catch a NaN, which gives INT32_MIN.
int32_t truncated(double value)
{
    if (!(value > -2147483648.0))
        return INT32_MIN;
    if (!(value < 2147483647.0))
        return INT32_MAX;
    return int32_t(value);
}

} // namespace

PROGRESS_CLOCK *PROGRESS_CLOCK::steady()
{
    static STEADY_CLOCK clock;
    return &clock;
}

int32_t CProgressDialog::s_lastEstimate = kNoEstimate;

IMPLEMENT_DYNAMIC(CProgressDialog, CDialog)

CProgressDialog::CProgressDialog(CWnd *pParent) : CDialog(IDD_PROGRESS_DIALOG, pParent), m_pClock(PROGRESS_CLOCK::steady()) {}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::ResetSharedState()
{
    s_lastEstimate = kNoEstimate;
    for (std::string &text : lastWritten)
        text.clear();
}

BOOL CProgressDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CProgressCtrl *bar = ProgressBar(); bar != nullptr)
        bar->SetRange32(0, 100);
    return TRUE;
}

// Null when the item is missing or of another class, so the cast is made only on a real progress
// bar.
CProgressCtrl *CProgressDialog::ProgressBar() const
{
    CWnd *item = GetDlgItem(IDC_PROGRESS_BAR);
    return item != nullptr && item->IsKindOf(RUNTIME_CLASS(CProgressCtrl)) ? static_cast<CProgressCtrl *>(item)
                                                                            : nullptr;
}

void CProgressDialog::EnableItem(UINT nID, BOOL bEnable)
{
    if (CWnd *item = GetDlgItem(int(nID)); item != nullptr)
        item->EnableWindow(bEnable);
}

void CProgressDialog::Open(BOOL bStopAllowed, const char *title)
{
    m_bStopAllowed = bStopAllowed;
    m_operationText = title != nullptr ? title : "";
    m_startTime = m_pClock->seconds();
    m_currentTime = m_startTime;
    // The window is made once; Close only hides it, and later calls of Open reuse it.
    if (!m_bCreated && Create(IDD_PROGRESS_DIALOG, m_pParentWnd))
        m_bCreated = TRUE;
    m_bStopped = FALSE;
    // Armed but not shown: UpdateDisplay may show the window once for each Open, when its show
    // rule first holds.
    m_bArmed = TRUE;
    m_bShown = FALSE;
    m_bForegroundRecorded = TRUE;
    if (m_operationText.empty())
        m_operationText = loadString(5499);
    if (m_bCreated) {
        SetWindowText(m_operationText.c_str());
        ShowWindow(SW_HIDE);
    }
    // With 0 of 1 done, the UpdateDisplay below takes its nothing-done branch and clears the
    // shared estimate and texts, if the window exists.
    m_countDone = 0;
    m_countTotal = 1;
    m_fractionDone = 0.0f;
    m_fractionTotal = 1.0f;
    m_lastUpdate = 0;
    UpdateDisplay();
}

void CProgressDialog::Close()
{
    if (m_bCreated && IsWindow()) {
        if (CProgressCtrl *bar = ProgressBar(); bar != nullptr) {
            bar->SetRange32(0, 100);
            bar->SetPos(0);
        }
        EnableItem(IDC_PROGRESS_PROCESSED, FALSE);
        SetDlgItemText(IDC_PROGRESS_OPERATION, loadString(5059));
        SetDlgItemText(IDCANCEL, loadString(5501));
        EnableItem(IDCANCEL, TRUE);
        EnableItem(IDC_PROGRESS_REMAINING, FALSE);
        m_bStopAllowed = TRUE;
        ShowWindow(SW_HIDE);
    }
    m_bStopped = FALSE;
    m_bForegroundRecorded = FALSE;
}

void CProgressDialog::SetCount(int32_t done, int32_t total)
{
    m_countDone = done;
    m_countTotal = total;
    // UpdateDisplay picks the mode by which total is positive, so a negative one switches the
    // fraction off. SetFraction does the reverse.
    m_fractionTotal = -1.0f;
}

void CProgressDialog::SetFraction(float done, float total)
{
    m_fractionDone = done;
    m_fractionTotal = total;
    m_countTotal = -1;
}

void CProgressDialog::SetText(const char *text) { m_operationText = text != nullptr ? text : ""; }

void CProgressDialog::SetVisible(int nCmdShow)
{
    if (m_bCreated && IsWindow())
        ShowWindow(nCmdShow);
}

// The base class handler is not called on either path: the window is hidden at most, and stays
// ready for the next Open.
void CProgressDialog::OnCancel()
{
    if (!m_bStopAllowed)
        return;
    m_bStopped = TRUE;
    if (CProgressCtrl *bar = ProgressBar(); bar != nullptr) {
        bar->SetRange32(0, 100);
        bar->SetPos(0);
    }
    EnableItem(IDC_PROGRESS_PROCESSED, FALSE);
    EnableItem(IDC_PROGRESS_REMAINING, FALSE);
    SetDlgItemText(IDC_PROGRESS_OPERATION, loadString(5059));
    SetDlgItemText(IDCANCEL, loadString(5501));
    ShowWindow(SW_HIDE);
    m_bForegroundRecorded = FALSE;
}

// The less is done, the more time must be left before the window may appear. At a ratio of 0.2, 9
// seconds left are enough and 8 are not; below 0.01 the answer is FALSE whatever the time.
BOOL CProgressDialog::ShowsAt(double ratio, int32_t remaining)
{
    if (ratio > 0.5)
        return TRUE;
    // Exactly 0.5 ends here, as does a ratio that is not a number.
    if (!(ratio < 0.5))
        return FALSE;
    return ratio > 0.35 || (ratio > 0.25 && remaining > 7) || (ratio > 0.15 && remaining > 8) ||
           (ratio > 0.1 && remaining > 9) || (ratio > 0.05 && remaining > 10) || (ratio >= 0.01 && remaining > 15);
}

// Rounds down in steps: 135 becomes 120, 47 becomes 45, 17 becomes 16. From 10 down one is added,
// so 0 seconds left reads as 1 and still counts as an estimate above zero.
int32_t CProgressDialog::CoarsenRemaining(int32_t remaining)
{
    if (remaining >= 120)
        return remaining - remaining % 60;
    if (remaining > 30)
        return remaining - remaining % 5;
    if (remaining > 10)
        return remaining - remaining % 2;
    return remaining + 1;
}

// 3725 seconds reads "01 : 02: 05".
std::string CProgressDialog::FormatRemaining(int32_t seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, "%02d : %02d: %02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

int CProgressDialog::UpdateDisplay()
{
    m_currentTime = m_pClock->seconds();
    const int32_t elapsed = truncated(m_currentTime - m_startTime);
    if (!m_bCreated || !IsWindow()) {
        s_lastEstimate = kNoEstimate;
        return 0;
    }
    const bool countMode = m_countTotal > 0;
    const bool fractionMode = !countMode && m_fractionTotal > 0.0f;
    // The estimates below divide by the amount done, so zero has to leave here. Clearing the
    // shared texts makes the next WriteTexts write every non-empty text again.
    if ((countMode && m_countDone <= 0) || (fractionMode && m_fractionDone <= 0.0f)) {
        s_lastEstimate = kNoEstimate;
        for (std::string &text : lastWritten)
            text.clear();
        return 1;
    }
    int32_t remaining = 0;
    double ratio = 0.0;
    if (countMode) {
        const int32_t total = m_countTotal, done = m_countDone;
        // The total is taken one higher: 20 of 99 done after 10 seconds gives (100 / 20 - 1) * 10,
        // so 40 seconds left. Adding in double keeps the largest total from overflowing.
        remaining = truncated(((double(total) + 1.0) / done - 1.0) * elapsed);
        char text[64];
        // The last item still counts as under way: 8 of 8 reads "7 of 8".
        std::snprintf(text, sizeof text, "%d of %d", done == total ? done - 1 : done, total);
        m_processedText = text;
        ratio = double(done) / total;
    } else if (fractionMode) {
        const double total = m_fractionTotal, done = m_fractionDone;
        // 25 of 100 after 10 seconds gives about 3 * 10.5 + 0.5, so 32, which is then coarsened to
        // 30.
        remaining = truncated(((total + 0.00001) / done - 1.0) * (elapsed + 0.5) + 0.5);
        ratio = done / total;
        char text[64];
        // A full ratio reads 99 Percent, a half 49.
        std::snprintf(text, sizeof text, "%d Percent", truncated(ratio * 99.0));
        m_processedText = text;
    }
    if (countMode || fractionMode)
        remaining = CoarsenRemaining(remaining);

    // Needs at least two whole seconds elapsed and more than 6 coarsened seconds left, besides the
    // rule in ShowsAt.
    if (!m_bShown && m_bArmed && (countMode || fractionMode) && elapsed > 1 && remaining > 6 &&
        ShowsAt(ratio, remaining)) {
        SetDlgItemText(IDCANCEL, loadString(5085));
        ShowWindow(SW_SHOW);
        EnableItem(IDC_PROGRESS_PROCESSED, TRUE);
        EnableItem(IDC_PROGRESS_REMAINING, TRUE);
        EnableItem(IDCANCEL, m_bStopAllowed);
        m_bShown = TRUE;
        m_bArmed = FALSE;
        // One above the current value, so that the comparison just below can accept this estimate.
        s_lastEstimate = remaining + 1;
    }
    // The time shown normally only falls; a higher estimate has to wait until more than ten
    // seconds have passed since the last accepted one. With 40 shown at second 20, an estimate of
    // 45 is taken at second 31, not at 30.
    if (remaining > 0 && ((elapsed > m_lastUpdate && s_lastEstimate >= remaining) || elapsed > m_lastUpdate + 10)) {
        s_lastEstimate = remaining;
        m_lastUpdate = elapsed;
        m_remainingText = FormatRemaining(remaining);
    }
    if (m_bShown) {
        if (CProgressCtrl *bar = ProgressBar(); bar != nullptr) {
            if (countMode) {
                bar->SetRange32(0, int16_t(m_countTotal));
                bar->SetPos(int16_t(m_countDone));
            } else {
                bar->SetRange32(0, 100);
                bar->SetPos(truncated(ratio * 99.0));
            }
        }
        WriteTexts();
    }
    if (m_lastUpdate == 0)
        m_lastUpdate = elapsed;
    return 1;
}

void CProgressDialog::WriteTexts()
{
    if (m_operationText.empty())
        m_operationText = loadString(5499);
    const std::pair<UINT, const std::string *> controls[] = {
        {IDC_PROGRESS_REMAINING, &m_remainingText},
        {IDC_PROGRESS_OPERATION, &m_operationText},
        {IDC_PROGRESS_PROCESSED, &m_processedText},
    };
    // The index ties each control to its slot in lastWritten. A text equal to the last one,
    // ignoring case, is not sent to the control again.
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const std::string &text = *controls[i].second;
        if (strcasecmp(text.c_str(), lastWritten[i].c_str()) == 0)
            continue;
        SetDlgItemText(int(controls[i].first), text.c_str());
        lastWritten[i] = text;
    }
}
