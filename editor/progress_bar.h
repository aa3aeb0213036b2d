// PROGRESS_BAR: one progress position from 0 to 65535 for nested work.
//
// A caller opens a level (begin), reports the share of the next step
// (_progressReport), opens the step (beginStep) and ends it (progressEnd).
// Steps nest without knowing how deep they are: each keeps its enclosing
// range on the range stack, so its reports move the position only within
// the share its caller gave it.  The last position is what the display
// shows (the completed work); the frontier is how far the current step may
// go.  Steps deeper than the depth are counted only, and their reports
// merely ask whether to go on.
//
// The display is the installed PROGRESS_HOST (platform/).  When it answers
// that the user cancelled, every level is dropped and the silent abort
// (10000, empty message) is reported.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class STACK;

class PROGRESS_BAR {
public:
    // Code 1 when the range stack cannot be made.
    explicit PROGRESS_BAR(int32_t depth);
    ~PROGRESS_BAR();
    PROGRESS_BAR(const PROGRESS_BAR &) = delete;
    PROGRESS_BAR &operator=(const PROGRESS_BAR &) = delete;

    // Opens a level; only the outermost starts the display, with the title
    // string and the text.
    void begin(int32_t titleId, const char *text);
    // Closes one level; the outermost ends the display.
    void close();
    // Ends the display once for each open level.
    void closeAll();

    void beginStep();
    void progressEnd();
    // Gives the next step the share up to `percentile` of the current
    // step's range: from its start when absolute, else from the frontier.
    void _progressReport(float percentile, Boolean absolute);
    void reportCount(int32_t done, int32_t total);

    void showCount(int32_t done, int32_t total);
    void setText(const char *text);
    void updateProgressBarText(const char *opText);
    void updateBeachBall();
    Boolean isInterrupted() const { return FALSE; }

    int32_t viewOpenLevels() const { return openLevels; }
    int32_t viewOpenSteps() const { return openSteps; }
    uint16_t viewLastPosition() const { return lastPosition; }
    uint16_t viewFrontier() const { return frontier; }

private:
    // Tells the display the last position; a cancel becomes the abort.
    void showPosition();
    // Turns a cancel answer of the display into the abort.
    void noteAnswer(bool goOn);
    static intptr_t packRange(uint16_t last, uint16_t front) { return intptr_t(uint32_t(last) | (uint32_t(front) << 16)); }

    uint16_t lastPosition = 0;
    uint16_t frontier = 0;
    STACK *ranges = nullptr;
    int32_t openLevels = 0;
    int32_t depth;
    int32_t openSteps = 0;
};
