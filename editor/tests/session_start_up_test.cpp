// A session's start-up as the layers above the editor see it: their
// prototype rows go in after the editor's and before the table is built,
// the session is reported once it is whole, and its end before anything of
// it goes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/display/zoom_ops.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/session_start_up.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"

namespace {

// A row no other test of this program fills, standing for a class of a
// layer above.
constexpr int32_t UPPER_ROW = PROTO_POSTERIZE;

class RECORDING_START_UP : public SESSION_START_UP {
public:
    RECORDING_START_UP() { install(this); }
    ~RECORDING_START_UP() override { install(nullptr); }

    void installPrototypeRows() override
    {
        log.push_back("rows");
        OP_PROTOTYPES::setMaker(UPPER_ROW, [] {
            made = new ZOOM_IN_OP();
            return static_cast<PERS_OBJECT *>(made);
        });
    }
    void sessionStarted(SESSION *session) override
    {
        log.push_back("started");
        started = session;
        // The table is built and the switcher made by now.
        zoomInBuilt = OP_PROTOTYPES::view(PROTO_ZOOM_IN) != nullptr;
        switcherMade = session->viewToolSwitcher() != nullptr;
    }
    void sessionEnding(SESSION *session) override
    {
        log.push_back("ending");
        ending = session;
        switcherAtEnd = session->viewToolSwitcher() != nullptr;
    }

    std::vector<std::string> log;
    SESSION *started = nullptr;
    SESSION *ending = nullptr;
    bool zoomInBuilt = false;
    bool switcherMade = false;
    bool switcherAtEnd = false;
    static inline PERS_OBJECT *made = nullptr;
};

class SessionStartUp : public SessionFoldersTest {};

TEST_F(SessionStartUp, UpperRowsAreBuiltWithTheTableAndTheSessionIsReportedWholeAndBeforeItGoes)
{
    const bool rowFree = OP_PROTOTYPES::view(UPPER_ROW) == nullptr;
    RECORDING_START_UP startUp;
    auto *session = new SESSION();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(startUp.log, (std::vector<std::string>{"rows", "started"}));
    EXPECT_EQ(startUp.started, session);
    EXPECT_TRUE(startUp.zoomInBuilt);
    EXPECT_TRUE(startUp.switcherMade);
    if (rowFree) {
        ASSERT_NE(RECORDING_START_UP::made, nullptr);
        EXPECT_EQ(OP_PROTOTYPES::view(UPPER_ROW), RECORDING_START_UP::made);
    }
    delete session;
    EXPECT_EQ(startUp.log, (std::vector<std::string>{"rows", "started", "ending"}));
    EXPECT_EQ(startUp.ending, session);
    EXPECT_TRUE(startUp.switcherAtEnd);
}

// A session whose start fails (here: a row of the layer above cannot be
// made) is never reported started; its end still is, so that the start-up
// can drop whatever it may hold.
class FAILING_ROW_START_UP : public RECORDING_START_UP {
public:
    void installPrototypeRows() override
    {
        log.push_back("rows");
        OP_PROTOTYPES::setMaker(FAILING_ROW, [] { return static_cast<PERS_OBJECT *>(nullptr); });
    }
    static constexpr int32_t FAILING_ROW = PROTO_ERASE;
};

TEST_F(SessionStartUp, AFailedStartIsNotReportedStarted)
{
    if (OP_PROTOTYPES::view(FAILING_ROW_START_UP::FAILING_ROW) != nullptr)
        GTEST_SKIP() << "the row was built by an earlier test";
    FAILING_ROW_START_UP startUp;
    auto *session = new SESSION();
    EXPECT_TRUE(errorPending());
    resetErrorState();
    delete session;
    resetErrorState();
    // Later sessions of this program start without the row.
    OP_PROTOTYPES::setMaker(FAILING_ROW_START_UP::FAILING_ROW, nullptr);
    EXPECT_EQ(startUp.log, (std::vector<std::string>{"rows", "ending"}));
}

} // namespace
