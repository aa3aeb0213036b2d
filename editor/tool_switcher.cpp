#include "editor/tool_switcher.h"

#include "picture/op_bases/bred_op.h"

TOOL_SWITCHER *TOOL_SWITCHER::theSwitcher = nullptr;

TOOL_SWITCHER::TOOL_SWITCHER() { theSwitcher = this; }

TOOL_SWITCHER::~TOOL_SWITCHER()
{
    if (theSwitcher == this)
        theSwitcher = nullptr;
}

void TOOL_SWITCHER::setCurrentOp(BRED_OP *op)
{
    if (op == currentOp)
        return;
    previousOp = currentOp;
    currentOp = op;
}

void TOOL_SWITCHER::setCloneOp(BRED_OP *op, TOOL_EDITOR_USER *user)
{
    cloneOp = op;
    cloneUser = user;
}

void TOOL_SWITCHER::setRevealOp(BRED_OP *op, TOOL_EDITOR_USER *user)
{
    revealOp = op;
    revealUser = user;
}

void TOOL_SWITCHER::noteCurrentPicture()
{
    if (currentOp != nullptr && cloneOp != nullptr && currentOp->viewKind() == TOOL_KIND_PICTURE_BOUND)
        currentOp = cloneOp;
}

void TOOL_SWITCHER::forgetBred(BRED *bred)
{
    if (bred == nullptr)
        return;
    if (cloneUser != nullptr)
        cloneUser->forgetBred(bred);
    if (revealUser != nullptr)
        revealUser->forgetBred(bred);
}
