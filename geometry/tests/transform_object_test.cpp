/*
 * Checks geometric transforms kept as objects: the matrix of a rotation, scale, shear, flip or
 * perspective at a fraction t, their trip through an in-memory file, and the lists in which shapes
 * record them. The tests climb from single objects through storage and recording to composition,
 * where an older and a newer list become one matrix that undoes the first and applies the second.
 * Matrices are nine floats by rows, with the translation in elements 2 and 5. The error state and
 * the entity table are reached without an object and outlive a test, so the fixture clears both
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/projective_matrix.h"
#include "geometry/tests/shape_fixtures.h"
#include "geometry/transform_object.h"

namespace {

class TransformObject : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override
    {
        // This runs after tests that opened no entity table as well, so ending a table must be
        // harmless when none is open. A table left open would make shapes in the next test record
        // their transforms.
        PERS_OBJECT::endEntityTable();
        resetErrorState();
    }
};

void expectMatrix(const float *m, const std::vector<float> &expected, const char *name, float tolerance = 1e-5f)
{
    // The elements are checked with EXPECT and not ASSERT, so one run reports all the wrong
    // elements of a matrix, each with its index.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], expected[size_t(i)], tolerance) << name << " element " << i;
}

TEST_F(TransformObject, AnglesAreNormalisedOnConstruction)
{
    // Rotations are brought to within half a turn of zero by one full turn: 7.0 - 6.2832 = 0.7168
    // and -4.0 + 6.2832 = 2.2832. Flips repeat after half a turn, because a mirror line has no
    // direction, so they are reduced by pi to zero or more: -0.5 becomes 2.6416.
    const struct {
        bool rotate;
        float given;
        float stored;
    } cases[] = {
        {true, 7.0f, float(7.0 - 6.283185307179586)},
        {true, -4.0f, -4.0f + 6.2831855f},
        // The float nearest pi lies just above the double pi.
        {true, 3.1415927f, 3.1415927f - 6.2831855f},
        {true, -3.1415927f, -3.1415927f + 6.2831855f},
        {true, 0.5f, 0.5f},
        {false, -0.5f, -0.5f + 3.1415927f},
        {false, 3.1415927f + 0.25f, float(std::fmod(double(3.1415927f + 0.25f), 3.141592653589793))},
        {false, 1.0f, 1.0f},
    };
    for (const auto &c : cases) {
        float stored = 0;
        if (c.rotate) {
            ROTATE_OBJECT object(c.given, ROTATE_OBJECT::newArgs());
            stored = object.viewAngle();
        } else {
            FLIP_OBJECT object(c.given, FLIP_OBJECT::newArgs());
            stored = object.viewAngle();
        }
        EXPECT_FLOAT_EQ(stored, c.stored) << (c.rotate ? "rotate " : "flip ") << c.given;
    }
    // The table above derives its expected values with the same kind of arithmetic as the
    // reduction; these three repeat it against plain decimal numbers.
    EXPECT_NEAR(ROTATE_OBJECT(7.0f, ROTATE_OBJECT::newArgs()).viewAngle(), 0.7168f, 1e-4f);
    EXPECT_NEAR(FLIP_OBJECT(3.1415927f + 0.25f, FLIP_OBJECT::newArgs()).viewAngle(), 0.25f, 1e-5f);
    EXPECT_NEAR(FLIP_OBJECT(-0.5f, FLIP_OBJECT::newArgs()).viewAngle(), 2.6416f, 1e-4f);
}

TEST_F(TransformObject, MatricesAtAFraction)
{
    // Sine and cosine of 0.5, the angle that a rotation by 1.0 has reached at t = 0.5. A rotation
    // is interpolated by its angle, not by blending matrix elements.
    const float s = std::sin(0.5f), c = std::cos(0.5f);
    // The corners go left to right along the edge at y = 0, then left to right along the edge at y
    // = 10. The perspective case below captures them by reference, so they must live as long as
    // the table.
    FLOAT_POINT corners[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(2, 10), FLOAT_POINT(8, 10)};
    struct Case {
        const char *name;
        // A factory and not an object, so that each case builds its own transform inside the loop
        // and the unique_ptr there can own it.
        std::function<TRANSFORM_OBJECT *()> make;
        float t;
        std::vector<float> expected;
    };
    // Scales and shears blend linearly from the identity. Scale (2, 0.5) at t = 0.5 gives 1 + 1 x
    // 0.5 = 1.5 and 1 - 0.5 x 0.5 = 0.75. A shear uses one direction: with x = 2 the y value 3 is
    // ignored and element 1 becomes 2 x 0.5 = 1; only with x = 0 does the 3 reach element 3.
    const Case cases[] = {
        {"scale half way", [] { return new SCALE_OBJECT(2, 0.5f, SCALE_OBJECT::newArgs()); }, 0.5f,
         {1.5f, 0, 0, 0, 0.75f, 0, 0, 0, 1}},
        {"scale at 0", [] { return new SCALE_OBJECT(2, 0.5f, SCALE_OBJECT::newArgs()); }, 0.0f, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"rotate whole", [] { return new ROTATE_OBJECT(1.0f, ROTATE_OBJECT::newArgs()); }, 0.5f,
         {c, -s, 0, s, c, 0, 0, 0, 1}},
        {"shear in x only", [] { return new SHEAR_OBJECT(2, 3, SHEAR_OBJECT::newArgs()); }, 0.5f,
         {1, 1, 0, 0, 1, 0, 0, 0, 1}},
        {"shear in y", [] { return new SHEAR_OBJECT(0, 3, SHEAR_OBJECT::newArgs()); }, 1.0f, {1, 0, 0, 3, 1, 0, 0, 0, 1}},
        // The mirror in the line at 45 degrees swaps x and y.
        {"flip whole", [] { return new FLIP_OBJECT(float(M_PI / 4), FLIP_OBJECT::newArgs()); }, 1.0f,
         {0, 1, 0, 1, 0, 0, 0, 0, 1}},
        {"flip at 0", [] { return new FLIP_OBJECT(float(M_PI / 4), FLIP_OBJECT::newArgs()); }, 0.0f,
         {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"perspective of an empty reference box",
         [&] { return new PERSPECTIVE_OBJECT(corners, FLOAT_BBOX(), FLOAT_BBOX(0, 0, 10, 10), PERSPECTIVE_OBJECT::newArgs()); },
         1.0f, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    };
    for (const Case &cs : cases) {
        std::unique_ptr<TRANSFORM_OBJECT> object(cs.make());
        ASSERT_FALSE(errorPending()) << cs.name;
        float m[9];
        object->matrixAt(cs.t, m);
        expectMatrix(m, cs.expected, cs.name);
    }
}

// The frame's top edge stays on the reference box: at t = 1 the box maps
// onto the frame, at t = 0.5 the bottom corners go half way.
TEST_F(TransformObject, PerspectiveMovesTheFreeEdge)
{
    const FLOAT_BBOX box(0, 0, 10, 10);
    FLOAT_POINT corners[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(2, 10), FLOAT_POINT(8, 10)};
    PERSPECTIVE_OBJECT object(corners, box, box, PERSPECTIVE_OBJECT::newArgs());
    EXPECT_TRUE(object.isProjective());
    // The current box is set before any matrix is asked for. Here it equals the reference box, so
    // the mapped points can be compared directly with the frame's corners.
    object.setCurrentBox(box);
    for (float t : {1.0f, 0.5f}) {
        float m[9];
        object.matrixAt(t, m);
        ASSERT_FALSE(errorPending());
        FLOAT_POINT out;
        // Mapped points are compared instead of matrix elements, since a projective matrix
        // multiplied by any nonzero factor is still the same map. The corner (0, 10) heads for (2,
        // 10): x is 2 at t = 1 and 1 at t = 0.5, while y stays 10.
        matrixMapPoint(out, m, FLOAT_POINT(0, 10));
        EXPECT_NEAR(out.x, 2.0f * t, 1e-3f) << t;
        EXPECT_NEAR(out.y, 10.0f, 1e-3f) << t;
        matrixMapPoint(out, m, FLOAT_POINT(10, 10));
        EXPECT_NEAR(out.x, 10.0f - 2.0f * t, 1e-3f) << t;
        matrixMapPoint(out, m, FLOAT_POINT(10, 0));
        EXPECT_NEAR(out.x, 10.0f, 1e-3f) << t;
    }
    // A frame whose corners collapse onto a line has no map: identity, and
    // no error left behind.
    FLOAT_POINT flat[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(10, 0), FLOAT_POINT(5, 0), FLOAT_POINT(5, 0)};
    PERSPECTIVE_OBJECT collapsed(flat, box, box, PERSPECTIVE_OBJECT::newArgs());
    collapsed.setCurrentBox(box);
    float m[9];
    collapsed.matrixAt(1.0f, m);
    EXPECT_FALSE(errorPending());
    expectMatrix(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, "collapsed frame");
}

TEST_F(TransformObject, SamenessIsSameClassAndEqualParameters)
{
    ROTATE_OBJECT r1(0.5f, ROTATE_OBJECT::newArgs()), r2(0.5f, ROTATE_OBJECT::newArgs()), r3(0.6f, ROTATE_OBJECT::newArgs());
    FLIP_OBJECT f1(0.5f, FLIP_OBJECT::newArgs());
    SCALE_OBJECT s1(2, 3, SCALE_OBJECT::newArgs()), s2(2, 3, SCALE_OBJECT::newArgs()), s3(3, 2, SCALE_OBJECT::newArgs());
    FLOAT_POINT c[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(1, 0), FLOAT_POINT(0, 1), FLOAT_POINT(1, 1)};
    // p1 and p2 differ only in their reference boxes, one default and one with its ends reversed.
    // Both are empty and so count as the same; p3 has a real box and differs from p1.
    PERSPECTIVE_OBJECT p1(c, FLOAT_BBOX(), FLOAT_BBOX(0, 0, 1, 1), PERSPECTIVE_OBJECT::newArgs());
    PERSPECTIVE_OBJECT p2(c, FLOAT_BBOX(5, 5, 1, 1), FLOAT_BBOX(0, 0, 1, 1), PERSPECTIVE_OBJECT::newArgs());
    PERSPECTIVE_OBJECT p3(c, FLOAT_BBOX(0, 0, 2, 1), FLOAT_BBOX(0, 0, 1, 1), PERSPECTIVE_OBJECT::newArgs());
    // The rotation and the flip hold the same number 0.5 and are compared both ways round, so that
    // the class has to be part of the test whichever object is asked.
    const struct {
        TRANSFORM_OBJECT *a, *b;
        bool same;
    } cases[] = {{&r1, &r2, true}, {&r1, &r3, false}, {&r1, &f1, false}, {&f1, &r1, false},
                 {&s1, &s2, true}, {&s1, &s3, false}, {&p1, &p2, true},  {&p1, &p3, false}};
    for (const auto &cs : cases) EXPECT_EQ(cs.a->isSame(cs.b) != 0, cs.same);
}

// Stored, reloaded and equal; a damaged parameter is refused.
TEST_F(TransformObject, ObjectsSurviveTheFileAndDamageIsRefused)
{
    MEM_PERS_FILE file;
    TRANSFORM_OBJECT_LIST *list = new TRANSFORM_OBJECT_LIST(TRANSFORM_OBJECT_LIST::newArgs());
    FLOAT_POINT c[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(9, 0), FLOAT_POINT(1, 9), FLOAT_POINT(8, 9)};
    // The tag travels with a corner beside its coordinates; a value other than zero shows further
    // down that it is stored too.
    c[2].tag = 5;
    std::vector<TRANSFORM_OBJECT *> made = {
        new ROTATE_OBJECT(0.25f, ROTATE_OBJECT::newArgs()), new SCALE_OBJECT(2, 4, SCALE_OBJECT::newArgs()),
        new SHEAR_OBJECT(0, 0.5f, SHEAR_OBJECT::newArgs()), new FLIP_OBJECT(1.0f, FLIP_OBJECT::newArgs()),
        new PERSPECTIVE_OBJECT(c, FLOAT_BBOX(0, 0, 9, 9), FLOAT_BBOX(1, 1, 8, 8), PERSPECTIVE_OBJECT::newArgs())};
    for (TRANSFORM_OBJECT *o : made) list->addAtEnd(o);
    // Storing the tree stores the members along with the list and gives them their ids, so the ids
    // are read only after this call.
    list->storeTree(&file);
    ASSERT_NO_SHAPE_ERROR();
    const int32_t id = list->viewObjectId();
    // The bytes are copied before the objects are unloaded, and the old pointers are not used
    // after that. The first 4 bytes of a body are its header and are left out of the comparison.
    std::vector<std::vector<unsigned char>> bodies;
    for (TRANSFORM_OBJECT *o : made)
        bodies.emplace_back(o->viewBody() + 4, o->viewBody() + o->viewBodyBytes());
    file.unloadObjects();

    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_SHAPE_ERROR();
    TRANSFORM_OBJECT_LIST *read = dynamic_cast<TRANSFORM_OBJECT_LIST *>(object);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->viewCount(), 5);
    std::vector<int32_t> member_ids;
    for (int32_t i = 0; i < 5; ++i) {
        TRANSFORM_OBJECT *m = read->viewMemberAt(i);
        ASSERT_NE(m, nullptr);
        // The objects were made in the order rotate, scale, shear, flip, perspective, so this also
        // requires their type numbers to be consecutive in that order.
        EXPECT_EQ(m->viewType(), ROTATE_OBJECT_TYPE + i);
        EXPECT_EQ(std::vector<unsigned char>(m->viewBody() + 4, m->viewBody() + m->viewBodyBytes()), bodies[size_t(i)]);
        member_ids.push_back(m->viewObjectId());
    }
    EXPECT_EQ(dynamic_cast<PERSPECTIVE_OBJECT *>(read->viewMemberAt(4))->viewCorner(2).tag, 5);
    // Unloaded again so that the next viewObject has to read the damaged bytes rather than find an
    // object already in memory.
    file.unloadObjects();

    // A scale factor that is not a number, in the stored scale.
    MEM_PERS_FILE::ENTITY &scale = file.entities[member_ids[1]];
    // Entity data starts after the 4-byte body header, so offset 4 here is offset 8 in the body:
    // the second of the two scale factors.
    putFloat(scale.data.data(), 4, std::nanf(""));
    file.viewObject(member_ids[1], &object);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    // The first error is cleared so that the second refusal is judged by an error of its own.
    resetErrorState();
    // An infinite corner of the perspective.
    MEM_PERS_FILE::ENTITY &perspective = file.entities[member_ids[4]];
    putFloat(perspective.data.data(), 16 + 4, INFINITY);
    file.viewObject(member_ids[4], &object);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
    file.unloadObjects();
}

// An older, shorter record is padded with zeros.
TEST_F(TransformObject, ShortRecordIsPaddedWithZeros)
{
    MEM_PERS_FILE file;
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    // The table holds one 16-bit body size per type, from offset 6, with types counted from 1. A
    // size of 8 is the 4-byte header plus one float, so this file knows a scale with an x factor
    // only.
    putU16(table->viewBody(), 6 + 2 * (SCALE_OBJECT_TYPE - 1), 8);
    file.storeObject(table);
    const int32_t table_id = table->viewObjectId();
    // The layout table takes effect when it is loaded from the file, not when it is stored, hence
    // the unload and the view that follows.
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);
    ASSERT_NE(file.viewLayoutTable(), nullptr);
    // Four bytes match the declared size of 8 less the header. The 3.0 lands in the x factor and
    // the absent y factor reads as 0, not as the neutral 1.
    std::vector<unsigned char> data(4, 0);
    putFloat(data.data(), 0, 3.0f);
    const int32_t id = file.putEntity(SCALE_OBJECT_TYPE, data, {});
    file.viewObject(id, &object);
    ASSERT_NO_SHAPE_ERROR();
    SCALE_OBJECT *scale = dynamic_cast<SCALE_OBJECT *>(object);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->viewXScale(), 3.0f);
    EXPECT_EQ(scale->viewYScale(), 0.0f);
    file.unloadObjects();
}

// --- Recording

TEST_F(TransformObject, NewShapesRecordNothingDuplicationsAndOldShapesDo)
{
    TEST_POLYSTR shape(FALSE, floatPoints({{0, 0}, {4, 0}}));
    // With no entity table open, a new shape records nothing. This does not settle the question
    // for good, as the rotation below is still recorded.
    shape.recordScaleObj(2, 2);
    EXPECT_EQ(shape.viewTransformObjectList()->viewCount(), 0);

    PERS_OBJECT::beginEntityTable(4);
    shape.recordRotateObj(0.5f);
    PERS_OBJECT::endEntityTable();
    // Once decided, the decision stays.
    shape.recordShearObj(1, 0);
    ASSERT_NO_SHAPE_ERROR();
    TRANSFORM_OBJECT_LIST *list = shape.viewTransformObjectList();
    ASSERT_EQ(list->viewCount(), 2);
    EXPECT_EQ(list->viewMemberAt(0)->viewType(), ROTATE_OBJECT_TYPE);
    EXPECT_EQ(list->viewMemberAt(1)->viewType(), SHEAR_OBJECT_TYPE);

    TEST_POLYSTR never(FALSE, floatPoints({{0, 0}, {4, 0}}));
    // This setting outranks the open entity table, which alone would have made the shape record
    // the flip.
    never.setNeverRecord(TRUE);
    PERS_OBJECT::beginEntityTable(4);
    never.recordFlipObj(1.0f);
    PERS_OBJECT::endEntityTable();
    EXPECT_EQ(never.viewTransformObjectList()->viewCount(), 0);
}

TEST_F(TransformObject, PerspectiveRecordKeepsTheShapesBox)
{
    TEST_POLYSTR shape(TRUE, floatPoints({{1, 2}, {5, 2}, {5, 7}}));
    PERS_OBJECT::beginEntityTable(4);
    FLOAT_POINT c[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(9, 0), FLOAT_POINT(1, 9), FLOAT_POINT(8, 9)};
    // Only the corners and the reference box are passed in; the shape's own box is added by the
    // recording itself.
    shape.recordPerspectiveObj(c, FLOAT_BBOX(0, 0, 9, 9));
    PERS_OBJECT::endEntityTable();
    ASSERT_EQ(shape.viewTransformObjectList()->viewCount(), 1);
    PERSPECTIVE_OBJECT *p = dynamic_cast<PERSPECTIVE_OBJECT *>(shape.viewTransformObjectList()->viewMemberAt(0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->viewShapeBox(), FLOAT_BBOX(2, 1, 5, 7));
    EXPECT_EQ(p->viewRefBox(), FLOAT_BBOX(0, 0, 9, 9));
}

TEST_F(TransformObject, MultiplyTransformAppliesAfterWhatWasBefore)
{
    TEST_SHAPE shape;
    float m[9];
    matrixSetIdentity(m);
    m[2] = 3;
    m[5] = 4;
    shape.multiplyTransform(m);
    EXPECT_EQ(shape.transformValues()[2], 3);
    EXPECT_EQ(shape.transformValues()[5], 4);
    // The second translation adds to the first: (3, 4) and (1, 1) make (4, 5).
    m[2] = 1;
    m[5] = 1;
    shape.multiplyTransform(m);
    EXPECT_EQ(shape.transformValues()[2], 4);
    EXPECT_EQ(shape.transformValues()[5], 5);
    float scale[9];
    matrixSetIdentity(scale);
    scale[0] = 2;
    // The order shows in the translation: scaling x by 2 afterwards doubles the 4 already there to
    // 8, while scaling beforehand would have left it at 4.
    shape.multiplyTransform(scale);
    EXPECT_EQ(shape.transformValues()[0], 2);
    EXPECT_EQ(shape.transformValues()[2], 8);
}

// --- Composition

using MAKE = std::function<TRANSFORM_OBJECT *()>;

// The factors are captured by value, because the factory is called long after the parameters are
// gone. Each call returns a new object that the caller must hand to an owner.
MAKE scaleOf(float x, float y)
{
    return [=] { return new SCALE_OBJECT(x, y, SCALE_OBJECT::newArgs()); };
}
MAKE rotateOf(float a)
{
    return [=] { return new ROTATE_OBJECT(a, ROTATE_OBJECT::newArgs()); };
}
MAKE flipOf(float a)
{
    return [=] { return new FLIP_OBJECT(a, FLIP_OBJECT::newArgs()); };
}

TEST_F(TransformObject, CompositionOfTwoVersionLists)
{
    // Half of the 0.5 rotation, which is what the common-prefix case has reached at t = 0.5.
    const float c5 = std::cos(0.25f), s5 = std::sin(0.25f);
    struct Case {
        const char *name;
        std::vector<MAKE> older, newer;
        float t;
        std::vector<float> expected;
    };
    // Equal members at the front of both lists cancel and add nothing. In the last case the
    // adjugate of scale 2 is diag(2, 2, 4), the shared rotation is undone and applied again, and
    // scale 3 makes it diag(6, 6, 4), which maps points as 6 / 4 = 1.5, the step from 2 to 3.
    const Case cases[] = {
        {"identical lists", {scaleOf(2, 2), rotateOf(0.5f)}, {scaleOf(2, 2), rotateOf(0.5f)}, 0.5f,
         {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"one new scale half way", {}, {scaleOf(2, 2)}, 0.5f, {1.5f, 0, 0, 0, 1.5f, 0, 0, 0, 1}},
        {"new rotation after a common prefix", {scaleOf(3, 3)}, {scaleOf(3, 3), rotateOf(0.5f)}, 0.5f,
         {c5, -s5, 0, s5, c5, 0, 0, 0, 1}},
        // The old tail is undone by its adjugate: scale (2, 4) at t = 1 has
        // adjugate diag(4, 2, 8), which maps points as diag(0.5, 0.25).
        {"old scale undone", {scaleOf(2, 4)}, {}, 1.0f, {4, 0, 0, 0, 2, 0, 0, 0, 8}},
        // A flip is its own inverse: no adjugate.
        {"old flip undone", {flipOf(float(M_PI / 4))}, {}, 1.0f, {0, 1, 0, 1, 0, 0, 0, 0, 1}},
        // Members both tails share (after a differing first member) are
        // taken whole: undone whole and applied whole again.
        {"shared member in both tails", {scaleOf(2, 2), rotateOf(0.5f)}, {scaleOf(3, 3), rotateOf(0.5f)}, 1.0f,
         {6, 0, 0, 0, 6, 0, 0, 0, 4}},
    };
    for (const Case &c : cases) {
        TEST_SHAPE shape;
        shape.setBox(FLOAT_BBOX(0, 0, 10, 10));
        std::unique_ptr<TRANSFORM_OBJECT_LIST> older(new TRANSFORM_OBJECT_LIST(TRANSFORM_OBJECT_LIST::newArgs()));
        std::unique_ptr<TRANSFORM_OBJECT_LIST> newer(new TRANSFORM_OBJECT_LIST(TRANSFORM_OBJECT_LIST::newArgs()));
        for (const MAKE &m : c.older) older->addAtEnd(m());
        for (const MAKE &m : c.newer) newer->addAtEnd(m());
        float result[9];
        shape._composeTransformChange(&c.t, older.get(), newer.get(), result);
        ASSERT_NO_SHAPE_ERROR();
        expectMatrix(result, c.expected, c.name, 1e-4f);
        // The marks of this composition do not outlive it.
        for (TRANSFORM_OBJECT_LIST *list : {older.get(), newer.get()})
            for (int32_t i = 0; i < list->viewCount(); ++i) EXPECT_FALSE(list->viewMemberAt(i)->isMatched()) << c.name;
        // The unique_ptrs hold the lists only up to here; they let go first so that a list is not
        // deleted a second time when they leave scope.
        deleteOwnedList(older.release(), nullptr);
        deleteOwnedList(newer.release(), nullptr);
    }
}

// A list copy made within a duplication pass is made once: a second copy
// of the same list in the same pass takes the registered copy.
TEST_F(TransformObject, ListDuplicateCopiesOncePerPass)
{
    MEM_PERS_FILE file;
    TEST_SHAPE owner;
    // Stored, so that the entity table knows the objects by their ids.
    TRANSFORM_OBJECT_LIST *list = new TRANSFORM_OBJECT_LIST(TRANSFORM_OBJECT_LIST::newArgs());
    list->addAtEnd(new ROTATE_OBJECT(0.5f, ROTATE_OBJECT::newArgs()));
    list->addAtEnd(new SCALE_OBJECT(2, 2, SCALE_OBJECT::newArgs()));
    list->storeTree(&file);
    ASSERT_NO_SHAPE_ERROR();

    // Outside a pass nothing is registered: the copy stands alone, has equal members and is
    // deleted by itself.
    TRANSFORM_OBJECT_LIST *plain = nullptr;
    list->duplicate(&plain, &owner);
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->viewCount(), 2);
    EXPECT_TRUE(plain->viewMemberAt(1)->isSame(list->viewMemberAt(1)));
    deleteOwnedList(plain, nullptr);

    PERS_OBJECT::beginEntityTable(8);
    TRANSFORM_OBJECT_LIST *first = nullptr, *second = nullptr;
    // Both flags start with the opposite of the expected answer, so duplicate must write them in
    // both cases.
    Boolean first_new = FALSE, second_new = TRUE;
    list->duplicate(&first, &owner, &first_new);
    list->duplicate(&second, &owner, &second_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(first_new);
    EXPECT_FALSE(second_new);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->viewCount(), 2);
    // Both pointers name one list, so it is deleted once.
    deleteOwnedList(first, nullptr);
    file.unloadObjects();
}

} // namespace
