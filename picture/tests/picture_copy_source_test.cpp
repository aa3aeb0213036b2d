// The store a picture names for copying the missing pages of a raster file
// bound to it, by store view mode.
#include <gtest/gtest.h>

#include "foundation/tests/library_test.h"
#include "foundation/ty_path.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

namespace {

// A store that is only ever named, never read.
class NAMED_STORE : public PIX_STORE {
public:
    NAMED_STORE() : PIX_STORE(newPersArgs(0, 4, 4)) {}
    Boolean viewStoreFlag() override { return FALSE; }
};

class PictureCopySource : public LibraryTest {};

TEST_F(PictureCopySource, ViewModeOneTakesTheFirstSourceThatExistsElseTheCurrentStore)
{
    NAMED_STORE a, b, c;
    struct CASE {
        const char *name;
        uint8_t mode;
        PIX_STORE *fastSrc, *version, *src, *fastRaster;
        PIX_STORE *expected;
    };
    const CASE cases[] = {
        {"current store in fast mode", 0, &b, &b, &c, &a, &a},
        {"no current store", 0, &a, &b, &c, nullptr, nullptr},
        {"view mode 1: version before source", 1, nullptr, &b, &c, &a, &b},
        {"view mode 1: fast source first", 1, &a, &b, &c, nullptr, &a},
        {"view mode 1: the source store", 1, nullptr, nullptr, &c, &a, &c},
    };
    TY_PATH where("bound.pic");
    for (const CASE &k : cases) {
        PICTURE picture(&where);
        picture.setStoreViewMode(k.mode);
        picture.setFastStores(k.fastSrc, k.fastRaster);
        picture.setVersionPixStore(k.version);
        picture.setSrcPixStore(k.src);
        PIX_STORE *named = &c;
        picture.viewCopySourceStore(&named);
        EXPECT_EQ(named, k.expected) << k.name;
    }
    EXPECT_FALSE(errorPending());
}

}  // namespace
