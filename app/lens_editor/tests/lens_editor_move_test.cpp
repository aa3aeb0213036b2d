// Dropping items of the Operation List on others: the same place changes
// nothing, operations move or are copied between lenses through the
// operation clipboard (which keeps what the user had on it, also when the
// drop fails), lenses move into a layer in selection order, and the
// picture's suspension is as it was afterwards.
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "editor/bred_list.h"
#include "editor/clipboard_ops.h"
#include "editor/op_clipboard.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace lens_editor_test {

namespace {

using Lines = std::vector<std::string>;

std::vector<int32_t> kindsOf(const std::vector<BRED_OP *> &ops)
{
    std::vector<int32_t> kinds;
    for (BRED_OP *op : ops)
        kinds.push_back(op->viewKind());
    return kinds;
}

// Counts the change codes the session broadcasts.
class CODE_COUNTER : public SESSION_CHANGE_RECEIVER {
public:
    void noteChange(int32_t code) override { codes.push_back(code); }
    int count(int32_t code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int32_t> codes;
};

class LensEditorMove : public LensEditorTest {
protected:
    void SetUp() override
    {
        LensEditorTest::SetUp();
        session->setChangeReceiver(SESSION::OPTIONS, &counter);
    }
    void TearDown() override
    {
        session->setChangeReceiver(SESSION::OPTIONS, nullptr);
        LensEditorTest::TearDown();
    }
    // Puts the operation on the user's clipboard as a copy.
    void copyToClipboard(GRAPHIC *lens, BRED_OP *op)
    {
        BRED_OP_LIST list(BRED_OP_LIST::newArgs());
        list.addAtEnd(op);
        COPY_LIST_OP copyOp;
        copyOp.setOpList(lens, &list);
        session->performOp(&copyOp);
        list.removeAll();
        ASSERT_FALSE(errorPending());
    }
    std::vector<BRED_OP *> clipboardOps() { return opsOf(session->viewOpClipboard()->viewOpList()); }
    std::vector<BRED_OP *> opsOf(PERS_LINKED_LIST *list) { return listedMembers<BRED_OP>(list); }
    using LensEditorTest::opsOf;

    CODE_COUNTER counter;
};

TEST_F(LensEditorMove, DroppingWhereTheObjectAlreadyIsChangesNothing)
{
    LENS *a = addLens(), *b = addLens(), *c = addLens();
    std::vector<BRED_OP *> ops = record(a, {2, 3, 9});
    scan();
    HTREEITEM item = palette->ItemOf(b);
    HTREEITEM opItem = palette->ItemOf(ops[1]);
    editor.MoveItem(a, b, DROP_AFTER, FALSE);
    editor.MoveItem(c, b, DROP_BEFORE, FALSE);
    editor.MoveItem(ops[0], ops[1], DROP_AFTER, FALSE);
    EXPECT_EQ(palette->ItemOf(b), item);
    EXPECT_EQ(palette->ItemOf(ops[1]), opItem);
    EXPECT_EQ(graphicsOf(layers()[0]), (std::vector<GRAPHIC *>{a, b, c}));
    EXPECT_TRUE(counter.codes.empty());
    // Neither does an object that belongs to no layer.
    KIND_OP stray(2);
    editor.MoveItem(a, &stray, DROP_AFTER, FALSE);
    editor.MoveItem(&stray, ops[0], DROP_AFTER, FALSE);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(opsOf(a).size(), 3u);

    // Elsewhere it moves, and so does its item, at once.
    editor.MoveItem(c, a, DROP_AFTER, FALSE);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(graphicsOf(layers()[0]), (std::vector<GRAPHIC *>{b, c, a}));
    // Its operations' items come back with the scan the change started.
    EXPECT_TRUE(editor.IsScanActive());
    scan();
    EXPECT_EQ(palette->Labels(), (Lines{"Background", "Lens", "Lens", "Blur 3", "Blur", "Sharpen", "Posterize"}));
}

TEST_F(LensEditorMove, OperationsMoveOrAreCopiedIntoAnotherLens)
{
    struct CASE {
        BOOL copy;
        std::vector<int32_t> source;
        std::vector<int32_t> target;
    } cases[] = {
        {FALSE, {2}, {9, 3, 12}},
        {TRUE, {2, 3}, {9, 3, 12}},
    };
    for (const CASE &c : cases) {
        LENS *a = addLens(nullptr, BBOX(10, 10, 60, 60)), *b = addLens(nullptr, BBOX(100, 100, 150, 150));
        std::vector<BRED_OP *> opsA = record(a, {2, 3});
        std::vector<BRED_OP *> opsB = record(b, {9, 12});
        editor.RestartIdleScan(CHANGE_FLATTENED);
        scan();
        editor.MoveItem(opsB[0], opsA[1], DROP_AFTER, c.copy);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(kindsOf(opsOf(a)), c.source) << c.copy;
        EXPECT_EQ(kindsOf(opsOf(b)), c.target) << c.copy;
        scan();
        palette->Expand(b, true);
        Lines labels = palette->Labels();
        // The lens's operations in the tree, in the lens's order.
        auto at = std::find(labels.begin(), labels.end(), "Posterize 3");
        ASSERT_NE(at, labels.end()) << c.copy;
        EXPECT_EQ((Lines(at + 1, at + 4)), (Lines{"Posterize", "Sharpen", "Threshold"})) << c.copy;
    }
}

TEST_F(LensEditorMove, TheUsersOperationClipboardIsKept)
{
    LENS *a = addLens(nullptr, BBOX(10, 10, 60, 60)), *b = addLens(nullptr, BBOX(100, 120, 150, 170));
    LENS *c = addLens(nullptr, BBOX(200, 30, 250, 80));
    std::vector<BRED_OP *> opsA = record(a, {2, 3});
    std::vector<BRED_OP *> opsB = record(b, {9});
    std::vector<BRED_OP *> opsC = record(c, {25});
    copyToClipboard(c, opsC[0]);
    std::vector<BRED_OP *> held = clipboardOps();
    LONG_POINT origin = session->viewOpClipboard()->viewOrigin();
    ASSERT_EQ(held.size(), 1u);
    scan();
    editor.MoveItem(opsB[0], opsA[1], DROP_BEFORE, FALSE);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(kindsOf(opsOf(b)), (std::vector<int32_t>{3, 9}));
    EXPECT_EQ(clipboardOps(), held);
    // Where a later paste puts the user's operations depends on it too.
    EXPECT_EQ(session->viewOpClipboard()->viewOrigin().x, origin.x);
    EXPECT_EQ(session->viewOpClipboard()->viewOrigin().y, origin.y);
}

TEST_F(LensEditorMove, AFailedDropKeepsTheClipboardAndTheOperations)
{
    LENS *a = addLens(nullptr, BBOX(10, 10, 60, 60)), *c = addLens(nullptr, BBOX(200, 30, 250, 80));
    LENS *broken = addLens(nullptr, BBOX(100, 120, 150, 170));
    std::vector<BRED_OP *> opsA = record(a, {2, 3});
    std::vector<BRED_OP *> opsC = record(c, {25});
    copyToClipboard(c, opsC[0]);
    std::vector<BRED_OP *> held = clipboardOps();
    scan();
    // A lens without an operation list takes no paste.
    PERS_OBJECT *list = broken->viewRef(3);
    broken->setRef(3, nullptr);
    editor.MoveItem(broken, opsA[1], DROP_INTO, FALSE);
    broken->setRef(3, list);
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(messages.shown.empty());
    EXPECT_EQ(clipboardOps(), held);
    EXPECT_EQ(kindsOf(opsOf(a)), (std::vector<int32_t>{2, 3}));
    EXPECT_FALSE(picture->isSuspended());
}

TEST_F(LensEditorMove, SelectedLensesGoIntoALayerInSelectionOrder)
{
    LENS *a = addLens(), *b = addLens(), *c = addLens();
    OP_LAYER *first = layers()[0];
    OP_LAYER *second = addLayer();
    picture->refreshAll(first, TRUE);
    editor.SelectObject(c, FALSE, FALSE);
    editor.SelectObject(a, TRUE, FALSE);
    ASSERT_FALSE(errorPending());
    std::vector<LENS *> order = listedMembers<LENS>(&selection()->viewLensList());
    ASSERT_EQ(order.size(), 2u);
    editor.MoveSelectedGraphics(second, DROP_INTO, FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(graphicsOf(first), (std::vector<GRAPHIC *>{b}));
    EXPECT_EQ(graphicsOf(second), (std::vector<GRAPHIC *>(order.begin(), order.end())));
    for (LENS *lens : order)
        EXPECT_EQ(lens->viewRef1(), second);
    LENS_LIST *lenses = nullptr;
    second->viewLensList(&lenses);
    EXPECT_EQ(listedMembers<LENS>(lenses), order);
}

TEST_F(LensEditorMove, LensesDroppedBeforeATargetKeepTheirOrder)
{
    LENS *a = addLens(), *b = addLens(), *c = addLens(), *d = addLens();
    editor.SelectObject(a, FALSE, FALSE);
    editor.SelectObject(b, TRUE, FALSE);
    std::vector<LENS *> order = listedMembers<LENS>(&selection()->viewLensList());
    ASSERT_EQ(order.size(), 2u);
    editor.MoveSelectedGraphics(d, DROP_BEFORE, FALSE);
    EXPECT_EQ(graphicsOf(layers()[0]), (std::vector<GRAPHIC *>{c, order[0], order[1], d}));
}

TEST_F(LensEditorMove, TheDropLeavesThePicturesSuspensionAsItWas)
{
    struct CASE {
        bool suspended;
        int suspensionCodes;
    } cases[] = {{false, 2}, {true, 0}};
    int layerChanges[2] = {};
    for (const CASE &c : cases) {
        LENS *a = addLens(), *b = addLens();
        std::vector<BRED_OP *> opsA = record(a, {2, 3});
        std::vector<BRED_OP *> opsB = record(b, {9});
        if (c.suspended)
            picture->suspendUpdate();
        // The lens editor's codes, counted on their way to it.
        CODE_COUNTER editorCodes;
        session->setChangeReceiver(SESSION::LENS_EDITOR, &editorCodes);
        counter.codes.clear();
        editor.MoveItem(opsB[0], opsA[0], DROP_AFTER, FALSE);
        session->setChangeReceiver(SESSION::LENS_EDITOR, &editor);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(bool(picture->isSuspended()), c.suspended);
        EXPECT_EQ(counter.count(CHANGE_SUSPENDED), c.suspensionCodes) << c.suspended;
        layerChanges[c.suspended] = editorCodes.count(CHANGE_OPERATIONS);
        if (c.suspended)
            picture->resumeUpdate(0, nullptr, FALSE);
    }
    // Replayed once: the running picture's drop tells of changed layers
    // once more than the suspended one's.
    EXPECT_EQ(layerChanges[0], layerChanges[1] + 1);
}

} // namespace

}  // namespace lens_editor_test
