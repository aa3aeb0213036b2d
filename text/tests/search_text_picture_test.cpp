// Finding and replacing texts in a picture's text lenses, in its key
// frames, and the text lists of its versions applied back to its lenses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/tests/picture_fixtures.h"
#include "geometry/tests/text_font_fixture.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/objects/snapshot.h"
#include "picture/picture/graphic_select_host.h"
#include "platform/tests/dejavu_fixture.h"
#include "shapesets/poly_gc.h"
#include "text/search_src_op.h"
#include "text/search_string.h"
#include "text/search_text_op.h"
#include "text/tests/text_lens_builder.h"
#include "text/text_op.h"
#include "text/textinfo_list.h"

namespace {

using SELECTION_ADDER = TOOL_SELECTION_ADDER;

// Each test works on a grey picture in a temporary file that SetUp makes current, with a selector
// installed and the shared search operation reset. Tests add text lenses with addText, run a
// search or replacement through op or its static calls, then read the result back from the lens
// shapes with texts(), or from the version shown with versionTexts(). The picture owns the lenses,
// so the pointers in the fixture are good only while that picture object lives.
class SearchTextPicture : public PictureEffectTest {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before a picture exists. GoogleTest still calls TearDown, which is
        // why that one tests picture for null.
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        PictureEffectTest::SetUp();
        path = std::make_unique<TY_PATH>(temp.path("texts.tsy").c_str());
        picture = greyPicture(path.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        session->setCurrentPicture(picture);
        GRAPHIC_SELECT_HOST::install(&selector);
        // The operation is one shared instance and the beep counter is static, so both carry over
        // from test to test. Without these resets a search could continue from a lens of a picture
        // already deleted, and beep counts would add up.
        op = SEARCH_TEXT_OP::instance();
        op->forgetLastFound();
        SEARCH_TEXT_OP::warningBeeps = 0;
    }
    void TearDown() override
    {
        // Null here means that SetUp skipped or that the test closed the picture itself. Otherwise
        // the error state is reset first, so that an error left by the test does not reach the
        // closing calls, and the session lets go of the picture before it is deleted.
        if (picture != nullptr) {
            resetErrorState();
            PICTURE::removeAllVersionHooks();
            session->setCurrentPicture(nullptr);
            picture->close(FALSE);
            delete picture;
        }
        // The selector is a member of this fixture and dies with it, so the installed pointer must
        // not stay behind.
        GRAPHIC_SELECT_HOST::install(nullptr);
        PictureEffectTest::TearDown();
    }
    LENS *addText(const char *text, int32_t size = 12, int32_t x = 4)
    {
        // The start's y coordinate grows with the number of lenses added so far: the first text
        // starts at 4, the second at 14, the third at 24. The texts therefore start on different
        // rows.
        LENS *lens = addTestTextLens(picture, text, LONG_POINT(x, 4 + 10 * int32_t(lenses.size())), size);
        lenses.push_back(lens);
        return lens;
    }
    static std::string textOf(LENS *lens)
    {
        POLY_GC *shape = regionTextShape(lens->viewRegion());
        return shape != nullptr && shape->viewTextString() != nullptr ? shape->viewTextString() : "<none>";
    }
    static int32_t sizeOf(LENS *lens)
    {
        const char *text = nullptr;
        const TY_FONT *font = nullptr;
        int32_t a = 0, al = 0, ls = 0, lsp = 0;
        Boolean v = FALSE;
        // Call this for text lenses only: unlike textOf, it uses the shape without testing it for
        // null. Just the font is wanted; the other variables are there to receive the remaining
        // parameters.
        regionTextShape(lens->viewRegion())->viewTextParams(&text, &font, &a, &al, &ls, &lsp, &v);
        return font->size;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (LENS *lens : lenses)
            out.push_back(textOf(lens));
        return out;
    }
    // The texts of the version shown, in walk order.
    std::vector<std::string> versionTexts()
    {
        // The null pointer makes the call create a list, which belongs to the caller and is
        // deleted below. If the pointer stays null, the result is an empty vector.
        TEXTINFO_LIST *list = nullptr;
        SEARCH_TEXT_OP::findAllStringsFromSnapshot(picture, &list);
        std::vector<std::string> out;
        for (size_t i = 0; list != nullptr && i < list->viewCount(); ++i)
            out.push_back(list->viewRecord(uint32_t(i))->viewText());
        delete list;
        return out;
    }
    // Closes the picture file and opens it again as the current picture.
    void reopen()
    {
        // The session must not keep pointing at the picture while it is closed and deleted.
        session->setCurrentPicture(nullptr);
        picture->close(FALSE);
        delete picture;
        // These lenses went away with the old picture object. After reopening, texts() is
        // therefore empty and tests have to read through versionTexts().
        lenses.clear();
        picture = new PICTURE(path.get());
        picture->open(TRUE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        session->setCurrentPicture(picture);
    }
    void selectOnly(LENS *lens)
    {
        // Clearing comes first because addLens adds to whatever is already selected.
        picture->clearSelection(FALSE);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, TRUE);
        // A failed ASSERT here leaves just this helper, not the test that called it.
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    }

    SELECTION_ADDER selector;
    // Kept for the whole test because reopen() builds the second picture object from the same
    // path.
    std::unique_ptr<TY_PATH> path;
    PICTURE *picture = nullptr;
    SEARCH_TEXT_OP *op = nullptr;
    // In order of adding, not owned. The tests rely on searches and text lists walking the lenses
    // in this same order, so an index here is also an index there.
    std::vector<LENS *> lenses;
};

using STRINGS = std::vector<std::string>;

TEST_F(SearchTextPicture, FindNextWalksForwardBackwardAndRestarts)
{
    LENS *first = addText("Hello World");
    addText("Nothing here");
    LENS *second = addText("world map");
    // The capitals show that the search ignores case by default: "WORLD" has to match both "Hello
    // World" and "world map". There is no replacement text, as this test only finds.
    SEARCH_STRING search("WORLD", nullptr);
    LENS *found = nullptr;
    // Each step goes on from the lens the previous one found, so the order of the rows matters. A
    // restart goes back to the first match, and the last row steps backward from the second match
    // to the first.
    const struct {
        Boolean forward, restart;
        LENS *expected;
    } steps[] = {
        {TRUE, FALSE, first}, {TRUE, FALSE, second}, {TRUE, FALSE, nullptr},
        {TRUE, TRUE, first},  {TRUE, FALSE, second}, {FALSE, FALSE, first},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        search.restartSearch = steps[i].restart;
        // The row that expects nothing sets up its own start: it forgets the last find and walks
        // over both matches, so the checked call below is the third and runs off the end. These
        // calls also leave found pointing at the second lens, so the null expected afterwards must
        // have been written by the failing call.
        if (steps[i].expected == nullptr)
            op->forgetLastFound(), op->findNext(search, &found, TRUE), op->findNext(search, &found, TRUE);
        Boolean got = op->findNext(search, &found, steps[i].forward);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        EXPECT_EQ(got, steps[i].expected != nullptr ? TRUE : FALSE);
        EXPECT_EQ(found, steps[i].expected);
        // A hit also changes the selection: the picture must be in lens selection mode afterwards.
        if (found != nullptr) {
            SELECTION *selection = nullptr;
            picture->viewSelection(&selection);
            EXPECT_EQ(selection->viewMode(), SELECTION_LENS);
        }
    }
    // An empty search text matches nothing, even when the search starts from the beginning.
    search.setFindStr("");
    search.restartSearch = TRUE;
    EXPECT_FALSE(op->findNext(search, &found, TRUE));

    int32_t index = 0, count = 0;
    // The position is counted from zero over all text lenses, matching or not. "world map" is the
    // third of three, so its index is 2, with "Nothing here" counted at index 1.
    op->viewTextPosition(second, &index, &count);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 3);
    const char *text = nullptr;
    LENS *lens = nullptr;
    // Takes no search string and gives the first text lens in walk order, whatever was found last.
    EXPECT_TRUE(op->findFirstText(&text, &lens));
    EXPECT_EQ(lens, first);
    EXPECT_STREQ(text, "Hello World");
}

TEST_F(SearchTextPicture, WholeTextReplacementTakesTheWholeText)
{
    addText("Price 10");
    addText("price list");
    addText("Other");
    // The cases run one after another on the same picture, so the second starts from the first
    // one's result. "Price" is contained in "Price 10" and, ignoring case, in "price list"; each
    // becomes plain "Sold", not "Sold 10". Then "Other" is the one text left for the exact search.
    const struct {
        const char *name;
        const char *find;
        Boolean matchCase, exact;
        STRINGS expected;
    } cases[] = {
        {"contains, any case", "Price", FALSE, FALSE, {"Sold", "Sold", "Other"}},
        {"exact", "Other", TRUE, TRUE, {"Sold", "Sold", "Sold"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SEARCH_STRING search(c.find, "Sold", c.matchCase, c.exact);
        // This flag belongs to the shared operation, not to the search string, so it is set before
        // each call instead of trusting what an earlier user left.
        op->allKeyFrames = FALSE;
        op->replaceText(search);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        EXPECT_EQ(texts(), c.expected);
    }
}

TEST_F(SearchTextPicture, SubstringReplacementInTheSelectionScalesBySearchPercentage)
{
    // Both texts contain "aa", but only this one is selected, so the other shows whether the
    // replacement stays inside the selection.
    LENS *lens = addText("aaaa", 20);
    LENS *other = addText("aa", 20);
    selectOnly(lens);
    SEARCH_STRING search("aa", "b");
    search.applyFormat = TRUE;
    // When replacing in the selection, the font size of the search string is read as a percentage
    // of the lens's own size: 20 * 150 / 100 = 30.
    search.font = dejaVuTestFont(150);
    op->replaceInSelection(search);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    // Matches do not overlap: "aaaa" holds "aa" twice, at 0 and at 2, and each turns into one "b".
    EXPECT_EQ(textOf(lens), "bb");
    EXPECT_EQ(sizeOf(lens), 30);
    EXPECT_EQ(textOf(other), "aa");

    // Through the picture the size is the search string's own.
    picture->clearSelection(FALSE);
    // The first lens now reads "bb" and no longer matches, so the walk through the picture has to
    // reach the second one. There the 150 is taken as the size itself, not as a percentage, and
    // the lens ends at 150 instead of 30.
    search.replaceThroughPicture = TRUE;
    search.restartSearch = TRUE;
    EXPECT_TRUE(op->replace(search, TRUE));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_EQ(textOf(other), "b");
    EXPECT_EQ(sizeOf(other), 150);
    EXPECT_EQ(SEARCH_TEXT_OP::warningBeeps, 0);
}

TEST_F(SearchTextPicture, NothingReplacedBeepsOnlyWhereItShould)
{
    addText("abc");
    // With nothing selected, the search flags decide about the beep and the argument of replace
    // does not: the row that asks for a beep gets none, while the two rows with a flag set beep
    // once although they pass FALSE.
    const struct {
        const char *name;
        Boolean through, selectionOnly, beepArgument;
        int beeps;
    } cases[] = {
        {"no flags, beep asked", FALSE, FALSE, TRUE, 0},
        {"through the picture, no match", TRUE, FALSE, FALSE, 1},
        {"selection only with nothing selected", FALSE, TRUE, FALSE, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The counter only adds up, so each case starts it from zero.
        SEARCH_TEXT_OP::warningBeeps = 0;
        picture->clearSelection(FALSE);
        // The constructor takes the selection flag before the through-picture flag, the other way
        // round from the table's columns. Both are Booleans, so swapping them would still compile.
        SEARCH_STRING search("zzz", "y", FALSE, FALSE, c.selectionOnly, c.through, TRUE);
        EXPECT_FALSE(op->replace(search, c.beepArgument));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        EXPECT_EQ(SEARCH_TEXT_OP::warningBeeps, c.beeps);
        EXPECT_EQ(texts(), STRINGS{"abc"});
    }
}

TEST_F(SearchTextPicture, KeyFrameReplacementReturnsToTheVersionItStartedAt)
{
    // Snapshot A is taken with one text and B with two. The working version has the same two texts
    // as B, but is not a key frame.
    addText("Title");
    picture->save(FALSE);
    picture->snapshot("A");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    addText("Title again");
    picture->save(FALSE);
    picture->snapshot("B");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];

    // The first round already replaces the texts in both key frames. The later rounds find nothing
    // left to change there, yet must still end at the version they started from.
    for (const char *start : {"", "A", "B"}) {
        SCOPED_TRACE(start);
        // The empty name stands for the working version, which is where the picture is after the
        // snapshots, so the first round needs no shift.
        if (*start != '\0')
            picture->shiftToVersion(start, FALSE);
        SEARCH_STRING search("title", "Name");
        op->replaceInKeyFrames(search);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        SNAPSHOT_REC *record = nullptr;
        picture->viewCurrentSnapshot(&record);
        char name[SNAPSHOT_NAME_SIZE] = {};
        record->viewName(name);
        // The working version has a snapshot record too, under the name "Current", and it is the
        // one for which isOpenVersion answers true here.
        EXPECT_STREQ(name, *start != '\0' ? start : "Current");
        EXPECT_EQ(bool(picture->isOpenVersion()), *start == '\0');
    }
    // Every key frame keeps its replacement (the working version is no key
    // frame): after switching versions, and after saving, closing and
    // reopening the file.
    const struct {
        const char *version;
        // "Title again" merely contains the search text but is replaced as a whole, so B holds
        // "Name" twice and not "Name again".
        STRINGS texts;
    } frames[] = {
        {"A", {"Name"}},
        {"B", {"Name", "Name"}},
        {"Current", {"Title", "Title again"}},
    };
    auto expectFrames = [&](const char *when) {
        for (const auto &f : frames) {
            SCOPED_TRACE(std::string(when) + ", " + f.version);
            picture->shiftToVersion(f.version, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
            // Reads the version through a text list instead of the stored lens pointers, because
            // those are gone once the file has been reopened.
            EXPECT_EQ(versionTexts(), f.texts);
        }
    };
    expectFrames("switched");
    // The last frame checked was "Current", so the picture is saved while it shows the working
    // version.
    picture->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    reopen();
    expectFrames("reopened");
}

TEST_F(SearchTextPicture, TextListsOfVersionsAreCollectedAndApplied)
{
    addText("One", 12);
    addText("Two", 14);
    ASSERT_FALSE(errorPending());

    // Null asks for a new list; further down the same pointer is passed again to have records
    // appended.
    TEXTINFO_LIST *list = nullptr;
    EXPECT_TRUE(SEARCH_TEXT_OP::findAllStringsFromSnapshot(picture, &list));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->viewCount(), 2u);
    const TEXT_INFO *first = list->viewRecord(0);
    EXPECT_EQ(first->lensId, uint32_t(lenses[0]->viewObjectId()));
    EXPECT_STREQ(first->faceName, "DejaVu Sans");
    EXPECT_EQ(first->size, 12);
    EXPECT_EQ(first->fitToFrame, 1u);
    // A collected record starts unmarked, so applying a fresh list would change no lens.
    EXPECT_EQ(first->replace, 0u);
    EXPECT_STREQ(list->viewRecord(1)->viewText(), "Two");

    // Appending to a given list.
    EXPECT_TRUE(SEARCH_TEXT_OP::findAllStringsFromSnapshot(picture, &list));
    // The second walk adds the same two lenses again behind the first records: 2 + 2 = 4, with
    // records 2 and 3 repeating 0 and 1.
    EXPECT_EQ(list->viewCount(), 4u);

    // Only marked records change their lens; unmarked ones still move the
    // running index on.
    addText("Three", 12);
    TEXT_INFO *second = list->viewRecord(1);
    second->replace = 1;
    second->fitToFrame = 0;
    // The text is written in place inside the record. "Own" is as long as "Two", so it fits; a
    // longer text would need a new record. The stored length has to be kept in step with the text.
    std::strcpy(second->viewText(), "Own");
    second->textLength = 3;
    // The index goes in as the first record to use and comes back as the next one. Three lenses
    // take records 0, 1 and 2, so it ends at 3 and the fourth record is never used.
    uint32_t running = 0;
    SEARCH_TEXT_OP::applyTextInfos(0, nullptr, nullptr, &running, list);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_EQ(texts(), (STRINGS{"One", "Own", "Three"}));
    EXPECT_EQ(running, 3u);
    delete list;
}

TEST_F(SearchTextPicture, SnapshotWalkCollectsEachKeyFrameAndEndsAtTheWorkingVersion)
{
    // The versions grow by one text each: A holds one, B two and the working version three.
    addText("First");
    picture->save(FALSE);
    picture->snapshot("A");
    addText("Second");
    picture->save(FALSE);
    picture->snapshot("B");
    addText("Third");
    picture->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];

    // Without names the walk covers the key frames alone: one text from A and two from B make
    // three. With a first name and no last it runs on through the working version: two from B and
    // three more make five. A first name that does not exist gives no texts and FALSE.
    const struct {
        const char *name;
        const char *first, *last;
        STRINGS expected;
    } cases[] = {
        {"all but the working version", nullptr, nullptr, {"First", "First", "Second"}},
        {"from B to the end", "B", nullptr, {"First", "Second", "First", "Second", "Third"}},
        {"unknown first", "Z", nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A junk pointer instead of null shows that this call sets the list itself and never
        // appends, unlike findAllStringsFromSnapshot. If it were left alone on the failing case,
        // the loop below would read through address 1.
        TEXTINFO_LIST *list = reinterpret_cast<TEXTINFO_LIST *>(uintptr_t(1));
        Boolean got = SEARCH_TEXT_OP::_findAllStringsInSnapshots(picture, c.first, c.last, &list);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
        EXPECT_EQ(got, c.expected.empty() ? FALSE : TRUE);
        STRINGS collected;
        for (uint32_t i = 0; list != nullptr && i < list->viewCount(); ++i)
            collected.push_back(list->viewRecord(i)->viewText());
        EXPECT_EQ(collected, c.expected);
        // Collecting shifts through versions, so the picture must be back at its working version
        // afterwards.
        EXPECT_TRUE(picture->isOpenVersion());
        delete list;
    }
}

// A saved picture read as an animation library entry: its key frames give
// their texts without the picture being opened; a missing entry gives
// nothing and reports why.
TEST_F(SearchTextPicture, AnAnimationFileGivesTheTextsOfItsKeyFrames)
{
    addText("First");
    picture->save(FALSE);
    picture->snapshot("A");
    addText("Second");
    picture->save(FALSE);
    picture->snapshot("B");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    session->setCurrentPicture(nullptr);
    picture->close(FALSE);
    delete picture;
    // Tells TearDown that there is no picture left to close.
    picture = nullptr;
    const std::string file = temp.path("texts.tsy");

    TEXTINFO_LIST *list = nullptr;
    // Both named ends belong to the range: A gives "First", then B gives "First" and "Second".
    EXPECT_TRUE(SEARCH_TEXT_OP::findAllStringsFromAnimationFile(file.c_str(), "A", "B", &list));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    STRINGS collected;
    for (uint32_t i = 0; list != nullptr && i < list->viewCount(); ++i)
        collected.push_back(list->viewRecord(i)->viewText());
    EXPECT_EQ(collected, (STRINGS{"First", "First", "Second"}));
    delete list;

    const std::string missing = temp.path("no such entry.tsy");
    // The junk value proves that a failing call writes null, so callers can delete the result
    // without testing it.
    list = reinterpret_cast<TEXTINFO_LIST *>(uintptr_t(1));
    EXPECT_FALSE(SEARCH_TEXT_OP::findAllStringsFromAnimationFile(missing.c_str(), nullptr, nullptr, &list));
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(list, nullptr);
    // Clears the first failure, so that the error checked after the next call is that call's own.
    resetErrorState();
    SEARCH_SRC_OP sources;
    SOURCE_INFO_LIST *found = reinterpret_cast<SOURCE_INFO_LIST *>(uintptr_t(1));
    sources.getSrcInfoFromAnimationFile(missing.c_str(), nullptr, nullptr, &found);
    EXPECT_TRUE(errorPending());
    EXPECT_EQ(found, nullptr);
    // TearDown resets errors only when there is still a picture, so the expected error has to be
    // cleared here.
    resetErrorState();
}

} // namespace

namespace {

TEST_F(SearchTextPicture, OpListFileTextsAreListedAndReplacedOnImport)
{
    const std::string empty_path = temp.path("empty.opl");
    TY_PATH empty_file(empty_path.c_str());
    picture->exportOpListFile(&empty_file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // A file without texts is no error: the call answers FALSE and replaces the junk pointer with
    // null, which also readies the variable for the next call.
    TEXTINFO_LIST *list = reinterpret_cast<TEXTINFO_LIST *>(uintptr_t(1));
    EXPECT_FALSE(SEARCH_TEXT_OP::findAllStrings(empty_path.c_str(), &list));
    EXPECT_EQ(list, nullptr);

    addText("One");
    addText("Two");
    const std::string path_text = temp.path("texts.opl");
    TY_PATH opl(path_text.c_str());
    picture->exportOpListFile(&opl);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(SEARCH_TEXT_OP::findAllStrings(path_text.c_str(), &list)) << errorMessage[errorLevel];
    ASSERT_EQ(list->viewCount(), 2u);
    EXPECT_STREQ(list->viewRecord(0)->viewText(), "One");
    EXPECT_STREQ(list->viewRecord(1)->viewText(), "Two");

    // The import gives each text lens its record; the marked one changes.
    TEXT_INFO *changed = nullptr;
    const TEXT_INFO &two = *list->viewRecord(1);
    // Builds a second record for the lens that reads "Two", with the same id, face, style and size
    // but another text. The collected record stays as it was.
    TEXTINFO_LIST::createATextInfo(two.lensId, two.faceName, two.style, two.size, 0, 0, 0, 0, 0, 0, 0, 1,
                                   "Changed", &changed);
    ASSERT_NE(changed, nullptr);
    std::vector<std::vector<unsigned char>> bytes;
    // Records vary in length with their text, so each is packed into a buffer of its own size.
    // Their order is that of the text lenses in the file.
    for (const TEXT_INFO *record : {static_cast<const TEXT_INFO *>(list->viewRecord(0)),
                                    static_cast<const TEXT_INFO *>(changed)}) {
        bytes.emplace_back(record->byteLength());
        packTextInfo(*record, bytes.back().data());
    }
    // The references only borrow the buffers. They are taken after the loop has filled bytes, and
    // bytes must stay unchanged until the import is done.
    std::vector<TEXT_INFO_REF> refs;
    for (const auto &b : bytes)
        refs.push_back({b.data(), b.size()});
    picture->importOpListFile(&opl, OP_LIST_TRANSFORM{}, refs, {});
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    op->forgetLastFound();
    const char *text = nullptr;
    LENS *lens = nullptr;
    int32_t index = 0, count = 0;
    ASSERT_TRUE(op->findFirstText(&text, &lens));
    op->viewTextPosition(lens, &index, &count);
    // The import adds its two lenses to the two already in the picture.
    EXPECT_EQ(count, 4);
    SEARCH_STRING changed_text("Changed", nullptr, TRUE, TRUE);
    LENS *found = nullptr;
    EXPECT_TRUE(op->findNext(changed_text, &found, TRUE));
    SEARCH_STRING two_text("Two", nullptr, TRUE, TRUE);
    // The search for "Changed" stopped at an imported lens, so this one has to start over to reach
    // the picture's own lens.
    two_text.restartSearch = TRUE;
    EXPECT_TRUE(op->findNext(two_text, &found, TRUE));
    EXPECT_EQ(found, lenses[1]) << "only the picture's own lens still reads Two";
    // This record was created apart from the list, so deleting the list would not free it.
    TEXT_INFO::release(changed);
    delete list;
}

} // namespace

namespace {

TEST_F(SearchTextPicture, SelectedLensesAreFoundAndReplacedBeepingOnlyWhenAsked)
{
    addText("plain");
    LENS *lens = addText("abc");
    // The selected lens is the second one added, so finding it shows that the selection is
    // searched and not simply the first text.
    selectOnly(lens);
    const char *text = nullptr;
    LENS *found = nullptr;
    ASSERT_TRUE(op->findSelectedText(&text, &found));
    EXPECT_EQ(found, lens);
    EXPECT_STREQ(text, "abc");

    // With a lens selected, the beep argument does decide: a miss beeps once when asked and
    // otherwise not at all, and a hit never beeps. The hit comes last because it changes the text
    // the other rows compare with. It replaces just the matching part, "abc" to "aXc".
    const struct {
        const char *find;
        Boolean beep;
        Boolean replaced;
        int beeps;
        const char *after;
    } cases[] = {
        {"zzz", TRUE, FALSE, 1, "abc"},
        {"zzz", FALSE, FALSE, 0, "abc"},
        {"b", TRUE, TRUE, 0, "aXc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.find);
        SEARCH_TEXT_OP::warningBeeps = 0;
        // Selects again before each round, so that no case depends on the selection the previous
        // replace left.
        selectOnly(lens);
        SEARCH_STRING search(c.find, "X");
        EXPECT_EQ(op->replace(search, c.beep), c.replaced);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(SEARCH_TEXT_OP::warningBeeps, c.beeps);
        EXPECT_EQ(textOf(lens), c.after);
    }
    EXPECT_EQ(textOf(lenses[0]), "plain");
}

} // namespace
