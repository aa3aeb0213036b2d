// The stored records of the transform operations: byte for byte through a
// file, older shorter bodies read with zeros, copies that keep what was
// stored, and records whose numbers are damaged refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "editor/session_move_ops.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "transforms/move_op.h"
#include "transforms/perspective_op.h"
#include "transforms/rotate_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"

namespace {

// One kind of operation with its expected bytes. The body is 60 bytes shared by all kinds followed
// by the parameters, so bodyBytes must equal 60 plus the size of parameters: a move has 60 + 4 + 8
// = 72.
struct RECORD_CASE {
    const char *name;
    int32_t type;
    int32_t bodyBytes;
    // Sets the parameters through the kind's own setter. The cases cast without a check, so the
    // operation passed in must have been built from the type of the same case.
    std::function<void(TRANSFORM_OP *)> set;
    // The parameter bytes from offset 60, as the record lays them out.
    std::vector<unsigned char> parameters;
};

// Lays the floats end to end, four bytes each, with the same putFloat the tests use to write into
// a body.
std::vector<unsigned char> recordFloats(std::initializer_list<float> values)
{
    std::vector<unsigned char> bytes;
    for (float v : values) {
        unsigned char b[4];
        putFloat(b, 0, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

// The first vector is taken by value, so appending to it leaves the caller's bytes unchanged.
std::vector<unsigned char> recordConcat(std::vector<unsigned char> a, const std::vector<unsigned char> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The table that every test here walks. A move keeps four bytes ahead of its two floats, and the
// last two kinds have no parameters, so their bodies end at 60.
const std::vector<RECORD_CASE> &recordCases()
{
    static const std::vector<RECORD_CASE> cases = {
        {"move", MOVE_OP_TYPE, 72, [](TRANSFORM_OP *op) { static_cast<MOVE_OP *>(op)->setMoveTarget(7, -3, TRUE); },
         recordConcat({0, 0, 0, 0}, recordFloats({7.0f, -3.0f}))},
        {"rotate", ROTATE_OP_TYPE, 64, [](TRANSFORM_OP *op) { static_cast<ROTATE_OP *>(op)->setAngle(-0.5f); },
         recordFloats({-0.5f})},
        {"scale", SCALE_OP_TYPE, 68, [](TRANSFORM_OP *op) { static_cast<SCALE_OP *>(op)->setFactors(2.0f, 0.25f); },
         recordFloats({2.0f, 0.25f})},
        {"shear", SHEAR_OP_TYPE, 68,
         [](TRANSFORM_OP *op) { static_cast<SHEAR_OP *>(op)->setShearFactors(0.0f, -0.75f); },
         recordFloats({0.0f, -0.75f})},
        {"flip", FLIP_OP_TYPE, 64, [](TRANSFORM_OP *op) { static_cast<FLIP_OP *>(op)->setFlipAngle(1.5f); },
         recordFloats({1.5f})},
        {"perspective", PERSPECTIVE_OP_TYPE, 96,
         [](TRANSFORM_OP *op) {
             // The nine values are expected in the record in the order given here, filling offsets
             // 60 to 95.
             const float m[9] = {1, 0.5f, 2, 0, 1, 3, 0, 0.125f, 1};
             static_cast<PERSPECTIVE_OP *>(op)->setMatrix(m);
         },
         recordFloats({1, 0.5f, 2, 0, 1, 3, 0, 0.125f, 1})},
        {"mask move", MASK_MOVE_OP_TYPE, 60, [](TRANSFORM_OP *) {}, {}},
        {"lens source move", LENS_SOURCE_MOVE_OP_TYPE, 60, [](TRANSFORM_OP *) {}, {}},
    };
    return cases;
}

// Builds the operation through the builder registered for its type, as a file does not need to be
// involved. The result is null when no builder is registered or when it makes something other than
// a transform, so callers check it before use.
TRANSFORM_OP *recordMake(const RECORD_CASE &c)
{
    PERS_BUILDER builder = viewPersBuilder(c.type);
    if (builder == nullptr)
        return nullptr;
    return dynamic_cast<TRANSFORM_OP *>(builder(newPersArgs(c.type, c.bodyBytes, TRANSFORM_OP_REF_BYTES)));
}

TEST(TransformRecords, BodiesLayOutTheirFieldsAndSurviveTheFile)
{
    for (const RECORD_CASE &c : recordCases()) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE file;
        TRANSFORM_OP *op = recordMake(c);
        ASSERT_NE(op, nullptr);
        c.set(op);
        FLOAT_POINT centre(-2.5f, 40.0f);
        centre.tag = 3;
        op->setCentre(centre);
        op->setAboutItself(TRUE);
        // The first 44 bytes are copied from the operation itself, since the BRED_OP part is not
        // under test. Everything after them is written out by hand: flag 1, tag 3, centre (-2.5,
        // 40), then the parameters.
        std::vector<unsigned char> expected(op->viewBody(), op->viewBody() + BRED_OP_BODY_END);
        const std::vector<unsigned char> transformPart =
            recordConcat({1, 0, 0, 0, 3, 0, 0, 0}, recordFloats({-2.5f, 40.0f}));
        expected = recordConcat(recordConcat(expected, transformPart), c.parameters);
        ASSERT_EQ(expected.size(), size_t(c.bodyBytes));
        EXPECT_EQ(std::vector<unsigned char>(op->viewBody(), op->viewBody() + c.bodyBytes), expected);

        file.storeObject(op);
        // The id is taken before the objects are unloaded, and op is not used afterwards. Viewing
        // the id then has to build the operation again from the stored bytes.
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        PERS_OBJECT *read = nullptr;
        file.viewObject(id, &read);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        TRANSFORM_OP *back = dynamic_cast<TRANSFORM_OP *>(read);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewType(), c.type);
        EXPECT_EQ(std::vector<unsigned char>(back->viewBody(), back->viewBody() + c.bodyBytes), expected);
        EXPECT_TRUE(back->isAboutItself());
        file.unloadObjects();
    }
}

// A record written before the transform fields existed reads with the flag
// clear, the centre (0, 0) and the parameters zero.
TEST(TransformRecords, OlderShorterBodiesReadWithZeros)
{
    for (const RECORD_CASE &c : recordCases()) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE file;
        // The stored entity leaves out the body's leading reserved word.
        const int32_t id = file.putEntity(c.type, std::vector<unsigned char>(BRED_OP_BODY_END - 4, 0x11), {0});
        PERS_OBJECT *read = nullptr;
        file.viewObject(id, &read);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        TRANSFORM_OP *op = dynamic_cast<TRANSFORM_OP *>(read);
        ASSERT_NE(op, nullptr);
        // Offset 40 holds the last four bytes that the short record supplies. Checking them shows
        // that the stored part was read to its end and that the zeros begin right behind it, at
        // 44.
        EXPECT_EQ(getU32(op->viewBody(), 40), 0x11111111u);
        EXPECT_EQ(std::vector<unsigned char>(op->viewBody() + BRED_OP_BODY_END, op->viewBody() + c.bodyBytes),
                  std::vector<unsigned char>(size_t(c.bodyBytes - BRED_OP_BODY_END), 0));
        file.unloadObjects();
    }
}

// Copies keep the stored parameters and the transform part; a shear body
// with both factors above 0.01 (which setShearFactors would refuse) copies
// as it is.
TEST(TransformRecords, CopiesKeepWhatWasStored)
{
    for (const RECORD_CASE &c : recordCases()) {
        // These two kinds carry no parameters and are left out of the copy check.
        if (c.type == MASK_MOVE_OP_TYPE || c.type == LENS_SOURCE_MOVE_OP_TYPE)
            continue;
        SCOPED_TRACE(c.name);
        TRANSFORM_OP *op = recordMake(c);
        ASSERT_NE(op, nullptr);
        c.set(op);
        op->setCentre(FLOAT_POINT(5.0f, 6.0f));
        if (c.type == SHEAR_OP_TYPE) {
            // The factors go straight into the body because the setter would refuse the pair 0.5
            // and 0.02. A copy made by way of that setter would lose them and fail the comparison
            // below.
            putFloat(op->viewBody(), SHEAR_OP_X_FACTOR, 0.5f);
            putFloat(op->viewBody(), SHEAR_OP_Y_FACTOR, 0.02f);
        }
        BRED_OP *copy = nullptr;
        op->duplicate(nullptr, &copy);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(copy, nullptr);
        // The comparison starts at 44, so it covers the flag, the tag, the centre and the
        // parameters, but not the BRED_OP part.
        EXPECT_EQ(std::vector<unsigned char>(copy->viewBody() + 44, copy->viewBody() + c.bodyBytes),
                  std::vector<unsigned char>(op->viewBody() + 44, op->viewBody() + c.bodyBytes));
        // Neither object was given to a file, so the test deletes both.
        delete copy;
        delete op;
    }
}

// A record whose numbers are not finite never reaches a raster lens
// operation or an item: it is refused as damaged.
TEST(TransformRecords, NumbersThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const RECORD_CASE &c : recordCases()) {
        if (c.parameters.empty())
            continue;
        SCOPED_TRACE(c.name);
        for (size_t at = 0; at < c.parameters.size(); at += 4) {
            // The first four bytes of a move's parameters come before its two floats and are not a
            // float themselves.
            if (c.type == MOVE_OP_TYPE && at == 0)
                continue;
            // A new operation for each position keeps the damage to a single float, so every field
            // has to be checked for the test to pass.
            TRANSFORM_OP *op = recordMake(c);
            ASSERT_NE(op, nullptr);
            c.set(op);
            // The two bad values alternate: offsets 0, 8, 16 and so on get the NaN, and 4, 12, 20
            // and so on get the infinity.
            putFloat(op->viewBody(), 60 + at, at % 8 == 0 ? nan : inf);
            op->replayRaster(nullptr);
            ASSERT_TRUE(errorPending()) << at;
            // The raster is null, and a transform without a replay of its own reports
            // ERR_INVALID_INVOCATION. Excluding that code shows that the numbers themselves caused
            // the refusal.
            EXPECT_NE(errorCode[errorLevel], ERR_INVALID_INVOCATION) << at;
            resetErrorState();
            delete op;
        }
    }
    // The centre lies in the part shared by all kinds, outside the parameters damaged above, so it
    // gets a check of its own.
    ROTATE_OP rotate;
    rotate.setCentre(FLOAT_POINT(nan, 0.0f));
    rotate.replayRaster(nullptr);
    EXPECT_STREQ(errorMessage[errorLevel], "A transform holds a value that is not a number");
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
}

// A record longer than its kind's (or with more references) is not read
// at all: it is refused as damaged, and the operation that could not take
// it in looks at nothing of it.
TEST(TransformRecords, ARecordThatCannotBeReadIsRefused)
{
    for (const RECORD_CASE &c : recordCases()) {
        SCOPED_TRACE(c.name);
        // Each pass breaks one limit. The first is 8 bytes too long with one reference: a rotation
        // stores 64 - 4 = 60 bytes and gets 68. The second has the right length but 300
        // references.
        for (const bool longer : {true, false}) {
            // The error of the previous pass is still pending at this point and would otherwise be
            // taken for the result of this one.
            resetErrorState();
            MEM_PERS_FILE file;
            const int32_t id =
                file.putEntity(c.type, std::vector<unsigned char>(size_t(c.bodyBytes - 4 + (longer ? 8 : 0)), 0),
                               std::vector<int32_t>(longer ? 1 : 300, 0));
            PERS_OBJECT *read = nullptr;
            file.viewObject(id, &read);
            EXPECT_EQ(errorPending() ? errorCode[errorLevel] : 0, ERR_DAMAGED_OBJECT) << longer;
            EXPECT_EQ(read, nullptr);
        }
    }
    resetErrorState();
}

TEST(TransformRecords, AReferenceOfAnotherKindIsNoShapeList)
{
    for (const RECORD_CASE &c : recordCases()) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE file;
        // A plain object list is a valid stored object, but it is not a SHAPE_LIST, which is what
        // the operation's reference is meant to name.
        PERS_OBJECT_LIST *stranger = new PERS_OBJECT_LIST(PERS_OBJECT_LIST::newArgs());
        file.storeObject(stranger);
        const int32_t strangerId = stranger->viewObjectId();
        file.unloadObjects();
        const int32_t id = file.putEntity(c.type, std::vector<unsigned char>(size_t(c.bodyBytes - 4), 0), {strangerId});
        PERS_OBJECT *read = nullptr;
        file.viewObject(id, &read);
        // Reading the operation succeeds, since its own record is sound. The wrong kind is noticed
        // only when viewShapeList follows the reference, which then gives null and the
        // damaged-object code.
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        TRANSFORM_OP *op = dynamic_cast<TRANSFORM_OP *>(read);
        ASSERT_NE(op, nullptr);
        SHAPE_LIST *list = nullptr;
        op->viewShapeList(&list);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        resetErrorState();
        file.unloadObjects();
    }
}

} // namespace
