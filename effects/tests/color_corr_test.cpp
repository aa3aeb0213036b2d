// Colour correction: a new operation's three lines, the line modes, pixels
// through inactive and bent lines, the histogram of the latest application,
// each effect's own curves, copies, stored and damaged records.
#include "effects/color_corr_op.h"

#include <array>
#include <cstring>

#include "effects/tests/point_fixtures.h"
#include "foundation/byte_fields.h"
#include "geometry/float_point_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/graph_line.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace color_corr_offsets {

namespace {

class ColorCorr : public PointEffectTest {};

// The lines of a list in order.
std::vector<GRAPH_LINE *> ccLinesOf(GRAPH_LINE_LIST *list)
{
    std::vector<GRAPH_LINE *> lines;
    if (list == nullptr)
        return lines;
    GRAPH_LINE *line = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&line, &found); found && line != nullptr; list->viewNext(&line, &found))
        lines.push_back(line);
    return lines;
}

// Every knot of a line moved to the graph box's top: the line gives 0
// everywhere.
void ccFlatten(GRAPH_LINE *line)
{
    FLOAT_POINT_ARRAY *knots = line->viewKnots();
    ASSERT_NE(knots, nullptr);
    for (int32_t i = 0; i < knots->viewMemberCount(); ++i) {
        FLOAT_POINT p = knots->viewPoint(i);
        p.y = float(line->viewGraphBox().top);
        knots->setPoint(i, p);
    }
}

// An opaque ramp: red x, green 255 - x, blue (x * 7) % 256 along 256
// columns, two rows.
BYTES ccRamp(int32_t x, int32_t) { return BYTES{255, uint8_t(x), uint8_t(255 - x), uint8_t((x * 7) % 256)}; }

} // namespace

TEST_F(ColorCorr, NewOperationHoldsThreeActiveRgbLines)
{
    COLOR_CORR_OP op;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(op.viewType(), 45);
    EXPECT_EQ(op.viewKind(), 17);
    EXPECT_EQ(op.viewBodyBytes(), 204);
    EXPECT_EQ(op.viewAllRefCount(), 5);
    COLOR_CORR_EFFECT *fx = op.viewOwnEffect();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->viewType(), 44);
    EXPECT_EQ(fx->viewColorModel(), 901);
    EXPECT_EQ(fx->viewLineMode(), 200);
    const BBOX box = fx->viewGraphBox();
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 128);
    EXPECT_EQ(box.bottom, 128);
    const auto lines = ccLinesOf(fx->viewRGBLines());
    ASSERT_EQ(lines.size(), 3u);
    // Blue, green, red (R + 256 G + 65536 B).
    EXPECT_EQ(lines[0]->viewColour(), 0xFF0000u);
    EXPECT_EQ(lines[1]->viewColour(), 0x00FF00u);
    EXPECT_EQ(lines[2]->viewColour(), 0x0000FFu);
    for (GRAPH_LINE *line : lines) {
        EXPECT_TRUE(line->isActive());
        EXPECT_EQ(line->viewKnots()->viewMemberCount(), 7);
    }
    EXPECT_EQ(fx->viewMasterLines(), nullptr);
    EXPECT_EQ(fx->viewCurrentLines(), fx->viewRGBLines());
    EXPECT_EQ(fx->viewCurrentLine(), lines[2]);
}

// Which lines each mode activates, the master list made on first need, and
// the two refusals: another colour model (-15500, nothing changed) and a
// mode outside 200 to 204 (-15501).
TEST_F(ColorCorr, LineModesAndRefusals)
{
    COLOR_CORR_EFFECT fx(COLOR_CORR_EFFECT::newArgs());
    EXPECT_EQ(fx.viewColorModel(), 0);
    EXPECT_EQ(fx.viewLineMode(), 0);
    fx.setColorModel(902);
    EXPECT_EQ(errorCode[errorLevel], -15500);
    EXPECT_STREQ(errorMessage[errorLevel], "No Implementation for the color model.");
    resetErrorState();
    EXPECT_EQ(fx.viewColorModel(), 0);
    EXPECT_EQ(fx.viewLineMode(), 0);
    EXPECT_EQ(fx.viewRGBLines(), nullptr);

    fx.setColorModel(901);
    ASSERT_FALSE(errorPending());
    const struct {
        int16_t mode;
        std::vector<bool> active;
        bool master;
    } modes[] = {
        {200, {true, true, true}, false}, {201, {false, false, true}, false}, {202, {false, true, false}, false},
        {203, {true, false, false}, false}, {204, {true}, true},
    };
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        fx._setLineMode(m.mode);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(fx.viewLineMode(), m.mode);
        GRAPH_LINE_LIST *list = m.master ? fx.viewMasterLines() : fx.viewRGBLines();
        EXPECT_EQ(fx.viewCurrentLines(), list);
        const auto lines = ccLinesOf(list);
        ASSERT_EQ(lines.size(), m.active.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i]->isActive() != FALSE, m.active[i]) << "line " << i;
        EXPECT_EQ(fx.viewCurrentLine(), lines.back());
    }
    // Going back to RGB reuses the list made first.
    GRAPH_LINE_LIST *rgb = fx.viewRGBLines();
    fx._setLineMode(200);
    EXPECT_EQ(fx.viewRGBLines(), rgb);
    for (int16_t bad : {199, 205}) {
        fx._setLineMode(bad);
        EXPECT_EQ(errorCode[errorLevel], -15501);
        EXPECT_STREQ(errorMessage[errorLevel], "Invalid Line Mode");
        resetErrorState();
    }

    // A new effect has no model: binding it fails.
    COLOR_CORR_EFFECT bare(COLOR_CORR_EFFECT::newArgs());
    MEMORY_TEST_STORE *store = paintedStore(4, 4, OTYPE_RGBA, 4, 4, ccRamp);
    bare.initEffect(store, OTYPE_RGBA);
    EXPECT_EQ(errorCode[errorLevel], -15500);
    resetErrorState();
}

// Inactive lines give every level back; mode 202 with the green line
// flattened changes only green; the master line acts on all three.
TEST_F(ColorCorr, PixelsThroughTheLines)
{
    const int32_t w = 256, h = 2;
    const BBOX whole(0, 0, w - 1, h - 1);
    auto expectMapped = [&](COLOR_CORR_EFFECT &fx, std::array<bool, 3> zeroed) {
        MEMORY_TEST_STORE *store = paintedStore(w, h, OTYPE_RGBA, 64, 2, ccRamp);
        store->effect(whole, &fx, 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const BYTES got = storeBytes(store, w, h);
        for (int32_t x = 0; x < w; ++x) {
            BYTES want = ccRamp(x, 0);
            for (int32_t k = 1; k <= 3; ++k)
                if (zeroed[size_t(k - 1)])
                    want[size_t(k)] = 0;
            EXPECT_EQ(BYTES(got.begin() + x * 4, got.begin() + x * 4 + 4), want) << "x " << x;
        }
    };
    {
        SCOPED_TRACE("every line inactive but the blue one, flattened");
        COLOR_CORR_EFFECT fx(COLOR_CORR_EFFECT::newArgs());
        fx.setColorModel(901);
        fx._setLineMode(203);
        ccFlatten(ccLinesOf(fx.viewRGBLines())[0]);
        expectMapped(fx, {false, false, true});
    }
    {
        SCOPED_TRACE("mode 202");
        COLOR_CORR_EFFECT fx(COLOR_CORR_EFFECT::newArgs());
        fx.setColorModel(901);
        for (GRAPH_LINE *line : ccLinesOf(fx.viewRGBLines()))
            ccFlatten(line);
        fx._setLineMode(202);
        expectMapped(fx, {false, true, false});
    }
    {
        SCOPED_TRACE("mode 204");
        COLOR_CORR_EFFECT fx(COLOR_CORR_EFFECT::newArgs());
        fx.setColorModel(901);
        fx._setLineMode(204);
        ccFlatten(ccLinesOf(fx.viewMasterLines())[0]);
        expectMapped(fx, {true, true, true});
    }
}

// A colour correction nobody has changed leaves every pixel as it was, in
// each line mode, and so does its copy through a stored record.
TEST_F(ColorCorr, AnUntouchedCorrectionChangesNothing)
{
    const int32_t w = 256, h = 2;
    const BBOX whole(0, 0, w - 1, h - 1);
    for (int16_t mode : {COLOR_CORR_ALL_LINES, COLOR_CORR_THIRD_LINE, COLOR_CORR_SECOND_LINE, COLOR_CORR_FIRST_LINE,
                         COLOR_CORR_MASTER_LINE}) {
        SCOPED_TRACE(mode);
        MEM_PERS_FILE file;
        auto *op = new COLOR_CORR_OP();
        op->viewOwnEffect()->_setLineMode(mode);
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        MEMORY_TEST_STORE *store = paintedStore(w, h, OTYPE_RGBA, 64, 2, ccRamp);
        store->effect(whole, op->viewOwnEffect(), 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(storeBytes(store, w, h), storeBytes(paintedStore(w, h, OTYPE_RGBA, 64, 2, ccRamp), w, h));
        file.unloadObjects();
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<COLOR_CORR_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        MEMORY_TEST_STORE *again = paintedStore(w, h, OTYPE_RGBA, 64, 2, ccRamp);
        again->effect(whole, back->viewOwnEffect(), 255);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(storeBytes(again, w, h), storeBytes(paintedStore(w, h, OTYPE_RGBA, 64, 2, ccRamp), w, h));
        file.unloadObjects();
    }
}

// The histogram holds the pixels of the latest application: applying the
// same effect to the same pixels again leaves it (and the record) as it
// was, where counting on would double it.
TEST_F(ColorCorr, ReplayLeavesTheHistogramAsItWas)
{
    COLOR_CORR_EFFECT fx(COLOR_CORR_EFFECT::newArgs());
    fx.setColorModel(901);
    const BBOX box(0, 10, 99, 1);
    MEMORY_TEST_STORE *store = paintedStore(256, 2, OTYPE_RGBA, 64, 2, ccRamp);
    store->effect(box, &fx, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const HISTOGRAM_ARRAY once = fx.viewHistogram();
    int32_t counted = 0;
    for (int32_t v = 0; v < 256; ++v)
        counted += once.viewTable(0).viewCount(v);
    EXPECT_EQ(counted, 90 * 2);
    EXPECT_EQ(once.viewTable(0).viewCount(10), 2);
    std::vector<unsigned char> record(size_t(fx.viewBodyBytes()));
    std::memcpy(record.data(), fx.viewBody(), record.size());
    MEMORY_TEST_STORE *again = paintedStore(256, 2, OTYPE_RGBA, 64, 2, ccRamp);
    again->effect(box, &fx, 255);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(fx.viewHistogram() == once);
    EXPECT_EQ(std::memcmp(record.data(), fx.viewBody(), record.size()), 0);
}

// Each effect maps with its own lines, whatever another effect bound
// since (green flattened in one, the master line as created in the
// other).
TEST_F(ColorCorr, EachEffectKeepsItsOwnCurves)
{
    COLOR_CORR_EFFECT green(COLOR_CORR_EFFECT::newArgs());
    green.setColorModel(901);
    ccFlatten(ccLinesOf(green.viewRGBLines())[1]);
    COLOR_CORR_EFFECT master(COLOR_CORR_EFFECT::newArgs());
    master.setColorModel(901);
    master._setLineMode(204);
    MEMORY_TEST_STORE *store = paintedStore(8, 2, OTYPE_RGBA, 8, 2, ccRamp);
    green.initEffect(store, OTYPE_RGBA);
    master.initEffect(store, OTYPE_RGBA);
    ASSERT_FALSE(errorPending());
    // Lines as created change nothing: every level maps to itself.
    for (int32_t k = 0; k < 3; ++k) {
        const uint8_t *t = master.viewTables().level[k];
        for (int32_t v = 0; v < 256; ++v)
            ASSERT_EQ(t[v], v) << k << " at " << v;
    }
    EXPECT_EQ(green.viewTables().level[1][200], 0);
    EXPECT_EQ(green.viewTables().level[0][200], 200);
    green.endEffect();
    master.endEffect();
}

// Copies carry the current list and the settings; a copy into an effect
// that holds a list replaces it; equivalence ignores the curves.
TEST_F(ColorCorr, CopiesAndEquivalence)
{
    COLOR_CORR_EFFECT fx(COLOR_CORR_EFFECT::newArgs());
    fx.setColorModel(901);
    fx._setLineMode(204);
    EFFECT *dup = nullptr;
    fx.duplicate(&dup);
    ASSERT_FALSE(errorPending());
    auto *copy = dynamic_cast<COLOR_CORR_EFFECT *>(dup);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->viewLineMode(), 204);
    EXPECT_EQ(copy->viewColorModel(), 901);
    EXPECT_EQ(copy->viewRGBLines(), nullptr);
    ASSERT_NE(copy->viewMasterLines(), nullptr);
    EXPECT_NE(copy->viewMasterLines(), fx.viewMasterLines());
    EXPECT_EQ(ccLinesOf(copy->viewMasterLines()).size(), 1u);
    EXPECT_TRUE(fx.isEquivalent(copy));

    COLOR_CORR_EFFECT other(COLOR_CORR_EFFECT::newArgs());
    other.setColorModel(901);
    other._setLineMode(204);
    EXPECT_TRUE(fx.isEquivalent(&other));
    ccFlatten(ccLinesOf(other.viewMasterLines())[0]);
    EXPECT_TRUE(fx.isEquivalent(&other));
    fx._copyTo(&other);
    EXPECT_NE(other.viewMasterLines(), fx.viewMasterLines());
    EXPECT_EQ(ccLinesOf(other.viewMasterLines()).size(), 1u);
    other._setLineMode(200);
    EXPECT_FALSE(fx.isEquivalent(&other));
    delete copy;
}

TEST_F(ColorCorr, StoredRecords)
{
    {
        MEM_PERS_FILE file;
        auto *op = new COLOR_CORR_OP();
        op->viewOwnEffect()->_setLineMode(202);
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        const auto &fx = file.entities[file.entities[id].refs[4]];
        EXPECT_EQ(fx.classNumber, COLOR_CORR_EFFECT_TYPE);
        ASSERT_EQ(fx.data.size(), 4144u);
        ASSERT_EQ(fx.refs.size(), 2u);
        EXPECT_EQ(getInt32(fx.data.data(), CC_GRAPH_BOX + 8 - 4), 128);
        EXPECT_EQ(getInt16(fx.data.data(), CC_COLOR_MODEL - 4), 901);
        EXPECT_EQ(getInt16(fx.data.data(), CC_LINE_MODE - 4), 202);
        EXPECT_EQ(fx.refs[1], 0);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<COLOR_CORR_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        COLOR_CORR_EFFECT *e = back->viewOwnEffect();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->viewLineMode(), 202);
        const auto lines = ccLinesOf(e->viewRGBLines());
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_FALSE(lines[0]->isActive());
        EXPECT_TRUE(lines[1]->isActive());
        EXPECT_EQ(e->viewCurrentLine(), lines[0]);
        // Stored again, the record is the same byte for byte.
        const std::vector<unsigned char> first = fx.data;
        MEM_PERS_FILE again;
        auto *copy = new COLOR_CORR_OP();
        back->copyTo(copy);
        copy->storeTree(&again);
        const int32_t copy_id = copy->viewObjectId();
        again.unloadObjects();
        EXPECT_EQ(again.entities[again.entities[copy_id].refs[4]].data, first);
        file.unloadObjects();
    }
    const struct {
        const char *name;
        int32_t offset; // stored data offset (body offset - 4); -1: slot 1
        uint32_t value;
        bool word; // a 32-bit field, else 16
        int32_t code;
    } damaged[] = {
        {"line mode 199", CC_LINE_MODE - 4, 199, false, -15501},
        {"line mode 205", CC_LINE_MODE - 4, 205, false, -15501},
        {"negative count", CC_HISTOGRAM + 8 + 40 - 4, 0xFFFFFFFFu, true, ERR_DAMAGED_OBJECT},
        {"a line where the list belongs", -1, 0, false, ERR_DAMAGED_OBJECT},
    };
    for (const auto &c : damaged) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new COLOR_CORR_OP();
        op->storeTree(&file);
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        auto &fx = file.entities[file.entities[id].refs[4]];
        if (c.offset >= 0) {
            if (c.word)
                putU32(fx.data.data(), size_t(c.offset), c.value);
            else
                putU16(fx.data.data(), size_t(c.offset), uint16_t(c.value));
        } else {
            for (const auto &[entity, e] : file.entities)
                if (e.classNumber == GRAPH_LINE_TYPE)
                    fx.refs[0] = entity;
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        EXPECT_EQ(errorCode[errorLevel], c.code);
        EXPECT_EQ(loaded, nullptr);
        resetErrorState();
        file.unloadObjects();
    }
}

}  // namespace color_corr_offsets
