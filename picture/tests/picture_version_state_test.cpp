// A picture's version state: the values and index of its versions, and
// the images an animation makes between two versions, one generation at a
// time, which leave every version as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/listed_members.h"
#include "foundation/sm_file.h"
#include "foundation/tests/container_test_support.h"
#include "geometry/rectangle.h"
#include "picture/objects/graphic.h"
#include "picture/objects/rtop.h"
#include "picture/tests/history_picture.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"

// A box as its corners, in failure messages.
inline void PrintTo(const FLOAT_BBOX &box, std::ostream *os)
{
    *os << "(" << box.left << "," << box.top << ")-(" << box.right << "," << box.bottom << ")";
}

namespace {

class PictureVersionState : public HistoryPictureTest {
protected:
    void saveAndSnapshot(int32_t value, const char *version)
    {
        addValue(value);
        picture->save(FALSE);
        picture->snapshot(version);
    }
    int32_t valueOf(const char *version)
    {
        int32_t value = -99;
        picture->viewVersionValue(version, &value);
        return value;
    }
};

// Values go to the versions in the snapshot list's order, "Current" being
// the open version, as far as both the values and the snapshots go.
TEST_F(PictureVersionState, SnapshotValuesGoInListOrderAsFarAsBothGo)
{
    saveAndSnapshot(1, "A");
    saveAndSnapshot(2, "B");
    ASSERT_NO_PICTURE_ERROR();
    const int32_t more[] = {11, 12, 13, 14};
    picture->setSnapshotValues(more, 4);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(valueOf("A"), 11);
    EXPECT_EQ(valueOf("B"), 12);
    EXPECT_EQ(valueOf("Open Version"), 13);
    const int32_t fewer[] = {21};
    picture->setSnapshotValues(fewer, 1);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(valueOf("A"), 21);
    EXPECT_EQ(valueOf("B"), 12);
    EXPECT_EQ(valueOf("Open Version"), 13);
    picture->setSnapshotValues(nullptr, 0);
    EXPECT_FALSE(errorPending());
}

// The open version's number less one, in decimal, never past the buffer.
TEST_F(PictureVersionState, OpenVersionIndexIsItsNumberLessOne)
{
    saveAndSnapshot(1, "A");
    int32_t number = 0;
    picture->viewStore()->viewCkptVersion("Open Version", &number);
    ASSERT_NO_PICTURE_ERROR();
    char text[16];
    picture->formatOpenVersionIndex(text, sizeof text);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(std::string(text), std::to_string(number - 1));
    char tiny[1] = {'x'};
    picture->formatOpenVersionIndex(tiny, sizeof tiny);
    EXPECT_EQ(tiny[0], '\0');
}

// A real picture with two versions, "A" and "B", over the services that
// collect the images handed to the session.
class PictureIntermediateImages : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH path = pathOf("intermediate.tsy");
        picture = makeWhitePicture(&path, 32, 24);
        ASSERT_FALSE(errorPending());
        session->currentPicture = picture.get();
    }
    void TearDown() override
    {
        // A test that leaves a step-mode run under way ends it here.
        resetErrorState();
        uint8_t flag = 1;
        PIX_STORE *image = nullptr;
        for (int i = 0; i < 16 && PICTURE::isIntermediateRunUnderWay(); ++i)
            picture->generateIntermediaImages("A", "B", 16, nullptr, TRUE, FALSE, &image, &flag);
        resetErrorState();
        session->currentPicture = nullptr;
        picture->flush();
        picture->forceClose();
        picture.reset();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }
    void twoVersions()
    {
        for (const char *name : {"A", "B"}) {
            RTOP *rtop = nullptr;
            picture->addRtop(&rtop);
            picture->save(FALSE);
            picture->snapshot(name);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    }
    std::unique_ptr<PICTURE> picture;
};

// Batch mode hands image 0 and the n images between to the session, one
// progress count each; n = 0 hands over the start version alone.
TEST_F(PictureIntermediateImages, BatchModeHandsEveryImageToTheSession)
{
    twoVersions();
    for (int32_t n : {0, 3}) {
        SCOPED_TRACE(n);
        session->intermediateImages.clear();
        picture->generateIntermediaImages("A", "B", n, "A", TRUE, FALSE, nullptr, nullptr);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(int32_t(session->intermediateImages.size()), n + 1);
        EXPECT_FALSE(PICTURE::isIntermediateRunUnderWay());
    }
}

// Step mode gives one image a call, then the end signal (flag set, no
// image), or the end version's image when the caller set the flag; a set
// flag on the way skips an image.
TEST_F(PictureIntermediateImages, StepModeGivesOneImageACallThenTheEnd)
{
    twoVersions();
    struct CASE {
        const char *name;
        int32_t n;
        int32_t skipAt;  // the call whose flag the caller sets, or -1
        bool askEndImage;
        int32_t images;
    } const cases[] = {
        {"n = 0, end signal", 0, -1, false, 1},
        {"n = 0, end image", 0, -1, true, 2},
        {"n = 3", 3, -1, false, 4},
        {"n = 3, second skipped", 3, 1, false, 3},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        int32_t images = 0, calls = 0;
        uint8_t flag = 0;
        for (;;) {
            ASSERT_LT(calls, 12);
            const bool last_call = calls == c.n + 1;
            flag = (calls == c.skipAt || (last_call && c.askEndImage)) ? 1 : 0;
            PIX_STORE *image = nullptr;
            picture->generateIntermediaImages("A", "B", c.n, "A", TRUE, FALSE, &image, &flag);
            ASSERT_NO_PICTURE_ERROR();
            ++calls;
            if (image != nullptr)
                ++images;
            if (!PICTURE::isIntermediateRunUnderWay())
                break;
        }
        EXPECT_EQ(calls, c.n + 2);
        EXPECT_EQ(images, c.images);
        EXPECT_EQ(flag, 1);
    }
}

// A run under way refuses every call but its own next step: a batch run,
// and a step run of another picture.
TEST_F(PictureIntermediateImages, ASecondRunWhileOneIsUnderWayIsRefused)
{
    twoVersions();
    uint8_t flag = 0;
    PIX_STORE *image = nullptr;
    picture->generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, &image, &flag);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_TRUE(PICTURE::isIntermediateRunUnderWay());

    session->intermediateImages.clear();
    picture->generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, nullptr, nullptr);
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_INTERMEDIATE_RUN);
    resetErrorState();
    EXPECT_TRUE(session->intermediateImages.empty());

    TY_PATH other_path = pathOf("other.tsy");
    PICTURE other(&other_path);
    uint8_t other_flag = 0;
    other.generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, &image, &other_flag);
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_INTERMEDIATE_RUN);
    resetErrorState();
    EXPECT_EQ(image, nullptr);

    // The run under way goes on.
    picture->generateIntermediaImages("A", "B", 2, "A", TRUE, FALSE, &image, &flag);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_NE(image, nullptr);
    EXPECT_TRUE(PICTURE::isIntermediateRunUnderWay());
}

// A session that notes, with every image of an animation handed to it, the
// box of the first lens's outline in the picture as the image was made.
class LENS_BOX_SESSION : public REPLAY_TEST_SESSION {
public:
    using REPLAY_TEST_SESSION::REPLAY_TEST_SESSION;
    void takeIntermediateImage(PIX_STORE *image) override
    {
        REPLAY_TEST_SESSION::takeIntermediateImage(image);
        boxes.push_back(lensBox(static_cast<PICTURE *>(currentPicture)));
    }
    // The first lens of the picture's current op layer, or null.
    static LENS *firstLens(PICTURE *picture)
    {
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(picture, &layer);
        GRAPHIC_LIST *list = nullptr;
        if (layer != nullptr)
            layer->viewGraphicList(&list);
        const std::vector<LENS *> lenses = listedMembers<LENS>(list);
        return lenses.empty() ? nullptr : lenses.front();
    }
    // The box of that lens's outline; an empty box without one.
    static FLOAT_BBOX lensBox(PICTURE *picture)
    {
        LENS *lens = firstLens(picture);
        FLOAT_BBOX box;
        if (lens != nullptr && lens->viewRegion() != nullptr)
            lens->viewRegion()->viewShape()->viewBBox(box);
        return box;
    }
    std::vector<FLOAT_BBOX> boxes;
};

// A picture file whose lens moves between its keyframes, rendered as an
// animation is: the frames from each keyframe to the next, the last
// keyframe alone, then back to the open version.
class PictureKeyframeRuns : public ContainerTestOf<LENS_BOX_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<LENS_BOX_SESSION>::SetUp();
        registerPictureTestTypes();
    }
    void TearDown() override
    {
        resetErrorState();
        close();
        ContainerTestOf<LENS_BOX_SESSION>::TearDown();
    }
    void close()
    {
        session->currentPicture = nullptr;
        if (picture == nullptr)
            return;
        picture->flush();
        picture->forceClose();
        picture.reset();
    }
    // A new picture file of the name with one keyframe per offset, the
    // lens over (2, 2)-(9, 9) moved by the offset; the open version keeps
    // the last place.
    void keyframes(const std::string &name, const std::vector<LONG_POINT> &offsets)
    {
        TY_PATH path = pathOf(name.c_str());
        picture = makeWhitePicture(&path, 60, 40);
        session->currentPicture = picture.get();
        auto *outline = new RECTANGLE(RECTANGLE::newArgs());
        outline->setCorners(FLOAT_POINT(2, 2), FLOAT_POINT(9, 9));
        LENS *lens = nullptr;
        picture->addLens(new REGION(outline, REGION::newArgs()), &lens);
        ASSERT_NE(lens, nullptr);
        LONG_POINT at(0, 0);
        for (size_t k = 0; k < offsets.size(); ++k) {
            if (k > 0) {
                GRAPHIC_TRANSFORM move;
                move.xOffset = offsets[k].x - at.x;
                move.yOffset = offsets[k].y - at.y;
                lens->transform(picture.get(), move, FLOAT_POINT(float(2 + at.x), float(2 + at.y)));
                at = offsets[k];
            }
            picture->save(FALSE);
            picture->snapshot(keyframeName(k).c_str());
            picture->save(FALSE);
            // The snapshot reads the objects again.
            lens = LENS_BOX_SESSION::firstLens(picture.get());
            ASSERT_NE(lens, nullptr);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    }
    void reopen(const std::string &name)
    {
        close();
        TY_PATH path = pathOf(name.c_str());
        picture = std::make_unique<PICTURE>(&path);
        picture->open(TRUE, FALSE);
        session->currentPicture = picture.get();
    }
    static std::string keyframeName(size_t k) { return "K" + std::to_string(k); }
    // Every keyframe's frames, in batch or step mode; the lens's box in
    // each frame.
    std::vector<FLOAT_BBOX> render(size_t keyframe_count, int32_t between, bool step)
    {
        session->boxes.clear();
        for (size_t k = 0; k < keyframe_count && !errorPending(); ++k) {
            const std::string start = keyframeName(k), end = keyframeName(k + 1 < keyframe_count ? k + 1 : k);
            const int32_t count = k + 1 < keyframe_count ? between : 0;
            if (!step) {
                picture->generateIntermediaImages(start.c_str(), end.c_str(), count, nullptr, FALSE, FALSE, nullptr,
                                                  nullptr);
                continue;
            }
            uint8_t flag = 0;
            for (int call = 0; call < count + 2 && !errorPending(); ++call) {
                PIX_STORE *image = nullptr;
                flag = 0;
                picture->generateIntermediaImages(start.c_str(), end.c_str(), count, nullptr, FALSE, FALSE, &image,
                                                  &flag);
                if (image != nullptr)
                    session->takeIntermediateImage(image);
                if (!PICTURE::isIntermediateRunUnderWay())
                    break;
            }
        }
        if (!errorPending())
            picture->returnToOpenVersion(FALSE);
        return session->boxes;
    }
    // The lens's box in each keyframe, then in the open version.
    std::vector<FLOAT_BBOX> versionBoxes(size_t keyframe_count)
    {
        std::vector<FLOAT_BBOX> boxes;
        for (size_t k = 0; k < keyframe_count && !errorPending(); ++k) {
            picture->shiftToVersion(keyframeName(k).c_str(), FALSE);
            boxes.push_back(LENS_BOX_SESSION::lensBox(picture.get()));
        }
        if (!errorPending())
            picture->returnToOpenVersion(FALSE);
        boxes.push_back(LENS_BOX_SESSION::lensBox(picture.get()));
        return boxes;
    }
    std::unique_ptr<PICTURE> picture;
};

FLOAT_BBOX lensAt(float x, float y) { return FLOAT_BBOX(2 + y, 2 + x, 9 + x, 9 + y); }

// Making the frames moves the lens through its in-between places, but
// only in memory: every keyframe and the open version keep the lens where
// they had it, so a second render gives the same frames as the first,
// and the picture saved after them stores its keyframes as they were.
TEST_F(PictureKeyframeRuns, RenderingLeavesEveryVersionAsItWas)
{
    struct CASE {
        const char *name;
        std::vector<LONG_POINT> offsets;
        bool step;
        std::vector<FLOAT_BBOX> frames;
    } const cases[] = {
        {"two keyframes",
         {LONG_POINT(0, 0), LONG_POINT(20, 8)},
         false,
         {lensAt(0, 0), lensAt(5, 2), lensAt(10, 4), lensAt(15, 6), lensAt(20, 8)}},
        {"three keyframes",
         {LONG_POINT(0, 0), LONG_POINT(20, 0), LONG_POINT(20, 24)},
         false,
         {lensAt(0, 0), lensAt(5, 0), lensAt(10, 0), lensAt(15, 0), lensAt(20, 0), lensAt(20, 6), lensAt(20, 12),
          lensAt(20, 18), lensAt(20, 24)}},
        {"three keyframes, one frame a call",
         {LONG_POINT(0, 0), LONG_POINT(20, 0), LONG_POINT(20, 24)},
         true,
         {lensAt(0, 0), lensAt(5, 0), lensAt(10, 0), lensAt(15, 0), lensAt(20, 0), lensAt(20, 6), lensAt(20, 12),
          lensAt(20, 18), lensAt(20, 24)}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const CASE &c = cases[n];
        SCOPED_TRACE(c.name);
        const std::string name = "keyframes" + std::to_string(n) + ".tsy";
        keyframes(name, c.offsets);
        const std::vector<FLOAT_BBOX> before = versionBoxes(c.offsets.size());
        ASSERT_NO_PICTURE_ERROR();
        ASSERT_EQ(before.size(), c.offsets.size() + 1);
        for (size_t k = 0; k < c.offsets.size(); ++k)
            EXPECT_EQ(before[k], lensAt(float(c.offsets[k].x), float(c.offsets[k].y))) << "keyframe " << k;
        EXPECT_EQ(before.back(), before[c.offsets.size() - 1]) << "the open version";
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(render(c.offsets.size(), 3, c.step), c.frames);
            ASSERT_NO_PICTURE_ERROR();
            EXPECT_EQ(versionBoxes(c.offsets.size()), before);
            ASSERT_NO_PICTURE_ERROR();
        }
        // Saved and opened again, the keyframes are the same.
        picture->save(FALSE);
        reopen(name);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(versionBoxes(c.offsets.size()), before);
        EXPECT_EQ(render(c.offsets.size(), 3, c.step), c.frames);
        ASSERT_NO_PICTURE_ERROR();
        close();
    }
}

} // namespace
