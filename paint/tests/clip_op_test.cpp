// The image clip operation on a real picture: its record and the queries
// it answers, the selections it refuses (each with its message and nothing
// changed), and converting a lens, whose operations the clip replaces and
// whose converted mark and capture move to the recorded copy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/tests/picture_fixtures.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "paint/clip_op.h"
#include "paint/erase_op.h"
#include "paint/graphist_gi_op.h"
#include "paint/tests/picture_op_test_hosts.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

namespace {

// Runs the clip operation against a real picture file, with a test host that supplies the picture
// and a scripted message host that keeps what would be shown to the user. The cases build a lens
// with recorded erase operations, select it and call _perform, then look at the error state, the
// last message and the lens's operation list. A successful clip is recorded afterwards by a
// separate recordOp call, and the case checks what passes from the live operation to the copy. The
// stored form is tested apart from this, in a memory file.
class ClipOp : public PictureEffectTest {
protected:
    void SetUp() override
    {
        PictureEffectTest::SetUp();
        // The installed host is shared by the whole program, so the former one is kept here and
        // put back by TearDown.
        saved = BRED_OP_HOST::current();
        BRED_OP_HOST::install(&host);
        installMessageHost(&messages);
        TY_PATH path(temp.path("clip.tsy").c_str());
        picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        host.picture = picture;
    }
    void TearDown() override
    {
        // Errors left by a case are cleared first, so that they cannot affect the clean-up or the
        // next test. Both installed hosts are members of this fixture and must be uninstalled
        // before it is destroyed.
        resetErrorState();
        installMessageHost(nullptr);
        // The host must not go on pointing at the picture once it is deleted.
        host.picture = nullptr;
        delete picture;
        BRED_OP_HOST::install(saved);
        PictureEffectTest::TearDown();
    }
    // BBOX arguments run top, left, right, bottom, so BBOX(4, 4, 20, 16) gives a rectangle from
    // (4, 4) to (20, 16). The copies made by recordOp are noted in recorded in the order they were
    // made, which lets a case alter one particular operation of the lens.
    LENS *lensWithOps(const BBOX &box, int count)
    {
        REGION *region = new REGION(
            new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom), RECTANGLE::newArgs()),
            REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        for (int i = 0; i < count; ++i) {
            // The eraser lives for one pass of the loop; what the lens lists is the copy that
            // recordOp hands back.
            ERASE_OP eraser(ERASE_OP::newArgs());
            BRED_OP *copy = nullptr;
            lens->recordOp(&eraser, mgr, &copy);
            recorded.push_back(copy);
        }
        return lens;
    }
    SELECTION *selection()
    {
        SELECTION *s = nullptr;
        picture->viewSelection(&s);
        return s;
    }
    static size_t opCount(LENS *lens) { return listedMembers<BRED_OP>(lens->viewOpList()).size(); }
    void expectRefusedWith(int32_t message)
    {
        // A refusal shows its message itself and then raises the silent abort, so both are
        // checked. The error is reset before the message is looked at, so that the next _perform
        // in the same case starts without a pending error.
        EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
        resetErrorState();
        ASSERT_FALSE(messages.shown.empty());
        EXPECT_EQ(messages.shown.back().text, loadString(message));
    }

    paint_test::PICTURE_OP_TEST_HOST host;
    BRED_OP_HOST *saved = nullptr;
    SCRIPTED_MESSAGE_HOST messages;
    PICTURE *picture = nullptr;
    std::vector<BRED_OP *> recorded;
};

TEST_F(ClipOp, RecordAndQueries)
{
    CLIP_OP op;
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(op.viewType(), CLIP_OP_TYPE);
    EXPECT_EQ(op.viewKind(), CLIP_OP_KIND);
    EXPECT_TRUE(op.isEditing());
    EXPECT_TRUE(op.recordsOnCompletion());
    // Starts away from (0, 0), so that the check fails if getOffset writes nothing.
    LONG_POINT offset(7, 7);
    op.getOffset(LONG_POINT(3, 4), offset);
    EXPECT_EQ(offset, LONG_POINT(0, 0));
    PIX_STORE *source = nullptr, *rendered = nullptr;
    op.getSrcPixStore(&source);
    picture->viewRenderPixStore(&rendered);
    EXPECT_EQ(source, rendered);

    // Never built by hand.
    const std::vector<std::function<void()>> refused = {
        [&] {
            GEOM_COMP *shape = nullptr;
            op.noteConstructionBegin(LONG_POINT(1, 1), &shape);
        },
        [&] { op.noteConstructionEnd(); },
        [&] {
            BBOX box;
            op.getLimitBBox(LONG_POINT(1, 1), box);
        },
    };
    // The error is reset after each call, so that each must raise its own and cannot pass on the
    // one before.
    for (const auto &call : refused) {
        call();
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        resetErrorState();
    }
}

// The clip is stored as the raster record and reads back as a clip; a
// damaged record is refused.
TEST_F(ClipOp, StoredAsTheRasterRecord)
{
    // Both passes store the same operation; the damaged one differs by a single flag byte, so the
    // refusal can come from nothing else.
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "sound");
        MEM_PERS_FILE file;
        auto *op = new CLIP_OP();
        op->setRasterBBox(BBOX(1, 2, 30, 40));
        file.storeObject(op);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        MEM_PERS_FILE::ENTITY &entity = file.entities[id];
        // Body offsets count 4 leading bytes that are not part of the stored data, so sizes and
        // offsets into the entity are 4 less.
        EXPECT_EQ(entity.size, RASTER_OP_BODY_END - 4);
        EXPECT_EQ(entity.refs.size(), size_t(RASTER_OP_REF_SLOTS));
        // The flag is set to 2, which is neither TRUE nor FALSE.
        if (damaged)
            entity.data[size_t(raster_op_offsets::RO_REFRESH_PENDING - 4)] = 2;
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (damaged) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<CLIP_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        BBOX box;
        back->viewRasterBBox(box);
        EXPECT_EQ(box, BBOX(1, 2, 30, 40));
    }
}

TEST_F(ClipOp, SelectionsItCannotClipAreRefused)
{
    // Nothing selected.
    CLIP_OP none;
    none._perform();
    expectRefusedWith(MSG_CLIP_SELECTION);

    // The op's own Mask Out option on a selected lens.
    LENS *lens = lensWithOps(BBOX(4, 4, 20, 16), 2);
    selection()->addLens(lens, FALSE);
    CLIP_OP masked;
    // The flag is set on the clip itself while the lens's own operations are still unflagged, so
    // this message is told apart from the one for the operations below.
    masked.viewBody()[gi_op_offsets::REGION_LAYER_FLAG] = 1;
    masked._perform();
    expectRefusedWith(MSG_CLIP_MASK_OUT);
    EXPECT_EQ(opCount(lens), 2u);

    // A lens whose second operation uses Mask Out keeps all of them.
    recorded[1]->viewBody()[gi_op_offsets::REGION_LAYER_FLAG] = 1;
    CLIP_OP op;
    op._perform();
    expectRefusedWith(MSG_CLIP_MASK_OUT_OPS);
    // The first operation is acceptable and the second is not. A count still at 2 shows that
    // nothing was removed before the refusal; removing them one by one while checking would leave
    // 1.
    EXPECT_EQ(opCount(lens), 2u);
    EXPECT_FALSE(op.isConverted());
    EXPECT_EQ(op.viewRaster(), nullptr);
    selection()->removeAll(FALSE);
}

TEST_F(ClipOp, ALensIsConvertedAndTheMarkAndCaptureMoveToTheCopy)
{
    LENS *lens = lensWithOps(BBOX(4, 4, 20, 16), 3);
    selection()->addLens(lens, FALSE);
    CLIP_OP op;
    op._perform();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The list is empty rather than holding one entry: _perform takes out the three erasers but
    // does not add the clip, which happens with recordOp below.
    EXPECT_EQ(opCount(lens), 0u);
    EXPECT_TRUE(op.isConverted());
    ASSERT_NE(op.viewRaster(), nullptr);
    ASSERT_NE(op.viewPlacedShape(), nullptr);

    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    BRED_OP *copy = nullptr;
    // Recording moves the state instead of copying it: the converted mark and the capture go to
    // the copy, and op is left without them, so the two never both hold the same raster.
    lens->recordOp(&op, mgr, &copy);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *clip = dynamic_cast<CLIP_OP *>(copy);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->isConverted());
    EXPECT_FALSE(op.isConverted());
    EXPECT_TRUE(clip->isRecorded());
    // The copy holds the capture; the live op keeps nothing of it.
    EXPECT_NE(clip->viewRaster(), nullptr);
    EXPECT_EQ(op.viewRaster(), nullptr);
    EXPECT_EQ(op.viewPlacedShape(), nullptr);
    EXPECT_EQ(op.viewWorkingCopy(), nullptr);
    selection()->removeAll(FALSE);
}

} // namespace
