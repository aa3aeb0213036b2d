// The Operation List's selection gestures and drag feedback over a real
// picture: a band drawn from off the labels and a Shift-click select one
// kind below the curtain; a drag marks its target and scrolls past the
// edges; the Show/Hide button drops its menu for the main frame; Magnet
// brings the picture selection's last lens into view.
#include "app/afx/afx_screen.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/panels/tests/palette_fixture.h"
#include "picture/objects/selection.h"
#include "resources/string_table.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <functional>

namespace panels_test {
namespace {

// Opens a palette on the fixture's frame and plays mouse gestures on its tree widget. A test
// builds lenses and operations in the picture first, then calls open and list, because list reads
// the picture once and later additions get no row. The helpers turn an object into its tree node,
// the node into a row and the row into a point on its label, so a point is only good until the
// list scrolls or its rows change. What the palette tells the main frame is read back from the
// frame's recorded messages.
class OpListGestures : public PaletteFixture {
protected:
    void SetUp() override
    {
        PaletteFixture::SetUp();
        // The first letter picks the value: Expand gets 0, Height 500 and both positions 100. They
        // are stored before a palette is created, so each test starts from the same placement.
        for (const char *name : {"Expand", "PositionX", "PositionY", "Height"})
            app->WriteProfileInt("OpList", name, name[0] == 'E' ? 0 : name[0] == 'H' ? 500 : 100);
    }
    void TearDown() override
    {
        // The palette was created on the fixture's frame, so it goes before the base class takes
        // its part down.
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
    // Every graphic of the first layer and its operations, expanded.
    void list()
    {
        // Each parent is added before its children, since AddItem names the parent by its object.
        // Expansion waits until the children are in, layer first and then its graphics; an
        // operation's row can only be clicked once its lens is open.
        OP_LAYER *layer = layers()[0];
        palette->AddItem(layer, nullptr, "Layer", FALSE);
        for (GRAPHIC *graphic : graphicsOf(layer)) {
            palette->AddItem(graphic, layer, "Lens", FALSE);
            for (BRED_OP *op : opsOf(graphic))
                palette->AddItem(op, graphic, "Op", FALSE);
        }
        palette->SetCurrentLayerItem(layer);
        palette->Tree().Expand(palette->ItemOf(layer), TVE_EXPAND);
        for (GRAPHIC *graphic : graphicsOf(layer))
            palette->Tree().Expand(palette->ItemOf(graphic), TVE_EXPAND);
        process();
    }
    int rowOf(INT_OBJECT *object) { return palette->Tree().GetRowOfItem(palette->ItemOf(object)); }
    bool selected(INT_OBJECT *object) { return palette->Tree().IsSelected(rowOf(object)) != FALSE; }
    QPoint labelOf(INT_OBJECT *object)
    {
        CRect label;
        EXPECT_TRUE(palette->Tree().GetItemRect(rowOf(object), &label, LVIR_LABEL));
        return QPoint(label.left + 4, (label.top + label.bottom) / 2);
    }
    // A point of the tree below its last row, off every label.
    QPoint belowTheRows()
    {
        CRect last;
        // Code 0 asks for the bounds of the whole row. The point lies 20 pixels under the last
        // row, so the list must be short enough to leave that much free space in the tree.
        palette->Tree().GetItemRect(palette->Tree().GetItemCount() - 1, &last, 0);
        return QPoint(last.right - 60, last.bottom + 20);
    }
    QWidget *tree() { return widgetOf(&palette->Tree()); }
    void move(const QPoint &at)
    {
        // A move made while a button is held: no button changes, so the first button argument is
        // none, while the left one is reported as down.
        QMouseEvent event(QEvent::MouseMove, QPointF(at), tree()->mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree(), &event);
    }
    // A press, moves through the points, and a release at the last.
    void gesture(const QPoint &start, std::initializer_list<QPoint> path,
                 const std::function<void()> &beforeRelease = nullptr)
    {
        QTest::mousePress(tree(), Qt::LeftButton, Qt::NoModifier, start);
        // The last point is kept for the release; with an empty path the button comes up where it
        // went down.
        QPoint last = start;
        for (const QPoint &at : path)
            move(last = at);
        // Drag feedback lasts only while the button is down, so a test looks at it here.
        if (beforeRelease)
            beforeRelease();
        QTest::mouseRelease(tree(), Qt::LeftButton, Qt::NoModifier, last);
        process();
    }
    std::vector<INT_OBJECT *> selectedObjects(const std::vector<INT_OBJECT *> &among)
    {
        // The result follows the order of the objects passed in, so expected lists must be written
        // in that order too.
        std::vector<INT_OBJECT *> found;
        for (INT_OBJECT *object : among)
            if (selected(object))
                found.push_back(object);
        return found;
    }

    std::unique_ptr<COpListPalette> palette;
};

TEST_F(OpListGestures, ABandOrAShiftClickSelectsOneKindBelowTheCurtain)
{
    // Rows once listed: layer 0, a 1, its operations 2 and 3, b 4, its operation 5, c 6. The
    // ranges below are counted on these.
    LENS *a = addLens();
    const std::vector<BRED_OP *> aOps = record(a, {1, 2});
    LENS *b = addLens();
    const std::vector<BRED_OP *> bOps = record(b, {3});
    LENS *c = addLens();
    open();
    list();
    const std::vector<INT_OBJECT *> all = {a, aOps[0], aOps[1], b, bOps[0], c};

    // From below the rows up to a lens: the lenses of the range.
    frame.messages.clear();
    gesture(belowTheRows(), {labelOf(c), labelOf(a)});
    EXPECT_EQ(received(WM_OPLIST_BAND_START).size(), 1u) << "the band start clears the picture's selection";
    EXPECT_EQ(selectedObjects(all), (std::vector<INT_OBJECT *>{a, b, c}));

    // Up to a lens's second operation: that lens's operations that follow
    // each other, nothing of the next lens.
    gesture(belowTheRows(), {labelOf(aOps[1]) + QPoint(0, 2)});
    // The band covers rows 3 to 6, which hold two operations and two lenses, yet only row 3 is
    // taken. The first band ended on a lens at row 1 and took lenses, so the row it ends on
    // decides the kind.
    EXPECT_EQ(selectedObjects(all), (std::vector<INT_OBJECT *>{aOps[1]}));

    // While it is drawn the band shows as a frame.
    const QPoint start = belowTheRows();
    QRgb edge = 0, inside = 0;
    // The band is drawn leftwards and down, and its rectangle comes out ordered, with right and
    // bottom one past the last pixel: from (200, 300) to (160, 330) it is 160, 300, 201, 331. The
    // two pixels sampled sit halfway down, one on the left edge and one 20 pixels inside.
    gesture(start, {start + QPoint(-40, 30)}, [&]() {
        process();
        const QImage image = grab(&palette->Tree());
        edge = image.pixel(start.x() - 40, start.y() + 15);
        inside = image.pixel(start.x() - 20, start.y() + 15);
        EXPECT_EQ(palette->Tree().BandRect(), (CRect{start.x() - 40, start.y(), start.x() + 1, start.y() + 31}));
    });
    EXPECT_EQ(qGray(edge), 0) << "the band's left edge";
    EXPECT_NE(qGray(inside), 0);
    EXPECT_EQ(palette->Tree().BandRect().Width(), 0) << "no band after the release";

    // A band too small to count selects nothing.
    gesture(belowTheRows(), {belowTheRows() + QPoint(1, 1)});
    EXPECT_TRUE(selectedObjects(all).empty());

    // A Shift-click ranges from the focused row as the band does.
    QTest::mouseClick(tree(), Qt::LeftButton, Qt::NoModifier, labelOf(aOps[0]));
    process();
    // The plain click above left the focus on row 2, so this range covers rows 2 to 5; b and its
    // operation fall out of it.
    QTest::mouseClick(tree(), Qt::LeftButton, Qt::ShiftModifier, labelOf(bOps[0]));
    process();
    EXPECT_EQ(selectedObjects(all), (std::vector<INT_OBJECT *>{aOps[0], aOps[1]}))
        << "a range never takes a lens or another lens's operation";

    // Rows at and above the curtain are frozen.
    palette->Tree().m_pCurtainNode = palette->ItemOf(aOps[1]);
    // The band again reaches up to a, at row 1, but the curtain at row 3 keeps rows 1 to 3 from
    // being taken, which leaves b and c.
    gesture(belowTheRows(), {labelOf(a)});
    EXPECT_EQ(selectedObjects(all), (std::vector<INT_OBJECT *>{b, c}));
}

TEST_F(OpListGestures, ADragMarksItsTargetAndScrollsPastTheBottom)
{
    std::vector<LENS *> lenses;
    LENS *from = addLens();
    const std::vector<BRED_OP *> fromOps = record(from, {1, 2});
    LENS *onto = addLens();
    // Forty more lenses make the list longer than the tree window, without which it couldn't
    // scroll at the end of this test.
    for (int i = 0; i < 40; ++i)
        lenses.push_back(addLens());
    open();
    list();
    using P = COpListPalette;
    // Noted before the drag, as the marks overwrite the node's own image numbers and the release
    // must put these back.
    const std::pair<int, int> own = {palette->ItemOf(onto)->image, palette->ItemOf(onto)->selectedImage};

    // Over another lens an operation of a lens shows the "onto" mark; over
    // an operation of its own lens the above mark; back to the own images
    // on release.
    std::pair<int, int> seenOnLens, seenOnOp;
    // The first move, 6 pixels down, gets the drag going; the second carries it to the target. The
    // node is read before the release, while it still wears the mark.
    gesture(labelOf(fromOps[1]), {labelOf(fromOps[1]) + QPoint(0, 6), labelOf(onto)}, [&]() {
        HSECNODE node = palette->ItemOf(onto);
        seenOnLens = {node->image, node->selectedImage};
    });
    EXPECT_EQ(seenOnLens, std::make_pair(17, int(P::IMG_LENS)));
    EXPECT_EQ(std::make_pair(palette->ItemOf(onto)->image, palette->ItemOf(onto)->selectedImage), own);
    CRect opRect;
    palette->Tree().GetItemRect(rowOf(fromOps[0]), &opRect, LVIR_LABEL);
    gesture(labelOf(fromOps[1]), {labelOf(fromOps[1]) + QPoint(0, 6), QPoint(opRect.left + 4, opRect.top + 1)},
            [&]() {
                HSECNODE node = palette->ItemOf(fromOps[0]);
                seenOnOp = {node->image, node->selectedImage};
            });
    EXPECT_EQ(seenOnOp, std::make_pair(18, int(P::IMG_LENS_OP)));
    EXPECT_EQ(palette->ItemOf(fromOps[0])->image, int(P::IMG_LENS_OP));

    // Below the tree's client area the drag scrolls a line each move.
    ASSERT_EQ(palette->Tree().GetTopIndex(), 0);
    CRect client;
    palette->Tree().GetClientRect(&client);
    const QPoint below(client.left + 30, client.bottom + 10);
    // Three moves at the same point below the client area scroll three lines, from 0 to 3. The
    // pointer need not travel between them: each move event counts.
    gesture(labelOf(fromOps[1]), {labelOf(fromOps[1]) + QPoint(0, 6), below, below, below});
    EXPECT_EQ(palette->Tree().GetTopIndex(), 3);
}

TEST_F(OpListGestures, AnOperationLeavingALensItWasAloneInLeavesAnEmptyLens)
{
    LENS *alone = addLens();
    const std::vector<BRED_OP *> ops = record(alone, {1});
    LENS *other = addLens();
    record(other, {2});
    open();
    list();
    using P = COpListPalette;
    ASSERT_EQ(palette->ItemOf(alone)->image, int(P::IMG_LENS));
    gesture(labelOf(ops[0]), {labelOf(ops[0]) + QPoint(0, 6), labelOf(other)});
    EXPECT_EQ(received(WM_OPLIST_DROP).size(), 1u);
    EXPECT_EQ(palette->ItemOf(alone)->image, int(P::IMG_EMPTY_LENS));
    EXPECT_EQ(palette->ItemOf(alone)->selectedImage, int(P::IMG_EMPTY_LENS_SEL));
    EXPECT_EQ(palette->ItemOf(other)->image, int(P::IMG_LENS)) << "the target keeps its images";
}

TEST_F(OpListGestures, TheCurtainBarShowsTheCurtainAndItsPressDragsOneOverTheRows)
{
    LENS *a = addLens();
    const std::vector<BRED_OP *> aOps = record(a, {1, 2});
    LENS *b = addLens();
    const std::vector<BRED_OP *> bOps = record(b, {3});
    open();
    list();
    OP_LAYER *layer = layers()[0];
    CWnd *barWindow = palette->GetDlgItem(int(COpListPalette::IDC_CURTAIN_BAR));
    ASSERT_NE(barWindow, nullptr);
    QWidget *bar = widgetOf(barWindow);
    auto barImage = [&]() {
        barWindow->Invalidate();
        process();
        return bar->grab().toImage();
    };
    // The bar's pixels that are neither black nor the button face.
    auto curtainPixels = [](const QImage &image) {
        // The black frame and the plain button face count for nothing here, so 0 means that the
        // bar shows no curtain picture.
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                count += qGray(p) != 0 && p != qRgb(240, 240, 240) ? 1 : 0;
            }
        return count;
    };
    const QPoint barMiddle(bar->width() / 2, bar->height() / 2);
    // The press happens on the bar and the later mouse events go to the bar as well, so a point
    // over the tree has to be put into the bar's coordinates by way of the screen.
    auto onBar = [&](const QPoint &inTree) { return bar->mapFromGlobal(tree()->mapToGlobal(inTree)); };
    // One release of the bar's drag and its outcome. The object under the release and the one that
    // gets the curtain may differ: released on lens a, the curtain goes to aOps[1], a's last
    // operation, and b's rows stay below it.
    struct CASE {
        const char *name;
        INT_OBJECT *releasedOn;  // null: the release where the press was
        INT_OBJECT *curtain;     // the item that takes the curtain; null: none
        int asked;               // "This will Freeze Operation"
        bool told;               // message 1136
        const char *sound;
    };
    // The first two cases end with no curtain, just as they began, so the frame is told nothing
    // although ROLLUP is played.
    const CASE cases[] = {
        {"a click on the bar", nullptr, nullptr, 0, false, "ROLLUP"},
        {"onto the layer's row", layer, nullptr, 0, false, "ROLLUP"},
        {"onto a lens: below its last operation", a, aOps[1], 1, true, "ROLLDOWN"},
        {"onto the last row", bOps[0], bOps[0], 0, true, "ROLLDOWN"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The listing ends by placing the curtain where the picture keeps
        // it: here, nowhere.
        palette->PlaceCurtainAt(nullptr);
        process();
        ASSERT_TRUE(bar->isVisible()) << "the bar shows while no curtain is placed";
        const QImage before = barImage();
        EXPECT_EQ(qGray(before.pixel(0, 0)), 0) << "framed in black";
        EXPECT_EQ(qGray(before.pixel(before.width() - 1, before.height() - 1)), 0);
        // More than half of the area between the top and bottom lines must be picture: a bar 100
        // wide and 12 high needs over 500 such pixels.
        EXPECT_GT(curtainPixels(before), before.width() * (before.height() - 2) / 2) << "the curtain's picture";
        frame.messages.clear();
        // The counts start afresh after the curtain was placed, and the answer follows the reset
        // so that the question asked on release finds it.
        AfxScriptReset();
        AfxScriptAnswer("msgbox", "ok");
        const QPoint to = c.releasedOn != nullptr ? onBar(labelOf(c.releasedOn)) : barMiddle;
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, barMiddle);
        process();
        EXPECT_EQ(palette->Tree().GetMode(), int(COpListTree::MODE_CURTAIN));
        QMouseEvent moved(QEvent::MouseMove, QPointF(to), bar->mapToGlobal(QPointF(to)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &moved);
        process();
        if (c.releasedOn != nullptr) {
            // Over the rows a band follows the mouse.
            const CRect band = palette->Tree().CurtainBandRect();
            const int y = labelOf(c.releasedOn).y();
            EXPECT_EQ(band.top, y - 3);
            EXPECT_EQ(band.Height(), 6);
            EXPECT_EQ(qGray(grab(&palette->Tree()).pixel(band.left + 50, y)), 0);
        }
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
        process();
        EXPECT_EQ(palette->Tree().GetMode(), int(COpListTree::MODE_NONE));
        EXPECT_EQ(palette->Tree().CurtainBandRect().Height(), 0) << "no band after the release";
        EXPECT_EQ(palette->GetCurtainObject(), c.curtain);
        EXPECT_EQ(asked("will Freeze"), c.asked);
        EXPECT_EQ(received(WM_OPLIST_CURTAIN).size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(received(WM_OPLIST_CURTAIN)[0],
                      (RECORDING_FRAME::MESSAGE{WM_OPLIST_CURTAIN, WPARAM(c.curtain), 1}));
        }
        ASSERT_FALSE(paletteSounds().empty());
        EXPECT_EQ(paletteSounds().back(), c.sound);
        // With a curtain in the tree the bar is a plain strip.
        EXPECT_EQ(curtainPixels(barImage()) == 0, c.curtain != nullptr);
    }
}

TEST_F(OpListGestures, ShowHideDropsItsMenuForTheMainFrame)
{
    open();
    ASSERT_NE(palette->GetButtonMenu(1), nullptr);
    EXPECT_EQ(palette->GetButtonMenu(0), nullptr);
    EXPECT_EQ(palette->GetButtonMenu(1)->GetMenuState(34784, MF_BYCOMMAND) & MF_GRAYED, 0u);
    CWnd *button = palette->GetDlgItem(int(COpListPalette::IDC_SHOW_HIDE));
    ASSERT_NE(button, nullptr);
    frame.messages.clear();
    // The scripted answer picks command 34785 when the menu opens, so the click below returns
    // without waiting for a choice.
    AfxScriptAnswer("popup", "34785");
    QTest::mouseClick(widgetOf(button), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    process();
    const auto commands = received(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(LOWORD(commands[0].wParam), 34785u) << "Show Selection";
    EXPECT_NE(asked("popup menu 6345"), 0);
}

TEST_F(OpListGestures, MagnetBringsTheSelectionsLastLensIntoView)
{
    LENS *first = addLens();
    LENS *last = nullptr;
    for (int i = 0; i < 40; ++i)
        last = addLens();
    open();
    list();
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);
    // Set in the picture alone; the list isn't told, so the scrolling further down comes from
    // reading the picture's selection.
    selection->addLens(last, FALSE);
    ASSERT_FALSE(palette->Tree().EnsureVisible(rowOf(first)) == FALSE);
    palette->Tree().SetTopIndex(0);
    const int lastRow = rowOf(last);
    // A row is in view from the top row up to, but not including, top plus the page: with top 0
    // and 10 rows a page, rows 0 to 9. The last lens is row 41, after the layer and 40 lenses.
    auto shown = [&]() {
        const int top = palette->Tree().GetTopIndex();
        return lastRow >= top && lastRow < top + palette->Tree().GetCountPerPage();
    };
    ASSERT_FALSE(shown());

    // Without Magnet a selection leaves the list where it is.
    palette->SetItemSelected(first, TRUE);
    EXPECT_FALSE(shown());
    QTest::mouseClick(widgetOf(palette->GetDlgItem(int(COpListPalette::IDC_MAGNET))), Qt::LeftButton,
                      Qt::NoModifier, QPoint(3, 3));
    process();
    EXPECT_EQ(received(WM_OPLIST_COMMAND).size(), 1u);
    // The item named is the first lens, yet the list goes to the last one: Magnet follows the
    // picture's selection, and this call only sets it off.
    palette->SetItemSelected(first, TRUE);
    EXPECT_TRUE(shown());
    // Magnet works once.
    palette->Tree().SetTopIndex(0);
    palette->SetItemSelected(first, TRUE);
    EXPECT_FALSE(shown());
}

TEST_F(OpListGestures, ABorderDragChangesOnlyTheHeightAndTheTreeTakesIt)
{
    open();
    QWidget *window = widgetOf(palette.get());
    const CRect tree = AfxGetPlacement(&palette->Tree());
    const CRect outline = AfxGetPlacement(palette->GetDlgItem(int(COpListPalette::IDC_OUTLINE)));
    const int width = window->width(), height = window->height();

    // Both sides are pulled at once, so the held width and the free height show in one step. The
    // 100 extra pixels go to the tree, and the preview below it moves down by the same amount.
    window->resize(width + 50, height + 100);
    process();
    EXPECT_EQ(window->width(), width) << "the width is held";
    EXPECT_EQ(window->height(), height + 100);
    EXPECT_EQ(AfxGetPlacement(&palette->Tree()).Height(), tree.Height() + 100);
    EXPECT_EQ(AfxGetPlacement(palette->GetDlgItem(int(COpListPalette::IDC_OUTLINE))).top, outline.top + 100);

    // 120 is under the least unfolded height, so the window stops at that limit instead.
    window->resize(width, 120);
    process();
    EXPECT_EQ(window->height(), COpListPalette::UNFOLDED_MIN_HEIGHT);

    // Folded, the height is held too; unfolded again, the outline
    // preview's bottom edge is back.
    QTest::mouseClick(widgetOf(palette->GetDlgItem(int(COpListPalette::IDC_ROLL))), Qt::LeftButton);
    process();
    ASSERT_TRUE(palette->IsFolded());
    const int folded = window->height();
    window->resize(width, folded + 200);
    process();
    EXPECT_EQ(window->height(), folded);
    QTest::mouseClick(widgetOf(palette->GetDlgItem(int(COpListPalette::IDC_ROLL))), Qt::LeftButton);
    process();
    CRect client;
    palette->GetClientRect(&client);
    EXPECT_EQ(client.Height(),
              AfxGetPlacement(palette->GetDlgItem(int(COpListPalette::IDC_OUTLINE))).bottom +
                  COpListPalette::UNFOLDED_MARGIN);
}

TEST_F(OpListGestures, ThreeButtonsExplainThemselvesInTheStatusBar)
{
    open();
    const struct {
        UINT button;
        const char *status;  // null: the tip leaves the status bar alone
    } cases[] = {
        {COpListPalette::IDC_DELETE, loadString(6159)},
        {COpListPalette::IDC_SHOW_HIDE, loadString(6161)},
        {COpListPalette::IDC_FLATTEN, loadString(6160)},
        {COpListPalette::IDC_MAGNET, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        shell.status.clear();
        // Asking for the tip's text is what writes the status line; the mouse doesn't have to
        // hover over the button.
        EXPECT_FALSE(AfxToolTipTextOf(palette->GetDlgItem(int(c.button))).empty());
        if (c.status == nullptr) {
            EXPECT_TRUE(shell.status.empty());
            continue;
        }
        ASSERT_EQ(shell.status.size(), 1u);
        EXPECT_EQ(shell.status[0], c.status);
    }
    shell.status.clear();
    // A move on the palette's own widget, with no button pressed, puts the idle text back.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widgetOf(palette.get())->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widgetOf(palette.get()), &move);
    ASSERT_FALSE(shell.status.empty());
    EXPECT_EQ(shell.status.back(), "Ready");
}

TEST_F(OpListGestures, TheOutlinePreviewDrawsTheSelectionWhileAViewIsActive)
{
    LENS *lens = addLens(nullptr, BBOX(40, 40, 200, 120));
    open();
    CWnd *preview = palette->GetDlgItem(int(COpListPalette::IDC_OUTLINE));
    ASSERT_NE(preview, nullptr);
    auto darkPixels = [&]() {
        preview->Invalidate();
        process();
        const QImage image = widgetOf(preview)->grab().toImage();
        int dark = 0;
        // Inside the edge the preview draws around itself.
        for (int y = 2; y < image.height() - 1; ++y)
            for (int x = 2; x < image.width() - 1; ++x)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    selection->addLens(lens, FALSE);
    // The lens is already selected at this point, so the empty preview comes from having no view
    // and not from having nothing to draw.
    shell.view = nullptr;
    EXPECT_EQ(darkPixels(), 0) << "no view, no outline";
    shell.view = &frame;
    EXPECT_GT(darkPixels(), 20) << "the lens's outline, fitted into the preview";
    selection->removeAll(FALSE);
    EXPECT_EQ(darkPixels(), 0) << "nothing selected";
    shell.view = nullptr;
}

} // namespace
} // namespace panels_test
