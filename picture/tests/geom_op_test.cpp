/*
 * Drives a geometry operation through whole constructions and checks the calls it makes, in order.
 * The first press has the begin hook supply a scripted shape; events then pass through the
 * operation to that shape, whose answer decides whether the construction ends, goes on or is
 * aborted. Shape, hooks and host write to one journal, so a test can compare a whole sequence. The
 * fixture installs host and journal before an operation is used; the shift and alt flags are
 * static and outlive a single operation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "geometry/geom_comp.h"
#include "picture/op_bases/geom_op.h"

namespace {

// Points at the running test's log between SetUp and TearDown and is null otherwise, when notes
// are dropped.
std::vector<std::string> *journal = nullptr;

void note(const std::string &what)
{
    if (journal)
        journal->push_back(what);
}

// A shape that completes on the event kinds it is told to, and fails on
// the kind it is told to.
class SCRIPTED_SHAPE : public GEOM_COMP {
public:
    SCRIPTED_SHAPE() : GEOM_COMP(newPersArgs(64, 72, 16)) {}
    // Event kinds run from 1 to 9, as numbered in the handleEvent overloads below; 0 matches none
    // of them.
    int complete_on = 0;
    int fail_on = 0;

    // Notes the kind before failing or completing, so a failing event is in the journal too.
    // Handlers without a completion flag pass null, so a shape told to complete on a drag (4)
    // never says so.
    void answer(int kind, Boolean *done)
    {
        note("shape " + std::to_string(kind));
        if (kind == fail_on)
            reportError(-1234, "shape failed", "test");
        if (done && kind == complete_on)
            *done = TRUE;
    }
    void handleEvent(DOWN_EVENT &, Boolean *done) override { answer(1, done); }
    void handleEvent(UP_EVENT &, Boolean *done) override { answer(2, done); }
    void handleEvent(EXIT_EVENT &, Boolean *done) override { answer(3, done); }
    void handleEvent(DRAG_EVENT &) override { answer(4, nullptr); }
    void handleEvent(CURSOR_EVENT &) override { answer(5, nullptr); }
    void handleEvent(MULTI_CLICK_EVENT &, Boolean *done) override { answer(6, done); }
    void handleEvent(TY_KEY_EVENT &, Boolean *done) override { answer(7, done); }
    void handleEvent(MOTION_EVENT &) override { answer(8, nullptr); }
    void handleEvent(KIND9_EVENT &) override { answer(9, nullptr); }
};

class HOST : public GEOM_OP_HOST {
public:
    void setEventInProgress(Boolean in_progress) override { eventInProgress = in_progress; }
    void resetBrushFade() override { note("brush"); }
    void updateProgressText(BRED_OP *) override { note("progress"); }
    void resetAllCursors() override { note("cursors"); }
    PICTURE *viewEditorPicture(BRED *) override { return nullptr; }
    Boolean eventInProgress = TRUE;
};

// Makes a new scripted shape per construction and journals the hooks.
class BUILD_OP : public GEOM_OP {
public:
    BUILD_OP() : GEOM_OP(newPersArgs(0, BRED_OP_BODY_END, 8)) {}
    int complete_on = 2;
    int fail_on = 0;
    bool fail_begin = false;
    bool notify = false;
    // Owns the shapes, as the operation gets a bare pointer; ended shapes stay here, so the size
    // counts the shapes built.
    std::vector<std::unique_ptr<SCRIPTED_SHAPE>> made;

    // On failure it returns with an error set and *shape_ptr untouched. Otherwise the script
    // values are copied into the new shape, so changing them later affects the next construction,
    // not the running one.
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override
    {
        note("begin " + std::to_string(start.x) + "," + std::to_string(start.y));
        if (fail_begin) {
            reportError(-99, "no shape", "test");
            return;
        }
        made.push_back(std::make_unique<SCRIPTED_SHAPE>());
        made.back()->complete_on = complete_on;
        made.back()->fail_on = fail_on;
        *shape_ptr = made.back().get();
    }
    void noteConstructionChange() override { note("change"); }
    void noteConstructionEnd() override { note("end"); }
    void noteConstructionAbort() override { note("abort"); }

protected:
    Boolean shapeNotifiesChange(GEOM_COMP *) override { return notify ? TRUE : FALSE; }
};

class GeomOpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        journal = &log;
        GEOM_OP_HOST::install(&host);
    }
    void TearDown() override
    {
        // Host and log are members of the fixture, so the global pointers to them must be dropped
        // before it goes.
        GEOM_OP_HOST::install(nullptr);
        journal = nullptr;
        resetErrorState();
    }
    std::vector<std::string> log;
    HOST host;
};

TEST_F(GeomOpTest, AConstructionRunsFromPressToCompletion)
{
    BUILD_OP op;
    op.notify = true;
    Boolean done = FALSE;
    // Positions are cut towards zero: 3.9 becomes 3 and -2.7 becomes -2, where rounding down would
    // give -3. The 16 is the shift key.
    DOWN_EVENT down(FLOAT_POINT(3.9f, -2.7f), 16, 0);
    op.handleEvent(down, nullptr, &done);
    EXPECT_FALSE(done);
    EXPECT_TRUE(GEOM_OP::shiftHeldAtBegin);
    EXPECT_FALSE(GEOM_OP::altHeldAtBegin);
    DRAG_EVENT drag(FLOAT_POINT(10.5f, 11.5f));
    op.handleEvent(drag, &done);
    EXPECT_EQ(op.viewLastPosition().x, 10);
    MOTION_EVENT motion(FLOAT_POINT(50, 50));
    // Set beforehand so that the check shows the motion event clears it.
    done = TRUE;
    op.handleEvent(motion, &done);
    EXPECT_FALSE(done);
    EXPECT_EQ(op.viewLastPosition().x, 10); // motion never moves it
    UP_EVENT up(FLOAT_POINT(12, 13));
    op.handleEvent(up, &done);
    EXPECT_TRUE(done);
    EXPECT_EQ(op.viewShape(), nullptr);
    EXPECT_TRUE(host.eventInProgress);
    // The brush is reset before the shape exists, and the press then reaches the new shape too. A
    // change is noted after the press and the drag, not after the motion or the completing
    // release.
    const std::vector<std::string> expected = {"brush",   "begin 3,-2", "shape 1", "change",   "shape 4", "change",
                                               "shape 8", "progress",   "shape 2", "end",      "cursors"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(errorCode[errorLevel], 0);
}

TEST_F(GeomOpTest, CompletionOnlyFromKindsThatMayComplete)
{
    // kind completing -> whether the operation completes on it
    const std::vector<std::pair<int, bool>> table = {{1, true}, {2, true}, {3, true}, {4, false}, {5, false},
                                                     {6, true}, {7, true}, {9, false}};
    for (const auto &row : table) {
        BUILD_OP op;
        op.complete_on = row.first;
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(1, 1));
        op.handleEvent(down, nullptr, &done);
        // A shape completing on kind 1 is done with the press itself, so no second event is sent.
        if (row.first != 1) {
            FLOAT_POINT p(2, 2);
            switch (row.first) {
            case 2: { UP_EVENT e(p); op.handleEvent(e, &done); break; }
            case 3: { EXIT_EVENT e(p); op.handleEvent(e, &done); break; }
            case 4: { DRAG_EVENT e(p); op.handleEvent(e, &done); break; }
            case 5: { CURSOR_EVENT e(p); op.handleEvent(e, &done); break; }
            case 6: { MULTI_CLICK_EVENT e(p); op.handleEvent(e, &done); break; }
            case 7: { TY_KEY_EVENT e(p, 13); op.handleEvent(e, &done); break; }
            case 9: { KIND9_EVENT e(p); op.handleEvent(e, &done); break; }
            }
        }
        EXPECT_EQ(bool(done), row.second) << row.first;
        EXPECT_EQ(op.viewShape() == nullptr, row.second) << row.first;
    }
}

TEST_F(GeomOpTest, FlagsComeFromThePressThatBegins)
{
    struct Case {
        int16_t key1, key2;
        bool shift, alt;
    };
    // Key codes are compared whole, not as bits: 17 contains the bit of 16 yet sets neither flag.
    // Since the flags are static, {-1, 0} after {-1, 16} also shows that shift is cleared again.
    const std::vector<Case> cases = {{0, 0, false, false}, {16, 0, true, false}, {0, 16, true, false},
                                     {-1, 16, true, true}, {-1, 0, false, true}, {17, 17, false, false}};
    for (const Case &c : cases) {
        BUILD_OP op;
        op.complete_on = 0; // a multi-click construction
        Boolean done = FALSE;
        DOWN_EVENT first(FLOAT_POINT(1, 1), c.key1, c.key2);
        op.handleEvent(first, nullptr, &done);
        EXPECT_EQ(bool(GEOM_OP::shiftHeldAtBegin), c.shift) << c.key1 << "," << c.key2;
        EXPECT_EQ(bool(GEOM_OP::altHeldAtBegin), c.alt) << c.key1 << "," << c.key2;
        // Holds 16 in both slots, yet the flags of the first press stand and no second shape is
        // made.
        DOWN_EVENT later(FLOAT_POINT(2, 2), 16, 16); // same construction
        op.handleEvent(later, nullptr, &done);
        EXPECT_EQ(bool(GEOM_OP::shiftHeldAtBegin), c.shift);
        EXPECT_EQ(op.made.size(), 1u);
    }
}

TEST_F(GeomOpTest, FailuresAbortAndLeaveTheFirstError)
{
    {   // the shape fails on a drag
        BUILD_OP op;
        op.fail_on = 4;
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(1, 1));
        op.handleEvent(down, nullptr, &done);
        DRAG_EVENT drag(FLOAT_POINT(2, 2));
        // Neither TRUE nor FALSE, so a write of either would show.
        done = 7;
        op.handleEvent(drag, &done);
        EXPECT_EQ(errorCode[errorLevel], -1234);
        EXPECT_EQ(done, 7); // left unchanged
        EXPECT_EQ(op.viewShape(), nullptr);
        EXPECT_EQ(log.back(), "abort");
        resetErrorState();
        log.clear();
        // A new press starts afresh.
        op.fail_on = 0;
        op.handleEvent(down, nullptr, &done);
        // The aborted shape is still counted, so two means that this press built a new one.
        EXPECT_EQ(op.made.size(), 2u);
    }
    {   // wrong kinds
        BUILD_OP op;
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(1, 1));
        op.handleEvent(down, nullptr, &done);
        // 0 and 10 lie just outside the kinds 1 to 9. The error drops the shape, so the press
        // opening the next pass begins a new construction for the next bad kind to abort.
        for (int32_t kind : {0, 10, 2}) { // 2 with a press event: kind and event disagree
            op.handleEvent(down, nullptr, &done);
            op._handleEvent(kind, down, &done);
            EXPECT_EQ(errorCode[errorLevel], ERR_UNKNOWN_EVENT_TYPE) << kind;
            EXPECT_EQ(op.viewShape(), nullptr);
            resetErrorState();
        }
    }
    {   // begin fails: idle, no dispatch
        BUILD_OP op;
        op.fail_begin = true;
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(1, 1));
        op.handleEvent(down, nullptr, &done);
        EXPECT_EQ(errorCode[errorLevel], -99);
        EXPECT_EQ(op.viewShape(), nullptr);
        EXPECT_TRUE(host.eventInProgress);
        resetErrorState();
        // Events reaching the idle operation are ignored.
        log.clear();
        UP_EVENT up(FLOAT_POINT(1, 1));
        op.handleEvent(up, &done);
        // The release still updates the progress text, but with no shape to ask, neither the end
        // hook nor the cursor reset follows.
        EXPECT_EQ(log, (std::vector<std::string>{"progress"}));
        EXPECT_EQ(errorCode[errorLevel], 0);
    }
}

} // namespace
