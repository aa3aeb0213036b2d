// The paint operations: what a stroke gathers, what a replay paints, who
// owns the colour and the build-up effect, copies and comparison, stored
// records; the paint-from-source operation's host background.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/brushes/ellipse_brush.h"
#include "paint/paint_op.h"
#include "paint/tests/paint_test_host.h"
#include "picture/op_bases/rend_params.h"
#include "picture/tests/picture_render_fixture.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace paint_test {
using namespace gi_op_offsets;

namespace {

// Reaches the interpreter slot the way the gathering does.
template <class OP>
class OPEN_OP : public OP {
public:
    // Passing OP::newArgs() here lets a case declare the op without arguments. The op starts as a
    // PAINT_OP built directly does: no colour, opacity 1 and interpreter type 0.
    OPEN_OP() : OP(OP::newArgs()) {}
    using OP::putInterp;
    using OP::putShape;
    using OP::putColor;
};
using TEST_PAINT_OP = OPEN_OP<PAINT_OP>;

// The host is a member, so it exists before SetUp runs and outlasts the ops that a case declares
// in its body. An op may therefore still point at the host's colour or effect when it is
// destroyed.
class PaintOp : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        // The counter lives outside the fixture, so it has to go back to zero here, or one case's
        // count would carry into the next.
        deletedColors = 0;
    }
    void TearDown() override { resetErrorState(); }
    // The caller owns the result. Handing color.get() to setColor does not pass ownership on,
    // because the op keeps a colour object of its own.
    static std::unique_ptr<RGB_COLOR> rgb(float r, float g, float b)
    {
        auto color = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color->setRGB(r, g, b);
        return color;
    }
    TEST_PAINT_HOST host;
};

TEST_F(PaintOp, ANewOperationHasNoColourAndFullOpacity)
{
    PAINT_OP op(PAINT_OP::newArgs());
    EXPECT_EQ(op.viewPaintColor(), nullptr);
    EXPECT_EQ(op.viewBuildUpEffect(), nullptr);
    float opacity = 0.0f;
    op.viewOpacity(&opacity);
    EXPECT_EQ(opacity, 1.0f);
    EXPECT_EQ(op.viewKind(), PAINT_OP_KIND);
    EXPECT_EQ(op.viewInterpreterType(), 0);
    EXPECT_NE(op.viewAltOp(), nullptr);
    EXPECT_EQ(op.viewAltOp()->viewKind(), 67);
}

// A brush or line brush paints with the foreground colour and the Brushes
// panel's opacity; a fill keeps the operation's own.
TEST_F(PaintOp, AStrokeTakesTheSessionsColourAndOpacityAFillKeepsItsOwn)
{
    // The rows give the interpreter the same class and box and differ in its kind number, so the
    // choice between session and own values rests on that kind.
    const struct {
        const char *name;
        int32_t kind;
        bool takesSession;
    } cases[] = {{"brush", 801, true}, {"line brush", 803, true}, {"fill", 800, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEST_PAINT_OP op;
        auto own = rgb(1.0f, 0.0f, 0.0f);
        op.setColor(own.get());
        // The value 0.75 differs from both the session's 0.5 and a new op's 1.0, so the opacity
        // read back tells which source the gathering used.
        op.setOpacity(0.75f);
        render_test::RECT_INTERP interp(BBOX(0, 0, 3, 3), c.kind);
        // The interpreter is a local of the loop body, so it is lent with false, and the op must
        // not delete it.
        op.putInterp(&interp, false);
        EXPECT_EQ(op.viewInterpreterType(), c.kind);
        op._acqData();
        ASSERT_FALSE(errorPending());
        float opacity = 0.0f;
        op.viewOpacity(&opacity);
        if (c.takesSession) {
            EXPECT_EQ(op.viewPaintColor(), &host.foreground);
            EXPECT_EQ(opacity, 0.5f);
        } else {
            ASSERT_NE(op.viewPaintColor(), nullptr);
            EXPECT_TRUE(op.viewPaintColor()->isEquivalent(own.get()));
            EXPECT_EQ(opacity, 0.75f);
        }
        ASSERT_NE(op.viewRendParams(), nullptr);
        // The block holds the same colour pointer the op reports, not a copy, so it has to follow
        // whichever colour the gathering chose.
        EXPECT_EQ(op.viewRendParams()->source, op.viewPaintColor());
        EXPECT_EQ(op.viewRendParams()->effect, nullptr);
        // A second gathering without a release replaces the block.
        op._acqData();
        // The block is expected to be there again, and the single release that follows must leave
        // none behind although two gatherings were made.
        ASSERT_NE(op.viewRendParams(), nullptr);
        op._releaseData();
        EXPECT_EQ(op.viewRendParams(), nullptr);
        // The op was declared before the interpreter and so is destroyed after it. Emptying the
        // slot here keeps the op from ending with a pointer to a dead object.
        op.putInterp(nullptr, false);
    }
    EXPECT_EQ(deletedColors, 0);
}

// The flag is tested through two gatherings on the same op. With it set, both the op and its block
// point at the host's effect; with it cleared, the next gathering must drop the pointer left from
// the first.
TEST_F(PaintOp, TheDarkenFlagBorrowsTheSessionsBuildUpEffect)
{
    TEST_PAINT_OP op;
    render_test::RECT_INTERP interp(BBOX(0, 0, 3, 3), 801);
    op.putInterp(&interp, false);
    op.setDarken(TRUE);
    op._acqData();
    EXPECT_EQ(op.viewBuildUpEffect(), &host.buildUp);
    EXPECT_EQ(op.viewRendParams()->effect, static_cast<PICTURE_EFFECT *>(&host.buildUp));
    op._releaseData();
    op.setDarken(FALSE);
    op._acqData();
    EXPECT_EQ(op.viewBuildUpEffect(), nullptr);
    op._releaseData();
    op.putInterp(nullptr, false);
}

// The session's colour, borrowed for a stroke, is never written into or
// deleted: not by a later setColor of either model, nor with the op.
TEST_F(PaintOp, ABorrowedColourIsNeverChangedOrDeleted)
{
    // Blue makes a stray write visible: if setColor wrote green into the borrowed object, the
    // foreground would read g = 1 and b = 0 instead of g = 0 and b = 1.
    host.foreground.setRGB(0.0f, 0.0f, 1.0f);
    {
        TEST_PAINT_OP op;
        render_test::RECT_INTERP interp(BBOX(0, 0, 3, 3), 801);
        op.putInterp(&interp, false);
        op._acqData();
        op._releaseData();
        // Releasing the gathered data takes away the block but not the colour, so the op still
        // points at the session's foreground when setColor comes.
        ASSERT_EQ(op.viewPaintColor(), &host.foreground);
        auto green = rgb(0.0f, 1.0f, 0.0f);
        // Green has the same RGB model as the borrowed colour, which is the case where a held
        // colour would take the value in place. Because this one is borrowed, the op has to make a
        // colour of its own instead.
        op.setColor(green.get());
        float r, g, b;
        host.foreground.viewRGB(&r, &g, &b);
        EXPECT_EQ(b, 1.0f);
        EXPECT_EQ(g, 0.0f);
        ASSERT_NE(op.viewPaintColor(), &host.foreground);
        EXPECT_TRUE(op.viewPaintColor()->isEquivalent(green.get()));

        // Gathering again puts the foreground back in the slot, so the CMYK call below also meets
        // a borrowed colour, this time on the path that replaces the held object instead of
        // writing into it.
        op._acqData();
        op._releaseData();
        CMYK_COLOR cyan(newPersArgs(CMYK_COLOR_TYPE, CMYK_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        cyan.setCMYK(1.0f, 0.0f, 0.0f, 0.0f);
        op.setColor(&cyan);
        EXPECT_EQ(op.viewPaintColor()->viewModel(), OTYPE_CMYKA);
        // One more gathering and release run with the recorded flag set, so the count checked
        // below covers that state too.
        op.setRecorded(TRUE);
        op._acqData();
        op._releaseData();
        op.putInterp(nullptr, false);
    }
    // The inner scope has ended by now, so the count includes whatever the op's destructor did
    // with its colour.
    EXPECT_EQ(deletedColors, 0);
}

// A borrowed colour may end before the operation does (the session's
// colours go before the program's prototypes): the operation's end never
// looks at it.
TEST_F(PaintOp, ABorrowedColourGoneFirstIsNotTouchedAtTheEnd)
{
    // Holding the op by pointer lets the case end it at a chosen moment, after the colour has
    // gone.
    auto op = std::make_unique<TEST_PAINT_OP>();
    // The colour lives in storage of the test's own, so that its end can
    // leave the bytes behind scrambled.
    alignas(RGB_COLOR) unsigned char storage[sizeof(RGB_COLOR)];
    auto *borrowed = new (storage) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    // The false marks the colour as borrowed, and the destructor has to decide from the op's own
    // record of that, without asking the colour.
    op->putColor(borrowed, false);
    ASSERT_EQ(op->viewPaintColor(), borrowed);
    borrowed->~RGB_COLOR();
    // Without the scrambling, the dead colour's bytes might still look like a valid object, and a
    // read or virtual call through the old pointer could pass unnoticed.
    std::memset(storage, 0xA5, sizeof storage);
    op.reset();
    EXPECT_EQ(deletedColors, 0);
    EXPECT_FALSE(errorPending());
}

// Within one model the held colour takes the new value in place; another
// model replaces it by a duplicate.
TEST_F(PaintOp, SetColorKeepsTheModelOrReplaces)
{
    PAINT_OP op(PAINT_OP::newArgs());
    auto red = rgb(1.0f, 0.0f, 0.0f);
    op.setColor(red.get());
    // The address is kept to tell the two outcomes apart: a write in place leaves it the same,
    // while a replacement gives the op another object.
    COLOR *held = op.viewPaintColor();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, red.get());
    auto blue = rgb(0.0f, 0.0f, 1.0f);
    op.setColor(blue.get());
    EXPECT_EQ(op.viewPaintColor(), held);
    EXPECT_TRUE(held->isEquivalent(blue.get()));
    GRAY_COLOR grey(newPersArgs(GRAY_COLOR_TYPE, GRAY_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    grey.setGray(0.5f);
    // From this call on, held may point to a deleted object, so the checks below ask the op for
    // its colour again.
    op.setColor(&grey);
    ASSERT_NE(op.viewPaintColor(), nullptr);
    EXPECT_EQ(op.viewPaintColor()->viewModel(), OTYPE_GRAYA);
}

TEST_F(PaintOp, AStrokeLeavesTheBrushWithoutScatter)
{
    TEST_PAINT_OP op;
    ELLIPSE_BRUSH brush(ELLIPSE_BRUSH::newArgs());
    op.putInterp(&brush, false);
    // The qualified name calls the GRAPHIST_GI_OP version directly, without virtual dispatch, so
    // the amount reaches the brush through the stroke and not through the op's own setter.
    op.GRAPHIST_GI_OP::setRandomSpots(50);
    op._acqData();
    op._perform();
    EXPECT_EQ(brush.viewScatter(), 50);
    op._releaseData();
    // The brush can outlive the stroke, so the release must take back the 50 that _perform gave
    // it, or the scatter would stay for the brush's next use.
    EXPECT_EQ(brush.viewScatter(), 0);
    // A recorded copy's brush takes the amount at once.
    op.setRecorded(TRUE);
    op.setRandomSpots(50);
    EXPECT_EQ(brush.viewScatter(), 50);
    EXPECT_EQ(op.viewRandomSpots(), 50);
    op.putInterp(nullptr, false);
}

TEST_F(PaintOp, CopiesOwnTheirColourAndCompareOpacityExactly)
{
    auto op = std::make_unique<PAINT_OP>(PAINT_OP::newArgs());
    auto red = rgb(1.0f, 0.0f, 0.0f);
    op->setColor(red.get());
    op->setDarken(TRUE);
    op->setOpacity(0.5f);
    BRED_OP *made = nullptr;
    Boolean created = FALSE;
    op->duplicate(nullptr, &made, &created);
    ASSERT_FALSE(errorPending());
    // The copy comes back as a raw pointer that the caller must delete, so it is given an owner
    // before any assertion can leave the case.
    std::unique_ptr<BRED_OP> copy(made);
    auto *paint = dynamic_cast<PAINT_OP *>(made);
    ASSERT_NE(paint, nullptr);
    EXPECT_TRUE(created);
    EXPECT_TRUE(paint->isRecorded());
    ASSERT_NE(paint->viewPaintColor(), nullptr);
    EXPECT_NE(paint->viewPaintColor(), op->viewPaintColor());
    EXPECT_TRUE(op->isEquivalent(paint));
    // The next float above 0.5 is about 0.50000006, the smallest possible step up, so a comparison
    // with even a slight tolerance would wrongly call the two equal.
    paint->setOpacity(std::nextafter(0.5f, 1.0f));
    EXPECT_FALSE(op->isEquivalent(paint));
    paint->setOpacity(0.5f);
    PAINT_OP no_colour(PAINT_OP::newArgs());
    EXPECT_FALSE(op->isEquivalent(&no_colour));
    // The question is put both ways round because the missing colour is once on the argument's
    // side and once on the op's own, and neither order may read through the null pointer.
    EXPECT_FALSE(no_colour.isEquivalent(op.get()));
    EXPECT_FALSE(op->isEquivalent(nullptr));
}

TEST_F(PaintOp, ARecordedCopyReadsBackAndADamagedOneIsRefused)
{
    const struct {
        const char *name;
        bool swapSlots;
        bool refused;
    } cases[] = {{"as written", false, false}, {"colour slot holds no colour", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new PAINT_OP(PAINT_OP::newArgs());
        auto red = rgb(1.0f, 0.5f, 0.0f);
        op->setColor(red.get());
        BRED_OP *made = nullptr;
        op->duplicate(nullptr, &made, nullptr);
        // The source op goes before anything is stored, so the copy and its colour must stand on
        // their own.
        delete op;
        auto *copy = dynamic_cast<PAINT_OP *>(made);
        ASSERT_NE(copy, nullptr);
        file.storeObject(copy);
        // The colour is stored as an object of its own, since the op's record holds a reference to
        // it and not its value.
        file.storeObject(copy->viewPaintColor());
        // The id is read while the copy is still loaded; after the unload, the object is reached
        // through this id alone.
        const int32_t id = copy->viewObjectId();
        file.unloadObjects();
        // The refs array counts from zero, so slot 5 is refs[4]. The id put there names an object
        // that exists but is no colour, so the load must check the type of what it finds, not just
        // that something is there.
        if (c.swapSlots) {
            // Slot 5 names the op itself.
            file.entities[id].refs[4] = id;
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<PAINT_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(back->viewPaintColor(), nullptr);
        // The starting value -1 lies outside the stored components, so a viewRGB that left its
        // outputs alone would fail the checks.
        float r = -1, g = -1, b = -1;
        back->viewPaintColor()->viewRGB(&r, &g, &b);
        EXPECT_EQ(r, 1.0f);
        EXPECT_EQ(g, 0.5f);
        EXPECT_EQ(b, 0.0f);
        EXPECT_EQ(back->viewPaintColor()->viewType(), RGB_COLOR_TYPE);
        EXPECT_TRUE(back->viewPaintColor()->isEquivalent(red.get()));
        EXPECT_TRUE(back->isRecorded());
    }
}

TEST_F(PaintOp, PaintFromSourceTakesTheHostBackgroundColour)
{
    PAINT_SOURCE_OP op(PAINT_SOURCE_OP::newArgs());
    EXPECT_NE(op.viewPaintFlags() & PAINT_FLAG_HOST_BACKGROUND, 0u);
    EXPECT_EQ(op.viewKind(), PAINT_SOURCE_OP_KIND);
    auto red = rgb(1.0f, 0.0f, 0.0f);
    op.setColor(red.get());
    // While the host offers no background, the op keeps the colour it is given, as a plain paint
    // op does.
    EXPECT_TRUE(op.viewPaintColor()->isEquivalent(red.get()));
    auto host_bg = rgb(0.0f, 1.0f, 0.0f);
    host.hostBg = host_bg.get();
    op.setColor(red.get());
    // The same call with the same red now yields green: the host's background takes the place of
    // the argument.
    EXPECT_TRUE(op.viewPaintColor()->isEquivalent(host_bg.get()));

    op.setAltSource(3);
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    std::unique_ptr<BRED_OP> copy(made);
    auto *source_op = dynamic_cast<PAINT_SOURCE_OP *>(made);
    ASSERT_NE(source_op, nullptr);
    EXPECT_EQ(source_op->viewAltSource(), 3);
    EXPECT_TRUE(op.isEquivalent(source_op));
    source_op->setAltSource(0);
    EXPECT_FALSE(op.isEquivalent(source_op));
    // A plain paint op is not taken for one.
    PAINT_OP plain(PAINT_OP::newArgs());
    // The target lacks the derived class's fields, so nothing may be copied into it, not even the
    // colour that both classes have.
    op._copyTo(&plain);
    EXPECT_EQ(plain.viewPaintColor(), nullptr);
    // The local host_bg is destroyed before op and before the fixture's host, so the host's
    // pointer to it is cleared first.
    host.hostBg = nullptr;
}

// Replaying paints the colour where the interpreter lays its runs; an
// opacity of 0 or no interpreter paints nothing.
class PaintOpReplay : public render_test::RenderTest {
protected:
    TEST_PAINT_HOST host;
};

TEST_F(PaintOpReplay, ReplayPaintsTheColourAndNothingAtZeroOpacity)
{
    const struct {
        const char *name;
        float opacity;
        bool interp;
        bool paints;
    } cases[] = {{"full", 1.0f, true, true}, {"zero opacity", 0.0f, true, false}, {"no interpreter", 1.0f, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The picture is shared by the three cases, and the first one paints on it. A fresh image
        // per case gives each its own starting point.
        const render_test::IMAGE before = image(target);
        TEST_PAINT_OP op;
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        op.setColor(&red);
        op.setOpacity(c.opacity);
        op.setSCPixelType(OTYPE_RGBA);
        const uint8_t replace[4] = {1, 0, 0, 0xFF};
        op.setReplaceBytes(replace);
        const BBOX rect(4, 6, 20, 30);
        render_test::RECT_INTERP interp(rect);
        PIC_TEST_SHAPE shape(FLOAT_BBOX(4, 6, 20, 30));
        // The shape is set in every case, so the last row differs from the first only in having no
        // interpreter.
        op.putShape(&shape, false);
        if (c.interp) op.putInterp(&interp, false);
        op.replayOn(picture);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const render_test::PIXEL4 paint = {255, 255, 0, 0};
        // Pixels the interpreter covers are expected to go the whole way to the paint value, and
        // the rest must equal the earlier image. Where c.paints is false, that second rule holds
        // for the entire picture.
        expectImage(before, [&](int32_t x, int32_t y, const render_test::PIXEL4 &was) {
            return c.paints && interp.covers(x, y) ? towards(was, paint, 1.0) : same(was);
        });
        // Both slots are emptied because the shape and the interpreter, declared after the op, are
        // destroyed before it.
        op.putInterp(nullptr, false);
        op.putShape(nullptr, false);
    }
}

}  // namespace

}  // namespace paint_test
