// A text shape's band drawn loop by loop, and the text shape between two
// stored versions of its file.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "pixels/tests/pixel_test_session.h"
#include "foundation/ty_path.h"
#include "geometry/point_array.h"
#include "geometry/shape_services.h"
#include "geometry/transform_object.h"
#include "geometry/tests/text_font_fixture.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "platform/display_surface.h"
#include "platform/tests/dejavu_fixture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/tests/square_outline.h"
#include "picture/tests/surface_drawer.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "text/atm_font_mgr.h"
#include "text/tests/freetype_reference.h"

namespace {

POLY_GC *bandTextShape(const char *chars, int32_t size, LONG_POINT start = LONG_POINT(20, 40))
{
    const TY_FONT font = dejaVuTestFont(size);
    TY_TEXT text(chars, &font, start, 0, 0, 0, 0, FALSE);
    GEOM_COMP *shape = nullptr;
    ATM_FONT_MGR manager;
    manager.createTextShape(&text, &shape, nullptr);
    return dynamic_cast<POLY_GC *>(shape);
}

// One band pass, resumed while incomplete: the points and the per-loop
// counts of every call, joined.
struct BAND_PASS {
    std::vector<std::pair<int32_t, int32_t>> points;
    std::vector<uint32_t> counts;
    int calls = 0;
};

BAND_PASS bandOf(POLY_GC &shape, int32_t array_size)
{
    BAND_PASS pass;
    POINT_ARRAY points(array_size, POINT_ARRAY::newArgs());
    shape.setRbandBBox(BBOX(-10000, -10000, 10000, 10000));
    shape.initForRubberBand(1.0f);
    Boolean complete = FALSE;
    while (!complete && pass.calls < 1000 && !errorPending()) {
        Boolean interconnected = FALSE;
        uint32_t loops = 0, *counts = nullptr;
        points.empty();
        shape.loadRubberBand(&points, &interconnected, &complete, loops, &counts);
        ++pass.calls;
        EXPECT_TRUE(interconnected);
        EXPECT_NE(counts, nullptr) << "a count buffer is handed out on every call";
        for (uint32_t i = 0; i < loops; ++i)
            pass.counts.push_back(counts[i]);
        for (int32_t i = 0; i < points.viewUsedCount(); ++i)
            pass.points.emplace_back(points.viewPoint(i).x, points.viewPoint(i).y);
    }
    shape.endRubberBand(FALSE);
    return pass;
}

class TextShapeBand : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
    }
    void TearDown() override { resetErrorState(); }
};

// "A" has two contours, "B" three, "C" one: six loops, counted one by one;
// a small point array gives the same band over several calls; a moved
// text draws its band where it now is.
TEST_F(TextShapeBand, EveryGlyphLoopIsCountedAndTheBandFollowsTheText)
{
    std::unique_ptr<POLY_GC> shape(bandTextShape("ABC", 30));
    ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
    const BAND_PASS whole = bandOf(*shape, 4096);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(whole.calls, 1);
    ASSERT_EQ(whole.counts.size(), 6u);
    uint32_t total = 0;
    for (uint32_t c : whole.counts)
        total += c;
    EXPECT_EQ(size_t(total), whole.points.size());

    const BAND_PASS pieces = bandOf(*shape, 24);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_GT(pieces.calls, 1);
    // A resumed call starts again at the point the last one ended on.
    auto joined = [](const BAND_PASS &pass) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto &p : pass.points)
            if (out.empty() || out.back() != p)
                out.push_back(p);
        return out;
    };
    EXPECT_EQ(joined(pieces), joined(whole));

    shape->moveBy(FLOAT_POINT(10, 0));
    const BAND_PASS moved = bandOf(*shape, 4096);
    ASSERT_EQ(moved.points.size(), whole.points.size());
    for (size_t i = 0; i < moved.points.size(); ++i) {
        ASSERT_NEAR(moved.points[i].first, whole.points[i].first + 10, 1) << i;
        ASSERT_EQ(moved.points[i].second, whole.points[i].second) << i;
    }
}

TEST_F(TextShapeBand, AShapeWithoutLoopsStillHandsOutOneCount)
{
    POLY_GC empty(static_cast<const TY_TEXT *>(nullptr));
    const BAND_PASS pass = bandOf(empty, 64);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pass.calls, 1);
    EXPECT_TRUE(pass.counts.empty());
    EXPECT_TRUE(pass.points.empty());
}

// A text read back from its file has no outlines until something asks:
// its band is the first to, and draws the same loops as the text it was.
// (Building the outlines once dropped the loop cache the band was filling.)
TEST_F(TextShapeBand, AReadBackTextDrawsItsBandBeforeAnythingElseAsks)
{
    MEM_PERS_FILE file;
    // The file owns the shape once it is stored.
    POLY_GC *shape = bandTextShape("ABC", 30);
    ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
    const BAND_PASS original = bandOf(*shape, 4096);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    shape->storeTree(&file);
    const int32_t id = shape->viewObjectId();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    file.unloadObjects();

    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    POLY_GC *back = dynamic_cast<POLY_GC *>(object);
    ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
    const BAND_PASS read = bandOf(*back, 4096);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(read.counts, original.counts);
    EXPECT_EQ(read.points, original.points);
    file.unloadObjects();
}

// A perspective maps the glyphs of a text and their placeholders follow
// (they have no points of their own); only the whole text records it.
TEST_F(TextShapeBand, APerspectiveMovesGlyphsAndTheirPlaceholders)
{
    // A translation by (5, -3) as a 3 x 3 matrix.
    const float m[9] = {1, 0, 5, 0, 1, -3, 0, 0, 1};
    const FLOAT_POINT corners[4] = {FLOAT_POINT(0, 0), FLOAT_POINT(1, 0), FLOAT_POINT(0, 1), FLOAT_POINT(1, 1)};
    const struct {
        const char *name;
        int16_t start, end;
        int32_t records;
    } cases[] = {
        {"whole text", -1, -1, 1},
        {"glyphs 1 to 2", 1, 2, 0},
    };
    for (const auto &c : cases) {
        std::unique_ptr<POLY_GC> shape(bandTextShape("Text", 24));
        ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
        shape->setGCIdx(c.start, c.end);
        FLOAT_BBOX before;
        shape->viewGCBBox(before);
        PERS_OBJECT::beginEntityTable(4); // transforms of a copy are recorded
        shape->perspective(m, corners, nullptr);
        PERS_OBJECT::endEntityTable();
        ASSERT_FALSE(errorPending()) << c.name << ": " << errorMessage[errorLevel];
        FLOAT_BBOX after;
        shape->viewGCBBox(after);
        EXPECT_NEAR(after.left, before.left + 5, 1e-3) << c.name;
        EXPECT_NEAR(after.top, before.top - 3, 1e-3) << c.name;
        EXPECT_EQ(shape->viewTransformObjectList()->viewCount(), c.records) << c.name;
        GEOM_COMP *placeholder = nullptr;
        shape->viewStoredList()->viewAt(Ordinal(c.start < 0 ? 0 : c.start), &placeholder);
        float *t = nullptr;
        placeholder->viewTransform(&t);
        EXPECT_FLOAT_EQ(t[2], 5.0f) << c.name << ": the placeholder carries its glyph's transform";
        EXPECT_FLOAT_EQ(t[5], -3.0f) << c.name;
        shape->setGCIdx(-1, -1);
    }
}

// A layer that lists which ordinals shapes are added to and taken from.
class ORDINAL_LAYER : public SHAPE_BAND_LAYER {
public:
    void updateShape(GEOM_COMP *, Boolean) override {}
    void drawKnots(GEOM_COMP *) override {}
    void addShape(GEOM_COMP *shape, int32_t ordinal) override { shown.emplace_back(shape, ordinal); }
    void removeShape(GEOM_COMP *shape, int32_t ordinal) override { removed.emplace_back(shape, ordinal); }
    std::vector<std::pair<GEOM_COMP *, int32_t>> shown;
    std::vector<std::pair<GEOM_COMP *, int32_t>> removed;
};

// On a real rubber-band layer (its drawer inverts every pen alike), a text
// whose range is shown keeps its outline on show, and taking the range
// away leaves the other outlines of the selection listed and on show.
TEST_F(TextShapeBand, TakingTheShownRangeAwayLeavesTheOtherOutlinesOnShow)
{
    std::unique_ptr<POLY_GC> shape(bandTextShape("Range", 24));
    ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
    OFFSCREEN_SURFACE surface(160, 80);
    for (int i = 0; i < 160 * 80 * 4; ++i)
        surface.pixels()[i] = uint8_t(i * 13);
    const auto screen = [&] { return std::vector<uint8_t>(surface.pixels(), surface.pixels() + 160 * 80 * 4); };
    SURFACE_DRAWER drawer(surface);
    RBAND_REND_LAYER layer;
    RBAND_ITEM item(&drawer, &layer);
    item.setBox(BBOX(0, 0, 159, 79));
    SQUARE_OUTLINE other(120, 10, 20);
    layer.addShape(&other, 1, FALSE);
    const auto withOther = screen();
    layer.addShape(shape.get(), 1, FALSE);
    const auto withText = screen();
    shape->setGCIdx(1, 3);
    // Drawn dashed, the text leaves the range to the range's own outline:
    // together they cover the text's outline as before.
    EXPECT_TRUE(screen() == withText);
    shape->setGCIdx(-1, -1);
    EXPECT_TRUE(screen() == withText);
    layer.removeShape(shape.get(), 1);
    ASSERT_EQ(errorCode[errorLevel], 0) << errorMessage[errorLevel];
    EXPECT_TRUE(layer.isInOrdinal(&other, 1));
    EXPECT_TRUE(screen() == withOther) << "the text's outline and its range leave the screen as it was";
    layer.removeShape(&other, 1);
}

// The shown range comes off the layer without being deleted, and only
// while a range is set.
TEST_F(TextShapeBand, TheShownRangeComesOffTheLayerAndStays)
{
    std::unique_ptr<POLY_GC> shape(bandTextShape("Range", 24));
    ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
    ORDINAL_LAYER layer;
    shape->setRbandLayer(&layer);
    shape->_removeGCHighlight();
    EXPECT_TRUE(layer.removed.empty()) << "no range";
    shape->setGCIdx(1, 3);
    ASSERT_EQ(layer.shown.size(), 1u);
    EXPECT_EQ(layer.shown[0].second, 1);
    POLY_GC *shown = shape->viewHighlightShape();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->viewGlyphCount(), 3);
    shape->_removeGCHighlight();
    // The shown range itself, not every shape of its ordinal.
    EXPECT_EQ(layer.removed, (std::vector<std::pair<GEOM_COMP *, int32_t>>{{shown, 1}}));
    EXPECT_EQ(shape->viewHighlightShape(), shown) << "kept for showing again";
    shape->setGCIdx(-1, -1);
    EXPECT_EQ(shape->viewHighlightShape(), nullptr);
    shape->setRbandLayer(nullptr);
}

// Two files with one text shape: the first as made, the second the same
// shape changed after a checkpoint, so that its state is the later one.
class TextShapeVersions : public TextShapeBand {
protected:
    void SetUp() override
    {
        TextShapeBand::SetUp();
        if (IsSkipped())
            return;
        session = std::make_unique<PIXEL_TEST_SESSION>();
        for (int i = 0; i < 2; ++i) {
            names[i] = systemTempFolder() + "text-versions-" + std::to_string(currentProcessId()) + "-" +
                       std::to_string(i) + ".pof";
            deleteFile(names[i].c_str());
            paths[i].setPathName(names[i].c_str());
        }
    }
    void TearDown() override
    {
        for (const std::string &n : names)
            if (!n.empty())
                deleteFile(n.c_str());
        session.reset();
        TextShapeBand::TearDown();
    }
    template <class CHANGE> int32_t makeFiles(CHANGE change)
    {
        int32_t ids[2] = {-1, -1};
        for (int i = 0; i < 2; ++i) {
            POLY_GC *shape = bandTextShape("Tx", 20);
            EXPECT_NE(shape, nullptr);
            if (shape == nullptr)
                return -1;
            NUMBERED_PERS_FILE made(&paths[i]);
            made.create(0);
            made.storeObject(shape);
            made.setRoot(shape);
            made.commit();
            if (i == 1) {
                char saved[64] = {};
                Boolean done = FALSE;
                made.saveCheckpoint("earlier", saved, &done);
                change(*shape);
                shape->storeTree(&made);
                made.writeObject(shape);
                made.commit();
            }
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            ids[i] = shape->viewObjectId();
            made.release(FALSE);
        }
        EXPECT_EQ(ids[0], ids[1]);
        return ids[0];
    }
    // Both files open; the shape as the first one holds it.
    static POLY_GC *openBoth(NUMBERED_PERS_FILE &first, NUMBERED_PERS_FILE &second, int32_t id)
    {
        first.acquire(FALSE);
        second.acquire(FALSE);
        PERS_OBJECT *object = nullptr;
        first.viewObject(id, &object);
        return dynamic_cast<POLY_GC *>(object);
    }
    std::unique_ptr<PIXEL_TEST_SESSION> session;
    std::string names[2];
    TY_PATH paths[2];
};

TEST_F(TextShapeVersions, AnUntransformedTextBlendsItsSize)
{
    const int32_t id = makeFiles([](POLY_GC &shape) {
        TY_TEXT *text = shape.viewText();
        text->setFontSize(30);
        shape.changeTYTextParams(text);
    });
    ASSERT_GE(id, 0);
    NUMBERED_PERS_FILE first(&paths[0]), second(&paths[1]);
    POLY_GC *shape = openBoth(first, second, id);
    ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
    FLOAT_BBOX before;
    shape->viewBBox(before);

    EXPECT_FALSE(shape->viewRecordedTransform(&first, &first, 0.5f)) << "one state twice";
    EXPECT_FALSE(shape->viewRecordedTransform(&second, &first, 0.5f)) << "the later state first";
    EXPECT_EQ(shape->viewText()->viewFont()->size, 20);
    EXPECT_TRUE(shape->viewRecordedTransform(&first, &second, 0.5f));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(shape->viewText()->viewFont()->size, 25);
    FLOAT_BBOX after;
    shape->viewBBox(after);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top) << "rebuilt at the blended size, not refitted";
    first.release(FALSE);
    second.release(FALSE);
}

TEST_F(TextShapeVersions, ATurnedTextTurnsHalfWayAboutTheCentroidsMiddle)
{
    FLOAT_POINT centroid_b;
    const int32_t id = makeFiles([&](POLY_GC &shape) {
        shape.rotate(1.0f);
        shape.moveBy(FLOAT_POINT(30, 10));
        shape.viewCentroid(centroid_b);
    });
    ASSERT_GE(id, 0);
    NUMBERED_PERS_FILE first(&paths[0]), second(&paths[1]);
    POLY_GC *shape = openBoth(first, second, id);
    ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
    FLOAT_POINT centroid_a;
    shape->viewCentroid(centroid_a);

    EXPECT_TRUE(shape->viewRecordedTransform(&first, &second, 0.5f));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " @ " << errorWhere[errorLevel];
    float *m = nullptr;
    shape->viewTransform(&m);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(std::atan2(m[3], m[0]), 0.5, 1e-3) << "half the turn";
    FLOAT_POINT now;
    shape->viewCentroid(now);
    EXPECT_NEAR(now.x, (centroid_a.x + centroid_b.x) / 2, 0.05);
    EXPECT_NEAR(now.y, (centroid_a.y + centroid_b.y) / 2, 0.05);
    EXPECT_STREQ(shape->viewTextString(), "Tx");
    first.release(FALSE);
    second.release(FALSE);
}

} // namespace

namespace {

std::vector<GEOM_COMP *> storedGlyphs(POLY_GC &shape)
{
    std::vector<GEOM_COMP *> out;
    SHAPE_LIST *list = shape.viewStoredList();
    for (int32_t i = 0; list != nullptr && i < list->viewCount(); ++i) {
        PERS_OBJECT *member = nullptr;
        list->viewAt(i, &member);
        out.push_back(dynamic_cast<GEOM_COMP *>(member));
    }
    return out;
}

} // namespace

// The lines the EPS writer takes of a shape's path: the start's line, then
// each next step's while the one before said more follow (empty lines
// skipped).
std::vector<std::string> writtenPathOf(GEOM_COMP &shape)
{
    std::vector<std::string> out;
    char buffer[256] = "";
    int32_t more = 0;
    shape.loadPSPathStart(buffer, &more);
    for (int guard = 0; more != 0 && guard < 100000 && !errorPending(); ++guard) {
        if (buffer[0] != '\0')
            out.emplace_back(buffer);
        shape.loadPSPathNext(buffer, &more);
    }
    return out;
}

// A text's PostScript path is its glyph outlines: parsed back, it has the
// contours FreeType gives for the same face, size and string (one subpath
// each, in text order), and every point of either lies within a fraction
// of a pixel of the other's outline; every glyph is there, not only those
// of the last glyph range worked out, and no line is handed out twice.
TEST_F(TextShapeBand, ThePostScriptPathIsTheGlyphOutlines)
{
    const struct {
        const char *chars;
        int32_t size;
    } cases[] = {{"Bag", 60}, {"AiB", 30}, {"o", 90}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chars);
        std::unique_ptr<POLY_GC> shape(bandTextShape(c.chars, c.size, LONG_POINT(20, 70)));
        ASSERT_NE(shape, nullptr);
        const std::vector<std::string> lines = writtenPathOf(*shape);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        int bad = 0;
        const std::vector<REF_POLYGON> ours = polygonsOfPath(lines, &bad);
        EXPECT_EQ(bad, 0);
        const std::vector<REF_POLYGON> theirs = freeTypeTextOutlines(c.chars, c.size, 20, 70);
        ASSERT_FALSE(theirs.empty()) << "FreeType could not read DejaVu Sans";
        EXPECT_EQ(ours.size(), theirs.size()) << "one subpath per contour";
        EXPECT_LT(farthestFrom(theirs, ours), 0.5);
        EXPECT_LT(farthestFrom(ours, theirs), 0.5);
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_FALSE(lines[i] == "closepath\n" && lines[i - 1] == lines[i]) << "line " << i;
    }
}

// The point interval reaches every glyph, or only those of the chosen
// glyph range.
TEST_F(TextShapeBand, ThePointIntervalReachesTheChosenGlyphs)
{
    std::unique_ptr<POLY_GC> shape(bandTextShape("ABCD", 30));
    ASSERT_NE(shape, nullptr);
    shape->setGCFrequency(7);
    for (GEOM_COMP *glyph : storedGlyphs(*shape))
        EXPECT_EQ(glyph->viewFrequency(), 7.0f);
    shape->setGCIdx(1, 2);
    shape->setGCFrequency(3);
    std::vector<float> got;
    for (GEOM_COMP *glyph : storedGlyphs(*shape))
        got.push_back(glyph->viewFrequency());
    EXPECT_EQ(got, (std::vector<float>{7.0f, 3.0f, 3.0f, 7.0f}));
    EXPECT_FALSE(errorPending());
}

