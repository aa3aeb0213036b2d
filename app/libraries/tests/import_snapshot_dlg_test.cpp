// The Animation Library page on a real arts sheet: the file list, the
// keyframe strip, Select All and the recycle bin, the import with its
// speed-up zoom, size mode and a file gone from under the page.
#include "app/libraries/tests/libraries_fixture.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/libraries/import_snapshot_dlg.h"
#include "app/libraries/library_frame.h"
#include "text/textinfo_list.h"
#include "editor/display/canvas.h"
#include "editor/tests/idle_reporting_host.h"
#include "foundation/error_slots.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "transforms/layout_op.h"

#include <QComboBox>
#include <QTimer>

#include <fstream>

namespace libraries_test {
namespace {

class AnimationLibraryPage : public LibraryFixture {
protected:
    void TearDown() override
    {
        if (sheet != nullptr && sheet->IsWindow())
            sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        LibraryFixture::TearDown();
    }
    void open()
    {
        page = std::make_unique<CImportSnapshotDlg>();
        sheet = std::make_unique<CArtsSheet>();
        sheet->AddPage(page.get());
        ASSERT_TRUE(sheet->Create(nullptr));
        ASSERT_TRUE(sheet->SetActivePage(page.get()));
        process();
        ASSERT_TRUE(page->IsWindow());
    }
    std::vector<std::string> files()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < page->GetFileCombo().GetCount(); ++i) {
            std::string text;
            page->GetFileCombo().GetLBText(i, text);
            entries.push_back(text);
        }
        return entries;
    }
    std::vector<std::string> keyframes()
    {
        std::vector<std::string> names;
        for (int i = 0; i < page->GetStrip().GetCount(); ++i)
            names.push_back(page->GetStrip().GetItem(i)->GetName());
        return names;
    }
    void chooseFile(int index)
    {
        auto *combo = static_cast<QComboBox *>(itemOf(page.get(), IDC_ANIMATION_FILES));
        combo->setCurrentIndex(index);
        combo->activated(index);
        process();
    }
    int32_t zoomLevel() { return editor->viewCanvas()->viewZoomLevel(); }

    std::unique_ptr<CImportSnapshotDlg> page;
    std::unique_ptr<CArtsSheet> sheet;
};

// x.pal and y.TSY are listed, sorted; z.tif is not.  A file with keyframes
// shows them and enables Import and Size; one without leaves both off.
TEST_F(AnimationLibraryPage, ListsTheAnimationFilesAndTheirKeyframes)
{
    makeCurrentPicture(400, 300);
    makeAnimation(animationFolder() + "y.TSY", {});
    makeAnimation(animationFolder() + "x.pal", {"one", "two"});
    std::ofstream(animationFolder() + "z.tif") << "not an animation";
    open();
    EXPECT_EQ(files(), (std::vector<std::string>{"x.pal", "y.TSY"}));
    EXPECT_EQ(keyframes(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(isEnabled(page.get(), IDC_ANIMATION_IMPORT));
    EXPECT_TRUE(isEnabled(page.get(), IDC_ANIMATION_SIZE));
    EXPECT_FALSE(page->GetDlgItem(IDC_ANIMATION_TRASH)->IsWindowVisible());
    chooseFile(1);
    EXPECT_TRUE(keyframes().empty());
    EXPECT_FALSE(isEnabled(page.get(), IDC_ANIMATION_IMPORT));
    EXPECT_FALSE(isEnabled(page.get(), IDC_ANIMATION_SIZE));
    EXPECT_EQ(asked("msgbox"), 0u);
}

// The keyframe strip fills while the page is made, before the sheet is on
// screen: once the sheet shows, the strip shows with it, not a blank strip.
TEST_F(AnimationLibraryPage, TheStripShowsWithTheSheetItWasFilledBefore)
{
    makeCurrentPicture(400, 300);
    makeAnimation(animationFolder() + "x.pal", {"one", "two"});
    open();
    sheet->ShowWindow(SW_SHOW);
    process();
    ASSERT_EQ(keyframes(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(page->GetStrip().IsWindowVisible());
}

// The import zooms a large picture out one level per 128 pixels of its
// longer side and back afterwards; a picture under 128 pixels keeps its
// zoom.
TEST(AnimationImportZoom, OneLevelOutPer128PixelsOfTheLongerSide)
{
    const struct {
        BBOX box;
        int32_t level;
    } cases[] = {{BBOX(0, 0, 999, 599), -7}, {BBOX(0, 0, 126, 126), 0}, {BBOX(0, 0, 127, 99), -1},
                 {BBOX(0, 0, 99, 1279), -10}, {BBOX(), 0}};
    for (const auto &c : cases)
        EXPECT_EQ(CImportSnapshotDlg::SpeedUpZoomLevel(c.box), c.level) << c.box.right << "x" << c.box.bottom;
}

TEST_F(AnimationLibraryPage, ImportRunsZoomedOutAndZoomsBack)
{
    const struct {
        int32_t width, height;
        int32_t during;
    } cases[] = {{1000, 600, -7}, {127, 127, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width));
        makeAnimation(animationFolder() + "x.pal", {"one", "two"});
        PICTURE *current = makeCurrentPictureInWindow(c.width, c.height, 300, 200);
        editor->zoomTo(c.during == 0 ? 0 : -2);
        const int32_t before = zoomLevel();
        open();
        click(page.get(), IDC_ANIMATION_SELECT_ALL);
        EXPECT_TRUE(page->GetDlgItem(IDC_ANIMATION_TRASH)->IsWindowVisible());
        click(page.get(), IDC_ANIMATION_IMPORT);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(page->GetLastImportZoom(), c.during == 0 ? before : c.during);
        EXPECT_EQ(zoomLevel(), before);
        std::vector<std::string> names;
        PICTURE::viewSnapshotRange(current, nullptr, nullptr, &names);
        EXPECT_EQ(names.size(), 2u) << "the keyframes became the picture's own";
        sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
        deleteFile(dir.path("current.tsy").c_str());
        deleteFile((animationFolder() + "x.pal").c_str());
    }
}

// Size puts the frame up over the animation's picture size; Escape (the
// view's call) leaves it.
TEST_F(AnimationLibraryPage, SizeModeFitsTheFrameToTheAnimation)
{
    makeCurrentPicture(400, 300);
    makeAnimation(animationFolder() + "x.pal", {"one", "two"}, 200, 100);
    open();
    click(page.get(), IDC_ANIMATION_SIZE);
    ASSERT_TRUE(page->IsInSizeMode());
    EXPECT_EQ(page->GetDlgItemText(IDC_ANIMATION_SIZE), "Cancel");
    const FLOAT_BBOX frame = page->GetLayoutOp()->viewFrameBBox();
    EXPECT_FLOAT_EQ(frame.left, 100.0f);
    EXPECT_FLOAT_EQ(frame.top, 100.0f);
    EXPECT_FLOAT_EQ(frame.right, 300.0f);
    EXPECT_FALSE(isEnabled(page.get(), IDC_ANIMATION_FILES));
    page->OnSizePreview();
    EXPECT_FALSE(page->IsInSizeMode());
    EXPECT_EQ(page->GetDlgItemText(IDC_ANIMATION_SIZE), "Size");
    EXPECT_TRUE(isEnabled(page.get(), IDC_ANIMATION_FILES));
}

// Any keyframe dropped on the bin deletes the whole file.
TEST_F(AnimationLibraryPage, TheRecycleBinDeletesTheWholeFile)
{
    makeCurrentPicture(400, 300);
    makeAnimation(animationFolder() + "x.pal", {"one", "two"});
    makeAnimation(animationFolder() + "y.pal", {"three", "four"});
    open();
    click(page.get(), IDC_ANIMATION_SELECT_ALL);
    CWnd *bin = page->GetDlgItem(IDC_ANIMATION_TRASH);
    const CRect r = page->GetStrip().SlotRect(1);
    const CPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    QTimer::singleShot(0, [&]() {
        mouseOn(bin, QEvent::MouseMove, {5, 5});
        mouseOn(bin, QEvent::MouseButtonRelease, {5, 5});
    });
    mouseOn(&page->GetStrip(), QEvent::MouseButtonPress, at);
    mouseOn(&page->GetStrip(), QEvent::MouseMove, {at.x + 20, at.y});
    process();
    EXPECT_EQ(pathKind((animationFolder() + "x.pal").c_str()), PATH_NONE);
    EXPECT_EQ(files(), (std::vector<std::string>{"y.pal"}));
    EXPECT_EQ(keyframes(), (std::vector<std::string>{"three", "four"}));
}

// The texts go to the import only when the Replace Text dialog made a
// replacement: records it changed while reporting none stay out.
class MARKING_REPLACER : public LIBRARY_TEXT_REPLACER {
public:
    INT_PTR replaceTexts(TEXTINFO_LIST *list, BOOL *replaced) override
    {
        TEXT_INFO *record = list->viewRecord(0);
        TEXT_INFO *changed = nullptr;
        TEXTINFO_LIST::createATextInfo(record->lensId, record->faceName, record->style, record->size, record->angle,
                                       record->alignment, record->letterSpacing, record->lineSpacing,
                                       record->fitToFrame, record->antiAlias, record->vertical, 1, "Bye", &changed);
        list->replaceRecord(0, changed);
        *replaced = report;
        return IDOK;
    }
    BOOL report = FALSE;
};

TEST_F(AnimationLibraryPage, TextsGoToTheImportOnlyWhenAReplacementWasMade)
{
    const struct {
        BOOL replaced;
        const char *text;
    } cases[] = {{FALSE, "Hello"}, {TRUE, "Bye"}};
    makeTextAnimation(animationFolder() + "words.pal", "Hello");
    MARKING_REPLACER replacer;
    LIBRARY_TEXT_REPLACER *previous = LIBRARY_TEXT_REPLACER::install(&replacer);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        replacer.report = c.replaced;
        makeCurrentPicture(400, 300);
        open();
        ASSERT_EQ(keyframes(), (std::vector<std::string>{"words"}));
        click(page.get(), IDC_ANIMATION_SELECT_ALL);
        click(page.get(), IDC_ANIMATION_IMPORT);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(lensTexts(), (std::vector<std::string>{c.text}));
        sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
        deleteFile(dir.path("current.tsy").c_str());
    }
    LIBRARY_TEXT_REPLACER::install(previous);
}

// A damaged animation file, listed as the page opens: the page says once
// that it cannot be read, a read error is shown once (the idle work run by
// its box finds nothing left to show), the keyframes before the damage may
// stay, and the next file lists as ever.
TEST_F(AnimationLibraryPage, ADamagedFileIsReportedOnceAndTheNextStillLists)
{
    struct CASE {
        const char *name;
        bool thumbnail;  // the damage is in a keyframe's thumbnail, else a torn write
        size_t errorBoxes;
    } const cases[] = {
        {"a torn write", false, 1},
        {"a bad byte in a thumbnail", true, 0},
    };
    makeCurrentPicture(400, 300);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = animationFolder() + "a.pal";
        makeAnimation(damaged, {"one", "two"});
        if (c.thumbnail)
            ASSERT_TRUE(damageThumbnailTable(damaged));
        else
            cutToHalf(damaged);
        makeAnimation(animationFolder() + "b.pal", {"three", "four"});
        AfxScriptReset();
        AfxScriptAnswer("msgbox", "ok");
        AfxScriptAnswer("msgbox", "ok");
        IDLE_REPORTING_HOST idle;
        MESSAGE_HOST *previous = currentMessageHost();
        installMessageHost(&idle);
        open();
        installMessageHost(previous);
        EXPECT_EQ(asked("Newer Library can not be read"), 1u);
        EXPECT_EQ(idle.shown.size(), c.errorBoxes);
        EXPECT_FALSE(errorPending());
        EXPECT_FALSE(isEnabled(page.get(), IDC_ANIMATION_IMPORT));
        chooseFile(1);
        EXPECT_EQ(keyframes(), (std::vector<std::string>{"three", "four"}));
        EXPECT_TRUE(isEnabled(page.get(), IDC_ANIMATION_IMPORT));
        sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        deleteFile(damaged.c_str());
        deleteFile((animationFolder() + "b.pal").c_str());
    }
}

// A file gone from under the page: the message, the entry removed and the
// strip refilled from the next file.
TEST_F(AnimationLibraryPage, AFileGoneFromUnderThePageIsDropped)
{
    makeCurrentPicture(400, 300);
    makeAnimation(animationFolder() + "x.pal", {"one", "two"});
    makeAnimation(animationFolder() + "y.pal", {"three", "four"});
    open();
    deleteFile((animationFolder() + "x.pal").c_str());
    AfxScriptAnswer("msgbox", "ok");
    click(page.get(), IDC_ANIMATION_SIZE);
    EXPECT_EQ(asked("cannot find the file"), 1u);
    EXPECT_FALSE(page->IsInSizeMode());
    EXPECT_EQ(files(), (std::vector<std::string>{"y.pal"}));
    EXPECT_EQ(keyframes(), (std::vector<std::string>{"three", "four"}));
}

} // namespace
} // namespace libraries_test
