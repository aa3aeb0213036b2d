// Pictures made from other pictures: a snapshot of one picture turned into
// a picture of its own, and the offline copy the picture directory makes;
// every fresh picture's snapshot list ends with "Current", and a failure
// never touches the source's file nor the session's current picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/os_file.h"
#include "foundation/persd_array.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "foundation/string_list.h"
#include "kernels/otype.h"
#include "picture/libraries/element.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/picture_directory.h"
#include "picture/picture/picture_header.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/snapshot.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "pixels/simple_raster.h"
#include "platform/binary_stream.h"

namespace {

// A session that keeps which picture is current.
class CURRENT_PICTURE_SESSION : public PICTURE_TEST_SESSION {
public:
    using PICTURE_TEST_SESSION::PICTURE_TEST_SESSION;
    // Gives back whatever makePictureCurrent accepted last, or what a test put in current
    // directly; null at the start.
    void viewCurrentPicture(STORE_PICTURE **out) const override { *out = current; }
    void makePictureCurrent(STORE_PICTURE *picture) override
    {
        // Null and the picture that is already current pass even while refuseOthers is set, so
        // going back to the old picture still works after a refusal. The return comes before the
        // assignment, which leaves current as it was.
        if (refuseOthers && picture != current && picture != nullptr) {
            reportError(-1, "The picture cannot be shown", "CURRENT_PICTURE_SESSION::makePictureCurrent");
            return;
        }
        current = picture;
    }
    void openEditorWindowOn(STORE_PICTURE *picture) override
    {
        // Recorded before the callback runs, so onShow already finds the picture in the list.
        shown.push_back(picture);
        if (onShow)
            onShow(picture);
    }
    STORE_PICTURE *current = nullptr;
    // The pictures editor windows were opened on, in order.
    std::vector<STORE_PICTURE *> shown;
    // Optional hook, run while the window is being opened; it lets a test look at the picture as
    // it stands at that moment and not after the conversion has returned.
    std::function<void(STORE_PICTURE *)> onShow;
    // Making another picture current fails (as a session that cannot show
    // it would).
    bool refuseOthers = false;
};

// The sides differ, so a swap of width and height shows, and both are even, so halving them gives
// exactly 18 by 10.
constexpr uint32_t W = 36, H = 20;

class PictureConvert : public ContainerTestOf<CURRENT_PICTURE_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<CURRENT_PICTURE_SESSION>::SetUp();
        registerPictureTestTypes();
        TY_PATH folderPath(dataFolder.c_str());
        directory = std::make_unique<PICTURE_DIRECTORY>(&folderPath);
        // A source whose pixels differ everywhere.
        pixels.resize(size_t(W) * H * 4);
        // Byte 0 is 0, byte 13 is 91 + 1 = 92, byte 40 is 280 + 3 = 283, cut to 27. The i / 13
        // term keeps the pattern from repeating every 256 bytes, so pixels taken from the wrong
        // place do not match by chance of a short period.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = char((i * 7 + i / 13) & 0xff);
        SIMPLE_RASTER store(nullptr);
        store.createDefault(W, H, OTYPE_RGBA, 32, 32);
        // Boxes are given as top, left, right, bottom with the last column and row included, hence
        // W - 1 and H - 1.
        store.storePixelBuffer(OTYPE_RGBA, BBOX(0, 0, int32_t(W) - 1, int32_t(H) - 1), pixels.data(), TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The picture comes back open. Tests that need a closed source, such as those on
        // createPictureFrom, close it themselves first.
        directory->createPicture("src.tsy", &store, &src, 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(src, nullptr);
    }
    void TearDown() override
    {
        // The directory goes first, since it was made after the base class's SetUp and works with
        // what that set up.
        directory.reset();
        ContainerTestOf<CURRENT_PICTURE_SESSION>::TearDown();
    }

    PICTURE_CACHE *cache()
    {
        PICTURE_CACHE *made = nullptr;
        session->viewPictureCache(&made);
        return made;
    }
    // Finds the cached picture whose file path equals the named one, or null. Conversions that
    // return nothing are checked through this: it is how the tests get hold of the picture they
    // made.
    PICTURE *cachedAt(const char *name)
    {
        PICTURE_CACHE_LIST *list = nullptr;
        cache()->viewList(&list);
        TY_PATH path = pathOf(name);
        PICTURE *found = nullptr;
        Boolean more = FALSE;
        void *p = nullptr;
        // The walk goes on to the end of the list after a match, so the last match would win;
        // entries without a file path are passed over, as there is nothing to compare.
        for (list->viewFirst(&p, &more); more; list->viewNext(&p, &more)) {
            PICTURE *picture = static_cast<PICTURE *>(p);
            if (picture->viewFilePath() != nullptr && picture->viewFilePath()->equals(&path))
                found = picture;
        }
        return found;
    }
    // Number of entries the directory lists: a conversion that works adds one, a refused one must
    // add none.
    uint32_t elements() { return directory->viewElementList()->viewCount(); }

    // The list in which the tests keep their numbers, reached through the root's reference 16. The
    // cast gives null for any other type of object and the callers use the result unchecked, so
    // the picture's root must hold such a list there.
    static PERS_LINKED_LIST *plainList(PICTURE *picture)
    {
        PERS_OBJECT *root = nullptr;
        picture->viewRoot(&root);
        return dynamic_cast<PERS_LINKED_LIST *>(root->viewRef(16));
    }
    // Wraps one number in a four-byte array and appends it, so values() reads the numbers back in
    // the order they were added. The array is handed to the list and not deleted here. Nothing is
    // saved yet: makeVersions does that after each call.
    static void addValue(PICTURE *picture, int32_t value)
    {
        PERSD_ARRAY *a = new PERSD_ARRAY(4, 1, PERSD_ARRAY::newArgs());
        putInt32(a->viewData(), 0, value);
        plainList(picture)->addAtEnd(a);
    }
    static std::vector<int32_t> values(PICTURE *picture)
    {
        std::vector<int32_t> out;
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        PERS_LINKED_LIST *list = plainList(picture);
        for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found))
            out.push_back(getInt32(static_cast<PERSD_ARRAY *>(m)->viewData(), 0));
        return out;
    }
    // The names in list order. A root without a snapshot list gives an empty vector, which fails a
    // comparison with {"Current"} just as a wrong name would.
    static std::vector<std::string> snapshotNames(PICTURE *picture)
    {
        std::vector<std::string> out;
        PERS_LINKED_LIST *list = nullptr;
        PERS_OBJECT *root = nullptr;
        picture->viewRoot(&root);
        static_cast<PICTURE_ROOT *>(root)->viewSnapshotList(&list);
        if (list == nullptr)
            return out;
        PERS_OBJECT *m = nullptr;
        Boolean found = FALSE;
        for (list->viewFirst(&m, &found); found; list->viewNext(&m, &found)) {
            // viewName fills the caller's buffer, so it has to have the full SNAPSHOT_NAME_SIZE;
            // the string pushed next is a copy and outlives it.
            char text[SNAPSHOT_NAME_SIZE];
            static_cast<SNAPSHOT_REC *>(m)->viewName(text);
            out.push_back(text);
        }
        return out;
    }
    // The picture's own pixels, and its working store's, as RGBA bytes.
    static std::vector<char> storePixels(PICTURE *picture, Boolean work)
    {
        // Stays null if the picture has no such store, and the result is then empty instead of a
        // block of zeros. The box read is the source's 36 by 20, so this suits only pictures of
        // that size.
        PIX_STORE *store = nullptr;
        if (work)
            picture->viewWorkPixStore(&store);
        else
            picture->viewCurrPixStore(&store);
        std::vector<char> out(size_t(W) * H * 4);
        if (store == nullptr)
            return {};
        store->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, int32_t(W) - 1, int32_t(H) - 1), out.data(), TRUE);
        return out;
    }

    // Versions "A" (value 1) and "B" (values 1, 2), then value 3 saved in
    // the open version.
    void makeVersions()
    {
        const int32_t steps[] = {1, 2, 3};
        const char *names[] = {"A", "B", nullptr};
        // The value is saved before the snapshot is taken, so a version holds the values added up
        // to then. The null third name skips the snapshot, which leaves value 3 in the version
        // still open.
        for (int i = 0; i < 3; ++i) {
            addValue(src, steps[i]);
            src->save(FALSE);
            if (names[i] != nullptr)
                src->snapshot(names[i]);
            // A fatal failure here leaves this helper but not the test that called it, so the
            // test's own checks still run.
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        }
    }

    // Owned by the fixture and made anew for each test.
    std::unique_ptr<PICTURE_DIRECTORY> directory;
    // Borrowed from createPicture: the fixture closes it in some tests but does not delete it.
    PICTURE *src = nullptr;
    // The bytes handed to the source when it was made. What a store gives back is in another
    // channel order, so expectations are taken from storePixels instead.
    std::vector<char> pixels;
};

// Covers both ways of making a picture: from a raster, as the fixture made src, and from a size
// and a fill colour.
TEST_F(PictureConvert, AFreshPictureListsOnlyCurrent)
{
    EXPECT_EQ(snapshotNames(src), (std::vector<std::string>{"Current"}));
    PICTURE *blank = nullptr;
    std::unique_ptr<RGB_COLOR> white(
        new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES)));
    white->setRGB(1, 1, 1);
    directory->createPicture("blank.tsy", 10, 10, 72, white.get(), &blank, OTYPE_RGBA);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(snapshotNames(blank), (std::vector<std::string>{"Current"}));
    // And so it stays on disk.
    blank->close(TRUE);
    blank->open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(snapshotNames(blank), (std::vector<std::string>{"Current"}));
    blank->close(FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST_F(PictureConvert, ASnapshotBecomesAPictureOfItsOwn)
{
    makeVersions();
    // Taken after the versions are saved, so any later difference was made by the conversions.
    const std::vector<unsigned char> srcFile = fileBytes("src.tsy");
    struct CASE {
        const char *snapshot;
        const char *file;
        std::vector<int32_t> values;
    };
    // A named version gives the values it held when it was taken. "Current" and a null name both
    // stand for the open version, so both must give 1, 2 and 3, the last of which belongs to no
    // named version.
    const CASE cases[] = {
        {"A", "a.tsy", {1}},
        {"B", "b.tsy", {1, 2}},
        {"Current", "c.tsy", {1, 2, 3}},
        {nullptr, "open.tsy", {1, 2, 3}},
    };
    // The source's pixels as the store hands them back.
    const std::vector<char> srcPixels = storePixels(src, FALSE);
    ASSERT_EQ(srcPixels.size(), pixels.size());
    // The first byte written comes back as the second one, since alpha is read first. The two
    // vectors therefore cannot be compared whole, and the copies are compared with srcPixels.
    ASSERT_EQ(srcPixels[1], pixels[0]);
    uint32_t listed = elements();
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.file);
        TY_PATH target = pathOf(c.file);
        PICTURE *made = nullptr;
        directory->convertSnapshotToPicture(&target, src, c.snapshot, &made);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        ASSERT_NE(made, nullptr);
        // Counts up once per case, so a conversion that listed its picture twice, or not at all,
        // fails here and not only at the end.
        EXPECT_EQ(elements(), ++listed);
        EXPECT_EQ(cachedAt(c.file), made);
        EXPECT_FALSE(made->isAcquired()) << "stored and closed";
        int32_t type = 0;
        EXPECT_TRUE(directory->_validate(target.viewString(), &type));
        // The new picture was left closed, so its values, snapshots and stores can be read only
        // after this.
        made->open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(values(made), c.values);
        EXPECT_EQ(snapshotNames(made), (std::vector<std::string>{"Current"}));
        EXPECT_EQ(made->viewStore()->viewCkptList()->viewCount(), 0u) << "no other version is carried over";
        // Written as a plain truth check so that a failure does not print two vectors of 36 * 20 *
        // 4 = 2880 bytes. The next line asks the same of the working store, which must agree with
        // the picture's own pixels.
        EXPECT_TRUE(storePixels(made, FALSE) == srcPixels);
        EXPECT_TRUE(storePixels(made, TRUE) == srcPixels);
        made->close(FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // The source is as it was, in memory and on disk.
    EXPECT_EQ(values(src), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(snapshotNames(src), (std::vector<std::string>{"A", "B", "Current"}));
    // Versions A and B are read out of a source that stands at a later one; doing so must not
    // write a byte to its file.
    EXPECT_EQ(fileBytes("src.tsy"), srcFile);
}

TEST_F(PictureConvert, ASnapshotOntoACachedPathReplacesTheCachedPicture)
{
    makeVersions();
    TY_PATH target = pathOf("again.tsy");
    PICTURE *stale = nullptr;
    Boolean is_new = FALSE;
    // Puts a picture in the cache for a path that had none, and says so through is_new. That is
    // the entry the conversion has to push out.
    cache()->getByPath(&target, &stale, &is_new);
    ASSERT_TRUE(is_new);
    // Comparing pointers would prove little, because a new picture may be given the address of the
    // freed one. A flag turned off on the old object tells them apart. After the conversion, stale
    // must not be used.
    stale->setKeepsSrcInFile(FALSE);  // a mark only the stale picture has
    PICTURE *made = nullptr;
    directory->convertSnapshotToPicture(&target, src, "A", &made);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(cachedAt("again.tsy"), made);
    EXPECT_TRUE(made->keepsSrcInFile()) << "a fresh picture, not the one cached before";
    PICTURE_CACHE_LIST *list = nullptr;
    cache()->viewList(&list);
    // With the old entry still there, the count would be three.
    EXPECT_EQ(list->viewCount(), 2u) << "the source and the new picture";
}

TEST_F(PictureConvert, AFailedConversionLeavesTheSourceAndNoCopy)
{
    makeVersions();
    const std::vector<unsigned char> precious = {'k', 'e', 'e', 'p'};
    writeFileBytes("taken.tsy", precious);
    const std::vector<unsigned char> srcFile = fileBytes("src.tsy");
    struct CASE {
        const char *snapshot;
        const char *file;
        int32_t code;
    };
    // Three refusals for different reasons: a version that is not there, a file that is already
    // there, and the source's own path. A code of 0 means that any error will do.
    const CASE cases[] = {
        {"no such version", "z.tsy", 0},
        {"A", "taken.tsy", ERR_PICTURE_FILE_EXISTS},
        // The source's own path: the source is not let go of.
        {"A", "src.tsy", ERR_INVALID_INVOCATION},
    };
    const uint32_t listed = elements();
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.file);
        TY_PATH target = pathOf(c.file);
        // Noted beforehand because the cases differ: z.tsy must still be missing afterwards, while
        // taken.tsy and src.tsy must still be there.
        const Boolean existed = OS_FILE::exists(&target);
        // For taken.tsy these are the four bytes written above, which a refused conversion may
        // neither replace nor cut short.
        const std::vector<unsigned char> before = fileBytes(c.file);
        PICTURE *made = nullptr;
        directory->convertSnapshotToPicture(&target, src, c.snapshot, &made);
        const int32_t code = takeError();
        EXPECT_NE(code, 0);
        if (c.code != 0) {
            EXPECT_EQ(code, c.code);
        }
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(elements(), listed);
        EXPECT_EQ(OS_FILE::exists(&target), existed);
        EXPECT_EQ(fileBytes(c.file), before);
        EXPECT_EQ(fileBytes("src.tsy"), srcFile);
    }
    // The source is still open and readable after the refusals, the one onto its own path
    // included.
    EXPECT_EQ(values(src), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(snapshotNames(src), (std::vector<std::string>{"A", "B", "Current"}));
}

TEST_F(PictureConvert, CreatePictureFromMakesAClosedOfflineCopy)
{
    src->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PICTURE *made = nullptr;
    // The factor 2 divides both sides: 36 by 20 becomes 18 by 10.
    directory->createPictureFrom(src, 2, "src.offline.tsy", &made);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    ASSERT_NE(made, nullptr);
    // The copy becomes the session's current picture although it is left closed, as the checks on
    // the next lines show.
    EXPECT_EQ(session->current, static_cast<STORE_PICTURE *>(made));
    EXPECT_EQ(cachedAt("src.offline.tsy"), made);
    EXPECT_FALSE(made->isAcquired());
    EXPECT_TRUE(made->isOfflineCopy());
    // Opened to ask for the size and the snapshots; the question whether it is an offline copy was
    // put while it was closed.
    made->open(FALSE, FALSE);
    int32_t w = 0, h = 0;
    made->viewRefSize(&w, &h);
    EXPECT_EQ(w, int32_t(W / 2));
    EXPECT_EQ(h, int32_t(H / 2));
    EXPECT_EQ(snapshotNames(made), (std::vector<std::string>{"Current"}));
    made->close(FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// Failing disk writes at each point of the copy's making: the source's file
// and the session's current picture are as they were, and no copy stays.
TEST_F(PictureConvert, AFailedCreatePictureFromLeavesSourceAndCurrentPicture)
{
    src->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    STORE_PICTURE *before = src;
    // A failed copy must hand this back: the picture current before, and not the copy or null.
    session->current = before;
    const std::vector<unsigned char> srcFile = fileBytes("src.tsy");
    TY_PATH target = pathOf("copy.tsy");
    // What is tested is where the writes stop, not their trip to the disk.
    const bool durable = viewDurableSyncs();
    setDurableSyncs(false);
    int failures = 0;
    // Each round lets one more write through than the last, starting from none, so the failure
    // moves step by step through the making of the copy. The loop ends at the first round in which
    // no write fails; 400 is merely an upper bound.
    for (int32_t writes = 0; writes < 400; ++writes) {
        SCOPED_TRACE(writes);
        setWriteFailureAfter(writes);
        PICTURE *made = nullptr;
        directory->createPictureFrom(src, 2, "copy.tsy", &made);
        // Turned off again at once, before the outcome is looked at, so the limit holds for the
        // conversion alone.
        setWriteFailureAfter(-1);
        if (!errorPending()) {
            // Past the last write: the copy is whole.
            ASSERT_NE(made, nullptr);
            // Proves that the loop did meet several points of failure; a copy that worked from the
            // first rounds on would have tested nothing.
            EXPECT_GT(failures, 3);
            break;
        }
        ++failures;
        // The next round has to start without an error pending, or it would be taken for a failure
        // of its own.
        resetErrorState();
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(session->current, before);
        EXPECT_FALSE(OS_FILE::exists(&target));
        // Nor anything else under or beside the name.
        TY_PATH journal = pathOf("copy.tsy-journal");
        // The name with a leading dot and ".creating" is looked for as well as the journal, so a
        // half-made file under another name counts as a copy left behind.
        TY_PATH aside = pathOf(".copy.tsy.creating");
        EXPECT_FALSE(OS_FILE::exists(&journal));
        EXPECT_FALSE(OS_FILE::exists(&aside));
        EXPECT_EQ(cachedAt("copy.tsy"), nullptr);
        // The conversion gets a closed source and must leave it closed on the failing paths too,
        // or the next round would start from a different state.
        EXPECT_FALSE(src->isAcquired());
        // Fatal, since the checks below read this file.
        ASSERT_TRUE(OS_FILE::exists(src->viewFilePath())) << "the source's file stays";
        int32_t type = 0;
        EXPECT_TRUE(directory->_validate(src->viewFilePath()->viewString(), &type));
        EXPECT_TRUE(fileBytes("src.tsy") == srcFile);
    }
    setDurableSyncs(durable);
}

// A copy refused after it was made (the session cannot make it current)
// goes, and the source's header names what it named before: no copy, or
// the copy it had.
TEST_F(PictureConvert, ACopyRefusedOnceMadeIsNoLongerNamedByTheSource)
{
    src->close(TRUE);
    // The first round has a source that names no copy. The second names one with factor 4 before
    // the attempt, and that name has to come back. No file called earlier.offline.tsy is made:
    // only the header entry counts.
    for (const char *earlier : {"", "earlier.offline.tsy"}) {
        SCOPED_TRACE(earlier);
        src->open(TRUE, FALSE);
        if (earlier[0] != '\0') {
            src->setOfflineLink(earlier, 4);
            src->commit();
        }
        unsigned char before[PICTURE_HEADER_BLOCK_BYTES] = {};
        // Read after the commit, so in the second round the block already holds the earlier link
        // and its factor.
        src->readHeaderBlock(before);
        src->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session->current = src;
        // With src current, showing any other picture fails, so createPictureFrom is stopped at a
        // late step, after the copy exists and the source's header may have been changed.
        session->refuseOthers = true;
        PICTURE *made = nullptr;
        directory->createPictureFrom(src, 2, "copy.tsy", &made);
        session->refuseOthers = false;
        // The code -1 is the one the session reports, so this shows that the copy failed at being
        // made current and not earlier for another reason.
        EXPECT_EQ(takeError(), -1);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(session->current, static_cast<STORE_PICTURE *>(src));
        TY_PATH target = pathOf("copy.tsy");
        EXPECT_FALSE(OS_FILE::exists(&target));
        // The source is opened again to read the header as the failed attempt left it behind.
        src->open(FALSE, TRUE);
        unsigned char after[PICTURE_HEADER_BLOCK_BYTES] = {};
        src->readHeaderBlock(after);
        src->close(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The whole block is compared, so a factor or a name byte left over from the refused copy
        // fails as well.
        EXPECT_EQ(std::vector<unsigned char>(after, after + PICTURE_HEADER_BLOCK_BYTES),
                  std::vector<unsigned char>(before, before + PICTURE_HEADER_BLOCK_BYTES));
    }
}

} // namespace

namespace {

// The writers compared pixel by pixel with the source: each output pixel is
// the source pixel it was taken from, or the fill where none was.
TEST_F(PictureConvert, CropAndCanvasWritersPlaceTheSourcePixels)
{
    // Alpha comes first here, and the pictures made are read the same way, so pixels can be
    // compared four bytes at a time without caring about the order.
    const std::vector<char> srcPixels = storePixels(src, TRUE);
    ASSERT_EQ(srcPixels.size(), size_t(W) * H * 4);
    // The fill expected outside the source. As the four bytes are equal, it reads the same in any
    // channel order.
    const char white[4] = {char(0xff), char(0xff), char(0xff), char(0xff)};
    struct CASE {
        const char *file;
        bool canvas;
        BBOX box;              // crop: the box asked for
        int32_t w, h, dx, dy;  // canvas: size and offset
        // The output's size and where its pixel (0, 0) comes from.
        int32_t outW, outH, fromX, fromY;
    };
    // For inner.tsy the box has top 3, left 5, right 14 and bottom 10, which gives 14 - 5 + 1 = 10
    // columns and 10 - 3 + 1 = 8 rows from (5, 3). For edge.tsy the box is cut to columns 30 to 35
    // and rows 0 to 12, so 6 by 13 pixels from (30, 0).
    const CASE cases[] = {
        {"inner.tsy", false, BBOX(3, 5, 14, 10), 0, 0, 0, 0, 10, 8, 5, 3},
        // Partly outside: only the overlap is kept.
        {"edge.tsy", false, BBOX(-4, 30, 50, 12), 0, 0, 0, 0, 6, 13, 30, 0},
        {"grow.tsy", true, BBOX(), 50, 30, 0, 0, 50, 30, 0, 0},
        {"shift.tsy", true, BBOX(), 50, 40, -10, -20, 50, 40, -10, -20},
        {"shrink.tsy", true, BBOX(), 20, 10, 8, 4, 20, 10, 8, 4},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.file);
        // Set again in each round, as the round before left the picture it made current.
        session->current = src;
        if (c.canvas) {
            // The offset is where the new canvas begins in the source. With (-10, -20) the
            // source's corner lands at (10, 20) and fill lies left of it and above; with (8, 4)
            // the canvas of 20 by 10 keeps columns 8 to 27 and rows 4 to 13.
            LONG_POINT offset(c.dx, c.dy);
            directory->resizeCanvas(src, c.w, c.h, &offset, c.file);
        } else {
            directory->cropPicture(src, c.box, c.file);
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        PICTURE *made = cachedAt(c.file);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(session->current, static_cast<STORE_PICTURE *>(made));
        EXPECT_TRUE(made->isCreated());
        int32_t w = 0, h = 0;
        made->viewRefSize(&w, &h);
        ASSERT_EQ(w, c.outW);
        ASSERT_EQ(h, c.outH);
        PIX_STORE *store = nullptr;
        made->viewWorkPixStore(&store);
        std::vector<char> out(size_t(w) * h * 4);
        store->fillPixelBuffer(OTYPE_RGBA, BBOX(0, 0, w - 1, h - 1), out.data(), TRUE);
        // Counted and checked once per case, so a shifted picture gives one failure and not one
        // for each pixel.
        int mismatches = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t sx = x + c.fromX, sy = y + c.fromY;
                // Outside the source in either direction the fill is expected. In grow.tsy that is
                // the case from column 36 and from row 20 on.
                const bool inside = sx >= 0 && sy >= 0 && sx < int32_t(W) && sy < int32_t(H);
                // Four bytes a pixel, row by row: for the first pixel of inner.tsy, taken from (5,
                // 3), the index is (3 * 36 + 5) * 4 = 452.
                const char *want = inside ? &srcPixels[(size_t(sy) * W + size_t(sx)) * 4] : white;
                if (std::memcmp(&out[(size_t(y) * w + size_t(x)) * 4], want, 4) != 0)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
        // Any temporary store used on the way has to be given back by the time the conversion
        // returns.
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
        EXPECT_EQ(values(src), std::vector<int32_t>{}) << "the source is as it was";
    }
    EXPECT_EQ(snapshotNames(src), (std::vector<std::string>{"Current"}));
}

// A resize gives the new picture the resolution asked for, whether its
// pixels were resampled or only copied (the size unchanged); 0 keeps the
// source's. The file keeps it: it reads the same once closed and opened.
TEST_F(PictureConvert, ResizeGivesTheNewPictureTheResolutionAskedFor)
{
    // Differs from each resolution asked for below, so a 96 in the result can only have come from
    // the source.
    src->setResolution(96.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    struct CASE {
        const char *file;
        int32_t w, h;
        float asked, expected;
    };
    // The first two keep 36 by 20 and change just the resolution. The next three and the last one
    // change a side. The two that ask for 0 must end up with the source's 96, one with the size
    // kept and one with it changed.
    const CASE cases[] = {
        {"resolution-only.tsy", int32_t(W), int32_t(H), 150.0f, 150.0f},
        {"lower-resolution.tsy", int32_t(W), int32_t(H), 72.0f, 72.0f},
        {"wider.tsy", int32_t(W) * 2, int32_t(H), 300.0f, 300.0f},
        {"both-sides.tsy", int32_t(W) / 2, int32_t(H) / 2, 144.0f, 144.0f},
        {"same-size-own.tsy", int32_t(W), int32_t(H), 0.0f, 96.0f},
        {"smaller-own.tsy", int32_t(W) / 2, int32_t(H), 0.0f, 96.0f},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.file);
        session->current = src;
        directory->resizePicture(src, c.w, c.h, c.asked, c.file);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        PICTURE *made = cachedAt(c.file);
        ASSERT_NE(made, nullptr);
        int32_t w = 0, h = 0;
        made->viewRefSize(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        float resolution = 0.0f;
        made->viewResolution(&resolution);
        EXPECT_EQ(resolution, c.expected);
        // Closed and opened again so that the second reading comes from the file and not from the
        // value held in memory.
        made->close(TRUE);
        made->open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        // Cleared first; otherwise a viewResolution that set nothing would pass with the number
        // left from the reading above.
        resolution = 0.0f;
        made->viewResolution(&resolution);
        EXPECT_EQ(resolution, c.expected) << "as read back from the file";
        made->close(FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }
    float own = 0.0f;
    src->viewResolution(&own);
    EXPECT_EQ(own, 96.0f) << "the source keeps its own";
}

// A picture turned by an angle is as large as the turned picture's own
// bounding box, not the whole of the three shears' work area; right angles
// swap the sides exactly.
TEST_F(PictureConvert, RotateMakesAPictureTheSizeOfTheTurnedOne)
{
    struct CASE {
        const char *file;
        int32_t degrees;
    };
    // Angles on both sides of 90 and beyond 180 are used because sine and cosine change sign
    // there; 10 degrees is a small turn, and 90 and 180 are the exact ones.
    const CASE cases[] = {{"r45.tsy", 45}, {"r30.tsy", 30}, {"r135.tsy", 135}, {"r315.tsy", 315},
                          {"r90.tsy", 90}, {"r180.tsy", 180}, {"r10.tsy", 10}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.file);
        session->current = src;
        directory->rotatePicture(src, c.degrees, c.file);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        PICTURE *made = cachedAt(c.file);
        ASSERT_NE(made, nullptr);
        int32_t w = 0, h = 0;
        made->viewRefSize(&w, &h);
        const double a = double(c.degrees) * 3.14159265358979323846 / 180.0;
        // The box around a turned rectangle is |W cos a| + |H sin a| wide and |W sin a| + |H cos
        // a| high. At 45 degrees that is (36 + 20) * 0.7071, about 39.6 each way; at 30 degrees
        // about 41.2 by 35.3. The absolute values are needed at 135 degrees, where the cosine is
        // negative.
        const double boxW = std::fabs(W * std::cos(a)) + std::fabs(H * std::sin(a));
        const double boxH = std::fabs(W * std::sin(a)) + std::fabs(H * std::cos(a));
        if (c.degrees % 90 == 0) {
            // Rounded because the cosine of 90 degrees is not exactly zero in a double: the box
            // comes out a hair off 20 by 36, the exact size wanted. At 180 degrees it is 36 by 20
            // again.
            EXPECT_EQ(w, int32_t(std::lround(boxW)));
            EXPECT_EQ(h, int32_t(std::lround(boxH)));
        } else {
            // The picture has whole pixels and the box does not, so a difference of up to 2.5 is
            // allowed on either side.
            EXPECT_NEAR(w, boxW, 2.5);
            EXPECT_NEAR(h, boxH, 2.5);
        }
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }
}

TEST_F(PictureConvert, RefusedWritersLeaveNoPictureAndTheRightCurrentOne)
{
    const std::vector<unsigned char> precious = {'k', 'e', 'e', 'p'};
    writeFileBytes("taken.tsy", precious);
    struct CASE {
        const char *name;
        // The calls capture origin and the fixture by reference, so they may run only inside this
        // test.
        std::function<void()> write;
        const char *file;
        bool sourceCurrentAfter;  // else the picture current before
    };
    LONG_POINT origin(0, 0);
    // The crop box starting at 100 misses the 36 by 20 source altogether, and the third case asks
    // for a canvas of width 0. Of the four, just the canvas onto an existing file ends with the
    // source current; the others leave the picture that was current before.
    const CASE cases[] = {
        {"crop outside", [&] { directory->cropPicture(src, BBOX(100, 100, 120, 120), "out.tsy"); }, "out.tsy",
         false},
        {"crop onto a file", [&] { directory->cropPicture(src, BBOX(0, 0, 4, 4), "taken.tsy"); }, "taken.tsy",
         false},
        {"canvas of no width", [&] { directory->resizeCanvas(src, 0, 10, &origin, "none.tsy"); }, "none.tsy",
         false},
        {"canvas onto a file", [&] { directory->resizeCanvas(src, 10, 10, &origin, "taken.tsy"); }, "taken.tsy",
         true},
    };
    int other = 0;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> before = fileBytes(c.file);
        // An address to compare and nothing more: it points at an int, so it may be stored and
        // handed back but must not be followed as a picture.
        STORE_PICTURE *elsewhere = reinterpret_cast<STORE_PICTURE *>(&other);
        session->current = elsewhere;
        c.write();
        EXPECT_NE(takeError(), 0);
        EXPECT_EQ(cachedAt(c.file), nullptr);
        // The missing files stay missing and taken.tsy keeps its four bytes.
        EXPECT_EQ(fileBytes(c.file), before);
        EXPECT_EQ(session->current, c.sourceCurrentAfter ? static_cast<STORE_PICTURE *>(src) : elsewhere);
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }
    // The address belongs to a local variable that ends with this test, so it is taken out of the
    // session before TearDown.
    session->current = nullptr;
}

} // namespace

namespace {

// The conversions a picture can be put through, each writing `file`.
struct CONVERSION {
    const char *name;
    // False for the crop alone, whose result is an ordinary picture with factor 0.
    bool marksCopy;  // the new picture of an offline copy is one too
    // Hides the arguments that differ between the conversions behind one signature, so a test can
    // run them in a loop with a directory, a source and a file name.
    std::function<void(PICTURE_DIRECTORY *, PICTURE *, const char *)> run;
};

// The numbers suit both sources used, the 36 by 20 picture and its 18 by 10 offline copy. The crop
// box, for one, takes columns 1 to 6 and rows 1 to 4, which lie inside either.
const CONVERSION kConversions[] = {
    {"rotate", true, [](PICTURE_DIRECTORY *d, PICTURE *p, const char *f) { d->rotatePicture(p, 90, f); }},
    {"resize", true, [](PICTURE_DIRECTORY *d, PICTURE *p, const char *f) { d->resizePicture(p, 8, 6, 0.0f, f); }},
    {"crop", false, [](PICTURE_DIRECTORY *d, PICTURE *p, const char *f) { d->cropPicture(p, BBOX(1, 1, 6, 4), f); }},
    {"canvas", true,
     [](PICTURE_DIRECTORY *d, PICTURE *p, const char *f) {
         LONG_POINT offset(-2, -3);
         d->resizeCanvas(p, 30, 20, &offset, f);
     }},
};

// Declared here because a test below uses it ahead of its definition; both stand in the same
// unnamed namespace.
int32_t convertedLensCount(PICTURE *picture);

int32_t opLayerCount(OP_LAYER_LIST *list)
{
    // Gives -1 for a list that is not there, so that it cannot be mistaken for an empty one.
    return list != nullptr ? list->viewCount() : -1;
}

TEST_F(PictureConvert, OfflineCopyHeaderKeepsTheNameAndRefusesBadFactors)
{
    // Makes src a picture that has a copy, with factor 3, which is not the same as being one:
    // isOfflineCopy stays false until markOfflineCopy is called.
    src->setOfflineLink("src.offline.tsy", 3);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    unsigned char before[PICTURE_HEADER_BLOCK_BYTES] = {};
    src->readHeaderBlock(before);
    Boolean has = FALSE;
    int32_t factor = 0;
    src->hasOfflineCopy(&has);
    src->viewHeaderMode(&factor);
    EXPECT_TRUE(has);
    EXPECT_EQ(factor, 3);
    EXPECT_FALSE(src->isOfflineCopy());

    // The factor is kept in a single header byte, and zero is no use as a divisor: 1 to 255 is the
    // range these three values lie just outside or below.
    for (const int32_t bad : {0, -1, 256}) {
        SCOPED_TRACE(bad);
        src->markOfflineCopy(bad, src);
        EXPECT_NE(takeError(), 0);
        unsigned char now[PICTURE_HEADER_BLOCK_BYTES] = {};
        src->readHeaderBlock(now);
        // A refused factor must not touch the block, the link set above included.
        EXPECT_EQ(std::memcmp(now, before, sizeof now), 0);
    }
    src->markOfflineCopy(255, src);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    unsigned char after[PICTURE_HEADER_BLOCK_BYTES] = {};
    src->readHeaderBlock(after);
    // The factor 255, the largest accepted, shows up in the third byte. The name starts right
    // after these four bytes.
    const unsigned char head[4] = {0, 0, 255, 1};
    EXPECT_EQ(std::memcmp(after, head, 4), 0);
    EXPECT_EQ(std::memcmp(after + 4, before + 4, PICTURE_HEADER_BLOCK_BYTES - 4), 0) << "name bytes kept";
    EXPECT_STREQ(reinterpret_cast<const char *>(after + 4), "src.offline.tsy");
    src->hasOfflineCopy(&has);
    src->viewHeaderMode(&factor);
    // Once marked as a copy, the picture no longer counts as having one, although the name is
    // still in the block. The name bytes alone therefore do not tell which of the two it is.
    EXPECT_FALSE(has);
    EXPECT_EQ(factor, 255);
    EXPECT_TRUE(src->isOfflineCopy());
}

// An offline copy's conversions keep its op layers in an earlier list and
// its recorded operations, edit in a fresh empty layer, and (but for a
// crop) are offline copies with the same factor.
TEST_F(PictureConvert, ConversionsOfAnOfflineCopyCarryItsOperations)
{
    src->close(TRUE);
    PICTURE *copy = nullptr;
    directory->createPictureFrom(src, 2, "src.offline.tsy", &copy);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    // The copy comes back closed; it has to be open before an operation can be added to its
    // history.
    copy->open(TRUE, FALSE);
    PERS_LINKED_LIST *ops = nullptr;
    copy->viewOpHistoryList(&ops);
    ASSERT_NE(ops, nullptr);
    // One recorded operation, so that a history carried over, with a count of 1, can be told from
    // a fresh, empty one. The object is handed to the list and not deleted here.
    ops->addAtEnd(new TEST_OP(TEST_OP::newArgs()));
    copy->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    for (const CONVERSION &c : kConversions) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".tsy";
        session->current = copy;
        c.run(directory.get(), copy, file.c_str());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        PICTURE *made = cachedAt(file.c_str());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(session->current, static_cast<STORE_PICTURE *>(made));
        EXPECT_EQ(bool(made->isOfflineCopy()), c.marksCopy);
        int32_t factor = 0;
        made->viewHeaderMode(&factor);
        // The factor of the copy itself, 2, is passed on unchanged even when the conversion alters
        // the size. The crop has 0.
        EXPECT_EQ(factor, c.marksCopy ? 2 : 0);

        LIST_OF_OP_LAYER_LIST *lists = nullptr;
        made->viewListOfOpLayerLists(&lists);
        ASSERT_NE(lists, nullptr);
        // Two lists in a fixed order: the one brought from the source at 0 and the new one for
        // further edits at 1.
        ASSERT_EQ(lists->viewCount(), 2);
        OP_LAYER_LIST *kept = nullptr, *fresh = nullptr;
        lists->viewAt(0, &kept);
        lists->viewAt(1, &fresh);
        EXPECT_EQ(opLayerCount(kept), 1);
        ASSERT_EQ(opLayerCount(fresh), 1);
        OP_LAYER *current = nullptr, *base = nullptr;
        PICTURE_ROOT *root = nullptr;
        made->viewPictureRoot(&root);
        root->viewCurrOpLayer(&current);
        fresh->viewAt(0, &base);
        // The layer being edited must be the one in the new list; otherwise new graphics would go
        // in with those carried over.
        EXPECT_EQ(current, base);
        GRAPHIC_LIST *graphics = nullptr;
        current->viewGraphicList(&graphics);
        // A layer without a graphic list counts as empty too.
        EXPECT_EQ(graphics != nullptr ? graphics->viewCount() : 0, 0);
        PERS_LINKED_LIST *madeOps = nullptr;
        made->viewOpHistoryList(&madeOps);
        ASSERT_NE(madeOps, nullptr);
        EXPECT_EQ(madeOps->viewCount(), 1);
        EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    }
    LIST_OF_OP_LAYER_LIST *own = nullptr;
    copy->viewListOfOpLayerLists(&own);
    // The copy has been converted four times by now and must not have gained a list or an
    // operation from it.
    EXPECT_EQ(own->viewCount(), 1) << "the source keeps its lists";
    EXPECT_EQ(ops->viewCount(), 1);
    copy->close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// A conversion never writes over a picture that is open: the source's own
// file or another open picture's.
TEST_F(PictureConvert, ConversionsRefuseATargetThatIsOpen)
{
    SIMPLE_RASTER store(nullptr);
    store.createDefault(4, 4, OTYPE_RGBA, 32, 32);
    PICTURE *other = nullptr;
    directory->createPicture("other.tsy", &store, &other, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The refusals below rest on this picture being open, so the test stops here if it is not.
    ASSERT_TRUE(other->isAcquired());
    for (const char *target : {"src.tsy", "other.tsy"}) {
        for (const CONVERSION &c : kConversions) {
            SCOPED_TRACE(std::string(c.name) + " onto " + target);
            const std::vector<unsigned char> before = fileBytes(target);
            // Noted before the attempt, because a conversion that works replaces the cached entry
            // for its path. Here the very same object has to be found again.
            PICTURE *cached = cachedAt(target);
            session->current = src;
            c.run(directory.get(), src, target);
            // The same code for the source's own file and for another picture's: what counts is
            // that the target is open.
            EXPECT_EQ(takeError(), ERR_PICTURE_OPEN_ELSEWHERE);
            EXPECT_EQ(fileBytes(target), before);
            EXPECT_EQ(cachedAt(target), cached) << "the open picture stays cached";
            EXPECT_TRUE(cached->isAcquired());
            EXPECT_EQ(session->current, static_cast<STORE_PICTURE *>(src));
            EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
            // The list is not cleared between rounds, so it also shows that none of the earlier
            // ones opened a window.
            EXPECT_TRUE(session->shown.empty()) << "no window on a refused conversion";
        }
    }
}

// Each conversion shows the picture it made in an editor window of its own,
// once; the colour mode's window comes once the lenses are laid on again.
TEST_F(PictureConvert, EachConversionShowsItsPictureInAWindowOfItsOwn)
{
    // The rectangle goes to the region and the region to the lens; none of them is deleted here.
    REGION *region = new REGION(new RECTANGLE(LONG_POINT(2, 3), LONG_POINT(12, 9), RECTANGLE::newArgs()),
                                REGION::newArgs());
    LENS *lens = nullptr;
    src->addLens(region, &lens);
    src->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    int i = 0;
    for (const CONVERSION &c : kConversions) {
        SCOPED_TRACE(c.name);
        // A new number for each conversion, so no target is a file or an open picture from an
        // earlier round.
        const std::string file = "shown" + std::to_string(i++) + ".tsy";
        session->current = src;
        // Cleared so that the comparison below covers this conversion alone: one entry, and that
        // the picture just made.
        session->shown.clear();
        c.run(directory.get(), src, file.c_str());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(session->shown, (std::vector<STORE_PICTURE *>{cachedAt(file.c_str())}));
    }
    session->current = src;
    session->shown.clear();
    // Keeps -1 if no window is opened at all, which then fails against the expected 1.
    int32_t lensesWhenShown = -1;
    session->onShow = [&](STORE_PICTURE *picture) {
        // Counted while the window is being opened. A count taken after convertColorMode returns
        // could not show whether the lens was there in time.
        lensesWhenShown = convertedLensCount(dynamic_cast<PICTURE *>(picture));
    };
    TY_PATH grey = pathOf("shown-grey.tsy");
    src->convertColorMode(&grey, OTYPE_GRAYA);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(session->shown, (std::vector<STORE_PICTURE *>{cachedAt("shown-grey.tsy")}));
    EXPECT_EQ(lensesWhenShown, 1);
}

} // namespace

namespace {

int32_t convertedLensCount(PICTURE *picture)
{
    // Stays null for a picture without a lens list, and -1 is then returned, as opLayerCount does.
    LENS_LIST *lenses = nullptr;
    picture->_viewLensList(&lenses);
    return lenses != nullptr ? lenses->viewCount() : -1;
}

// Another pixel type: the base pixels converted, the lenses laid on again,
// the new picture current and made.
TEST_F(PictureConvert, ColourModeMakesAGreyPictureWithTheSameLenses)
{
    REGION *region = new REGION(new RECTANGLE(LONG_POINT(2, 3), LONG_POINT(12, 9), RECTANGLE::newArgs()),
                                REGION::newArgs());
    LENS *lens = nullptr;
    src->addLens(region, &lens);
    src->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Taken after the lens was added, so the final check asks for a return to this count and does
    // not demand zero.
    const uint32_t tmpBefore = session->viewScratchManager()->viewTmpStoreCount();
    session->current = src;
    TY_PATH grey = pathOf("grey.tsy");
    src->convertColorMode(&grey, OTYPE_GRAYA);
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    PICTURE *made = cachedAt("grey.tsy");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(session->current, static_cast<STORE_PICTURE *>(made));
    EXPECT_TRUE(made->isCreated());
    int32_t w = 0, h = 0;
    made->viewRefSize(&w, &h);
    EXPECT_EQ(w, int32_t(W));
    EXPECT_EQ(h, int32_t(H));
    PIX_STORE *store = nullptr;
    made->viewCurrPixStore(&store);
    ASSERT_NE(store, nullptr);
    // Starts at 0 and is filled in by the call below. The base store is asked, since the base
    // pixels are what the conversion turns into grey.
    Otype type = 0;
    store->viewPixelType(&type);
    EXPECT_EQ(type, OTYPE_GRAYA);
    EXPECT_EQ(convertedLensCount(made), 1);
    // The lens is laid on the new picture in addition and not moved: the source must still have
    // its own.
    EXPECT_EQ(convertedLensCount(src), 1);
    EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), tmpBefore);
    // The new picture's history starts after its making: nothing to undo.
    SM_FILE *made_store = made->viewStore();
    ASSERT_NE(made_store, nullptr);
    // If the steps of the making were in the history, an undo could take the new picture back to a
    // state before its lens was on.
    EXPECT_FALSE(made_store->canUndo());
    EXPECT_FALSE(made_store->canRedo());
}

TEST_F(PictureConvert, ColourModeRefusesAMaskPictureAndAnOpenTarget)
{
    session->current = src;
    TY_PATH mask = pathOf("mask.tsy");
    src->convertColorMode(&mask, OTYPE_MASK);
    // Refused for the pixel type itself: the path is unused, so nothing else stands in the way.
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(cachedAt("mask.tsy"), nullptr);
    // Onto the source's own file, which is open.
    TY_PATH own = pathOf("src.tsy");
    const std::vector<unsigned char> before = fileBytes("src.tsy");
    src->convertColorMode(&own, OTYPE_GRAYA);
    // Any error is accepted here; what matters is that the source stays current and its file keeps
    // its bytes.
    EXPECT_NE(takeError(), 0);
    EXPECT_EQ(session->current, static_cast<STORE_PICTURE *>(src));
    EXPECT_EQ(fileBytes("src.tsy"), before);
}

} // namespace
