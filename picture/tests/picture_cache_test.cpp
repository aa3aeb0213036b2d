// The session's picture cache, and pictures reached through their elements.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "picture/tests/picture_test_session.h"
#include "picture/libraries/element.h"
#include "picture/libraries/os_directory.h"
#include "foundation/sm_file.h"
#include "foundation/tests/library_test.h"
#include "picture/libraries/typed_lists.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/picture_directory.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

// Gives each test a fresh session and a folder name of its own. The folder is not created here, so
// a path from pathOf() normally names no file on disk.
class PictureCacheTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        session = new PICTURE_TEST_SESSION();
        // The process id keeps test runs at the same time apart. The closing slash lets pathOf()
        // simply append a name.
        folder = systemTempFolder() + "picture-cache-" + std::to_string(currentProcessId()) + "/";
    }
    void TearDown() override
    {
        // The session is made after the base SetUp and so goes before the base TearDown.
        delete session;
        LibraryTest::TearDown();
    }
    TY_PATH pathOf(const char *name) { return TY_PATH((folder + name).c_str()); }

    PICTURE_TEST_SESSION *session = nullptr;
    std::string folder;
};

TEST_F(PictureCacheTest, OnePicturePerPathMadeOnFirstRequest)
{
    PICTURE_CACHE cache;
    TY_PATH a = pathOf("a.tsy");
    TY_PATH b = pathOf("b.tsy");
    PICTURE *first = nullptr;
    // Set to the opposite of the expected answer before the calls whose result is checked, so a
    // flag that is never written is caught.
    Boolean is_new = FALSE;
    cache.getByPath(&a, &first, &is_new);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(is_new);
    // The picture is an unopened file on the path; its objects live in
    // sub-file 3 of the picture file.
    EXPECT_TRUE(first->viewFilePath()->equals(&a));
    EXPECT_FALSE(first->isAcquired());
    // Reached from the unopened picture: the store and its container exist before a file does.
    EXPECT_EQ(first->viewStore()->viewContainer()->viewFileId(), PICTURE_STORE_SUBFILE);

    PICTURE *again = nullptr;
    is_new = TRUE;
    cache.getByPath(&a, &again, &is_new);
    EXPECT_EQ(again, first);
    EXPECT_FALSE(is_new);

    PICTURE *other = nullptr;
    cache.getByPath(&b, &other, &is_new);
    EXPECT_TRUE(is_new);
    EXPECT_NE(other, first);
    PICTURE_CACHE_LIST *list = nullptr;
    cache.viewList(&list);
    // Three requests for two paths leave two pictures.
    EXPECT_EQ(list->viewCount(), 2u);
    EXPECT_FALSE(errorPending());
}

TEST_F(PictureCacheTest, RemovedPicturesOutliveTheCache)
{
    TY_PATH a = pathOf("a.tsy");
    TY_PATH missing = pathOf("none.tsy");
    // Declared outside the block so that it can be looked at after the cache is gone.
    PICTURE *taken = nullptr;
    {
        PICTURE_CACHE cache;
        PICTURE *picture = nullptr;
        Boolean flag = FALSE;
        cache.getByPath(&a, &picture, &flag);
        cache.getByPath(&missing, &picture, &flag);  // stays in the cache
        Boolean found = TRUE;
        PICTURE *none = nullptr;
        TY_PATH unknown = pathOf("unknown.tsy");
        // An unknown path is an ordinary answer, not an error: found becomes FALSE and the pointer
        // null.
        cache.remove(&unknown, &none, &found);
        EXPECT_FALSE(found);
        EXPECT_EQ(none, nullptr);
        // Removing hands the picture over to the caller, who must delete it. The cache no longer
        // knows the path, so the same request fails just below.
        cache.remove(&a, &taken, &found);
        EXPECT_TRUE(found);
        ASSERT_NE(taken, nullptr);
        cache.remove(&a, &none, &found);
        EXPECT_FALSE(found);
        // Asked again, the path gets a fresh picture.
        PICTURE *fresh = nullptr;
        cache.getByPath(&a, &fresh, &flag);
        EXPECT_TRUE(flag);
        // The taken picture is still alive, so its address cannot have been used again and a
        // different pointer really means a different picture.
        EXPECT_NE(fresh, taken);
        EXPECT_FALSE(errorPending());
    }
    // The cache destroyed its own pictures only: the taken one is alive.
    EXPECT_TRUE(taken->viewFilePath()->equals(&a));
    delete taken;
}

TEST_F(PictureCacheTest, NullPathIsRefused)
{
    PICTURE_CACHE cache;
    // Any address that is not null will do, and it is never followed. It shows that the refused
    // call overwrites the pointer with null instead of leaving it alone.
    PICTURE *picture = reinterpret_cast<PICTURE *>(&cache);
    Boolean is_new = TRUE;
    cache.getByPath(nullptr, &picture, &is_new);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(picture, nullptr);
    EXPECT_FALSE(is_new);
}

TEST_F(PictureCacheTest, TheSessionKeepsOneCacheAndElementsFindTheirPictures)
{
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    ASSERT_NE(cache, nullptr);
    PICTURE_CACHE *same = nullptr;
    // A second request must give the same cache, otherwise one path could have two pictures in a
    // session.
    session->viewPictureCache(&same);
    EXPECT_EQ(same, cache);

    TY_PATH path(folder.c_str());
    OS_DIRECTORY directory(&path);
    // The element knows only its name and directory; the path of its picture is put together from
    // the two.
    ELEMENT element("pic.tsy", ELEMENT_PICTURE, &directory);
    PICTURE *picture = nullptr;
    element.viewPicture(&picture);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(picture, nullptr);
    TY_PATH expected = pathOf("pic.tsy");
    EXPECT_TRUE(picture->viewFilePath()->equals(&expected));
    // The element hands out the cache's one picture of its path.
    PICTURE *cached = nullptr;
    Boolean is_new = TRUE;
    // The path is already known to the session's cache, which shows that the element fetched its
    // picture there instead of making one itself.
    cache->getByPath(&expected, &cached, &is_new);
    EXPECT_EQ(cached, picture);
    EXPECT_FALSE(is_new);
    PICTURE *second = nullptr;
    element.viewPicture(&second);
    EXPECT_EQ(second, picture);

    // An element of another kind is no picture.
    ELEMENT library("lib.ptn", ELEMENT_PATTERN_LIBRARY, &directory);
    PICTURE *none = nullptr;
    // The kind is checked first: the pointer stays null and the error carries a fixed code, text
    // and place.
    library.viewPicture(&none);
    EXPECT_EQ(errorCode[0], -27001);
    EXPECT_STREQ(errorMessage[0], "Not a Picture Element");
    EXPECT_STREQ(errorWhere[0], "ELEMENT::viewPicture( PICTURE **picture_ptr_ptr )");
    EXPECT_EQ(none, nullptr);
    resetErrorState();
}

} // namespace

namespace {

// The file name an offline copy's source has: cut at the first ".offline".
TEST_F(PictureCacheTest, OfflineCopiesFindTheirSourcePicture)
{
    // What follows the mark is dropped too, extension included. "a.offline.offline" gives "a",
    // where a cut at the last mark would leave "a.offline". A bare "offline" has no dot in front
    // and stays whole.
    const struct {
        const char *name;
        const char *source;
    } cases[] = {{"pic.offline.x", "pic"}, {"pic.x.offline", "pic.x"}, {"pic.x", "pic.x"},
                 {"a.offline.offline", "a"}, {"offline", "offline"}};
    for (const auto &c : cases) {
        TY_PATH path = pathOf(c.name);
        TY_PATH source;
        PICTURE_CACHE::sourcePathOf(&path, &source);
        TY_PATH expected = pathOf(c.source);
        EXPECT_TRUE(source.equals(&expected)) << c.name << " gave " << source.viewString();
    }

    PICTURE_CACHE cache;
    TY_PATH offline_path = pathOf("sky.offline.tsy");
    // The source has no ".tsy", because the cut takes away everything from the mark on.
    TY_PATH source_path = pathOf("sky");
    PICTURE *offline = nullptr;
    Boolean is_new = FALSE;
    cache.getByPath(&offline_path, &offline, &is_new);
    PICTURE *source = nullptr;
    is_new = FALSE;
    // The source was never asked for by path, so this first request makes it and enters it in the
    // cache; the next one finds it.
    cache.get(offline, &source, &is_new);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(is_new);
    EXPECT_TRUE(source->viewFilePath()->equals(&source_path));
    PICTURE *again = nullptr;
    is_new = FALSE;
    cache.get(offline, &again, &is_new);
    EXPECT_EQ(again, source);
    EXPECT_FALSE(is_new);
    // A picture that is not an offline copy is its own source.
    cache.get(source, &again, &is_new);
    EXPECT_EQ(again, source);
    PICTURE_CACHE_LIST *list = nullptr;
    cache.viewList(&list);
    // The offline copy and its source. Asking for the source of the source added nothing.
    EXPECT_EQ(list->viewCount(), 2u);
}

} // namespace

namespace {

// Removing a picture element lets its picture go, unless it is open; other
// kinds are the folder's business or refused.
TEST_F(PictureCacheTest, RemovingAPictureElementReleasesItsPicture)
{
    // The session's own cache, since that is where the elements' pictures are kept.
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    TY_PATH path(folder.c_str());
    PICTURE_DIRECTORY directory(&path);
    int32_t type = 0;
    EXPECT_FALSE(directory._validate(nullptr, &type));
    EXPECT_EQ(type, ELEMENT_PICTURE);

    ELEMENT element("closed.tsy", ELEMENT_PICTURE, &directory);
    PICTURE *picture = nullptr;
    element.viewPicture(&picture);
    ASSERT_NE(picture, nullptr);
    directory._remove(&element);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH closed = pathOf("closed.tsy");
    PICTURE *none = nullptr;
    Boolean found = TRUE;
    // Nothing is found, so removing the element has already taken the picture out of the cache.
    // The old pointer is not used again before it is set anew.
    cache->remove(&closed, &none, &found);
    EXPECT_FALSE(found);

    // An open picture stays; the failure has a negative code like any other.
    createFolder(folder.c_str());
    ELEMENT open("open.tsy", ELEMENT_PICTURE, &directory);
    open.viewPicture(&picture);
    ASSERT_NE(picture, nullptr);
    picture->create(8, 8, OTYPE_RGBA, 72.0f, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // create() leaves the picture open, which is the state the removal must refuse.
    ASSERT_TRUE(picture->isAcquired());
    directory._remove(&open);
    EXPECT_EQ(errorCode[errorLevel], ERR_PICTURE_IN_USE);
    EXPECT_LT(errorCode[errorLevel], 0);
    EXPECT_STREQ(errorMessage[errorLevel], "Cannot remove picture");
    resetErrorState();
    PICTURE *still = nullptr;
    Boolean is_new = TRUE;
    TY_PATH open_path = pathOf("open.tsy");
    // The same pointer comes back: the refused removal left the picture in the cache.
    cache->getByPath(&open_path, &still, &is_new);
    EXPECT_EQ(still, picture);
    // Closed before its file is deleted from the folder.
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    deleteFile(open_path.viewString());
    std::error_code ignored;
    // Removes the folder only if it is empty; the error code form does not throw, so failing to
    // tidy up does not fail the test.
    std::filesystem::remove(folder, ignored);

    // A kind this directory does not handle is refused by its type.
    ELEMENT stranger("lens.tsy", ELEMENT_BRUSH_LIBRARY, &directory);
    directory._remove(&stranger);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_ELEMENT_TYPE);
    EXPECT_STREQ(errorMessage[errorLevel], "Invalid element type");
    resetErrorState();
}

} // namespace
