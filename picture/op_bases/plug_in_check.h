// PLUG_IN_CHECK: what replay asks of an operation that runs a plug-in
// (operation kind 48): whether its plug-in can be found, and, when it
// cannot, whether the user agrees to go on without it.  The plug-in effect
// operation implements it together with its question to the user; replay
// only asks.
#pragma once

#include "foundation/types.h"

class PLUG_IN_CHECK {
public:
    virtual Boolean isPlugInAvailable() = 0;
    // Asks the user whether to skip the operation whose plug-in is missing:
    // TRUE for OK (skip it and go on), FALSE for Cancel.
    virtual Boolean confirmSkipMissingPlugIn() = 0;
    // The name of the plug-in the operation runs, which is also the
    // operation's name for the user; "" when it has none.
    virtual const char *viewPlugInName() const { return ""; }

protected:
    PLUG_IN_CHECK() = default;
    virtual ~PLUG_IN_CHECK() = default;
};

// The kind code of the operations that run a plug-in.
constexpr int32_t PLUG_IN_OP_KIND = 48;
// The kind code of the bucket fill, after which a graphic's boxes are
// computed again.
constexpr int32_t BUCKET_FILL_OP_KIND = 55;
