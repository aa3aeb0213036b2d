// The colour spreads: each kind owns its geometric spread for the colour
// source from the start, forwards the source operations to it, copies it
// when duplicated, and reads back what it stored; a record holding another
// kind of spread is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/rectangle.h"
#include "paint/color_spread.h"
#include "picture/spreads/line_spread.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/spreads/point_spread.h"
#include "picture/spreads/shape_spread.h"
#include "picture/spreads/spread.h"
#include "pixels/color.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// Runs the colour spreads through construction, preparation, duplication and a record round trip,
// and checks them through the geometric spread each one holds. Three tests walk a table of the
// point, line and shape kinds, while pixel loading and the record test use the line kind alone.
// Applying a spread has a fixed order: set the colours and any baseline or shape, call
// initForApplying, load pixels, then call releaseSpread. Failures are reported through the shared
// error state at errorLevel rather than by return values, so an expected error has to be cleared
// before the next check that none is pending.
class ColorSpread : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
    static std::unique_ptr<RGB_COLOR> csRgb(float r, float g, float b)
    {
        auto color = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color->setRGB(r, g, b);
        return color;
    }
};

// One row per kind. make returns a new object that the caller must delete, so no state passes
// between tests. type is the type of the colour spread itself, and spreadType that of the
// geometric spread inside it.
struct COLOR_SPREAD_KIND_CASE {
    const char *name;
    std::function<COLOR_SPREAD *()> make;
    int32_t type;
    int32_t spreadType;
};

const COLOR_SPREAD_KIND_CASE colorSpreadKinds[] = {
    {"point", [] { return new COLOR_POINT_SPREAD(COLOR_POINT_SPREAD::newArgs()); }, COLOR_POINT_SPREAD_TYPE,
     POINT_SPREAD_TYPE},
    {"line", [] { return new COLOR_LINE_SPREAD(COLOR_LINE_SPREAD::newArgs()); }, COLOR_LINE_SPREAD_TYPE,
     LINE_SPREAD_TYPE},
    {"shape", [] { return new COLOR_SHAPE_SPREAD(COLOR_SHAPE_SPREAD::newArgs()); }, COLOR_SHAPE_SPREAD_TYPE,
     SHAPE_SPREAD_TYPE},
};

}  // namespace

TEST_F(ColorSpread, ANewKindOwnsItsColourSpreadAndHasNoSingleValue)
{
    for (const auto &k : colorSpreadKinds) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<COLOR_SPREAD> spread(k.make());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(spread->viewType(), k.type);
        ASSERT_NE(spread->viewSpread(), nullptr);
        EXPECT_EQ(spread->viewSpread()->viewType(), k.spreadType);
        EXPECT_EQ(spread->viewSpread()->viewSourceType(), SPREAD_COLOR_SOURCE);
        EXPECT_EQ(spread->sourceType(), SOURCE_TYPE_GRADIENT);
        EXPECT_FALSE(spread->isColor());
        char *pixel = nullptr;
        // A gradient has no one colour to return, so this call must fail.
        spread->viewValue(OTYPE_RGBA, &pixel);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        // The expected error is cleared here, or the errorPending check of the next kind would
        // fail on it.
        resetErrorState();
    }
}

// The point kind mixes its colours per pixel and builds no ramp; the line
// and shape kinds build theirs from the colours held when prepared.
TEST_F(ColorSpread, PreparingBuildsTheRampWhereTheKindUsesOne)
{
    auto red = csRgb(1, 0, 0), blue = csRgb(0, 0, 1);
    for (const auto &k : colorSpreadKinds) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<COLOR_SPREAD> spread(k.make());
        spread->setColors(red.get(), blue.get());
        // The casts give each kind only the geometry it takes, and this must be in place before
        // initForApplying. The point kind gets neither a baseline nor a shape.
        if (auto *line = dynamic_cast<COLOR_LINE_SPREAD *>(spread.get()))
            line->setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(100, 0));
        RECTANGLE outline(LONG_POINT(0, 0), LONG_POINT(40, 20), RECTANGLE::newArgs());
        if (auto *shaped = dynamic_cast<COLOR_SHAPE_SPREAD *>(spread.get())) shaped->setShape(&outline, FALSE);
        spread->initForApplying();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(spread->viewSpread()->isReady());
        // viewRampEntry takes the entry, then the channel, with 0 for red and 2 for blue. With red
        // first and blue second, entry 0 has blue 255 and entry 255 has red 255, while the point
        // kind reads 0 in both places.
        const bool ramp = k.type != COLOR_POINT_SPREAD_TYPE;
        // The ramp runs from the second colour at entry 0 to the first at 255.
        EXPECT_EQ(spread->viewSpread()->viewRampEntry(0, 2), ramp ? 255 : 0);
        EXPECT_EQ(spread->viewSpread()->viewRampEntry(255, 0), ramp ? 255 : 0);
        // This is 0 for all three kinds: the ramp ends in pure red, and the point kind has no
        // ramp.
        EXPECT_EQ(spread->viewSpread()->viewRampEntry(255, 2), 0);
        spread->releaseSpread();
        EXPECT_FALSE(spread->viewSpread()->isReady());
    }
}

// A line from red to blue: runs take the colour of where they lie.
TEST_F(ColorSpread, LoadedRunsRunFromTheFirstColourToTheSecond)
{
    auto red = csRgb(1, 0, 0), blue = csRgb(0, 0, 1);
    COLOR_LINE_SPREAD spread(COLOR_LINE_SPREAD::newArgs());
    spread.setColors(red.get(), blue.get());
    spread.setBaseline(FLOAT_POINT(0, 0), FLOAT_POINT(100, 0));
    PIX_VEC_LIST list(4096, OTYPE_RGBA);
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    // The 111 pixels run from -5 to 105, so they pass both ends of the baseline from 0 to 100. The
    // first and last pixels must therefore hold the pure end colours, not a mix.
    list.addPixRow(-5, 0, 111, &row, full);
    ASSERT_NE(row, nullptr);
    // Filling with 255 makes the zeros checked below meaningful, since only the spread can have
    // written them.
    std::memset(row->viewData(), 255, 4 * 111);
    // Before preparing, the spread refuses.
    spread.loadPixelData(&list);
    EXPECT_EQ(errorCode[errorLevel], ERR_SPREAD_NOT_READY);
    resetErrorState();
    spread.initForApplying();
    spread.loadPixelData(&list);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Each pixel takes four bytes, with red at byte 1 and blue at byte 3. The last pixel, index
    // 110, starts at byte 440.
    const unsigned char *first = row->viewData();
    const unsigned char *last = row->viewData() + 4 * 110;
    EXPECT_EQ(first[1], 255);
    EXPECT_EQ(first[3], 0);
    EXPECT_EQ(last[1], 0);
    EXPECT_EQ(last[3], 255);
    spread.releaseSpread();
    // Changing the colour afterwards does not reach the spread.
    red->setRGB(0, 1, 0);
    // The first colour still reads red 1.0, which also shows that releaseSpread leaves the stored
    // colours in place.
    EXPECT_EQ(spread.viewSpread()->viewValue(0, 0), 1.0f);
}

TEST_F(ColorSpread, ADuplicateHoldsItsOwnCopyOfTheSpread)
{
    auto red = csRgb(1, 0, 0), blue = csRgb(0, 0, 1);
    for (const auto &k : colorSpreadKinds) {
        SCOPED_TRACE(k.name);
        // A raw pointer is used because the original is deleted partway through, while the copy is
        // still in use.
        COLOR_SPREAD *original = k.make();
        original->setColors(red.get(), blue.get());
        SOURCE *made = nullptr;
        original->duplicate(&made);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        std::unique_ptr<COLOR_SPREAD> copy(dynamic_cast<COLOR_SPREAD *>(made));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->viewType(), k.type);
        ASSERT_NE(copy->viewSpread(), nullptr);
        EXPECT_NE(copy->viewSpread(), original->viewSpread());
        // Deleting the original before reading the copy's colours proves that the copy does not
        // depend on its spread. Entry (0, 0) is the red of the first colour and (1, 2) the blue of
        // the second.
        delete original;
        EXPECT_EQ(copy->viewSpread()->viewValue(0, 0), 1.0f);
        EXPECT_EQ(copy->viewSpread()->viewValue(1, 2), 1.0f);
    }
}

TEST_F(ColorSpread, ARecordReadsBackWithItsSpreadAndAnotherKindIsRefused)
{
    // Two of the damaged forms must be refused, but SHORT_BLOCK must load without error.
    enum class DAMAGE { NONE, OPACITY_SPREAD_HELD, OTHER_KIND_HELD, SHORT_BLOCK };
    const struct {
        const char *name;
        DAMAGE damage;
    } cases[] = {{"as written", DAMAGE::NONE},
                 {"an opacity spread in slot 1", DAMAGE::OPACITY_SPREAD_HELD},
                 {"a point spread in a line spread", DAMAGE::OTHER_KIND_HELD},
                 {"no reference slot", DAMAGE::SHORT_BLOCK}};
    auto red = csRgb(1, 0.5f, 0);
    auto blue = csRgb(0, 0, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *spread = new COLOR_LINE_SPREAD(COLOR_LINE_SPREAD::newArgs());
        spread->setColors(red.get(), blue.get());
        spread->setBaseline(FLOAT_POINT(1, 2), FLOAT_POINT(30, 4));
        spread->storeTree(&file);
        // Both ids are taken after storing and before unloadObjects, because from there on the
        // case works by id and no longer touches these pointers.
        const int32_t id = spread->viewObjectId();
        const int32_t held = spread->viewSpread()->viewObjectId();
        int32_t wrong = 0;
        if (c.damage == DAMAGE::OPACITY_SPREAD_HELD) {
            auto *other = new OPACITY_LINE_SPREAD(OPACITY_LINE_SPREAD::newArgs());
            other->storeTree(&file);
            // The id is that of the spread held inside the opacity spread, since that is what a
            // reference slot names.
            wrong = other->viewSpread()->viewObjectId();
        } else if (c.damage == DAMAGE::OTHER_KIND_HELD) {
            // Here the source is colour, as it should be, and only the geometry is wrong for a
            // line spread.
            auto *other = new POINT_SPREAD(SPREAD_COLOR_SOURCE, POINT_SPREAD::newArgs());
            file.storeObject(other);
            wrong = other->viewObjectId();
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Unloading makes viewObject below rebuild the object from its record, so the changes made
        // to the record take effect.
        file.unloadObjects();
        MEM_PERS_FILE::ENTITY &e = file.entities[id];
        if (c.damage == DAMAGE::NONE) {
            // The common header only, and one reference: the spread.
            EXPECT_EQ(e.size, COLOR_SPREAD_BODY - 4);
            ASSERT_EQ(e.refs.size(), 1u);
            EXPECT_EQ(e.refs[0], held);
        }
        // wrong stays 0 unless a case stored another spread, so 0 leaves the reference as written.
        if (wrong != 0) e.refs[0] = wrong;
        if (c.damage == DAMAGE::SHORT_BLOCK) e.refs.clear();
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.damage != DAMAGE::NONE && c.damage != DAMAGE::SHORT_BLOCK) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            // The pending error is left for the reset at the top of the loop, or for the one after
            // it.
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<COLOR_LINE_SPREAD *>(loaded);
        ASSERT_NE(back, nullptr);
        if (c.damage == DAMAGE::SHORT_BLOCK) {
            // An older record without the slot reads with none.
            EXPECT_EQ(back->viewSpread(), nullptr);
            continue;
        }
        ASSERT_NE(back->viewSpread(), nullptr);
        EXPECT_EQ(back->viewSpread()->viewObjectId(), held);
        // Green 0.5 is neither 0 nor 1, so a cleared or saturated channel would not pass, and it
        // is exact in a float, so plain equality works.
        EXPECT_EQ(back->viewSpread()->viewValue(0, 1), 0.5f);
    }
    resetErrorState();
}
