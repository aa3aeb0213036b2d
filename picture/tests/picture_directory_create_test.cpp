// New pictures of a picture folder: made through the session's picture
// cache, listed as picture elements, valid picture files; a refused
// creation leaves neither element, file nor cached picture.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/os_file.h"
#include "kernels/otype.h"
#include "picture/libraries/element.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture_header.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "picture/libraries/typed_lists.h"
#include "pixels/color.h"
#include "pixels/simple_raster.h"

namespace {

// Creates pictures through a directory over the test's data folder, then compares three places
// that must agree: the directory's element list, the session's picture cache and the file on disk.
// A successful creation has to show up in all three, a refused one in none of them. The cache owns
// the pictures handed back, so the tests close them but never delete them.
class PictureDirectoryCreate : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH folderPath(dataFolder.c_str());
        directory = std::make_unique<PICTURE_DIRECTORY>(&folderPath);
        grey = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey->setRGB(0.5f, 0.5f, 0.5f);
    }
    void TearDown() override
    {
        // The directory goes first, while the session it worked with is still standing.
        directory.reset();
        // The cache closes and deletes the pictures it holds.
        ContainerTestOf<PICTURE_TEST_SESSION>::TearDown();
    }

    PICTURE_CACHE *cache()
    {
        PICTURE_CACHE *made = nullptr;
        session->viewPictureCache(&made);
        return made;
    }
    // Tells whether the cache holds a picture for this file name, using removal as the lookup.
    Boolean cached(const char *name)
    {
        // Taken out and put back, the cache is as it was.
        TY_PATH path = pathOf(name);
        PICTURE *found = nullptr;
        Boolean is_found = FALSE;
        cache()->remove(&path, &found, &is_found);
        // On a miss nothing was taken out, so there is nothing to put back.
        if (!is_found)
            return FALSE;
        PICTURE_CACHE_LIST *list = nullptr;
        cache()->viewList(&list);
        // Without this the cache would lose the picture, and teardown would no longer close and
        // delete it.
        list->addAtEnd(found);
        return TRUE;
    }
    uint32_t elements() { return directory->viewElementList()->viewCount(); }

    std::unique_ptr<PICTURE_DIRECTORY> directory;
    std::unique_ptr<RGB_COLOR> grey;
};

TEST_F(PictureDirectoryCreate, EachKindOfNewPictureIsListedCachedAndValid)
{
    SIMPLE_RASTER source(nullptr);
    source.createWithBackground(30, 20, OTYPE_RGBA, 96.0f, grey.get(), 0, 0, 1, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    struct CASE {
        const char *name;
        std::function<void(PICTURE **)> make;
        uint32_t w, h;
    };
    // The three ways to create differ in where the size comes from: the first takes 40 by 30 from
    // its arguments, the second takes the source's 30 by 20, and the third is asked for 70 by 45,
    // larger than the source it is given.
    const CASE cases[] = {
        {"empty.tsy", [&](PICTURE **p) { directory->createPicture("empty.tsy", 40, 30, 150, grey.get(), p, OTYPE_RGBA); },
         40, 30},
        {"store.tsy", [&](PICTURE **p) { directory->createPicture("store.tsy", &source, p, 0); }, 30, 20},
        {"pattern.tsy", [&](PICTURE **p) { directory->createPatternPicture("pattern.tsy", &source, 70, 45, p); }, 70,
         45},
    };
    // All cases share one directory, so the element count must reach 1, 2 and then 3; a creation
    // that listed its picture twice would fail here.
    uint32_t listed = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        PICTURE *picture = nullptr;
        c.make(&picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(elements(), ++listed);
        EXPECT_TRUE(cached(c.name));
        int32_t w = 0, h = 0;
        picture->viewRefSize(&w, &h);
        EXPECT_EQ(uint32_t(w), c.w);
        EXPECT_EQ(uint32_t(h), c.h);
        // Closed before validation so that the check reads the finished file. The object itself
        // survives the close, which is why the same pointer can be opened again below.
        picture->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        int32_t type = 0;
        EXPECT_TRUE(directory->_validate((dataFolder + c.name).c_str(), &type));
        EXPECT_EQ(type, ELEMENT_PICTURE);
        // It reopens whole.
        picture->open(FALSE, FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture->close(FALSE);
    }
    int32_t type = 0;
    // A null path and a missing file are both answered with FALSE and leave no error pending.
    EXPECT_FALSE(directory->_validate(nullptr, &type));
    EXPECT_FALSE(directory->_validate((dataFolder + "none.tsy").c_str(), &type));
    EXPECT_FALSE(errorPending());
}

TEST_F(PictureDirectoryCreate, ARefusedCreationLeavesNoElementFileOrCachedPicture)
{
    // Content that is no picture, so the byte comparison below shows that the refused creation
    // left the existing file untouched.
    const std::vector<unsigned char> precious = {'m', 'i', 'n', 'e'};
    writeFileBytes("taken.tsy", precious);
    PICTURE *picture = nullptr;
    directory->createPicture("taken.tsy", 40, 30, 72, grey.get(), &picture, OTYPE_RGBA);
    EXPECT_EQ(takeError(), ERR_PICTURE_FILE_EXISTS);
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(elements(), 0u);
    EXPECT_FALSE(cached("taken.tsy"));
    EXPECT_EQ(fileBytes("taken.tsy"), precious);

    // A width of 70000 does not fit in 16 bits. Here no file existed beforehand, so the refusal
    // must also leave none behind.
    directory->createPicture("huge.tsy", 70000, 30, 72, grey.get(), &picture, OTYPE_RGBA);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(elements(), 0u);
    EXPECT_FALSE(cached("huge.tsy"));
    TY_PATH huge = pathOf("huge.tsy");
    EXPECT_FALSE(OS_FILE::exists(&huge));
}

} // namespace
