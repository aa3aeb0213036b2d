/*
 * Checks that a pattern put into a library file comes back from it unchanged. A source raster
 * whose pixels encode their own position is added under a name, committed and released; a second
 * library object on the same path then reads name, pixels and preview back. The other test probes
 * the longest name accepted and makes sure a refused one leaves no element behind. Changes are
 * committed before the library is released.
 */
#include <gtest/gtest.h>

#include <string>

#include "picture/tests/picture_test_session.h"
#include "picture/libraries/library_files.h"
#include "foundation/page.h"
#include "picture/libraries/pattern_elmt.h"
#include "foundation/ty_path.h"
#include "picture/tests/library_file_test.h"
#include "kernels/otype.h"
#include "pixels/raster_file.h"

namespace {

class PatternLibrary : public LibraryFileTest {
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        file = folder + "patterns.lib";
    }

    // A 40 x 30 RGBA store in memory whose pixels tell their place.
    RASTER_FILE *makeSource()
    {
        // No file stands behind this raster. The caller owns it and deletes it.
        auto *source = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
        source->createDefault(40, 30, OTYPE_RGBA, 0, 0);
        // EXPECT instead of ASSERT, because ASSERT returns without a value and this function must
        // return one.
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        PAGE *page = nullptr;
        source->editPage(0, &page);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        uint32_t tw = 0, th = 0;
        source->viewTileSize(&tw, &th);
        for (uint32_t y = 0; y < 30; ++y)
            for (uint32_t x = 0; x < 40; ++x) {
                // Rows in the page are one tile wide, not 40 pixels, so the tile width is the
                // stride.
                unsigned char *p = page->data + (y * tw + x) * 4;
                p[0] = 255;
                // Both coordinates fit in a byte: x 3, y 7 is stored as 255, 3, 7, 7.
                p[1] = static_cast<unsigned char>(x);
                p[2] = static_cast<unsigned char>(y);
                p[3] = 7;
            }
        source->freePage(page);
        return source;
    }

    std::string file;
};

TEST_F(PatternLibrary, PatternAddedReopenedAndViewed)
{
    RASTER_FILE *source = makeSource();
    TY_PATH path(file.c_str());
    {
        PATTERN_LIBRARY library(&path);
        library.create();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // An array and not a literal, since the call takes a pointer to writable characters.
        char name[] = "Bricks";
        // The first box is the pattern, 40 x 30 pixels; the second cuts a 20 x 15 preview from the
        // same source.
        library.addPatternFrom(source, BBOX(0, 0, 39, 29), name, source, BBOX(0, 0, 19, 14));
        ASSERT_NO_ERROR();
        library.commit();
        ASSERT_NO_ERROR();
        library.release(FALSE);
        ASSERT_NO_ERROR();
    }
    ASSERT_NO_ERROR();
    // The source goes before the library is opened again, so the pixels checked below can only
    // come from the file.
    delete source;
    ASSERT_NO_ERROR();

    PATTERN_LIBRARY library(&path);
    library.acquire(TRUE);
    ASSERT_NO_ERROR();
    PATTERN_ELMT *element = nullptr;
    library.viewElementAt(0, &element);
    ASSERT_NE(element, nullptr) << errorMessage[errorLevel];
    char name[PATTERN_NAME_BYTES + 1];
    element->viewName(name);
    EXPECT_STREQ(name, "Bricks");
    PIX_STORE *store = element->viewStore();
    ASSERT_NE(store, nullptr);
    store->open(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX box;
    store->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 39, 29));
    PAGE *page = nullptr;
    store->viewPage(0, &page);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    uint32_t tw = 0, th = 0;
    store->viewTileSize(&tw, &th);
    // A sample of places is enough: a wrong stride or offset would shift the coordinates stored in
    // the pixels.
    for (uint32_t y = 0; y < 30; y += 7)
        for (uint32_t x = 0; x < 40; x += 3) {
            const unsigned char *p = page->data + (y * tw + x) * 4;
            ASSERT_EQ(p[1], x);
            ASSERT_EQ(p[2], y);
        }
    store->freePage(page);
    store->close(TRUE);
    PIX_STORE *preview = element->viewPreview();
    ASSERT_NE(preview, nullptr);
    preview->open(TRUE);
    preview->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 19, 14));
    preview->close(TRUE);

    // Asking one past the end sets the pointer to null and raises no error; element still held the
    // first pattern before the call.
    library.viewElementAt(1, &element);
    EXPECT_EQ(element, nullptr);
    EXPECT_FALSE(errorPending());
    library.release(TRUE);
}

TEST_F(PatternLibrary, ALongNameIsRefusedAndNothingAdded)
{
    RASTER_FILE *source = makeSource();
    TY_PATH path(file.c_str());
    PATTERN_LIBRARY library(&path);
    library.create();
    ASSERT_FALSE(errorPending());
    // One character too many: 64 are refused, while the 63 tried below are accepted and read back
    // whole.
    std::string long_name(64, 'n');
    // No preview is given in this test, hence the null source and the default box.
    library.addPatternFrom(source, BBOX(0, 0, 39, 29), long_name.data(), nullptr, BBOX());
    EXPECT_TRUE(errorPending());
    resetErrorState();
    PATTERN_ELMT *element = nullptr;
    library.viewElementAt(0, &element);
    // The refusal must happen before an element is entered.
    EXPECT_EQ(element, nullptr);
    std::string longest(63, 'n');
    library.addPatternFrom(source, BBOX(0, 0, 39, 29), longest.data(), nullptr, BBOX());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    library.viewElementAt(0, &element);
    ASSERT_NE(element, nullptr);
    char name[PATTERN_NAME_BYTES + 1];
    element->viewName(name);
    EXPECT_EQ(std::string(name), longest);
    library.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    library.release(FALSE);
    delete source;
}

} // namespace
