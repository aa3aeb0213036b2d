#include "app/controls/tests/picture_fixture.h"

#include "app/controls/bitmap_picture_well.h"
#include "app/controls/picture_well.h"
#include "app/res/image_tables.h"

#include <QTimer>

namespace picture_test {
namespace {

constexpr uint32_t FACE = 0xF0F0F0u;

QImage resourceImage(unsigned id)
{
    const IMAGE_RESOURCE *resource = findBitmapResource(id);
    return resource != nullptr ? QImage::fromData(resource->bytes, int(resource->size)) : QImage();
}

class BitmapWells : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        placeItem(IDC_PLACE_A, {10, 10, 74, 74});
        placeItem(IDC_BIN, {200, 120, 220, 140});
        picture = plainStore(40, 40, 0, 0, 255);
        ASSERT_TRUE(source.SubclassItem(IDC_PLACE_A, &dialog, TRUE, FALSE));
        source.SetPicture(picture.get(), "blue", 5);
    }
    // Drags the source's thumbnail onto the bin; `during` sees the bin
    // while the thumbnail is over it.
    void dragOntoBin(const std::function<void()> &during)
    {
        QTimer::singleShot(0, [this, during]() {
            move(&bin, {10, 10});
            during();
            release(&bin, {10, 10});
        });
        press(&source, {20, 20});
        move(&source, {30, 20});
        process();
    }
    // What a 20 x 20 well shows of a 32 x 32 bitmap: its middle, the
    // bitmap's (6, 6) at the well's (0, 0); white left out when keyed.
    static void expectCentredAndClipped(const QImage &shownImage, const QImage &bitmap, bool keyed)
    {
        ASSERT_EQ(shownImage.width(), 20);
        const int dx = (20 - bitmap.width()) / 2, dy = (20 - bitmap.height()) / 2;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                uint32_t want = bitmap.pixel(x - dx, y - dy) & 0xFFFFFFu;
                if (keyed && want == 0xFFFFFFu)
                    want = FACE;
                ASSERT_EQ(rgbAt(shownImage, x, y), want) << x << "," << y;
            }
    }

    std::unique_ptr<SIMPLE_RASTER> picture;
    CPictureWell source;
    CBitmapPictureWell bin;
};

// The bin keeps showing its template bitmap and shows the drag-over bitmap
// only while a thumbnail is over it; both larger than the well, centred and
// clipped on every side.  The drop reaches the parent.
TEST_F(BitmapWells, ShowsTheDragOverBitmapCentredAndClippedWhileAThumbnailIsOverIt)
{
    ASSERT_TRUE(bin.SubclassItem(IDC_BIN, &dialog, TRUE));
    EXPECT_EQ(bin.GetTemplateBitmapID(), 6251u);
    bin.SetBitmap(6395);
    EXPECT_EQ(bin.GetBitmapSize(), (CSize{32, 32}));
    const QImage rest = resourceImage(6251), over = resourceImage(6395);
    ASSERT_FALSE(rest.isNull());
    ASSERT_FALSE(over.isNull());
    expectCentredAndClipped(shown(&bin), rest, false);

    THUMBNAIL_DRAG_RECORD dropped{};
    dialog.onMessage = [&](WPARAM, LPARAM lParam) {
        if (dialog.messages.back().message == WM_NOTIFY)
            dropped = reinterpret_cast<const PICTURE_WELL_DROP *>(lParam)->record;
    };
    QImage during;
    dragOntoBin([&]() { during = shown(&bin); });
    dialog.onMessage = nullptr;
    {
        SCOPED_TRACE("over");
        expectCentredAndClipped(during, over, true);
    }
    {
        SCOPED_TRACE("after the drop");
        expectCentredAndClipped(shown(&bin), rest, false);
    }
    const auto notes = dialog.of(WM_NOTIFY);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, UINT(-702));
    EXPECT_EQ(dropped.controlId, int32_t(IDC_PLACE_A));
}

// Without a drag-over bitmap the highlight is a black frame.
TEST_F(BitmapWells, WithoutADragOverBitmapTheHighlightIsABlackFrame)
{
    ASSERT_TRUE(bin.SubclassItem(IDC_BIN, &dialog, TRUE));
    QImage during;
    dragOntoBin([&]() { during = shown(&bin); });
    ASSERT_EQ(during.width(), 20);
    for (QPoint p : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 19), QPoint(19, 19), QPoint(10, 0)})
        EXPECT_EQ(rgbAt(during, p.x(), p.y()), 0x000000u) << p.x() << "," << p.y();
    EXPECT_EQ(rgbAt(during, 10, 10), rgbAt(shown(&bin), 10, 10)) << "inside, the template bitmap";
    EXPECT_EQ(dialog.count(WM_NOTIFY), 1u);
}

// Nothing is dragged out of the bin.
TEST_F(BitmapWells, NothingIsDraggedOutOfTheBin)
{
    ASSERT_TRUE(bin.SubclassItem(IDC_BIN, &dialog, TRUE));
    bin.SetBitmap(6395);
    press(&bin, {5, 5});
    move(&bin, {15, 15});
    process();
    EXPECT_FALSE(bin.IsDragging());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    release(&bin, {15, 15});
    EXPECT_FALSE(bin.SubclassItem(4711, &dialog, TRUE));
}

} // namespace
} // namespace picture_test
