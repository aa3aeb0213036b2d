/*
 * Turns the progress of nested work into one position on the installed host's display. Reports and
 * step ends both move the position and pass the host's answer to noteAnswer, where a cancel
 * becomes a pending error. The range stack, the step count and the two positions must stay in
 * step, so each beginStep within an open level needs its own progressEnd. With no level open, the
 * step and report calls do nothing.
 */
#include "editor/progress_bar.h"

#include <cmath>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/stack.h"
#include "platform/progress_host.h"
#include "resources/string_table.h"

namespace {
constexpr int32_t FULL_RANGE = 65535;
}

PROGRESS_BAR::PROGRESS_BAR(int32_t depth) : depth(depth)
{
    CALL_GUARD guard;
    ranges = new (std::nothrow) STACK(depth > 0 ? depth : 1);
    if (ranges == nullptr) {
        reportOutOfMemory("STACK::STACK( int )");
        return;
    }
}

PROGRESS_BAR::~PROGRESS_BAR() { delete ranges; }

void PROGRESS_BAR::noteAnswer(bool goOn)
{
    if (goOn)
        return;
    // With both counts at zero, the unwinding callers' close and progressEnd calls return early
    // until a new begin.
    openLevels = 0;
    openSteps = 0;
    // An error that is already pending is kept rather than replaced by the abort.
    if (!errorPending())
        reportError(ERR_SILENT_ABORT, "", "PROGRESS_BAR");
}

void PROGRESS_BAR::showPosition()
{
    PROGRESS_HOST *host = currentProgressHost();
    if (host != nullptr)
        noteAnswer(host->report(lastPosition, FULL_RANGE));
}

void PROGRESS_BAR::begin(int32_t titleId, const char *text)
{
    if (openLevels == 0) {
        if (PROGRESS_HOST *host = currentProgressHost())
            host->begin(loadString(titleId), text != nullptr ? text : "");
        openSteps = 0;
        lastPosition = 0;
        frontier = FULL_RANGE;
        // Ranges can be left over from a cancelled run, since noteAnswer resets only the counts.
        while (ranges != nullptr && !ranges->isEmpty())
            ranges->pop();
    }
    ++openLevels;
}

void PROGRESS_BAR::close()
{
    if (openLevels <= 0)
        return;
    --openLevels;
    if (openLevels == 0)
        if (PROGRESS_HOST *host = currentProgressHost())
            host->end();
}

void PROGRESS_BAR::closeAll()
{
    PROGRESS_HOST *host = currentProgressHost();
    for (; openLevels > 0; --openLevels)
        if (host != nullptr)
            host->end();
}

void PROGRESS_BAR::beginStep()
{
    if (openLevels <= 0)
        return;
    ++openSteps;
    // The pushed frontier is the step's end. Pulling the frontier back to the last position lets
    // the step's own reports start from there.
    if (openSteps <= depth && ranges != nullptr && ranges->push(packRange(lastPosition, frontier)))
        frontier = lastPosition;
}

void PROGRESS_BAR::_progressReport(float percentile, Boolean absolute)
{
    CALL_GUARD guard;
    if (openLevels <= 0)
        return;
    PROGRESS_HOST *host = currentProgressHost();
    if (openSteps <= 0 || openSteps > depth || ranges == nullptr || ranges->isEmpty()) {
        if (host != nullptr)
            noteAnswer(host->report(0, 0));
        return;
    }
    // Popping and pushing back reads the step's range without closing the step.
    intptr_t top = ranges->pop();
    ranges->push(top);
    const int32_t start = int32_t(uint32_t(top) & 0xFFFF);
    const int32_t end = int32_t((uint32_t(top) >> 16) & 0xFFFF);
    const uint16_t before = lastPosition;
    // A new share means the work up to the old frontier is done. In a range of 0 to 65535,
    // reporting 0.5 absolute sets the frontier to 32767, and the next report makes 32767 the last
    // position.
    lastPosition = frontier;
    int32_t next = absolute ? start : frontier;
    // A NaN or out-of-range share must not reach the integer conversion.
    double share = double(end - start) * double(percentile);
    if (std::isnan(share) || share < 0)
        share = 0;
    if (share > FULL_RANGE)
        share = FULL_RANGE;
    next += int32_t(share);
    // An absolute share below the work already done must not move the position back.
    if (next < lastPosition)
        next = lastPosition;
    if (next > end)
        next = end;
    frontier = uint16_t(next);
    // The host is called only when completed work advanced, so a first report inside a step shows
    // nothing.
    if (lastPosition > before)
        showPosition();
}

void PROGRESS_BAR::reportCount(int32_t done, int32_t total)
{
    // No share for an empty count; only ask whether to go on.
    float fraction = total > 0 ? float(double(done) / double(total)) : 0.0f;
    _progressReport(fraction, TRUE);
}

void PROGRESS_BAR::progressEnd()
{
    CALL_GUARD guard;
    if (openLevels <= 0)
        return;
    --openSteps;
    // Pops only for steps that beginStep could push: with depth 50, ending step 51 leaves 50 and
    // pops nothing, while ending step 50 leaves 49 and pops.
    if (openSteps < depth && openSteps >= 0 && ranges != nullptr && !ranges->isEmpty()) {
        intptr_t top = ranges->pop();
        // The step is done: the display moves to the end of its share.
        frontier = uint16_t((uint32_t(top) >> 16) & 0xFFFF);
        lastPosition = frontier;
        showPosition();
    }
}

void PROGRESS_BAR::showCount(int32_t done, int32_t total)
{
    CALL_GUARD guard;
    if (PROGRESS_HOST *host = currentProgressHost())
        noteAnswer(host->showCount(done, total));
}

// Needs no open level, and a cancel answer still becomes the abort.
void PROGRESS_BAR::setText(const char *text)
{
    CALL_GUARD guard;
    if (PROGRESS_HOST *host = currentProgressHost())
        noteAnswer(host->setText(text != nullptr ? text : ""));
}

void PROGRESS_BAR::updateProgressBarText(const char *opText)
{
    CALL_GUARD guard;
    if (PROGRESS_HOST *host = currentProgressHost())
        noteAnswer(host->setText(opText != nullptr ? opText : ""));
}

void PROGRESS_BAR::updateBeachBall()
{
    CALL_GUARD guard;
    if (PROGRESS_HOST *host = currentProgressHost())
        noteAnswer(host->updateBeachBall());
}
