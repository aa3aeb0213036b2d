/*
 * Routes progress either to an installed sink or, while the main window is visible, to the
 * reporter. Begin, UpdateFraction and End serve both; Poll, SetCount and SetText go through
 * Forward, which reaches the reporter alone. A refusal passes through Stopped, whose flag outlives
 * the display, and the lower-case methods adapt all this to the library's interface.
 */
#include "app/docview/progress_front.h"

#include "app/afx/afx_image.h"
#include "app/afx/afx_thread.h"
#include "app/afx/afx_wnd.h"
#include "app/docview/progress_reporter.h"

#include <cmath>

CProgressFront::CProgressFront() : m_pReporter(std::make_unique<CProgressReporter>()) {}

CProgressFront::CProgressFront(std::unique_ptr<CProgressReporter> reporter) : m_pReporter(std::move(reporter)) {}

CProgressFront::~CProgressFront() = default;

BOOL CProgressFront::IsVisible()
{
    CWinApp *app = AfxGetApp();
    CWnd *main = app != nullptr ? app->m_pMainWnd : nullptr;
    return main != nullptr && main->IsWindow() && main->IsWindowVisible();
}

void CProgressFront::SetBusyCursor()
{
    HCURSOR cursor = AfxLoadCursor(IDC_BUSY_LENS);
    if (cursor == nullptr)
        cursor = AfxLoadStandardCursor(IDC_WAIT);
    SetCursor(cursor);
}

void CProgressFront::Begin(BOOL bStopAllowed, const char *title)
{
    m_threshold = 0.0f;
    if (m_pSink == nullptr && IsVisible())
        m_pReporter->Begin(bStopAllowed, title);
    else if (m_pSink != nullptr)
        m_pSink->Update(0.0f, 100.0f);
    SetBusyCursor();
}

BOOL CProgressFront::UpdateFraction(float done, float total)
{
    // A zero total counts as fraction 0, which can neither set the threshold nor reach it.
    const float fraction = total != 0.0f ? done / total : 0.0f;
    if (m_threshold == 0.0f) {
        // Updates of 5, 10 and 20 of 100 set the threshold to 0.05 and are passed on from the
        // second one. A first update of 100 of 100 sets nothing.
        if (fraction > 0.01f && fraction < 1.0f)
            m_threshold = fraction;
        return TRUE;
    }
    // A fraction that is no number is never shown either.
    if (!(fraction >= m_threshold))
        return TRUE;
    if (m_pSink != nullptr) {
        if (m_pSink->Update(done, total) == 1) {
            // Dropping the sink lets later updates go to the reporter if the main window is
            // visible.
            m_pSink = nullptr;
            return Stopped();
        }
    }
    if (IsVisible() && m_pSink == nullptr) {
        if (m_pReporter->IsStopped()) {
            m_pReporter->End();
            return Stopped();
        }
        if (total > 0.0f && fraction > 0.0f)
            m_pReporter->SetFraction(done, total);
        // Asked a second time because the reporter's SetFraction may pump window messages, and a
        // press of Stop can arrive during that.
        if (m_pReporter->IsStopped()) {
            m_pReporter->End();
            return Stopped();
        }
    }
    return TRUE;
}

void CProgressFront::End()
{
    m_threshold = 0.0f;
    if (m_pSink == nullptr && IsVisible())
        m_pReporter->End();
    else if (m_pSink != nullptr)
        m_pSink->Update(0.0f, 100.0f);
}

// The stop is tested before the call, so a stopped reporter gets End and no further report. End
// clears the reporter's own stop flag, so a later call can pass again; only m_bStopAnswered keeps
// the memory of it.
template <class Call> BOOL CProgressFront::Forward(Call call)
{
    if (m_pSink != nullptr || !IsVisible())
        return TRUE;
    if (m_pReporter->IsStopped()) {
        m_pReporter->End();
        return Stopped();
    }
    call();
    return TRUE;
}

BOOL CProgressFront::Stopped()
{
    m_bStopAnswered = TRUE;
    return FALSE;
}

BOOL CProgressFront::Poll()
{
    return Forward([this] { m_pReporter->Refresh(); });
}

BOOL CProgressFront::SetCount(int32_t done, int32_t total)
{
    return Forward([this, done, total] { m_pReporter->SetCount(done, total); });
}

BOOL CProgressFront::SetText(const char *text)
{
    return Forward([this, text] { m_pReporter->SetText(text); });
}

BOOL CProgressFront::SetTextFromOp(const char *operationName) { return SetText(operationName); }

void CProgressFront::SetSink(PROGRESS_SINK *pSink)
{
    m_pSink = pSink;
    // A change of sink starts the first-fraction rule afresh, even in the middle of an operation.
    m_threshold = 0.0f;
    if (pSink != nullptr) {
        m_pReporter->PostShowCommand(SW_HIDE);
        pSink->Update(0.0f, 100.0f);
    }
}

// ---- the library's display calls

void CProgressFront::begin(const char *title, const char *text)
{
    Begin(TRUE, title);
    if (text != nullptr && text[0] != '\0')
        SetText(text);
}

bool CProgressFront::report(int32_t done, int32_t total)
{
    // 0 of 0 only asks whether to go on.
    if (total == 0)
        return Poll() != FALSE;
    return UpdateFraction(float(done), float(total)) != FALSE;
}

void CProgressFront::end() { End(); }

bool CProgressFront::showCount(int32_t done, int32_t total) { return SetCount(done, total) != FALSE; }

bool CProgressFront::setText(const char *text) { return SetText(text) != FALSE; }

bool CProgressFront::updateBeachBall() { return Poll() != FALSE; }
