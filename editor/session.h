// The editing session: the one process-wide object through which the
// library reaches its caches, scratch stores, progress display and the user.
//
// The library reaches it through `SESSION::current()`, null while no session
// exists.  Members are added here as the modules that own the objects the
// session keeps are built.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class SESSION {
public:
    SESSION();
    ~SESSION();
    SESSION(const SESSION &) = delete;
    SESSION &operator=(const SESSION &) = delete;

    // The session in force, or null.
    static SESSION *current() { return theSession; }

    // Undo level count, 1 to 25 (default 1): the number of undo steps the
    // page caches keep.  Set from the command line before the session makes
    // its caches.
    static int32_t undoLevelCount;

    // Progress display.  Each call does nothing unless progress display is
    // enabled; an abort by the user reports code 10000.
    void beginProgressStep();
    void reportProgressCount(int32_t done, int32_t total);
    void reportProgress(float fraction);
    void endProgressStep();
    void updateBeachBall();

    // Whether message boxes for pending errors are suppressed.
    Boolean isQuiet() const { return quiet; }
    void setQuiet(Boolean q) { quiet = q; }

private:
    static SESSION *theSession;
    Boolean quiet = FALSE;
};
