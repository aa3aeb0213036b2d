// The brushes that take their pixels from a source the user sets (clone,
// reveal and their low-resolution forms) hand out a define-source operation
// as their alternate operation and pass their tool notices on to it: being
// made the current tool (`refreshPictureAlpha`), being left (`noteToolLeft`)
// and an editor closing (`forgetBred`, which the defining operation hears
// as `noteBredClosing`).
//
// DEFINE_OP_OWNER<BASE, DEFINE_OP, OWNER> is BASE with that forwarding.
// Every OWNER class shares one DEFINE_OP, made on first use and freed when
// the program exits; the defining operations keep no state of their own
// (what they define is the session's), so sharing them is safe.  The OWNER
// argument only keeps the classes apart: each brush class has its own.
#pragma once

#include <cstdlib>
#include <new>

#include "editor/tool_switcher.h"
#include "foundation/pers_object.h"
#include "picture/op_bases/bred_op.h"

class BRED;

template <class BASE, class DEFINE_OP, class OWNER>
class DEFINE_OP_OWNER : public BASE, public TOOL_EDITOR_USER {
public:
    // The class's defining operation; null only when it cannot be made.
    static DEFINE_OP *sharedDefineOp()
    {
        if (shared == nullptr) {
            shared = new (std::nothrow) DEFINE_OP();
            if (shared != nullptr) std::atexit(freeShared);
        }
        return shared;
    }

    BRED_OP *viewAltOp() override { return sharedDefineOp(); }
    void refreshPictureAlpha() override
    {
        if (DEFINE_OP *op = sharedDefineOp()) op->refreshPictureAlpha();
    }
    void noteToolLeft() override
    {
        if (DEFINE_OP *op = sharedDefineOp()) op->noteToolLeft();
    }
    void forgetBred(BRED *bred) override
    {
        if (DEFINE_OP *op = sharedDefineOp()) op->noteBredClosing(bred);
    }

protected:
    explicit DEFINE_OP_OWNER(const ImplConstr &args) : BASE(args) {}

private:
    static void freeShared()
    {
        delete shared;
        shared = nullptr;
    }
    static inline DEFINE_OP *shared = nullptr;
};
