// The Operation List palette over a real picture, filled as the lens
// editor fills it: the items, their images and states, the selection rule
// of the tree, the curtain (its colour scheme, its drops, and never a
// removed item), folding and the stored placement, and the keys.
#include "app/afx/afx_screen.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/tests/modal_steps.h"
#include "app/panels/tests/palette_fixture.h"

#include <QTest>

#include <map>

namespace panels_test {
namespace {

using op_list_test::KIND_OP;

// Fills the palette from the fixture's picture, plays clicks and keys on its tree, and checks the
// tree's own state, the messages the main frame received and the sounds played. Objects belong to
// the picture and the tree holds only items for them, so a test can empty the tree and list the
// same objects again. Objects have to be in the picture before list is called. Row numbers are
// looked up anew for each click, because removing or listing items shifts them.
class OpListPaletteTest : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        // Written before a palette exists, as a new one reads its place from here: 100 by 100,
        // height 500 and Expand 0. The test of stored places writes its own PositionY over this
        // one.
        for (const char *name : {"Expand", "PositionX", "PositionY", "Height"})
            app->WriteProfileInt("OpList", name, name[0] == 'E' ? 0 : name[0] == 'H' ? 500 : 100);
        layer = layers()[0];
    }
    void TearDown() override
    {
        palette.reset();
        PaletteFixture::TearDown();
    }
    COpListPalette &open()
    {
        palette = std::make_unique<COpListPalette>();
        EXPECT_TRUE(palette->Create(&frame));
        palette->ShowWindow(SW_SHOW);
        process();
        return *palette;
    }
    // The tree as the lens editor lists it: every layer, its graphics and
    // their operations, enabled when on the current layer.
    void list(OP_LAYER *current)
    {
        // Three rounds over the picture: add everything, then set the states, then expand. The
        // states come after the operations because a lens's image depends on whether it has any.
        // Layers open before their graphics, so that in the end each operation has a row on show.
        for (OP_LAYER *each : layers()) {
            palette->AddItem(each, nullptr, "Layer", FALSE);
            for (GRAPHIC *graphic : graphicsOf(each)) {
                palette->AddItem(graphic, each, graphic->isLens() ? "Lens" : "Graphic", FALSE);
                for (BRED_OP *op : opsOf(graphic))
                    palette->AddItem(op, graphic, "Op", FALSE);
            }
        }
        for (OP_LAYER *each : layers()) {
            palette->SetItemEnabled(each, each == current);
            for (GRAPHIC *graphic : graphicsOf(each)) {
                palette->SetItemEnabled(graphic, each == current);
                for (BRED_OP *op : opsOf(graphic))
                    palette->SetItemEnabled(op, each == current);
            }
        }
        palette->SetCurrentLayerItem(current);
        for (OP_LAYER *each : layers())
            palette->Tree().Expand(palette->ItemOf(each), TVE_EXPAND);
        for (OP_LAYER *each : layers())
            for (GRAPHIC *graphic : graphicsOf(each))
                palette->Tree().Expand(palette->ItemOf(graphic), TVE_EXPAND);
        process();
    }
    std::pair<int, int> imagesOf(INT_OBJECT *object)
    {
        HSECNODE node = palette->ItemOf(object);
        if (node == nullptr)
            return {-1, -1};
        return {node->image, node->selectedImage};
    }
    int rowOf(INT_OBJECT *object) { return palette->Tree().GetRowOfItem(palette->ItemOf(object)); }
    QPoint labelOf(int row)
    {
        CRect label;
        EXPECT_TRUE(palette->Tree().GetItemRect(row, &label, LVIR_LABEL));
        return QPoint(label.left + 4, (label.top + label.bottom) / 2);
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(widgetOf(&palette->Tree()), Qt::LeftButton, modifiers, labelOf(row));
        process();
    }
    bool selected(INT_OBJECT *object) { return palette->Tree().IsSelected(rowOf(object)) != FALSE; }

    std::unique_ptr<COpListPalette> palette;
    OP_LAYER *layer = nullptr;
};

TEST_F(OpListPaletteTest, APictureGivesItsItemsWithTheirImagesAndStates)
{
    LENS *full = addLens();
    record(full, {1, 2});
    LENS *empty = addLens();
    LENS *hidden = addLens();
    record(hidden, {3});
    // The value 4 in the state word marks the lens as hidden; the OR keeps its other bits.
    hidden->setStateWord(hidden->viewStateWord() | 4u);
    // A second layer becomes the current one, with a lens of its own.
    OP_LAYER *second = addLayer();
    // Added after the second layer, so it lands on that one, which is current by then.
    LENS *elsewhere = addLens();
    ASSERT_FALSE(errorPending());
    open();
    list(second);

    const std::vector<BRED_OP *> fullOps = opsOf(full);
    ASSERT_EQ(fullOps.size(), 2u);
    using P = COpListPalette;
    // On a layer other than the current one, a layer or lens has the same number twice, so
    // selecting its row doesn't change its image; the hidden lens does likewise. An operation
    // keeps its usual pair there, and a lens with operations still differs from an empty one.
    const std::map<INT_OBJECT *, std::pair<int, int>> expected = {
        {second, {P::IMG_LAYER, P::IMG_LAYER_SEL}},
        {elsewhere, {P::IMG_EMPTY_LENS, P::IMG_EMPTY_LENS_SEL}},
        {layer, {P::IMG_OTHER_LAYER, P::IMG_OTHER_LAYER}},
        {full, {P::IMG_OTHER_LENS, P::IMG_OTHER_LENS}},
        {fullOps[0], {P::IMG_LENS_OP, P::IMG_LENS_OP_SEL}},
        {empty, {P::IMG_OTHER_EMPTY_LENS, P::IMG_OTHER_EMPTY_LENS}},
        {hidden, {P::IMG_HIDDEN_LENS, P::IMG_HIDDEN_LENS}},
    };
    for (const auto &[object, images] : expected)
        EXPECT_EQ(imagesOf(object), images) << "row " << rowOf(object);
    EXPECT_TRUE(palette->Tree().IsItemDisabled(palette->ItemOf(layer))) << "another layer's rows are grey";
    EXPECT_FALSE(palette->Tree().IsItemDisabled(palette->ItemOf(elsewhere)));
    EXPECT_EQ(palette->Tree().m_pStripNode, palette->ItemOf(second));
    // On the current layer a lens with operations shows the full-lens
    // images.
    palette->SetItemEnabled(layer, TRUE);
    palette->SetItemEnabled(full, TRUE);
    EXPECT_EQ(imagesOf(full), std::make_pair(int(P::IMG_LENS), int(P::IMG_LENS_SEL)));
    EXPECT_EQ(palette->GetItemText(full), "Lens");
    EXPECT_EQ(full->viewListItem(), palette->ItemOf(full)) << "the object keeps its item's handle";

    // An operation's removal leaves an empty lens with the empty-lens
    // images; a label is cut to 20 characters.
    palette->RemoveItem(fullOps[0]);
    // With the second removal the lens has no operation item left, and its images change over. The
    // operations still exist in the picture; only their items go, and with them the handle each
    // object kept.
    palette->RemoveItem(fullOps[1]);
    EXPECT_EQ(imagesOf(full), std::make_pair(int(P::IMG_EMPTY_LENS), int(P::IMG_EMPTY_LENS_SEL)));
    EXPECT_EQ(fullOps[0]->viewListItem(), nullptr);
    palette->SetItemText(full, "A label longer than twenty");
    EXPECT_EQ(palette->GetItemText(full), "A label longer than ");

    // Emptied, no object keeps a handle and none is found.
    palette->EmptyTree();
    EXPECT_FALSE(palette->HasItems());
    EXPECT_FALSE(palette->HasItem(full));
    EXPECT_EQ(full->viewListItem(), nullptr);
    EXPECT_EQ(layer->viewListItem(), nullptr);
    EXPECT_EQ(second->viewListItem(), nullptr);
}

TEST_F(OpListPaletteTest, ASelectionNeverMixesKindsOrParents)
{
    LENS *first = addLens();
    record(first, {1, 2});
    LENS *second = addLens();
    record(second, {3});
    open();
    list(layer);
    const std::vector<BRED_OP *> ops = opsOf(first);
    // This first selection sets the rule for the clicks that follow: one operation of the first
    // lens. Each Ctrl-click tries to add to it, and the last checks show that the two refused ones
    // left it in place.
    clickRow(rowOf(ops[0]));
    ASSERT_TRUE(selected(ops[0]));
    clickRow(rowOf(second), Qt::ControlModifier);
    EXPECT_FALSE(selected(second)) << "a lens beside another lens's operation is refused";
    clickRow(rowOf(opsOf(second)[0]), Qt::ControlModifier);
    EXPECT_FALSE(selected(opsOf(second)[0])) << "an operation of another lens is refused";
    clickRow(rowOf(ops[1]), Qt::ControlModifier);
    EXPECT_TRUE(selected(ops[0]));
    EXPECT_TRUE(selected(ops[1])) << "two operations of one lens";
}

TEST_F(OpListPaletteTest, TheRulerTextureChoosesTheCurtainScheme)
{
    open();
    // 6152 and 6156 share a picture but not a tint, so the picture number alone wouldn't tell them
    // apart. Four of the rows, 0 included, end in picture 0 and the same grey.
    const struct {
        int ruler;
        int image;
        COLORREF tint;
    } cases[] = {
        {6151, 1, RGB(225, 199, 158)}, {6152, 2, RGB(166, 179, 195)}, {6156, 2, RGB(247, 132, 136)},
        {6157, 3, RGB(139, 190, 172)}, {6150, 0, RGB(193, 193, 193)}, {6158, 0, RGB(193, 193, 193)},
        {6149, 0, RGB(193, 193, 193)}, {0, 0, RGB(193, 193, 193)},
    };
    for (const auto &c : cases) {
        palette->ApplyColorScheme(c.ruler);
        EXPECT_EQ(palette->CurtainImage(), c.image) << c.ruler;
        EXPECT_EQ(palette->TintColor(), c.tint) << c.ruler;
    }
}

TEST_F(OpListPaletteTest, CurtainDropsAskOnlyWhereTheyFreezeAndRow0TakesTheCurtainAway)
{
    LENS *lens = addLens();
    record(lens, {1, 2, 3});
    addLens();
    open();
    list(layer);
    COpListTree &tree = palette->Tree();
    // The rows are layer 0, lens 1, its operations 2 to 4 and the empty lens 5, so last is 5.
    const int last = tree.GetItemCount() - 1;
    // The last row: nothing to freeze below it, so nothing is asked.
    EXPECT_TRUE(tree.DropCurtainAt(last));
    EXPECT_EQ(asked("Freeze"), 0);
    EXPECT_EQ(tree.GetCurtainRow(), last);
    EXPECT_EQ(paletteSounds().back(), "ROLLDOWN");
    // Onto a lens: below its last operation, after the question.
    AfxScriptAnswer("msgbox", "ok");
    // The curtain comes up from row 5 to row 4, which sets the empty lens free again; hence the
    // question is about unfreezing. Dropped on row 1, it goes to row 4 and not right under the
    // lens, so the lens and its operations stay on one side.
    EXPECT_TRUE(tree.DropCurtainAt(rowOf(lens)));
    EXPECT_EQ(asked("UnFreeze"), 1);
    EXPECT_EQ(tree.m_pCurtainNode, palette->ItemOf(opsOf(lens).back()));
    // Row 0 takes it away with "ROLLUP", and the frame hears of it.
    frame.messages.clear();
    EXPECT_TRUE(tree.DropCurtainAt(0));
    EXPECT_EQ(tree.m_pCurtainNode, nullptr);
    EXPECT_EQ(paletteSounds().back(), "ROLLUP");
    EXPECT_EQ(received(1136), (std::vector<RECORDING_FRAME::MESSAGE>{{1136, 0, 0}}));

    // A second layer pins the curtain.
    addLayer();
    palette->EmptyTree();
    list(layer);
    // Even the last row, which took the curtain without a question while there was one layer, now
    // gives FALSE and leaves no curtain.
    EXPECT_FALSE(tree.DropCurtainAt(tree.GetItemCount() - 1));
    EXPECT_EQ(tree.m_pCurtainNode, nullptr);
}

TEST_F(OpListPaletteTest, TheCurtainNeverKeepsARemovedItem)
{
    LENS *first = addLens();
    record(first, {1, 2});
    LENS *second = addLens();
    record(second, {3});
    open();
    list(layer);
    COpListTree &tree = palette->Tree();
    const std::vector<BRED_OP *> ops = opsOf(first);
    // With rows layer 0, first 1, its operations 2 and 3, second 4 and its operation 5, the new
    // place is the row just above what was removed. Taking row 4 away also takes row 5, so a
    // curtain on either goes to row 3.
    const struct {
        INT_OBJECT *curtain;
        INT_OBJECT *removed;
        INT_OBJECT *after;  // the curtain's object once the item has gone
    } cases[] = {
        {ops[1], ops[1], ops[0]},  // the curtain's own item: the row above takes it
        {second, second, ops[1]},  // a lens and its operations go: the row above
        {opsOf(second)[0], second, ops[1]},
        {ops[0], ops[0], first},
    };
    for (const auto &c : cases) {
        palette->EmptyTree();
        list(layer);
        // Set straight on the tree, past the drop rules, to put the curtain on a chosen item
        // without a question.
        tree.m_pCurtainNode = palette->ItemOf(c.curtain);
        HSECNODE removedNode = palette->ItemOf(c.removed);
        palette->RemoveItem(c.removed);
        EXPECT_NE(tree.m_pCurtainNode, removedNode);
        EXPECT_TRUE(tree.IsLiveNode(tree.m_pCurtainNode)) << "the curtain is on an item of the tree";
        EXPECT_EQ(palette->GetCurtainObject(), c.after);
        // The removed object can come back (the next scan adds it again).
        if (c.removed == second) {
            palette->AddItem(second, layer, "Lens", FALSE);
            for (BRED_OP *op : opsOf(second))
                palette->AddItem(op, second, "Op", FALSE);
        }
    }
}

TEST_F(OpListPaletteTest, FoldingKeepsThePlaceAndUnfoldingReachesTheOutlinePreview)
{
    open();
    const CRect before = AfxGetPlacement(palette.get());
    QTest::mouseClick(itemOf(palette.get(), COpListPalette::IDC_ROLL), Qt::LeftButton);
    process();
    const CRect folded = AfxGetPlacement(palette.get());
    EXPECT_EQ(folded.left, before.left);
    EXPECT_EQ(folded.top, before.top);
    EXPECT_LT(folded.Height(), before.Height());
    EXPECT_TRUE(palette->IsFolded());
    QTest::mouseClick(itemOf(palette.get(), COpListPalette::IDC_ROLL), Qt::LeftButton);
    process();
    // The stored height is 500, but unfolding sizes the window from the preview's bottom edge plus
    // 8 pixels. So only left and top are compared with the first placement.
    const CRect unfolded = AfxGetPlacement(palette.get());
    EXPECT_EQ(unfolded.left, before.left);
    EXPECT_EQ(unfolded.top, before.top);
    CRect client;
    palette->GetClientRect(&client);
    const CRect outline = AfxGetPlacement(palette->GetDlgItem(COpListPalette::IDC_OUTLINE));
    EXPECT_EQ(client.Height(), outline.bottom + 8) << "not the stored height";
    EXPECT_EQ(paletteSounds(), (std::vector<std::string>{"WHOOSH", "WHOOSH"}));
}

TEST_F(OpListPaletteTest, StoredPlacesOffTheScreenFallBackToTheirDefaults)
{
    // The fallback hangs on the main frame: with its top at 100 the palette opens at 174. One
    // stored value lies 10 pixels below the screen, one far above it, and 120 is kept as it is.
    const CSize screen = AfxGetMaximizedSize();
    const CRect main = AfxGetPlacement(&frame);
    const struct {
        const char *name;
        int stored;
        int expectedTop;  // -1: the stored value
    } cases[] = {
        {"PositionY", screen.cy + 10, main.top + 74},
        {"PositionY", -400, main.top + 74},
        {"PositionY", 120, -1},
    };
    for (const auto &c : cases) {
        app->WriteProfileInt("OpList", c.name, c.stored);
        open();
        EXPECT_EQ(AfxGetPlacement(palette.get()).top, c.expectedTop >= 0 ? c.expectedTop : c.stored) << c.stored;
        // Saving writes the place really in use, so a value off the screen is replaced by the
        // default it fell back to.
        palette->SavePlacement();
        EXPECT_EQ(app->GetProfileInt("OpList", "PositionY", -1), AfxGetPlacement(palette.get()).top);
        palette.reset();
    }
}

TEST_F(OpListPaletteTest, BackspaceDeletesOnlyASelectionAndDeleteGoesToTheView)
{
    LENS *lens = addLens();
    record(lens, {1});
    open();
    list(layer);
    palette->Tree().DeselectAllExcept(-1);
    QWidget *tree = widgetOf(&palette->Tree());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Backspace);
    process();
    // Posted messages are delivered before the check; otherwise an empty list could merely mean
    // that the message was still on its way.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_TRUE(received(1132).empty()) << "nothing selected: nothing deleted";
    clickRow(rowOf(opsOf(lens)[0]));
    QTest::keyClick(tree, Qt::Key_Backspace);
    process();
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_EQ(received(1132), (std::vector<RECORDING_FRAME::MESSAGE>{{1132, 1002, 0}}));

    // With a picture view active, Delete is the view's.
    frame.messages.clear();
    CWnd view;
    ASSERT_TRUE(view.Create(nullptr, CRect{0, 0, 40, 40}, 0));
    shell.view = &view;
    QTest::keyClick(tree, Qt::Key_Delete);
    process();
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_TRUE(received(1132).empty());
    EXPECT_EQ(shell.keys, (std::vector<UINT>{VK_DELETE, VK_DELETE})) << "its press and its release";
    // The view is a local window, so the shell lets go of it before it is destroyed.
    shell.view = nullptr;
    view.DestroyWindow();
}

TEST_F(OpListPaletteTest, ADoubleClickOnASelectedOperationAsksToEditIt)
{
    LENS *lens = addLens();
    record(lens, {1});
    open();
    list(layer);
    BRED_OP *op = opsOf(lens)[0];
    clickRow(rowOf(op));
    QTest::mouseDClick(widgetOf(&palette->Tree()), Qt::LeftButton, Qt::NoModifier, labelOf(rowOf(op)));
    process();
    // The cast to INT_OBJECT comes before the conversion to a number, because a base class pointer
    // can differ in value from the derived one, and the message carries the base.
    EXPECT_EQ(received(1137), (std::vector<RECORDING_FRAME::MESSAGE>{{1137, WPARAM(static_cast<INT_OBJECT *>(op)), 0}}));
}

TEST_F(OpListPaletteTest, ASecondClickOnALabelRenamesItsObjectThroughTheMainFrame)
{
    LENS *lens = addLens();
    record(lens, {1});
    // A case gives the keys, then what the frame is sent and what the label reads. Escape is sent
    // as well, marked false and with no text, and the old label stays; an erased name counts as
    // accepted and leaves the label empty.
    struct CASE {
        const char *name;
        const char *typed;    // null: the label's text is erased
        Qt::Key end;
        RECORDING_FRAME::LABEL_EDIT sent;
        const char *label;
    };
    const LPARAM object = LPARAM(static_cast<INT_OBJECT *>(lens));
    const CASE cases[] = {
        {"a new name", "Hello", Qt::Key_Return, {object, true, "Hello"}, "Hello"},
        {"odd characters", "Sky & sea #2", Qt::Key_Return, {object, true, "Sky & sea #2"}, "Sky & sea #2"},
        {"an erased name", nullptr, Qt::Key_Return, {object, true, ""}, ""},
        {"Escape", "Nope", Qt::Key_Escape, {object, false, ""}, "Lens"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        list(layer);
        frame.labelEdits.clear();
        const int row = rowOf(lens);
        clickRow(row);
        // The first click selects the row; this second one, on a label already selected, starts
        // the delay.
        clickRow(row);
        EXPECT_EQ(palette->Tree().GetEditControl(), nullptr) << "nothing before the delay";
        // The editor opens by a timer, so the test waits out the delay and 150 milliseconds more.
        QTest::qWait(int(SECListCtrl::LABEL_EDIT_DELAY) + 150);
        CEdit *edit = palette->Tree().GetEditControl();
        ASSERT_NE(edit, nullptr) << "the label editor opens";
        QWidget *editor = widgetOf(edit);
        // The old text gives way as a whole: typing Hello gives Hello and not LensHello, and a
        // single Backspace erases all four letters of Lens.
        if (c.typed != nullptr)
            QTest::keyClicks(editor, c.typed);
        else
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, c.end);
        process();
        EXPECT_EQ(palette->Tree().GetEditControl(), nullptr) << "the key ends the edit";
        EXPECT_EQ(frame.labelEdits, std::vector<RECORDING_FRAME::LABEL_EDIT>{c.sent});
        EXPECT_EQ(palette->GetItemText(lens), c.label);
        palette.reset();
    }
}

TEST_F(OpListPaletteTest, ThePressInTheVisibilityColumnAsksToHideOrShowTheObject)
{
    LENS *lens = addLens();
    record(lens, {1});
    open();
    list(layer);
    COpListTree &tree = palette->Tree();
    auto pressAt = [&](INT_OBJECT *object) {
        CRect row;
        tree.GetItemRect(rowOf(object), &row, LVIR_BOUNDS);
        // A point 20 pixels from the right edge of the row falls in the visibility column.
        const QPoint at(row.right - 20, (row.top + row.bottom) / 2);
        QTest::mousePress(widgetOf(&tree), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(widgetOf(&tree), Qt::LeftButton, Qt::NoModifier, at);
        process();
    };
    BRED_OP *op = opsOf(lens)[0];
    pressAt(op);
    ASSERT_EQ(received(1133).size(), 1u);
    EXPECT_EQ(received(1133)[0].wParam, WPARAM(static_cast<INT_OBJECT *>(op)));
    // The last value asks for a state: 0 to hide an operation that is replayed, 1 to show one that
    // isn't.
    EXPECT_EQ(received(1133)[0].lParam, op->isReplayed() ? 0 : 1) << "the opposite of the object's state";
    // The picture's only (so last) layer has no mark to toggle.
    frame.messages.clear();
    pressAt(layer);
    EXPECT_TRUE(received(1133).empty());
    EXPECT_EQ(tree.GetMode(), COpListTree::MODE_NONE);
}

// The main frame that reads a drop while it is sent (its values live as
// long as the message).
class DROP_FRAME : public RECORDING_FRAME {
public:
    // Copies, in the order of arrival. The message carries a pointer to the sender's data, so a
    // kept pointer would be of no use after the send has returned.
    std::vector<COpListTree::DROP> drops;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_OPLIST_DROP)
            drops.push_back(*reinterpret_cast<const COpListTree::DROP *>(wParam));
        return RECORDING_FRAME::WindowProc(message, wParam, lParam);
    }
};

TEST_F(OpListPaletteTest, DraggingAnOperationDropsItWhereTheRulesAllow)
{
    LENS *first = addLens();
    record(first, {1, 2});
    LENS *second = addLens();
    record(second, {3});
    // Local to the test, while the palette is a fixture member and would live longer; therefore
    // the palette is reset at the end, before this window is destroyed.
    DROP_FRAME dropFrame;
    ASSERT_TRUE(dropFrame.Create(nullptr, CRect{100, 100, 1000, 800}, 0));
    palette = std::make_unique<COpListPalette>();
    ASSERT_TRUE(palette->Create(&dropFrame));
    palette->ShowWindow(SW_SHOW);
    process();
    list(layer);
    palette->Tree().DeselectAllExcept(-1);
    QWidget *tree = widgetOf(&palette->Tree());
    auto drag = [&](INT_OBJECT *from, INT_OBJECT *to, bool upper) {
        const QPoint start = labelOf(rowOf(from));
        CRect target;
        palette->Tree().GetItemRect(rowOf(to), &target, LVIR_LABEL);
        // Where the pointer ends decides the side: one pixel below the row's top means above the
        // target, two pixels short of its bottom means not above.
        const QPoint end(target.left + 4, upper ? target.top + 1 : target.bottom - 2);
        QTest::mousePress(tree, Qt::LeftButton, Qt::NoModifier, start);
        for (const QPoint &at : {start + QPoint(0, 6), end}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), tree->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tree, &move);
        }
        QTest::mouseRelease(tree, Qt::LeftButton, Qt::NoModifier, end);
        process();
    };
    const std::vector<BRED_OP *> ops = opsOf(first);
    drag(ops[1], ops[0], true);
    // Dropped on another lens, the operation is accepted. The frame only notes the drop down, so
    // ops[0] still belongs to first when the next drag tries its own lens.
    drag(ops[0], second, false);
    drag(ops[0], first, false);  // onto its own lens: refused
    drag(second, ops[0], true);  // a lens onto a lens operation: refused
    ASSERT_EQ(dropFrame.drops.size(), 2u);
    EXPECT_EQ(dropFrame.drops[0].dragged, static_cast<INT_OBJECT *>(ops[1]));
    EXPECT_EQ(dropFrame.drops[0].target, static_cast<INT_OBJECT *>(ops[0]));
    EXPECT_EQ(dropFrame.drops[0].above, 1);
    EXPECT_EQ(dropFrame.drops[1].target, static_cast<INT_OBJECT *>(second));
    EXPECT_EQ(dropFrame.drops[1].above, 0);
    palette.reset();
    dropFrame.DestroyWindow();
}

TEST_F(OpListPaletteTest, TheContextRowsFollowTheSelectedObject)
{
    LENS *lens = addLens();
    record(lens, {1});
    LENS *text = addTextLens("Hi");
    open();
    list(layer);
    auto shown = [this](UINT id) { return palette->GetDlgItem(int(id))->IsWindowVisible() != FALSE; };
    // Row 1 comes up for none of these objects, a text lens gets row 2 and an operation row 3.
    // Null is allowed and leaves all three hidden.
    const struct {
        INT_OBJECT *object;
        bool row1, row2, row3;
    } cases[] = {
        {nullptr, false, false, false}, {layer, false, false, false}, {lens, false, false, false},
        {text, false, true, false},     {opsOf(lens)[0], false, false, true},
    };
    for (const auto &c : cases) {
        palette->UpdateControls(c.object);
        EXPECT_EQ(shown(COpListPalette::IDC_CONTEXT1), c.row1);
        EXPECT_EQ(shown(COpListPalette::IDC_CONTEXT2), c.row2);
        EXPECT_EQ(shown(COpListPalette::IDC_CONTEXT3), c.row3);
    }
    // A shown row closes up to the first row's place.
    palette->UpdateControls(opsOf(lens)[0]);
    EXPECT_EQ(AfxGetPlacement(palette->GetDlgItem(COpListPalette::IDC_ROW3)).top,
              AfxGetPlacement(palette->GetDlgItem(COpListPalette::IDC_ROW1)).top);
    EXPECT_EQ(palette->GetDlgItemText(COpListPalette::IDC_LABEL3), "Texture");
}

} // namespace
} // namespace panels_test
