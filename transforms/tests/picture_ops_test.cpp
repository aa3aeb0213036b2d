// The whole-picture resize and rotation: their stored records, the angle the
// dialog stores, and the new pictures they write.
#include "transforms/picture_ops.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture.h"
#include "pixels/simple_raster.h"
#include "pixels/color.h"

namespace {

// Both operations are stored through one in-memory file, checked as raw bytes, then loaded again
// from those bytes. Going through the bytes pins the field offsets, which a plain store and load
// could not do if both sides moved together.
TEST(PictureOpRecords, FieldsAreStoredAfterThePaintingRecord)
{
    resetErrorState();
    MEM_PERS_FILE file;
    auto *resize = new RESIZE_PIC_OP(RESIZE_PIC_OP::newArgs());
    // The height of -1 is deliberate: the setter and the store both accept it, and only the load
    // at the end of the test rejects it.
    resize->setSize(640, -1, 300);
    auto *rotate = new ROTATE_PIC_OP(ROTATE_PIC_OP::newArgs());
    EXPECT_EQ(rotate->viewAngle(), 0);
    rotate->setAngle(-90);
    EXPECT_EQ(resize->viewKind(), 221);
    EXPECT_EQ(rotate->viewKind(), 49);
    EXPECT_TRUE(resize->isPictureOp());
    EXPECT_TRUE(rotate->isPictureOp());
    file.storeObject(resize);
    file.storeObject(rotate);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The ids are taken before the unload, because afterwards the objects are reached only through
    // the file and no longer through these pointers.
    const int32_t resize_id = resize->viewObjectId(), rotate_id = rotate->viewObjectId();
    file.unloadObjects();
    const MEM_PERS_FILE::ENTITY &r = file.entities[resize_id];
    EXPECT_EQ(r.classNumber, RESIZE_PIC_OP_TYPE);
    EXPECT_EQ(r.size, RESIZE_PIC_OP_BODY_BYTES - 4);
    // The stored data leaves out the first 4 bytes of the body, hence the size of BODY_BYTES - 4.
    // Moving the pointer back by 4 lets offsets count from the start of the body, so offset 204
    // reads data byte 200.
    EXPECT_EQ(getInt32(r.data.data() - 4, 204), 640);
    EXPECT_EQ(getInt32(r.data.data() - 4, 208), -1);
    EXPECT_EQ(getInt32(r.data.data() - 4, 212), 300);
    const MEM_PERS_FILE::ENTITY &t = file.entities[rotate_id];
    EXPECT_EQ(t.classNumber, ROTATE_PIC_OP_TYPE);
    EXPECT_EQ(t.size, ROTATE_PIC_OP_BODY_BYTES - 4);
    EXPECT_EQ(getInt32(t.data.data() - 4, 204), -90);

    // The rotation reads back as stored; a resize to a negative size is
    // damage.
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(rotate_id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(dynamic_cast<ROTATE_PIC_OP *>(loaded), nullptr);
    EXPECT_EQ(dynamic_cast<ROTATE_PIC_OP *>(loaded)->viewAngle(), -90);
    file.viewObject(resize_id, &loaded);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    // The error state is shared by all tests, so the expected error is cleared before the next one
    // runs.
    resetErrorState();
}

TEST(PictureOpRecords, CopiesKeepTheFieldsAndAnglesAddWithoutReduction)
{
    resetErrorState();
    ROTATE_PIC_OP rotate(ROTATE_PIC_OP::newArgs());
    rotate.setAngle(270);
    // 270 + 180 stays 450 rather than becoming 90; whole turns are dropped only when the picture
    // is turned.
    rotate.addToAngle(180);
    EXPECT_EQ(rotate.viewAngle(), 450);
    BRED_OP *copy = nullptr;
    rotate.duplicate(nullptr, &copy);
    // The caller owns the duplicate, and taking it over at once frees it even when the next
    // assertion leaves the test.
    std::unique_ptr<BRED_OP> owned(copy);
    ASSERT_NE(dynamic_cast<ROTATE_PIC_OP *>(copy), nullptr);
    EXPECT_EQ(dynamic_cast<ROTATE_PIC_OP *>(copy)->viewAngle(), 450);

    RESIZE_PIC_OP resize(RESIZE_PIC_OP::newArgs());
    resize.setSize(10, 20, 72);
    BRED_OP *resize_copy = nullptr;
    resize.duplicate(nullptr, &resize_copy);
    std::unique_ptr<BRED_OP> owned_resize(resize_copy);
    int32_t w = 0, h = 0, res = 0;
    ASSERT_NE(dynamic_cast<RESIZE_PIC_OP *>(resize_copy), nullptr);
    dynamic_cast<RESIZE_PIC_OP *>(resize_copy)->viewSize(&w, &h, &res);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(res, 72);
}

TEST(PictureOpRecords, TheDialogStoresANegativeEntryAsAPositiveAngle)
{
    // A negative entry gains one full turn, so -90 gives 270 and -359 gives 1, while 450 passes
    // through unreduced.
    const struct {
        int32_t entry, stored;
    } cases[] = {{-90, 270}, {90, 90}, {0, 0}, {-359, 1}, {450, 450}};
    for (const auto &c : cases) EXPECT_EQ(rotateImageDialogAngle(c.entry), c.stored) << c.entry;
}

// Gives each test a session whose current picture is a new 64 x 48 source. The operations are
// performed with a null editor, so that current picture is what they work on.
class PictureOps : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PICTURE_DIRECTORY *folder = nullptr;
        session->viewCurrentPicDir(&folder);
        ASSERT_NE(folder, nullptr);
        SIMPLE_RASTER store(nullptr);
        // The sides differ so that a quarter turn shows up as swapped width and height.
        store.createDefault(64, 48, OTYPE_RGBA, 32, 32);
        PICTURE *made = nullptr;
        folder->createPicture("source.tsy", &store, &made, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(made, nullptr);
        picture = made;
        session->setCurrentPicture(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        // A failed test can leave an error pending, so it is cleared before the session is used
        // again. The rest undoes SetUp in reverse: current picture, session, folders.
        resetErrorState();
        session->setCurrentPicture(nullptr);
        session.reset();
        SessionFoldersTest::TearDown();
    }
    // The picture the operation made current, its size and file name.
    void viewResult(BBOX *box, std::string *name)
    {
        PICTURE *current = nullptr;
        session->viewCurrentPicture(&current);
        ASSERT_NE(current, nullptr);
        ASSERT_NE(current, picture);
        current->viewBBox(box);
        const TY_PATH *path = current->viewFilePath();
        ASSERT_NE(path, nullptr);
        const std::string full = path->viewString();
        *name = full.substr(full.find_last_of('/') + 1);
        // Makes the source current again, so the next round of a loop starts from it and not from
        // the last result.
        session->setCurrentPicture(picture);
    }
    std::unique_ptr<SESSION> session;
    PICTURE *picture = nullptr;
};

TEST_F(PictureOps, ARotationTurnsByTheAngleModuloAFullTurn)
{
    // 450 leaves 90 after a full turn and swaps the sides, as -90 does; 180 keeps them.
    const struct {
        int32_t degrees;
        int32_t width, height;
    } cases[] = {{450, 48, 64}, {180, 64, 48}, {-90, 48, 64}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.degrees);
        ROTATE_PIC_OP op(ROTATE_PIC_OP::newArgs());
        op.setAngle(c.degrees);
        op.performOn(nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        BBOX box;
        std::string name;
        viewResult(&box, &name);
        // Box edges are inclusive, so a width of 48 runs from 0 to 47.
        EXPECT_EQ(box.right - box.left + 1, c.width);
        EXPECT_EQ(box.bottom - box.top + 1, c.height);
        EXPECT_EQ(name.rfind("pic_", 0), 0u) << name;
    }
}

TEST_F(PictureOps, ResizesWriteNewFilesAndClearTheSelection)
{
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    std::set<std::string> names;
    const struct {
        int32_t w, h;
    } sizes[] = {{32, 24}, {100, 7}};
    for (const auto &s : sizes) {
        // Each round needs a new selected lens, since the previous resize left the selection
        // cleared.
        REGION *region =
            new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(9, 9), RECTANGLE::newArgs()), REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        picture->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
        selection->addLens(lens, TRUE);
        // Proves that something was selected, so that the zero mode afterwards is the work of the
        // resize.
        ASSERT_NE(selection->viewMode(), 0);
        RESIZE_PIC_OP op(RESIZE_PIC_OP::newArgs());
        op.setSize(s.w, s.h, 150);
        op.performOn(nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        picture->viewSelection(&selection);
        ASSERT_NE(selection, nullptr);
        EXPECT_EQ(selection->viewMode(), 0);
        BBOX box;
        std::string name;
        viewResult(&box, &name);
        // The box takes top, left, right, bottom, so 32 x 24 gives right 31 and bottom 23. The
        // second size, 100 x 7, widens one side and shrinks the other, which shows that
        // proportions are not kept.
        EXPECT_EQ(box, BBOX(0, 0, s.w - 1, s.h - 1));
        EXPECT_EQ(name.rfind("pic_", 0), 0u) << name;
        names.insert(name);
    }
    // The set drops duplicates, so two entries mean that the second resize did not reuse the first
    // one's file name.
    EXPECT_EQ(names.size(), 2u);
}

} // namespace
