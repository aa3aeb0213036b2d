// TOOL_SWITCHER: which tool operation is current.  The editor hands every
// input event to the current tool operation; the session hands it out.
//
// This is the part of the switcher the session itself relies on: the
// current and previous operation, the clone and reveal prototypes that
// take part in picture changes and editor closing, and the one process-wide
// switcher the session makes.  The switcher owns none of the operations.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class BRED;
class BRED_OP;
class PICTURE;

// The kind code of tool operations that work only on the picture they were
// started on; on a picture change the clone tool takes over.
constexpr int32_t TOOL_KIND_PICTURE_BOUND = 4;

// What a clone or reveal prototype does when an editor it may hold closes.
class TOOL_EDITOR_USER {
public:
    virtual ~TOOL_EDITOR_USER() = default;
    virtual void forgetBred(BRED *bred) = 0;
};

class TOOL_SWITCHER {
public:
    // Becomes the process-wide switcher.
    TOOL_SWITCHER();
    virtual ~TOOL_SWITCHER();
    TOOL_SWITCHER(const TOOL_SWITCHER &) = delete;
    TOOL_SWITCHER &operator=(const TOOL_SWITCHER &) = delete;

    // The process-wide switcher, or null.
    static TOOL_SWITCHER *current() { return theSwitcher; }

    BRED_OP *viewCurrentOp() const { return currentOp; }
    BRED_OP *viewPreviousOp() const { return previousOp; }
    // The operation becomes current; the one before becomes the previous.
    void setCurrentOp(BRED_OP *op);

    // The clone and reveal prototypes (not owned), and what of them hears
    // of closing editors.
    void setCloneOp(BRED_OP *op, TOOL_EDITOR_USER *user);
    void setRevealOp(BRED_OP *op, TOOL_EDITOR_USER *user);
    BRED_OP *viewCloneOp() const { return cloneOp; }
    BRED_OP *viewRevealOp() const { return revealOp; }

    // A new current picture: a current operation bound to its picture gives
    // way to the clone prototype (when there is one).
    void noteCurrentPicture();
    // An editor closes: the clone and reveal prototypes let it go.
    void forgetBred(BRED *bred);

private:
    static TOOL_SWITCHER *theSwitcher;
    BRED_OP *previousOp = nullptr;
    BRED_OP *currentOp = nullptr;
    BRED_OP *cloneOp = nullptr;
    BRED_OP *revealOp = nullptr;
    TOOL_EDITOR_USER *cloneUser = nullptr;
    TOOL_EDITOR_USER *revealUser = nullptr;
};
