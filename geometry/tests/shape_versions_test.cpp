// Shapes in real files: the record decision of a shape that exists in a
// committed version, and the in-between shape of two versions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pixels/tests/pixel_test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "geometry/tests/shape_fixtures.h"
#include "geometry/transform_object.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

namespace {

class ShapeVersions : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        session = new PIXEL_TEST_SESSION();
        for (int i = 0; i < 3; ++i) {
            names[i] = systemTempFolder() + "shape-versions-" + std::to_string(currentProcessId()) + "-" +
                       std::to_string(i) + ".pof";
            deleteFile(names[i].c_str());
            paths[i].setPathName(names[i].c_str());
        }
    }
    void TearDown() override
    {
        delete session;
        for (const std::string &n : names) deleteFile(n.c_str());
        resetErrorState();
    }
    // A new file holding one shape, committed; returns the shape's id.
    int32_t makeFile(int i, TEST_POLYSTR *shape)
    {
        NUMBERED_PERS_FILE file(&paths[i]);
        file.create(0);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        file.storeObject(shape);
        file.setRoot(shape);
        file.commit();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int32_t id = shape->viewObjectId();
        file.release(FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return id;
    }
    TEST_POLYSTR *load(NUMBERED_PERS_FILE &file, int32_t id)
    {
        return new TEST_POLYSTR(TEST_POLYSTR::loadArgs(&file, id));
    }

    PIXEL_TEST_SESSION *session = nullptr;
    std::string names[3];
    TY_PATH paths[3];
};

const std::vector<FLOAT_POINT> SQUARE = floatPoints({{0, 0}, {4, 0}, {4, 4}, {0, 4}});

// A shape that exists in a saved version of its file records; one made in
// the working version does not.
TEST_F(ShapeVersions, AShapeOfASavedVersionRecordsItsTransforms)
{
    const int32_t id = makeFile(0, new TEST_POLYSTR(TRUE, SQUARE));
    NUMBERED_PERS_FILE file(&paths[0]);
    file.acquire(FALSE);
    char saved[256] = {};
    Boolean done = FALSE;
    file.saveCheckpoint("first", saved, &done);
    file.commit();
    ASSERT_NO_SHAPE_ERROR();
    ASSERT_TRUE(done);
    TEST_POLYSTR *shape = load(file, id);
    ASSERT_NO_SHAPE_ERROR();
    shape->rotate(0.5f);
    shape->scale(2, 2);
    ASSERT_NO_SHAPE_ERROR();
    TRANSFORM_OBJECT_LIST *list = shape->viewTransformObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->viewCount(), 2);
    EXPECT_EQ(list->viewMemberAt(0)->viewType(), ROTATE_OBJECT_TYPE);
    EXPECT_EQ(list->viewMemberAt(1)->viewType(), SCALE_OBJECT_TYPE);
    // A shape new in this working version only changes its geometry.
    TEST_POLYSTR *fresh = new TEST_POLYSTR(TRUE, SQUARE);
    file.storeObject(fresh);
    fresh->rotate(0.5f);
    EXPECT_EQ(fresh->viewTransformObjectList()->viewCount(), 0);
    // The records join the file with the shape.
    file.storeObject(shape);
    file.commit();
    ASSERT_NO_SHAPE_ERROR();
    file.release(FALSE);
    resetErrorState();
}

// Version A is the square, version B the square scaled by 2 about the
// origin with the scale recorded: half way, the shape is the square scaled
// by 1.5 with its centroid half way between the two centroids.
TEST_F(ShapeVersions, InBetweenShapeOfTwoVersions)
{
    TEST_POLYSTR *a = new TEST_POLYSTR(TRUE, SQUARE);
    TEST_POLYSTR *b = new TEST_POLYSTR(TRUE, SQUARE);
    PERS_OBJECT::beginEntityTable(4);
    b->scale(2, 2, FLOAT_POINT(0, 0));
    PERS_OBJECT::endEntityTable();
    ASSERT_EQ(b->viewTransformObjectList()->viewCount(), 1);
    TEST_POLYSTR *c = new TEST_POLYSTR(TRUE, SQUARE);
    const int32_t id = makeFile(0, a);
    ASSERT_EQ(makeFile(1, b), id);
    ASSERT_EQ(makeFile(2, c), id);

    NUMBERED_PERS_FILE file_a(&paths[0]), file_b(&paths[1]), own(&paths[2]);
    for (NUMBERED_PERS_FILE *f : {&file_a, &file_b, &own}) f->acquire(FALSE);
    ASSERT_NO_SHAPE_ERROR();
    load(file_a, id);
    load(file_b, id);
    TEST_POLYSTR *shape = load(own, id);
    ASSERT_NO_SHAPE_ERROR();
    EXPECT_TRUE(shape->viewRecordedTransform(&file_a, &file_b, 0.5f));
    ASSERT_NO_SHAPE_ERROR();
    // Centroids (2, 2) and (4, 4): half way (3, 3); side 4 x 1.5 = 6.
    const std::vector<FLOAT_POINT> expected = floatPoints({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(shape->viewKnot(i).x, expected[size_t(i)].x, 1e-4f) << i;
        EXPECT_NEAR(shape->viewKnot(i).y, expected[size_t(i)].y, 1e-4f) << i;
    }
    EXPECT_NEAR(shape->transformValues()[0], 1.5f, 1e-5f);
    // The same version twice: nothing to interpolate.
    EXPECT_FALSE(shape->viewRecordedTransform(&file_a, &file_a, 0.5f));
    for (NUMBERED_PERS_FILE *f : {&file_a, &file_b, &own}) f->release(FALSE);
    resetErrorState();
}

} // namespace
