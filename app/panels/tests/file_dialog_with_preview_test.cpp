// The open dialog with its preview, driven with QTest on the real list:
// the pane shows a native picture's thumbnail pixel for pixel where the
// library places it, with the picture's size and its overlay flag, an
// operation-list file's thumbnail, nothing for a file of another kind; the
// file chosen is handed back on OK, and the scripted hook still answers it
// as the plain file dialog.
#include "app/afx/afx_image.h"
#include "app/panels/format_dialogs/file_dialog_with_preview_window.h"
#include "app/panels/tests/modal_steps.h"
#include "editor/tests/session_folders_fixture.h"
#include "formats/custom_file_select.h"
#include "formats/tests/format_test_support.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>

#include <filesystem>
#include <memory>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace panels_test {
namespace {

// Runs the preview dialog modally over a scratch folder of pictures made by the library itself.
// The steps given to whenShown act once the window is up, and DoModal returns only after they
// click OK or Cancel, so they must be registered before it is called. They copy labels, box states
// and pane pixels into locals, which are compared after the dialog has closed. The expected
// thumbnail is also read through the library, so the pane is held against the library's own pixels
// and not against a stored image.
class FileDialogPreview : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        // Both folders point into the test's directory before the session is constructed, so it
        // starts with them in place.
        SESSION::setScratchFolder(dir.path().c_str());
        SESSION::setLibraryFolder(dir.path().c_str());
        AfxScriptEnable(true);
        AfxScriptReset();
        session = std::make_unique<SESSION>();
        // The error_code overload does not throw; a folder that could not be made shows up later,
        // when a picture is written into it.
        std::error_code ignored;
        std::filesystem::create_directories(dir.path("pictures"), ignored);
    }
    void TearDown() override
    {
        // The session goes first, while the folders and the base fixture it was built on still
        // stand.
        session.reset();
        AfxScriptReset();
        SessionFoldersTest::TearDown();
    }
    // A 4 x 3 bitmap of one colour saved as a native picture; its path.
    std::string nativePicture(const std::string &name, uint8_t b, uint8_t g, uint8_t r, bool overlay = false)
    {
        BYTES rows;
        // Twelve pixels of three bytes, blue first. A row of 4 pixels takes 12 bytes, already a
        // multiple of four, so the bitmap rows need no padding.
        for (int i = 0; i < 12; ++i)
            rows.insert(rows.end(), {b, g, r});
        const std::string bmp = writeBytes(dir, "pictures/" + name + ".bmp", windowsBitmap(4, 3, 24, {}, rows));
        PICTURE *made = nullptr;
        theFileSelect().openPicture(bmp.c_str(), &made, FORMAT_BMP);
        EXPECT_NE(made, nullptr);
        // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a
        // value, so the null case leaves by hand.
        if (made == nullptr)
            return {};
        // An opened picture may still have its file unread; it is read now, so that the save below
        // has the content to write.
        if (made->isDeferred())
            made->readDeferredFile();
        const std::string native = dir.path("pictures/" + name + ".tsy");
        // Set before the save, so that the flag is in the file the dialog reads later.
        if (overlay)
            made->setOverlay(TRUE);
        TY_PATH where(native.c_str());
        made->saveAs(&where, TRUE);
        made->close(FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return native;
    }
    // The library's own thumbnail of the picture file, as 0xFFRRGGBB pixels.
    std::vector<uint32_t> libraryThumbnail(const std::string &path, int *w, int *h)
    {
        // When the picture cannot be opened the result is empty and the sizes are left as they
        // were, so callers start them at 0.
        PICTURE *picture = nullptr;
        theFileSelect().openPicture(path.c_str(), &picture, FORMAT_NATIVE);
        std::vector<uint32_t> pixels;
        if (picture == nullptr)
            return pixels;
        picture->open(TRUE, TRUE);
        PIX_STORE *thumb = nullptr;
        picture->viewThumbNail(&thumb);
        uint32_t tw = 0, th = 0;
        if (thumb != nullptr)
            thumb->viewSize(&tw, &th);
        char *buffer = nullptr;
        // The box names its last column and row inclusively, hence the -1; an empty thumbnail is
        // skipped, because its corner would come out as -1.
        if (tw > 0 && th > 0)
            thumb->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, int32_t(tw) - 1, int32_t(th) - 1), &buffer, TRUE, FALSE);
        for (uint32_t i = 0; buffer != nullptr && i < tw * th; ++i) {
            const auto *p = reinterpret_cast<const uint8_t *>(buffer) + 4 * i;
            // The first of the four bytes is dropped and alpha set to full: bytes x, 5A, 3C, 1E
            // become 0xFF5A3C1E, the layout of the pane's pixels.
            pixels.push_back(0xFF000000u | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        }
        PIX_STORE::deletePixelBuffer(buffer);
        picture->close(TRUE);
        *w = int(tw);
        *h = int(th);
        return pixels;
    }
    static void select(CFileDialogWithPreview &window, const std::string &name)
    {
        auto *list = qobject_cast<QListWidget *>(itemOf(&window, IDC_FILE_LIST));
        const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
        // A failed ASSERT leaves only this helper, so the steps that called it go on with the
        // selection they had.
        ASSERT_EQ(found.size(), 1) << name;
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found[0]).center());
        process();
    }

    std::unique_ptr<SESSION> session;
    MODAL_WATCHDOG watchdog;
};

TEST_F(FileDialogPreview, ThePaneShowsTheLibrarysThumbnailOfANativePictureAndNothingForOtherFiles)
{
    const std::string native = nativePicture("shown", 30, 60, 90);
    // Sixteen zero bytes are enough: the file has to be listed and selected, not to be read as an
    // image.
    writeBytes(dir, "pictures/other.tif", BYTES(16, 0));
    std::error_code ignored;
    // A folder beside the files, to see it listed with a slash and ahead of them.
    std::filesystem::create_directories(dir.path("pictures/inner"), ignored);
    int tw = 0, th = 0;
    const std::vector<uint32_t> thumbnail = libraryThumbnail(native, &tw, &th);
    ASSERT_FALSE(thumbnail.empty());
    // Drops whatever the direct library calls may have left, so that the dialog starts without a
    // pending error.
    resetErrorState();
    struct SHOWN {
        std::string label;
        bool overlayEnabled = false;
        std::vector<uint32_t> pane;
        bool labelMatchesPane = false;
    };
    SHOWN picture, other, againPicture;
    std::vector<std::string> listed;
    int opened = 0;
    CFileDialogWithPreview dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                                  "All Files (*.*)|*.*||");
    dialog.m_ofn.lpstrInitialDir = dir.path("pictures");
    auto capture = [](CFileDialogWithPreview &window) {
        SHOWN s;
        s.label = window.GetDlgItemText(IDC_FILE_PREVIEW_LABEL);
        s.overlayEnabled = itemOf(&window, IDC_FILE_OVERLAY)->isEnabled();
        const CDIBSection *pane = window.PaneBitmap();
        // The pixels are copied, because the same pane is read again for the next file chosen.
        s.pane.assign(pane->Bits(), pane->Bits() + pane->Width() * pane->Height());
        const QImage shown = qobject_cast<QLabel *>(itemOf(&window, IDC_FILE_PREVIEW_PANE))->pixmap().toImage();
        // The sizes are compared first, so the sampled pixel is read only when both images agree
        // in extent. One pixel, column 66 of row 65, then stands for the label showing the bitmap;
        // QImage returns it as 0xAARRGGBB, like the pane.
        s.labelMatchesPane = shown.width() == pane->Width() && shown.height() == pane->Height() &&
                             shown.pixel(66, 65) == pane->Bits()[65 * pane->Width() + 66];
        return s;
    };
    whenShown<CFileDialogWithPreview>([&](CFileDialogWithPreview &window) {
        auto *list = qobject_cast<QListWidget *>(itemOf(&window, IDC_FILE_LIST));
        for (int i = 0; i < list->count(); ++i)
            listed.push_back(list->item(i)->text().toStdString());
        select(window, "shown.tsy");
        picture = capture(window);
        select(window, "other.tif");
        other = capture(window);
        // Going back to the first file shows that the pane recovers after an empty preview. The
        // picture is opened afresh for it, so the count is 2: twice for shown.tsy and not at all
        // for other.tif.
        select(window, "shown.tsy");
        againPicture = capture(window);
        opened = window.Preview().viewPicturesOpened();
        click(&window, IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), native);
    // shown.bmp is the source that nativePicture leaves beside the picture it saves.
    EXPECT_EQ(listed, (std::vector<std::string>{"inner/", "other.tif", "shown.bmp", "shown.tsy"}));

    EXPECT_EQ(picture.label, "Image Size (W:4 H:3)");
    EXPECT_FALSE(picture.overlayEnabled);
    EXPECT_TRUE(picture.labelMatchesPane);
    const int side = CFileDialogWithPreview::PANE_SIDE;
    ASSERT_EQ(picture.pane.size(), std::size_t(side * side));
    // The library's own placement gives the rectangle to cut out of the pane. Its width must equal
    // the thumbnail's, since a scaled drawing could not match pixel for pixel.
    const PREVIEW_RECT at = FileDialogWithPreview::placeImage(tw, th, PREVIEW_RECT{0, 0, side, side});
    ASSERT_EQ(at.right - at.left, tw) << "a small thumbnail is drawn unscaled";
    std::vector<uint32_t> drawn;
    // Row by row from the top, the order in which the expected pixels were collected.
    for (int y = at.top; y < at.bottom; ++y)
        for (int x = at.left; x < at.right; ++x)
            drawn.push_back(picture.pane[std::size_t(y * side + x)]);
    EXPECT_EQ(drawn, thumbnail);
    // Nothing else is drawn outside the thumbnail.
    EXPECT_EQ(picture.pane[0], other.pane[0]);

    EXPECT_EQ(other.label, "No Preview...");
    EXPECT_TRUE(other.overlayEnabled);
    // An empty pane is one colour throughout; the colour itself is not prescribed.
    EXPECT_TRUE(std::all_of(other.pane.begin(), other.pane.end(), [&](uint32_t p) { return p == other.pane[0]; }));
    EXPECT_EQ(againPicture.pane, picture.pane);
    EXPECT_EQ(opened, 2);
}

// A native picture's overlay flag shows in the box, which the user cannot
// change for it.
TEST_F(FileDialogPreview, ThePicturesOverlayFlagShowsCheckedAndDisabled)
{
    nativePicture("overlay", 1, 2, 3, true);
    nativePicture("plain", 4, 5, 6, false);
    struct SEEN {
        bool checked, enabled;
    };
    std::vector<SEEN> seen;
    CFileDialogWithPreview dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Pictures (*.tsy)|*.tsy||");
    dialog.m_ofn.lpstrInitialDir = dir.path("pictures");
    whenShown<CFileDialogWithPreview>([&](CFileDialogWithPreview &window) {
        // The checked picture comes first, so the second selection also shows that the box is
        // cleared and does not keep the earlier state.
        for (const char *name : {"overlay.tsy", "plain.tsy"}) {
            select(window, name);
            auto *box = qobject_cast<QAbstractButton *>(itemOf(&window, IDC_FILE_OVERLAY));
            seen.push_back({box->isChecked(), box->isEnabled()});
        }
        click(&window, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].checked);
    EXPECT_FALSE(seen[0].enabled);
    EXPECT_FALSE(seen[1].checked);
    EXPECT_FALSE(seen[1].enabled);
}

// A file that is no picture, or a picture file cut short, shows nothing;
// a failure to read it is told once in a message box and the dialog goes
// on.
TEST_F(FileDialogPreview, ADamagedPictureFileShowsNothing)
{
    const std::string whole = nativePicture("whole", 1, 2, 3);
    const BYTES bytes = readBytes(whole);
    // Ensures that the half kept for the cut file is at least 100 bytes, a true beginning of a
    // picture and not a mere stub.
    ASSERT_GT(bytes.size(), 200u);
    struct CASE {
        const char *name;
        BYTES content;
    } cases[] = {
        {"garbage.tsy", BYTES(64, 0x5A)},
        {"cut.tsy", BYTES(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2))},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir, std::string("pictures/") + c.name, c.content);
        // Also empties the list of questions asked, so the boxes counted below belong to this case
        // alone.
        AfxScriptReset();
        std::string label;
        bool paneEmpty = false;
        CFileDialogWithPreview dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Pictures (*.tsy)|*.tsy||");
        dialog.m_ofn.lpstrInitialDir = dir.path("pictures");
        whenShown<CFileDialogWithPreview>([&](CFileDialogWithPreview &window) {
            select(window, c.name);
            label = window.GetDlgItemText(IDC_FILE_PREVIEW_LABEL);
            const CDIBSection *pane = window.PaneBitmap();
            paneEmpty = std::all_of(pane->Bits(), pane->Bits() + pane->Width() * pane->Height(),
                                    [&](uint32_t p) { return p == pane->Bits()[0]; });
            click(&window, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // The failed read must not leave an error behind for the next library call to find.
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(label, "No Preview...");
        EXPECT_TRUE(paneEmpty);
        int boxes = 0;
        // rfind with position 0 can match only at the start, so this counts the lines that begin
        // with msgbox. None or one passes; a box repeated for the same file does not.
        for (const std::string &line : AfxScriptAsked())
            boxes += line.rfind("msgbox", 0) == 0 ? 1 : 0;
        EXPECT_LE(boxes, 1);
    }
}

// No steps are registered here, as the scripted answer ends DoModal without a window to drive. A
// path comes back unchanged with IDOK, although the case never creates that file, while "cancel"
// and a missing answer both end as IDCANCEL.
TEST_F(FileDialogPreview, TheScriptedHookAnswersAsThePlainFileDialog)
{
    struct CASE {
        const char *answer;
        INT_PTR result;
        const char *path;
    } cases[] = {{"/tmp/x/picture.tsy", IDOK, "/tmp/x/picture.tsy"}, {"cancel", IDCANCEL, ""}, {nullptr, IDCANCEL, ""}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.answer != nullptr ? c.answer : "no answer");
        AfxScriptReset();
        if (c.answer != nullptr)
            AfxScriptAnswer("file", c.answer);
        CFileDialogWithPreview dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "All Files (*.*)|*.*||");
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(dialog.GetPathName(), c.path);
        // Must be fatal, because back() on an empty list is undefined.
        ASSERT_FALSE(AfxScriptAsked().empty());
        EXPECT_EQ(AfxScriptAsked().back().rfind("file open", 0), 0u);
    }
}

} // namespace

}  // namespace panels_test
