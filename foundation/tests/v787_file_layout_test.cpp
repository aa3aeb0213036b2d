// Copies of a sub-file's pages between sub-files that lay their pages out
// differently: one keeps each page whole, the other packs its tiles (the
// raw form).  Taking over a linked file's data and createFrom must move
// the pages, not a block of bytes sized for one of the two layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/page.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/v787_file.h"

namespace {

// 2 x 2 tiles of 2 x 2 pixels of 4 bytes over a 3 x 3 pixel box: the
// packed data area holds 27 bytes where the whole pages take 64.
class ThreeByThreeBox : public V787_RAW_OWNER {
public:
    void viewPageLayout(int32_t page, int32_t *offset, int32_t *width, int32_t *height, int32_t *colourBytes,
                        BBOX *tileBox) override
    {
        int32_t left = (page % 2) * 2, top = (page / 2) * 2;
        *tileBox = BBOX(top, left, left + 1, top + 1);
        *width = left + 2 <= 3 ? 2 : 1;
        *height = top + 2 <= 3 ? 2 : 1;
        *colourBytes = 3;
        *offset = 3 * (top * 3 + left * *height);
    }
};

constexpr int32_t LAYOUT_PAGE_BYTES = 16, PAGES = 4;

class V787LayoutTest : public ContainerTest {
protected:
    std::unique_ptr<V787_FILE> made(const char *name, bool packed)
    {
        TY_PATH path = pathOf(name);
        auto file = std::make_unique<V787_FILE>(&path, packed ? 1 : 0);
        if (packed) {
            file->setRawOwner(&layout);
            file->setFixed(TRUE);
        }
        file->create(0, LAYOUT_PAGE_BYTES, PAGES, 0, nullptr);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return file;
    }

    // Every pixel of every page gets its own colour; the first byte of a
    // pixel is 255, as the packed form gives it back.
    void paint(V787_FILE *file, unsigned char seed)
    {
        for (int32_t n = 0; n < PAGES; ++n) {
            PAGE *page = nullptr;
            file->editPage(n, &page);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            for (int32_t i = 0; i < LAYOUT_PAGE_BYTES; ++i)
                page->data[i] = i % 4 == 0 ? 255 : (unsigned char)(seed + n * 16 + i);
            file->freePage(page);
        }
    }

    // The pixels of page n that lie inside the 3 x 3 box (the only ones a
    // packed file keeps), as the file shows them.
    std::vector<unsigned char> boxPixels(V787_FILE *file, int32_t n)
    {
        std::vector<unsigned char> pixels;
        PAGE *page = nullptr;
        file->viewPage(n, &page);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        if (page == nullptr)
            return pixels;
        int32_t width = 0, height = 0, colour = 0, offset = 0;
        BBOX tile;
        layout.viewPageLayout(n, &offset, &width, &height, &colour, &tile);
        for (int32_t row = 0; row < height; ++row)
            pixels.insert(pixels.end(), page->data + row * 8, page->data + row * 8 + width * 4);
        file->freePage(page);
        return pixels;
    }

    std::vector<std::vector<unsigned char>> allBoxPixels(V787_FILE *file)
    {
        std::vector<std::vector<unsigned char>> all;
        for (int32_t n = 0; n < PAGES; ++n)
            all.push_back(boxPixels(file, n));
        return all;
    }

    // The file at the path opened again, for reading.
    std::unique_ptr<V787_FILE> reopened(const char *name, bool packed)
    {
        TY_PATH path = pathOf(name);
        auto file = std::make_unique<V787_FILE>(&path, packed ? 1 : 0);
        if (packed)
            file->setRawOwner(&layout);
        file->openForBrowsing();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return file;
    }

    ThreeByThreeBox layout;
};

struct LAYOUT_CASE {
    const char *name;
    bool sourcePacked, copyPacked;
};
const LAYOUT_CASE LAYOUTS[] = {
    {"packed-into-whole", true, false},
    {"whole-into-packed", false, true},
    {"packed-into-packed", true, true},
    {"whole-into-whole", false, false},
};

// A file linked to another shows the other's pages until it commits; the
// commit takes them over, and the file shows the same pixels from its own
// disk afterwards, with its own edit on top.
TEST_F(V787LayoutTest, LinkedFileTakesOverPagesWhateverTheTwoLayouts)
{
    for (const LAYOUT_CASE &c : LAYOUTS) {
        SCOPED_TRACE(c.name);
        const std::string baseName = std::string(c.name) + ".base", linkedName = std::string(c.name) + ".linked";
        auto base = made(baseName.c_str(), c.sourcePacked);
        ASSERT_NO_FATAL_FAILURE(paint(base.get(), 20));
        base->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto linked = made(linkedName.c_str(), c.copyPacked);
        linked->linkTo(base.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::vector<std::vector<unsigned char>> expected = allBoxPixels(linked.get());
        EXPECT_EQ(expected, allBoxPixels(base.get()));
        PAGE *page = nullptr;
        linked->editPage(2, &page);
        ASSERT_NE(page, nullptr);
        page->data[1] = 99;
        linked->freePage(page);
        expected[2][1] = 99;

        linked->commit();
        ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": "
                                     << errorMessage[errorLevel];
        EXPECT_EQ(linked->viewLinkedFile(), nullptr);
        linked->close();
        base->close();
        auto again = reopened(linkedName.c_str(), c.copyPacked);
        EXPECT_EQ(allBoxPixels(again.get()), expected);
        again->close();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

TEST_F(V787LayoutTest, CreateFromCopiesPagesWhateverTheTwoLayouts)
{
    for (const LAYOUT_CASE &c : LAYOUTS) {
        SCOPED_TRACE(c.name);
        const std::string sourceName = std::string(c.name) + ".source", copyName = std::string(c.name) + ".copy";
        auto source = made(sourceName.c_str(), c.sourcePacked);
        ASSERT_NO_FATAL_FAILURE(paint(source.get(), 40));
        source->commit();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<std::vector<unsigned char>> expected = allBoxPixels(source.get());

        TY_PATH path = pathOf(copyName.c_str());
        V787_FILE copy(&path, c.copyPacked ? 1 : 0);
        if (c.copyPacked) {
            copy.setRawOwner(&layout);
            copy.setFixed(TRUE);
        }
        copy.createFrom(source.get());
        ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": "
                                     << errorMessage[errorLevel];
        copy.close();
        source->close();
        auto again = reopened(copyName.c_str(), c.copyPacked);
        EXPECT_EQ(allBoxPixels(again.get()), expected);
        again->close();
    }
}

// Pages of another size cannot be taken over page by page: refused with a
// message, and nothing is copied.
TEST_F(V787LayoutTest, PagesOfAnotherSizeAreRefused)
{
    auto base = made("sized.base", false);
    base->commit();
    TY_PATH path = pathOf("sized.linked");
    V787_FILE linked(&path, 0);
    linked.create(0, LAYOUT_PAGE_BYTES * 2, PAGES, 0, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    linked.linkTo(base.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    linked.commit();
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], v787::ERR_BAD_ARGUMENT);
    EXPECT_NE(std::strstr(errorMessage[errorLevel], "pages of another size"), nullptr) << errorMessage[errorLevel];
    resetErrorState();
    linked.close();
    base->close();
    resetErrorState();
}

} // namespace
