// Which store a picture names for work, display and replay, and the small
// queries over its stores and root.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/tests/library_test.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"

namespace {

// A store that is only ever named, never read.
class VIEWED_NAMED_STORE : public PIX_STORE {
public:
    VIEWED_NAMED_STORE() : PIX_STORE(newPersArgs(0, 4, 4)) {}
    Boolean viewStoreFlag() override { return FALSE; }
};

class PictureStoreViews : public LibraryTest {};

TEST_F(PictureStoreViews, WorkStoreIsTheReplayTargetFirstThenFastVersionAndSource)
{
    // The stores are declared outside the loop, so they outlive each picture that is handed their
    // addresses.
    VIEWED_NAMED_STORE target, fast, version, src;
    struct CASE {
        const char *name;
        Boolean targetSet;
        PIX_STORE *fastSrc, *version;
        PIX_STORE *expected;
    };
    // Each row takes away the winner of the row above, so the next store in line must be named:
    // with the target off the fast source comes before the version, without a fast source the
    // version is named, and the source store is left when neither is given.
    const CASE cases[] = {
        {"replay target, even in fast mode", TRUE, &fast, &version, &target},
        {"fast source store", FALSE, &fast, &version, &fast},
        {"version store", FALSE, nullptr, &version, &version},
        {"source store", FALSE, nullptr, nullptr, &src},
    };
    TY_PATH where("views.pic");
    for (const CASE &c : cases) {
        PICTURE picture(&where);
        picture.setSrcPixStore(&src);
        picture.setVersionPixStore(c.version);
        picture.setFastStores(c.fastSrc, nullptr);
        // The target store is handed over in every row and only the flag below varies, so the rows
        // with FALSE show that a target without its flag is passed over.
        picture.setReplayTargetStore(&target);
        picture.setReplayTargetSet(c.targetSet);
        PIX_STORE *named = nullptr;
        picture.viewWorkPixStore(&named);
        EXPECT_EQ(named, c.expected) << c.name;
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(PictureStoreViews, ResolutionIs72WithoutAStoreOrAStoredValue)
{
    TY_PATH where("res.pic");
    struct CASE {
        const char *name;
        bool withStore;
        float stored;
        float expected;
    };
    // A stored resolution of 0 counts as no value and answers 72, as a missing store does, while
    // 300 comes back unchanged.
    const CASE cases[] = {{"no store", false, 0, 72.0f}, {"stored 0", true, 0, 72.0f}, {"stored 300", true, 300, 300}};
    for (const CASE &c : cases) {
        PICTURE picture(&where);
        SIMPLE_RASTER store(nullptr);
        if (c.withStore) {
            store.createWithBackground(4, 4, OTYPE_RGBA, c.stored, nullptr, 0, 0, 1, 255);
            picture.setSrcPixStore(&store);
        }
        // -1 is none of the expected answers, so a call that leaves the output unwritten fails the
        // check.
        float resolution = -1;
        picture.viewResolution(&resolution);
        EXPECT_EQ(resolution, c.expected) << c.name;
        // A null output pointer is accepted and raises no error.
        picture.viewResolution(nullptr);
        // Both size pointers null: nothing asked, nothing reported.
        picture.viewRefSize(nullptr, nullptr);
        EXPECT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
    }
}

class PictureChangedArea : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }
};

TEST_F(PictureChangedArea, GrowsByEachNonEmptyBoxFromNothing)
{
    TY_PATH path = pathOf("area.tsy");
    PICTURE picture(&path);
    picture.create(50, 50, OTYPE_RGBA, 72.0f, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX none;
    struct STEP {
        BBOX noted;
        BBOX expected;
    };
    // Boxes are given as top, left, right, bottom. The last step joins (5, 6, 7, 8) with (-2, 10,
    // 12, 3): the smaller top -2 and left 6, the larger right 12 and bottom 8. The negative top is
    // kept, so the area is not clipped to the picture.
    const STEP steps[] = {
        {none, none},
        {BBOX(5, 6, 7, 8), BBOX(5, 6, 7, 8)},
        {none, BBOX(5, 6, 7, 8)},
        {BBOX(-2, 10, 12, 3), BBOX(-2, 6, 12, 8)},
    };
    for (const STEP &s : steps) {
        picture.noteChangedArea(s.noted);
        BBOX changed;
        picture.viewChangedArea(&changed);
        EXPECT_EQ(changed, s.expected);
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending());
}

} // namespace
