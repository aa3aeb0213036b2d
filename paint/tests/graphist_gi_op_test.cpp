// The interpreter-driven operation base: its record, settings, comparison,
// key-frame colours, mask fitting, who deletes which part, and the runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <memory>
#include <string>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "geometry/rectangle.h"
#include "geometry/tests/brush_fixtures.h"
#include "paint/fill_interp.h"
#include "paint/graphist_gi_op.h"
#include "paint/session_gi_op_host.h"
#include "paint/tests/gi_op_test_host.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "picture/libraries/texture.h"
#include "picture/op_bases/attenuator.h"
#include "picture/op_masks/mask.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace gi_op_offsets {
namespace {

// A stored type of the painting kind that the paint library does not build,
// borrowed for the stored-record tests (204 bytes, 5 slots).
constexpr int32_t TEST_OP_TYPE = 6;

// Drives GRAPHIST_GI_OP through a subclass whose _perform only counts its calls and notes the
// interpreter held at that moment. The op asks the installed host for the session's brush, fill
// interpreter, shape, texture and selected lens, so most cases script the host's fields, run the
// op and look at what it holds afterwards. Ownership is shown by parts that count their deletions
// in counters shared by the file and zeroed in SetUp: a recorded op deletes the attenuator handed
// to it, a live one only borrows it. The host has to be installed before an op runs and taken out
// before it is destroyed. Two further fixtures put the op on a real session host and on real
// brushes.
class TEST_OP : public GRAPHIST_GI_OP {
public:
    static ImplConstr newArgs() { return newPersArgs(TEST_OP_TYPE, GRAPHIST_GI_OP_BODY_END, 4 * 6); }
    explicit TEST_OP(const ImplConstr &args) : GRAPHIST_GI_OP(TRUE, args) {}
    // The effects' form: with 1 passed, the op starts with empty names and clear paint flags and
    // performs with the process-wide fill interpreter.
    TEST_OP(int32_t global_fill, const ImplConstr &args) : GRAPHIST_GI_OP(FALSE, global_fill, args) {}
    int performed = 0;
    GEOM_INTERP *interpAtPerform = nullptr;
    // Stores the caller's pointer as it is, without going through setParts, so the shape must
    // outlive its use by the op.
    void setConstructionShape(GEOM_COMP *s) { shape = s; }
    using GRAPHIST_GI_OP::putInterp;

protected:
    // The base's own _perform reports an error, so an op that is to run needs this override. The
    // interpreter is noted here because performOn may swap it just for the run.
    void _perform() override
    {
        ++performed;
        interpAtPerform = viewInterp();
    }
};

// Lets a file build a TEST_OP from the stored type number; the read-back case casts the loaded
// object to that class. At namespace scope it is registered before the tests start.
const PERS_TYPE_REGISTRAR testOpRegistrar(TEST_OP_TYPE, buildPersObject<TEST_OP>);

// A part whose deletion is counted, and the uses of attenuators.
int deletedParts = 0;
// Counted apart, so that a case can check that each acquire is matched by a release.
int acquiredParts = 0;
int releasedParts = 0;

// Adds to the same counter as COUNTED_TEXTURE, so a total tells how many parts went, not which
// kind.
class COUNTED_FILL : public FILL_INTERP {
public:
    COUNTED_FILL() : FILL_INTERP(FILL_INTERP::newArgs()) {}
    ~COUNTED_FILL() override { ++deletedParts; }
};

// An attenuator of the texture kind whose acquire and release only count, so no texture data is
// needed.
class COUNTED_TEXTURE : public ATTENUATOR {
public:
    COUNTED_TEXTURE() : ATTENUATOR(newPersArgs(186, 132, 12), ATTENUATOR_KIND_TEXTURE) {}
    ~COUNTED_TEXTURE() override { ++deletedParts; }
    void acquire() override { ++acquiredParts; }
    void release() override { ++releasedParts; }
};

using HOST = paint_test::TEST_GI_OP_HOST;

class GraphistGiOp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A reported error stays pending until it is reset, and one left by an earlier test would
        // fail the first errorPending check here.
        resetErrorState();
        deletedParts = 0;
        acquiredParts = releasedParts = 0;
        GRAPHIST_GI_OP_HOST::install(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture; left installed, the pointer would outlive it.
        GRAPHIST_GI_OP_HOST::install(nullptr);
        resetErrorState();
    }
    HOST host;
};

TEST_F(GraphistGiOp, ANewOperationHoldsItsDefaultsAtTheirOffsets)
{
    // The fields are read at their offsets in the body as well as through getters, because the
    // stored record is laid out by these offsets: a moved field could still satisfy its getter.
    TEST_OP op(TEST_OP::newArgs());
    ASSERT_FALSE(errorPending());
    const unsigned char *b = op.viewBody();
    EXPECT_EQ(b[PLAIN_REPLACE], 1);
    EXPECT_EQ(getU32(b, COLOR_WORD), 0u);
    EXPECT_EQ(getU32(b, PAINT_FLAGS), 2u);
    EXPECT_STREQ(reinterpret_cast<const char *>(b + FIRST_NAME), "Default");
    EXPECT_STREQ(reinterpret_cast<const char *>(b + SECOND_NAME), "default");
    EXPECT_EQ(getU32(b, OPACITY), 0x3F800000u) << "opacity 1.0 as a float";
    EXPECT_EQ(b[REGION_LAYER_FLAG], 0);
    EXPECT_EQ(b[DARKEN], 0);
    EXPECT_EQ(b[RECORDED], 0);
    int16_t c = 0, k = 0, r = 0;
    // The user's brush and spacing start out equal to the defaults, so both getters must give the
    // same values.
    op.viewDefaultBrush(&c, &k, &r);
    EXPECT_EQ((std::array<int16_t, 3>{c, k, r}), (std::array<int16_t, 3>{4, 0, 2}));
    op.viewUserBrush(&c, &k, &r);
    EXPECT_EQ((std::array<int16_t, 3>{c, k, r}), (std::array<int16_t, 3>{4, 0, 2}));
    int32_t spacing = 0;
    op.viewDefaultSpacing(&spacing);
    EXPECT_EQ(spacing, 25);
    op.viewUserSpacing(&spacing);
    EXPECT_EQ(spacing, 25);
    FLOAT_BBOX last;
    op.viewLastRenderedBBox(last);
    EXPECT_TRUE(last.isEmpty());

    // The effects' form leaves the names empty and the paint flags clear.
    TEST_OP effect(1, TEST_OP::newArgs());
    EXPECT_EQ(effect.viewBody()[FIRST_NAME], 0);
    EXPECT_EQ(effect.viewBody()[SECOND_NAME], 0);
    EXPECT_EQ(effect.viewPaintFlags(), 0u);
    EXPECT_EQ(effect.viewBody()[PLAIN_REPLACE], 1);
}

TEST_F(GraphistGiOp, ColourBytesAreStoredLowestFirstAndInterpolatedWithHalvesUp)
{
    TEST_OP op(TEST_OP::newArgs());
    // 0x1FF and -1 both keep 0xFF as their low byte. With the first argument in the lowest byte,
    // 0, FF, FF, FF read as the word 0xFFFFFF00.
    op.setColor(0, 255, 0x1FF, -1);
    EXPECT_EQ(getU32(op.viewBody(), COLOR_WORD), 0xFFFFFF00u) << "only the low 8 bits of each";
    op.setColor(0, 255, 0, 255);
    uint8_t b0, b1, b2, b3;
    op.viewColor(&b0, &b1, &b2, &b3);
    EXPECT_EQ((std::array<int, 4>{b0, b1, b2, b3}), (std::array<int, 4>{0, 255, 0, 255}));

    // Halfway between 0 and 255 is 127.5, which gives 128 in both directions; a quarter of the way
    // is 63.75, which gives 64. A fraction that is not a number must still give a defined byte,
    // here 0.
    const struct {
        uint8_t a, b;
        float t;
        uint8_t expected;
    } cases[] = {
        {0, 255, 0.5f, 128}, {0, 255, 0.25f, 64}, {255, 0, 0.5f, 128}, {0, 255, 0.0f, 0},
        {0, 255, 1.0f, 255}, {40, 40, 0.7f, 40},  {0, 255, NAN, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(interpolatedColorByte(c.a, c.b, c.t), c.expected) << int(c.a) << "->" << int(c.b) << " at " << c.t;
}

TEST_F(GraphistGiOp, EquivalenceIgnoresShapeAttenuatorRegionLayerAndDarken)
{
    // Each change is made to one of two fresh ops. The attenuator row marks its op recorded first,
    // so that the op deletes the new texture; the row thereby also shows that the recorded flag
    // does not count. The shape and interpreter rows pass locals that die when the lambda returns,
    // so they rely on setParts keeping copies.
    const struct {
        const char *name;
        void (*change)(TEST_OP &);
        bool equivalent;
    } cases[] = {
        {"same", [](TEST_OP &) {}, true},
        {"darken", [](TEST_OP &op) { op.setDarken(TRUE); }, true},
        {"region layer", [](TEST_OP &op) { op.viewBody()[REGION_LAYER_FLAG] = 1; }, true},
        {"attenuator", [](TEST_OP &op) { op.setRecorded(TRUE); op.setAttenuator(new COUNTED_TEXTURE); }, true},
        {"shape", [](TEST_OP &op) { RECTANGLE r(RECTANGLE::newArgs()); op.setParts(&r, nullptr); }, true},
        {"opacity", [](TEST_OP &op) { op.setOpacity(0.5f); }, false},
        {"colour", [](TEST_OP &op) { op.setColor(1, 0, 0, 0); }, false},
        {"combine mode", [](TEST_OP &op) { op.viewBody()[COMBINE_MODE] = 2; }, false},
        {"random spots", [](TEST_OP &op) { op.setRandomSpots(50); }, false},
        {"paint flags", [](TEST_OP &op) { op.setPaintFlags(6); }, false},
        {"channels", [](TEST_OP &op) { op.setSCPixelType(Otype(1)); }, false},
        {"second name", [](TEST_OP &op) { op.setNames("Default", "other"); }, false},
        {"only one has an interpreter", [](TEST_OP &op) { FILL_INTERP f(FILL_INTERP::newArgs()); op.setParts(nullptr, &f); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TEST_OP a(TEST_OP::newArgs());
        TEST_OP b(TEST_OP::newArgs());
        c.change(b);
        // A change that was refused would leave the two ops alike and let the rows expecting
        // equality pass for nothing.
        ASSERT_FALSE(errorPending());
        // Asked both ways round, since a check made on one side only, such as for a missing
        // interpreter, could answer differently.
        EXPECT_EQ(bool(a.isEquivalent(&b)), c.equivalent);
        EXPECT_EQ(bool(b.isEquivalent(&a)), c.equivalent);
    }
    TEST_OP a(TEST_OP::newArgs());
    EXPECT_FALSE(a.isEquivalent(nullptr));
}

TEST_F(GraphistGiOp, NamesOfSixtyFourBytesOrMoreAreRefused)
{
    TEST_OP op(TEST_OP::newArgs());
    // 63 characters and the closing zero fill 64 bytes, the longest name taken; one character more
    // leaves no room for the zero.
    const std::string longest(63, 'n');
    op.setNames(longest.c_str(), "b");
    ASSERT_FALSE(errorPending());
    const std::string too_long(64, 'n');
    // The second name is short enough by itself, yet it must not be stored either: a refused call
    // changes neither name.
    op.setNames(too_long.c_str(), "c");
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    char first[GRAPHIST_GI_OP_NAME_BYTES + 1], second[GRAPHIST_GI_OP_NAME_BYTES + 1];
    op.viewNames(first, second);
    EXPECT_EQ(std::string(first), longest) << "the stored names stay";
    EXPECT_STREQ(second, "b");
}

TEST_F(GraphistGiOp, AMaskIsFittedByTheLargerFactorAndEmptyBoxesAreNotFitted)
{
    // Boxes include both edges, so 0 to 49 is 50 pixels. The first row asks for 100 / 50 = 2
    // across and 50 / 50 = 1 down, and 2 wins. In the last, 5 pixels onto 1 give 0.2, where a
    // plain difference of edges would give 0.
    const struct {
        BBOX mask, target;
        bool fits;
        float factor;
    } cases[] = {
        {BBOX(0, 0, 49, 49), BBOX(0, 0, 99, 49), true, 2.0f},
        {BBOX(0, 0, 99, 49), BBOX(10, 10, 59, 34), true, 0.5f},
        {BBOX(0, 0, 9, 9), BBOX(0, 0, 9, 9), true, 1.0f},
        {BBOX(), BBOX(0, 0, 99, 49), false, 0.0f},
        {BBOX(0, 0, 49, 49), BBOX(), false, 0.0f},
        {BBOX(0, 0, 4, 4), BBOX(0, 0, 0, 0), true, 0.2f},
    };
    for (const auto &c : cases) {
        // Starts at a value no row expects, so a fit that reports success without writing the
        // factor fails.
        float factor = -1.0f;
        EXPECT_EQ(maskFitFactor(c.mask, c.target, &factor), c.fits);
        if (c.fits) {
            EXPECT_FLOAT_EQ(factor, c.factor);
        }
    }
}

TEST_F(GraphistGiOp, ARecordReadsBackAndADamagedOneIsRefused)
{
    // Each row overwrites one field of the stored bytes: width 4 writes a word, other widths fill
    // that many bytes with the value, and 0 leaves the record alone as the control. The name rows
    // fill the whole field so that no closing zero remains.
    const struct {
        const char *name;
        int32_t offset;
        int32_t width;
        uint32_t value;
        bool refused;
    } cases[] = {
        {"as written", 0, 0, 0, false},
        {"combine mode beyond the four", COMBINE_MODE, 1, 4, true},
        {"condition beyond the three", CONDITION, 1, 3, true},
        {"recorded flag neither 0 nor 1", RECORDED, 1, 2, true},
        {"opacity not a number", OPACITY, 4, 0x7FC00000u, true},
        {"first name without its end", FIRST_NAME, GRAPHIST_GI_OP_NAME_BYTES, 'x', true},
        {"second name without its end", SECOND_NAME, GRAPHIST_GI_OP_NAME_BYTES, 'y', true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Refused rows leave their error pending when they continue, so it is cleared before the
        // next round.
        resetErrorState();
        MEM_PERS_FILE file;
        auto *op = new TEST_OP(TEST_OP::newArgs());
        op->setColor(1, 2, 3, 4);
        op->setOpacity(0.25f);
        op->setNames("Soft", "round");
        file.storeObject(op);
        // Taken before unloadObjects, after which op is not to be used. The later viewObject then
        // has to build a new object from the stored bytes.
        const int32_t id = op->viewObjectId();
        file.unloadObjects();
        unsigned char *stored = file.entities[id].data.data();
        // Stored data start at buffer offset 4.
        if (c.width == 4)
            putU32(stored, size_t(c.offset - 4), c.value);
        else if (c.width > 0)
            std::memset(stored + c.offset - 4, int(c.value), size_t(c.width));
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The cast shows that the registered builder made the object, not just that some object
        // was loaded.
        auto *back = dynamic_cast<TEST_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        uint8_t b0, b1, b2, b3;
        back->viewColor(&b0, &b1, &b2, &b3);
        EXPECT_EQ((std::array<int, 4>{b0, b1, b2, b3}), (std::array<int, 4>{1, 2, 3, 4}));
        float opacity = 0;
        back->viewOpacity(&opacity);
        // 0.25 has an exact float form, so plain equality holds after the round trip.
        EXPECT_EQ(opacity, 0.25f);
        char first[GRAPHIST_GI_OP_NAME_BYTES + 1], second[GRAPHIST_GI_OP_NAME_BYTES + 1];
        back->viewNames(first, second);
        EXPECT_STREQ(first, "Soft");
        EXPECT_STREQ(second, "round");
    }
}

TEST_F(GraphistGiOp, AnOperationDeletesOnlyThePartsItOwns)
{
    // Declared outside the block so that it outlives the op: a deletion by the op would show in
    // the counter before this object's own destructor runs.
    COUNTED_FILL session_fill;
    host.fill = &session_fill;
    {
        // A recorded copy owns its duplicated parts but not the session's
        // fill interpreter that performOn swaps in.
        auto op = std::make_unique<TEST_OP>(TEST_OP::newArgs());
        op->setRecorded(TRUE);
        // This interpreter and the rectangle are declared after op and so are destroyed before it;
        // the op must be holding copies. Being a plain FILL_INTERP, it does not touch the counter.
        FILL_INTERP own(FILL_INTERP::newArgs());
        RECTANGLE rect(RECTANGLE::newArgs());
        op->setParts(&rect, &own);
        ASSERT_FALSE(errorPending());
        op->performOn(nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op->interpAtPerform, &session_fill);
        EXPECT_EQ(host.progressSteps, 0) << "the progress step is closed";
    }
    EXPECT_EQ(deletedParts, 0) << "the session's fill interpreter survives the recorded copy";

    {
        // The global-fill form borrows the process-wide interpreter.
        auto op = std::make_unique<TEST_OP>(1, TEST_OP::newArgs());
        // Marked recorded because that is the state in which an op deletes its parts; the shared
        // interpreter must be spared even so.
        op->setRecorded(TRUE);
        op->performOn(nullptr);
        EXPECT_EQ(op->interpAtPerform, GRAPHIST_GI_OP::globalFillInterp());
    }
    // Asked after the op is gone: the process-wide interpreter must still be there to answer.
    EXPECT_EQ(GRAPHIST_GI_OP::globalFillInterp()->viewKind(), FILL_INTERP_KIND);

    COUNTED_TEXTURE session_texture;
    host.texture = &session_texture;
    {
        // A live operation borrows the session's texture, and drops it
        // (never deletes it) when the next command runs without it.
        auto op = std::make_unique<TEST_OP>(TEST_OP::newArgs());
        // With the toggle on, performOn takes the texture, acquires it once and releases it once,
        // but goes on holding the pointer.
        host.textureOn = TRUE;
        op->performOn(nullptr);
        EXPECT_EQ(op->attenuatorPtr(), &session_texture);
        EXPECT_EQ(acquiredParts, 1);
        EXPECT_EQ(releasedParts, 1);
        // The toggle is read again on each run, so switching it off makes the next performOn drop
        // the pointer. A further run and releaseMask then meet an op with no attenuator.
        host.textureOn = FALSE;
        op->performOn(nullptr);
        EXPECT_EQ(op->attenuatorPtr(), nullptr);
        op->performOn(nullptr);
        op->releaseMask();
    }
    EXPECT_EQ(deletedParts, 0) << "the session's texture survives";

    {
        // A texture handed to a live operation stays its giver's; one
        // handed to a recorded copy is the copy's to delete.
        auto live = std::make_unique<TEST_OP>(TEST_OP::newArgs());
        // Both ops end at the closing brace. Only the recorded one may delete its texture, which
        // makes the count exactly 1; a 2 would mean that the live op had deleted the session's
        // too.
        live->setAttenuator(&session_texture);
        EXPECT_TRUE(live->viewTextureFlag());
        auto recorded = std::make_unique<TEST_OP>(TEST_OP::newArgs());
        recorded->setRecorded(TRUE);
        recorded->setAttenuator(new COUNTED_TEXTURE);
    }
    EXPECT_EQ(deletedParts, 1);
}

TEST_F(GraphistGiOp, SetTextureTakesACopyOfItsOwn)
{
    TEXTURE texture("Grain", "Papers", TEXTURE::newArgs());
    TEST_OP op(TEST_OP::newArgs());
    // Unlike setAttenuator, which only borrows on a live op, setTexture gives even a live op a
    // copy that it deletes itself.
    op.setTexture(&texture);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *first = dynamic_cast<TEXTURE *>(op.attenuatorPtr());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, &texture);
    EXPECT_TRUE(op.viewTextureFlag());
    char name[TEXTURE_LIB_NAME_BYTES + 1];
    first->viewName(name);
    EXPECT_STREQ(name, "Grain");
    // A second texture replaces (and deletes) the first copy; no texture
    // leaves none.  The sanitizer run sees the deletions.
    op.setTexture(&texture);
    // Not compared with the first copy: that one has been deleted, and the new one may lie at the
    // same address.
    EXPECT_NE(op.attenuatorPtr(), nullptr);
    op.setTexture(nullptr);
    EXPECT_EQ(op.attenuatorPtr(), nullptr);
}

TEST_F(GraphistGiOp, MoveMaskByAnchorsAMaskOnTheSelectedLens)
{
    // The offset is the outline's top left corner less the lens's, plus half the softness. The
    // outline starts at x 30, y 40 and the lens at left 20, top 10, which gives (10, 30); a
    // softness of 5 adds 2 to each, as the half is cut to a whole number. Without a lens the mask
    // keeps the offset it had.
    const struct {
        const char *what;
        BBOX lens;
        int32_t softness;
        bool mask;
        LONG_POINT offset;
    } cases[] = {
        {"hard edge", BBOX(10, 20, 80, 90), 0, true, LONG_POINT(30 - 20, 40 - 10)},
        {"soft edge: half of 5", BBOX(10, 20, 80, 90), 5, true, LONG_POINT(12, 32)},
        {"no lens selected", BBOX(), 0, true, LONG_POINT(-1, -1)},
        {"a texture", BBOX(10, 20, 80, 90), 0, false, LONG_POINT(-1, -1)},
    };
    for (const auto &c : cases) {
        host.lensBox = c.lens;
        host.softness = c.softness;
        TEST_OP op(TEST_OP::newArgs());
        MASK *mask = nullptr;
        if (c.mask) {
            mask = new MASK(MASK::newArgs());
            mask->setOutline(new RECTANGLE(LONG_POINT(30, 40), LONG_POINT(50, 60), RECTANGLE::newArgs()));
            // A value the anchored rows never produce, so an offset left alone can be told from
            // one that was set.
            mask->setOffset(LONG_POINT(-1, -1));
            op.setAttenuator(mask);
        } else {
            // Recorded first, so that the op deletes the texture it is given.
            op.setRecorded(TRUE);
            op.setAttenuator(new COUNTED_TEXTURE);
        }
        // The 100, 100 shows up in none of the expected offsets: they follow from the lens, the
        // outline and the softness alone.
        op.moveMaskBy(100, 100);
        EXPECT_FALSE(errorPending()) << c.what << ": " << errorMessage[errorLevel];
        // The texture row has no offset to look at; for it the check is that the call raises no
        // error.
        if (mask != nullptr) {
            LONG_POINT offset;
            mask->viewOffset(offset);
            EXPECT_EQ(offset.x, c.offset.x) << c.what;
            EXPECT_EQ(offset.y, c.offset.y) << c.what;
        }
    }
}

// The session's host, with the palettes' part scripted.
class PALETTES : public GI_OP_PALETTES {
public:
    // Answers fit as TRUE though it has no mask, unlike a host without palettes, which sets it to
    // FALSE.
    PIX_STORE *viewSelectedOpMask(Boolean *fit) override
    {
        *fit = TRUE;
        return nullptr;
    }
    void resetOpMaskButton() override { ++resets; }
    Boolean isTextureOn() override { return textureOn; }
    Boolean textureOn = TRUE;
    int resets = 0;
};

// Has no scripted host: the case installs one built on a real session.
class SessionGiOpHost : public SessionFoldersTest {};

TEST_F(SessionGiOpHost, AnswersFromTheSessionAndThePalettes)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    SESSION_GI_OP_HOST host(&session);
    host.install();
    EXPECT_EQ(GRAPHIST_GI_OP_HOST::current(), &host);
    EXPECT_EQ(host.viewFillInterp(), dynamic_cast<GEOM_INTERP *>(session.viewShapeList()));
    // Without this the comparison above would also pass with both sides null.
    EXPECT_NE(host.viewFillInterp(), nullptr);
    EXPECT_EQ(host.viewCurrentPicture(), nullptr);
    EXPECT_EQ(host.viewCurrentChannels(), Otype(1));

    // Without the application's palettes: no mask, no texture toggle.
    Boolean fit = TRUE;
    EXPECT_EQ(host.viewSelectedOpMask(&fit), nullptr);
    EXPECT_FALSE(fit);
    EXPECT_FALSE(host.isTextureOn());
    BBOX lens;
    // Must come back as 0 even though the answer is FALSE, so a caller never reads a stale
    // softness.
    int32_t softness = 9;
    EXPECT_FALSE(host.viewSelectedLensAnchor(lens, &softness));
    EXPECT_EQ(softness, 0);

    // With them, a live command takes the session's texture, resets the
    // mask button and leaves the texture its giver's.
    PALETTES palettes;
    host.setPalettes(&palettes);
    TEXTURE texture("Grain", nullptr, TEXTURE::newArgs());
    host.setCurrentTexture(&texture);
    {
        // The op lives in an inner block so that it is gone before the texture it borrows and the
        // palettes are detached.
        TEST_OP op(TEST_OP::newArgs());
        op.performOn(nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op.performed, 1);
        EXPECT_EQ(op.attenuatorPtr(), &texture);
        EXPECT_EQ(op.interpAtPerform, host.viewFillInterp());
        EXPECT_EQ(palettes.resets, 1);
    }
    host.setPresetFlag(3);
    EXPECT_EQ(host.viewPresetFlag(), 3);
    // The palettes and the texture were declared after the host and so are destroyed before it;
    // clearing both keeps it from holding dead pointers.
    host.setPalettes(nullptr);
    host.setCurrentTexture(nullptr);
}

TEST_F(GraphistGiOp, AStrokeWithoutABrushIsAbortedSilently)
{
    TEST_OP op(TEST_OP::newArgs());
    // Differs from the default of 25, so a spacing overwritten before the abort would show.
    op.setUserSpacing(7);
    op.acquireData();
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    EXPECT_EQ(host.invalidBrushShown, 1);
    int32_t spacing = 0;
    op.viewUserSpacing(&spacing);
    EXPECT_EQ(spacing, 7) << "no user value taken";
    GEOM_COMP *shape = nullptr;
    op.viewShape(&shape);
    EXPECT_EQ(shape, nullptr);
}

// Brushes build their tips in the pixel session.
class GraphistGiOpStroke : public BrushTest {
protected:
    void SetUp() override
    {
        BrushTest::SetUp();
        // Goes in after the base fixture is ready and comes out before that is torn down, the
        // reverse order.
        GRAPHIST_GI_OP_HOST::install(&host);
    }
    void TearDown() override
    {
        GRAPHIST_GI_OP_HOST::install(nullptr);
        BrushTest::TearDown();
    }
    HOST host;
};

TEST_F(GraphistGiOpStroke, AFastStrokeWorksOnACopyOfTheBrush)
{
    auto brush_owner = ellipse(9, 0.5f);
    ELLIPSE_BRUSH &brush = *brush_owner;
    FREEHAND_STR stroke(FREEHAND_STR::newArgs());
    host.brush = &brush;
    host.gc = &stroke;
    // At zoom 0 the op paints with the session's brush itself; at 2 it must hold another object,
    // so that reducing it leaves the session's brush alone.
    for (int32_t zoom : {0, 2}) {
        SCOPED_TRACE(zoom);
        resetErrorState();
        host.zoom = zoom;
        TEST_OP op(TEST_OP::newArgs());
        op.acquireData();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << errorMessage[errorLevel];
        EXPECT_EQ(op.viewInterp() == &brush, zoom < 2);
        EXPECT_TRUE(op.usesRegionLayer());
        op.releaseData();
        // After releaseData the op holds neither the brush nor a copy, so the next round starts
        // afresh with the same brush.
        EXPECT_EQ(op.viewInterp(), nullptr);
    }
}

TEST_F(GraphistGiOp, AFreehandStrokeIsNotPaintedTwice)
{
    const struct {
        const char *name;
        bool freehand;
        int performedAtEnd;
    } cases[] = {{"freehand", true, 0}, {"rectangle", false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FREEHAND_STR stroke(FREEHAND_STR::newArgs());
        RECTANGLE rect(RECTANGLE::newArgs());
        // The cast on one arm gives both arms of the conditional a common type.
        GEOM_COMP *shape = c.freehand ? static_cast<GEOM_COMP *>(&stroke) : &rect;
        TEST_OP op(TEST_OP::newArgs());
        op.setConstructionShape(shape);
        // The end of construction performs the op once for a rectangle, but not for a freehand
        // stroke, where another run would lay the paint a second time.
        op.noteConstructionEnd();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Read after the call, this also shows that the borrowed shape is still intact.
        ASSERT_EQ(shape->viewPersType(), c.freehand ? FREEHAND_STR_TYPE : RECTANGLE_TYPE);
        EXPECT_EQ(op.performed, c.performedAtEnd);
    }
}

TEST_F(GraphistGiOp, TheBaseHasNoPixelWork)
{
    // Leaves _perform as the base has it. An op class that forgets to override it thus gets an
    // error naming the method instead of silently painting nothing.
    class BARE : public GRAPHIST_GI_OP {
    public:
        BARE() : GRAPHIST_GI_OP(FALSE, TEST_OP::newArgs()) {}
    } bare;
    bare.replayOn(nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "GRAPHIST_GI_OP::_perform( )");
}

} // namespace

}  // namespace gi_op_offsets
