// Importing an animation file's key frames into a picture: which frames
// become snapshots, what each snapshot holds, what the bookkeeping takes
// off between frames, the text hand-over to the version hooks, and that a
// failed import leaves nothing of itself behind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/listed_members.h"
#include "foundation/tests/container_test_support.h"
#include "geometry/rectangle.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_text_replace.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/lens_group_builders.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"

namespace {

constexpr int32_t kImportW = 40, kImportH = 30;

// The rendered box of the first operation of each graphic of the current
// op layer, in list order.
std::vector<BBOX> opBoxesOf(PICTURE *picture)
{
    std::vector<BBOX> boxes;
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    if (graphics == nullptr)
        return boxes;
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
        PERS_OBJECT *first = nullptr;
        Boolean found = FALSE;
        graphic->viewOpList()->viewFirst(&first, &found);
        BBOX box;
        int16_t extra = 0;
        int32_t brush = 0, spare = 0;
        if (auto *op = dynamic_cast<BRED_OP *>(first))
            op->viewRenderedBBox(box, &extra, &brush, &spare);
        boxes.push_back(box);
    }
    return boxes;
}

std::vector<std::string> keyFrames(PICTURE *picture)
{
    std::vector<std::string> names;
    PICTURE::viewSnapshotRange(picture, nullptr, nullptr, &names);
    return names;
}

class PictureImport : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }
    void TearDown() override
    {
        resetErrorState();
        PICTURE::removeAllVersionHooks();
        session->currentPicture = nullptr;
        for (auto &picture : pictures) {
            picture->flush();
            picture->forceClose();
        }
        pictures.clear();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }
    PICTURE *newPicture(const char *name)
    {
        TY_PATH path = pathOf(name);
        pictures.push_back(makeWhitePicture(&path, kImportW, kImportH));
        session->currentPicture = pictures.back().get();
        return pictures.back().get();
    }
    LENS *addLens(PICTURE *picture, const BBOX &box, uint32_t state = 0)
    {
        return addRecordingLens(picture, box, state);
    }
    GROUP *addGroup(PICTURE *picture, const std::vector<LENS *> &members) { return addLensGroup(picture, members); }
    void keyFrame(PICTURE *picture, const char *name, int32_t value)
    {
        picture->save(FALSE);
        picture->snapshot(name);
        picture->setVersionValue(name, value);
        picture->save(FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
    // Closes the picture that made an animation file, so that the import
    // opens the file on its own.
    void closeAnimation(PICTURE *picture)
    {
        picture->flush();
        picture->forceClose();
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            if (it->get() == picture) {
                pictures.erase(it);
                break;
            }
        session->currentPicture = nullptr;
    }
    // Key frames "one" (a lens), "two" (a second lens), "three" (a third
    // lens carrying the skip bit), with values 3, 4 and 5.
    TY_PATH threeFrames()
    {
        PICTURE *source = newPicture("anim3.tsy");
        addLens(source, BBOX(1, 1, 5, 5));
        keyFrame(source, "one", 3);
        addLens(source, BBOX(10, 10, 14, 14));
        keyFrame(source, "two", 4);
        addLens(source, BBOX(20, 20, 24, 24), 4);
        keyFrame(source, "three", 5);
        closeAnimation(source);
        return pathOf("anim3.tsy");
    }

    std::vector<std::unique_ptr<PICTURE>> pictures;
};

TEST_F(PictureImport, TheRangeChoosesWhichKeyFramesBecomeSnapshots)
{
    struct CASE {
        const char *start, *end;
        std::vector<int32_t> values;   // of the new snapshots, in order
        size_t lensesAtTheEnd;
    };
    const CASE cases[] = {
        {"two", "two", {4}, 2},
        // Without names every key frame: k - 1 of the k records.
        {nullptr, nullptr, {3, 4, 5}, 2},
        {"one", "two", {3, 4}, 2},
        // A start no frame has imports nothing, and still closes up.
        {"missing", "two", {}, 0},
    };
    TY_PATH animation = threeFrames();
    int n = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::string(c.start != nullptr ? c.start : "(all)"));
        PICTURE *target = newPicture(("target" + std::to_string(n++) + ".tsy").c_str());
        const std::vector<std::string> before = keyFrames(target);
        OP_LIST_TRANSFORM transform;
        target->importAnimationFile(&animation, &transform, c.start, c.end, nullptr, nullptr);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(session->openSteps, 0);
        EXPECT_FALSE(target->isImportingAnimation());
        EXPECT_FALSE(PERS_OBJECT::entityTableExists());
        EXPECT_EQ(target->viewImportEntryCount(), 0);
        const std::vector<std::string> after = keyFrames(target);
        ASSERT_EQ(after.size(), before.size() + c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            int32_t value = 0;
            target->viewVersionValue(after[before.size() + i].c_str(), &value);
            EXPECT_EQ(value, c.values[i]) << after[before.size() + i];
        }
        // The open version is the last frame imported; the skipped lens of
        // frame three is not there.
        EXPECT_EQ(opBoxesOf(target).size(), c.lensesAtTheEnd);
        // Scales 0 and 0 were taken for 1 and 1.
        if (!c.values.empty()) {
            EXPECT_EQ(transform.xScale, 1.0f);
            EXPECT_EQ(transform.yScale, 1.0f);
        }
    }
}

// Each snapshot holds its own frame, moved once by the offset, also where
// a lens is shared with the frame before; what the first frame put in is
// taken off before the second goes in.  All of it survives saving and
// reopening.
TEST_F(PictureImport, EachSnapshotHoldsItsFrameAndSurvivesReopening)
{
    PICTURE *source = newPicture("shrink.tsy");
    LENS *keep = addLens(source, BBOX(1, 1, 5, 5));
    LENS *a = addLens(source, BBOX(10, 10, 14, 14));
    LENS *b = addLens(source, BBOX(15, 10, 14, 19));
    addGroup(source, {a, b});
    keyFrame(source, "big", 1);
    // The frame after: the group and its lenses gone, the first lens kept.
    PICTURE_ROOT *root = nullptr;
    source->viewPictureRoot(&root);
    GROUP_LIST *groups = nullptr;
    root->viewGroupList(&groups);
    GROUP *group = nullptr;
    groups->viewAt(0, &group);
    groups->removeMember(group);
    for (LENS *lens : {a, b}) {
        group->viewMemberList()->removeMember(lens);
        source->removeGraphic(lens, nullptr);
    }
    ASSERT_NE(keep, nullptr);
    keyFrame(source, "small", 2);
    closeAnimation(source);

    PICTURE *target = newPicture("shrunk.tsy");
    addLens(target, BBOX(0, 0, 2, 2));
    const size_t own = keyFrames(target).size();
    TY_PATH animation = pathOf("shrink.tsy");
    OP_LIST_TRANSFORM transform;
    transform.xOffset = 5;
    transform.xScale = 1.0f;
    transform.yScale = 1.0f;
    target->importAnimationFile(&animation, &transform, nullptr, nullptr, nullptr, nullptr);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    std::vector<std::string> made = keyFrames(target);
    ASSERT_EQ(made.size(), own + 2);
    const std::vector<BBOX> big = {BBOX(0, 0, 2, 2), BBOX(1, 6, 10, 5), BBOX(10, 15, 19, 14), BBOX(15, 15, 19, 19)};
    const std::vector<BBOX> small = {BBOX(0, 0, 2, 2), BBOX(1, 6, 10, 5)};
    EXPECT_EQ(opBoxesOf(target), small);
    target->save(FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    const TY_PATH target_path = pathOf("shrunk.tsy");
    closeAnimation(target);

    PICTURE reopened(&target_path);
    reopened.open(TRUE, FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(keyFrames(&reopened), made);
    EXPECT_EQ(opBoxesOf(&reopened), small);
    reopened.shiftToVersion(made[own].c_str(), FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(opBoxesOf(&reopened), big);
    // A lens and a two-lens group: one group of the two copies.
    PICTURE_ROOT *reopened_root = nullptr;
    reopened.viewPictureRoot(&reopened_root);
    GROUP_LIST *reopened_groups = nullptr;
    reopened_root->viewGroupList(&reopened_groups);
    ASSERT_EQ(reopened_groups->viewCount(), 1);
    GROUP *copy = nullptr;
    reopened_groups->viewAt(0, &copy);
    EXPECT_EQ(copy->viewMemberList()->viewCount(), 2);
    int32_t value = 0;
    reopened.viewVersionValue(made[own + 1].c_str(), &value);
    EXPECT_EQ(value, 2);
    reopened.returnToOpenVersion(FALSE);
    reopened.flush();
    reopened.forceClose();
    EXPECT_FALSE(errorPending());
}

// The outline box and the first op's box of each graphic of the current op
// layer, with the graphic's object id, in list order.
struct LENS_STATE {
    int32_t id;
    BBOX outline, op;
    bool operator==(const LENS_STATE &o) const { return id == o.id && outline == o.outline && op == o.op; }
};
std::ostream &operator<<(std::ostream &out, const LENS_STATE &s)
{
    return out << "#" << s.id << " outline " << s.outline.left << "," << s.outline.top << "-" << s.outline.right << ","
               << s.outline.bottom << " op " << s.op.left << "," << s.op.top << "-" << s.op.right << "," << s.op.bottom;
}

std::vector<LENS_STATE> lensStatesOf(PICTURE *picture)
{
    std::vector<LENS_STATE> states;
    GRAPHIC_LIST *graphics = nullptr;
    picture->_viewGraphicList(&graphics);
    const std::vector<BBOX> ops = opBoxesOf(picture);
    if (graphics == nullptr)
        return states;
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
        BBOX outline;
        graphic->viewShapeBBox(outline);
        states.push_back({graphic->viewObjectId(), outline, ops[states.size()]});
    }
    return states;
}

// A lens that moves from key frame to key frame arrives in every snapshot
// as that frame has it, placed once by the import's offset, and stays one
// lens (the same object in every snapshot, so that the in-betweens can pair
// it up); so it reads back after saving and reopening.
TEST_F(PictureImport, ALensChangedBetweenKeyFramesArrivesAsEachFrameHasIt)
{
    struct CASE {
        const char *what;
        int32_t xOffset, yOffset;
        // The lens's move after the first and after the second frame.
        FLOAT_POINT moves[2];
    };
    const CASE cases[] = {
        {"moved, in place", 0, 0, {FLOAT_POINT(8, 4), FLOAT_POINT(8, 4)}},
        {"moved, with an offset", 3, 2, {FLOAT_POINT(8, 4), FLOAT_POINT(-6, 10)}},
        {"kept, then moved, with an offset", 1, 0, {FLOAT_POINT(0, 0), FLOAT_POINT(5, 5)}},
    };
    int n = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "moving" + std::to_string(n++);
        PICTURE *source = newPicture((name + ".tsy").c_str());
        // A rectangle lens with one op over the same box.
        LENS *lens = nullptr;
        source->PICTURE::addLens(
            new REGION(new RECTANGLE(LONG_POINT(2, 2), LONG_POINT(6, 6), RECTANGLE::newArgs()), REGION::newArgs()),
            &lens);
        ASSERT_NE(lens, nullptr);
        TEST_OP op(TEST_OP::newArgs());
        op.setRenderedBox(BBOX(2, 2, 6, 6), 0, 0);
        BRED_OP *recorded = nullptr;
        lens->recordOp(&op, nullptr, &recorded);
        std::vector<LENS_STATE> frames;   // the lens in each frame, unplaced
        for (int k = 0; k < 3; ++k) {
            if (k > 0)
                lens->moveBy(c.moves[k - 1]);
            const std::vector<LENS_STATE> state = lensStatesOf(source);
            ASSERT_EQ(state.size(), 1u);
            frames.push_back(state[0]);
            keyFrame(source, k == 0 ? "one" : k == 1 ? "two" : "three", k == 2 ? 0 : 4);
        }
        ASSERT_FALSE(frames[0].outline == frames[2].outline);
        closeAnimation(source);

        PICTURE *target = newPicture((name + "-into.tsy").c_str());
        const size_t own = keyFrames(target).size();
        TY_PATH animation = pathOf((name + ".tsy").c_str());
        OP_LIST_TRANSFORM transform;
        transform.xOffset = c.xOffset;
        transform.yOffset = c.yOffset;
        transform.xScale = 1.0f;
        transform.yScale = 1.0f;
        target->importAnimationFile(&animation, &transform, "one", "three", nullptr, nullptr);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        const std::vector<std::string> made = keyFrames(target);
        ASSERT_EQ(made.size(), own + 3);
        auto placed = [&](const BBOX &b) {
            return BBOX(b.top + c.yOffset, b.left + c.xOffset, b.right + c.xOffset, b.bottom + c.yOffset);
        };
        auto expectFrames = [&](PICTURE *picture, const char *when) {
            SCOPED_TRACE(when);
            int32_t id = -1;
            for (size_t k = 0; k < 3; ++k) {
                picture->shiftToVersion(made[own + k].c_str(), FALSE);
                ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
                const std::vector<LENS_STATE> states = lensStatesOf(picture);
                ASSERT_EQ(states.size(), 1u) << "frame " << k + 1;
                if (k == 0)
                    id = states[0].id;
                const LENS_STATE want{id, placed(frames[k].outline), placed(frames[k].op)};
                EXPECT_EQ(states[0], want) << "frame " << k + 1;
            }
            picture->returnToOpenVersion(FALSE);
            ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            const std::vector<LENS_STATE> open = lensStatesOf(picture);
            ASSERT_EQ(open.size(), 1u);
            EXPECT_EQ(open[0], (LENS_STATE{id, placed(frames[2].outline), placed(frames[2].op)})) << "open version";
        };
        expectFrames(target, "as imported");
        target->save(FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        const TY_PATH target_path = pathOf((name + "-into.tsy").c_str());
        closeAnimation(target);
        PICTURE reopened(&target_path);
        reopened.open(TRUE, FALSE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        expectFrames(&reopened, "reopened");
        reopened.flush();
        reopened.forceClose();
        EXPECT_FALSE(errorPending());
    }
}

// An import goes into the working version only: on a keyframe shown for
// review it is refused, and the picture keeps its keyframes, stays on the
// keyframe it shows and holds what that keyframe holds.
TEST_F(PictureImport, AnImportIntoAStoredVersionIsRefused)
{
    TY_PATH animation = threeFrames();
    PICTURE *target = newPicture("reviewed.tsy");
    addLens(target, BBOX(0, 0, 2, 2));
    keyFrame(target, "kept", 2);
    addLens(target, BBOX(4, 4, 6, 6));
    keyFrame(target, "later", 1);
    const std::vector<std::string> before = keyFrames(target);
    target->shiftToVersion("kept", FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    const std::vector<BBOX> shown = opBoxesOf(target);
    OP_LIST_TRANSFORM transform;
    target->importAnimationFile(&animation, &transform, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(errorPending());
    EXPECT_EQ(errorCode[errorLevel], PICTURE::ERR_IMPORT_AWAY_FROM_OPEN);
    resetErrorState();
    EXPECT_FALSE(target->isImportingAnimation());
    EXPECT_FALSE(PERS_OBJECT::entityTableExists());
    EXPECT_EQ(session->openSteps, 0);
    EXPECT_FALSE(target->isOpenVersion());
    EXPECT_EQ(opBoxesOf(target), shown);
    target->returnToOpenVersion(FALSE);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(keyFrames(target), before);
    EXPECT_EQ(opBoxesOf(target).size(), 2u);
}

// The text hooks the text layer installs, recording what the import hands
// them; the second replacement fails when told to.
class IMPORT_TEXT_HOOKS : public TEXT_REPLACE_HOOKS {
public:
    void replaceTextsInLayers(PICTURE *, int32_t layer_count, const int32_t *, const int32_t *lens_counts,
                              TEXTINFO_LIST **text_list, void *table, Boolean) override
    {
        items.push_back(table != nullptr ? *static_cast<uint32_t *>(table) : 9999u);
        layers.push_back(layer_count > 0 ? lens_counts[0] : -1);
        lists.push_back(*text_list);
        if (failAt == int32_t(items.size())) {
            reportError(-77, "replacement failed", "IMPORT_TEXT_HOOKS");
            return;
        }
        if (table != nullptr)
            *static_cast<uint32_t *>(table) += 1;
    }
    void replaceTextsFromList(PICTURE *, void *) override {}
    void replaceSrcInfoInOpList(PICTURE *, OP_LAYER_LIST *, Boolean, void *list) override { srcLists.push_back(list); }
    TEXTINFO_LIST *makeTextList(const std::vector<TEXT_INFO_REF> &records) override
    {
        made += int32_t(records.size());
        return reinterpret_cast<TEXTINFO_LIST *>(&made);
    }
    void dropTextList(TEXTINFO_LIST *list) override { dropped.push_back(list); }

    int32_t failAt = 0;
    int32_t made = 0;
    std::vector<uint32_t> items;
    std::vector<int32_t> layers;
    std::vector<TEXTINFO_LIST *> lists;
    std::vector<void *> srcLists;
    std::vector<TEXTINFO_LIST *> dropped;
};

struct INSTALLED_TEXT_HOOKS {
    explicit INSTALLED_TEXT_HOOKS(IMPORT_TEXT_HOOKS *hooks) : previous(TEXT_REPLACE_HOOKS::install(hooks)) {}
    ~INSTALLED_TEXT_HOOKS() { TEXT_REPLACE_HOOKS::install(previous); }
    TEXT_REPLACE_HOOKS *previous;
};

// One record that asks for its text to be replaced (no text of its own).
std::vector<unsigned char> replacingRecord()
{
    std::vector<unsigned char> record(TEXT_INFO_FIXED, 0);
    putInt32(record.data(), TEXT_INFO_REPLACE, 1);
    return record;
}

// Each new snapshot, then the open version, is handed the text list with
// the running item; the source records get the inverse transform and go
// to every snapshot too.
TEST_F(PictureImport, ReplacementsReachEveryNewSnapshotAndTheOpenVersion)
{
    TY_PATH animation = threeFrames();
    PICTURE *target = newPicture("texts.tsy");
    addLens(target, BBOX(0, 0, 2, 2));
    IMPORT_TEXT_HOOKS hooks;
    INSTALLED_TEXT_HOOKS installed(&hooks);
    std::vector<unsigned char> record = replacingRecord();
    unsigned char src_infos[SRC_INFO_RECORD] = {};
    OP_LIST_TRANSFORM transform;
    transform.xOffset = 4;
    transform.yOffset = -2;
    transform.xScale = 2.0f;
    transform.yScale = 0.0f;
    target->importAnimationFile(&animation, &transform, "one", "two", 1, record.data(), record.size(), 1, src_infos);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(hooks.made, 1);
    // Two snapshots take items 0 and 1; the open version repeats the last
    // snapshot's item.
    EXPECT_EQ(hooks.items, (std::vector<uint32_t>{0, 1, 1}));
    // The layer counts were taken before the import: the target's one lens.
    EXPECT_EQ(hooks.layers, (std::vector<int32_t>{1, 1, 1}));
    for (TEXTINFO_LIST *list : hooks.lists)
        EXPECT_EQ(list, reinterpret_cast<TEXTINFO_LIST *>(&hooks.made));
    EXPECT_EQ(hooks.srcLists.size(), 3u);
    EXPECT_EQ(hooks.dropped.size(), 1u);
    float values[4];
    std::memcpy(values, src_infos, sizeof values);
    EXPECT_EQ(values[0], 0.5f);
    EXPECT_EQ(values[1], 1.0f);
    EXPECT_EQ(values[2], -4.0f);
    EXPECT_EQ(values[3], 2.0f);
    EXPECT_EQ(target->viewTextReplaceInfo(), nullptr);
    EXPECT_EQ(session->openSteps, 0);
}

// A failure part way leaves no entity table, hook, replacement record or
// bookkeeping behind, and the picture back at its open version.
TEST_F(PictureImport, AFailedImportLeavesNothingOfItselfBehind)
{
    TY_PATH animation = threeFrames();
    struct CASE {
        const char *what;
        int32_t failAt;
        bool missingFile;
    };
    const CASE cases[] = {
        {"the file cannot be opened", 0, true},
        {"the second snapshot's replacement fails", 2, false},
        {"the open version's replacement fails", 3, false},
    };
    int n = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        PICTURE *target = newPicture(("failed" + std::to_string(n++) + ".tsy").c_str());
        IMPORT_TEXT_HOOKS hooks;
        hooks.failAt = c.failAt;
        INSTALLED_TEXT_HOOKS installed(&hooks);
        std::vector<unsigned char> record = replacingRecord();
        TY_PATH missing = pathOf("no-such-animation.tsy");
        OP_LIST_TRANSFORM transform;
        target->importAnimationFile(c.missingFile ? &missing : &animation, &transform, "one", "three", 1,
                                    record.data(), record.size(), 0, nullptr);
        EXPECT_TRUE(errorPending());
        if (!c.missingFile) {
            EXPECT_EQ(errorCode[errorLevel], -77);
        }
        resetErrorState();
        EXPECT_FALSE(target->isImportingAnimation());
        EXPECT_FALSE(PERS_OBJECT::entityTableExists());
        EXPECT_EQ(target->viewTextReplaceInfo(), nullptr);
        EXPECT_EQ(target->viewPendingSrcInfoList(), nullptr);
        EXPECT_EQ(target->viewImportEntryCount(), 0);
        EXPECT_EQ(target->viewImportedGroupCount(), 0);
        EXPECT_EQ(session->openSteps, 0);
        EXPECT_EQ(hooks.dropped.size(), 1u);
        EXPECT_TRUE(target->isOpenVersion());
        // No hook is left to run at the next version change.
        const size_t calls = hooks.items.size();
        std::vector<std::string> frames = keyFrames(target);
        if (!frames.empty()) {
            target->shiftToVersion(frames.front().c_str(), FALSE);
            target->returnToOpenVersion(FALSE);
        }
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(hooks.items.size(), calls);
    }
}


// A state with nothing on a layer leaves that layer empty: what the state
// before painted there is taken off its pixels, not only off its list.
TEST_F(PictureImport, ALayerWithNothingImportedShowsNothing)
{
    PICTURE *painted = newPicture("painted.tsy");
    OP_LAYER *layer = nullptr;
    ::viewCurrOpLayer(painted, &layer);
    ASSERT_NE(layer, nullptr);
    PAINT_TEST_OP op(BBOX(2, 2, 9, 9), 0);
    BRED_OP *copy = nullptr;
    appendTestLens(layer, BBOX(2, 2, 9, 9), op, &copy);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    PICTURE *empty = newPicture("empty.tsy");
    PICTURE *target = newPicture("frames.tsy");
    const std::vector<uint8_t> white = paintedReds(kImportW, kImportH, {});
    const std::vector<uint8_t> lens = paintedReds(kImportW, kImportH, {{BBOX(2, 2, 9, 9), 0}});
    auto reds = [&] {
        PIX_STORE *store = nullptr;
        target->viewTopPixStore(&store);
        return store != nullptr ? redBytes(store) : std::vector<uint8_t>();
    };
    ASSERT_EQ(reds(), white);
    target->clearImportQueues();
    OP_LIST_TRANSFORM transform;
    target->importPicture(painted, &transform);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    ASSERT_EQ(opBoxesOf(target).size(), 1u);
    ASSERT_EQ(reds(), lens);
    target->importPicture(empty, &transform);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    EXPECT_EQ(opBoxesOf(target).size(), 0u);
    EXPECT_EQ(reds(), white);
    target->clearImportQueues();
}

} // namespace
