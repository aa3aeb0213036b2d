// Painting on embossed paper: the background laid first and the paint
// through the embossed texture over it, both one step of the picture's
// history; the texture's own image back after every perform (a failed one
// too), copies and comparison, and the stored record with its older and
// damaged forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "effects/emboss.h"
#include "effects/texture_paper_op.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/layout_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "effects/tests/picture_fixtures.h"
#include "paint/tests/paint_test_host.h"
#include "picture/libraries/texture.h"
#include "picture/tests/picture_render_fixture.h"
#include "pixels/raster_file.h"

namespace {

// The using declarations make putInterp and putShape callable from outside the class, so
// paintRedWithPaper, a free function, can give the op a test shape and a test interpreter.
class OPEN_PAPER_OP : public TEXTURE_PAPER_OP {
public:
    using TEXTURE_PAPER_OP::putInterp;
    using TEXTURE_PAPER_OP::putShape;
};

// An interpreter that fails once it has been asked for runs.
class FAILING_PAPER_INTERP : public render_test::RECT_INTERP {
public:
    using RECT_INTERP::RECT_INTERP;
    // Sets complete and adds no runs before it raises the error, so the failure arises inside the
    // perform, where the op has its own clean-up still to do.
    void interpretGeom(PIX_VEC_LIST *, Boolean *complete, Boolean) override
    {
        *complete = TRUE;
        reportError(ERR_INVALID_INVOCATION, "The paper test interpreter fails", "FAILING_PAPER_INTERP");
    }
};

// A one-byte texture image whose bytes rise across it.
RASTER_FILE *paperTextureImage(uint32_t side)
{
    // Only tile (0, 0) is written below, so the side has to fit in one tile; the callers ask for
    // 16.
    auto *image = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    image->createDefault(side, side, OTYPE_MASK, 0, 0);
    TILE *tile = nullptr;
    image->editTile(0, 0, &tile);
    // Without a tile there is nothing to fill or release, and the image goes back as createDefault
    // left it.
    if (tile == nullptr)
        return image;
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    // Rows are row_bytes apart, which need not equal the width. The value wraps at 256: the first
    // row of a 16-pixel image runs 0, 16, up to 240, and at x 15, y 4 the sum 240 + 16 gives 0
    // again. Neighbouring pixels therefore differ, which gives the embossing slopes to work on.
    for (int32_t y = 0; y < layout.height; ++y)
        for (int32_t x = 0; x < layout.width; ++x)
            layout.data[y * layout.row_bytes + x] = uint8_t((x * 16 + y * 4) % 256);
    image->releaseTile(tile);
    return image;
}

// Reads the whole image as one byte per pixel, so two calls can be compared to show whether a
// perform changed it.
std::vector<uint8_t> paperImageBytes(PIX_STORE *image)
{
    BBOX box;
    image->viewBBox(box);
    // The box includes its right and bottom edges, hence the + 1: edges 0 and 15 make 16 pixels a
    // side and 256 bytes.
    std::vector<uint8_t> bytes(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1));
    image->fillPixelBuffer(OTYPE_MASK, box, reinterpret_cast<char *>(bytes.data()), TRUE);
    return bytes;
}

// Paints red with the op over the box of the picture, through the
// interpreter.
void paintRedWithPaper(OPEN_PAPER_OP &op, PICTURE *picture, render_test::RECT_INTERP &interp)
{
    op.setSCPixelType(OTYPE_RGBA);
    const uint8_t replace[4] = {1, 0, 0, 0xFF};
    op.setReplaceBytes(replace);
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1.0f, 0.0f, 0.0f);
    op.setColor(&red);
    const BBOX &box = interp.rect;
    PIC_TEST_SHAPE shape(FLOAT_BBOX(float(box.top), float(box.left), float(box.right), float(box.bottom)));
    op.putShape(&shape, false);
    op.putInterp(&interp, false);
    op.replayOn(picture);
    // The shape is local to this function and the interpreter belongs to the caller, while the op
    // lives on. Both are taken out again so that the op keeps no pointer to an object that is
    // gone.
    op.putInterp(nullptr, false);
    op.putShape(nullptr, false);
}

class TexturePaperOp : public render_test::RenderTest {
protected:
    void replayOver(OPEN_PAPER_OP &op, render_test::RECT_INTERP &interp) { paintRedWithPaper(op, picture, interp); }
    paint_test::TEST_PAINT_HOST host;
};

} // namespace

namespace {

// The same over a picture of its own files, whose stores keep levels.
class TexturePaperPicture : public PictureEffectTest {
protected:
    // A member, so that it exists before the test body performs its first op and lasts until the
    // body has ended.
    paint_test::TEST_PAINT_HOST paperHost;
};

} // namespace

// A new op lays black at 25 %, then its colour at 75 %; with the
// background off only the colour is laid.
TEST_F(TexturePaperPicture, TheBackgroundIsLaidBeforeThePaint)
{
    // With the background, 102 x 0.75 = 76.5, then 76.5 x 0.25 + 255 x 0.75 = 210.4. Without it,
    // 102 x 0.25 + 191.25 = 216.75. The opposite order would give about 163, so 210 proves the
    // order. At paint opacity 0 only the black shows, 76.5, which proves that the paint's opacity
    // does not scale the background.
    const struct {
        bool background;
        float opacity;
        int red;
    } cases[] = {
        // Grey 102: under black at 25 % 76.5, then red at 75 %.
        {true, 0.75f, 210},
        {false, 0.75f, 217},
        {true, 0.0f, 77},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.red);
        TY_PATH path(temp.path("paper" + std::to_string(n++) + ".tsy").c_str());
        std::unique_ptr<PICTURE> picture(greyPicture(&path));
        OPEN_PAPER_OP op;
        // No colour is passed, and the reds expected above rely on the op still using its default
        // black.
        op.setBackground(c.background ? TRUE : FALSE, nullptr);
        op.setOpacity(c.opacity);
        render_test::RECT_INTERP interp(BBOX(0, 0, 63, 47));
        paintRedWithPaper(op, picture.get(), interp);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The tolerance of 2 allows for rounding to bytes in two blends, yet stays below the gap
        // of 7 between 210 and 217.
        EXPECT_NEAR(redAt(*picture, 10, 10), c.red, 2);
        picture->forceClose();
    }
}

// Performed as the editor performs it (a soft commit opens the step), the
// background and the paint are one step of the picture: one undo gives
// back every pixel as it was, one redo the painted result.  Plain and
// through a texture, with and without the background.
TEST_F(TexturePaperPicture, OneUndoTakesBackTheBackgroundWithThePaint)
{
    const struct {
        bool background;
        bool textured;
        int red;  // at (10, 10), untextured
    } cases[] = {
        {true, false, 210},
        {false, false, 217},
        {true, true, 0},
        {false, true, 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.background ? "background" : "no background") + (c.textured ? ", textured" : ""));
        TY_PATH path(temp.path("undo" + std::to_string(n++) + ".tsy").c_str());
        std::unique_ptr<PICTURE> picture(greyPicture(&path));
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        ASSERT_NE(store, nullptr);
        const BBOX whole(0, 0, 63, 47);
        // Reads the store anew at each call, so the same lambda serves for the picture before the
        // paint, after it, undone and redone.
        auto pixels = [&] {
            std::vector<char> bytes(size_t(64 * 48 * 4));
            store->fillPixelBuffer(OTYPE_RGBA, whole, bytes.data(), TRUE);
            return bytes;
        };
        const std::vector<char> before = pixels();
        TEXTURE texture(TEXTURE::newArgs());
        texture.setRef(1, paperTextureImage(16));
        // Comes after the first reading and before the perform, so the step that undo takes back
        // starts from exactly the pixels held in before.
        picture->softCommit();
        OPEN_PAPER_OP op;
        op.setBackground(c.background ? TRUE : FALSE, nullptr);
        if (c.textured)
            op.setAttenuator(&texture);
        // Read once the op is fully set up and compared after the perform: laying the background
        // must not leave the op's paint flags changed for its next use.
        const uint32_t flags = op.viewPaintFlags();
        // Smaller than the picture, so there are pixels the op must not touch. The point (10, 10)
        // lies inside it, and (40, 30) is one past its right and bottom edges.
        render_test::RECT_INTERP interp(BBOX(4, 8, 39, 29));
        paintRedWithPaper(op, picture.get(), interp);
        op.setAttenuator(nullptr);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(op.viewPaintFlags(), flags);
        const std::vector<char> after = pixels();
        EXPECT_NE(after, before);
        // A texture varies the strength of the paint from pixel to pixel, so no single red is
        // expected there and the zeros in the table are not compared.
        if (!c.textured) {
            EXPECT_NEAR(redAt(*picture, 10, 10), c.red, 2);
        }
        EXPECT_EQ(redAt(*picture, 40, 30), 102);
        // Starts FALSE so that an undo that finds nothing to take back is noticed.
        Boolean moved = FALSE;
        picture->undo(&moved);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(moved);
        // Were the background a step of its own, one undo would leave it in place, with red near
        // 77 instead of 102. The vectors are compared inside EXPECT_TRUE so that a failure prints
        // one red value and not 12288 bytes.
        EXPECT_TRUE(pixels() == before) << "undone at (10, 10): red " << redAt(*picture, 10, 10);
        picture->redo(&moved);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(moved);
        EXPECT_TRUE(pixels() == after) << "redone at (10, 10): red " << redAt(*picture, 10, 10);
        picture->forceClose();
    }
}

// The paint goes through an embossed copy of the texture; afterwards, and
// after a perform that fails, the texture holds its own image unchanged.
TEST_F(TexturePaperOp, TheTextureKeepsItsOwnImage)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing perform" : "perform");
        TEXTURE texture(TEXTURE::newArgs());
        // The pointer is kept as well as the bytes, because the test later asks both whether the
        // texture holds this same object and whether its content is unchanged.
        RASTER_FILE *own = paperTextureImage(16);
        texture.setRef(1, own);
        const std::vector<uint8_t> own_bytes = paperImageBytes(own);
        OPEN_PAPER_OP op;
        // With no background the bound further down needs only the paint's own blend.
        op.setBackground(FALSE, nullptr);
        op.setAttenuator(&texture);
        const render_test::IMAGE before = image(target);
        std::unique_ptr<render_test::RECT_INTERP> interp =
            fail ? std::make_unique<FAILING_PAPER_INTERP>(BBOX(0, 0, render_test::SIDE - 1, render_test::SIDE - 1))
                 : std::make_unique<render_test::RECT_INTERP>(
                       BBOX(0, 0, render_test::SIDE - 1, render_test::SIDE - 1));
        replayOver(op, *interp);
        EXPECT_EQ(errorPending(), fail);
        // The failing pass leaves its error pending on purpose; it is cleared so that the next
        // checks and the next pass start without it.
        resetErrorState();
        // Both checks are needed: an embossed copy left in the texture would fail the first, and
        // embossing done in place would pass it and fail the second.
        EXPECT_EQ(texture.viewImage(), own);
        EXPECT_EQ(paperImageBytes(own), own_bytes);
        if (!fail) {
            // Through the texture the paint is weaker than without it.
            const render_test::PIXEL4 now = pixel(target, 5, 5);
            // The bound is what full paint at 75 % would give, less 2 for rounding. A starting
            // value of 102 would give 216.75, so the limit would be 214.
            EXPECT_LT(now[1], uint8_t(before[5 * render_test::SIDE + 5][1] * 0.25 + 255 * 0.75 - 2));
        }
        op.setAttenuator(nullptr);
        target->commit();
    }
}

// Copies carry every setting and their own background colour; ops that
// differ in one setting are not equivalent; nothing is copied into another
// kind of op.
TEST_F(TexturePaperOp, CopiesCarryTheirOwnPartsAndDifferencesShow)
{
    TEXTURE_PAPER_OP op;
    RGB_COLOR blue(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    blue.setRGB(0.0f, 0.0f, 1.0f);
    op.setBackground(TRUE, &blue);
    op.setEmboss(45, 5, 150, 2);
    op.setHighlightIntensity(0.5f);
    op.setBackgroundOpacity(0.4f);
    BRED_OP *made = nullptr;
    op.duplicate(nullptr, &made, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The cast yields null if duplicate made another kind of op, which the next line catches.
    std::unique_ptr<TEXTURE_PAPER_OP> copy(dynamic_cast<TEXTURE_PAPER_OP *>(made));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isRecorded());
    EXPECT_TRUE(copy->isEquivalent(&op));
    int32_t angle = 0, depth = 0, intensity = 0, mode = 0;
    copy->viewEmboss(&angle, &depth, &intensity, &mode);
    EXPECT_EQ((std::array<int32_t, 4>{angle, depth, intensity, mode}), (std::array<int32_t, 4>{45, 5, 150, 2}));
    Boolean on = FALSE;
    COLOR *theirs = nullptr, *ours = nullptr;
    float highlight = 0.0f, opacity = 0.0f;
    copy->viewBackground(&on, &theirs, &highlight, &opacity);
    op.viewBackground(&on, &ours);
    EXPECT_TRUE(on);
    EXPECT_EQ(highlight, 0.5f);
    EXPECT_EQ(opacity, 0.4f);
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(theirs, ours);
    // The op holds a colour object of its own and not the caller's, so a caller may pass a local
    // colour and let it go.
    EXPECT_NE(ours, &blue);

    // Each entry changes one setting from the values given to op above. The steps are small, such
    // as 0.5 to 0.51, so a comparison with a loose tolerance would be caught.
    const struct {
        const char *name;
        void (*change)(TEXTURE_PAPER_OP &);
    } differences[] = {
        {"emboss mode", [](TEXTURE_PAPER_OP &o) { o.setEmboss(45, 5, 150, 1); }},
        {"emboss depth", [](TEXTURE_PAPER_OP &o) { o.setEmboss(45, 6, 150, 2); }},
        {"background flag", [](TEXTURE_PAPER_OP &o) { o.setBackground(FALSE, nullptr); }},
        {"highlight", [](TEXTURE_PAPER_OP &o) { o.setHighlightIntensity(0.51f); }},
        {"background opacity", [](TEXTURE_PAPER_OP &o) { o.setBackgroundOpacity(0.41f); }},
        {"background colour", [](TEXTURE_PAPER_OP &o) {
             // This colour is gone when the lambda returns, before the ops are compared; that
             // works because setBackground does not keep the pointer.
             RGB_COLOR green(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
             green.setRGB(0.0f, 1.0f, 0.0f);
             o.setBackground(TRUE, &green);
         }},
    };
    for (const auto &d : differences) {
        SCOPED_TRACE(d.name);
        // A new op for each entry keeps the changes from adding up, and the equality check before
        // the change shows that the change alone makes the difference.
        TEXTURE_PAPER_OP other;
        copy->_copyTo(&other);
        EXPECT_TRUE(other.isEquivalent(copy.get()));
        d.change(other);
        EXPECT_FALSE(other.isEquivalent(copy.get()));
    }
    EXPECT_FALSE(op.isEquivalent(nullptr));
    PAINT_OP plain(PAINT_OP::newArgs());
    EXPECT_FALSE(op.isEquivalent(&plain));
}

// A new op's defaults; the record at its offsets through a file; a record
// of the paint op's size widened; damaged records refused.
TEST_F(TexturePaperOp, TheRecordReadsBackAndADamagedOneIsRefused)
{
    {
        TEXTURE_PAPER_OP fresh;
        float opacity = 0.0f, highlight = 0.0f, background_opacity = 0.0f;
        fresh.viewOpacity(&opacity);
        Boolean on = FALSE;
        COLOR *color = nullptr;
        fresh.viewBackground(&on, &color, &highlight, &background_opacity);
        EXPECT_EQ(opacity, 0.75f);
        EXPECT_TRUE(on);
        EXPECT_EQ(highlight, 1.0f);
        EXPECT_EQ(background_opacity, 0.25f);
        ASSERT_NE(color, nullptr);
        int32_t e[4] = {};
        fresh.viewEmboss(&e[0], &e[1], &e[2], &e[3]);
        EXPECT_EQ((std::array<int32_t, 4>{e[0], e[1], e[2], e[3]}), (std::array<int32_t, 4>{135, 3, 300, 1}));
        EXPECT_EQ(fresh.viewKind(), 82);
    }
    enum DAMAGE { NONE, OLDER, FLAG_2, NAN_HIGHLIGHT, INFINITE_OPACITY, EMBOSS_IS_COLOUR, COLOUR_IS_EMBOSS };
    const struct {
        const char *name;
        DAMAGE damage;
        bool refused;
    } cases[] = {
        {"as written", NONE, false},
        {"paint op's size widened", OLDER, false},
        {"background flag 2", FLAG_2, true},
        {"highlight not a number", NAN_HIGHLIGHT, true},
        {"background opacity infinite", INFINITE_OPACITY, true},
        {"emboss slot holds the colour", EMBOSS_IS_COLOUR, true},
        {"colour slot holds the emboss", COLOUR_IS_EMBOSS, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        TEXTURE_PAPER_OP op;
        // These values differ from the defaults 1.0 and 0.25, so a field that was read can be told
        // from one that was filled in. Both are exact in binary, which lets them be compared with
        // EXPECT_EQ.
        op.setHighlightIntensity(0.625f);
        op.setBackgroundOpacity(0.375f);
        BRED_OP *made = nullptr;
        op.duplicate(nullptr, &made, nullptr);
        auto *copy = dynamic_cast<TEXTURE_PAPER_OP *>(made);
        ASSERT_NE(copy, nullptr);
        COLOR *color = nullptr;
        Boolean on = FALSE;
        copy->viewBackground(&on, &color);
        // The op's record names its emboss effect and colour by id, in slots 6 and 7, so those two
        // objects are stored as well.
        file.storeObject(copy);
        file.storeObject(copy->viewEmbossEffect());
        file.storeObject(color);
        // The ids are taken before unloadObjects, since the pointers are not used once the objects
        // have been unloaded.
        const int32_t id = copy->viewObjectId();
        const int32_t emboss_id = copy->viewEmbossEffect()->viewObjectId();
        const int32_t color_id = color->viewObjectId();
        file.unloadObjects();
        // A reference, so the damage done below changes the very record that viewObject reads
        // back.
        auto &stored = file.entities[id];
        ASSERT_EQ(stored.classNumber, TEXTURE_PAPER_OP_TYPE);
        ASSERT_EQ(stored.refs.size(), size_t(TEXTURE_PAPER_OP_REF_SLOTS));
        EXPECT_EQ(stored.refs[6], emboss_id);
        EXPECT_EQ(stored.refs[7], color_id);
        if (c.damage != OLDER) {
            // The stored data starts 4 bytes into the body, so its size and every offset into it
            // are 4 less than the constants.
            ASSERT_EQ(stored.size, TEXTURE_PAPER_OP_BODY_BYTES - 4);
            EXPECT_EQ(stored.data[TEXTURE_PAPER_BACKGROUND_AT - 4], 1);
            EXPECT_EQ(getFloat(stored.data.data(), TEXTURE_PAPER_BACKGROUND_OPACITY_AT - 4), 0.375f);
            EXPECT_EQ(getFloat(stored.data.data(), TEXTURE_PAPER_HIGHLIGHT_AT - 4), 0.625f);
        }
        switch (c.damage) {
        case OLDER:
            // Cuts off the fields that follow the paint op's part; the reference slots stay. The
            // size is changed with the data so that the two agree.
            stored.data.resize(size_t(PAINT_OP_BODY_BYTES - 4));
            stored.size = PAINT_OP_BODY_BYTES - 4;
            // The file says how long the operation's records were then.
            useLayoutBodies(file, {{TEXTURE_PAPER_OP_TYPE, PAINT_OP_BODY_BYTES}});
            break;
        case FLAG_2: stored.data[TEXTURE_PAPER_BACKGROUND_AT - 4] = 2; break;
        // A NaN compares false with every bound, so a check that only asks whether a value is too
        // small or too large would let it through.
        case NAN_HIGHLIGHT:
            putFloat(stored.data.data(), TEXTURE_PAPER_HIGHLIGHT_AT - 4, std::numeric_limits<float>::quiet_NaN());
            break;
        case INFINITE_OPACITY:
            putFloat(stored.data.data(), TEXTURE_PAPER_BACKGROUND_OPACITY_AT - 4,
                     std::numeric_limits<float>::infinity());
            break;
        // In this case and the next the id leads to an object that exists but is of the wrong
        // kind, so finding the object is not enough: its type has to be checked.
        case EMBOSS_IS_COLOUR: stored.refs[6] = color_id; break;
        case COLOUR_IS_EMBOSS: stored.refs[7] = emboss_id; break;
        case NONE: break;
        }
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            resetErrorState();
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        auto *back = dynamic_cast<TEXTURE_PAPER_OP *>(loaded);
        ASSERT_NE(back, nullptr);
        float highlight = 0.0f, background_opacity = 0.0f;
        COLOR *back_color = nullptr;
        back->viewBackground(&on, &back_color, &highlight, &background_opacity);
        // A widened record comes back with the background off, although a new op has it on, so an
        // older operation replays without a layer it never had. Highlight and background opacity
        // take the new op's defaults.
        EXPECT_EQ(on, c.damage == OLDER ? FALSE : TRUE);
        EXPECT_EQ(highlight, c.damage == OLDER ? 1.0f : 0.625f);
        EXPECT_EQ(background_opacity, c.damage == OLDER ? 0.25f : 0.375f);
        EXPECT_NE(back_color, nullptr);
        ASSERT_NE(back->viewEmbossEffect(), nullptr);
        EXPECT_TRUE(back->isRecorded());
    }
}
