// The Lens Library page on a real arts sheet: the folder combo and the
// strip, libraries that cannot be read, Apply placed automatically or by
// hand, size mode, Extract, the recycle bin and Browse.
#include "app/libraries/tests/libraries_fixture.h"

#include "app/afx/afx_common_dlg.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/libraries/lens_library_page.h"
#include "app/libraries/library_frame.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "platform/file_system.h"
#include "text/textinfo_list.h"
#include "transforms/layout_op.h"

#include <QComboBox>
#include <QTimer>

#include <fstream>

namespace libraries_test {
namespace {

class LensLibraryPage : public LibraryFixture {
protected:
    void TearDown() override
    {
        if (sheet != nullptr && sheet->IsWindow())
            sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        LibraryFixture::TearDown();
    }
    // The page on its sheet, made and filled.
    void open()
    {
        page = std::make_unique<CLensLibraryPage>();
        sheet = std::make_unique<CArtsSheet>();
        sheet->AddPage(page.get());
        ASSERT_TRUE(sheet->Create(nullptr));
        ASSERT_TRUE(sheet->SetActivePage(page.get()));
        process();
        ASSERT_TRUE(page->IsWindow());
    }
    std::vector<std::string> captions()
    {
        std::vector<std::string> names;
        for (int i = 0; i < page->GetStrip().GetCount(); ++i)
            names.push_back(page->GetStrip().GetItem(i)->GetName());
        return names;
    }
    std::vector<std::string> folders()
    {
        std::vector<std::string> entries;
        for (int i = 0; i < page->GetFolderCombo().GetCount(); ++i) {
            std::string text;
            page->GetFolderCombo().GetLBText(i, text);
            entries.push_back(text);
        }
        return entries;
    }
    // A click on the strip's slot, as the user selects a library.
    void selectSlot(int slot)
    {
        const CRect r = page->GetStrip().SlotRect(slot);
        const CPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        mouseOn(&page->GetStrip(), QEvent::MouseButtonPress, at);
        mouseOn(&page->GetStrip(), QEvent::MouseButtonRelease, at);
        process();
    }
    // The folder combo's entry chosen through its widget.
    void chooseFolder(int index)
    {
        auto *combo = static_cast<QComboBox *>(itemOf(page.get(), IDC_LIBRARY_FOLDER_LIST));
        combo->setCurrentIndex(index);
        combo->activated(index);
        process();
    }
    std::string buttonText(UINT id) { return page->GetDlgItemText(int(id)); }

    std::unique_ptr<CLensLibraryPage> page;
    std::unique_ptr<CArtsSheet> sheet;
};

// "[.]" lists the folder itself, a sub-folder entry that folder; names are
// matched on the text after the last "." ignoring case and shown up to it;
// a library without a thumbnail is not listed.  The strip is filled as
// the page is made, before the sheet shows, and shows with it.
TEST_F(LensLibraryPage, ListsTheLibrariesOfTheChosenFolder)
{
    makeCurrentPicture(400, 300);
    makeLibrary(libraryFolder() + "a.b.OPL", {BBOX(10, 10, 40, 30)});
    makeLibrary(libraryFolder() + "x.opl", {BBOX(0, 0, 20, 20)});
    makeLibrary(libraryFolder() + "empty.opl", {});
    std::ofstream(libraryFolder() + "notes.txt") << "not a library";
    createFolder((libraryFolder() + "sub").c_str());
    makeLibrary(libraryFolder() + "sub/w.Opl", {BBOX(5, 5, 9, 9)});
    open();
    EXPECT_EQ(page->GetDlgItemText(IDC_LIBRARY_FOLDER_TEXT), libraryFolder());
    EXPECT_EQ(folders(), (std::vector<std::string>{"[.]", "[sub]"}));
    EXPECT_EQ(captions(), (std::vector<std::string>{"a.b", "x"}));
    // Filled while the sheet was still hidden, the strip shows with it.
    sheet->ShowWindow(SW_SHOW);
    process();
    EXPECT_TRUE(page->GetStrip().IsWindowVisible());
    EXPECT_FALSE(isEnabled(page.get(), IDC_LIBRARY_SIZE)) << "until a library with a picture box is chosen";
    chooseFolder(1);
    EXPECT_EQ(page->GetFolderPath(), libraryFolder() + "sub/");
    EXPECT_EQ(captions(), (std::vector<std::string>{"w"}));
    chooseFolder(0);
    EXPECT_EQ(captions(), (std::vector<std::string>{"a.b", "x"}));
    selectSlot(1);
    EXPECT_TRUE(page->HasPictureBox());
    EXPECT_TRUE(isEnabled(page.get(), IDC_LIBRARY_SIZE));
}

// A library that cannot be read is passed over with one message naming it;
// the others are listed.  A thumbnail whose pixels cannot be read shows its
// own failure first.
TEST_F(LensLibraryPage, AnUnreadableLibraryIsPassedOverWithOneMessageNamingIt)
{
    struct CASE {
        const char *name;
        bool thumbnail;  // a library with one bad byte in its thumbnail, else no library at all
        size_t boxes;
    } const cases[] = {
        {"no operation list", false, 1},
        {"a bad byte in its thumbnail", true, 2},
    };
    makeCurrentPicture(400, 300);
    makeLibrary(libraryFolder() + "a.opl", {BBOX(10, 10, 40, 30)});
    makeLibrary(libraryFolder() + "c.opl", {BBOX(0, 0, 20, 20)});
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string broken = libraryFolder() + "broken.opl";
        if (c.thumbnail) {
            makeLibrary(broken, {BBOX(5, 5, 30, 30)});
            ASSERT_TRUE(damageThumbnailTable(broken));
        } else {
            std::ofstream(broken) << "these bytes are no operation list at all, not even close";
        }
        AfxScriptReset();
        AfxScriptAnswer("msgbox", "ok");
        AfxScriptAnswer("msgbox", "ok");
        open();
        EXPECT_EQ(captions(), (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(asked("broken.opl"), 1u);
        EXPECT_EQ(asked("Newer Library can not be read"), 1u);
        EXPECT_EQ(asked("msgbox"), c.boxes);
        EXPECT_FALSE(errorPending());
        sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        deleteFile(broken.c_str());
    }
}

// Apply without a frame: a library inside the picture lands unscaled at
// (0, 0); a larger one is reduced with its proportions and centred.
TEST_F(LensLibraryPage, ApplyPlacesTheLibraryAutomatically)
{
    makeCurrentPicture(400, 300);
    makeLibrary(libraryFolder() + "inside.opl", {BBOX(20, 10, 109, 69)});
    makeLibrary(libraryFolder() + "large.opl", {BBOX(0, 0, 799, 399)}, 800, 400);
    open();
    ASSERT_EQ(captions(), (std::vector<std::string>{"inside", "large"}));
    selectSlot(0);
    click(page.get(), IDC_LIBRARY_APPLY);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::vector<FLOAT_BBOX> boxes = lensBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].left, 10.0f);
    EXPECT_FLOAT_EQ(boxes[0].top, 20.0f);
    EXPECT_FLOAT_EQ(boxes[0].right, 109.0f);
    EXPECT_FLOAT_EQ(boxes[0].bottom, 69.0f);

    selectSlot(1);
    click(page.get(), IDC_LIBRARY_APPLY);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    boxes = lensBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // 800 x 400 on 400 x 300: half size, 400 x 200 centred from (0, 50).
    EXPECT_NEAR(boxes[1].left, 0.0f, 1.0f);
    EXPECT_NEAR(boxes[1].top, 50.0f, 1.0f);
    EXPECT_NEAR(boxes[1].right, 400.0f, 1.0f);
    EXPECT_NEAR(boxes[1].bottom, 250.0f, 1.0f);
}

// Size puts the layout frame up as the current tool and says Cancel;
// Escape from the view (OnSizePreview) leaves it; Apply from the frame
// leaves it and places the library where the frame is.
TEST_F(LensLibraryPage, SizeModeShowsTheFrameAndEscapeLeavesIt)
{
    makeCurrentPicture(400, 300);
    makeLibrary(libraryFolder() + "inside.opl", {BBOX(20, 10, 109, 69)});
    open();
    selectSlot(0);
    TOOL_SWITCHER *switcher = TOOL_SWITCHER::current();
    click(page.get(), IDC_LIBRARY_SIZE);
    ASSERT_TRUE(page->IsInSizeMode());
    EXPECT_EQ(buttonText(IDC_LIBRARY_SIZE), "Cancel");
    EXPECT_TRUE(page->GetLayoutOp()->isFrameShown());
    if (switcher != nullptr) {
        EXPECT_EQ(switcher->viewCurrentOp(), page->GetLayoutOp());
    }
    for (UINT id : {IDC_LIBRARY_FOLDER_LIST, IDC_LIBRARY_BROWSE, IDC_LIBRARY_APPLY, IDC_LIBRARY_EXTRACT})
        EXPECT_FALSE(isEnabled(page.get(), id)) << id;
    EXPECT_FALSE(page->GetStrip().IsWindowEnabled());
    // The frame is the library's box, centred: 100 x 50 on 400 x 300.
    const FLOAT_BBOX frame = page->GetLayoutOp()->viewFrameBBox();
    EXPECT_FLOAT_EQ(frame.left, 150.0f);
    EXPECT_FLOAT_EQ(frame.top, 125.0f);

    page->OnSizePreview();
    EXPECT_FALSE(page->IsInSizeMode());
    EXPECT_EQ(buttonText(IDC_LIBRARY_SIZE), "Size");
    EXPECT_TRUE(isEnabled(page.get(), IDC_LIBRARY_APPLY));

    click(page.get(), IDC_LIBRARY_SIZE);
    ASSERT_TRUE(page->IsInSizeMode());
    page->OnApply();
    EXPECT_FALSE(page->IsInSizeMode());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const std::vector<FLOAT_BBOX> boxes = lensBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].left, 150.0f, 0.01f);
    EXPECT_NEAR(boxes[0].top, 125.0f, 0.01f);
}

// A hand-placed frame of exactly the default size and place leaves the
// source records alone; any other size or place moves them.
TEST(LensLibraryPlacement, OnlyAFrameAwayFromTheDefaultMovesTheSources)
{
    const FLOAT_BBOX source(10, 20, 120, 70);
    const struct {
        const char *what;
        float dsx, dsy;
        FLOAT_POINT dof;
        float sx, sy;
        FLOAT_POINT of;
        bool differs;
    } cases[] = {
        {"default frame, unscaled", 0, 0, {20, 10}, 1, 1, {20, 10}, false},
        {"default frame, reduced", 0.5f, 0.5f, {0, 50}, 0.5f, 0.5f, {0, 50}, false},
        {"moved", 0, 0, {20, 10}, 1, 1, {21, 10}, true},
        {"resized", 0.5f, 0.5f, {0, 50}, 0.6f, 0.5f, {0, 50}, true},
    };
    for (const auto &c : cases) {
        FLOAT_BBOX a, b;
        EXPECT_EQ(library_files::handPlacementDiffers(source, c.dsx, c.dsy, c.dof, c.sx, c.sy, c.of, &a, &b),
                  c.differs)
            << c.what;
    }
}

// Extract into the listed folder adds the library to the strip; into
// another folder, the combo turns to that folder's entry.
TEST_F(LensLibraryPage, ExtractAddsTheLibraryOrTurnsToItsFolder)
{
    PICTURE *current = makeCurrentPicture(400, 300);
    (void)current;
    makeLibrary(libraryFolder() + "a.opl", {BBOX(10, 10, 40, 30)});
    createFolder((libraryFolder() + "Sub").c_str());
    open();
    // The picture gets a lens of its own to extract.
    selectSlot(0);
    click(page.get(), IDC_LIBRARY_APPLY);
    page->EnableControls(TRUE);
    ASSERT_TRUE(isEnabled(page.get(), IDC_LIBRARY_EXTRACT));

    AfxScriptAnswer("file", (libraryFolder() + "mine.opl").c_str());
    click(page.get(), IDC_LIBRARY_EXTRACT);
    EXPECT_EQ(captions(), (std::vector<std::string>{"a", "mine"}));
    EXPECT_EQ(pathKind((libraryFolder() + "mine.opl").c_str()), PATH_PLAIN_FILE);

    AfxScriptAnswer("file", (libraryFolder() + "Sub/other.opl").c_str());
    click(page.get(), IDC_LIBRARY_EXTRACT);
    std::string entry;
    page->GetFolderCombo().GetLBText(page->GetFolderCombo().GetCurSel(), entry);
    EXPECT_EQ(entry, "[Sub]");
    EXPECT_EQ(captions(), (std::vector<std::string>{"other"}));
}

// An extract that makes no library (its list gives no thumbnail) over a
// library of that name leaves that library as it was, with message 4215.
TEST_F(LensLibraryPage, AnEmptyExtractOverALibraryLeavesItAsItWas)
{
    makeCurrentPicture(400, 300);
    const std::string kept = libraryFolder() + "kept.opl";
    makeLibrary(kept, {BBOX(10, 10, 40, 30)});
    uint64_t before = 0, after = 0;
    ASSERT_TRUE(pathSize(kept.c_str(), &before));
    open();
    AfxScriptAnswer("file", kept.c_str());
    AfxScriptAnswer("dialog", "ok");
    page->OnExtract();
    EXPECT_EQ(asked("Empty operation list"), 1u);
    ASSERT_EQ(pathKind(kept.c_str()), PATH_PLAIN_FILE) << "the library it would have replaced";
    ASSERT_TRUE(pathSize(kept.c_str(), &after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(captions(), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(library_files::filesWithExtension(libraryFolder(), {"new"}).size(), 0u) << "nothing left beside it";
}

// A thumbnail dropped on the recycle bin deletes its library at once; a
// neighbour is selected, and the last one leaves nothing selected.
TEST_F(LensLibraryPage, TheRecycleBinDeletesTheDroppedLibrary)
{
    makeCurrentPicture(400, 300);
    makeLibrary(libraryFolder() + "a.opl", {BBOX(10, 10, 40, 30)});
    makeLibrary(libraryFolder() + "b.opl", {BBOX(0, 0, 20, 20)});
    open();
    CWnd *bin = page->GetDlgItem(IDC_LIBRARY_TRASH);
    ASSERT_NE(bin, nullptr);
    const auto dropSlot = [&](int slot) {
        const CRect r = page->GetStrip().SlotRect(slot);
        const CPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        QTimer::singleShot(0, [&]() {
            mouseOn(bin, QEvent::MouseMove, {5, 5});
            mouseOn(bin, QEvent::MouseButtonRelease, {5, 5});
        });
        mouseOn(&page->GetStrip(), QEvent::MouseButtonPress, at);
        mouseOn(&page->GetStrip(), QEvent::MouseMove, {at.x + 20, at.y});
        process();
    };
    dropSlot(1);
    EXPECT_EQ(pathKind((libraryFolder() + "b.opl").c_str()), PATH_NONE);
    EXPECT_EQ(captions(), (std::vector<std::string>{"a"}));
    ASSERT_NE(page->GetStrip().GetSelectedItem(1), nullptr);
    EXPECT_EQ(page->GetStrip().GetSelectedItem(1)->GetName(), "a");
    dropSlot(0);
    EXPECT_EQ(pathKind((libraryFolder() + "a.opl").c_str()), PATH_NONE);
    EXPECT_EQ(page->GetStrip().GetCount(), 0);
    EXPECT_EQ(page->GetStrip().GetSelectedItem(1), nullptr);
}

// A library gone from the folder when it is applied: message 4114, the
// strip refilled and its neighbour selected, and Apply goes on with it.
TEST_F(LensLibraryPage, ALibraryGoneFromTheFolderRefreshesTheStrip)
{
    makeCurrentPicture(400, 300);
    makeLibrary(libraryFolder() + "a.opl", {BBOX(10, 10, 40, 30)});
    makeLibrary(libraryFolder() + "b.opl", {BBOX(0, 0, 20, 20)});
    open();
    selectSlot(1);
    deleteFile((libraryFolder() + "b.opl").c_str());
    AfxScriptAnswer("dialog", "ok");
    click(page.get(), IDC_LIBRARY_APPLY);
    EXPECT_EQ(asked("does not exist in the current Lens Library folder"), 1u);
    EXPECT_EQ(captions(), (std::vector<std::string>{"a"}));
    ASSERT_NE(page->GetStrip().GetSelectedItem(1), nullptr);
    EXPECT_EQ(page->GetStrip().GetSelectedItem(1)->GetName(), "a");
    EXPECT_EQ(lensBoxes().size(), 1u) << "the neighbour's one lens";
}

// The Replace Text dialog over a library's texts: Cancel applies nothing,
// OK with a replacement brings the new text in.
class SCRIPTED_REPLACER : public LIBRARY_TEXT_REPLACER {
public:
    INT_PTR replaceTexts(TEXTINFO_LIST *list, BOOL *replaced) override
    {
        ++runs;
        seen = list->viewCount();
        if (answer == IDOK && !newText.empty()) {
            TEXT_INFO *record = list->viewRecord(0);
            TEXT_INFO *changed = nullptr;
            TEXTINFO_LIST::createATextInfo(record->lensId, record->faceName, record->style, record->size,
                                           record->angle, record->alignment, record->letterSpacing,
                                           record->lineSpacing, record->fitToFrame, record->antiAlias,
                                           record->vertical, 1, newText.c_str(), &changed);
            list->replaceRecord(0, changed);
            *replaced = TRUE;
        }
        return answer;
    }
    INT_PTR answer = IDOK;
    std::string newText;
    int runs = 0;
    uint32_t seen = 0;
};

TEST_F(LensLibraryPage, TheReplaceTextDialogComesFirstAndItsCancelAppliesNothing)
{
    makeCurrentPicture(400, 300);
    makeTextLibrary(libraryFolder() + "words.opl", "Hello");
    SCRIPTED_REPLACER replacer;
    LIBRARY_TEXT_REPLACER *previous = LIBRARY_TEXT_REPLACER::install(&replacer);
    open();
    selectSlot(0);
    replacer.answer = IDCANCEL;
    click(page.get(), IDC_LIBRARY_APPLY);
    EXPECT_EQ(replacer.runs, 1);
    EXPECT_EQ(replacer.seen, 1u);
    EXPECT_TRUE(lensBoxes().empty());
    replacer.answer = IDOK;
    replacer.newText = "Bye";
    click(page.get(), IDC_LIBRARY_APPLY);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensBoxes().size(), 1u);
    EXPECT_EQ(lensTexts(), (std::vector<std::string>{"Bye"}));
    LIBRARY_TEXT_REPLACER::install(previous);
}

// Browse makes the chosen folder the library folder, the session's too.
TEST_F(LensLibraryPage, BrowseTakesAnotherFolder)
{
    makeCurrentPicture(400, 300);
    const std::string other = dir.path("other/");
    createFolder(other.c_str());
    makeLibrary(other + "far.opl", {BBOX(1, 1, 9, 9)});
    open();
    EXPECT_TRUE(captions().empty());
    AfxScriptAnswer("folder", other.c_str());
    click(page.get(), IDC_LIBRARY_BROWSE);
    EXPECT_EQ(page->GetLibraryFolder(), other);
    EXPECT_EQ(session->viewFolder(SESSION::LENS_LIB_DIR), other);
    EXPECT_EQ(captions(), (std::vector<std::string>{"far"}));
    AfxScriptAnswer("folder", "cancel");
    click(page.get(), IDC_LIBRARY_BROWSE);
    EXPECT_EQ(page->GetLibraryFolder(), other);
}

} // namespace
} // namespace libraries_test
