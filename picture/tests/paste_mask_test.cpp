// The paste mask: its region's coverage sampled and converted for the lens
// mask, its copies, its record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "kernels/otype.h"
#include "picture/op_masks/paste_mask.h"
#include "picture/objects/region.h"
#include "picture/tests/mask_test_host.h"
#include "picture/tests/picture_test_session.h"

// Adds the place and text of the current error slot to a failure. It returns from the function on
// failure, so it fits only functions that return void.
#define ASSERT_NO_PASTE_ERROR() ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// Within the region's 0 to 9 square this gives 3 to 192: no overflow of the byte, no zero, and a
// different value for each pixel, so a sample taken from the wrong place shows up.
unsigned char coverageAt(int32_t x, int32_t y) { return static_cast<unsigned char>(20 * y + x + 3); }

// The caller owns the region returned.
REGION *coverageRegion()
{
    return new REGION(new COVERAGE_SHAPE(FLOAT_BBOX(0, 0, 9, 9), coverageAt), REGION::newArgs());
}

// The picture types are registered after the base fixture has set itself up and before a test body
// makes or reads an object.
class PasteMask : public PicturePageSessionTest {
protected:
    void SetUp() override
    {
        PicturePageSessionTest::SetUp();
        registerPictureTestTypes();
    }
};

// A box of 5 x 5 pixels at step 2 gives 3 x 3 samples, and exactly 3 x 3
// target pixels are written, whatever the target type; an unaligned box
// never writes past its samples.
TEST_F(PasteMask, LoadSamplesTheRegionAtTheStep)
{
    std::unique_ptr<REGION> region(coverageRegion());
    // Sizes and bounds are checked for both choices; exact sample values only for choice 1.
    for (uint8_t choice : {0, 1}) {
        PASTE_MASK mask(nullptr, region.get(), choice, PASTE_MASK::newArgs());
        ASSERT_NO_PASTE_ERROR();
        ASSERT_NE(mask.viewRegion(), nullptr);
        EXPECT_NE(mask.viewRegion(), region.get()) << "the mask keeps its own copy";
        struct Case {
            BBOX box;
            int32_t step;
            int32_t samples;
        };
        // Samples per side are counted over the inclusive box: 0 to 4 at step 2 gives 0, 2 and 4,
        // so 9 in all; 1 to 4 at step 2 leaves room for two, so 4; step 1 takes all 25 pixels.
        const std::vector<Case> cases = {{BBOX(0, 0, 4, 4), 2, 9}, {BBOX(1, 1, 4, 4), 2, 4}, {BBOX(0, 0, 4, 4), 1, 25}};
        for (const Case &c : cases)
            for (Otype target : {OTYPE_MASK, OTYPE_GRAYA, OTYPE_RGBA}) {
                const int32_t bytes = pixBytesPerPixel[target];
                mask.beginLoad(c.box, c.step);
                ASSERT_NO_PASTE_ERROR();
                // The buffer is measured in samples, so its size is the same for the three target
                // types.
                EXPECT_EQ(mask.viewLoadBufferSize(), c.samples);
                // Four extra target pixels filled with a marker byte lie behind the samples. For 9
                // samples of one byte each the buffer has 13 bytes, and bytes 9 to 12 must keep
                // the marker.
                std::vector<char> out(size_t(c.samples + 4) * size_t(bytes), char(0x7b));
                // The part asked for is the whole box, so one call fills everything beginLoad()
                // prepared.
                mask.loadPart(target, out.data(), c.box, c.box, c.step);
                ASSERT_NO_PASTE_ERROR();
                for (size_t k = size_t(c.samples) * size_t(bytes); k < out.size(); ++k)
                    ASSERT_EQ(out[k], char(0x7b)) << "written past the samples at " << k;
                // Only here does an output byte equal the coverage at a place that can be named:
                // one byte per sample, no conversion to another type, and a box whose corner lies
                // on the step grid.
                if (target == OTYPE_MASK && choice == 1 && c.box.left % c.step == 0 && c.box.top % c.step == 0) {
                    int32_t k = 0;
                    // Samples lie row by row. In the box from 0 to 4 at step 2 the index 4 is x 2,
                    // y 2, whose coverage is 20 * 2 + 2 + 3 = 45.
                    for (int32_t y = c.box.top; y <= c.box.bottom; y += c.step)
                        for (int32_t x = c.box.left; x <= c.box.right; x += c.step, ++k)
                            EXPECT_EQ(static_cast<unsigned char>(out[size_t(k)]), coverageAt(x, y)) << x << "," << y;
                    EXPECT_EQ(k, c.samples);
                }
                mask.endLoad();
                EXPECT_EQ(mask.viewLoadBufferSize(), 0);
            }
        // A step below 1 is refused before a buffer exists, so there is no load to end afterwards.
        for (int32_t step : {0, -2}) {
            resetErrorState();
            mask.beginLoad(BBOX(0, 0, 4, 4), step);
            EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << step;
            EXPECT_EQ(mask.viewLoadBufferSize(), 0);
        }
        // Clears the error the last refused step left, or the next choice would start with it
        // pending.
        resetErrorState();
    }
}

// Without a region transforms do nothing and interpolation answers false;
// two paste masks whose choices differ never interpolate.
TEST_F(PasteMask, WithoutRegionOrWithAnotherChoiceNothingInterpolates)
{
    PASTE_MASK empty(nullptr, nullptr, 1, PASTE_MASK::newArgs());
    empty.resizeBy(2.0f, 2.0f, FLOAT_POINT(0, 0), nullptr);
    empty.rotate(1.0f, FLOAT_POINT(0, 0), nullptr);
    empty.moveBy(FLOAT_POINT(3, 3));
    GEOM_COMP *shape = nullptr;
    empty.viewShape(&shape);
    EXPECT_EQ(shape, nullptr);
    // Two files that hold no objects: the answer is false without an error being raised.
    MEM_PERS_FILE a, b;
    EXPECT_FALSE(empty.interpolate(&a, &b, 0.5f));
    ASSERT_NO_PASTE_ERROR();

    // The same object in two files, with the choices differing.
    KEY_FRAME_FILES frames("paste-frames-");
    std::unique_ptr<REGION> region(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 4, 4)), REGION::newArgs()));
    // Plain pointers, because the files the masks are added to will free them.
    PASTE_MASK *in_a = new PASTE_MASK(nullptr, region.get(), 1, PASTE_MASK::newArgs());
    PASTE_MASK *in_b = new PASTE_MASK(nullptr, region.get(), 0, PASTE_MASK::newArgs());
    frames.first().addObject(in_a);
    frames.second().addObject(in_b);
    ASSERT_NO_PASTE_ERROR();
    // Interpolation looks for the same object in two versions, so equal ids are needed; otherwise
    // the refusal below could not be put down to the choices.
    ASSERT_EQ(in_a->viewObjectId(), in_b->viewObjectId());
    EXPECT_FALSE(in_a->interpolate(&frames.first(), &frames.second(), 0.5f));
    ASSERT_NO_PASTE_ERROR();
    FLOAT_BBOX box;
    // The refused call must leave the mask's region as it was.
    in_a->viewRegion()->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(0, 0, 4, 4));
    // The files free only what they stored.
    for (PASTE_MASK *m : {in_a, in_b}) {
        // The regions were never added to a file, so the test deletes them. Slot 1 is then
        // emptied, or the mask would keep a pointer to a deleted region when its file frees it.
        delete m->viewRegion();
        m->setRef(1, nullptr);
    }
}

// Two paste masks of one choice interpolate through their regions once the
// regions are in both versions: stored softness 0 to 10 at a half is 5.
TEST_F(PasteMask, SameChoiceInterpolatesThroughItsRegion)
{
    KEY_FRAME_FILES frames("paste-region-frames-");
    std::unique_ptr<REGION> region(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 4, 4)), REGION::newArgs()));
    PASTE_MASK *in_a = new PASTE_MASK(nullptr, region.get(), 1, PASTE_MASK::newArgs());
    PASTE_MASK *in_b = new PASTE_MASK(nullptr, region.get(), 1, PASTE_MASK::newArgs());
    frames.first().addObject(in_a);
    frames.second().addObject(in_b);
    ASSERT_NO_PASTE_ERROR();
    // Only the second version is changed; the first keeps 0, so halfway is 0 + (10 - 0) * 0.5 = 5.
    in_b->viewRegion()->setStoredSoftness(10);
    EXPECT_FALSE(in_a->interpolate(&frames.first(), &frames.second(), 0.5f)) << "regions not in the versions";
    // Each region is the second object added to its file, which gives the pair the same id, as the
    // masks have.
    frames.first().addObject(in_a->viewRegion());
    frames.second().addObject(in_b->viewRegion());
    ASSERT_EQ(in_a->viewRegion()->viewObjectId(), in_b->viewRegion()->viewObjectId());
    EXPECT_TRUE(in_a->interpolate(&frames.first(), &frames.second(), 0.5f));
    ASSERT_NO_PASTE_ERROR();
    // The result is written into the region of the mask the call was made on.
    EXPECT_EQ(in_a->viewRegion()->viewStoredSoftness(), 5);
    // The files free on unloading only the masks; the regions, whose
    // outlines were never stored, go with the test.
    frames.first().removeLoaded(in_a->viewRegion());
    frames.second().removeLoaded(in_b->viewRegion());
    for (PASTE_MASK *m : {in_a, in_b}) {
        delete m->viewRegion();
        m->setRef(1, nullptr);
    }
}

// In a pass a paste mask is copied once; the copy holds its own region,
// which a second duplicate brings up to the mask's present one.
TEST_F(PasteMask, DuplicateOncePerPass)
{
    MEM_PERS_FILE file;
    std::unique_ptr<REGION> region(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 2, 8, 9)), REGION::newArgs()));
    PASTE_MASK *stored = new PASTE_MASK(nullptr, region.get(), 1, PASTE_MASK::newArgs());
    stored->storeTree(&file);
    ASSERT_NO_PASTE_ERROR();
    // Opens the pass: until endEntityTable() the table remembers which copy belongs to which
    // object, and the second duplicate() finds the first one there.
    PERS_OBJECT::beginEntityTable(4);
    PASTE_MASK *first = nullptr, *again = nullptr;
    // Each flag starts as the opposite of what is expected, so a call that leaves it unset is
    // noticed.
    Boolean first_new = FALSE, again_new = TRUE;
    stored->duplicate(nullptr, &first, &first_new);
    // Moves the mask's own region between the two calls. The copy's box must follow from (1, 2, 8,
    // 9) to (2, 3, 9, 10) although no new copy is made.
    stored->viewRegion()->viewShape()->moveBy(FLOAT_POINT(1, 1));
    stored->duplicate(nullptr, &again, &again_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_PASTE_ERROR();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first_new);
    EXPECT_FALSE(again_new);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->viewChoice(), 1);
    ASSERT_NE(first->viewRegion(), nullptr);
    EXPECT_NE(first->viewRegion(), stored->viewRegion());
    FLOAT_BBOX box;
    first->viewRegion()->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(2, 3, 9, 10));
    // The copy was never stored in the file, so unloading would not free it.
    delete first;
    file.unloadObjects();
}

// The record: the choice byte and three zero bytes; slot 1 the region.
// An older record without the choice reads 0; damaged records are refused.
TEST_F(PasteMask, RecordOlderLayoutAndDamage)
{
    {
        MEM_PERS_FILE file;
        std::unique_ptr<REGION> region(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 2, 2)), REGION::newArgs()));
        PASTE_MASK *mask = new PASTE_MASK(nullptr, region.get(), 1, PASTE_MASK::newArgs());
        EXPECT_EQ(mask->viewBodyBytes(), 8);
        EXPECT_EQ(mask->viewAllRefCount(), 1);
        mask->storeTree(&file);
        ASSERT_NO_PASTE_ERROR();
        // Kept now, because the mask is gone once the file unloads its objects and only the id can
        // find the record again.
        const int32_t id = mask->viewObjectId();
        const MEM_PERS_FILE::ENTITY &stored = file.entities.at(id);
        EXPECT_EQ(stored.classNumber, PASTE_MASK_TYPE);
        EXPECT_EQ(stored.data, (std::vector<unsigned char>{1, 0, 0, 0}));
        ASSERT_EQ(stored.refs.size(), 1u);
        // In the record a reference is the id of the object it points to.
        EXPECT_EQ(stored.refs[0], mask->viewRegion()->viewObjectId());
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        // With the objects unloaded, this builds a new mask from the record alone.
        file.viewObject(id, &object);
        ASSERT_NO_PASTE_ERROR();
        PASTE_MASK *again = dynamic_cast<PASTE_MASK *>(object);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->viewChoice(), 1);
        ASSERT_NE(again->viewRegion(), nullptr);
        file.unloadObjects();
    }
    {
        MEM_PERS_FILE file;
        giveOlderLayout(file, PASTE_MASK_TYPE, 4, 0);
        PERS_OBJECT *object = nullptr;
        // A record with an empty body and no references, as the older layout allows.
        const int32_t id = file.putEntity(PASTE_MASK_TYPE, {}, {});
        file.viewObject(id, &object);
        ASSERT_NO_PASTE_ERROR();
        PASTE_MASK *old = dynamic_cast<PASTE_MASK *>(object);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(old->viewChoice(), 0);
        EXPECT_EQ(old->viewRegion(), nullptr);
        file.unloadObjects();
    }
    // Each damaged record breaks one thing only: the first has a body of 30 bytes and an ordinary
    // reference slot, the second a proper body of 4 bytes and a wrong object in the slot.
    expectRefusedAsDamage(PASTE_MASK_TYPE, {0, 0, 0, 0}, 1,
                          {{"a body longer than a paste mask's", std::vector<unsigned char>(30, 0), {0}},
                           {"a paste mask where the region goes", {0, 0, 0, 0}, {-1}}});
    resetErrorState();
}

} // namespace
