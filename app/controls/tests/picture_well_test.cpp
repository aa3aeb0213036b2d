/*
 * Exercises a framed well that shows a thumbnail, can start a drag and can take a drop, and a row
 * of brush thumbnails. A drag runs inside the mouse move that starts it, so whatever should happen
 * during it is queued on a zero timer before that move. After the move returns, the tests look at
 * the notifications the dialog recorded and at the state of both wells. The brush tests read the
 * pixels and scale factors of the cells directly.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/controls/picture_well.h"
#include "app/controls/pix_store_bitmap.h"

#include <QKeyEvent>
#include <QTimer>

namespace picture_test {
namespace {

class PictureWells : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        // Both items are 64 x 64; a frame one pixel wide leaves the 62 x 62 that the thumbnail
        // size is checked against.
        placeItem(IDC_PLACE_A, {10, 10, 74, 74});
        placeItem(IDC_PLACE_B, {100, 10, 164, 74});
        picture = plainStore(124, 62, 255, 0, 0);
    }
    // Runs `during` inside the drag the next move starts (if one starts),
    // then lets the button go over `over` (or cancels without one).
    void duringDrag(const std::function<void()> &during, CWnd *over, QPoint at)
    {
        // The timer fires when events are next processed, which is inside the drag's own loop if a
        // drag starts. The lambda runs after this method has returned, so it holds copies of its
        // arguments.
        QTimer::singleShot(0, [this, during, over, at]() {
            // A captured mouse is taken as the sign that a drag is running.
            dragSeen = CWnd::GetCapture() != nullptr;
            // The pointer reaches the target before `during` runs, so the callback sees the state
            // in the middle of a drag, highlight included.
            if (over != nullptr)
                move(over, at);
            if (during)
                during();
            if (over != nullptr) {
                release(over, at);
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(widgetOf(&source), &escape);
            }
        });
    }
    // Declared before the wells and so destroyed after them.
    std::unique_ptr<SIMPLE_RASTER> picture;
    CPictureWell source, target;
    bool dragSeen = false;
};

TEST_F(PictureWells, ShowsTheThumbnailFittedInsideItsFrame)
{
    ASSERT_TRUE(source.SubclassItem(IDC_PLACE_A, &dialog, TRUE, FALSE));
    EXPECT_FALSE(source.HasPicture());
    ASSERT_TRUE(source.SetPicture(picture.get(), "red", 7));
    ASSERT_TRUE(source.HasPicture());
    EXPECT_EQ(source.GetPicture()->GetSize(), (CSize{62, 62}));
    // 124 x 62 is halved to 62 x 31 to fit the width; the spare 31 rows put the top at 15, rounded
    // down, and the bottom at 46.
    EXPECT_EQ(source.GetPicture()->GetPictureRect(), (CRect{0, 15, 62, 46}));
    EXPECT_EQ(source.GetPicture()->m_nValue, 7);
    EXPECT_EQ(source.GetPicture()->GetName(), "red");
    QImage image = shown(&source);
    EXPECT_EQ(rgbAt(image, 0, 0), 0x000000u) << "the frame";
    // Window coordinates count the frame, so (32, 32) is (31, 31) in the thumbnail, inside the
    // picture's rows 15 to 45. (32, 5) is row 4, above the picture.
    EXPECT_EQ(rgbAt(image, 32, 32), 0xFF0000u) << "the picture";
    EXPECT_EQ(rgbAt(image, 32, 5), 0xFFFFFFu) << "the background it is fitted on";
    source.ClearPicture();
    EXPECT_FALSE(source.HasPicture());
    image = shown(&source);
    EXPECT_EQ(rgbAt(image, 32, 32), 0xF0F0F0u);
    // The template has no item 4711, so there is nothing to take over.
    EXPECT_FALSE(source.SubclassItem(4711, &dialog, TRUE, TRUE));
}

TEST_F(PictureWells, AnEmptyWellOrOneThatIsNoSourceDragsNothing)
{
    struct CASE {
        const char *name;
        bool picture, dragSource, drags;
    } cases[] = {{"empty", false, true, false}, {"no source", true, false, false}, {"a source", true, true, true}};
    for (const CASE &c : cases) {
        CPictureWell well;
        placeItem(IDC_PLACE_C, {200, 10, 264, 74});
        ASSERT_TRUE(well.SubclassItem(IDC_PLACE_C, &dialog, c.dragSource, FALSE));
        if (c.picture)
            well.SetPicture(picture.get(), nullptr, 0);
        dragSeen = false;
        // The lambda refers to locals of this round, so it has to run before the round ends. Where
        // no drag starts, process() below runs it, and it finds that the well has not captured the
        // mouse.
        QTimer::singleShot(0, [&]() {
            dragSeen = CWnd::GetCapture() == &well;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(widgetOf(&well), &escape);
        });
        press(&well, {20, 20});
        move(&well, {22, 22});
        EXPECT_FALSE(well.IsDragging()) << c.name << ": 2 pixels never drag";
        // Ten pixels from the press is far enough to start a drag, in a well that has a picture
        // and is a source.
        move(&well, {30, 20});
        process();
        EXPECT_EQ(dragSeen, c.drags) << c.name;
        release(&well, {30, 20});
        well.DestroyWindow();
        // Destroying the well took the item with it, and placeItem and SubclassItem need it again
        // in the next round.
        restoreItem(IDC_PLACE_C, {200, 10, 264, 74});
    }
}

TEST_F(PictureWells, ADropTellsTheParentAndLeavesTheWellAsItWas)
{
    ASSERT_TRUE(source.SubclassItem(IDC_PLACE_A, &dialog, TRUE, FALSE));
    ASSERT_TRUE(target.SubclassItem(IDC_PLACE_B, &dialog, FALSE, TRUE));
    source.SetPicture(picture.get(), "red", 3);
    THUMBNAIL_DRAG_RECORD seen{};
    UINT code = 0;
    dialog.onMessage = [&](WPARAM, LPARAM lParam) {
        // The callback also runs for WM_COMMAND, whose lParam is no drop block, so the type is
        // checked before the cast.
        if (dialog.messages.back().message != WM_NOTIFY)
            return;
        const auto *block = reinterpret_cast<const PICTURE_WELL_DROP *>(lParam);
        code = block->hdr.code;
        // Copied, because the block is just guaranteed to be there while the message is handled.
        seen = block->record;
    };
    bool highlighted = false;
    press(&source, {20, 20});
    duringDrag([&]() { highlighted = target.IsHighlighted() != FALSE; }, &target, {30, 30});
    // Returns after the queued release has ended the drag, so the results can be checked at once.
    move(&source, {30, 20});
    // The callback refers to locals of this test, while the dialog still gets messages during
    // TearDown.
    dialog.onMessage = nullptr;
    EXPECT_TRUE(dragSeen);
    EXPECT_TRUE(highlighted) << "the thumbnail format is offered: the highlight shows";
    EXPECT_FALSE(target.IsHighlighted()) << "the drop takes the highlight away";
    EXPECT_EQ(code, PICTURE_WELL_DROPPED);
    // The record names the well the drag came from, not the one it was dropped on.
    EXPECT_EQ(seen.controlId, int32_t(IDC_PLACE_A));
    EXPECT_EQ(seen.first, 0);
    EXPECT_EQ(seen.last, 0);
    EXPECT_EQ(CPixStoreBitmap::FromId(seen.itemId), source.GetPicture());
    EXPECT_FALSE(target.HasPicture()) << "the parent decides what the well shows";
    EXPECT_TRUE(source.HasPicture()) << "a drag changes nothing in the source";
}

TEST_F(PictureWells, ADropWithoutALiveThumbnailIsRefused)
{
    ASSERT_TRUE(source.SubclassItem(IDC_PLACE_A, &dialog, TRUE, FALSE));
    ASSERT_TRUE(target.SubclassItem(IDC_PLACE_B, &dialog, FALSE, TRUE));
    source.SetPicture(picture.get(), "red", 3);
    press(&source, {20, 20});
    // The source's thumbnail goes while its drag runs.
    duringDrag([&]() { source.SetPicture(picture.get(), "again", 4); }, &target, {30, 30});
    move(&source, {30, 20});
    EXPECT_TRUE(dragSeen);
    EXPECT_EQ(dialog.count(WM_NOTIFY), 0u);
    // A record from no running drag.
    THUMBNAIL_DRAG_RECORD record{int32_t(IDC_PLACE_A), 0, 0, source.GetPicture()->GetId()};
    uint8_t bytes[16];
    AfxPackThumbnailRecord(record, bytes);
    COleDataSource offer;
    offer.CacheData(AfxThumbnailDragFormat(), bytes, sizeof bytes);
    COleDataObject data;
    data.Attach(offer.Offer());
    EXPECT_FALSE(target.OnDrop(&data, DROPEFFECT_MOVE, CPoint{5, 5}));
    EXPECT_EQ(dialog.count(WM_NOTIFY), 0u);
}

class BrushRows : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        // The cells take their size from this window: 16 x 16.
        placeItem(IDC_PLACE_A, {10, 10, 26, 26});
    }
    // A full-strength round-ish brush: every level 255.
    static std::unique_ptr<SIMPLE_RASTER> brush(int32_t side)
    {
        return makeStore(side, side, OTYPE_MASK, [](int32_t, int32_t) { return 255u; });
    }
    // Counts pure cyan pixels, the colour of the size label, with the top byte ignored. Black and
    // white brush pixels do not count, so zero means no label.
    static size_t cyan(const CPixStoreBitmap *cell)
    {
        const CDIBSection *image = cell->GetSafeHandle();
        size_t n = 0;
        for (int i = 0; i < image->Width() * image->Height(); ++i)
            n += (image->Bits()[i] & 0xFFFFFFu) == 0x00FFFFu ? 1 : 0;
        return n;
    }
    CBrushThumbnailRow row;
};

TEST_F(BrushRows, ALargeBrushIsReducedAndCarriesItsSize)
{
    CWnd *cellWindow = dialog.GetDlgItem(IDC_PLACE_A);
    auto large = brush(20), small = brush(10);
    // A side of 20 in a cell of 16 gives the factor 16 / 20 = 0.8.
    row.BuildCell(0, cellWindow, large.get(), 20.7f);
    row.BuildCell(1, cellWindow, small.get(), 10.0f);
    ASSERT_NE(row.GetCell(0), nullptr);
    ASSERT_NE(row.GetCell(1), nullptr);
    EXPECT_EQ(row.m_nCount, 2);
    EXPECT_EQ(row.GetCell(0)->GetSize(), (CSize{16, 16}));
    EXPECT_FLOAT_EQ(row.GetCell(0)->GetFactor(), 0.8f);
    EXPECT_GT(cyan(row.GetCell(0)), 0u) << "the size written over it";
    EXPECT_FLOAT_EQ(row.GetCell(1)->GetFactor(), 1.0f);
    // A brush of 10 fits unscaled, with a margin of (16 - 10) / 2 = 3 on each side.
    EXPECT_EQ(row.GetCell(1)->GetPictureRect(), (CRect{3, 3, 13, 13})) << "1:1, centred";
    EXPECT_EQ(cyan(row.GetCell(1)), 0u);
    const CDIBSection *shown1 = row.GetCell(1)->GetSafeHandle();
    // Row 8, column 8 lies inside the brush: the full level 255 shows as black. Pixel 0 is in the
    // margin.
    EXPECT_EQ(shown1->Bits()[8 * 16 + 8] & 0xFFFFFFu, 0x000000u) << "the mask dark";
    EXPECT_EQ(shown1->Bits()[0] & 0xFFFFFFu, 0xFFFFFFu) << "on white";
    // An index beyond the row builds no cell and is not an error.
    row.BuildCell(12, cellWindow, small.get(), 1.0f);
    EXPECT_EQ(row.GetCell(12), nullptr);
    // Set to something other than -1, so that the check after Reset proves a change.
    row.m_nCategory = 3;
    row.Reset();
    EXPECT_EQ(row.GetCell(0), nullptr);
    EXPECT_EQ(row.m_nCount, 0);
    EXPECT_EQ(row.m_nCategory, -1);
    EXPECT_EQ(row.m_nRow, -1);
}

} // namespace
} // namespace picture_test
