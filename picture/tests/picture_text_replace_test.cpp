// The picture's pending text and source replacement: the record taken once
// from the op layers, and the two version hooks choosing what to run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/listed_members.h"
#include "foundation/tests/container_test_support.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_text_replace.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"

namespace {

// Stands for the text layer's replacements: records each call and hands a
// new text list back from the layered replacement.
class RECORDING_TEXT_HOOKS : public TEXT_REPLACE_HOOKS {
public:
    // The ids and counts are copied, so a test can compare them after the call whatever becomes of
    // the arrays passed in. The incoming list is kept before the pointer is overwritten with the
    // replacement, which makes the parameter both input and output.
    void replaceTextsInLayers(PICTURE *, int32_t layer_count, const int32_t *layer_ids, const int32_t *lens_counts,
                              TEXTINFO_LIST **text_list, void *table, Boolean flag) override
    {
        calls.push_back("layers");
        ids.assign(layer_ids, layer_ids + layer_count);
        counts.assign(lens_counts, lens_counts + layer_count);
        seenList = *text_list;
        seenTable = table;
        seenFlag = flag;
        *text_list = replacement;
    }
    void replaceTextsFromList(PICTURE *, void *list) override
    {
        calls.push_back("list");
        seenPlain = list;
    }
    void replaceSrcInfoInOpList(PICTURE *, OP_LAYER_LIST *layer_list, Boolean overlay, void *src_info_list) override
    {
        calls.push_back("src");
        layers = layer_list;
        seenOverlay = overlay;
        seenSrc = src_info_list;
    }

    std::vector<std::string> calls;
    std::vector<int32_t> ids, counts;
    TEXTINFO_LIST *seenList = nullptr;
    // Must be set before a layered replacement runs if the test expects a list back; otherwise the
    // hook hands back null.
    TEXTINFO_LIST *replacement = nullptr;
    void *seenTable = nullptr;
    void *seenPlain = nullptr;
    void *seenSrc = nullptr;
    Boolean seenFlag = FALSE;
    // Starts as TRUE, the opposite of what the source hook is expected to pass, so the check on it
    // cannot succeed unless the call was made.
    Boolean seenOverlay = TRUE;
    OP_LAYER_LIST *layers = nullptr;
};

class PictureTextReplace : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH path = pathOf("replace.tsy");
        picture = makeWhitePicture(&path, 40, 30);
        session->currentPicture = picture.get();
        // The hooks installed before are kept so that TearDown can put them back; the installation
        // reaches beyond this fixture.
        previous = TEXT_REPLACE_HOOKS::install(&hooks);
    }
    void TearDown() override
    {
        // The order matters: the recording hooks are a member of this fixture and are taken out
        // before it goes, the session stops naming the picture before the picture is destroyed,
        // and the picture goes before the base class ends the session.
        TEXT_REPLACE_HOOKS::install(previous);
        resetErrorState();
        session->currentPicture = nullptr;
        picture->flush();
        picture->forceClose();
        picture.reset();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }
    void addLens(const BBOX &box)
    {
        // The shape takes its edges in the same order as the box: top, left, right, bottom. The
        // region is handed to the picture and not deleted here, and the new lens is not needed by
        // the callers.
        REGION *region = new REGION(
            new PIC_TEST_SHAPE(FLOAT_BBOX(float(box.top), float(box.left), float(box.right), float(box.bottom))),
            REGION::newArgs());
        LENS *lens = nullptr;
        picture->PICTURE::addLens(region, &lens);
    }
    // Stand-ins for the text layer's lists and tables, never read here.
    static TEXTINFO_LIST *fakeList(int n) { return reinterpret_cast<TEXTINFO_LIST *>(uintptr_t(0x1000 * n)); }
    static void *fakePointer(int n) { return reinterpret_cast<void *>(uintptr_t(0x100 * n)); }

    RECORDING_TEXT_HOOKS hooks;
    TEXT_REPLACE_HOOKS *previous = nullptr;
    std::unique_ptr<PICTURE> picture;
};

} // namespace

// Without a record or pending lists nothing is answered and nothing runs.
TEST_F(PictureTextReplace, NothingPendingMeansNothingRuns)
{
    // The outputs start as -1 and non-null pointers, so the checks show that the call itself wrote
    // 0 and null.
    int32_t count = -1;
    const int32_t *ids = &count;
    const int32_t *counts = &count;
    picture->viewTextReplaceLayers(&count, &ids, &counts);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(counts, nullptr);
    TEXTINFO_LIST *list = fakeList(1);
    picture->viewTextReplaceList(&list);
    EXPECT_EQ(list, nullptr);
    applyPendingTextReplacement(picture.get(), 0);
    applyPendingSrcInfo(picture.get(), 0);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(hooks.calls.empty());
}

// The layers and their lens counts are taken once; a second call changes
// only the list, table and flag.
TEST_F(PictureTextReplace, TheRecordKeepsTheLayersOfItsFirstCall)
{
    addLens(BBOX(1, 1, 5, 5));
    addLens(BBOX(2, 2, 6, 6));
    OP_LAYER *second = nullptr;
    picture->addOpLayer(&second, OTYPE_RGBA, nullptr, nullptr);
    ASSERT_FALSE(errorPending());
    addLens(BBOX(3, 3, 7, 7));
    OP_LAYER_LIST *layer_list = nullptr;
    viewCurrOpLayerList(picture.get(), &layer_list);
    // The ids are read from the picture's own list, in list order, so the test does not assume how
    // ids are given out.
    std::vector<int32_t> expected_ids;
    for (OP_LAYER *layer : listedMembers<OP_LAYER>(layer_list))
        expected_ids.push_back(layer->viewObjectId());
    ASSERT_EQ(expected_ids.size(), 2u);

    // At this point the first layer has two lenses and the second has one, which is where the
    // expected counts 2 and 1 come from.
    picture->setTextReplaceInfo(fakeList(1), fakePointer(1), TRUE);
    ASSERT_FALSE(errorPending());
    // This lens comes after the record was taken. Counting again in the second call would find
    // four lenses, but the counts must still add up to three.
    addLens(BBOX(4, 4, 8, 8));
    picture->setTextReplaceInfo(fakeList(2), nullptr, FALSE);
    int32_t count = 0;
    const int32_t *ids = nullptr;
    const int32_t *counts = nullptr;
    picture->viewTextReplaceLayers(&count, &ids, &counts);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 2), expected_ids);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 2), (std::vector<int32_t>{2, 1}));
    TEXTINFO_LIST *list = nullptr;
    picture->viewTextReplaceList(&list);
    EXPECT_EQ(list, fakeList(2));
    EXPECT_FALSE(picture->viewTextReplaceInfo()->flag);

    picture->freeTextReplaceInfo();
    EXPECT_EQ(picture->viewTextReplaceInfo(), nullptr);
    // The count still holds 2 from the earlier call, so reading 0 shows that it was written anew
    // once the record was gone.
    picture->viewTextReplaceLayers(&count, &ids, &counts);
    EXPECT_EQ(count, 0);
}

// A record with a table runs the layered replacement and keeps the list it
// hands back; with no table the plain pending list is used; the source hook
// runs only with a pending source list.
TEST_F(PictureTextReplace, TheHooksChooseWhatIsPending)
{
    addLens(BBOX(1, 1, 5, 5));
    // A plain list is pending as well, so seeing only the layered call below proves that a record
    // with a table takes precedence over it.
    picture->setPendingTextReplaceList(fakePointer(7));
    picture->setTextReplaceInfo(fakeList(1), fakePointer(2), TRUE);
    hooks.replacement = fakeList(3);
    applyPendingTextReplacement(picture.get(), 0);
    ASSERT_EQ(hooks.calls, std::vector<std::string>{"layers"});
    EXPECT_EQ(hooks.seenList, fakeList(1));
    EXPECT_EQ(hooks.seenTable, fakePointer(2));
    EXPECT_TRUE(hooks.seenFlag);
    EXPECT_EQ(hooks.counts, std::vector<int32_t>{1});
    TEXTINFO_LIST *list = nullptr;
    picture->viewTextReplaceList(&list);
    // The record was made with list 1, and the list 3 handed back by the hook has taken its place.
    EXPECT_EQ(list, fakeList(3));

    // The record still exists, but its table is now null, which is enough to turn the choice to
    // the plain list set at the start.
    picture->setTextReplaceInfo(nullptr, nullptr, FALSE);
    applyPendingTextReplacement(picture.get(), 0);
    // The recorder is not cleared between steps, so the calls add up over the test: the layered
    // one from before, then the plain one.
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"layers", "list"}));
    EXPECT_EQ(hooks.seenPlain, fakePointer(7));

    applyPendingSrcInfo(picture.get(), 0);
    // No source list is pending yet, so the number of calls stays at two.
    EXPECT_EQ(hooks.calls.size(), 2u);
    picture->setPendingSrcInfoList(fakePointer(9));
    applyPendingSrcInfo(picture.get(), 0);
    EXPECT_EQ(hooks.calls.back(), "src");
    EXPECT_EQ(hooks.seenSrc, fakePointer(9));
    EXPECT_FALSE(hooks.seenOverlay);
    OP_LAYER_LIST *layer_list = nullptr;
    viewCurrOpLayerList(picture.get(), &layer_list);
    // The source hook is given the picture's current op layer list itself, compared here by
    // address.
    EXPECT_EQ(hooks.layers, layer_list);
}
