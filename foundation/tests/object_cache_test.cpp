/*
 * Exercises OBJECT_CACHE, which hands out objects of one fixed size from a chain of pages. Tests
 * that build a cache pick its page size to control when a page fills, then allocate and release
 * objects and check addresses, page count, chain head and the error slots. An expected error has
 * to be taken or reset before the next step, because later checks read the same slots.
 */
#include <cstring>
#include <vector>

#include "foundation/object_cache.h"
#include "foundation/tests/library_test.h"

namespace {

class ObjectCache : public LibraryTest {};

// Reads the leading pointer-sized word through memcpy, which is valid whatever type the memory
// holds.
void *firstWord(void *object)
{
    void *word;
    std::memcpy(&word, object, sizeof word);
    return word;
}

TEST_F(ObjectCache, EightByteObjectsFillAPageThenANewPageGoesInFront)
{
    OBJECT_CACHE cache(8, 16384);
    ASSERT_FALSE(errorPending());
    // The header comes off the page first, and the integer division then drops a tail too short
    // for another object.
    const uint32_t perPage = (16384 - OBJECT_CACHE::PAGE_HEADER_SIZE) / 8;
    EXPECT_EQ(cache.viewObjectsPerPage(), perPage);
    const OBJECT_CACHE::PAGE *firstPage = cache.viewHead();

    std::vector<unsigned char *> objects;
    for (uint32_t i = 0; i < perPage; ++i) {
        auto *object = static_cast<unsigned char *>(cache.allocate());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(firstWord(object), nullptr);
        if (!objects.empty()) {
            EXPECT_EQ(object, objects.back() + 8) << "ascending address order";
        }
        objects.push_back(object);
    }
    EXPECT_EQ(cache.viewPageCount(), 1);

    // The first page is now full, so this one allocation must add a page, and the new page must
    // link to the old one.
    void *overflow = cache.allocate();
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(cache.viewPageCount(), 2);
    EXPECT_NE(cache.viewHead(), firstPage);
    EXPECT_EQ(cache.viewHead()->next, firstPage);
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectCache, ReleasedObjectsComeBackInReleaseOrder)
{
    // The page holds exactly four objects, so after four allocations no fresh one is left and the
    // next two must be the released ones, in the order of their release.
    OBJECT_CACHE cache(16, 16 * 4 + OBJECT_CACHE::PAGE_HEADER_SIZE);
    void *o[4];
    for (auto &p : o)
        p = cache.allocate();
    cache.deAllocate(o[2]);
    cache.deAllocate(o[0]);
    EXPECT_EQ(cache.allocate(), o[2]);
    EXPECT_EQ(cache.allocate(), o[0]);
    EXPECT_EQ(cache.viewPageCount(), 1);
}

TEST_F(ObjectCache, ReleasedObjectIsHandedOutWithAClearFirstWord)
{
    OBJECT_CACHE cache(16, 1024);
    auto *object = static_cast<unsigned char *>(cache.allocate());
    // A non-zero fill makes the cleared first word distinguishable from the bytes behind it, which
    // must keep 0xAB.
    std::memset(object, 0xAB, 16);
    cache.deAllocate(object);
    // Drain the page's fresh objects until the released one comes back.
    unsigned char *again = nullptr;
    // Released objects queue behind the fresh ones, so with n objects to a page the released one
    // comes back at the latest on the nth call.
    for (uint32_t i = 0; i < cache.viewObjectsPerPage() && again != object; ++i)
        again = static_cast<unsigned char *>(cache.allocate());
    ASSERT_EQ(again, object);
    EXPECT_EQ(firstWord(again), nullptr);
    EXPECT_EQ(again[8], 0xAB) << "only the first word is cleared";
}

TEST_F(ObjectCache, EmptiedPageIsFreedUnlessLastOfChain)
{
    // Room for exactly two 8-byte objects, so the third allocation needs a second page.
    const int32_t pageSize = OBJECT_CACHE::PAGE_HEADER_SIZE + 2 * 8;
    OBJECT_CACHE cache(8, pageSize);
    void *a = cache.allocate();
    void *b = cache.allocate();
    void *c = cache.allocate();  // second page, in front
    ASSERT_EQ(cache.viewPageCount(), 2);

    // The first page (the constructor's) is last in the chain: emptying it
    // keeps it.
    cache.deAllocate(a);
    cache.deAllocate(b);
    EXPECT_EQ(cache.viewPageCount(), 2);

    // The front page has a successor: emptying it frees it at once.
    cache.deAllocate(c);
    EXPECT_EQ(cache.viewPageCount(), 1);
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectCache, ForeignAddressesAreRefused)
{
    OBJECT_CACHE cache(16, 1024);
    auto *object = static_cast<unsigned char *>(cache.allocate());
    // The first object of a page lies directly behind the header, so stepping back by the header
    // size gives the page start.
    unsigned char *pageStart = object - OBJECT_CACHE::PAGE_HEADER_SIZE;
    int local = 0;
    struct Case {
        const char *name;
        void *address;
    } cases[] = {
        {"outside every page", &local},
        {"page start", pageStart},
        {"inside the header", pageStart + 8},
        {"inside an object", object + 4},
        {"unused page tail", pageStart + 1023},
    };
    for (const Case &c : cases) {
        cache.deAllocate(c.address);
        EXPECT_STREQ(errorWhere[0], "OBJECT_CACHE::deAllocate( void* obj_ptr )");
        EXPECT_EQ(takeError(), -51300) << c.name;
    }
    // Nothing changed: the object is still handed out and can be released.
    cache.deAllocate(object);
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectCache, UnusableSizesAreRefused)
{
    struct Case {
        int32_t objectSize, pageSize;
    } cases[] = {{4, 1024}, {0, 1024}, {-8, 1024}, {16, 40}, {8, -1}, {8, 0x7FFFFFFF}};
    for (const Case &c : cases) {
        OBJECT_CACHE cache(c.objectSize, c.pageSize);
        EXPECT_EQ(errorCode[0], -51301) << c.objectSize << " " << c.pageSize;
        // The constructor's error is cleared first, so that the out-of-memory error seen next can
        // only come from allocate.
        resetErrorState();
        EXPECT_EQ(cache.allocate(), nullptr);
        EXPECT_EQ(takeError(), ERR_OUT_OF_MEMORY);
    }
}

TEST_F(ObjectCache, LinkCacheHoldsTwoPointerObjects)
{
    EXPECT_EQ(linkCache().viewObjectSize(), int32_t(2 * sizeof(void *)));
    EXPECT_EQ(linkCache().viewPageSize(), 16384);
    EXPECT_EQ(&linkCache(), &linkCache());
}

} // namespace
