// An operation performed through the session while the editor handles a
// press: the operation of the press itself (as the text tool performs the
// text its dialog defined) or another one (as a press of the select tool
// performs the selection).  The press must then end as a plain stroke
// does, or go on as the tool asks, with the operation acquired and
// released once, recorded once, and the editor idle at its end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tests/editor_event_fixture.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/ty_path.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "picture/objects/rtop.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"

namespace {

// A tool operation whose press may perform an operation through the
// session (itself or another) and then complete or go on; its perform may
// add an RTOP before failing.  It counts what the editor asks of it.
class PRESS_PERFORMING_OP : public TEST_OP {
public:
    PRESS_PERFORMING_OP() : TEST_OP(newArgs()) {}
    int32_t viewKind() override { return 3; }
    Boolean isEditing() override { return TRUE; }
    Boolean recordsOnCompletion() override { return records; }
    void acquireData() override { ++acquired; }
    void release() override { ++released; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        PRESS_PERFORMING_OP *copy = new PRESS_PERFORMING_OP();
        std::memcpy(copy->viewBody() + 40, body + 40, size_t(TEST_OP_BODY - 40));
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    void performOn(BRED *editor) override
    {
        ++performed;
        if (inner != nullptr) {
            SESSION::current()->performOp(inner);
            innerLeftInProgress = editor->isInProgress();
            innerLeftSlot = SESSION::current()->viewSlot(12);
        }
        if (addsBeforeFailing != nullptr) {
            RTOP *rtop = nullptr;
            addsBeforeFailing->addRtop(&rtop);
            reportError(-9, "the operation failed", "PRESS_PERFORMING_OP::performOn( )");
        }
    }

    void handleEvent(DOWN_EVENT &e, BRED *, Boolean *done) override
    {
        kinds.push_back(e.viewKind());
        if (performsOnPress != nullptr)
            SESSION::current()->performOp(performsOnPress);
        *done = completesOnPress;
    }
    void handleEvent(DRAG_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(UP_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(EXIT_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(CURSOR_EVENT &e, Boolean *done) override { take(e, done); }
    void take(V787_EVENT &event, Boolean *done)
    {
        kinds.push_back(event.viewKind());
        *done = event.viewKind() != 4 ? TRUE : FALSE;
    }

    Boolean records = TRUE;
    BRED_OP *performsOnPress = nullptr;
    Boolean completesOnPress = TRUE;
    BRED_OP *inner = nullptr;
    PICTURE *addsBeforeFailing = nullptr;
    std::vector<int32_t> kinds;
    int acquired = 0;
    int released = 0;
    int performed = 0;
    Boolean innerLeftInProgress = FALSE;
    void *innerLeftSlot = nullptr;
};

const FLOAT_POINT PRESSED_AT(5.0f, 6.0f);

class BredPressPerform : public EditorEventTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        openEditor("press_perform.tsy", PRESSED_AT);
    }
    void useTool(BRED_OP *op) { session->viewToolSwitcher()->setCurrentOp(op); }
};

// A press whose operation performs itself and completes leaves what a
// press-drag-release of a plain tool leaves: the editor idle, the
// operation released as often as acquired, and one recording per click
// whether it records on completion or not (never a second one for the
// completion).
TEST_F(BredPressPerform, APressThatPerformsItsOwnOperationEndsAsAStrokeDoes)
{
    const struct {
        const char *name;
        Boolean records;
        int32_t graphicsPerClick;
    } cases[] = {{"recording", TRUE, 1}, {"not recording", FALSE, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t graphics = graphicCount();

        PRESS_PERFORMING_OP stroke;
        stroke.records = c.records;
        stroke.completesOnPress = FALSE;
        useTool(&stroke);
        press();
        drag();
        release();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        expectIdle("after a plain stroke");
        EXPECT_EQ(stroke.acquired, 1);
        EXPECT_EQ(stroke.released, 1);
        EXPECT_EQ(graphicCount(), graphics += c.graphicsPerClick);

        PRESS_PERFORMING_OP click;
        click.records = c.records;
        click.performsOnPress = &click;
        useTool(&click);
        for (int i = 1; i <= 2; ++i) {
            press();
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            expectIdle("after a self-performing click");
            EXPECT_TRUE(editor->isCompleted());
            EXPECT_EQ(click.performed, i);
            EXPECT_EQ(click.acquired, i);
            EXPECT_EQ(click.released, i);
            EXPECT_EQ(graphicCount(), graphics += c.graphicsPerClick);
        }
        EXPECT_EQ(click.kinds, (std::vector<int32_t>{1, 1}));
    }
}

// After such a click the editor holds nothing: the next press starts the
// tool chosen since, the pointer leaving reaches no operation, and closing
// the editor leaves nothing acquired.
TEST_F(BredPressPerform, AfterASelfPerformingClickTheEditorHoldsNoOperation)
{
    PRESS_PERFORMING_OP click;
    click.records = FALSE;
    click.performsOnPress = &click;
    useTool(&click);
    press();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    PRESS_PERFORMING_OP next;
    next.records = FALSE;
    next.completesOnPress = FALSE;
    useTool(&next);
    press();
    release();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(click.kinds, (std::vector<int32_t>{1})) << "the press went to the tool chosen since";
    EXPECT_EQ(next.kinds, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(next.released, 1);

    useTool(&click);
    press();
    EXIT_EVENT leave(PRESSED_AT);
    editor->handleEvent(leave);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(click.kinds, (std::vector<int32_t>{1, 1}));
    expectIdle("after the pointer left");
    session->closeBred(editor.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    editor.reset();
    EXPECT_EQ(click.acquired, 2);
    EXPECT_EQ(click.released, 2);
}

// A press that performs another operation (as a select tool's press
// selects through the session) and goes on: the drag and the release still
// reach it, and its completion records it once beside what was performed.
TEST_F(BredPressPerform, APressThatPerformsAnotherOperationGoesOn)
{
    PRESS_PERFORMING_OP selecting;
    PRESS_PERFORMING_OP tool;
    tool.performsOnPress = &selecting;
    tool.completesOnPress = FALSE;
    useTool(&tool);
    press();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(selecting.performed, 1);
    EXPECT_EQ(graphicCount(), 1);
    EXPECT_TRUE(editor->isInProgress());
    EXPECT_EQ(editor->viewCurrentOp(), &tool);
    EXPECT_EQ(session->viewSlot(12), nullptr) << "the session holds the operation only during the press";
    drag();
    release();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(tool.kinds, (std::vector<int32_t>{1, 4, 2}));
    EXPECT_EQ(tool.acquired, 1);
    EXPECT_EQ(tool.released, 1);
    EXPECT_EQ(selecting.acquired, 0);
    EXPECT_EQ(selecting.released, 0);
    EXPECT_EQ(graphicCount(), 2);
    expectIdle("after the release");
}

// An operation performing another while it is performed (as changing a
// text selects its lens) is still the one in progress afterwards.
TEST_F(BredPressPerform, APerformInsideAPerformLeavesTheOuterOneInProgress)
{
    PRESS_PERFORMING_OP inner;
    PRESS_PERFORMING_OP outer;
    outer.inner = &inner;
    session->setCurrentBred(editor.get());
    session->performOp(&outer);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(inner.performed, 1);
    EXPECT_TRUE(outer.innerLeftInProgress);
    EXPECT_EQ(outer.innerLeftSlot, &outer);
    EXPECT_EQ(graphicCount(), 2);
    expectIdle("after the outer perform");
}

// A perform that fails inside the press abandons the press's operation:
// released once, the editor idle, the error pending, and what the perform
// added to the picture taken back.
TEST_F(BredPressPerform, AFailedPerformInsideThePressAbandonsIt)
{
    PRESS_PERFORMING_OP click;
    click.performsOnPress = &click;
    click.addsBeforeFailing = picture.get();
    useTool(&click);
    press();
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], -9);
    resetErrorState();
    EXPECT_EQ(click.performed, 1);
    EXPECT_EQ(click.acquired, 1);
    EXPECT_EQ(click.released, 1);
    EXPECT_EQ(graphicCount(), 0);
    expectIdle("after the failure");
}

} // namespace
