// What a start and an end name choose of an animation file's key frames,
// and whether the chosen frames show anything, asked of the file on disk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/objects/animation_file.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/tests/history_picture.h"

namespace {

// Longer than the 31 characters a fixed name buffer would hold (the
// store keeps up to 35).
const std::string kLongName = "the lens key frame, 34 characters!";

class AnimationLensQuery : public HistoryPictureTest {
protected:
    // Key frames "empty" (nothing), "group" (an empty group added) and the
    // long name (a lens added), then the file is closed for reading.
    void makeFrames()
    {
        OP_LAYER *layer = nullptr;
        root()->viewCurrOpLayer(&layer);
        ASSERT_NE(layer, nullptr);
        GRAPHIC_LIST *graphics = nullptr;
        layer->viewGraphicList(&graphics);
        keyFrame("empty");
        graphics->addAtEnd(new GROUP(GROUP::newArgs()));
        keyFrame("group");
        REGION *region = new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(2.0f, 2.0f, 9.0f, 9.0f)), REGION::newArgs());
        LENS *lens = new LENS(region, LENS::newArgs());
        lens->setRef(1, layer);
        graphics->addAtEnd(lens);
        keyFrame(kLongName.c_str());
        picture->setSrcPixStore(nullptr);
        picture->setRegMaskPixStore(nullptr);
        picture->flush();
        picture->release(FALSE);
        delete picture;
        picture = nullptr;
        ASSERT_NO_PICTURE_ERROR();
    }
    void keyFrame(const char *frame)
    {
        picture->save(FALSE);
        picture->snapshot(frame);
        ASSERT_NO_PICTURE_ERROR();
    }
};

TEST_F(AnimationLensQuery, RangesChooseKeyFramesAndAnswerWhetherAnyShowsSomething)
{
    makeFrames();
    const char *longName = kLongName.c_str();
    struct CASE {
        const char *start, *end;
        std::vector<std::string> frames;
        bool showsSomething;
    };
    const CASE cases[] = {
        {nullptr, nullptr, {"empty", "group", kLongName}, true},
        {"empty", "empty", {"empty"}, false},
        {"empty", "group", {"empty", "group"}, false},
        // Names are compared whole, however long.
        {longName, longName, {kLongName}, true},
        // An end before the start runs the range to the last key frame.
        {"group", "empty", {"group", kLongName}, true},
        {"missing", longName, {}, false},
        // The closing record is no key frame.
        {"Current", "Current", {}, false},
    };
    PICTURE asker(&path);
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.start != nullptr ? c.start : "(all)") + " .. " + (c.end != nullptr ? c.end : ""));
        ANIMATION_FILE file(&path);
        file.acquire(TRUE);
        ASSERT_NO_PICTURE_ERROR();
        std::vector<std::string> frames;
        PICTURE::viewSnapshotRange(&file, c.start, c.end, &frames);
        file.release(TRUE);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(bool(asker.areThereAnyLenses(&path, c.start, c.end)), c.showsSomething);
        ASSERT_NO_PICTURE_ERROR();
    }
}

TEST_F(AnimationLensQuery, AFileThatCannotBeReadAnswersNoWithTheError)
{
    makeFrames();
    TY_PATH missing((folder + "no-such-animation.pic").c_str());
    PICTURE asker(&path);
    EXPECT_FALSE(asker.areThereAnyLenses(&missing, nullptr, nullptr));
    EXPECT_TRUE(errorPending());
    resetErrorState();
}

} // namespace
