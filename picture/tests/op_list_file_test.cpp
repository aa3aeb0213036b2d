// Operation-list files: what an export writes, what an import lays onto a
// picture, the caller's text and source records, and packing a picture's
// sub-files into one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/listed_members.h"
#include "foundation/os_file.h"
#include "foundation/tests/container_test_support.h"
#include "foundation/v787_file.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/op_list_import.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/lens_group_builders.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "pixels/color.h"
#include "pixels/compressed_raster.h"

namespace {

// Gives one box per graphic in list order, read from the graphic's first op, so a test can compare
// a whole layer with a list of boxes. A graphic without an op adds a default-built BBOX instead of
// being left out, which keeps the indexes in step with the list.
std::vector<BBOX> opBoxes(PERS_LINKED_LIST *graphics)
{
    std::vector<BBOX> boxes;
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(graphics)) {
        BRED_OP *op = nullptr;
        Boolean found = FALSE;
        // The view call writes a PERS_OBJECT pointer straight into op, so this depends on that
        // base sharing the BRED_OP's address. The null check below decides whether there was an
        // op; found is not consulted.
        graphic->viewOpList()->viewFirst(reinterpret_cast<PERS_OBJECT **>(&op), &found);
        BBOX box;
        int16_t extra = 0;
        int32_t brush = 0, spare = 0;
        if (op != nullptr)
            op->viewRenderedBBox(box, &extra, &brush, &spare);
        boxes.push_back(box);
    }
    return boxes;
}

// Owns the pictures a test makes. The newest is the session's current picture, and all of them
// stay open until TearDown, so a test can keep using an older source after making its target.
class OpListFiles : public ContainerTestOf<REPLAY_TEST_SESSION> {
protected:
    static constexpr int32_t W = 40, H = 30;

    void SetUp() override
    {
        ContainerTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }
    // The order matters. The pending error goes first so the flushes start from a clean state, the
    // session lets go of its current picture before that picture is destroyed, and the pictures
    // close before the base class takes down the session they ran in.
    void TearDown() override
    {
        resetErrorState();
        session->currentPicture = nullptr;
        for (auto &picture : pictures) {
            picture->flush();
            picture->forceClose();
        }
        pictures.clear();
        ContainerTestOf<REPLAY_TEST_SESSION>::TearDown();
    }
    // The file name takes its number from the vector's size, giving picture0.tsy, picture1.tsy and
    // so on; names stay distinct because nothing is removed before TearDown. Growth moves only the
    // owning pointers, so PICTURE pointers returned earlier stay valid.
    PICTURE *newPicture()
    {
        TY_PATH path = pathOf(("picture" + std::to_string(pictures.size()) + ".tsy").c_str());
        pictures.push_back(makeWhitePicture(&path, W, H));
        session->currentPicture = pictures.back().get();
        return pictures.back().get();
    }
    // BBOX arguments run top, left, right, bottom. BBOX(2, 4, 10, 6) therefore starts at x = 4, y
    // = 2 and ends at x = 10, y = 6. The import's float result box puts left before top instead.
    LENS *addLens(PICTURE *picture, const BBOX &box, uint32_t state = 0)
    {
        return addRecordingLens(picture, box, state);
    }
    GROUP *addGroup(PICTURE *picture, const std::vector<LENS *> &members) { return addLensGroup(picture, members); }
    // The file comes back acquired, and the caller ends its reading with release(TRUE). Errors
    // from acquiring are left pending for the caller to check, since a file object is returned
    // either way.
    std::unique_ptr<OP_LIST_FILE> openReadOnly(const TY_PATH &path)
    {
        auto file = std::make_unique<OP_LIST_FILE>(&path);
        file->acquire(TRUE);
        return file;
    }

    std::vector<std::unique_ptr<PICTURE>> pictures;
};

// One layer: the file's only layer is its own (empty bounds, black) with
// copies of the graphics; a grouped lens joins the group's copy, the other
// keeps none; the box covers the lenses; the thumbnail holds the pixels.
TEST_F(OpListFiles, AnExportHoldsCopiesOfTheLayerTheGroupsAndTheBox)
{
    PICTURE *picture = newPicture();
    // Only this lens goes into the group. The other stays ungrouped, so the test can tell a
    // restored group link from one given to all copies.
    LENS *a = addLens(picture, BBOX(2, 3, 10, 8));
    addLens(picture, BBOX(5, 20, 30, 25));
    addGroup(picture, {a});
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel];
    const TY_PATH path = pathOf("one.opl");
    picture->exportOpListFile(&path);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];

    auto file = openReadOnly(path);
    ASSERT_FALSE(errorPending());
    // The user data opens with a zero-terminated name and holds a 32-bit 1 at byte 16.
    char header[OP_LIST_FILE_HEADER] = {};
    file->readUserData(0, OP_LIST_FILE_HEADER, header);
    EXPECT_STREQ(header, "OP_LIST_FILE");
    EXPECT_EQ(getInt32(reinterpret_cast<unsigned char *>(header), 16), 1);
    PERS_OBJECT *root = nullptr;
    file->viewRoot(&root);
    ASSERT_NE(dynamic_cast<PICTURE_ROOT *>(root), nullptr);
    EXPECT_EQ(root->viewType(), PICTURE_ROOT_TYPE);

    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(file.get(), &layers);
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->viewCount(), 1);
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(file.get(), &layer);
    ASSERT_NE(layer, nullptr);
    BBOX bounds;
    layer->viewBounderBBox(bounds);
    EXPECT_TRUE(bounds.isEmpty());
    COLOR *color = nullptr;
    layer->viewBackgroundColor(&color);
    ASSERT_NE(dynamic_cast<RGB_COLOR *>(color), nullptr);
    // Starting at 1 makes a colour that was not written show up: the sum would be 3, not 0.
    float r = 1, g = 1, b = 1;
    static_cast<RGB_COLOR *>(color)->viewRGB(&r, &g, &b);
    EXPECT_EQ(r + g + b, 0.0f);

    GRAPHIC_LIST *graphics = nullptr;
    layer->viewGraphicList(&graphics);
    // The copies keep the order in which the lenses were added, which lets the group checks below
    // use index 0 for the grouped lens and 1 for the other.
    EXPECT_EQ(opBoxes(graphics), (std::vector<BBOX>{BBOX(2, 3, 10, 8), BBOX(5, 20, 30, 25)}));
    LENS_LIST *lenses = nullptr;
    layer->viewLensList(&lenses);
    EXPECT_EQ(lenses->viewCount(), 2);
    GROUP_LIST *groups = nullptr;
    viewGroupList(file.get(), &groups);
    ASSERT_EQ(groups->viewCount(), 1);
    GROUP *group_copy = nullptr;
    groups->viewAt(0, &group_copy);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::vector<GRAPHIC *> copies = listedMembers<GRAPHIC>(graphics);
    ASSERT_EQ(copies.size(), 2u);
    // The link is checked from both ends: the lens copy names the group found in this file's own
    // list, and that group's member list names the lens copy. A pointer left on the source
    // picture's objects would fail here.
    EXPECT_EQ(copies[0]->viewGroup(), group_copy);
    EXPECT_EQ(listedMembers<GRAPHIC>(group_copy->viewMemberList()), std::vector<GRAPHIC *>{copies[0]});
    EXPECT_EQ(copies[1]->viewGroup(), nullptr);

    BBOX box;
    viewPictureBBox(file.get(), box);
    // Smallest top and left, largest right and bottom: top min(2, 5) = 2, left min(3, 20) = 3,
    // right max(10, 30) = 30, bottom max(8, 25) = 25.
    EXPECT_EQ(box, BBOX(2, 3, 30, 25));
    PIX_STORE *thumbnail = nullptr;
    file->viewThumbNail(&thumbnail);
    ASSERT_NE(thumbnail, nullptr);
    uint32_t tw = 0, th = 0;
    thumbnail->viewSize(&tw, &th);
    // Edges are inclusive, so the box is 30 - 3 + 1 = 28 wide and 25 - 2 + 1 = 24 high. The
    // thumbnail has exactly that size.
    EXPECT_EQ(tw, 28u);
    EXPECT_EQ(th, 24u);
    file->release(TRUE);
    EXPECT_FALSE(errorPending());
}

// Further layers are duplicated with their own bounds and colours; a
// picture without graphics writes an empty box and no thumbnail.
TEST_F(OpListFiles, FurtherLayersAreDuplicatedAndAnEmptyExportHasNoThumbnail)
{
    PICTURE *picture = newPicture();
    // This export has to come before the first addLens below, while the picture still has no
    // graphics.
    const TY_PATH empty_path = pathOf("empty.opl");
    picture->exportOpListFile(&empty_path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        auto file = openReadOnly(empty_path);
        BBOX box;
        viewPictureBBox(file.get(), box);
        EXPECT_TRUE(box.isEmpty());
        PIX_STORE *thumbnail = nullptr;
        file->viewThumbNail(&thumbnail);
        EXPECT_EQ(thumbnail, nullptr);
        file->release(TRUE);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];

    addLens(picture, BBOX(1, 1, 4, 4));
    OP_LAYER *second = nullptr, *third = nullptr;
    const BBOX second_box(0, 0, 19, 14), third_box(3, 4, 30, 20);
    // An added layer becomes the current one, and the next addLens draws into it. The alternating
    // calls thus leave one lens in each of the three layers, which the count in the loop below
    // confirms.
    picture->addOpLayer(&second, OTYPE_RGBA, nullptr, &second_box);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    addLens(picture, BBOX(6, 6, 9, 9));
    picture->addOpLayer(&third, OTYPE_RGBA, nullptr, &third_box);
    addLens(picture, BBOX(2, 12, 14, 3));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const TY_PATH path = pathOf("three.opl");
    picture->exportOpListFile(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    auto file = openReadOnly(path);
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(file.get(), &layers);
    std::vector<OP_LAYER *> copied = listedMembers<OP_LAYER>(layers);
    ASSERT_EQ(copied.size(), 3u);
    BBOX bounds;
    // The first layer in the file is the file's own and has empty bounds. Only the second and
    // third carry the bounds given to addOpLayer.
    copied[0]->viewBounderBBox(bounds);
    EXPECT_TRUE(bounds.isEmpty());
    copied[1]->viewBounderBBox(bounds);
    EXPECT_EQ(bounds, second_box);
    copied[2]->viewBounderBBox(bounds);
    EXPECT_EQ(bounds, third_box);
    for (size_t i = 0; i < copied.size(); ++i) {
        GRAPHIC_LIST *graphics = nullptr;
        copied[i]->viewGraphicList(&graphics);
        EXPECT_EQ(graphics->viewCount(), 1) << "layer " << i;
    }
    BBOX box;
    viewPictureBBox(file.get(), box);
    // The box covers the lenses of all three layers, not their bounds: right 14 comes from the
    // third layer's lens and bottom 9 from the second's, while third_box reaches 30 and 20.
    EXPECT_EQ(box, BBOX(1, 1, 14, 9));
    file->release(TRUE);
}

TEST_F(OpListFiles, AFailedExportLeavesNoFile)
{
    PICTURE *picture = newPicture();
    addLens(picture, BBOX(1, 1, 4, 4));
    const TY_PATH path = pathOf("no-such-folder/x.opl");
    picture->exportOpListFile(&path);
    EXPECT_TRUE(errorPending());
    // The error is expected, so it is cleared before the path is looked up; the existence check
    // then starts without a pending error.
    resetErrorState();
    EXPECT_FALSE(OS_FILE::exists(&path));
}

// The import lays the file's graphics after the picture's own, adds the
// layers the picture lacks, makes group copies, leaves out graphics with
// the skip bit and puts the state and progress back.
TEST_F(OpListFiles, AnImportAppendsTheFilesGraphicsLayerByLayer)
{
    PICTURE *source = newPicture();
    LENS *a = addLens(source, BBOX(2, 3, 10, 8));
    addLens(source, BBOX(0, 0, 1, 1), 4);   // carries the skip bit
    addGroup(source, {a});
    OP_LAYER *second = nullptr;
    // Inclusive edges: the box covers the full 40 by 30 picture, so right is 39 and bottom 29.
    const BBOX whole(0, 0, W - 1, H - 1);
    source->addOpLayer(&second, OTYPE_RGBA, nullptr, &whole);
    addLens(source, BBOX(5, 20, 30, 25));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const TY_PATH path = pathOf("two.opl");
    source->exportOpListFile(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    PICTURE *target = newPicture();
    addLens(target, BBOX(7, 7, 8, 8));
    // The target has one layer and the file two, so the import has to add the second itself.
    ASSERT_EQ(target->viewOpLayerCount(), 1);
    // The split list points into this array, and the import writes its results through those
    // pointers. The array must outlive the call, and the values are read back from it at the end
    // of the test.
    unsigned char src_infos[2 * SRC_INFO_RECORD] = {};
    std::vector<unsigned char *> infos;
    splitSrcInfoArray(src_infos, 2, infos);
    OP_LIST_TRANSFORM transform;
    transform.xOffset = 5;
    transform.yOffset = -2;
    target->importOpListFile(&path, transform, {}, infos);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // The import state is back at 0 and no session step is left open, so the steps the import
    // opened have been closed again.
    EXPECT_EQ(target->viewImportState(), 0);
    EXPECT_EQ(session->openSteps, 0);

    ASSERT_EQ(target->viewOpLayerCount(), 2);
    OP_LAYER *base = nullptr, *top = nullptr;
    target->viewOpLayerAt(0, &base);
    target->viewOpLayerAt(1, &top);
    GRAPHIC_LIST *graphics = nullptr;
    base->viewGraphicList(&graphics);
    // Scales 0 and 0: no transform at all, so the offsets are not applied.
    EXPECT_EQ(opBoxes(graphics), (std::vector<BBOX>{BBOX(7, 7, 8, 8), BBOX(2, 3, 10, 8)}));
    top->viewGraphicList(&graphics);
    EXPECT_EQ(opBoxes(graphics), (std::vector<BBOX>{BBOX(5, 20, 30, 25)}));
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(target, &current);
    // The layer the import added last is the current one afterwards, so later drawing would go
    // there and not to the base layer.
    EXPECT_EQ(current, top);

    PICTURE_ROOT *root = nullptr;
    target->viewPictureRoot(&root);
    GROUP_LIST *groups = nullptr;
    root->viewGroupList(&groups);
    // The target had no groups of its own, so this one came from the file. Index 1 below is the
    // imported lens, because the target's own lens keeps index 0.
    ASSERT_EQ(groups->viewCount(), 1);
    GROUP *group = nullptr;
    groups->viewAt(0, &group);
    base->viewGraphicList(&graphics);
    std::vector<GRAPHIC *> imported = listedMembers<GRAPHIC>(graphics);
    EXPECT_EQ(imported[1]->viewGroup(), group);
    EXPECT_EQ(listedMembers<GRAPHIC>(group->viewMemberList()), std::vector<GRAPHIC *>{imported[1]});

    // The inverse transform: 1 / scale (1 unscaled) and minus the offsets.
    for (int i = 0; i < 2; ++i) {
        // The graphics were not moved, yet the offsets are still reported inverted: 5 gives -5 and
        // -2 gives 2. Both records get the same values. They are copied out with memcpy because
        // the array is only byte-aligned.
        float values[4];
        std::memcpy(values, src_infos + i * SRC_INFO_RECORD, sizeof values);
        EXPECT_EQ(values[0], 1.0f);
        EXPECT_EQ(values[1], 1.0f);
        EXPECT_EQ(values[2], -5.0f);
        EXPECT_EQ(values[3], 2.0f);
    }
}

// A file whose graphics all carry the skip bit imports nothing and gives
// an empty result box; a scaled import moves and scales the graphics.
TEST_F(OpListFiles, ResultBoxesOfImports)
{
    PICTURE *source = newPicture();
    addLens(source, BBOX(0, 0, 3, 3), 4);
    // Exported before the second lens is added, so this file holds just the skipped one. The later
    // file holds both lenses and still has to import as a single graphic.
    const TY_PATH skipped = pathOf("skipped.opl");
    source->exportOpListFile(&skipped);
    addLens(source, BBOX(2, 4, 10, 6));
    const TY_PATH one = pathOf("one-lens.opl");
    source->exportOpListFile(&one);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // Scaling comes before the offset. With scale 2 and offset (3, 1), left is 4 * 2 + 3 = 11, top
    // 2 * 2 + 1 = 5, right 10 * 2 + 3 = 23 and bottom 6 * 2 + 1 = 13. A scale of 0 on one axis
    // counts as 1 when the other is set. With nothing imported the box is the empty 0, 0, -1, -1.
    struct CASE {
        const char *name;
        const TY_PATH *path;
        OP_LIST_TRANSFORM transform;
        Boolean floating;
        size_t graphics;   // in the target's base layer after the import
        float box[4];      // left, top, right, bottom
    } const cases[] = {
        {"all skipped", &skipped, {}, FALSE, 0, {0, 0, -1, -1}},
        {"unscaled", &one, {}, FALSE, 1, {4, 2, 10, 6}},
        {"floating adds the region box", &one, {}, TRUE, 1, {4, 2, 10, 6}},
        {"scaled by 2, moved by (3, 1)", &one, {3, 1, 2.0f, 2.0f}, FALSE, 1, {11, 5, 23, 13}},
        {"x scaled only: y keeps its scale", &one, {0, 0, 2.0f, 0.0f}, FALSE, 1, {8, 2, 20, 6}},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh target per case, so the graphic count shows this import alone.
        PICTURE *target = newPicture();
        auto file = std::make_unique<OP_LIST_FILE>(k.path);
        // Filled with 99 so that a result box the import did not write fails, also in the case
        // where nothing is imported.
        float box[4] = {99, 99, 99, 99};
        target->importOpListFile(file.get(), k.transform, 0, nullptr, 0, 0, nullptr, k.floating, box);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        GRAPHIC_LIST *graphics = nullptr;
        target->_viewGraphicList(&graphics);
        EXPECT_EQ(size_t(graphics->viewCount()), k.graphics);
        EXPECT_EQ(std::vector<float>(box, box + 4), std::vector<float>(k.box, k.box + 4));
        // The file was handed over unacquired, and the import leaves it that way: it releases what
        // it acquired.
        EXPECT_FALSE(file->isAcquired());
        // Preset to TRUE so that an answer that is not written fails. The target is not floating
        // afterwards, even in the case that asks for a floating import.
        Boolean floating = TRUE;
        target->isFloating(&floating);
        EXPECT_FALSE(floating);
    }
}

// Text records go one per lens whose region holds text, in order; a record
// that does not replace still takes its turn.
class TEXT_HOOKS : public OP_LIST_IMPORT_HOOKS {
public:
    Boolean regionHoldsText(REGION *region) override
    {
        FLOAT_BBOX box;
        region->viewShape()->viewBBox(box);
        return box.left >= 10.0f ? TRUE : FALSE;   // the test's text lenses lie right of x = 10
    }
    // Files the text under the lens's left edge, so the test can see which lens got which record.
    // The text is copied with its length, as the record only points into the caller's buffer. Two
    // lenses with the same left edge would overwrite one another, so the test gives its text
    // lenses different ones.
    void replaceText(PICTURE *, LENS *lens, const TEXT_INFO_REF &record) override
    {
        const char *text = nullptr;
        size_t length = 0;
        record.viewText(&text, &length);
        FLOAT_BBOX box;
        lens->viewRegion()->viewShape()->viewBBox(box);
        replaced[int(box.left)] = std::string(text, length);
    }
    // Notes how many records came with each call, so the test checks both the number of calls and
    // the size of the list.
    void replaceSrcInfoInOpList(PICTURE *, OP_LAYER_LIST *, Boolean, const std::vector<unsigned char *> &infos) override
    {
        srcCalls.push_back(infos.size());
    }
    std::map<int, std::string> replaced;
    std::vector<size_t> srcCalls;
};

// Builds records back to back, each TEXT_INFO_FIXED bytes plus its text length. The text begins
// inside the fixed part, at TEXT_INFO_TEXT, so the zero fill leaves a terminator behind it; the
// face name is ended the same way.
std::vector<unsigned char> textRecords(const std::vector<std::pair<int32_t, std::string>> &records)
{
    std::vector<unsigned char> buffer;
    for (const auto &[replace, text] : records) {
        std::vector<unsigned char> record(TEXT_INFO_FIXED + text.size(), 0);
        const std::string face = "Serif";
        std::copy(face.begin(), face.end(), record.begin() + TEXT_INFO_FACE);
        putInt32(record.data(), TEXT_INFO_REPLACE, replace);
        putInt32(record.data(), TEXT_INFO_EXTRA, int32_t(text.size()));
        std::copy(text.begin(), text.end(), record.begin() + TEXT_INFO_TEXT);
        buffer.insert(buffer.end(), record.begin(), record.end());
    }
    return buffer;
}

TEST_F(OpListFiles, TextRecordsAreTakenByTextLensesInOrder)
{
    PICTURE *source = newPicture();
    // The hook looks at the left edge, the second argument. Lenses at 11, 13 and 15 count as text
    // and the one at 1 does not, so the three records go to 11, 13 and 15.
    addLens(source, BBOX(0, 11, 2, 12));   // text
    addLens(source, BBOX(0, 1, 2, 2));     // no text: takes no record
    addLens(source, BBOX(0, 13, 2, 14));   // text: the second record (no replace)
    addLens(source, BBOX(0, 15, 2, 16));   // text: the third
    const TY_PATH path = pathOf("texts.opl");
    source->exportOpListFile(&path);
    ASSERT_FALSE(errorPending());

    TEXT_HOOKS hooks;
    // The hooks are shared by all imports and this object lives on the stack, so the previous ones
    // must be put back before the test returns. That happens ahead of the next ASSERT, which would
    // leave the function on failure and keep a pointer to a dead object installed.
    OP_LIST_IMPORT_HOOKS *previous = OP_LIST_IMPORT_HOOKS::install(&hooks);
    const std::vector<unsigned char> buffer = textRecords({{1, "first"}, {0, "skipped"}, {1, "third"}});
    unsigned char infos[SRC_INFO_RECORD] = {};
    PICTURE *target = newPicture();
    auto file = std::make_unique<OP_LIST_FILE>(&path);
    target->importOpListFile(file.get(), OP_LIST_TRANSFORM(), 3, buffer.data(), buffer.size(), 1, infos, FALSE,
                             nullptr);
    OP_LIST_IMPORT_HOOKS::install(previous);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Nothing is filed under 13, and 15 holds "third". The record that does not replace was used
    // up by its lens and not passed on to the next one.
    EXPECT_EQ(hooks.replaced, (std::map<int, std::string>{{11, "first"}, {15, "third"}}));
    EXPECT_EQ(hooks.srcCalls, std::vector<size_t>{1});
}

// The caller's text buffer is read only within its records.
TEST(TextInfoRecords, ARecordIsReadWithinItsBuffer)
{
    std::vector<unsigned char> buffer = textRecords({{1, "abc"}, {1, "xyz"}});
    std::vector<TEXT_INFO_REF> records;
    splitTextInfoBuffer(buffer.data(), buffer.size(), 2, records);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(records.size(), 2u);
    // The records are views into the buffer, not copies. The second starts after the fixed part
    // and the three bytes of "abc".
    EXPECT_EQ(records[1].record, buffer.data() + TEXT_INFO_FIXED + 3);
    // "abc" fills its extra length and the record's last four bytes are
    // zero: the text ends at its terminator.
    const char *text = nullptr;
    size_t length = 0;
    records[0].viewText(&text, &length);
    EXPECT_EQ(std::string(text, length), "abc");
    char face[TEXT_INFO_FACE_SIZE + 1];
    records[0].viewFaceName(face);
    EXPECT_STREQ(face, "Serif");

    // A text without its terminator stops at the record's end.
    std::memset(buffer.data() + TEXT_INFO_TEXT, 'q', TEXT_INFO_FIXED + 3 - TEXT_INFO_TEXT);
    splitTextInfoBuffer(buffer.data(), buffer.size(), 2, records);
    records[0].viewText(&text, &length);
    EXPECT_EQ(length, TEXT_INFO_FIXED + 3 - TEXT_INFO_TEXT);

    // Each case breaks one thing. The first keeps the valid extra length 3 but asks for three
    // records where the buffer holds two; the last cuts the buffer one byte short of the fixed
    // part.
    struct CASE {
        const char *name;
        uint32_t count;
        int32_t extra;
        size_t length;
    } const damaged[] = {
        {"more records than the buffer holds", 3, 3, buffer.size()},
        {"a negative extra length", 1, -1, buffer.size()},
        {"an extra length past the buffer", 1, 1 << 19, buffer.size()},
        {"a buffer shorter than one record", 1, 3, TEXT_INFO_FIXED - 1},
    };
    for (const CASE &k : damaged) {
        SCOPED_TRACE(k.name);
        std::vector<unsigned char> copy = textRecords({{1, "abc"}, {1, "xyz"}});
        putInt32(copy.data(), TEXT_INFO_EXTRA, k.extra);
        if (k.extra == 3)
            putInt32(copy.data(), TEXT_INFO_EXTRA, 3);
        splitTextInfoBuffer(copy.data(), k.length, k.count, records);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
        // The list still holds two entries from the good split when the first case runs, so a
        // failed split has to empty it and not merely add nothing.
        EXPECT_TRUE(records.empty());
        // This test runs without the fixture, so no TearDown clears the error for the next case or
        // the next test.
        resetErrorState();
    }
}

// Packing: each sub-file copied whole with its chain record at byte 54;
// the packed file's chain finds every sub-file.
TEST_F(OpListFiles, PackingWritesTheChainOfSubFiles)
{
    PICTURE *picture = newPicture();
    addLens(picture, BBOX(1, 1, 4, 4));
    // The offsets below are read from the file on disk, so the picture has to be written out
    // first.
    picture->commit();
    ASSERT_FALSE(errorPending());
    const TY_PATH own = *picture->viewFilePath();
    OS_FILE original(&own);
    original.openRead();
    const int32_t raster_at = original.fileOffset(PICTURE_RASTER_SUBFILE);
    const int32_t work_at = original.fileOffset(PICTURE_WORK_SUBFILE);
    const int32_t store_at = original.fileOffset(PICTURE_STORE_SUBFILE);
    const int32_t store_end = int32_t(original.viewLength64());
    original.close();
    ASSERT_FALSE(errorPending());
    // The sub-files lie in the order raster, work, store, so a length is the distance to the next
    // start. The store has no follower and runs to the end of the file.
    const int32_t l1 = work_at - raster_at, l2 = store_at - work_at;

    // Expected chains. Starts are counted in the packed file, so leaving out a sub-file moves the
    // later ones forward: kind 3 starts at l1 + l2 in mode 1, at l1 in mode 0 without kind 2, and
    // at 0 when packed alone. The last record has its flag set and a length of 0.
    struct CASE {
        const char *name;
        uint8_t mode;
        Boolean picture_only;
        std::vector<std::vector<int32_t>> records;   // kind, last, start, length
    } const cases[] = {
        {"picture only", 0, TRUE, {{3, 1, 0, 0}}},
        {"mode 0", 0, FALSE, {{1, 0, 0, l1}, {3, 1, l1, 0}}},
        {"mode 1", 1, FALSE, {{1, 0, 0, l1}, {2, 0, l1, l2}, {3, 1, l1 + l2, 0}}},
    };
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.name);
        // The added "p" keeps the two mode 0 cases from writing to the same file.
        const TY_PATH packed = pathOf((std::string("packed-") + std::to_string(k.mode) +
                                       (k.picture_only ? "p" : "") + ".pck").c_str());
        picture->packIntoFile(&packed, k.mode, k.picture_only);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        OS_FILE file(&packed);
        file.openRead();
        for (const std::vector<int32_t> &record : k.records) {
            unsigned char bytes[v787::LINK_SIZE];
            // A chain record sits at a fixed distance from its own sub-file's start, not from the
            // start of the packed file. It holds 16-bit kind and last flag at 0 and 2, then 32-bit
            // start and length at 4 and 8.
            file.read(record[2] + int32_t(v787::SF_FILE_ID), v787::LINK_SIZE, reinterpret_cast<char *>(bytes));
            EXPECT_EQ(getInt16(bytes, 0), record[0]);
            EXPECT_EQ(getInt16(bytes, 2), record[1]);
            EXPECT_EQ(getInt32(bytes, 4), record[2]);
            EXPECT_EQ(getInt32(bytes, 8), record[3]);
            EXPECT_EQ(file.fileOffset(record[0]), record[2]);
        }
        // The last record gives no length, so the file size shows that the store was copied whole:
        // its start plus its size in the original.
        EXPECT_EQ(int32_t(file.viewLength64()), k.records.back()[2] + store_end - store_at);
        file.close();
        ASSERT_FALSE(errorPending());
    }

    // A destination that cannot be made leaves nothing.
    const TY_PATH nowhere = pathOf("no-such-folder/p.pck");
    picture->packIntoFile(&nowhere, 0, FALSE);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_FALSE(OS_FILE::exists(&nowhere));
}

} // namespace
