// Test doubles of the editor's classes that the picture's objects store:
// an operation list for type 10 (the editor's class) and an operation
// with settable answers, stored under type 11 (72 body bytes, one slot).
//
// The operation keeps, after the base's 44 bytes: its rendered box (44),
// extra margin (60), brush margin (64) and two answer bytes (68: whole
// picture, 69: needs a marked store).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "picture/op_bases/bred_op.h"

constexpr int32_t TEST_OP_TYPE = 11;
constexpr int32_t TEST_OP_BODY = 72;

class TEST_OP_LIST : public TYPED_PERS_LIST<BRED_OP, 10> {
public:
    explicit TEST_OP_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

class TEST_OP : public BRED_OP {
public:
    explicit TEST_OP(const ImplConstr &args) : BRED_OP(args)
    {
        if (!errorPending() && file != nullptr)
            upgradeLevel(TEST_OP_TYPE, TEST_OP_BODY, 1);
        if (!errorPending() && file == nullptr)
            setRenderedBox(BBOX(0, 0, -1, -1), 0, 0);
    }
    static ImplConstr newArgs() { return newPersArgs(TEST_OP_TYPE, TEST_OP_BODY, 8); }

    void setRenderedBox(const BBOX &box, int16_t extra_margin, int32_t brush_margin)
    {
        putInt32(body, 44, box.top);
        putInt32(body, 48, box.left);
        putInt32(body, 52, box.right);
        putInt32(body, 56, box.bottom);
        putInt16(body, 60, extra_margin);
        putInt32(body, 64, brush_margin);
    }
    void setWholePicture(Boolean whole) { body[68] = whole; }
    void setNeedsMarkedStore(Boolean needs) { body[69] = needs; }

    void viewRenderedBBox(BBOX &box, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr, int32_t *spare_ptr) override
    {
        box = BBOX(getInt32(body, 44), getInt32(body, 48), getInt32(body, 52), getInt32(body, 56));
        *extra_margin_ptr = getInt16(body, 60);
        *brush_margin_ptr = getInt32(body, 64);
        *spare_ptr = 0;
    }
    Boolean isWholePictureOp() override { return body[68]; }
    Boolean needsMarkedStore() override { return body[69]; }
    Boolean isCacheable() override { return TRUE; }
    // Replays paint nothing: the tests of these doubles look at the lists
    // and boxes, not at pixels.
    void replayOn(PICTURE *) override {}
    // The rendered box scaled about the anchor.
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override
    {
        auto at = [](int32_t v, int32_t a, float f) { return a + int32_t(float(v - a) * f); };
        setRenderedBox(BBOX(at(getInt32(body, 44), anchor.y, y_factor), at(getInt32(body, 48), anchor.x, x_factor),
                            at(getInt32(body, 52), anchor.x, x_factor), at(getInt32(body, 56), anchor.y, y_factor)),
                       getInt16(body, 60), getInt32(body, 64));
    }
    using BRED_OP::scale;
    void moveBy(int32_t x, int32_t y) override
    {
        setRenderedBox(BBOX(getInt32(body, 44) + y, getInt32(body, 48) + x, getInt32(body, 52) + x,
                            getInt32(body, 56) + y),
                       getInt16(body, 60), getInt32(body, 64));
    }

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        // As the library's ops do, a copy made earlier in a pass is filled
        // again with this op's present state.
        PERS_OBJECT *earlier = nullptr;
        if (viewEarlierCopy(objectId, mgr, &earlier, "TEST_OP::duplicate")) {
            TEST_OP *copy = dynamic_cast<TEST_OP *>(earlier);
            if (copy != nullptr) {
                std::memcpy(copy->body + 40, body + 40, size_t(TEST_OP_BODY - 40));
                _copyTo(copy);
            }
            *copy_ptr = copy;
            if (is_new_ptr != nullptr)
                *is_new_ptr = FALSE;
            return;
        }
        TEST_OP *copy = new TEST_OP(newArgs());
        std::memcpy(copy->body + 40, body + 40, size_t(TEST_OP_BODY - 40));
        _copyTo(copy);
        if (entityTableExists())
            addToEntityTable(objectId, copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

// Registers the doubles with the factory (once; a class registered by
// the program for these types stays).
inline void registerPictureTestTypes()
{
    registerPersType(10, buildPersObject<TEST_OP_LIST>);
    registerPersType(TEST_OP_TYPE, buildPersObject<TEST_OP>);
}

#include "geometry/geom_comp.h"

// An outline with a settable box that records how it is turned, stored with
// the rectangle's type and layout: read back, it is a RECTANGLE with the
// same box.
class PIC_TEST_SHAPE : public GEOM_COMP {
public:
    static ImplConstr newArgs() { return newPersArgs(64, 72, 16); }
    explicit PIC_TEST_SHAPE(const ImplConstr &args) : GEOM_COMP(args) {}
    explicit PIC_TEST_SHAPE(const FLOAT_BBOX &box) : GEOM_COMP(newArgs()) { storeBBox(box); }

    void duplicate(GEOM_COMP **copy_ptr) override
    {
        FLOAT_BBOX box;
        viewBBox(box);
        *copy_ptr = new PIC_TEST_SHAPE(box);
    }
    void moveBy(const FLOAT_POINT &delta) override
    {
        FLOAT_BBOX box;
        viewBBox(box);
        storeBBox(FLOAT_BBOX(box.top + delta.y, box.left + delta.x, box.right + delta.x, box.bottom + delta.y));
    }
    using GEOM_COMP::moveBy;
    // Turns and flips are only recorded, scales only counted.
    void rotate(float angle, const FLOAT_POINT &) override { turns.push_back(angle); }
    void flip(float angle, const FLOAT_POINT &) override { flips.push_back(angle); }
    void scale(float, float, const FLOAT_POINT &) override { ++scales; }
    using GEOM_COMP::rotate;
    using GEOM_COMP::flip;
    using GEOM_COMP::scale;

    std::vector<float> turns;
    std::vector<float> flips;
    int32_t scales = 0;
};

// An operation with an outline of its own.
class SHAPED_OP : public TEST_OP {
public:
    explicit SHAPED_OP(const FLOAT_BBOX &box) : TEST_OP(TEST_OP::newArgs()), shape(box) {}
    void viewShape(GEOM_COMP **shape_ptr) override { *shape_ptr = &shape; }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        FLOAT_BBOX box;
        shape.viewBBox(box);
        SHAPED_OP *copy = new SHAPED_OP(box);
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }

private:
    PIC_TEST_SHAPE shape;
};
