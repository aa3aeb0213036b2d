// The bit-mask map's record: boxes, row layout, building through
// interpreters, condensing, copies, the stored form, older layouts and
// damaged records.
#include <gtest/gtest.h>

#include "foundation/byte_fields.h"
#include "foundation/pers_object_table.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "masks/tests/pix_map_fixtures.h"
#include "foundation/op_raster_mgr.h"

namespace {

class MaskRecord : public MaskTest {};

TEST_F(MaskRecord, NewMapsAreEmptyWithTheEmptyBoxOneBeyond)
{
    auto map = newMap();
    BBOX box;
    map->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 0, 0));
    LONG_POINT centre(5, 5);
    map->viewCentroid(centre);
    EXPECT_EQ(centre.x, 0);
    EXPECT_EQ(centre.y, 0);
    EXPECT_EQ(map->viewType(), SHAPE_CODE_PIX_MAP);
    EXPECT_EQ(map->viewPersType(), PIX_MAP_TYPE);
    EXPECT_TRUE(map->isClosed());
    addPixels(*map, {{3, 4}, {9, 6}});
    // The float box truncates to the integer one at every magnitude.
    for (int32_t shift : {0, 9, 1000, 1 << 22}) {
        auto far = mapOf({{shift, shift}, {shift + 9, shift + 6}});
        FLOAT_BBOX fbox;
        far->viewBBox(fbox);
        BBOX whole;
        far->viewBBox(whole);
        EXPECT_EQ(int64_t(fbox.right), int64_t(whole.right)) << shift;
        EXPECT_EQ(int64_t(fbox.bottom), int64_t(whole.bottom)) << shift;
        EXPECT_GE(fbox.right, float(whole.right)) << shift;
    }
    map->viewCentroid(centre);
    EXPECT_EQ(centre.x, 6);
    EXPECT_EQ(centre.y, 5);
}

TEST_F(MaskRecord, AddLaysRowsOutAroundTheBoxAndRemoveShrinksIt)
{
    auto map = newMap();
    const PIXELS first = {{10, 20}, {11, 20}, {12, 20}, {40, 22}};
    addPixels(*map, first);
    ASSERT_NO_MAP_ERROR();
    // One clear column each side, none above or below.
    EXPECT_EQ(map->viewRowBBox(), BBOX(20, 9, 9 + 64 - 1, 22));
    EXPECT_EQ(map->viewWordsPerRow(), 2);
    EXPECT_EQ(map->viewRowCount(), 3);
    EXPECT_EQ(pixelsOf(*map), first);

    // A second add left of and below the rows grows them by whole words.
    addPixels(*map, {{-30, 25}});
    EXPECT_EQ(map->viewRowBBox(), BBOX(20, 9 - 64, 9 + 63, 25));
    PIXELS both = first;
    both.insert({-30, 25});
    EXPECT_EQ(pixelsOf(*map), both);
    BBOX box;
    map->viewBBox(box);
    EXPECT_EQ(box, BBOX(20, -30, 41, 26));

    removePixels(*map, {{-30, 25}, {40, 22}});
    ASSERT_NO_MAP_ERROR();
    map->viewBBox(box);
    EXPECT_EQ(box, BBOX(20, 10, 13, 21));
    EXPECT_EQ(pixelsOf(*map), PIXELS({{10, 20}, {11, 20}, {12, 20}}));
}

TEST_F(MaskRecord, BrushRowsSetOnlyTheirCoveredPixels)
{
    auto map = newMap();
    const PIXELS run = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    SET_INTERP brush(run, 801);
    auto shape = shapeOver(run);
    map->add(&brush, shape.get());
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(pixelsOf(*map), PIXELS({{0, 0}, {2, 0}, {4, 0}}));
    EXPECT_EQ(brush.ends, 1);
    // An empty estimate changes nothing.
    TEST_SHAPE nothing;
    nothing.setBox(FLOAT_BBOX(5, 5, 4, 4));
    SET_INTERP none({});
    BBOX affected(1, 1, 1, 1);
    map->add(&none, &nothing, affected);
    EXPECT_TRUE(affected.isEmpty());
    EXPECT_EQ(pixelsOf(*map).size(), 3u);
}

TEST_F(MaskRecord, CondenseStoresTheBitsTightlyFromBitOne)
{
    const struct {
        const char *name;
        int32_t left;   // column of the leftmost bit
        int32_t width;  // of the box of set bits
        int32_t words;
    } cases[] = {
        {"box on bit 1, whole words", 1, 31, 2},
        {"box elsewhere, bit by bit", 17, 30, 1},
        {"wide and shifted", 70, 95, 4},
    };
    for (const auto &c : cases) {
        auto map = newMap();
        // Rows wider than the bits: an add over a large box, then a remove.
        PIXELS wide = {{-40, 0}, {c.left + c.width + 50, 3}};
        const PIXELS keep = {{c.left, 1}, {c.left + c.width - 1, 2}, {c.left + 5, 1}};
        addPixels(*map, wide);
        addPixels(*map, keep);
        removePixels(*map, wide);
        map->condense();
        ASSERT_NO_MAP_ERROR();
        EXPECT_EQ(map->viewWordsPerRow(), c.words) << c.name;
        EXPECT_EQ(map->viewRowBBox().left, c.left - 1) << c.name;
        EXPECT_EQ(map->viewRowCount(), 2) << c.name;
        EXPECT_EQ(pixelsOf(*map), keep) << c.name;
    }
    // An empty map keeps its rows.
    auto map = mapOf({{2, 2}});
    removePixels(*map, {{2, 2}});
    map->condense();
    EXPECT_NE(map->viewBitRows(), nullptr);
}

TEST_F(MaskRecord, DuplicatesCopyTheBitsAndAreMadeOncePerPass)
{
    auto map = mapOf({{1, 1}, {5, 3}});
    GEOM_COMP *copy = nullptr;
    map->duplicate(&copy);
    ASSERT_NO_MAP_ERROR();
    std::unique_ptr<PIX_MAP> owned(static_cast<PIX_MAP *>(copy));
    EXPECT_EQ(pixelsOf(*owned), pixelsOf(*map));
    EXPECT_NE(owned->viewBitRows(), map->viewBitRows());
    addPixels(*owned, {{9, 9}});
    EXPECT_FALSE(map->isSet(9, 9));

    MEM_PERS_FILE file;
    OP_RASTER_MGR mgr(&file);
    PIX_MAP *stored = new PIX_MAP(&mgr);
    addPixels(*stored, {{2, 2}});
    stored->condense();
    stored->storeTree(&file);
    ASSERT_NO_MAP_ERROR();
    PERS_OBJECT::beginEntityTable(8);
    GEOM_COMP *a = nullptr, *b = nullptr;
    Boolean first = FALSE, second = TRUE;
    stored->duplicate(&a, nullptr, &first);
    stored->duplicate(&b, nullptr, &second);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_MAP_ERROR();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    delete a;
    file.unloadObjects();
}

class StoredMask : public MaskTest {
protected:
    MEM_PERS_FILE file;
    std::unique_ptr<OP_RASTER_MGR> mgr = std::make_unique<OP_RASTER_MGR>(&file);
    void TearDown() override
    {
        file.unloadObjects();
        MaskTest::TearDown();
    }
    int32_t storeMap(const PIXELS &p)
    {
        PIX_MAP *map = new PIX_MAP(mgr.get());
        addPixels(*map, p);
        map->condense();
        map->storeTree(&file);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        const int32_t id = map->viewObjectId();
        file.unloadObjects();
        return id;
    }
    PIX_MAP *load(int32_t id)
    {
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        return dynamic_cast<PIX_MAP *>(object);
    }
};

TEST_F(StoredMask, StoredMapsLoadWithTheirRowsAndBoxes)
{
    const PIXELS p = {{3, 7}, {4, 7}, {60, 9}, {-5, 8}};
    const int32_t id = storeMap(p);
    PIX_MAP *map = load(id);
    ASSERT_NO_MAP_ERROR();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->viewType(), SHAPE_CODE_PIX_MAP);
    EXPECT_EQ(pixelsOf(*map), p);
    EXPECT_EQ(map->viewRawBBox(), BBOX(7, -5, 60, 9));
    EXPECT_EQ(map->viewRowBBox().left, -6);
    EXPECT_EQ(map->viewWordsPerRow(), (66 + 33) / 32);
    // The stored body at its offsets.
    const MEM_PERS_FILE::ENTITY &e = file.entities[id];
    ASSERT_EQ(e.size, PIX_MAP_BODY_BYTES - 4);
    EXPECT_EQ(getInt32(e.data.data(), 64 - 4), 7);
    EXPECT_EQ(getInt32(e.data.data(), 68 - 4), -6);
    EXPECT_EQ(getInt32(e.data.data(), 80 - 4), 3);
    EXPECT_EQ(getInt32(e.data.data(), 92 - 4), -5);
    EXPECT_EQ(e.data[104 - 4], 1);
    ASSERT_EQ(e.refs.size(), 2u);
    EXPECT_NE(e.refs[1], 0);
}

// A file that keeps a raster manager of its own, as a picture does.
class MANAGED_MEM_FILE : public MEM_PERS_FILE {
public:
    OP_RASTER_MGR mgr{this};
    void viewOpRasterMgr(OP_RASTER_MGR **mgr_ptr) override { *mgr_ptr = &mgr; }
};

// A map built with no manager keeps its rows in a scratch store of the
// session (so does the magic wand's, or a mask once rotated); stored into a
// file that keeps a raster manager, its rows move into the file and read
// back whole, also after the map changes and is stored again.
TEST_F(MaskTest, AMapBuiltAwayFromAFileKeepsItsRowsInTheFile)
{
    MANAGED_MEM_FILE file;
    const PIXELS p = {{3, 7}, {4, 7}, {60, 9}, {-5, 8}};
    auto *map = new PIX_MAP(nullptr);
    addPixels(*map, p);
    map->condense();
    map->storeTree(&file);
    ASSERT_NO_MAP_ERROR();
    const int32_t id = map->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_MAP_ERROR();
    auto *loaded = dynamic_cast<PIX_MAP *>(object);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(pixelsOf(*loaded), p);
    // New rows of the loaded map made away from the file (a turn of the
    // mask) go into the file as well when it is stored again.
    loaded->rotate(1.5707963f, FLOAT_POINT(20.0f, 8.0f));
    ASSERT_NO_MAP_ERROR();
    const PIXELS flipped = pixelsOf(*loaded);
    loaded->storeTree(&file);
    ASSERT_NO_MAP_ERROR();
    file.unloadObjects();
    object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_MAP_ERROR();
    loaded = dynamic_cast<PIX_MAP *>(object);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(pixelsOf(*loaded), flipped);
    file.unloadObjects();
}

// Written when the map had only the shape's 64 bytes and one reference.
TEST_F(StoredMask, TheOlderSixtyFourByteLayoutLoadsWithoutRows)
{
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    putU16(table->viewBody(), 6 + 2 * size_t(PIX_MAP_TYPE - 1), 64);
    table->viewBody()[658 + PIX_MAP_TYPE - 1] = 1;
    file.storeObject(table);
    const int32_t table_id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);
    ASSERT_NE(file.viewLayoutTable(), nullptr);

    std::vector<unsigned char> data(60, 0);
    putFloat(data.data(), 0, 3.0f);  // the shape's box
    putFloat(data.data(), 24, 1.0f); // identity transform
    putFloat(data.data(), 40, 1.0f);
    putFloat(data.data(), 56, 1.0f);
    const int32_t id = file.putEntity(PIX_MAP_TYPE, data, {0});
    PIX_MAP *map = load(id);
    ASSERT_NO_MAP_ERROR();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isUpgraded());
    EXPECT_EQ(map->viewBitRows(), nullptr);
    BBOX box;
    map->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 0, 0));
    EXPECT_EQ(map->viewRowBBox(), BBOX());
    EXPECT_EQ(map->viewRowCount(), 0);
}

TEST_F(StoredMask, DamagedRecordsAreRefused)
{
    const int32_t id = storeMap({{3, 7}, {40, 8}});
    const MEM_PERS_FILE::ENTITY good = file.entities[id];
    PERSD_ARRAY *other = new PERSD_ARRAY(4, 2, PERSD_ARRAY::newArgs());
    file.storeObject(other);
    const int32_t other_id = other->viewObjectId();
    file.unloadObjects();
    const struct {
        const char *name;
        size_t offset;  // body offset
        int32_t value;
        const char *message;
    } cases[] = {
        {"row count", 80, 5, "row counts"},
        {"words per row", 84, 1, "row counts"},
        {"negative rows", 80, -1, "row counts"},
        {"row box right", 72, 9000, "row box"},
        {"row box bottom", 76, 3, "row box"},
        {"box outside the rows", 100, 900, "outside its rows"},
        {"row box at the 32-bit edge", 68, INT32_MAX - 10, "row box"},
    };
    for (const auto &c : cases) {
        file.entities[id] = good;
        putInt32(file.entities[id].data.data(), c.offset - 4, c.value);
        PIX_MAP *map = load(id);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.name;
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.message), std::string::npos)
            << c.name << ": " << errorMessage[errorLevel];
        EXPECT_EQ(map, nullptr) << c.name;
        resetErrorState();
        file.unloadObjects();
    }
    file.entities[id] = good;
    file.entities[id].refs[1] = other_id;
    EXPECT_EQ(load(id), nullptr);
    EXPECT_NE(std::string(errorMessage[errorLevel]).find("rows of another kind"), std::string::npos)
        << errorMessage[errorLevel];
    resetErrorState();
}

// Two files holding one map at two places: the in-between sits between
// their centres.
TEST_F(MaskRecord, InBetweensOfTwoStoredStatesAndFailuresKeepTheMap)
{
    std::string names[2];
    TY_PATH paths[2];
    const PIXELS p = {{10, 10}, {11, 10}, {10, 11}};
    int32_t ids[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        names[i] = systemTempFolder() + "mask-versions-" + std::to_string(currentProcessId()) + "-" + std::to_string(i) + ".pof";
        deleteFile(names[i].c_str());
        paths[i].setPathName(names[i].c_str());
        NUMBERED_PERS_FILE made(&paths[i]);
        made.create(0);
        OP_RASTER_MGR mgr(&made);
        PIX_MAP *map = new PIX_MAP(&mgr);
        addPixels(*map, p);
        map->condense();
        made.storeObject(map);
        made.setRoot(map);
        made.commit();
        // The second state is the map moved and written after a
        // checkpoint, so that it carries the later stamp.
        if (i == 1) {
            char saved[64] = {};
            Boolean done = FALSE;
            made.saveCheckpoint("earlier", saved, &done);
            map->moveBy(20, 8);
            made.writeObject(map);
            made.commit();
        }
        ASSERT_NO_MAP_ERROR();
        ids[i] = map->viewObjectId();
        made.release(FALSE);
        ASSERT_NO_MAP_ERROR();
    }
    ASSERT_EQ(ids[0], ids[1]) << "the same object in both versions";
    NUMBERED_PERS_FILE first(&paths[0]), second(&paths[1]);
    first.acquire(FALSE);
    second.acquire(FALSE);
    ASSERT_NO_MAP_ERROR();
    PERS_OBJECT *object = nullptr;
    first.viewObject(ids[0], &object);
    PIX_MAP *map = dynamic_cast<PIX_MAP *>(object);
    ASSERT_NE(map, nullptr);
    // Only an earlier first state gives an in-between: the same stamp on
    // both sides, or the later state first, answer FALSE and leave the map.
    const PIXELS before = pixelsOf(*map);
    EXPECT_FALSE(map->viewRecordedTransform(&first, &first, 0.5f)) << "equal stamps";
    EXPECT_EQ(pixelsOf(*map), before);
    EXPECT_FALSE(map->viewRecordedTransform(&second, &first, 0.5f)) << "later state first";
    EXPECT_EQ(pixelsOf(*map), before);
    ASSERT_NO_MAP_ERROR();
    EXPECT_TRUE(map->viewRecordedTransform(&first, &second, 0.5f));
    ASSERT_NO_MAP_ERROR();
    PIXELS half;
    for (const auto &[x, y] : p) half.insert({x + 10, y + 4});
    EXPECT_EQ(pixelsOf(*map), half);
    // Not a number, or a version without the rows' file: nothing changes.
    EXPECT_FALSE(map->viewRecordedTransform(&first, &second, NAN));
    EXPECT_EQ(pixelsOf(*map), half);
    ASSERT_NO_MAP_ERROR();
    // The rebuilt rows are the map's own, not yet stored: the map leaves
    // the file's loaded objects and takes them with it.
    first.removeLoaded(map);
    delete map;
    first.release(FALSE);
    second.release(FALSE);
    resetErrorState();
    for (const std::string &n : names) deleteFile(n.c_str());
}

} // namespace
