// The Global Source Image List on its real strip, boxes and buttons over
// the session's source slots: captions, attaching, the recycle bin, the
// check boxes as the strip scrolls, what Done applies and what Cancel
// puts back.
#include "app/panels/dialogs/source_image_list_dialog.h"
#include "app/panels/tests/picture_dialogs_fixture.h"
#include "app/controls/pix_store_bitmap.h"
#include "editor/source_pictures.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"

#include "pixels/pix_store.h"

#include <QAbstractButton>
#include <QImage>

#include <fstream>

namespace panels_test {
namespace {

class RECORDING_APPLIER : public SOURCE_CHANGE_APPLIER {
public:
    void ApplySourceChanges(PICTURE *, const int16_t changed[10]) override
    {
        // The ten entries are copied because the array belongs to the caller. Each call adds one
        // element, so the size of applied tells how often changes were applied.
        applied.emplace_back(changed, changed + 10);
    }
    std::vector<std::vector<int16_t>> applied;
};

class SourceList : public PictureDialogFixture {
protected:
    void SetUp() override
    {
        PictureDialogFixture::SetUp();
        // Replaces the installed applier, so Done hands its changes to the recorder and a test can
        // read them.
        installSourceChangeApplier(&applier);
    }
    void TearDown() override
    {
        // The applier is a member of this fixture, so it is detached before the fixture goes away,
        // in the reverse order of SetUp.
        installSourceChangeApplier(nullptr);
        PictureDialogFixture::TearDown();
    }
    SRC_PICTURE_ARRAY *slots() { return session->viewSourcePictures(); }
    // The slot names a picture file of its own.
    std::string fillSlot(int slot, const char *name)
    {
        // The slot number goes into the pixel values so that the pictures differ: slot 3 gives 60,
        // and slot 9 gives 180, still within a byte.
        PICTURE *picture = makePicture(name, 8, 6, OTYPE_RGBA, uint8_t(20 * slot), 0, 0);
        const std::string path = pathOf(picture);
        slots()->setSrcPictureAt(slot, path.c_str(), nullptr);
        return path;
    }
    // Reads the session's slots, not the dialog, so it shows what has really been stored. A slot
    // without a name gives an empty string.
    std::string slotName(int slot)
    {
        const char *name = nullptr;
        PICTURE *picture = nullptr;
        slots()->viewSrcPictureAt(slot, &name, &picture);
        return name != nullptr ? name : "";
    }
    // Queues the steps, then blocks in DoModal and returns its result. The steps must finish by
    // clicking IDOK or IDCANCEL, or the dialog stays open.
    INT_PTR run(CSourceImageListDialog &dialog, const std::function<void(CSourceImageListDialog &)> &steps)
    {
        whenShown<CSourceImageListDialog>([steps](CSourceImageListDialog &d) {
            takeWindowAnswer();
            steps(d);
        });
        return dialog.DoModal();
    }
    static std::string captionAt(CSourceImageListDialog &d, int index)
    {
        CPixStoreBitmap *item = d.Strip().GetItem(index);
        return item != nullptr ? item->GetName() : "<none>";
    }
    // Position counts the boxes from the left of the visible strip and is not a slot number. With
    // the strip scrolled to slot 6, position 1 is the box of slot 7.
    static void tick(CSourceImageListDialog &d, int position)
    {
        click(&d, UINT(IDC_SOURCE_CHECK_FIRST + position));
    }
    static bool ticked(CSourceImageListDialog &d, int position)
    {
        return qobject_cast<QAbstractButton *>(itemOf(&d, UINT(IDC_SOURCE_CHECK_FIRST + position)))->isChecked();
    }
    RECORDING_APPLIER applier;
};

// The caption is the file name up to its first dot, so "a.b.c" gives "a". Seven characters are
// kept whole; from eight on, the first six are followed by three dots.
TEST(SourceListCaption, LongNamesAreCutShortOnesKept)
{
    const struct {
        const char *path, *caption;
    } cases[] = {{"/p/Landscape.tsy", "Landsc..."}, {"/p/Sky.tsy", "Sky"}, {"/p/Seven77.tsy", "Seven77"},
                 {"/p/Eight888.tsy", "Eight8..."}, {"/p/a.b.c", "a"},      {"plain", "plain"}};
    for (const auto &c : cases)
        EXPECT_EQ(CSourceImageListDialog::SlotCaption(c.path), c.caption) << c.path;
}

TEST_F(SourceList, TheStripShowsEverySlot)
{
    fillSlot(0, "Landscape.tsy");
    CSourceImageListDialog dialog(0, nullptr);
    run(dialog, [&](CSourceImageListDialog &d) {
        EXPECT_EQ(d.Strip().GetCount(), 10);
        EXPECT_EQ(captionAt(d, 0), "Landsc...");
        // An empty slot is captioned with its number counted from one, so slot 1 reads "Default
        // 2".
        EXPECT_EQ(captionAt(d, 1), "Default 2");
        EXPECT_EQ(captionAt(d, 9), "Default 10");
        click(&d, IDCANCEL);
    });
}

TEST_F(SourceList, AttachingFillsTheCurrentOrFirstFreeSlotAndCancelPutsItBack)
{
    const std::string sky = fillSlot(0, "Sky.tsy");
    PICTURE *other = makePicture("Other.tsy", 8, 6, OTYPE_RGBA, 1, 2, 3);
    CSourceImageListDialog dialog(0, nullptr);
    EXPECT_EQ(run(dialog,
                  [&](CSourceImageListDialog &d) {
                      // Slot 0 has a file: the first free slot takes it.
                      nextFile(pathOf(other));
                      click(&d, IDC_SOURCE_ATTACH);
                      // Attaching changes the session's slot while the dialog is still open, which
                      // is why Cancel has something to undo.
                      EXPECT_EQ(slotName(1), pathOf(other));
                      EXPECT_EQ(captionAt(d, 1), "Other");
                      // The slot that took the file also becomes the current one, although the
                      // dialog was opened on slot 0.
                      EXPECT_EQ(d.CurrentSlot(), 1);
                      click(&d, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(slotName(0), sky);
    EXPECT_EQ(slotName(1), "");
    EXPECT_TRUE(applier.applied.empty());
}

// A 24-bit uncompressed TGA of the words (0xAARRGGBB), rows top-down.
std::string tgaOf(const std::vector<uint32_t> &words, int width, int height)
{
    // The 18-byte TGA header: type 2 is uncompressed true colour, and 0x20 puts the first row at
    // the top. Only the low bytes of width and height are written, so each must stay below 256.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(width);
    bytes[14] = char(height);
    bytes[16] = 24;
    bytes[17] = 0x20;
    // TGA stores blue, green, red: 0xFF808040 becomes 40 80 80, and the alpha byte is dropped.
    for (uint32_t word : words)
        bytes.append({char(word & 0xFF), char((word >> 8) & 0xFF), char((word >> 16) & 0xFF)});
    return bytes;
}

// The slot's picture as screen words, empty when it has none.
std::vector<uint32_t> slotPixels(SRC_PICTURE_ARRAY *slots, int slot, int32_t *width, int32_t *height)
{
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    slots->viewSrcPictureAt(slot, &name, &picture);
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewSrcPixStore(&store);
    // Without a picture or a store, width and height are not written, so the caller has to
    // initialise them.
    if (store == nullptr)
        return {};
    pix_store_pixels::storedSize(store, width, height);
    std::vector<uint32_t> words(std::size_t(*width) * std::size_t(*height));
    // The store is read only between open and close, and both take the same argument.
    store->open(TRUE);
    pix_store_pixels::readStore(store, words.data(), *width, *height, false, false);
    store->close(TRUE);
    return words;
}

// A slot takes the image files the program opens, not only its own
// picture files: the slot's picture holds the file's pixels.
TEST_F(SourceList, AnImageFileOfAnotherFormatFillsTheSlotWithItsPixels)
{
    // Six different colours on a 3 by 2 image, so swapped channels, flipped rows or mirrored
    // columns would each change the result. Alpha is FF throughout because neither file carries
    // it.
    const std::vector<uint32_t> colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF808040};
    QImage image(3, 2, QImage::Format_RGB32);
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[std::size_t(i)]);
    ASSERT_TRUE(image.save(QString::fromStdString(dir.path("foreign.png")), "PNG"));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the dialog opens it.
    std::ofstream(dir.path("foreign.tga"), std::ios::binary) << tgaOf(colours, 3, 2);
    for (const char *name : {"foreign.png", "foreign.tga"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.path(name);
        CSourceImageListDialog dialog(0, nullptr);
        run(dialog, [&](CSourceImageListDialog &d) {
            nextFile(path);
            click(&d, IDC_SOURCE_ATTACH);
            EXPECT_EQ(slotName(0), path);
            int32_t w = 0, h = 0;
            EXPECT_EQ(slotPixels(slots(), 0, &w, &h), colours);
            EXPECT_EQ(w, 3);
            EXPECT_EQ(h, 2);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            click(&d, IDCANCEL);
        });
        // Cancel has emptied slot 0 again, so the next format also starts from a free slot.
        EXPECT_EQ(slotName(0), "");
    }
}

TEST_F(SourceList, WithAllTenSlotsInUseAttachingSaysSo)
{
    for (int i = 0; i < 10; ++i)
        fillSlot(i, ("full" + std::to_string(i) + ".tsy").c_str());
    CSourceImageListDialog dialog(3, nullptr);
    run(dialog, [&](CSourceImageListDialog &d) {
        // The answer has to be ready before the click, because the message is shown while the
        // click is still being handled.
        answerNextMessage();
        click(&d, IDC_SOURCE_ATTACH);
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(messagesSaying("no default source image"), 1);
}

TEST_F(SourceList, ThumbnailsDroppedOnTheBinClearTheirSlots)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(fillSlot(i, ("bin" + std::to_string(i) + ".tsy").c_str()));
    CSourceImageListDialog dialog(0, nullptr);
    run(dialog, [&](CSourceImageListDialog &d) {
        // Builds the drop notification by hand instead of dragging with the mouse. The record
        // names the source control, the first and last thumbnail, and the item's id.
        PICTURE_WELL_DROP drop{};
        drop.hdr.idFrom = IDC_SOURCE_BIN;
        drop.hdr.code = PICTURE_WELL_DROPPED;
        drop.record = {int32_t(IDC_SOURCE_STRIP), 1, 3, d.Strip().GetItem(1)->GetId()};
        d.SendMessage(WM_NOTIFY, IDC_SOURCE_BIN, reinterpret_cast<LPARAM>(&drop));
        // The range includes both ends: 1 to 3 are cleared, while 0 and 4 on either side keep
        // their pictures.
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(captionAt(d, i), "Default " + std::to_string(i + 1));
        EXPECT_EQ(captionAt(d, 0), "bin0");
        EXPECT_EQ(captionAt(d, 4), "bin4");
        // A drop from anywhere else clears nothing.
        drop.record.controlId = 1248;
        // Slot 4 still holds a picture, so clearing it by mistake would show in its caption.
        drop.record.first = drop.record.last = 4;
        d.SendMessage(WM_NOTIFY, IDC_SOURCE_BIN, reinterpret_cast<LPARAM>(&drop));
        EXPECT_EQ(captionAt(d, 4), "bin4");
        click(&d, IDOK);
    });
    EXPECT_EQ(slotName(0), paths[0]);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(slotName(i), "") << i;
    EXPECT_EQ(slotName(4), paths[4]);
}

TEST_F(SourceList, BoxesFollowTheStripAndBeyondTheTenthAreDisabled)
{
    slots()->setSrcCheckFlag(7, 1);
    CSourceImageListDialog dialog(0, nullptr);
    run(dialog, [&](CSourceImageListDialog &d) {
        const CRect bar = d.Strip().ScrollBarRect();
        // Clicks just inside the right end of the scroll bar, at most six times. Scrolling this
        // way stops at 4, where the six boxes stand for slots 4 to 9.
        for (int i = 0; i < 6 && d.Strip().GetFirstVisible() < 6; ++i)
            click(&d.Strip(), CPoint{bar.right - 3, (bar.top + bar.bottom) / 2});
        // Only four slots follow the first visible, slot 6.
        EXPECT_EQ(d.Strip().GetFirstVisible(), 4);
        // Sets an index the scroll bar did not reach, then sends the scroll message so that the
        // dialog updates its boxes.
        d.Strip().SetScrollIndex(6);
        d.SendMessage(WM_THUMBNAIL_SCROLL, 0, 0);
        for (int position = 0; position < 6; ++position) {
            SCOPED_TRACE(position);
            // Positions 0 to 3 stand for slots 6 to 9. Positions 4 and 5 would be slots 10 and 11,
            // which do not exist. The flag set on slot 7 shows at position 1.
            EXPECT_EQ(isEnabledItem(&d, UINT(IDC_SOURCE_CHECK_FIRST + position)), position < 4);
            EXPECT_EQ(ticked(d, position), position == 1);
        }
        click(&d, IDCANCEL);
    });
}

TEST_F(SourceList, ATickCountsOnDoneAnUntickOnlyForCancel)
{
    session->setCurrentPicture(makePicture("current", 8, 6, OTYPE_RGBA, 0, 0, 0));
    fillSlot(2, "two.tsy");
    fillSlot(3, "three.tsy");
    slots()->setSrcCheckFlag(3, 1);
    CSourceImageListDialog dialog(0, nullptr);
    EXPECT_EQ(run(dialog,
                  [&](CSourceImageListDialog &d) {
                      EXPECT_TRUE(ticked(d, 3));
                      tick(d, 2);
                      tick(d, 3);
                      int16_t changed[10];
                      // Called with FALSE, the collection includes the untick: entry 3 holds 4,
                      // the slot number counted from one.
                      EXPECT_TRUE(d.CollectChanges(changed, FALSE));
                      EXPECT_EQ(changed[3], 4);
                      click(&d, IDOK);
                  }),
              IDOK);
    ASSERT_EQ(applier.applied.size(), 1u);
    // Done reports only the tick: slot 2 holds 3, and slot 3 stays at -1 although its box was
    // changed.
    EXPECT_EQ(applier.applied[0], (std::vector<int16_t>{-1, -1, 3, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(slots()->viewSrcCheckFlag(2), 1);
    EXPECT_EQ(slots()->viewSrcCheckFlag(3), 0);
}

TEST_F(SourceList, CancelPutsTheFlagsBack)
{
    fillSlot(2, "flags.tsy");
    CSourceImageListDialog dialog(0, nullptr);
    run(dialog, [&](CSourceImageListDialog &d) {
        tick(d, 2);
        // A tick is written to the session's slot at once, before the dialog is closed.
        EXPECT_EQ(slots()->viewSrcCheckFlag(2), 1);
        click(&d, IDCANCEL);
    });
    // The flag returns to -1, its value before the tick, and not to 0, which is what an untick
    // leaves.
    EXPECT_EQ(slots()->viewSrcCheckFlag(2), -1);
}

TEST_F(SourceList, ABoxChangesItsOwnSlotWhereverTheFocusIs)
{
    CSourceImageListDialog dialog(0, nullptr);
    run(dialog, [&](CSourceImageListDialog &d) {
        // Puts the focus on OK, so a handler that asked for the focused control would find the
        // wrong one.
        itemOf(&d, IDOK)->setFocus();
        auto *box = static_cast<CButton *>(d.GetDlgItem(int(IDC_SOURCE_CHECK_FIRST) + 4));
        // SetCheck changes the box without notifying its parent, so the BN_CLICKED message is sent
        // separately. The strip is not scrolled, so box 4 is slot 4.
        box->SetCheck(BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SOURCE_CHECK_FIRST + 4, BN_CLICKED),
                      reinterpret_cast<LPARAM>(box));
        click(&d, IDCANCEL);
        // Cancel has already put the flag back when the click returns, while the steps are still
        // running.
        EXPECT_EQ(slots()->viewSrcCheckFlag(4), -1);
    });
    // The same steps again, but the flag is read before closing. This shows that the message
    // reaches slot 4, so the -1 above comes from Cancel and not from an ignored click.
    CSourceImageListDialog again(0, nullptr);
    run(again, [&](CSourceImageListDialog &d) {
        itemOf(&d, IDOK)->setFocus();
        auto *box = static_cast<CButton *>(d.GetDlgItem(int(IDC_SOURCE_CHECK_FIRST) + 4));
        box->SetCheck(BST_CHECKED);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SOURCE_CHECK_FIRST + 4, BN_CLICKED),
                      reinterpret_cast<LPARAM>(box));
        EXPECT_EQ(slots()->viewSrcCheckFlag(4), 1);
        click(&d, IDOK);
    });
}

} // namespace
} // namespace panels_test
