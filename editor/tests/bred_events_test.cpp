// An editor driving an operation from the view's events: what starts an
// operation, which events reach it, how completion records it, and that
// every error (in any event) leaves the editor idle with the operation
// released and an editing operation's partial changes taken back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/display/cursor_manager.h"
#include "editor/session.h"
#include "editor/tests/editor_event_fixture.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/ty_path.h"
#include "geometry/shape_events.h"
#include "kernels/otype.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"

namespace {

// An operation that logs the event kinds it is handed, completes on one
// kind and fails on another; while it handles a press it may add an RTOP
// to the picture (a change the editor must take back when it abandons).
class EVENT_TEST_OP : public TEST_OP {
public:
    EVENT_TEST_OP() : TEST_OP(newArgs()) {}
    int32_t viewKind() override { return 3; }
    BRED_OP *viewAltOp() override { return alt != nullptr ? alt : this; }
    Boolean isEditing() override { return editing; }
    Boolean recordsOnCompletion() override { return records; }
    void acquireData() override { ++acquired; }
    void release() override { ++released; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        EVENT_TEST_OP *copy = new EVENT_TEST_OP();
        std::memcpy(copy->viewBody() + 40, body + 40, size_t(TEST_OP_BODY - 40));
        _copyTo(copy);
        copy->records = FALSE;
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }

    void handleEvent(KIND9_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(MOTION_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(TY_KEY_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(MULTI_CLICK_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(CURSOR_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(DRAG_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(EXIT_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(UP_EVENT &e, Boolean *done) override { take(e, done); }
    void handleEvent(DOWN_EVENT &e, BRED *editor, Boolean *done) override
    {
        pressedOn = editor;
        if (editsOnPress != nullptr) {
            RTOP *rtop = nullptr;
            editsOnPress->addRtop(&rtop);
        }
        take(e, done);
    }

    void take(V787_EVENT &event, Boolean *done)
    {
        kinds.push_back(event.viewKind());
        if (event.viewKind() == failOn)
            reportError(-9, "the operation failed", "EVENT_TEST_OP::handleEvent( )");
        *done = event.viewKind() == completeOn ? TRUE : FALSE;
    }

    EVENT_TEST_OP *alt = nullptr;
    Boolean editing = TRUE;
    Boolean records = TRUE;
    int32_t completeOn = 2;
    int32_t failOn = 0;
    PICTURE *editsOnPress = nullptr;
    BRED *pressedOn = nullptr;
    std::vector<int32_t> kinds;
    int acquired = 0;
    int released = 0;
};

constexpr int16_t ALT = 18;
constexpr int16_t CTRL = 17;
const FLOAT_POINT AT(3.0f, 4.0f);

class BredEvents : public EditorEventTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        openEditor("events.tsy", AT);
        op.setRenderedBox(BBOX(1, 1, 6, 6), 0, 0);
        session->viewToolSwitcher()->setCurrentOp(&op);
    }
    EVENT_TEST_OP op;
};

// Press, drag, release: the tool's operation starts on the press (data
// acquired, editor made current, the picture soft-committed), gets every
// event, and is recorded as a new RTOP and released when it completes.
TEST_F(BredEvents, AStrokeStartsOnThePressAndIsRecordedWhenItCompletes)
{
    session->setCurrentBred(nullptr);
    press();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BRED *current = nullptr;
    session->viewCurrentBred(&current);
    EXPECT_EQ(current, editor.get());
    EXPECT_TRUE(editor->isInProgress());
    EXPECT_EQ(editor->viewCurrentOp(), &op);
    EXPECT_EQ(op.pressedOn, editor.get());
    EXPECT_EQ(op.acquired, 1);
    // The session holds the operation only while the press is handled.
    EXPECT_EQ(session->viewSlot(12), nullptr);
    drag();
    drag();
    EXPECT_EQ(graphicCount(), 0);
    release();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op.kinds, (std::vector<int32_t>{1, 4, 4, 2}));
    EXPECT_EQ(graphicCount(), 1);
    EXPECT_EQ(op.released, 1);
    EXPECT_TRUE(editor->isCompleted());
    expectIdle();
}

// Release, drag, multi-click, kind 9 and exit reach only an operation in
// progress; press, motion and key start one.
TEST_F(BredEvents, OnlyPressMotionAndKeyStartAnOperation)
{
    release();
    drag();
    MULTI_CLICK_EVENT multi(AT);
    editor->handleEvent(multi);
    KIND9_EVENT nine(AT);
    editor->handleEvent(nine);
    leave();
    EXPECT_TRUE(op.kinds.empty());
    EXPECT_EQ(op.acquired, 0);
    expectIdle();

    op.completeOn = 0;
    MOTION_EVENT motion(AT);
    editor->handleEvent(motion);
    EXPECT_TRUE(editor->isInProgress());
    TY_KEY_EVENT key(AT, 13);
    editor->handleEvent(key);
    editor->handleEvent(multi);
    editor->handleEvent(nine);
    EXPECT_EQ(op.kinds, (std::vector<int32_t>{8, 7, 6, 9}));
    EXPECT_EQ(op.acquired, 1);
    EXPECT_FALSE(errorPending());
}

// Alt on the press starts the alternate, which keeps the flag through the
// stroke until the pointer leaves; the next plain press starts the tool's
// own operation.
TEST_F(BredEvents, AltOnThePressStartsTheAlternateUntilExit)
{
    EVENT_TEST_OP alternate;
    op.alt = &alternate;
    press(ALT, 0);
    EXPECT_EQ(editor->viewCurrentOp(), &alternate);
    EXPECT_TRUE(editor->isAlternate());
    drag();
    release();
    EXPECT_EQ(alternate.kinds, (std::vector<int32_t>{1, 4, 2}));
    EXPECT_TRUE(op.kinds.empty());
    EXPECT_TRUE(editor->isAlternate());
    leave();
    EXPECT_FALSE(editor->isAlternate());

    press(0, 0);
    EXPECT_EQ(editor->viewCurrentOp(), &op);
    EXPECT_FALSE(editor->isAlternate());
    release();
    EXPECT_EQ(op.kinds, (std::vector<int32_t>{1, 2}));
    EXPECT_FALSE(errorPending());
}

// A browse-only editor refuses an editing operation on the press (6900)
// and starts the others normally.
TEST_F(BredEvents, BrowseOnlyEditorRefusesOnlyEditingOperations)
{
    editor->setBrowseOnly(TRUE);
    press();
    EXPECT_EQ(errorCode[errorLevel], 6900);
    EXPECT_STREQ(errorMessage[errorLevel], "Sorry! Cannot edit through a browser.");
    resetErrorState();
    EXPECT_EQ(op.acquired, 0);
    EXPECT_TRUE(op.kinds.empty());
    expectIdle();

    op.editing = FALSE;
    op.records = FALSE;
    press();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(op.acquired, 1);
    EXPECT_TRUE(editor->isInProgress());
    release();
    expectIdle();
}

// Whatever event fails, the operation is released, the editor left idle,
// the error pending, and what the editing operation changed taken back.
// A failing drag abandons the operation like the others.
TEST_F(BredEvents, AnErrorInAnyEventAbandonsTheOperation)
{
    const struct {
        const char *name;
        int32_t kind;
    } cases[] = {{"press", 1}, {"drag", 4}, {"multi-click", 6}, {"key", 7}, {"kind 9", 9}, {"release", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        op.kinds.clear();
        op.acquired = op.released = 0;
        op.failOn = c.kind;
        op.editsOnPress = picture.get();
        press();
        if (c.kind == 4)
            drag();
        if (c.kind == 6) {
            MULTI_CLICK_EVENT event(AT);
            editor->handleEvent(event);
        }
        if (c.kind == 7) {
            TY_KEY_EVENT event(AT, 13);
            editor->handleEvent(event);
        }
        if (c.kind == 9) {
            KIND9_EVENT event(AT);
            editor->handleEvent(event);
        }
        if (c.kind == 2)
            release();
        EXPECT_EQ(errorCode[errorLevel], -9);
        resetErrorState();
        EXPECT_EQ(op.released, 1);
        EXPECT_TRUE(editor->isCompleted());
        expectIdle();
        EXPECT_EQ(graphicCount(), 0);
        // Later events go nowhere.
        const size_t seen = op.kinds.size();
        drag();
        release();
        EXPECT_EQ(op.kinds.size(), seen);
    }
}

// With nothing in progress a cursor update picks the operation shown: Ctrl
// gives the alternate, an editing operation is dropped over an inactive
// editor, and the editor becomes current.
TEST_F(BredEvents, CursorUpdatePicksTheOperationShown)
{
    EVENT_TEST_OP alternate;
    op.alt = &alternate;
    TY_CURSOR_MANAGER *cursors = session->viewCursorManager();
    ASSERT_NE(cursors, nullptr);
    session->setCurrentBred(nullptr);

    const struct {
        const char *name;
        int16_t key;
        bool active;
        BRED_OP *shown;
        Boolean alternate;
    } cases[] = {
        {"plain", 0, true, &op, FALSE},
        {"ctrl", CTRL, true, &alternate, TRUE},
        {"inactive", 0, false, nullptr, FALSE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.active)
            editor->activate();
        else
            editor->deactivate();
        CURSOR_EVENT event(AT, c.key, 0);
        editor->handleEvent(event);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(editor->viewCurrentOp(), c.shown);
        EXPECT_EQ(editor->isAlternate(), c.alternate);
        EXPECT_FALSE(editor->isInProgress());
        BRED *current = nullptr;
        session->viewCurrentBred(&current);
        EXPECT_EQ(current, editor.get());
        if (c.shown == nullptr)
            EXPECT_EQ(cursors->viewCurrentCursor(), cursors->viewDefaultCursor());
        else
            EXPECT_NE(cursors->viewCurrentCursor(), cursors->viewDefaultCursor());
    }
    EXPECT_TRUE(op.kinds.empty());
}

// An operation completing over a selection of RTOPs clears the selection
// and records a new RTOP.
TEST_F(BredEvents, CompletingOverSelectedRtopsRecordsANewOne)
{
    RTOP *first = nullptr;
    picture->addRtop(&first);
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    selection->addRtop(first, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(selection->viewMode(), 5);
    press();
    release();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->viewSelection(&selection);
    EXPECT_EQ(selection->viewMode(), 0);
    EXPECT_EQ(graphicCount(), 2);
    expectIdle();
}

} // namespace
