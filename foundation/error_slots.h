// Process-wide error state of the library.
//
// Library functions never throw: a failing function records a code, a
// message and its own declaration text ("where") in the slot of the current
// level and returns; every caller tests the slot after each call that can
// fail and returns at once.  Clean-up while an error is pending runs inside a
// nested level so that a failure of the clean-up cannot disturb the first
// error.
//
// Use CALL_GUARD at the top of every library function: it performs the entry
// bookkeeping and, whichever way the function returns, the return
// bookkeeping.  For a function that follows the calling rules the normal and
// the error return differ only in that the normal one closes a nested level
// left open at this depth, which an error return never has, so one guard
// serves both.  Use NESTED_LEVEL for a clean-up block.
//
// The slots hold five nested levels.  Destructors and release paths open a
// level of their own, error or not, so the release of a deep structure (a
// stroke with its brush, the brush's pixel store and the store's pages)
// goes past five.  A level opened past the fifth keeps the slot it was
// opened over in a spare stack and clears it, and its close gives that
// slot back: the code inside and around it sees a level of its own.
#pragma once

#include <cstdint>
#include <string>

constexpr int ERROR_LEVELS = 6;
constexpr int ERROR_MESSAGE_SIZE = 256;
constexpr int ERROR_WHERE_SIZE = 512;
// A where text, a line break and a message always fit whole: a box cut
// short would lose the end of the message, the part a person reads.
constexpr int ERROR_BOX_TEXT_SIZE = ERROR_WHERE_SIZE + ERROR_MESSAGE_SIZE;

constexpr int32_t ERR_OUT_OF_MEMORY = 1;
constexpr int32_t ERR_INVALID_INVOCATION = -3;
constexpr int32_t ERR_SILENT_ABORT = 10000;

extern const char MSG_OUT_OF_MEMORY[];       // "The process has run out of virtual memory"
extern const char MSG_INVALID_INVOCATION[];  // "Invalid invocation of the method"

extern int32_t errorCode[ERROR_LEVELS];
extern int32_t callDepth;
extern int32_t levelDepth[ERROR_LEVELS];
extern int32_t errorLevel;
extern int32_t levelTop;
extern char errorBoxText[ERROR_BOX_TEXT_SIZE];
extern char errorMessage[ERROR_LEVELS][ERROR_MESSAGE_SIZE];
extern char errorWhere[ERROR_LEVELS][ERROR_WHERE_SIZE];

// The levels open past the fifth: how many, and the call depth each was
// opened at.  Their kept slots live beside them in error_slots.cpp.
constexpr int ERROR_SPARE_LEVELS = 64;
extern int32_t spareLevelTop;
extern int32_t spareLevelDepth[ERROR_SPARE_LEVELS];

// Fills the slot of the current level; a second report on a set slot prints
// the PANIC notice first.  Texts longer than the slot are cut.
void reportError(int32_t code, const char *message, const char *where);
// Reports before + path + after.  A path too long for the message slot
// loses characters from its middle (shown as "...") instead of the message
// losing its end: the reason after the path is what a person reads.
void reportPathError(int32_t code, const char *before, const char *path, const char *after, const char *where);

inline bool errorPending() { return errorCode[errorLevel] != 0; }

inline void enterCall() { ++callDepth; }

void closeSpareLevel();
inline void closeNestedLevel()
{
    // A spare level, when one is open, lies over every slot level.
    if (spareLevelTop > 0) {
        if (spareLevelDepth[spareLevelTop - 1] == callDepth)
            closeSpareLevel();
        return;
    }
    if (levelDepth[levelTop] == callDepth && levelTop > 0) {
        levelDepth[levelTop] = 0;
        --levelTop;
        --errorLevel;
    }
}

inline void leaveCall()
{
    closeNestedLevel();
    --callDepth;
}

inline void leaveCallOnError() { --callDepth; }

// Opens a nested level over the current one.  With all five nested levels
// already open it opens a spare level; with the spare ones used up as well
// nothing is pushed: a warning goes to the console and the clean-up runs at
// the current level.
void openSpareLevel();
inline void openNestedLevel()
{
    if (levelTop >= ERROR_LEVELS - 1) {
        openSpareLevel();
        return;
    }
    ++levelTop;
    levelDepth[levelTop] = callDepth;
    ++errorLevel;
    errorCode[errorLevel] = 0;
}

// Clears the code of the current slot (what the application layer does once
// it has shown an error).
inline void clearError() { errorCode[errorLevel] = 0; }

// Formats "where\nmessage" of the current slot into errorBoxText, cut to fit.
const char *formatErrorBoxText();

// Takes the current slot's error off the slots and hands back its box text,
// "where\nmessage".  A box is shown from the text afterwards: whatever runs
// while the box is up (the idle work of its loop) finds no error pending
// and cannot show the same error a second time.
std::string takeErrorBoxText();

// Resets the whole error state to its start values (for tests and start-up).
void resetErrorState();

class CALL_GUARD {
public:
    CALL_GUARD() { enterCall(); }
    ~CALL_GUARD() { leaveCall(); }
    CALL_GUARD(const CALL_GUARD &) = delete;
    CALL_GUARD &operator=(const CALL_GUARD &) = delete;
};

class NESTED_LEVEL {
public:
    NESTED_LEVEL() { openNestedLevel(); }
    ~NESTED_LEVEL() { closeNestedLevel(); }
    NESTED_LEVEL(const NESTED_LEVEL &) = delete;
    NESTED_LEVEL &operator=(const NESTED_LEVEL &) = delete;
};

// Reports of the two library-wide codes.
inline void reportOutOfMemory(const char *where) { reportError(ERR_OUT_OF_MEMORY, MSG_OUT_OF_MEMORY, where); }
inline void reportInvalidInvocation(const char *where) { reportError(ERR_INVALID_INVOCATION, MSG_INVALID_INVOCATION, where); }

// Prints a misuse notice that is not an error: "Warning : where  : message".
void printWarning(const char *where, const char *message);
