/*
 * Checks that texture and medium libraries keep what is put in them, look entries up by exact name
 * and refuse bad insertions without a trace. Tests that check persistence build a library, commit
 * and release it, then open the same path with a new library object, so the later checks rest on
 * what was stored. Errors are gathered outside the return values: a test either asserts that there
 * are none after a step or takes the expected one before going on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/libraries/element_lists.h"
#include "foundation/error_slots.h"
#include "picture/libraries/library_files.h"
#include "picture/tests/grey_source.h"
#include "picture/tests/library_file_test.h"
#include "foundation/ty_path.h"
#include "foundation/bbox.h"
#include "kernels/otype.h"
#include "picture/libraries/media.h"
#include "picture/libraries/texture.h"
#include "pixels/raster_file.h"

namespace {

class TextureLibrary : public LibraryFileTest {
protected:
    // Walks the library's list with its first/next pair, where found turns false past the last
    // member. A member that is not a TEXTURE would enter the result as null, so it still counts in
    // the size.
    std::vector<TEXTURE *> texturesOf(TEXTURE_LIBRARY &library)
    {
        std::vector<TEXTURE *> out;
        TEXTURE_ELEMENT_LIST *list = nullptr;
        library.viewTextures(&list);
        EXPECT_NE(list, nullptr);
        // The null check is an EXPECT followed by a return because gtest's ASSERT macros need a
        // function returning void.
        if (list == nullptr)
            return out;
        PERS_OBJECT *member = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
            out.push_back(dynamic_cast<TEXTURE *>(member));
        return out;
    }

    // Makes a library holding "Bark" from the box (2, 4, 21, 13) and
    // "bark" from the whole source with a second image of (0, 0, 9, 9).
    void makeLibrary(const TY_PATH &path)
    {
        RASTER_FILE *source = makeGreySource(40, 30);
        TEXTURE_LIBRARY library(&path);
        library.create();
        ASSERT_NO_ERROR();
        char upper[] = "Bark", lower[] = "bark";
        library.addTexture(source, BBOX(2, 4, 21, 13), upper);
        ASSERT_NO_ERROR();
        // Box corners are inclusive, so (0, 0, 39, 29) covers all of the 40 by 30 source.
        library.addTextureFrom(source, BBOX(0, 0, 39, 29), lower, source, BBOX(0, 0, 9, 9));
        ASSERT_NO_ERROR();
        // Commit has to come before release, as the tests reopen the path and expect both textures
        // there.
        library.commit();
        ASSERT_NO_ERROR();
        library.release(FALSE);
        ASSERT_NO_ERROR();
        delete source;
    }
};

TEST_F(TextureLibrary, TexturesAreFoundByExactNameAfterReopening)
{
    TY_PATH path((folder + "Woods.tlb").c_str());
    // A fatal failure inside the helper returns only from the helper; this wrapper ends the test
    // as well.
    ASSERT_NO_FATAL_FAILURE(makeLibrary(path));
    TEXTURE_LIBRARY library(&path);
    library.acquire(TRUE);
    ASSERT_NO_ERROR();
    EXPECT_EQ(texturesOf(library).size(), 2u);

    // Letter case tells the two apart; no other spelling matches.
    TEXTURE *upper = nullptr, *lower = nullptr, *none = reinterpret_cast<TEXTURE *>(1);
    library.findTexture("Bark", &upper);
    library.findTexture("bark", &lower);
    // The pointer starts as a non-null dummy, so finding null afterwards proves that a failed
    // lookup writes its output.
    library.findTexture("BARK", &none);
    ASSERT_NO_ERROR();
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(none, nullptr);
    char name[TEXTURE_LIB_NAME_BYTES + 1];
    upper->viewName(name);
    EXPECT_STREQ(name, "Bark");
    // The library name is the bare file name, without the folder that is part of the path.
    upper->viewLibraryName(name);
    EXPECT_STREQ(name, "Woods.tlb");

    // The image: the box's grey levels, one byte a pixel, from the origin.
    PIX_STORE *image = upper->viewImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(upper->viewSecondImage(), nullptr);
    image->open(TRUE);
    ASSERT_NO_ERROR();
    Otype type = 0;
    image->viewPixelType(&type);
    EXPECT_EQ(type, OTYPE_MASK);
    BBOX box;
    image->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 17, 11));
    // Boxes are given as top, left, right, bottom. The box (2, 4, 21, 13) thus spans 21 - 4 + 1 =
    // 18 columns and 13 - 2 + 1 = 12 rows; image pixel (0, 0) is source pixel (4, 2), and (17, 11)
    // is (21, 13).
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 18; ++x)
            ASSERT_EQ(maskByteAt(image, x, y), greyLevel(x + 4, y + 2)) << x << "," << y;
    image->close(TRUE);

    // The second form keeps its second image in RGB.
    PIX_STORE *second = lower->viewSecondImage();
    ASSERT_NE(second, nullptr);
    second->open(TRUE);
    ASSERT_NO_ERROR();
    second->viewPixelType(&type);
    EXPECT_EQ(type, OTYPE_RGBA);
    second->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 9, 9));
    second->close(TRUE);
    // The release flag matches the one given to acquire: TRUE where the test only reads, FALSE
    // where it changes the library.
    library.release(TRUE);
    ASSERT_NO_ERROR();
}

TEST_F(TextureLibrary, RemovedTextureIsGoneForGood)
{
    TY_PATH path((folder + "Woods.tlb").c_str());
    ASSERT_NO_FATAL_FAILURE(makeLibrary(path));
    {
        // The inner block ends this library object's life before another one opens the same path.
        TEXTURE_LIBRARY library(&path);
        library.acquire(FALSE);
        ASSERT_NO_ERROR();
        TEXTURE *upper = nullptr, *lower = nullptr;
        library.findTexture("Bark", &upper);
        library.findTexture("bark", &lower);
        ASSERT_NE(upper, nullptr);
        // Counted after both lookups, so that whatever they loaded is already in the baseline.
        int32_t loaded = library.viewLoadedCount();

        // A texture of no library, and null, are left alone.
        TEXTURE stranger(TEXTURE::newArgs());
        library.removeTexture(&stranger);
        library.removeTexture(nullptr);
        ASSERT_NO_ERROR();
        EXPECT_EQ(texturesOf(library).size(), 2u);

        library.removeTexture(upper);
        ASSERT_NO_ERROR();
        // Compares pointers, so the survivor must be the very object that the lookup returned.
        EXPECT_EQ(texturesOf(library), std::vector<TEXTURE *>{lower});
        // The texture went, with its image.
        EXPECT_LT(library.viewLoadedCount(), loaded - 1);
        library.commit();
        ASSERT_NO_ERROR();
        library.release(FALSE);
        ASSERT_NO_ERROR();
    }
    TEXTURE_LIBRARY library(&path);
    library.acquire(TRUE);
    ASSERT_NO_ERROR();
    TEXTURE *texture = nullptr;
    library.findTexture("Bark", &texture);
    EXPECT_EQ(texture, nullptr);
    library.findTexture("bark", &texture);
    EXPECT_NE(texture, nullptr);
    ASSERT_NO_ERROR();
    library.release(TRUE);
}

TEST_F(TextureLibrary, FailedInsertionLeavesTheListAsItWas)
{
    RASTER_FILE *source = makeGreySource(40, 30);
    TY_PATH path((folder + "Stones.tlb").c_str());
    TEXTURE_LIBRARY library(&path);
    library.create();
    ASSERT_NO_ERROR();
    int32_t loaded = library.viewLoadedCount();
    // These lengths sit on either side of the limit: a name of 62 characters is accepted, one of
    // 63 is refused.
    std::string too_long(63, 't'), longest(62, 't');
    library.addTexture(source, BBOX(0, 0, 9, 9), too_long.data());
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    library.addTextureFrom(source, BBOX(0, 0, 9, 9), too_long.data(), source, BBOX(0, 0, 9, 9));
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    // The name is the valid longest one, so only the null source can cause this refusal.
    library.addTexture(nullptr, BBOX(0, 0, 9, 9), longest.data());
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_TRUE(texturesOf(library).empty());
    // An equal count shows that the refused calls left no half-built objects behind.
    EXPECT_EQ(library.viewLoadedCount(), loaded);

    // The same library must still accept a good insertion after three refusals.
    library.addTexture(source, BBOX(0, 0, 9, 9), longest.data());
    ASSERT_NO_ERROR();
    TEXTURE *texture = nullptr;
    library.findTexture(longest.c_str(), &texture);
    EXPECT_NE(texture, nullptr);
    library.commit();
    ASSERT_NO_ERROR();
    library.release(FALSE);
    delete source;
}

TEST_F(TextureLibrary, LibraryFileNameTooLongForTheTextureIsRefused)
{
    RASTER_FILE *source = makeGreySource(40, 30);
    TY_PATH path((folder + std::string(65, 'w')).c_str());
    TEXTURE_LIBRARY library(&path);
    // Creating a library under a 65-character file name succeeds; the refusal comes only when a
    // texture is added, though "Bark" is itself a valid name.
    library.create();
    ASSERT_NO_ERROR();
    char name[] = "Bark";
    library.addTexture(source, BBOX(0, 0, 9, 9), name);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_TRUE(texturesOf(library).empty());
    library.release(FALSE);
    delete source;
}

// Adds nothing to the base fixture; the separate type gives the medium tests their own suite name.
class MediumLibrary : public LibraryFileTest {};

TEST_F(MediumLibrary, MediaAreFoundByExactNameAfterReopening)
{
    TY_PATH path((folder + "Media").c_str());
    MEDIA *pencil = nullptr;
    {
        MEDIUM_LIBRARY library(&path);
        library.create();
        ASSERT_NO_ERROR();
        for (const char *name : {"Pencil", "pencil", "Chalk"}) {
            MEDIA *media = new MEDIA(name, MEDIA::newArgs());
            MEDIUM *medium = new MEDIUM(MEDIUM::newArgs());
            medium->setParams("Fine", "Rough", "Papers", 1, 0, 20, 25, TRUE, FALSE, FALSE, FALSE, 0, 0, 0, 0, FALSE,
                              FALSE);
            // The medium joins its media's list before the media enters the library; the count
            // after reopening checks that the list was stored too.
            media->viewMediumList()->addAtEnd(medium);
            library.addMedia(media);
            ASSERT_NO_ERROR();
        }
        // Adding null is accepted without an error.
        library.addMedia(nullptr);
        ASSERT_NO_ERROR();
        library.commit();
        ASSERT_NO_ERROR();
        library.release(FALSE);
        ASSERT_NO_ERROR();
    }
    MEDIUM_LIBRARY library(&path);
    library.acquire(TRUE);
    ASSERT_NO_ERROR();
    Boolean found = FALSE;
    library.findMedia("Pencil", &pencil, &found);
    ASSERT_NO_ERROR();
    // Success is reported through found here, while findTexture signals a miss by a null output.
    ASSERT_TRUE(found);
    ASSERT_NE(pencil, nullptr);
    char name[MEDIA_NAME_BYTES + 1];
    pencil->viewName(name);
    EXPECT_STREQ(name, "Pencil");
    ASSERT_NE(pencil->viewMediumList(), nullptr);
    EXPECT_EQ(pencil->viewMediumList()->viewCount(), 1);

    MEDIA *lower = nullptr;
    library.findMedia("pencil", &lower, &found);
    ASSERT_TRUE(found);
    EXPECT_NE(lower, pencil);

    // Not found: the output is left as it was.
    MEDIA *kept = pencil;
    // The output starts as a known pointer, so any write on a miss would show.
    library.findMedia("PENCIL", &kept, &found);
    ASSERT_NO_ERROR();
    EXPECT_FALSE(found);
    EXPECT_EQ(kept, pencil);
    library.release(TRUE);
}

} // namespace
