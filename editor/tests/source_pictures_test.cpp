// The session's source-picture slots: the default pictures' colours and
// checkerboard, acquiring by number (the current picture, a default
// picture, a file, a missing file), refusals of numbers outside 0 to 10,
// and that loading and releasing leave alone a picture an editor shows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/source_pictures.h"
#include "editor/tests/message_session_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/libraries/picture_cache.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

namespace {

// Tests the session's source-picture slots, from the plain colour and pixel functions up to
// acquiring and releasing whole pictures. Source number 0 stands for the current picture and
// number n from 1 to 10 for slot index n - 1, so calls that take a number and calls that take an
// index differ by one. Pictures are made through the session's cache, where a slot given only a
// path finds the same object again. What acquiring and releasing did is read from the error slots,
// the shown messages, the graphics count and the cache.
TEST(SrcDefaultPicture, ColoursBySourceNumber)
{
    const struct {
        int32_t number;
        uint8_t r, g, b;
    } cases[] = {
        {1, 128, 0, 0},   {2, 128, 128, 0}, {3, 255, 0, 0},     {4, 255, 255, 0},  {5, 0, 255, 0},
        {6, 0, 255, 255}, {7, 0, 0, 255},   {8, 255, 0, 255},   {9, 128, 128, 255}, {10, 255, 128, 64},
        {0, 0, 0, 0},     {11, 0, 0, 0},    {-1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // No case expects a 1, so a channel that is left unwritten fails, even for the numbers
        // outside 1 to 10 that must come out black.
        uint8_t rgb[3] = {1, 1, 1};
        srcDefaultColor(c.number, rgb);
        EXPECT_EQ(rgb[0], c.r) << c.number;
        EXPECT_EQ(rgb[1], c.g) << c.number;
        EXPECT_EQ(rgb[2], c.b) << c.number;
    }
}

TEST(SrcDefaultPicture, RedCheckerboardOfSourceThree)
{
    unsigned char pixels[8 * 8 * 4];
    // Every pixel checked must have 255 in its first two bytes, so one that is never filled shows
    // up as zero.
    std::memset(pixels, 0, sizeof pixels);
    fillSrcDefaultPixels(3, 8, 8, pixels);
    // Coloured squares at top left and bottom right, white elsewhere; alpha
    // always opaque.
    const struct {
        int row, col;
        bool red;
    } cases[] = {{0, 0, true}, {3, 3, true}, {0, 4, false}, {3, 7, false}, {4, 0, false},
                 {7, 3, false}, {4, 4, true}, {7, 7, true}};
    for (const auto &c : cases) {
        // Four bytes to a pixel, rows of eight: row 3, column 7 starts at (3 * 8 + 7) * 4 = 124.
        const unsigned char *p = pixels + (c.row * 8 + c.col) * 4;
        // Alpha comes first, then red, green and blue. Red is 255 in both the coloured and the
        // white squares, so only the last two bytes tell them apart.
        EXPECT_EQ(p[0], 255) << c.row << "," << c.col;
        EXPECT_EQ(p[1], 255) << c.row << "," << c.col;
        EXPECT_EQ(p[2], c.red ? 0 : 255) << c.row << "," << c.col;
        EXPECT_EQ(p[3], c.red ? 0 : 255) << c.row << "," << c.col;
    }
}

class SourcePictures : public MessageSessionTest {
protected:
    void SetUp() override
    {
        MessageSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        sources = session->viewSourcePictures();
        ASSERT_NE(sources, nullptr);
    }
    void TearDown() override
    {
        resetErrorState();
        // The slots are emptied while the editor still shows its picture, and the session forgets
        // the editor before it is destroyed, so that it is not left pointing at a deleted one.
        sources->releaseAllSrcPictures();
        if (editor != nullptr) {
            session->setCurrentBred(nullptr);
            editor.reset();
        }
        MessageSessionTest::TearDown();
    }

    // A 40 x 30 picture file with one lens, listed in the session's cache.
    PICTURE *cachedPictureWithLens(const std::string &name)
    {
        PICTURE_CACHE *cache = nullptr;
        session->viewPictureCache(&cache);
        TY_PATH path(dir.path(name).c_str());
        PICTURE *picture = nullptr;
        Boolean isNew = FALSE;
        cache->getByPath(&path, &picture, &isNew);
        // The name must be new to the cache, otherwise the lens would be added to a picture that
        // may already carry some.
        EXPECT_TRUE(isNew);
        createWhitePicture(picture, 40, 30);
        REGION *region = new REGION(new RECTANGLE(LONG_POINT(5, 5), LONG_POINT(20, 15), RECTANGLE::newArgs()),
                                    REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        EXPECT_FALSE(errorPending());
        return picture;
    }
    // The graphics of the current op layer: flattening bakes them.
    static uint32_t lensCount(PICTURE *picture)
    {
        GRAPHIC_LIST *graphics = nullptr;
        picture->_viewGraphicList(&graphics);
        // A missing list counts as 0 here, the same as an empty one.
        return graphics != nullptr ? uint32_t(graphics->viewCount()) : 0u;
    }
    Boolean cacheHolds(PICTURE *picture)
    {
        PICTURE_CACHE *cache = nullptr;
        session->viewPictureCache(&cache);
        PICTURE *found = nullptr;
        Boolean isNew = FALSE;
        // Asking for a path that is not listed makes a new picture for it. A miss therefore shows
        // as isNew, and the lookup itself has then added an entry to the cache.
        cache->getByPath(picture->viewFilePath(), &found, &isNew);
        return found == picture && !isNew ? TRUE : FALSE;
    }

    // Held by the fixture and not by the test, so that teardown controls when it goes even if an
    // ASSERT ends the test early.
    std::unique_ptr<BRED> editor;
    SRC_PICTURE_ARRAY *sources = nullptr;
};

TEST_F(SourcePictures, NumbersOutsideZeroToTenAreRefused)
{
    for (int32_t number : {-1, 11, 200}) {
        EXPECT_EQ(sources->acquireSrcPicture(number, TRUE), nullptr) << number;
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << number;
        resetErrorState();
        EXPECT_TRUE(sources->isSrcUnnamed(number)) << number;
    }
    // These are slot indexes, so 10 is already out of range although source number 10 is valid.
    for (int32_t index : {-1, 10}) {
        sources->setSrcPictureAt(index, "x.tsy", nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << index;
        resetErrorState();
    }
    // Refusals go to the error slots only; the user sees no message even though acquiring was
    // asked to show them.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(sources->isSrcUnnamed(0));
    EXPECT_EQ(sources->viewSrcCheckFlag(0), -1);
}

TEST_F(SourcePictures, SourceZeroIsTheCurrentPicture)
{
    PICTURE *picture = cachedPictureWithLens("current.tsy");
    session->setCurrentPicture(picture);
    EXPECT_EQ(sources->acquireSrcPicture(0, TRUE), picture);
    session->setCurrentPicture(nullptr);
    // Having no current picture is an ordinary answer, null without an error.
    EXPECT_EQ(sources->acquireSrcPicture(0, TRUE), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(SourcePictures, AnUnnamedSlotGetsItsDefaultPictureOnce)
{
    PICTURE *picture = sources->acquireSrcPicture(3, TRUE);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(picture, nullptr);
    int32_t width = 0, height = 0;
    picture->viewRefSize(&width, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 8);
    PIX_STORE *store = nullptr;
    picture->viewRenderPixStore(&store);
    ASSERT_NE(store, nullptr);
    char *buffer = nullptr;
    // The box includes its last row and column: 0 to 7 is eight pixels each way, 8 * 8 * 4 = 256
    // bytes, the size of the expected array.
    store->createPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 7, 7), &buffer);
    store->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 7, 7), buffer, FALSE);
    ASSERT_FALSE(errorPending());
    unsigned char expected[8 * 8 * 4];
    fillSrcDefaultPixels(3, 8, 8, expected);
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);
    PIX_STORE::deletePixelBuffer(buffer);

    EXPECT_EQ(sources->acquireSrcPicture(3, TRUE), picture);
    // Starts as a real string, so the null seen below must have been written by the call.
    const char *name = "unset";
    PICTURE *held = nullptr;
    sources->viewSrcPictureAt(2, &name, &held);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(held, picture);
    // Holding a default picture does not give the slot a name.
    EXPECT_TRUE(sources->isSrcUnnamed(3));
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    EXPECT_EQ(current, nullptr);
}

TEST_F(SourcePictures, AMissingFileClearsTheSlotAndTheNextAcquireGivesTheDefault)
{
    const std::string gone = dir.path("gone.tsy");
    // With a path but no picture, the slot is only named; the file is looked for when the source
    // is acquired. Index 4 is source 5.
    sources->setSrcPictureAt(4, gone.c_str(), nullptr);
    EXPECT_FALSE(sources->isSrcUnnamed(5));
    // A missing file is told to the user once and is not an error. The slot loses its name, which
    // is why the next acquire falls back to the default picture without a second message.
    EXPECT_EQ(sources->acquireSrcPicture(5, TRUE), nullptr);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, loadString(MSG_SOURCE_FILE_MISSING));
    EXPECT_TRUE(sources->isSrcUnnamed(5));

    PICTURE *fallback = sources->acquireSrcPicture(5, TRUE);
    EXPECT_NE(fallback, nullptr);
    EXPECT_EQ(messages.shown.size(), 1u);

    // Without the flag nothing is shown.
    sources->setSrcPictureAt(5, gone.c_str(), nullptr);
    EXPECT_EQ(sources->acquireSrcPicture(6, FALSE), nullptr);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(SourcePictures, AFileNobodyUsesIsLoadedFlattened)
{
    PICTURE *written = cachedPictureWithLens("flat.tsy");
    // Copied into a string because the path is needed again after the picture has left the cache.
    const std::string path = written->viewFilePath()->viewString();
    // Written out before closing, so that the file holds the lens when the slot loads it.
    written->commit();
    written->forceClose();
    ASSERT_FALSE(errorPending());
    sources->setSrcPictureAt(0, path.c_str(), nullptr);
    PICTURE *loaded = sources->acquireSrcPicture(1, TRUE);
    ASSERT_FALSE(errorPending());
    // The closed picture is still listed in the cache, so acquiring opens that same object again.
    ASSERT_EQ(loaded, written);
    EXPECT_EQ(lensCount(loaded), 0u);
    EXPECT_TRUE(loaded->isAcquired());
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    EXPECT_EQ(current, nullptr);
    // Released, it leaves the cache: the next request makes a new one.
    sources->releaseAllSrcPictures();
    PICTURE *held = nullptr;
    sources->viewSrcPictureAt(0, nullptr, &held);
    EXPECT_EQ(held, nullptr);
    // Releasing drops the picture but keeps the name, so the slot can load its file again.
    EXPECT_FALSE(sources->isSrcUnnamed(1));
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    TY_PATH again(path.c_str());
    PICTURE *fresh = nullptr;
    Boolean isNew = FALSE;
    cache->getByPath(&again, &fresh, &isNew);
    EXPECT_TRUE(isNew);
}

TEST_F(SourcePictures, APictureAnEditorShowsIsNeitherFlattenedNorDeleted)
{
    PICTURE *shown = cachedPictureWithLens("shown.tsy");
    editor = std::make_unique<BRED>(shown);
    session->setCurrentBred(editor.get());
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(lensCount(shown), 1u);

    // Only the path is given, so the slot has to come upon the editor's picture through the cache.
    // Flattening it there would bake the lens the user is still working on.
    sources->setSrcPictureAt(1, shown->viewFilePath()->viewString(), nullptr);
    EXPECT_EQ(sources->acquireSrcPicture(2, TRUE), shown);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(lensCount(shown), 1u);

    sources->releaseAllSrcPictures();
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(cacheHolds(shown));
    EXPECT_EQ(lensCount(shown), 1u);
    EXPECT_EQ(editor->viewPicture(), shown);
}


// A slot's default picture lies in the session's scratch folder, never in
// the working folder; given back while someone else holds it open, it
// stays listed and whole for that holder, and goes once nobody does.
TEST_F(SourcePictures, ADefaultPictureStillOpenElsewhereIsKept)
{
    PICTURE *picture = sources->acquireSrcPicture(4, TRUE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->viewFilePath(), nullptr);
    const std::string file = picture->viewFilePath()->viewString();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // path begins with the scratch folder.
    EXPECT_EQ(file.rfind(session->viewScratchDir(), 0), 0u) << file;
    // A second holder beside the slot; it is what keeps the picture alive through the release
    // below.
    picture->open(TRUE, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    sources->releaseAllSrcPictures();
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_TRUE(cacheHolds(picture));
    EXPECT_TRUE(picture->isAcquired());
    int32_t width = 0, height = 0;
    picture->viewRefSize(&width, &height);
    EXPECT_EQ(width, 8);
    // The last holder lets go here, so the picture may be gone afterwards and is not touched
    // again.
    picture->close(TRUE);
    EXPECT_FALSE(errorPending());
}

} // namespace
