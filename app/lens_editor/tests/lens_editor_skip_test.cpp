// Skipping and showing from the Operation List on a real picture with the
// palette's real tree: what each command hides is checked in the picture's
// pixels, the objects stay listed, Redraw All shows everything again under
// its progress text, and Show Object hands the object's box to the view.
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "editor/picture_state_ops.h"
#include "picture/tests/replay_test_support.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <functional>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace lens_editor_test {

namespace {

using Lines = std::vector<std::string>;
constexpr int WHITE = 255;

class VIEW_SHELL : public TEST_SHELL {
public:
    bool showInActiveView(const BBOX &box) override
    {
        shown.push_back(box);
        return hasView;
    }
    std::vector<BBOX> shown;
    bool hasView = true;
};

// A painting operation whose replay fails while its flag is set; its
// recorded copies share the flag.
class FAILING_PAINT_OP : public PAINT_TEST_OP {
public:
    FAILING_PAINT_OP(const BBOX &box, uint8_t grey, std::shared_ptr<bool> flag)
        : PAINT_TEST_OP(box, grey), failing(std::move(flag))
    {
    }
    void replayOn(PICTURE *picture) override
    {
        if (*failing)
            reportError(-9, "the replay failed", "FAILING_PAINT_OP::replayOn( PICTURE * )");
        else
            PAINT_TEST_OP::replayOn(picture);
    }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        auto *copy = new FAILING_PAINT_OP(box, level, failing);
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    std::shared_ptr<bool> failing;
};

// Two lenses painting grey squares (the first two of them, the second
// one), listed in the tree and drawn.
class LensEditorSkipTest : public LensEditorTest {
protected:
    void SetUp() override
    {
        LensEditorTest::SetUp();
        shell.palette = palette.get();
        editor.SetShell(&shell);
        first = addLens(nullptr, BBOX(10, 10, 60, 60));
        second = addLens(nullptr, BBOX(100, 100, 150, 150));
        firstOps = {paint(first, BBOX(20, 20, 30, 30), 40), paint(first, BBOX(40, 40, 50, 50), 80)};
        secondOp = paint(second, BBOX(110, 110, 120, 120), 120);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(drawn(), allDrawn);
        scan();
        listed = lines();
    }
    BRED_OP *paint(LENS *lens, const BBOX &box, uint8_t grey)
    {
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        PAINT_TEST_OP op(box, grey);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, mgr, &copy);
        return copy;
    }
    int redAt(int32_t x, int32_t y)
    {
        PIX_STORE *work = nullptr;
        picture->viewWorkPixStore(&work);
        char *buffer = nullptr;
        work->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
        const int red = buffer != nullptr ? static_cast<unsigned char>(buffer[1]) : -1;
        PIX_STORE::deletePixelBuffer(buffer);
        return red;
    }
    // The red level in the middle of each painted square, in order.
    std::vector<int> drawn() { return {redAt(25, 25), redAt(45, 45), redAt(115, 115)}; }
    // Everything is still in the picture and in the tree.
    void expectAllKept()
    {
        EXPECT_EQ(graphicsOf(layers()[0]).size(), 2u);
        EXPECT_EQ(opsOf(first).size(), 2u);
        EXPECT_EQ(opsOf(second).size(), 1u);
        editor.RestartIdleScan(CHANGE_OPERATIONS);
        scan();
        Lines now = lines();
        // Marks may differ; the items are the same.
        auto strip = [](Lines l) {
            for (std::string &line : l)
                line = line.substr(0, line.find_last_not_of(" *+") + 1);
            return l;
        };
        EXPECT_EQ(strip(now), strip(listed));
    }

    const std::vector<int> allDrawn{40, 80, 120};
    VIEW_SHELL shell;
    LENS *first = nullptr;
    LENS *second = nullptr;
    std::vector<BRED_OP *> firstOps;
    BRED_OP *secondOp = nullptr;
    Lines listed;
};

// Skip Selection hides the selected operations when there are any (in
// whichever lenses they lie, selected or not), else the selected
// graphics; the same command with skip off shows them again.
TEST_F(LensEditorSkipTest, SkipSelectionHidesSelectedOperationsElseSelectedGraphics)
{
    struct CASE {
        const char *name;
        std::function<void()> select;
        std::vector<int> hidden;
    };
    const std::vector<CASE> cases = {
        {"operations of two lenses",
         [&] {
             editor.SelectObject(secondOp, FALSE, FALSE);
             editor.SelectObject(firstOps[0], TRUE, FALSE);
         },
         {WHITE, 80, WHITE}},
        {"one operation", [&] { editor.SelectObject(firstOps[1], FALSE, FALSE); }, {40, WHITE, 120}},
        {"a lens", [&] { editor.SelectObject(second, FALSE, FALSE); }, {40, 80, WHITE}},
        {"both lenses",
         [&] {
             editor.SelectObject(first, FALSE, FALSE);
             editor.SelectObject(second, TRUE, FALSE);
         },
         {WHITE, WHITE, WHITE}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        editor.SkipSelection(TRUE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(drawn(), c.hidden);
        expectAllKept();
        editor.SkipSelection(FALSE);
        EXPECT_EQ(drawn(), allDrawn);
        editor.SelectObject(nullptr, FALSE, FALSE);
    }
    EXPECT_TRUE(shownTitles().empty());
}

// Skip Object: an operation alone in its lens, a lens whole, a layer
// whole; nothing at all without an object or a picture.
TEST_F(LensEditorSkipTest, SkipObjectHidesWhatTheItemStandsFor)
{
    struct CASE {
        const char *name;
        std::function<INT_OBJECT *()> object;
        std::vector<int> hidden;
        INT_OBJECT *marked;
    };
    const std::vector<CASE> cases = {
        {"an operation", [&] { return firstOps[1]; }, {40, WHITE, 120}, firstOps[1]},
        {"a lens", [&] { return first; }, {WHITE, WHITE, 120}, first},
        {"no object", [] { return nullptr; }, {40, 80, 120}, nullptr},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        editor.SkipObject(c.object(), TRUE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(drawn(), c.hidden);
        if (c.marked != nullptr) {
            EXPECT_TRUE(isSkippedObject(c.marked));
            EXPECT_FALSE(c.marked->isOp() && isSkippedObject(first)) << "the lens stays shown";
        }
        expectAllKept();
        editor.SkipObject(c.object(), FALSE);
        EXPECT_EQ(drawn(), allDrawn);
    }
    // A layer is marked as a whole.
    editor.SkipObject(layers()[0], TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(isSkippedObject(layers()[0]));
    editor.SkipObject(layers()[0], FALSE);
    EXPECT_FALSE(isSkippedObject(layers()[0]));
    // Without a picture nothing happens.
    makeCurrent(nullptr);
    editor.SkipObject(first, TRUE);
    EXPECT_FALSE(isSkippedObject(first));
    EXPECT_TRUE(shownTitles().empty());
}

// Hide All hides every lens even while operations are selected, and
// leaves nothing selected.
TEST_F(LensEditorSkipTest, HideAllHidesEveryLensWhateverIsSelected)
{
    editor.SelectObject(firstOps[0], FALSE, FALSE);
    ASSERT_EQ(picture->viewSelectedOpCount(), 1);
    editor.HideAll();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(drawn(), (std::vector<int>{WHITE, WHITE, WHITE}));
    EXPECT_TRUE(isSkippedObject(first));
    EXPECT_TRUE(isSkippedObject(second));
    EXPECT_EQ(selection()->viewMode(), 0);
    expectAllKept();
}

// Redraw All shows every hidden object again under "Redrawing Image...";
// a failed redraw is reported and the tree is listed anew.
TEST_F(LensEditorSkipTest, RedrawAllShowsEverythingAndAFailureRelists)
{
    editor.SkipObject(firstOps[0], TRUE);
    editor.SkipObject(second, TRUE);
    ASSERT_EQ(drawn(), (std::vector<int>{WHITE, 80, WHITE}));
    progress.calls.clear();
    editor.RedrawAll();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(drawn(), allDrawn);
    EXPECT_FALSE(isSkippedObject(firstOps[0]));
    EXPECT_FALSE(isSkippedObject(second));
    const bool titled = std::any_of(progress.calls.begin(), progress.calls.end(), [](const std::string &call) {
        return call.find("Redrawing Image...") != std::string::npos;
    });
    EXPECT_TRUE(titled) << ::testing::PrintToString(progress.calls);
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_FALSE(editor.IsScanActive());

    // A redraw that fails is reported, and the tree is emptied to be
    // listed anew.
    auto failing = std::make_shared<bool>(false);
    FAILING_PAINT_OP breaking(BBOX(130, 130, 140, 140), 200, failing);
    BRED_OP *recorded = nullptr;
    second->recordOp(&breaking, nullptr, &recorded);
    editor.SkipObject(recorded, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    scan();
    ASSERT_TRUE(palette->HasItems());
    *failing = true;
    editor.RedrawAll();
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(shownTitles().size(), 1u) << "the failure is reported";
    EXPECT_TRUE(editor.IsScanActive());
    EXPECT_FALSE(palette->HasItems());
    *failing = false;
    scan();
    EXPECT_EQ(lines().size(), listed.size() + 1) << "the new operation is listed too";
}

// Show Object hands the view the box of a lens's region, of an operation
// without a shape (its lens's region), and restarts the scan only when a
// view took it.
TEST_F(LensEditorSkipTest, ShowObjectHandsTheObjectsBoxToTheActiveView)
{
    struct CASE {
        const char *name;
        INT_OBJECT *object;
        bool hasView;
        BBOX box;
    };
    BBOX firstBox, secondBox;
    first->viewRegionBBox(firstBox);
    second->viewRegionBBox(secondBox);
    const std::vector<CASE> cases = {
        {"a lens", second, true, secondBox},
        {"an operation without a shape", firstOps[1], true, firstBox},
        {"no active view", first, false, firstBox},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        shell.shown.clear();
        shell.hasView = c.hasView;
        scan();
        editor.ShowObject(c.object);
        ASSERT_EQ(shell.shown.size(), 1u);
        EXPECT_EQ(shell.shown[0], c.box);
        EXPECT_EQ(bool(editor.IsScanActive()), c.hasView);
    }
    shell.shown.clear();
    editor.ShowObject(nullptr);
    EXPECT_TRUE(shell.shown.empty());
}

} // namespace

}  // namespace lens_editor_test
