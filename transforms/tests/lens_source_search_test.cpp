// The lens transforms as the source-information refit sees them: a refit
// moves the source side so that the points of the new source box show
// where the old box's points showed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "picture/objects/source_info_list.h"
#include "text/search_src_op.h"
#include "text/text_op.h"
#include "transforms/lens_transform_effect_op.h"

namespace {

TEST(LensSourceSearch, RefitComposesTheSourceSideOfTheMatrix)
{
    resetErrorState();
    // The search works on operations through views handed out by the installed access, so a null
    // here would crash the lines below; the assertion ends the test first.
    ASSERT_NE(SOURCE_OP_ACCESS::installed(), nullptr);
    std::unique_ptr<LENS_TRANSFORM_EFFECT_OP> op(new LENS_TRANSFORM_EFFECT_OP(LENS_TRANSFORM_EFFECT_OP::newArgs()));
    op->setSrcPicture(1);
    // The view is the caller's to delete. It wraps op without owning it, so op is declared first
    // and outlives it.
    std::unique_ptr<SOURCE_OP_VIEW> view(SOURCE_OP_ACCESS::installed()->viewSourceOp(nullptr, op.get()));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->sourceNumber(), 1);

    MODIFY_TEXT_OP other;
    // An operation without a source side gets no view. The unique_ptr is there so that a view
    // returned by mistake would still be freed when the comparison fails.
    EXPECT_EQ(std::unique_ptr<SOURCE_OP_VIEW>(SOURCE_OP_ACCESS::installed()->viewSourceOp(nullptr, &other)), nullptr);

    SOURCE_INFO_LIST *list = nullptr;
    // Starting from a null list, the call creates it. Boxes are given as top, left, right, bottom,
    // so the old box runs from x 20 to 120 and from y 10 to 60.
    SEARCH_SRC_OP::addSourceBox(&list, 1, FLOAT_BBOX(10, 20, 120, 60), 0);
    std::unique_ptr<SOURCE_INFO_LIST> owned(list);
    LL_Member member = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&member, &found);
    // TRUE picks the new box of the record: x from 0 to 400, y from 100 to 300. The box added
    // above stays as the old one.
    setSrcInfoBox(*static_cast<SOURCE_INFO *>(member), TRUE, FLOAT_BBOX(100, 0, 400, 300));
    SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT];
    SEARCH_SRC_OP::buildRefitTable(list, table);
    // The refit changes op through the view. The matrix was still the identity, so afterwards it
    // holds just the mapping from new box points to old ones.
    ASSERT_TRUE(SEARCH_SRC_OP::refitSourceOp(table, *view));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    float m[9];
    op->viewSrcMatrix(m);
    // The two opposite corners fix scale and offset. The third point is the middle: x is 20 + 200
    // / 400 * 100 = 70 and y is 10 + (200 - 100) / 200 * 50 = 35.
    const struct {
        float newX, newY, oldX, oldY;
    } corners[] = {{0, 100, 20, 10}, {400, 300, 120, 60}, {200, 200, 70, 35}};
    for (const auto &c : corners) {
        SCOPED_TRACE(c.newX);
        float x = m[0] * c.newX + m[1] * c.newY + m[2];
        float y = m[3] * c.newX + m[4] * c.newY + m[5];
        // The matrix may carry a common factor, so its elements are not compared directly.
        // Dividing by w removes the factor, and w must not be zero for that.
        float w = m[6] * c.newX + m[7] * c.newY + m[8];
        ASSERT_NE(w, 0.0f);
        EXPECT_NEAR(x / w, c.oldX, 1e-3);
        EXPECT_NEAR(y / w, c.oldY, 1e-3);
    }
}

} // namespace

#include "effects/tests/picture_fixtures.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"

namespace {

// Declared ahead because the second walk test calls it before its definition further down. The
// unnamed namespaces of one translation unit are the same namespace, so both refer to one
// function.
std::vector<int16_t> shownSourceNumbers(PICTURE *picture);

class LensSourceWalk : public PictureEffectTest {
protected:
    // A lens over the box recording a lens transform from the source.
    LENS_TRANSFORM_EFFECT_OP *layTransform(PICTURE *picture, const BBOX &box, int16_t source)
    {
        // This op ends with the method. Callers therefore get the pointer that recordOp hands
        // back, never the address of the local one.
        LENS_TRANSFORM_EFFECT_OP op(LENS_TRANSFORM_EFFECT_OP::newArgs());
        op.setSrcPicture(source);
        LENS *lens = nullptr;
        // BBOX is ordered top, left, right, bottom while the rectangle takes two points, hence the
        // regrouping into (left, top) and (right, bottom).
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(box.left, box.top), LONG_POINT(box.right, box.bottom),
                                                  RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        BRED_OP *recorded = nullptr;
        if (lens != nullptr)
            lens->recordOp(&op, nullptr, &recorded);
        // If no lens was made, recorded is still null, and the cast of null is null. A recorded
        // operation of another class gives null too, so callers need just one check.
        return dynamic_cast<LENS_TRANSFORM_EFFECT_OP *>(recorded);
    }
};

TEST_F(LensSourceWalk, GatheredPerNumberAndRenumberedOnlyForTheNamedOperation)
{
    TY_PATH path(temp.path("sources.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Two operations share number 2 and a third uses 0. That separates gathering by number, which
    // merges the first two, from renumbering by operation id, which must tell them apart.
    LENS_TRANSFORM_EFFECT_OP *first = layTransform(picture, BBOX(2, 2, 20, 20), 2);
    LENS_TRANSFORM_EFFECT_OP *second = layTransform(picture, BBOX(10, 10, 40, 30), 2);
    LENS_TRANSFORM_EFFECT_OP *own = layTransform(picture, BBOX(5, 5, 9, 9), 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_TRUE(first != nullptr && second != nullptr && own != nullptr);
    picture->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The ids are read after the save and have to differ, since the renumbering below picks out
    // second by its id alone.
    ASSERT_NE(first->viewObjectId(), second->viewObjectId());

    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    SEARCH_SRC_OP search;
    SOURCE_INFO_LIST *list = nullptr;
    search.getSrcInfoFromOpLayerList(picture, layers, nullptr, &list);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 1u) << "number 0 is not gathered without a filter";
    // The filter names the wanted numbers, here 0 and 2, and -1 fills the remaining entries. With
    // 0 named, the operation on number 0 yields a second record.
    const int16_t with_own[SOURCE_FILTER_ENTRIES] = {0, 2, -1, -1, -1, -1, -1, -1, -1, -1};
    SOURCE_INFO_LIST *filtered = nullptr;
    search.getSrcInfoFromOpLayerList(picture, layers, with_own, &filtered);
    ASSERT_NE(filtered, nullptr);
    EXPECT_EQ(filtered->viewCount(), 2u);
    delete filtered;

    LL_Member member = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&member, &found);
    auto *record = static_cast<SOURCE_INFO *>(member);
    EXPECT_EQ(record->sourceNumber, 2);
    record->newSourceNumber = 3;
    // The record matches by number and by operation id. Both first and second have number 2, but
    // the id limits the change from 2 to 3 to second.
    record->opId = second->viewObjectId();
    search.replaceSrcInfoInOpList(layers, FALSE, list, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(first->viewSrcNumber(), 2);
    EXPECT_EQ(second->viewSrcNumber(), 3);
    EXPECT_EQ(own->viewSrcNumber(), 0);
    delete list;
    picture->close(FALSE);
    delete picture;
}

} // namespace

namespace {

TEST_F(LensSourceWalk, PictureGatheringCoversItsKeyFramesAndASingleVersionIsLeftAlone)
{
    TY_PATH path(temp.path("frames.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    // replaceSrcInfoInKeyFrames is given no picture, so the picture is made the session's current
    // one before the search runs.
    session->setCurrentPicture(picture);
    ASSERT_NE(layTransform(picture, BBOX(2, 2, 20, 20), 1), nullptr);
    picture->save(FALSE);

    // With only the working version there is no key frame to rewrite.
    SEARCH_SRC_OP search;
    SOURCE_INFO_LIST *list = nullptr;
    search.getSrcInfoFromPicture(picture, nullptr, &list);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 1u);
    // Preset to TRUE so that the FALSE expected below must have been written by the call.
    Boolean updated = TRUE;
    search.replaceSrcInfoInKeyFrames(list, &updated);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(updated);
    EXPECT_TRUE(picture->isOpenVersion());
    delete list;

    // A key frame with number 4 as well: gathered from the frame and the
    // working version, in ascending order; the rewrite comes back to the
    // version it started at.
    picture->snapshot("A");
    ASSERT_NE(layTransform(picture, BBOX(30, 30, 40, 40), 4), nullptr);
    picture->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The old list was just deleted. The pointer goes back to null so that the gathering builds a
    // new list instead of adding to freed memory.
    list = nullptr;
    search.getSrcInfoFromPicture(picture, nullptr, &list);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(list, nullptr);
    std::vector<int16_t> numbers;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found))
        numbers.push_back(static_cast<SOURCE_INFO *>(member)->sourceNumber);
    EXPECT_EQ(numbers, (std::vector<int16_t>{1, 4}));
    delete list;

    // A lens laid since the last save is gathered too, and is still there
    // to be saved: the walk through the key frames keeps unsaved edits.
    ASSERT_NE(layTransform(picture, BBOX(10, 44, 60, 20), 7), nullptr);
    list = nullptr;
    search.getSrcInfoFromPicture(picture, nullptr, &list);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->viewCount(), 3u);
    EXPECT_EQ(shownSourceNumbers(picture), (std::vector<int16_t>{1, 4, 7}));
    picture->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Starting the rewrite from frame A shows that it returns to its starting version:
    // isOpenVersion must be false afterwards, which it would not be had the walk ended at the
    // working version.
    picture->shiftToVersion("A", FALSE);
    search.replaceSrcInfoInKeyFrames(list, &updated);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The flag is set although no record was given a new number here; having a key frame to go
    // through is what differs from the first part.
    EXPECT_TRUE(updated);
    EXPECT_FALSE(picture->isOpenVersion());
    delete list;

    // The session must let go of the picture before it is deleted, or it would keep a dangling
    // pointer.
    session->setCurrentPicture(nullptr);
    picture->close(FALSE);
    delete picture;
}

} // namespace

namespace {

// The source numbers of the lens transforms of the version shown.
std::vector<int16_t> shownSourceNumbers(PICTURE *picture)
{
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(picture, &layers);
    // Without a filter number 0 would be left out, so the ten numbers are named one by one.
    // Operations sharing a number still give a single entry.
    const int16_t every[SOURCE_FILTER_ENTRIES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SOURCE_INFO_LIST *list = nullptr;
    SEARCH_SRC_OP search;
    search.getSrcInfoFromOpLayerList(picture, layers, every, &list);
    std::vector<int16_t> numbers;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // The list may be null when nothing was gathered. The void() branch then leaves found FALSE,
    // so neither the body nor viewNext touches the null list, and deleting null does nothing.
    for (list != nullptr ? list->viewFirst(&member, &found) : void(); found; list->viewNext(&member, &found))
        numbers.push_back(static_cast<SOURCE_INFO *>(member)->sourceNumber);
    delete list;
    return numbers;
}

// A renumbering through the key frames stays in each frame, after switching
// and after the file is saved, closed and opened again; the working version
// is no key frame and keeps its numbers.
TEST_F(LensSourceWalk, KeyFrameRenumberingStaysInEachFrame)
{
    TY_PATH path(temp.path("renumbered.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    session->setCurrentPicture(picture);
    LENS_TRANSFORM_EFFECT_OP *op = layTransform(picture, BBOX(2, 2, 20, 20), 1);
    ASSERT_NE(op, nullptr);
    picture->save(FALSE);
    // The id is kept as a number because the renumbering searches the frames by id, where the
    // operation may be another object than op.
    const int32_t id = op->viewObjectId();
    picture->snapshot("A");
    ASSERT_NE(layTransform(picture, BBOX(30, 30, 40, 40), 4), nullptr);
    picture->save(FALSE);
    picture->snapshot("B");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    SOURCE_INFO_LIST *list = nullptr;
    // The record is built by hand for number 1 instead of being gathered, so number 4 has no
    // record and must come through unchanged.
    SEARCH_SRC_OP::addSourceBox(&list, 1, FLOAT_BBOX(2, 2, 20, 20), 0);
    std::unique_ptr<SOURCE_INFO_LIST> owned(list);
    LL_Member member = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&member, &found);
    ASSERT_TRUE(found);
    static_cast<SOURCE_INFO *>(member)->newSourceNumber = 6;
    static_cast<SOURCE_INFO *>(member)->opId = id;
    Boolean updated = FALSE;
    SEARCH_SRC_OP search;
    search.replaceSrcInfoInKeyFrames(list, &updated);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    EXPECT_TRUE(updated);
    EXPECT_TRUE(picture->isOpenVersion());

    // A held {1} and becomes {6}. B held {1, 4} and becomes {4, 6}, since numbers are listed in
    // ascending order. The working version still shows {1, 4}.
    const struct {
        const char *version;
        std::vector<int16_t> numbers;
    } frames[] = {
        {"A", {6}},
        {"B", {4, 6}},
        {"Current", {1, 4}},
    };
    // A failing ASSERT inside the lambda leaves the lambda, not the test. The scoped trace tells
    // which round and which version failed.
    auto expectFrames = [&](const char *when) {
        for (const auto &f : frames) {
            SCOPED_TRACE(std::string(when) + ", " + f.version);
            picture->shiftToVersion(f.version, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
            EXPECT_EQ(shownSourceNumbers(picture), f.numbers);
        }
    };
    expectFrames("switched");
    // The last version shown was Current, so the working version is the one open when saving. The
    // picture is then closed and deleted before the same path is opened again, which makes the
    // second round read from the file.
    picture->save(FALSE);
    session->setCurrentPicture(nullptr);
    picture->close(FALSE);
    delete picture;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture = new PICTURE(&path);
    picture->open(TRUE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    expectFrames("reopened");
    resetErrorState();
    picture->close(FALSE);
    delete picture;
}

} // namespace
