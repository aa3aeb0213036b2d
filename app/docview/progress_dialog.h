// CProgressDialog: the modeless Progress Dialog (template 6445) of a long
// operation.  It decides by itself, from the time elapsed and the estimated
// time left, whether the operation takes long enough to be shown at all;
// it shows the operation's name, the count or percentage processed, the
// time left and a Stop button.  Time comes from a steady clock, so a change
// of the wall clock during an operation changes nothing.
#pragma once

#include "app/afx/afx_dlg.h"

#include <cstdint>
#include <string>

class CProgressCtrl;

// Seconds from a clock that never goes back.
class PROGRESS_CLOCK {
public:
    virtual ~PROGRESS_CLOCK() = default;
    virtual double seconds() = 0;
    // The process's steady clock.
    static PROGRESS_CLOCK *steady();
};

enum : UINT {
    IDD_PROGRESS_DIALOG = 6445,
    IDC_PROGRESS_BAR = 2331,
    IDC_PROGRESS_OPERATION = 2333,
    IDC_PROGRESS_PROCESSED = 2201,
    IDC_PROGRESS_REMAINING = 2334,
};

class CProgressDialog : public CDialog {
    DECLARE_DYNAMIC(CProgressDialog)
public:
    explicit CProgressDialog(CWnd *pParent = nullptr);
    ~CProgressDialog() override;

    void Open(BOOL bStopAllowed, const char *title);
    void Close();
    void SetCount(int32_t done, int32_t total);
    void SetFraction(float done, float total);
    void SetText(const char *text);
    void SetVisible(int nCmdShow);
    // Stop, Escape or the close box.
    void OnCancel() override;
    // 0 when the window does not exist.
    int UpdateDisplay();
    void SetClock(PROGRESS_CLOCK *clock) { m_pClock = clock; }

    // Whether the show rule lets a display with the progress ratio and the
    // (coarsened) seconds left become visible.
    static BOOL ShowsAt(double ratio, int32_t remaining);
    // Seconds left as the dialog shows them: whole minutes from two
    // minutes, fives above 30, even seconds above 10, one more up to 10.
    static int32_t CoarsenRemaining(int32_t remaining);
    // "HH : MM: SS".
    static std::string FormatRemaining(int32_t seconds);
    // The state shared by every display: the last estimate and the texts
    // last written to the controls.
    static void ResetSharedState();

    BOOL m_bCreated = FALSE;
    void *m_pThread = nullptr;
    BOOL m_bStopped = FALSE;
    BOOL m_bStopAllowed = FALSE;
    BOOL m_bForegroundRecorded = FALSE;
    BOOL m_bShown = FALSE;
    BOOL m_bArmed = FALSE;
    int32_t m_lastUpdate = 0;
    CWnd *m_pParentWnd = nullptr;
    std::string m_processedText;
    std::string m_operationText;
    std::string m_remainingText;
    int32_t m_countTotal = -1;
    int32_t m_countDone = -1;
    float m_fractionTotal = -1.0f;
    float m_fractionDone = -1.0f;
    double m_startTime = 0.0;
    double m_currentTime = 0.0;

    static int32_t s_lastEstimate;

protected:
    BOOL OnInitDialog() override;

private:
    CProgressCtrl *ProgressBar() const;
    void WriteTexts();
    void EnableItem(UINT nID, BOOL bEnable);

    PROGRESS_CLOCK *m_pClock = nullptr;
};
