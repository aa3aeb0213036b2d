// The bevel fill: its settings and record, the rings within the band and
// the grey each strip gets from the light, the widths under a
// scale-and-move, and the shading and colour fill on a real picture.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "effects/tests/op_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/polystr.h"
#include "masks/pix_map.h"
#include "paint/bevel_fill_op.h"
#include "paint/fill_interp.h"
#include "paint/tests/spread_fill_fixtures.h"
#include "platform/tests/temp_dir.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"

namespace {

// Checks the bevel fill first on bare outlines, then by painting lenses and reading pixels back.
// The geometry tests hand an outline to _setBevelRingsOf and inspect the ring lists, while
// bevelRings and bevelLevel are also tested as plain functions of their numbers. Settings are
// further followed through copying, transforms, key frames and a stored record, where some
// operations keep the rings and others drop them until the next build. BevelPicture adds the
// painting half: a lens must be selected before an op is performed, and the pixels are read
// afterwards. Errors are reported through a shared error state rather than return values, so tests
// look at it after each build and reset it where a refusal is expected.
class BevelFill : public SpreadFillTest {
protected:
    // Left 20, top 10, right 40, bottom 30. The picture tests place their lens on the same square,
    // so distances worked out here hold for pixels there too.
    std::unique_ptr<RECTANGLE> lensSquare = std::make_unique<RECTANGLE>(
        LONG_POINT(20, 10), LONG_POINT(40, 30), RECTANGLE::newArgs());

    std::vector<POLYSTR *> stripsOf(BEVEL_FILL_OP &op, int32_t piece)
    {
        // A piece without a ring list gives an empty vector. A list member that is no POLYSTR
        // stays in as a null pointer, so the count still matches the list and the caller has to
        // check each entry.
        std::vector<POLYSTR *> out;
        SHAPE_LIST *list = op.viewRingList(piece);
        for (int32_t i = 0; list != nullptr && i < list->viewCount(); ++i) {
            PERS_OBJECT *m = nullptr;
            list->viewAt(i, &m);
            out.push_back(dynamic_cast<POLYSTR *>(m));
        }
        return out;
    }
};

TEST_F(BevelFill, ANewBevelAndItsSettings)
{
    BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
    EXPECT_EQ(op.viewKind(), BEVEL_FILL_OP_KIND);
    EXPECT_EQ(op.viewType(), BEVEL_FILL_OP_TYPE);
    EXPECT_EQ(op.viewBevelMode(), BEVEL_MODE_BAND);
    EXPECT_EQ(op.viewLightAngle(), 135);
    EXPECT_EQ(op.viewShadowDarkness(), 50);
    EXPECT_EQ(op.viewHighlightBrightness(), 50);
    EXPECT_EQ(op.viewBevelOpacity(), 100);
    EXPECT_EQ(op.viewPiecesReady(), 1);
    EXPECT_EQ(op.viewOutsideWidth(), 3.0f);
    // Starts at a value the op never reports here, so a call that left it unwritten would fail the
    // check.
    float opacity = -1.0f;
    op.viewOpacity(&opacity);
    EXPECT_EQ(opacity, 0.0f); // only the shading by default

    // The arguments run inside width, outside width, centre offset, softness, pieces-ready flag,
    // colour mode, light angle, shadow, highlight, bevel opacity. Nearly all are plain numbers, so
    // swapping two compiles without complaint.
    op.setBevel(2, 4, 1, 3, 1, BEVEL_MODE_INSIDE, -90, 20, 80, 60);
    EXPECT_EQ(op.viewInsideWidth(), 2.0f);
    EXPECT_EQ(op.viewSoftness(), 3);
    EXPECT_EQ(op.viewBevelMode(), BEVEL_MODE_INSIDE);
    EXPECT_EQ(op.viewLightAngle(), -90);
    EXPECT_EQ(op.viewBevelOpacity(), 60);

    // Equivalence holds each bevel field.
    BEVEL_FILL_OP same(BEVEL_FILL_OP::newArgs());
    op._copyTo(&same);
    EXPECT_TRUE(op.isEquivalent(&same));
    for (int field = 0; field < 5; ++field) {
        SCOPED_TRACE(field);
        BEVEL_FILL_OP other(BEVEL_FILL_OP::newArgs());
        op._copyTo(&other);
        // Each value differs from the one set in op, three of them by just 1 (21 against 20, 81
        // against 80, 61 against 60). Each pass swaps in one of them and takes the other four from
        // op, so a failure points to the single field that the comparison overlooked.
        const int16_t v[5] = {BEVEL_MODE_BAND, 0, 21, 81, 61};
        const int16_t m = field == 0 ? v[0] : op.viewBevelMode(), a = field == 1 ? v[1] : op.viewLightAngle(),
                      s = field == 2 ? v[2] : op.viewShadowDarkness(),
                      h = field == 3 ? v[3] : op.viewHighlightBrightness(),
                      o = field == 4 ? v[4] : op.viewBevelOpacity();
        other.setBevel(2, 4, 1, 3, 1, m, a, s, h, o);
        EXPECT_FALSE(op.isEquivalent(&other));
    }
}

TEST_F(BevelFill, RingsRunOnePixelApartFromTheOuterEdgeInward)
{
    // Rings start at offset + outside - 1 and step down by 1 to offset - inside; those below the
    // offset are reversed. With offset 3 and both widths 1 the band is 2 to 4, giving rings at 3
    // and 2, of which only 2 is reversed. With both widths -2 the start, -3, is already below the
    // end, 2, so there are none.
    const struct {
        const char *name;
        int32_t inside, outside, offset;
        std::vector<float> distances;
        std::vector<bool> reversed;
    } cases[] = {
        {"defaults", 0, 3, 0, {2, 1, 0}, {false, false, false}},
        {"inside 2, outside 2", 2, 2, 0, {1, 0, -1, -2}, {false, false, true, true}},
        {"no outside width: every ring reversed", 2, 0, 0, {-1, -2}, {true, true}},
        {"offset 3, inside 1, outside 1", 1, 1, 3, {3, 2}, {false, true}},
        {"outer below inner: none", -2, -2, 0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BEVEL_RING> rings = bevelRings(c.inside, c.outside, c.offset);
        // Has to stop the case on a mismatch, because the loop below uses the ring index on the
        // expected vectors as well.
        ASSERT_EQ(rings.size(), c.distances.size());
        for (size_t i = 0; i < rings.size(); ++i) {
            EXPECT_EQ(rings[i].distance, c.distances[i]) << i;
            EXPECT_EQ(rings[i].reversed, c.reversed[i]) << i;
            EXPECT_GT(rings[i].step, 0.0f);
        }
    }
}

TEST_F(BevelFill, AStripsGreyFollowsTheLight)
{
    // y grows downward, so "up" has a negative y. Angles turn the other way: 0 is light from the
    // right and 135 is light from the upper left.
    const FLOAT_POINT left(-1, 0), right(1, 0), down(0, 1), up(0, -1);
    // The level runs from minus the shadow, facing away, to the highlight, facing the light, in
    // proportion to (1 + cos) / 2 of the angle between normal and light. Shadow 30 and highlight
    // 80 at a right angle give -0.3 + 1.1 * 0.5 = 0.25, not 0. The left side under light at 135
    // has cos 0.7071, so -0.5 + 1.0 * 0.8536 = 0.3536.
    const struct {
        const char *name;
        const FLOAT_POINT *normal;
        int32_t angle, shadow, highlight;
        float level;
    } cases[] = {
        {"default light, facing left: lightened", &left, 135, 50, 50, 0.3536f},
        {"default light, facing right: darkened", &right, 135, 50, 50, -0.3536f},
        {"light at 0, facing it: full highlight", &right, 0, 50, 80, 0.8f},
        {"light at 0, facing away: full shadow", &left, 0, 30, 80, -0.3f},
        {"light at 0, facing down: the midpoint", &down, 0, 30, 80, 0.25f},
        {"light at 0, facing up: the midpoint", &up, 0, 30, 80, 0.25f},
        {"a highlight above 100 % is held to 1", &right, 0, 0, 250, 1.0f},
        {"a negative shadow darkens all the same", &left, 0, -40, 0, -0.4f},
        {"no normal: the highest level", nullptr, 0, 50, 50, 0.5f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance covers the expected values being rounded to four decimals.
        EXPECT_NEAR(bevelLevel(c.normal, c.angle, c.shadow, c.highlight), c.level, 1e-3);
    }
}

// The rings of a square: distances 2, 1, 0 by default, each cut into strips
// that face out, merged by direction into four sides.
TEST_F(BevelFill, TheRingsOfAnOutlineAreStripsFacingOut)
{
    BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
    op._setBevelRingsOf(lensSquare.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    std::vector<POLYSTR *> strips = stripsOf(op, 0);
    // Three rings of four sides make twelve facets. Four strips therefore show that equal
    // directions are joined across rings and not just within one.
    ASSERT_EQ(strips.size(), 4u);
    for (POLYSTR *strip : strips) {
        ASSERT_NE(strip, nullptr);
        const FLOAT_POINT *n = strip->viewFacetNormal();
        ASSERT_NE(n, nullptr);
        FLOAT_BBOX box;
        // For a side facing straight along an axis exactly one of the four conditions below holds.
        // Each compares the strip's edge nearest the lens with that side of the square, allowing
        // half a pixel: the left strip must end by 20.5, as the square begins at 20.
        strip->viewBBox(box);
        // Each side lies outside the outline on the side its normal faces.
        if (n->x < -0.5f) {
            EXPECT_LE(box.right, 20.5f);
        }
        if (n->x > 0.5f) {
            EXPECT_GE(box.left, 39.5f);
        }
        if (n->y < -0.5f) {
            EXPECT_LE(box.bottom, 10.5f);
        }
        if (n->y > 0.5f) {
            EXPECT_GE(box.top, 29.5f);
        }
    }
    ASSERT_NE(op.viewOuterEdgeList(0), nullptr);
    EXPECT_EQ(op.viewOuterEdgeList(0)->viewCount(), 1);

    // Inside 2 and outside 2: the inner half faces the other way, so the
    // strips facing right hold the right side's outer half and the left
    // side's inner half.
    BEVEL_FILL_OP both(BEVEL_FILL_OP::newArgs());
    both.setBevel(2, 2, 0, 0, 1, BEVEL_MODE_BAND, 135, 50, 50, 100);
    both._setBevelRingsOf(lensSquare.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Still four and not eight: a reversed inner facet joins the outer facets of the opposite
    // side, since they share a direction.
    ASSERT_EQ(stripsOf(both, 0).size(), 4u);
    for (POLYSTR *strip : stripsOf(both, 0)) {
        const FLOAT_POINT *n = strip->viewFacetNormal();
        ASSERT_NE(n, nullptr);
        FLOAT_BBOX box;
        strip->viewBBox(box);
        if (n->x > 0.5f) {
            // The right side's outer half covers 40 to 42 and the left side's inner half 20 to 22,
            // so the box of this one strip spans the whole square, from 20 to 42.
            EXPECT_NEAR(box.left, 20.0f, 0.6f);
            EXPECT_NEAR(box.right, 42.0f, 0.6f);
        }
    }

    // A bit-mask outline gets pieces but no rings.
    PIX_MAP mask(static_cast<OP_RASTER_MGR *>(nullptr));
    mask.assign(*lensSquare);
    BEVEL_FILL_OP masked(BEVEL_FILL_OP::newArgs());
    masked._setBevelRingsOf(&mask);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(masked.viewCachedPieces(), nullptr);
    EXPECT_EQ(masked.viewCachedPieces()->viewCount(), 1);
    // The piece itself exists, so a caller must test the ring list for null separately and not
    // infer it from the piece count.
    EXPECT_EQ(masked.viewRingList(0), nullptr);
}

TEST_F(BevelFill, AScaleAndMoveScalesTheWidthsByTheSmallerFactor)
{
    // Both widths use the smaller of the two factors, and a result with a fraction of one half
    // goes up: 1.25 * 2 = 2.5 becomes 3, and 3 * 0.5 = 1.5 becomes 2. When the smaller factor is 1
    // nothing is rounded either, so 1.25 stays 1.25.
    const struct {
        const char *name;
        float xf, yf;
        float inside, outside, offset;
        uint16_t softness;
        float wantInside, wantOutside, wantOffset;
        uint16_t wantSoftness;
    } cases[] = {
        {"2 and 3 double", 2, 3, 1.5f, 1.25f, 2, 3, 3, 3, 4, 6},
        {"3 and 2 double", 3, 2, 2, 3, -1, 1, 4, 6, -1, 2},
        {"1 and 1 leave", 1, 1, 1.5f, 1.25f, 2, 3, 1.5f, 1.25f, 2, 3},
        {"halving rounds", 0.5f, 4, 3, 5, 0, 3, 2, 3, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
        op.setBevel(c.inside, c.outside, c.offset, c.softness, 1, BEVEL_MODE_BAND, 135, 50, 50, 100);
        op.transformAt(c.xf, c.yf, FLOAT_POINT(0, 0), FLOAT_POINT(0, 0));
        EXPECT_EQ(op.viewInsideWidth(), c.wantInside);
        EXPECT_EQ(op.viewOutsideWidth(), c.wantOutside);
        EXPECT_EQ(op.viewCenterOffset(), c.wantOffset);
        EXPECT_EQ(op.viewSoftness(), c.wantSoftness);
    }
    // Building the rings writes the widths back as whole pixels; a
    // scale-and-move drops the rings and pieces, rebuilt at the next use.
    BEVEL_FILL_OP built(BEVEL_FILL_OP::newArgs());
    // The fractions are cut, not rounded: 1.5 becomes 1 and 2.75 becomes 2.
    built.setBevel(1.5f, 2.75f, 0, 0, 1, BEVEL_MODE_BAND, 135, 50, 50, 100);
    built._setBevelRingsOf(lensSquare.get());
    ASSERT_NE(built.viewRingList(0), nullptr);
    EXPECT_EQ(built.viewInsideWidth(), 1.0f);
    EXPECT_EQ(built.viewOutsideWidth(), 2.0f);
    built.transformAt(2, 3, FLOAT_POINT(0, 0), FLOAT_POINT(4, 0));
    // Scaling starts from the width written back by the build, 2 * 2 = 4. From the original 2.75
    // it would have been 5.5, rounded to 6, so the result depends on whether the rings were built
    // first.
    EXPECT_EQ(built.viewOutsideWidth(), 4.0f);
    EXPECT_EQ(built.viewRingList(0), nullptr);
    EXPECT_EQ(built.viewCachedPieces(), nullptr);
    // A plain scale changes no width and only rebuilds.
    BEVEL_FILL_OP plain(BEVEL_FILL_OP::newArgs());
    plain._setBevelRingsOf(lensSquare.get());
    plain.scale(2.0f, 2.0f, FLOAT_POINT(0, 0));
    EXPECT_EQ(plain.viewOutsideWidth(), 3.0f);
    EXPECT_EQ(plain.viewRingList(0), nullptr);
    EXPECT_TRUE(plain.viewBorderChanged());
    // A move carries the rings along.
    BEVEL_FILL_OP moved(BEVEL_FILL_OP::newArgs());
    moved._setBevelRingsOf(lensSquare.get());
    SHAPE_LIST *rings = moved.viewRingList(0);
    FLOAT_BBOX before, after;
    rings->viewBoundingBox(&before);
    moved.moveBy(5, -3);
    // The same list object must still be there, which shows it was shifted in place and not built
    // anew. Stopping here on failure also keeps the old pointer from being read after its list was
    // dropped.
    ASSERT_EQ(moved.viewRingList(0), rings);
    rings->viewBoundingBox(&after);
    EXPECT_FLOAT_EQ(after.left, before.left + 5);
    EXPECT_FLOAT_EQ(after.top, before.top - 3);
}

// Between two key frames the light, shadow, highlight and bevel opacity
// move the fraction of the way, truncated toward zero; the colour mode
// stays; the band widths move as the border's do.
TEST_F(BevelFill, KeyFramesInterpolateTheShading)
{
    // At a quarter of the way 135 towards -45 gives 135 - 45 = 90. The second row shows that the
    // final value is truncated and not the step: 3 towards 0 is 2.25, kept as 2, whereas cutting
    // the step of -0.75 to 0 would leave 3. Likewise -2.5 becomes -2.
    const struct {
        const char *name;
        int16_t from[4], to[4]; // angle, shadow, highlight, bevel opacity
        int16_t want[4];
    } cases[] = {
        {"a quarter of the way", {135, 50, 50, 100}, {-45, 10, 90, 20}, {90, 40, 60, 80}},
        {"truncated toward zero", {0, 0, 3, 1}, {-10, 10, 0, 0}, {-2, 2, 2, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEMP_DIR frames;
        auto *from = new BEVEL_FILL_OP(BEVEL_FILL_OP::newArgs());
        auto *to = new BEVEL_FILL_OP(BEVEL_FILL_OP::newArgs());
        from->setBevel(0, 3, 0, 0, 1, BEVEL_MODE_BAND, c.from[0], c.from[1], c.from[2], c.from[3]);
        // Differs from the first frame in mode, outside width and softness too. A quarter of the
        // way gives 3 + 4 / 4 = 4 for the width and 0 + 4 / 4 = 1 for the softness, while the mode
        // must remain that of the first frame.
        to->setBevel(0, 7, 0, 4, 1, BEVEL_MODE_INSIDE, c.to[0], c.to[1], c.to[2], c.to[3]);
        inKeyFrameFiles(frames, from, to, [&](NUMBERED_PERS_FILE &a, NUMBERED_PERS_FILE &b) {
            EXPECT_TRUE(from->interpolate(&a, &b, 0.25f));
            // Inside a lambda a failed ASSERT leaves only the lambda; the test then goes on with
            // the next case.
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const std::vector<int16_t> got = {from->viewLightAngle(), from->viewShadowDarkness(),
                                              from->viewHighlightBrightness(), from->viewBevelOpacity()};
            EXPECT_EQ(got, std::vector<int16_t>(c.want, c.want + 4));
            EXPECT_EQ(from->viewBevelMode(), BEVEL_MODE_BAND);
            EXPECT_EQ(from->viewOutsideWidth(), 4.0f);
            EXPECT_EQ(from->viewSoftness(), 1);
        });
    }
}

// A transform over part of a text outline's glyphs drops the rings, which
// are rebuilt at the next painting; over every glyph they are carried.
TEST_F(BevelFill, APartOfATextOutlineRebuildsTheRings)
{
    LENS *lens = addLens(BBOX(10, 5, 40, 30));
    auto *text = new POLY_GC(static_cast<const TY_TEXT *>(nullptr));
    for (int32_t left : {5, 25}) {
        GEOM_COMP *glyph = new RECTANGLE(LONG_POINT(left, 10), LONG_POINT(left + 10, 30), RECTANGLE::newArgs());
        text->addGC(&glyph);
    }
    // Takes hold of the region's former outline before setShape replaces it, and deletes it when
    // the test ends.
    std::unique_ptr<GEOM_COMP> rectangle(lens->viewRegion()->viewShape());
    lens->viewRegion()->setShape(text);
    // Start and end are both inclusive and -1 means no range. Only a range that covers some but
    // not all of the two glyphs makes the op drop its rings.
    const struct {
        const char *name;
        int16_t start, end;
        bool rebuilt;
    } cases[] = {{"no range", -1, -1, false}, {"both glyphs", 0, 1, false}, {"the second glyph", 1, 1, true},
                 {"the first glyph", 0, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        text->setGCIdx(c.start, c.end);
        BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
        op.setRef(1, lens);
        op._setBevelRingsOf(text);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // List 1 belongs to the second glyph. In the case of the first glyph it is dropped as
        // well, although its own glyph is not in the range, so the drop concerns the whole op.
        SHAPE_LIST *rings = op.viewRingList(1);
        ASSERT_NE(rings, nullptr);
        FLOAT_BBOX before;
        rings->viewBoundingBox(&before);
        op.moveBy(3.0f, 0.0f);
        EXPECT_EQ(op.viewBorderChanged() != FALSE, c.rebuilt);
        if (c.rebuilt) {
            EXPECT_EQ(op.viewRingList(1), nullptr);
            op._setBevelRingsOf(text);
            ASSERT_NE(op.viewRingList(1), nullptr);
        } else {
            ASSERT_EQ(op.viewRingList(1), rings);
            FLOAT_BBOX after;
            rings->viewBoundingBox(&after);
            EXPECT_FLOAT_EQ(after.left, before.left + 3.0f);
        }
        // Detaches the lens before the op goes out of scope at the end of this pass.
        op.setRef(1, nullptr);
    }
    text->setGCIdx(-1, -1);
}

TEST_F(BevelFill, TheRecordReadsBackAndAnOldColourlessOneTakesTheBand)
{
    // Each pass stores a copy, unloads it, optionally overwrites the mode in the stored bytes and
    // loads it again. Mode 0 changes two settings at once: the mode reads as the band, and the
    // colour opacity reads as 0 although 0.5 was stored.
    const struct {
        const char *name;
        int16_t mode; // written over the stored mode, -1 for none
        int32_t code;
        int16_t wantMode;
        float wantOpacity;
    } cases[] = {{"as written", -1, 0, BEVEL_MODE_INSIDE, 0.5f},
                 {"mode 0 becomes the band without colour", 0, 0, BEVEL_MODE_BAND, 0.0f},
                 {"mode 7 is refused", 7, ERR_DAMAGED_OBJECT, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
        op.setBevel(2, 2, 0, 1, 1, BEVEL_MODE_INSIDE, 45, 30, 70, 80);
        op.setOpacity(0.5f);
        BRED_OP *made = nullptr;
        op.duplicate(nullptr, &made, nullptr);
        ASSERT_NE(made, nullptr);
        file.storeObject(made);
        file.flush();
        // Read while the copy is still loaded; after the unload the record is reached by this
        // number alone.
        const int32_t id = made->viewObjectId();
        file.unloadObjects();
        auto &stored = file.entities[id];
        ASSERT_EQ(stored.classNumber, BEVEL_FILL_OP_TYPE);
        ASSERT_EQ(stored.size, BEVEL_FILL_OP_BODY_BYTES - 4);
        // The offset constants count four leading bytes that the stored data leaves out, as the
        // size check above shows. Moving the base back by four lets them be used unchanged: offset
        // k is byte k - 4 of the data.
        unsigned char *own = stored.data.data() - 4;
        const std::vector<int16_t> fields = {getInt16(own, BEVEL_MODE_OFFSET), getInt16(own, BEVEL_ANGLE_OFFSET),
                                             getInt16(own, BEVEL_SHADOW_OFFSET),
                                             getInt16(own, BEVEL_HIGHLIGHT_OFFSET),
                                             getInt16(own, BEVEL_OPACITY_OFFSET), getInt16(own, BEVEL_OPACITY_OFFSET + 2)};
        // The sixth value pins the two bytes after the bevel opacity to zero. The extra
        // parentheses keep the macro from splitting the braced list at its commas.
        EXPECT_EQ(fields, (std::vector<int16_t>{BEVEL_MODE_INSIDE, 45, 30, 70, 80, 0}));
        if (c.mode >= 0)
            putInt16(own, BEVEL_MODE_OFFSET, c.mode);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.code != 0) {
            EXPECT_EQ(errorCode[errorLevel], c.code);
            resetErrorState();
            // A refused record yields no object to inspect, so the error is cleared and the
            // remaining checks are skipped.
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<BEVEL_FILL_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewBevelMode(), c.wantMode);
        float opacity = -1;
        back->viewOpacity(&opacity);
        EXPECT_EQ(opacity, c.wantOpacity);
        EXPECT_EQ(back->viewLightAngle(), 45);
        // Unlike the plain border fill, which comes back from its record with this flag at 0, a
        // loaded bevel has it set, just as a new one does.
        EXPECT_EQ(back->viewPiecesReady(), 1);
    }
}

// ---- On a real picture

class BevelPicture : public BevelFill {
protected:
    // Pixels come back as four values with red second: full red reads 255, 255, 0, 0 and the
    // untouched background 255, 102, 102, 102.
    int redAt(int32_t x, int32_t y) { return pixelAt(x, y).at(1); }
    void perform(BEVEL_FILL_OP &op)
    {
        BRED editor(picture);
        op.performOn(&editor);
        // A failed ASSERT returns from this helper only, so the calling test still goes on to its
        // pixel checks.
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    static void setRed(BEVEL_FILL_OP &op)
    {
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        op.setColor(&red);
    }
};

// Default light from the upper left: the left and upper sides face it and
// are lightened (the grey added), the right and lower sides face away and
// are darkened (the grey subtracted); inside and beyond the band nothing
// changes, and no colour is laid.
TEST_F(BevelPicture, TheDefaultBevelLightensTheLitSidesAndDarkensTheOthers)
{
    // BBOX takes top, left, right, bottom, so this lens covers x 20 to 40 and y 10 to 30.
    selectLens(addLens(BBOX(10, 20, 40, 30)));
    BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
    // The default colour opacity is 0, so this red must not show. Had it been laid, the channels
    // compared at the end would differ.
    setRed(op);
    perform(op);
    // The default outside width of 3 puts the band on x 40 to 42 here and on y 30 to 32 below. The
    // probes at x 45 and y 36 further down lie past its end.
    for (int32_t x : {40, 41, 42})
        EXPECT_LT(redAt(x, 20), 102) << x;
    for (int32_t y : {30, 31, 32})
        EXPECT_LT(redAt(30, y), 102) << y;
    // About 0.35 of full grey either way: 102 + 90 on the lit sides, 102 -
    // 90 on the others.
    for (int32_t x : {17, 18, 19})
        EXPECT_NEAR(redAt(x, 20), 192, 4) << x;
    for (int32_t y : {7, 8, 9})
        EXPECT_NEAR(redAt(30, y), 192, 4) << y;
    EXPECT_NEAR(redAt(41, 20), 12, 4);
    EXPECT_NEAR(redAt(30, 31), 12, 4);
    EXPECT_EQ(pixelAt(30, 20), (std::vector<int>{255, 102, 102, 102}));
    EXPECT_EQ(redAt(45, 20), 102);
    EXPECT_EQ(redAt(30, 36), 102);
    // The shading is grey: all three channels alike.
    const std::vector<int> shaded = pixelAt(41, 20);
    EXPECT_EQ(shaded.at(1), shaded.at(2));
    EXPECT_EQ(shaded.at(2), shaded.at(3));
}

// Each case paints its own lens, 8 pixels wide, 20 apart.
TEST_F(BevelPicture, ColourModesAndTheShadingSwitches)
{
    // The rows switch the shading off in two ways: shadow and highlight both 0, or bevel opacity 0
    // with the other two still at 50. The pixels are compared exactly, so even a faint remaining
    // shade would show against pure red or the background grey.
    const struct {
        const char *name;
        int16_t mode;
        float colourOpacity;
        int16_t shadow, highlight, bevelOpacity;
        bool centreRed, bandRed;
    } cases[] = {
        {"band colour, no highlight or shadow", BEVEL_MODE_BAND, 1.0f, 0, 0, 100, false, true},
        {"inside colour, bevel opacity 0", BEVEL_MODE_INSIDE, 1.0f, 50, 50, 0, true, true},
        {"no colour at 50 %, no shading", BEVEL_MODE_NONE, 0.5f, 0, 0, 100, false, false},
    };
    const std::vector<int> red = {255, 255, 0, 0}, grey = {255, 102, 102, 102};
    int32_t left = 4;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the lenses of earlier passes would stay selected along with the new one.
        selection->removeAll(FALSE);
        selectLens(addLens(BBOX(10, left, left + 8, 30)));
        BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
        setRed(op);
        op.setBevel(0, 3, 0, 0, 1, c.mode, 135, c.shadow, c.highlight, c.bevelOpacity);
        op.setOpacity(c.colourOpacity);
        perform(op);
        EXPECT_EQ(pixelAt(left + 4, 20), c.centreRed ? red : grey);
        EXPECT_EQ(pixelAt(left + 10, 20), c.bandRed ? red : grey);
        // The band reaches 3 pixels out on either side, so left + 10 and left - 2 both fall inside
        // it. The first lens starts at 4 and its band at 1, and with lenses 20 apart one band ends
        // at left + 11 before the next begins at left + 17.
        EXPECT_EQ(pixelAt(left - 2, 20), c.bandRed ? red : grey);
        left += 20;
    }
}

// A lens whose outline is a bit mask gets its colour but no shading.
TEST_F(BevelPicture, ABitMaskOutlineGetsColourOnly)
{
    LENS *lens = addLens(BBOX(10, 20, 40, 30));
    PIX_MAP *mask = new PIX_MAP(static_cast<OP_RASTER_MGR *>(nullptr));
    mask->assign(*lensSquare);
    // Keeps the replaced vector outline alive until the test ends, then deletes it.
    std::unique_ptr<GEOM_COMP> vector_outline(lens->viewRegion()->viewShape());
    lens->viewRegion()->setShape(mask);
    selectLens(lens);
    BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
    setRed(op);
    op.setOpacity(1.0f);
    perform(op);
    // The right side would be darkened under the default light, so full red here proves that no
    // shading was applied although shadow, highlight and bevel opacity are at their defaults.
    EXPECT_EQ(pixelAt(42, 20), (std::vector<int>{255, 255, 0, 0}));
    // Just inside the lens, where the default band mode lays no colour.
    EXPECT_EQ(pixelAt(21, 20).at(1), 102);
    EXPECT_EQ(op.viewRingList(0), nullptr);
}

} // namespace
