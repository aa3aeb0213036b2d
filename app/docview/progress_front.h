// CProgressFront: where the library's progress display (the installed
// PROGRESS_HOST) ends up in the program.  Every begin sets the busy
// cursor; the progress goes to the reporter that feeds the Progress Dialog
// while the main window stands visible, or, while an outside party drives
// the program, to the progress sink the automation object installs.
// Running hidden with no sink, only the cursor changes.
//
// The first fraction above 0.01 and below 1 of a display is only
// remembered; the display starts with an update that reaches it, so an
// operation done in one step never shows the dialog, and a fraction below
// it is not shown.  A stop (Stop pressed, or the sink answering 1) is
// answered FALSE, and a sink that asked to stop is dropped.
//
// The library may meet that answer in a clean-up block, where the abort it
// raises goes no further: the front remembers the stop until ForgetStop,
// so that a long run can ask again between its steps.
#pragma once

#include "app/afx/afx_core.h"
#include "platform/progress_host.h"

#include <memory>

class CProgressReporter;

// An outside progress display: answers 1 when its owner wants the
// operation stopped.
class PROGRESS_SINK {
public:
    virtual ~PROGRESS_SINK() = default;
    virtual int Update(float done, float total) = 0;
};

// The busy cursor: our own cursor resource, the wait cursor without it.
constexpr UINT IDC_BUSY_LENS = 6460;

class CProgressFront : public PROGRESS_HOST {
public:
    CProgressFront();
    // Takes over a reporter (tests hand one in).
    explicit CProgressFront(std::unique_ptr<CProgressReporter> reporter);
    ~CProgressFront() override;
    CProgressFront(const CProgressFront &) = delete;
    CProgressFront &operator=(const CProgressFront &) = delete;

    CProgressReporter *GetReporter() const { return m_pReporter.get(); }
    void Begin(BOOL bStopAllowed, const char *title);
    BOOL UpdateFraction(float done, float total);
    void End();
    BOOL Poll();
    BOOL SetCount(int32_t done, int32_t total);
    BOOL SetText(const char *text);
    // The text of the operation by its name.
    BOOL SetTextFromOp(const char *operationName);
    // Installs the sink (null: none); the Progress Dialog goes away and
    // the sink hears 0 of 100.
    void SetSink(PROGRESS_SINK *pSink);
    PROGRESS_SINK *Sink() const { return m_pSink; }
    // Whether a stop was answered since the last ForgetStop.
    BOOL StopAnswered() const { return m_bStopAnswered; }
    void ForgetStop() { m_bStopAnswered = FALSE; }
    float Threshold() const { return m_threshold; }

    // The main thread's main window stands and is visible.
    static BOOL IsVisible();

    // PROGRESS_HOST: the library's display calls.
    void begin(const char *title, const char *text) override;
    bool report(int32_t done, int32_t total) override;
    void end() override;
    bool showCount(int32_t done, int32_t total) override;
    bool setText(const char *text) override;
    bool updateBeachBall() override;

private:
    // The reporter's own call, or FALSE (with the display ended) once
    // the user pressed Stop; TRUE with a sink or when hidden.
    template <class Call> BOOL Forward(Call call);
    void SetBusyCursor();
    BOOL Stopped();

    PROGRESS_SINK *m_pSink = nullptr;
    std::unique_ptr<CProgressReporter> m_pReporter;
    float m_threshold = 0.0f;
    BOOL m_bStopAnswered = FALSE;
};
