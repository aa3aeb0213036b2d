// Hosts shared by the tests of operations that draw on a real picture: the
// session's painting host keeping the progress it is told, and an operation
// host whose current picture is the one a test names.
#pragma once

#include <vector>

#include "paint/session_gi_op_host.h"
#include "picture/op_bases/bred_op.h"

namespace paint_test {

class PROGRESS_RECORDING_HOST : public SESSION_GI_OP_HOST {
public:
    explicit PROGRESS_RECORDING_HOST(SESSION *session) : SESSION_GI_OP_HOST(session) {}
    void reportProgress(float fraction) override
    {
        reported.push_back(fraction);
        SESSION_GI_OP_HOST::reportProgress(fraction);
    }
    std::vector<float> reported;
};

class PICTURE_OP_TEST_HOST : public BRED_OP_HOST {
public:
    PICTURE *picture = nullptr;
    const char *viewOpName(int32_t) override { return ""; }
    PICTURE *viewCurrentPicture() override { return picture; }
    void updateRegionAlpha(PICTURE *) override {}
    void resetAllCursors() override {}
};

} // namespace paint_test
