/*
 * Tests image lists, bitmaps, cursors and the drag image, mostly by drawing into small sections or
 * grabbing a widget and comparing single pixels. The image lists are filled from one strip built
 * in memory, whose white corner tells masked drawing from plain drawing. Bitmap and cursor files
 * are written to a scratch folder before they are loaded. The shown cursor and the drag image
 * belong to the whole program, not to one object, so the tests that set them also end them.
 */
#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bitmap bits hold red in the high byte, 0xRRGGBB, while a COLORREF holds it in the low one. Red
// is 0xFF0000 here but RGB(255, 0, 0) is 0x0000FF, so these serve only for filling bits.
constexpr uint32_t kImgRed = 0xFF0000, kImgBlue = 0x0000FF, kImgWhite = 0xFFFFFF, kImgGreen = 0x00FF00;

// Two 4 x 4 images side by side: a red one whose top-left pixel is white,
// and a blue one.
void imgMakeStrip(CBitmap &strip)
{
    std::vector<uint32_t> bits(8 * 4);
    // Rows follow one another eight pixels apart: x 4 in row 1 is element 12, the first blue pixel
    // of that row.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            bits[std::size_t(y * 8 + x)] = x < 4 ? kImgRed : kImgBlue;
    bits[0] = kImgWhite;
    ASSERT_TRUE(strip.CreateBitmap(8, 4, 1, 32, bits.data()));
}

// Makes the folder if needed and returns a path in it; the file itself is not created, so a name
// never written serves as a missing file.
std::string imgScratch(const char *name)
{
    // The test main points the cache folder at its temporary folder.
    const char *cache = std::getenv("XDG_CACHE_HOME");
    std::string folder = cache != nullptr ? cache : ::testing::TempDir();
    QDir().mkpath(QString::fromStdString(folder));
    return folder + "/" + name;
}

COLORREF imgPixel(CDIBSection &dib, int x, int y)
{
    CDC dc(dib);
    return dc.GetPixel(x, y);
}

TEST(AfxImageList, MaskedPixelsFollowTheListsFlagsBackgroundAndStyle)
{
    // Each row gives the colour expected where the strip's white corner lands and the one expected
    // on the red pixel beside it. The target is green beforehand, so green means that nothing was
    // drawn there.
    struct CASE {
        const char *name;
        UINT flags;
        COLORREF background;
        UINT style;
        COLORREF maskedShows, imageShows;
    } cases[] = {
        {"mask, no background: see-through", ILC_COLOR24 | ILC_MASK, CLR_NONE, ILD_NORMAL, RGB(0, 255, 0), RGB(255, 0, 0)},
        {"mask with a background", ILC_COLOR24 | ILC_MASK, RGB(255, 255, 0), ILD_NORMAL, RGB(255, 255, 0), RGB(255, 0, 0)},
        {"transparent drawing ignores the background", ILC_COLOR24 | ILC_MASK, RGB(255, 255, 0), ILD_TRANSPARENT,
         RGB(0, 255, 0), RGB(255, 0, 0)},
        {"no mask: the mask colour is drawn", ILC_COLOR24, CLR_NONE, ILD_NORMAL, RGB(255, 255, 255), RGB(255, 0, 0)},
        {"the mask itself", ILC_COLOR24 | ILC_MASK, CLR_NONE, ILD_MASK, RGB(255, 255, 255), RGB(0, 0, 0)},
    };
    CBitmap strip;
    imgMakeStrip(strip);
    for (const CASE &c : cases) {
        CImageList list;
        ASSERT_TRUE(list.Create(4, 4, c.flags, 2, 2));
        // The strip is eight wide and the images four, so one call adds two images and returns the
        // index of the first.
        EXPECT_EQ(list.Add(&strip, RGB(255, 255, 255)), 0) << c.name;
        EXPECT_EQ(list.GetImageCount(), 2) << c.name;
        list.SetBkColor(c.background);
        CDIBSection target(10, 10);
        {
            // The block closes this device context before imgPixel opens its own on the same
            // section.
            CDC dc(target);
            dc.FillSolidRect(CRect{0, 0, 10, 10}, RGB(0, 255, 0));
            EXPECT_TRUE(list.Draw(&dc, 0, CPoint{2, 3}, c.style)) << c.name;
            // Index 2 is one past the last image.
            EXPECT_FALSE(list.Draw(&dc, 2, CPoint{0, 0}, c.style)) << c.name;
        }
        // The image is drawn at (2, 3), so its corner lands there and its pixel (1, 0) at (3, 3).
        EXPECT_EQ(imgPixel(target, 2, 3), c.maskedShows) << c.name;
        EXPECT_EQ(imgPixel(target, 3, 3), c.imageShows) << c.name;
        EXPECT_EQ(imgPixel(target, 1, 3), RGB(0, 255, 0)) << c.name;  // outside: untouched
    }
}

TEST(AfxImageList, MaskBitmapsReplaceRemoveAndIcons)
{
    CBitmap strip, mask;
    imgMakeStrip(strip);
    // Zero in the mask means the pixel is drawn, white means it is hidden.
    std::vector<uint32_t> maskBits(8 * 4, 0);
    maskBits[1] = kImgWhite;  // hides pixel (1, 0) of the first image
    ASSERT_TRUE(mask.CreateBitmap(8, 4, 1, 32, maskBits.data()));

    CImageList list;
    // Created with room for no images, so the first Add has to make the list grow.
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 4));
    ASSERT_EQ(list.Add(&strip, &mask), 0);
    ASSERT_EQ(list.GetImageCount(), 2);

    CDIBSection target(4, 4);
    {
        CDC dc(target);
        dc.FillSolidRect(CRect{0, 0, 4, 4}, RGB(0, 255, 0));
        list.Draw(&dc, 0, CPoint{}, ILD_NORMAL);
    }
    EXPECT_EQ(imgPixel(target, 0, 0), RGB(255, 255, 255));  // white, but not masked by the bitmap
    EXPECT_EQ(imgPixel(target, 1, 0), RGB(0, 255, 0));

    // The icon of image 1 goes back in as image 2, the same blue.
    HICON icon = list.ExtractIcon(1);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(GetIconSize(icon), (CSize{4, 4}));
    EXPECT_EQ(list.Add(icon), 2);
    {
        CDIBSection canvas(6, 6);
        CDC dc(canvas);
        // The 4 x 4 icon covers 1 to 4 both ways, which leaves (0, 0) showing the canvas's initial
        // white.
        EXPECT_TRUE(dc.DrawIcon(1, 1, icon));
        EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 0, 255));
        EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 255, 255));
    }
    DestroyIcon(icon);
    // The images behind the removed one move down: the blue image becomes 0 and the copy made from
    // the icon becomes 1.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_FALSE(list.Remove(5));
    // The strip holds two images, yet only one is replaced and the count stays at 2.
    EXPECT_TRUE(list.Replace(1, &strip, nullptr));  // the strip's first image
    EXPECT_EQ(list.GetImageCount(), 2);
    {
        CDC dc(target);
        // Both images are drawn over the same spot, so the second check also shows that red covers
        // the blue just drawn.
        list.Draw(&dc, 0, CPoint{}, ILD_NORMAL);
        EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 0, 255));
        list.Draw(&dc, 1, CPoint{}, ILD_NORMAL);
        EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));
    }
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_EQ(list.Add(&strip, CLR_NONE), -1);  // not created
}

TEST(AfxBitmap, BitmapsComeFromFilesAndResourcesOrFailClearly)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    // One odd pixel in the last corner, and three different channel values, would show up flipped
    // rows or swapped colours.
    picture.setPixel(4, 2, qRgb(200, 100, 50));
    std::string path = imgScratch("picture.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(path)));

    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmapFile(path));
    BITMAP info;
    EXPECT_EQ(bitmap.GetBitmap(&info), int(sizeof(BITMAP)));
    EXPECT_EQ(info.bmWidth, 5);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(imgPixel(*bitmap.m_hObject, 4, 2), RGB(200, 100, 50));
    EXPECT_EQ(imgPixel(*bitmap.m_hObject, 0, 0), RGB(10, 20, 30));

    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmapFile(imgScratch("none.png")));
    EXPECT_FALSE(missing.LoadBitmap(65000));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);
    CImageList list;
    // A list made from a resource that cannot be loaded must stay uncreated, not become an empty
    // list.
    EXPECT_FALSE(list.Create(65000, 16, 0, CLR_NONE));
    EXPECT_FALSE(list.IsCreated());

    // A bitmap handed over keeps its pixels; the one before is released.
    HBITMAP taken = bitmap.Detach();
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_TRUE(missing.Attach(taken));
    EXPECT_EQ(missing.GetSize(), (CSize{5, 3}));
}

TEST(AfxCursor, CursorsFromFilesAndTheShownCursorUntilTheMouseMoves)
{
    // A cursor file: an icon file whose type is 2, the hot spot where an
    // icon keeps planes and bit count.
    QImage arrow(8, 8, QImage::Format_ARGB32);
    arrow.fill(Qt::transparent);
    arrow.setPixel(0, 0, qRgba(0, 0, 0, 255));
    std::string path = imgScratch("pointer.cur");
    ASSERT_TRUE(arrow.save(QString::fromStdString(path), "ICO"));
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Byte 2 is the low byte of the type. The first entry starts at byte 6, and its words at
        // 10 and 12 are the hot spot's x and y, low byte first, giving (3, 5).
        bytes[2] = 2;
        bytes[10] = 3;
        bytes[11] = 0;
        bytes[12] = 5;
        bytes[13] = 0;
        // Reading left the position at the end; without going back, the changed bytes would be
        // appended instead of replacing the old ones.
        file.seek(0);
        file.write(bytes);
    }
    std::string animated = imgScratch("busy.ani");
    {
        QFile file(QString::fromStdString(animated));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the text contains zero bytes, at which a plain string would
        // end.
        file.write("RIFF\x10\0\0\0ACONanih", 16);
    }

    struct CASE {
        std::string path;
        bool loads;
    } cases[] = {{path, true}, {animated, false}, {imgScratch("absent.cur"), false}};
    for (const CASE &c : cases) {
        HCURSOR cursor = LoadCursorFromFile(c.path);
        EXPECT_EQ(cursor != nullptr, c.loads) << c.path;
        if (cursor == nullptr)
            continue;
        EXPECT_EQ(GetIconSize(cursor), (CSize{8, 8}));
        // The cursor shown before is kept and put back, so the loaded one is no longer in use when
        // it is destroyed.
        HCURSOR before = SetCursor(cursor);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(3, 5));
        EXPECT_EQ(SetCursor(before), cursor);
        DestroyCursor(cursor);
    }

    HCURSOR wait = AfxLoadStandardCursor(IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    // A standard cursor is one shared handle, the same on each load, and the test does not destroy
    // it.
    EXPECT_EQ(AfxLoadStandardCursor(IDC_WAIT), wait);
    EXPECT_EQ(AfxLoadStandardCursor(1), nullptr);
    SetCursor(wait);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(GetCursor(), wait);
    QWidget widget;
    // A mouse move sent to any widget, even one never shown, is expected to drop the cursor that
    // was set.
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(GetCursor(), nullptr);
}

TEST(AfxImageList, TheDragImageFollowsTheMouseOverItsWindowAndLeavesNoTrace)
{
    CWnd window;
    ASSERT_TRUE(window.Create(nullptr, CRect{0, 0, 120, 80}, 0));
    window.ShowWindow(SW_SHOW);
    QWidget *widget = window.Peer()->widget;
    // Grabbed before any drag, as the reference for hidden steps and for the final comparison.
    QImage clean = widget->grab().toImage();

    CBitmap strip;
    imgMakeStrip(strip);
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 2, 2));
    list.Add(&strip, RGB(255, 255, 255));

    EXPECT_FALSE(CImageList::DragEnter(&window, CPoint{10, 10}));  // no drag begun
    // Drags image 1, the blue one, held at its pixel (1, 2). Entering a window works only once
    // this has been called.
    ASSERT_TRUE(list.BeginDrag(1, CPoint{1, 2}));
    ASSERT_TRUE(CImageList::DragEnter(&window, CPoint{20, 30}));
    // The third step hides the image without moving it, and the fourth moves and shows it again.
    struct STEP {
        CPoint to;
        BOOL show;
    } steps[] = {{{20, 30}, TRUE}, {{60, 50}, TRUE}, {{60, 50}, FALSE}, {{5, 5}, TRUE}};
    for (const STEP &s : steps) {
        CImageList::DragMove(s.to);
        CImageList::DragShowNolock(s.show);
        CPoint topLeft;
        BOOL shown = FALSE;
        EXPECT_TRUE(CImageList::GetDragImagePlace(&topLeft, &shown));
        // The place is the pointer less the hot spot: (20, 30) gives (19, 28). It is reported
        // while the image is hidden too.
        EXPECT_EQ(topLeft, (CPoint{s.to.x - 1, s.to.y - 2}));
        EXPECT_EQ(shown, s.show);
        QImage seen = widget->grab().toImage();
        // Samples two pixels inside the image, (21, 30) in the first step: blue when shown, the
        // window's own pixel when hidden.
        QRgb expected = s.show ? qRgb(0, 0, 255) : clean.pixel(topLeft.x + 2, topLeft.y + 2);
        EXPECT_EQ(seen.pixel(topLeft.x + 2, topLeft.y + 2), expected) << s.to.x << "," << s.to.y;
    }
    EXPECT_TRUE(CImageList::DragLeave(&window));
    CImageList::EndDrag();
    EXPECT_FALSE(CImageList::GetDragImagePlace(nullptr, nullptr));
    EXPECT_EQ(widget->grab().toImage(), clean);
}

} // namespace
