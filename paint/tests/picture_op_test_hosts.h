// Hosts shared by the tests of operations that draw on a real picture: the
// session's painting host keeping the progress it is told, the test
// painting host committing a replay's step as the session's does, and an
// operation host whose current picture is the one a test names.
#pragma once

#include <vector>

#include "editor/session.h"
#include "paint/session_gi_op_host.h"
#include "paint/tests/gi_op_test_host.h"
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

// The test host, but a replay opens its step on the picture's store as the
// session's host does, so that a recorded stroke reads the pixels from
// before it just as it did while drawn.
class REPLAY_COMMIT_HOST : public TEST_GI_OP_HOST {
public:
    void softCommitCurrentStore(PICTURE *pic) override
    {
        SESSION_GI_OP_HOST session_host(SESSION::current());
        session_host.softCommitCurrentStore(pic);
    }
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
