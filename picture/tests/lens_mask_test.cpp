// The lens mask: one mask at a time, installed from a region or a store,
// loaded for the region, copied once in a pass, stored; and the lens that
// moves, scales and turns it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/op_masks/paste_mask.h"
#include "picture/objects/region.h"
#include "picture/tests/mask_test_host.h"
#include "picture/tests/picture_test_session.h"

// Exercises the lens mask by itself, through its stored record and through the lens that carries
// it. Most tests install a paste mask from a region or a grey mask from a small store, then read
// back its shape, box or loaded bytes. Helper ops and stores record the calls that reach them, so
// a test can tell what was passed on. The last test mixes the operations at random and compares
// the mask with a simple model after every step. Error state is global, so expected errors are
// reset before the next check.
#define ASSERT_NO_LENS_MASK_ERROR()                                                                                   \
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// Over a 4 x 3 store the levels run from 30 to 53 and no two pixels share one, so a swapped row or
// column shows up.
unsigned char level(uint32_t x, uint32_t y) { return static_cast<unsigned char>(30 + 10 * y + x); }

// A source store that counts how often it is opened and closed.
class COUNTED_SOURCE : public RASTER_FILE {
public:
    COUNTED_SOURCE() : RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs()) {}
    // The count goes up before the base class is called, so an open that fails is counted too.
    void open(Boolean read_only) override
    {
        ++opens;
        RASTER_FILE::open(read_only);
    }
    void close(Boolean read_only) override
    {
        ++closes;
        RASTER_FILE::close(read_only);
    }
    int opens = 0;
    int closes = 0;
};

class LensMask : public PicturePageSessionTest {
protected:
    void SetUp() override
    {
        PicturePageSessionTest::SetUp();
        registerPictureTestTypes();
    }
    // The caller owns the region. Boxes are given as top, left, right, bottom, so the square runs
    // from 0 to side both ways.
    static REGION *squareRegion(float side)
    {
        return new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, side, side)), REGION::newArgs());
    }
    // The box includes its last pixel: 0 to 3 across and 0 to 2 down make the 4 x 3 store.
    static std::unique_ptr<RASTER_FILE> greySource()
    {
        return std::unique_ptr<RASTER_FILE>(makeMaskSource(4, 3, BBOX(0, 0, 3, 2), level));
    }
};

// Installing one kind of mask deletes the other; an empty lens mask has no
// shape, and setMask with null leaves it empty.
TEST_F(LensMask, OneMaskAtATime)
{
    LENS_MASK mask(LENS_MASK::newArgs());
    PIC_TEST_SHAPE some_shape(FLOAT_BBOX(0, 0, 1, 1));
    // The pointer starts out set, so the null found below must have been written by viewShape.
    GEOM_COMP *shape = &some_shape;
    mask.viewShape(&shape);
    EXPECT_EQ(shape, nullptr);

    std::unique_ptr<REGION> region(squareRegion(6));
    mask.setPasteMask(nullptr, region.get(), 1);
    ASSERT_NO_LENS_MASK_ERROR();
    ASSERT_NE(mask.viewPasteMask(), nullptr);
    EXPECT_EQ(mask.viewGrayMask(), nullptr);
    mask.viewShape(&shape);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(mask.viewMaskBBox(), BBOX(0, 0, 6, 6));

    std::unique_ptr<RASTER_FILE> source = greySource();
    // The offset (2.9, -1.5) becomes (2, -1). The store's box, 0 to 3 across and 0 to 2 down, then
    // moves to 2 to 5 across and -1 to 1 down; rounding down would have given -2 for the top.
    mask.setGrayMask(nullptr, source.get(), FLOAT_POINT(2.9f, -1.5f));
    ASSERT_NO_LENS_MASK_ERROR();
    EXPECT_EQ(mask.viewPasteMask(), nullptr);
    MASK *grey = dynamic_cast<MASK *>(mask.viewGrayMask());
    ASSERT_NE(grey, nullptr);
    mask.viewShape(&shape);
    ASSERT_NE(shape, nullptr);
    BBOX box;
    shape->viewBBox(box);
    EXPECT_EQ(box, BBOX(-1, 2, 5, 1)) << "the offset truncated towards zero";
    // The mask's own box stays in the store's coordinates; only the shape carries the offset.
    EXPECT_EQ(mask.viewMaskBBox(), BBOX(0, 0, 3, 2)) << "the store's box";

    mask.setPasteMask(nullptr, region.get(), 0);
    EXPECT_EQ(mask.viewGrayMask(), nullptr);
    // setMask takes the address of the caller's pointer because it clears that pointer when it
    // takes a mask over. Here it points to null, which just empties the lens mask.
    ATTENUATOR *none = nullptr;
    mask.setMask(&none);
    EXPECT_EQ(mask.viewPasteMask(), nullptr);
    EXPECT_EQ(mask.viewGrayMask(), nullptr);
    mask.viewShape(&shape);
    EXPECT_EQ(shape, nullptr);

    // A given mask is taken over.
    ATTENUATOR *given = new MASK(MASK::newArgs());
    static_cast<MASK *>(given)->setOutline(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 2, 3, 4)));
    // The address is kept aside because setMask nulls the caller's pointer, and the check needs
    // something to compare with.
    ATTENUATOR *kept = given;
    mask.setMask(&given);
    EXPECT_EQ(given, nullptr);
    EXPECT_EQ(mask.viewGrayMask(), kept);
    // This mask was given an outline and no store, so its box is that of the outline.
    EXPECT_EQ(mask.viewMaskBBox(), BBOX(1, 2, 3, 4));
    ASSERT_NO_LENS_MASK_ERROR();
}

// The store is opened for the copy and closed again, also when the mask
// cannot be made; a failed mask leaves none.  A fast-mode factor of 1
// gives the new mask no reduced copy; a factor of 4 does.
TEST_F(LensMask, GreyMaskFromAStore)
{
    COUNTED_SOURCE source;
    source.createDefault(4, 3, OTYPE_MASK, 0, 0);
    ASSERT_NO_LENS_MASK_ERROR();
    // The counts so far are the base line, since creating the store may open and close it too.
    // Only the differences are compared below.
    const int opens = source.opens, closes = source.closes;
    MASK_TEST_HOST host;
    host.zoom = 1;
    LENS_MASK mask(LENS_MASK::newArgs());
    mask.setGrayMask(nullptr, &source, FLOAT_POINT(0, 0));
    ASSERT_NO_LENS_MASK_ERROR();
    EXPECT_EQ(source.opens - opens, source.closes - closes);
    MASK *grey = dynamic_cast<MASK *>(mask.viewGrayMask());
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->viewReducedMask(), nullptr);
    EXPECT_EQ(grey->viewReducedOutline(), nullptr);

    host.zoom = 4;
    mask.setGrayMask(nullptr, &source, FLOAT_POINT(0, 0));
    ASSERT_NO_LENS_MASK_ERROR();
    // The second setGrayMask replaced the mask, so the pointer is fetched again; the old one must
    // not be used any more.
    grey = dynamic_cast<MASK *>(mask.viewGrayMask());
    ASSERT_NE(grey, nullptr);
    EXPECT_NE(grey->viewReducedMask(), nullptr);
    EXPECT_NE(grey->viewReducedOutline(), nullptr);

    // Without a scratch manager and without a raster manager the mask has
    // nowhere to keep its pixels.  (The temporary store of the mask before
    // leaves the session's list while there is a session.)
    mask.clearMasks();
    // The services are put back before the remaining checks. Between the two install calls only
    // EXPECT is used, as a failed ASSERT would return and leave the later tests without a session.
    SESSION_SERVICES *services = SESSION_SERVICES::current();
    SESSION_SERVICES::install(nullptr);
    const int opens_before = source.opens, closes_before = source.closes;
    mask.setGrayMask(nullptr, &source, FLOAT_POINT(0, 0));
    EXPECT_TRUE(errorPending());
    resetErrorState();
    SESSION_SERVICES::install(services);
    EXPECT_EQ(source.opens - opens_before, source.closes - closes_before) << "closed after the failure";
    EXPECT_EQ(mask.viewGrayMask(), nullptr);

    // Neither value can become a 32-bit pixel offset: one is not a number, and 3.0e9 lies above
    // 2147483647. Converting them is undefined in C++, so the call has to refuse them first.
    for (float bad : {std::nanf(""), 3.0e9f}) {
        mask.setGrayMask(nullptr, &source, FLOAT_POINT(bad, 0));
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << bad;
        // Each round clears its own error, so the next one reads the code of its own call.
        resetErrorState();
        EXPECT_EQ(mask.viewGrayMask(), nullptr);
    }
}

// Loads go to the mask there is; a skipped lens mask loads nothing.
TEST_F(LensMask, LoadsGoToTheMaskUnlessSkipped)
{
    std::unique_ptr<RASTER_FILE> source = greySource();
    LENS_MASK mask(LENS_MASK::newArgs());
    mask.setGrayMask(nullptr, source.get(), FLOAT_POINT(0, 0));
    ASSERT_NO_LENS_MASK_ERROR();
    const BBOX box(0, 0, 3, 2);
    // The filler 0x11 is 17, below the lowest level of 30, so a byte that the load missed cannot
    // pass for a pixel.
    std::vector<char> out(12, char(0x11));
    mask.beginLoad(box, 1);
    mask.loadPart(OTYPE_MASK, out.data(), box, box, 1);
    mask.endLoad();
    ASSERT_NO_LENS_MASK_ERROR();
    // Rows are four bytes apart: the pixel at x 1, y 2 is byte 9 and must be 30 + 20 + 1 = 51.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(static_cast<unsigned char>(out[y * 4 + x]), level(x, y)) << x << "," << y;

    // The grey mask stays installed, so it is the skip mark alone that keeps the three load calls
    // from writing.
    mask.setSkipMark(TRUE);
    std::vector<char> untouched(12, char(0x11));
    mask.beginLoad(box, 1);
    mask.loadPart(OTYPE_MASK, untouched.data(), box, box, 1);
    mask.endLoad();
    ASSERT_NO_LENS_MASK_ERROR();
    EXPECT_EQ(untouched, std::vector<char>(12, char(0x11)));

    // The shape reports coverage 200 at every point and its box reaches past the loaded one, so
    // all twelve bytes must come out as 200.
    std::unique_ptr<REGION> region(
        new REGION(new COVERAGE_SHAPE(FLOAT_BBOX(0, 0, 9, 9), [](int32_t, int32_t) { return 200; }),
                   REGION::newArgs()));
    mask.setSkipMark(FALSE);
    mask.setPasteMask(nullptr, region.get(), 1);
    std::vector<char> pasted(12, 0);
    mask.beginLoad(box, 1);
    mask.loadPart(OTYPE_MASK, pasted.data(), box, box, 1);
    mask.endLoad();
    ASSERT_NO_LENS_MASK_ERROR();
    EXPECT_EQ(pasted, std::vector<char>(12, char(200)));
}

// In a pass the first copy comes back with what it holds: a second
// duplicate keeps its mask's copy and brings that up to the mask's
// present state.
TEST_F(LensMask, DuplicatedTwiceInAPassIsOneCopy)
{
    MEM_PERS_FILE file;
    std::unique_ptr<REGION> region(squareRegion(5));
    // Made on the heap because the file takes it over with storeTree and frees it in
    // unloadObjects.
    LENS_MASK *stored = new LENS_MASK(LENS_MASK::newArgs());
    stored->setPasteMask(nullptr, region.get(), 1);
    stored->storeTree(&file);
    ASSERT_NO_LENS_MASK_ERROR();
    // From here to endEntityTable the copies are remembered by their originals, which is how the
    // second duplicate finds the first.
    PERS_OBJECT::beginEntityTable(8);
    LENS_MASK *first = nullptr, *again = nullptr;
    // Both flags start as the opposite of what is expected, so a flag that duplicate fails to
    // write is noticed.
    Boolean first_new = FALSE, again_new = TRUE;
    stored->duplicate(nullptr, &first, &first_new);
    ASSERT_NO_LENS_MASK_ERROR();
    ASSERT_NE(first, nullptr);
    PASTE_MASK *first_paste = first->viewPasteMask();
    ASSERT_NE(first_paste, nullptr);
    EXPECT_NE(first_paste, stored->viewPasteMask());
    FLOAT_BBOX before;
    first_paste->viewRegion()->viewBBox(before);
    // The original moves between the two duplicates. The copy can show the shift, 2 across and 3
    // down, only if the second duplicate brings it up to date.
    stored->viewPasteMask()->viewRegion()->viewShape()->moveBy(FLOAT_POINT(2, 3));
    stored->duplicate(nullptr, &again, &again_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_LENS_MASK_ERROR();
    EXPECT_TRUE(first_new);
    EXPECT_FALSE(again_new);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->viewPasteMask(), first_paste) << "the found copy keeps its mask's copy";
    EXPECT_EQ(first->viewPasteMask()->viewChoice(), 1);
    FLOAT_BBOX now;
    first_paste->viewRegion()->viewBBox(now);
    EXPECT_EQ(now, FLOAT_BBOX(before.top + 3, before.left + 2, before.right + 2, before.bottom + 3));

    // Outside a pass every copy is new.
    LENS_MASK *outside = nullptr;
    // The table is closed by now; with it still open this call would give the first copy once
    // more.
    Boolean outside_new = FALSE;
    stored->duplicate(nullptr, &outside, &outside_new);
    EXPECT_TRUE(outside_new);
    EXPECT_NE(outside, first);
    // The two copies were never stored in the file, so the test deletes them itself, while the
    // original goes with the file.
    delete outside;
    delete first;
    file.unloadObjects();
}

// The record: the name and state word; slots owner, paste mask, grey mask.
// A record of the bare INT_OBJECT layout gains empty mask slots; damaged
// records are refused.
TEST_F(LensMask, RecordOlderLayoutAndDamage)
{
    {
        MEM_PERS_FILE file;
        std::unique_ptr<REGION> region(squareRegion(3));
        LENS_MASK *mask = new LENS_MASK(LENS_MASK::newArgs());
        EXPECT_EQ(mask->viewBodyBytes(), 40);
        EXPECT_EQ(mask->viewAllRefCount(), 3);
        mask->setObjectName("stencil");
        mask->setSkipMark(TRUE);
        mask->setPasteMask(nullptr, region.get(), 1);
        mask->storeTree(&file);
        ASSERT_NO_LENS_MASK_ERROR();
        const int32_t id = mask->viewObjectId();
        const MEM_PERS_FILE::ENTITY &stored = file.entities.at(id);
        EXPECT_EQ(stored.classNumber, LENS_MASK_TYPE);
        // The record is 36 bytes, four fewer than the body: the name starts at byte 0 and the
        // state word at byte 32.
        std::vector<unsigned char> expected(36, 0);
        std::memcpy(expected.data(), "stencil", 7);
        expected[32] = 2; // the skip mark
        EXPECT_EQ(stored.data, expected);
        ASSERT_EQ(stored.refs.size(), 3u);
        // A reference of 0 is an empty slot: this mask has no owner and no grey mask.
        EXPECT_EQ(stored.refs[0], 0);
        EXPECT_EQ(stored.refs[1], mask->viewPasteMask()->viewObjectId());
        EXPECT_EQ(stored.refs[2], 0);
        // Unloading frees the mask, so the old pointer is dead and viewObject has to build a new
        // object from the record.
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        ASSERT_NO_LENS_MASK_ERROR();
        LENS_MASK *again = dynamic_cast<LENS_MASK *>(object);
        ASSERT_NE(again, nullptr);
        char name[40];
        again->viewObjectName(name);
        EXPECT_STREQ(name, "stencil");
        ASSERT_NE(again->viewPasteMask(), nullptr);
        EXPECT_EQ(again->viewPasteMask()->viewChoice(), 1);
        EXPECT_EQ(again->viewGrayMask(), nullptr);
        file.unloadObjects();
    }
    {
        MEM_PERS_FILE file;
        // The layout table must be loaded before the old record is read, because it is what tells
        // the reader that this type once had one slot instead of three.
        giveOlderLayout(file, LENS_MASK_TYPE, 40, 1);
        PERS_OBJECT *object = nullptr;
        std::vector<unsigned char> data(36, 0);
        std::memcpy(data.data(), "old", 3);
        // Just the owner slot is given; the two mask slots have to be added, empty, on reading.
        const int32_t id = file.putEntity(LENS_MASK_TYPE, data, {0});
        file.viewObject(id, &object);
        ASSERT_NO_LENS_MASK_ERROR();
        LENS_MASK *old = dynamic_cast<LENS_MASK *>(object);
        ASSERT_NE(old, nullptr);
        char name[40];
        old->viewObjectName(name);
        EXPECT_STREQ(name, "old");
        EXPECT_EQ(old->viewPasteMask(), nullptr);
        EXPECT_EQ(old->viewGrayMask(), nullptr);
        file.unloadObjects();
    }
    const std::vector<unsigned char> sound(36, 0);
    // Each case has one fault. The first has an 80-byte body with empty slots; the other two keep
    // the sound 36 bytes and fill slot 1 or slot 2 with a reference to an object of the wrong
    // type.
    expectRefusedAsDamage(LENS_MASK_TYPE, sound, 3,
                          {{"a body longer than a lens mask's", std::vector<unsigned char>(80, 0), {0, 0, 0}},
                           {"a lens mask as paste mask", sound, {0, -1, 0}},
                           {"a lens mask as grey mask", sound, {0, 0, -1}}});
    resetErrorState();
}

// An operation that carries a mask and records how it is moved.
class MASKED_OP : public TEST_OP {
public:
    // The mask is borrowed: the op keeps the bare pointer and its code does not delete it, so the
    // mask has to outlive the op and its copies.
    MASKED_OP(ATTENUATOR *held, Boolean uses) : TEST_OP(TEST_OP::newArgs()), mask(held), usesMask(uses) {}
    Boolean usesAttenuator() override { return usesMask; }
    ATTENUATOR *attenuatorPtr() override { return mask; }
    void moveMaskBy(int32_t x, int32_t y) override { moves.push_back({x, y}); }
    void rotate(float angle, const FLOAT_POINT &) override { turns.push_back(angle); }
    // A lens records a copy of the op it is given, so the copy must be a MASKED_OP as well; the
    // tests cast it back to read its lists. The copy shares the mask but starts with empty lists,
    // and the flag pointer may be null.
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        *copy_ptr = new MASKED_OP(mask, usesMask);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
    }
    ATTENUATOR *mask;
    Boolean usesMask;
    std::vector<std::pair<int32_t, int32_t>> moves;
    std::vector<float> turns;
};

// moveMasksBy moves only the masks of selected ops whose mask is a pixel
// mask, by whole pixels.
TEST_F(LensMask, LensMovesOnlySelectedPixelMasks)
{
    // The masks and the region are declared before the lens, so they are destroyed after it and
    // its recorded ops.
    MASK pixel_mask(MASK::newArgs());
    ATTENUATOR other(newPersArgs(ATTENUATOR_LEVEL_TYPE, 4, 4), ATTENUATOR_KIND_TEXTURE);
    std::unique_ptr<REGION> region(squareRegion(10));
    LENS lens(region.get(), LENS::newArgs());
    struct Case {
        ATTENUATOR *mask;
        Boolean uses;
        int16_t selection;
        bool moves;
    };
    // The first case meets every condition and each of the others breaks one: not selected, mask
    // not in use, mask of another kind, no mask at all.
    const std::vector<Case> cases = {{&pixel_mask, TRUE, 1, true},
                                     {&pixel_mask, TRUE, 0, false},
                                     {&pixel_mask, FALSE, 1, false},
                                     {&other, TRUE, 1, false},
                                     {nullptr, TRUE, 1, false}};
    std::vector<MASKED_OP *> recorded;
    for (const Case &c : cases) {
        MASKED_OP op(c.mask, c.uses);
        BRED_OP *copy = nullptr;
        // The local op ends with this turn of the loop, so the test sets the selection on the
        // recorded copy and keeps that one for the checks.
        lens.recordOp(&op, nullptr, &copy);
        ASSERT_NO_LENS_MASK_ERROR();
        copy->setSelectionMark(c.selection);
        recorded.push_back(static_cast<MASKED_OP *>(copy));
    }
    // The shift is cut towards zero: 2.7 gives 2 and -3.2 gives -3, where rounding down would give
    // -4.
    lens.moveMasksBy(FLOAT_POINT(2.7f, -3.2f));
    ASSERT_NO_LENS_MASK_ERROR();
    for (size_t k = 0; k < cases.size(); ++k) {
        if (cases[k].moves)
            EXPECT_EQ(recorded[k]->moves, (std::vector<std::pair<int32_t, int32_t>>{{2, -3}})) << k;
        else
            EXPECT_TRUE(recorded[k]->moves.empty()) << k;
    }
}

// A lens turns its lens mask by the angle and its ops by minus it; a lens
// without a lens mask turns through its ops alone.  setMaskPoint moves the
// mask.
TEST_F(LensMask, LensTurnsItsMaskAndOpsOppositeWays)
{
    for (bool with_mask : {true, false}) {
        REGION *region = squareRegion(10);
        LENS_MASK *lens_mask = nullptr;
        if (with_mask) {
            lens_mask = new LENS_MASK(LENS_MASK::newArgs());
            // The pasted region dies at the end of this block while the lens mask is used further
            // on, so the mask must hold a copy of its own.
            std::unique_ptr<REGION> pasted(squareRegion(4));
            lens_mask->setPasteMask(nullptr, pasted.get(), 1);
            // Slot 4 of the region is where the lens looks for its lens mask; the two rounds
            // differ only in whether it is filled.
            region->setRef(4, lens_mask);
        }
        LENS lens(region, LENS::newArgs());
        MASKED_OP op(nullptr, FALSE);
        BRED_OP *copy = nullptr;
        lens.recordOp(&op, nullptr, &copy);
        lens.rotate(0.5f, FLOAT_POINT(1, 1));
        ASSERT_NO_LENS_MASK_ERROR();
        EXPECT_EQ(static_cast<MASKED_OP *>(copy)->turns, std::vector<float>{-0.5f});
        GEOM_COMP *mask_shape = nullptr;
        lens.viewMaskShape(&mask_shape);
        if (!with_mask) {
            EXPECT_EQ(mask_shape, nullptr);
        } else {
            ASSERT_NE(mask_shape, nullptr);
            // The mask's shape is a copy of the test shape and of the same class, which makes the
            // cast valid and its list of turns readable.
            EXPECT_EQ(static_cast<PIC_TEST_SHAPE *>(mask_shape)->turns, std::vector<float>{0.5f});
            // The point is cut to (3, 2) and the 4 x 4 square moves by it, to left 3, top 2, right
            // 7 and bottom 6. The turn before did not change the box, as the test shape only notes
            // the angle.
            lens.setMaskPoint(FLOAT_POINT(3.9f, 2.1f));
            FLOAT_BBOX box;
            mask_shape->viewBBox(box);
            EXPECT_EQ(box, FLOAT_BBOX(2, 3, 7, 6));
        }
        // The lens outlives the region, which is deleted on the next line, so slot 2 is emptied
        // first.
        lens.setRef(2, nullptr);
        delete region;
    }
}

} // namespace

namespace {

// Random sequences of installing, clearing, skipping, moving and copying,
// with saves and reloads in between, checked against a plain model of
// what the lens mask holds.
TEST_F(LensMask, FollowsAModelThroughSavesAndReloads)
{
    // What the lens mask should hold after each step. The choice counts only for a paste mask, the
    // offset only for a grey one, and the left edge for either; after a clear the old values stay
    // but are not compared.
    struct MODEL {
        int kind = 0; // 0 none, 1 paste, 2 grey
        uint8_t choice = 0;
        int32_t x = 0, y = 0; // the grey mask's offset
        float left = 0;       // the mask shape's left edge
        bool skipped = false;
    };
    // Fixed seeds make each run repeat the same steps, and the traces name the seed and step of a
    // failure.
    const uint32_t seeds[] = {1, 7, 42, 1234, 2026};
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        uint32_t state = seed;
        // A linear congruential generator that wraps at 32 bits. The result comes from the high
        // half because the low bits of such a generator repeat quickly. Seed 1 gives 1103527590,
        // whose high half is 16838, and 16838 % 6 is 2, so that run begins with a clear.
        auto next = [&state](uint32_t bound) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % bound;
        };
        MEM_PERS_FILE file;
        LENS_MASK *mask = new LENS_MASK(LENS_MASK::newArgs());
        // Stored once before the steps so that it has an object id, by which every reload finds
        // it.
        mask->storeTree(&file);
        const int32_t id = mask->viewObjectId();
        MODEL model;
        for (int step = 0; step < 60; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            switch (next(6)) {
            case 0: {
                // Each draw is a statement of its own, which fixes their order and with it the
                // sequence that a seed stands for.
                model.choice = uint8_t(next(2));
                model.left = float(next(20));
                std::unique_ptr<REGION> region(
                    new REGION(new RECTANGLE(LONG_POINT(int32_t(model.left), 0), LONG_POINT(int32_t(model.left) + 5, 5),
                                             RECTANGLE::newArgs()),
                               REGION::newArgs()));
                mask->setPasteMask(nullptr, region.get(), model.choice);
                model.kind = 1;
                break;
            }
            case 1: {
                MASK *grey = new MASK(MASK::newArgs());
                // Offsets run from -100 to 99, so negative ones go through the saves too.
                model.x = int32_t(next(200)) - 100;
                model.y = int32_t(next(200)) - 100;
                model.left = float(next(20));
                grey->setOffset(LONG_POINT(model.x, model.y));
                // The outline is placed without regard to the offset. With offset -30 and left
                // edge 5 the model expects -30 and 5 back, not a sum.
                grey->setOutline(new RECTANGLE(LONG_POINT(int32_t(model.left), 0),
                                               LONG_POINT(int32_t(model.left) + 3, 3), RECTANGLE::newArgs()));
                ATTENUATOR *given = grey;
                mask->setMask(&given);
                model.kind = 2;
                break;
            }
            case 2:
                mask->clearMasks();
                model.kind = 0;
                break;
            case 3:
                // The skip mark is separate from the kind of mask: it must survive installs,
                // clears and reloads until it is flipped again.
                model.skipped = !model.skipped;
                mask->setSkipMark(Boolean(model.skipped));
                break;
            case 4: {
                const int32_t dx = int32_t(next(9)) - 4;
                // The point acts as a shift, from -4 to 4 across: a left edge of 7 moved by -3 is
                // expected at 4. A grey mask's offset stays as it was, and without a mask nothing
                // changes.
                mask->moveMaskTo(FLOAT_POINT(float(dx), 0.0f));
                if (model.kind != 0)
                    model.left += float(dx);
                break;
            }
            default: {
                mask->storeTree(&file);
                ASSERT_NO_LENS_MASK_ERROR();
                // This frees the object behind mask, so the pointer must be set again from the
                // file before the checks below use it.
                file.unloadObjects();
                PERS_OBJECT *object = nullptr;
                file.viewObject(id, &object);
                ASSERT_NO_LENS_MASK_ERROR();
                mask = dynamic_cast<LENS_MASK *>(object);
                ASSERT_NE(mask, nullptr);
                break;
            }
            }
            ASSERT_NO_LENS_MASK_ERROR();
            // All checks run after every step, so a step that disturbs something it should leave
            // alone fails at once.
            ASSERT_EQ(mask->viewPasteMask() != nullptr, model.kind == 1);
            ASSERT_EQ(mask->viewGrayMask() != nullptr, model.kind == 2);
            ASSERT_EQ((mask->viewStateWord() & INT_OBJECT_SKIP_MARK) != 0, model.skipped);
            GEOM_COMP *shape = nullptr;
            mask->viewShape(&shape);
            ASSERT_EQ(shape != nullptr, model.kind != 0);
            if (shape != nullptr) {
                FLOAT_BBOX box;
                shape->viewBBox(box);
                // Exact comparison of floats is sound here, since the edges are small whole
                // numbers, which a float holds exactly.
                ASSERT_EQ(box.left, model.left);
            }
            if (model.kind == 1) {
                ASSERT_EQ(mask->viewPasteMask()->viewChoice(), model.choice);
            }
            if (model.kind == 2) {
                // The offset is read back apart from the shape, which shows that moving the mask
                // has not altered it.
                LONG_POINT offset;
                mask->viewGrayMask()->viewOffset(offset);
                ASSERT_EQ(offset.x, model.x);
                ASSERT_EQ(offset.y, model.y);
            }
        }
        // The file frees only what it stored.
        mask->storeTree(&file);
        file.unloadObjects();
    }
}

} // namespace
