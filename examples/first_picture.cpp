// A first picture: make a 64 x 48 white picture, lay a lens over part of
// it (a rectangular region carrying an operation that paints its box
// grey), replay, undo and redo the lens, save, reopen the file and read
// the pixels back.  image_file.cpp goes on from here: an image file read,
// an effect laid on it and the result written as an image file.
//
//   first_picture [work-folder]
//
// The work folder defaults to the temporary folder; everything made there
// is removed at the end.
#include <cstdio>

#include "example_support.h"

#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "picture/objects/replay_picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

using namespace example;

namespace {

// An operation: paints its box in one grey level onto the picture being
// replayed.  Real operations (fills, strokes, effects) derive from BRED_OP
// the same way.  It is a persistent object: undo, redo and reopening read
// it back from the picture's file, so it keeps its box and grey level in
// its body (after the base's 44 bytes) and is registered with the object
// factory under type 11, an operation type whose class the program
// supplies.
class GREY_BOX_OP : public BRED_OP {
public:
    static constexpr int32_t TYPE = 11, BODY_BYTES = 72;
    static ImplConstr newArgs() { return newPersArgs(TYPE, BODY_BYTES, 8); }

    // Loaded from a file (or made new, then set with paint()).
    explicit GREY_BOX_OP(const ImplConstr &args) : BRED_OP(args) {}
    GREY_BOX_OP(const BBOX &box, uint8_t grey) : BRED_OP(newArgs()) { paint(box, grey); }

    void paint(const BBOX &box, uint8_t grey)
    {
        putInt32(body, 44, box.top);
        putInt32(body, 48, box.left);
        putInt32(body, 52, box.right);
        putInt32(body, 56, box.bottom);
        body[60] = grey;
    }
    BBOX box() const { return BBOX(getInt32(body, 44), getInt32(body, 48), getInt32(body, 52), getInt32(body, 56)); }

    void replayOn(PICTURE *picture) override
    {
        PIX_STORE *store = nullptr;
        if (REPLAY_PICTURE *target = replayPictureOf(picture))
            target->viewTopPixStore(&store);
        if (store == nullptr)
            return;
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(body[60] / 255.0f, body[60] / 255.0f, body[60] / 255.0f);
        store->fillWithColor(box(), &grey, 1.0f);
    }
    // The box the operation changes, so that a replay redraws only that.
    void viewRenderedBBox(BBOX &out, int16_t *extra, int32_t *brush, int32_t *spare) override
    {
        out = box();
        *extra = 0;
        *brush = 0;
        *spare = 0;
    }
    Boolean isCacheable() override { return FALSE; }
    // A copy for the lens that records the operation; within one group
    // duplication every ask for a copy gets the same copy.
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        PERS_OBJECT *earlier = nullptr;
        if (viewEarlierCopy(objectId, mgr, &earlier, "GREY_BOX_OP::duplicate")) {
            *copy_ptr = dynamic_cast<BRED_OP *>(earlier);
            if (is_new_ptr != nullptr)
                *is_new_ptr = FALSE;
            return;
        }
        GREY_BOX_OP *copy = new GREY_BOX_OP(box(), body[60]);
        _copyTo(copy);
        if (entityTableExists())
            addToEntityTable(objectId, copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    registerPersType(GREY_BOX_OP::TYPE, buildPersObject<GREY_BOX_OP>);
    // A folder of our own for the picture, the session's settings and its
    // scratch files.
    WORK_SESSION work("lw-first-picture", argc > 1 ? argv[1] : nullptr);
    const std::string file = work.path("first.tsy");
    TY_PATH path(file.c_str());

    // 1. A blank white picture, 64 x 48 RGBA at 72 dpi, in a new file.
    PICTURE *picture = new PICTURE(&path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    picture->create(64, 48, OTYPE_RGBA, 72.0f, &white);
    check("create");
    BBOX whole;
    picture->viewBBox(&whole);

    // 2. A lens: a region (a rectangle) with an operation recorded on it,
    //    added to the picture's current operation layer as one undo step.
    picture->softCommit();
    const BBOX box(10, 8, 39, 29);  // top, left, right, bottom
    GREY_BOX_OP grey(box, 0x40);
    layLens(picture, box, &grey);
    check("lay the lens");

    // 3. Replay: every lens's operations over the picture, into its pixels.
    picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    check("replay");
    std::printf("after replay:  inside %d, outside %d\n", redAt(*picture, 20, 20), redAt(*picture, 2, 2));

    // 4. Undo takes the lens and its pixels back; redo brings them again.
    picture->undo();
    check("undo");
    std::printf("after undo:    inside %d\n", redAt(*picture, 20, 20));
    picture->redo();
    check("redo");
    std::printf("after redo:    inside %d\n", redAt(*picture, 20, 20));

    // 5. Save and close.
    picture->commit();
    picture->close(TRUE);
    check("save");
    delete picture;

    // 6. Reopen the file and read the pixels back.
    PICTURE reopened(&path);
    reopened.open(FALSE, FALSE);
    check("reopen");
    const int inside = redAt(reopened, 20, 20), outside = redAt(reopened, 2, 2);
    std::printf("reopened:      inside %d, outside %d\n", inside, outside);
    reopened.close(FALSE);
    check("close");
    return inside == 0x40 && outside == 0xff ? 0 : 1;
}
