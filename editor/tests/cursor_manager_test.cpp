/*
 * Checks how an operation's kind code is turned into a cursor, and how the manager keeps track of
 * the current one. The first test covers the plain mapping from code to cursor to file name. The
 * others drive a manager whose window call is replaced by a recorder, so they can compare cursor
 * records and count the calls without a real window. Operations are stood in for by a small class
 * that only answers a chosen kind code.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/display/cursor_manager.h"
#include "foundation/pers_object.h"
#include "foundation/tests/library_test.h"
#include "picture/op_bases/bred_op.h"

namespace {

// An operation answering a given kind code.
class CURSOR_KIND_OP : public BRED_OP {
public:
    explicit CURSOR_KIND_OP(int32_t k) : BRED_OP(newPersArgs(0, BRED_OP_BODY_END, 8)), kind(k) {}
    int32_t viewKind() override { return kind; }
    int32_t kind;
};

// Records the cursors put on windows.
class RecordingCursorManager : public TY_CURSOR_MANAGER {
public:
    std::vector<std::pair<BRED *, TY_CURSOR *>> put;

protected:
    // Called by the manager for each cursor choice. It keeps the window pointer without following
    // it, which is what lets a test pass a made-up window.
    void putCursorOn(BRED *window, TY_CURSOR *cursor) override { put.push_back({window, cursor}); }
};

class CursorManagerTest : public LibraryTest {};

TEST_F(CursorManagerTest, KindCodesChooseTheirCursorFiles)
{
    const std::vector<std::pair<std::vector<int32_t>, std::string>> table = {
        {{1}, "erase.cursor"},
        {{2}, "blur.cursor"},
        {{3}, "sharpen.cursor"},
        {{4, 13, 62, 66, 68, 69, 70}, "crosshairs.cursor"},
        {{6}, "brighten.cursor"},
        {{7}, "darken.cursor"},
        {{8}, "reveal.cursor"},
        {{9, 12, 22, 32, 39}, "paint.cursor"},
        {{31}, "smudge.cursor"},
        {{40}, "airbrush.cursor"},
        {{57, 63}, "circle_cross.cursor"},
        {{58, 59}, "x_cross.cursor"},
        {{60}, "define_text.cursor"},
        {{61}, "flip.cursor"},
        {{64}, "knot.cursor"},
        {{65}, "move.cursor"},
        {{67}, "pick_color.cursor"},
        {{71}, "rotate.cursor"},
        {{72}, "scale.cursor"},
        {{74}, "shear.cursor"},
        {{76}, "zoom_in.cursor"},
        {{77}, "zoom_out.cursor"},
        {{0, 5, 10, 73, 75, 78, 101, -1}, "arrow.cursor"},
    };
    // The last row holds codes with no cursor of their own, including -1 and 101, which fall back
    // to the arrow.
    for (const auto &row : table)
        for (int32_t kind : row.first)
            EXPECT_EQ(cursorFileName(cursorForKind(kind)), row.second) << kind;
    EXPECT_STREQ(cursorFileName(CURSOR_BUSY), "hourglass.cursor");
    // CURSOR_COUNT is one past the last cursor, so it has no file name.
    EXPECT_EQ(cursorFileName(CURSOR_COUNT), nullptr);
}

TEST_F(CursorManagerTest, ChoiceBecomesCurrentAndGoesOnTheWindow)
{
    RecordingCursorManager manager;
    BRED *window = reinterpret_cast<BRED *>(&manager); // identity only
    TY_CURSOR *arrow = manager.viewDefaultCursor();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(manager.viewCurrentCursor(), arrow);
    EXPECT_NE(manager.viewBusyCursor(), nullptr);
    EXPECT_EQ(manager.viewCursor(CURSOR_CROSSHAIRS), nullptr); // made on first use

    // Codes 4 and 70 both map to the crosshairs and so must yield the same record. Code 76 would
    // normally give the zoom-in cursor, but the TRUE flag below selects the dot cross instead.
    CURSOR_KIND_OP clone(4), warp(70), zoom(76);
    manager.setCursorFor(window, &clone, FALSE);
    TY_CURSOR *cross = manager.viewCurrentCursor();
    EXPECT_EQ(cross, manager.viewCursor(CURSOR_CROSSHAIRS));
    manager.setCursorFor(window, &warp, FALSE);
    EXPECT_EQ(manager.viewCurrentCursor(), cross); // shared record
    manager.setCursorFor(window, &zoom, TRUE);
    EXPECT_EQ(manager.viewCurrentCursor(), manager.viewCursor(CURSOR_DOT_CROSS));
    for (Boolean alternate : {FALSE, TRUE}) {
        manager.setCursorFor(window, nullptr, alternate);
        EXPECT_EQ(manager.viewCurrentCursor(), arrow);
    }
    // Three calls with an operation and two with null make five. The second call was put on the
    // window too, although the crosshairs were already current.
    ASSERT_EQ(manager.put.size(), 5u);
    EXPECT_EQ(manager.put[0].first, window);
    EXPECT_EQ(manager.put[1].second, cross);
    EXPECT_EQ(errorCode[errorLevel], 0);
}

TEST_F(CursorManagerTest, ResetGivesTheOverrideOrTheDefault)
{
    RecordingCursorManager manager;
    CURSOR_KIND_OP move(65);
    // A cursor other than the default is made current first, so the check after the reset can't
    // pass just because nothing changed.
    manager.setCursorFor(nullptr, &move, FALSE);
    manager.setOverrideCursor(nullptr);
    manager.resetCursors(nullptr);
    EXPECT_EQ(manager.viewCurrentCursor(), manager.viewDefaultCursor());
    manager.setOverrideCursor(manager.viewBusyCursor());
    manager.resetCursors(nullptr);
    EXPECT_EQ(manager.viewCurrentCursor(), manager.viewBusyCursor());
}

} // namespace
