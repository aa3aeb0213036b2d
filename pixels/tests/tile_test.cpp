/*
 * Checks tiles, rectangular blocks of a picture's pixels, over plain byte buffers. The tests lay a
 * BufferTile over a box, call the tile and compare the bytes found through at(row, column) with
 * expected ones. Boxes are written as top, left, right, bottom with inclusive edges, and in the
 * pixel types with alpha the alpha comes first. A refused call leaves its code and message in slot
 * 0 of the error state, so a test has to clear that state before it can judge the next call.
 */
#include <gtest/gtest.h>

#include <functional>

#include "pixels/tests/tile_fixture.h"

namespace {

class Tile : public LibraryTest {};

// Width and height are the extent of the box divided by the scale and rounded up: BBOX(0, 0, 8, 3)
// covers 9 x 4 pixels and at scale 4 becomes 3 x 1. Origin and valid box are compared with the
// unscaled box.
TEST_F(Tile, LayoutOfABufferTile)
{
    // The second box starts at row 128 and column 256, so it is the case that would show left and
    // top being swapped; the others start at 0, 0.
    const struct {
        BBOX box;
        int32_t scale;
        int32_t width, height;
    } cases[] = {{BBOX(0, 0, 127, 127), 1, 128, 128},
                 {BBOX(128, 256, 383, 255), 1, 128, 128},
                 {BBOX(0, 0, 7, 3), 2, 4, 2},
                 {BBOX(0, 0, 8, 3), 4, 3, 1}};
    for (const auto &c : cases) {
        BufferTile b(OTYPE_CMYKA, c.box, c.scale);
        TILE_LAYOUT l;
        b.tile.viewLayout(&l);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.origin_x, c.box.left);
        EXPECT_EQ(l.origin_y, c.box.top);
        // A CMYKA pixel takes five bytes and the rows follow each other without padding, so 128
        // pixels make a row of 640 bytes. For the same reason last_pixel, which points to the
        // first byte of the last pixel, lies five bytes before the end of the buffer.
        EXPECT_EQ(l.row_bytes, 5 * c.width);
        EXPECT_EQ(l.data, b.bytes.data());
        EXPECT_EQ(l.last_pixel, b.bytes.data() + b.bytes.size() - 5);
        EXPECT_EQ(l.pixel_type, OTYPE_CMYKA);
        EXPECT_EQ(b.tile.viewScale(), c.scale);
        EXPECT_TRUE(b.tile.isEditable());
        BBOX valid;
        b.tile.viewValidBBox(&valid);
        EXPECT_EQ(valid, c.box);
    }
    BufferTile b(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    TILE copy(b.tile);
    int32_t row = -1, column = -1;
    // Either output of viewIndices may be null, so a caller can ask for the row or the column
    // alone. The start value -1 shows that the 0 was really written.
    copy.viewIndices(&row, nullptr);
    copy.viewIndices(nullptr, &column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    // A pointer that is not null beforehand, so that the null found afterwards must come from
    // viewPixStore. It is never dereferenced.
    PIX_STORE *store = reinterpret_cast<PIX_STORE *>(1);
    copy.viewPixStore(&store);
    EXPECT_EQ(store, nullptr);
}

// Attaches a pixel, a row and a column cursor at places inside and outside the tile. A refused
// attach must leave both sides untouched; a successful one is followed through its position, data
// pointer and step to the detach, which has to empty the cursor again.
TEST_F(Tile, CursorAttachChecks)
{
    BufferTile b(OTYPE_RGBA, BBOX(10, 20, 27, 15));  // 8 x 6 pixels at (20, 10)
    BufferTile other(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    struct Case {
        const char *what;
        // Column and row within the tile, counted from its top left corner. The cursor reports
        // picture coordinates instead, so x = 3 here is expected back as 23.
        int32_t x, y;
        uint32_t extent;  // row width or column height
        int kind;         // 0 pixel, 1 row, 2 column
        int32_t code;
        const char *message;
    };
    // The tile has columns 0 to 7 and rows 0 to 5. A row of 5 from column 3 ends on column 7 and
    // fits, one of 6 would end on 8; a column of 5 from row 1 ends on row 5. In the last case x
    // and height are both wrong, and the message about x fixes the order of the checks.
    const Case cases[] = {
        {"pixel at far corner", 7, 5, 0, 0, 0, nullptr},
        {"pixel right of tile", 8, 0, 0, 0, -3900, "X outside tile"},
        {"pixel below tile", 0, 6, 0, 0, -3900, "Y outside tile"},
        {"pixel left of tile", -1, 0, 0, 0, -3900, "X outside tile"},
        {"row ending on the edge", 3, 2, 5, 1, 0, nullptr},
        {"row one pixel too long", 3, 2, 6, 1, -3900, "X outside tile"},
        {"row of width 0", 0, 0, 0, 1, -3900, "Bad row width"},
        {"row below tile", 0, 6, 1, 1, -3900, "Y outside tile"},
        {"column ending on the edge", 7, 1, 5, 2, 0, nullptr},
        {"column too long", 7, 1, 6, 2, -3900, "Y outside tile"},
        {"column of height 0", 0, 0, 0, 2, -3900, "Bad column height"},
        {"column x checked first", 9, 0, 0, 2, -3900, "X outside tile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // New cursors for each case: they start with no data and no tile, so nothing attached in
        // an earlier case can influence this one.
        SCAN_PIXEL pixel(OTYPE_RGBA, nullptr);
        SCAN_PIX_ROW row(OTYPE_RGBA, 0, nullptr);
        SCAN_PIX_COLUMN column(OTYPE_RGBA, 0, nullptr, 0);
        // attach and detach are called with the concrete cursor type, which selects the overload.
        // The checks that follow are the same for the three kinds and go through this base
        // pointer.
        PIX_VEC *cursor = nullptr;
        if (c.kind == 0) {
            b.tile.attach(c.x, c.y, &pixel);
            cursor = &pixel;
        } else if (c.kind == 1) {
            b.tile.attach(c.x, c.y, c.extent, &row);
            cursor = &row;
        } else {
            b.tile.attach(c.x, c.y, c.extent, &column);
            cursor = &column;
        }
        if (c.code != 0) {
            EXPECT_EQ(errorCode[0], c.code);
            EXPECT_STREQ(errorMessage[0], c.message);
            resetErrorState();
            // After a refusal the cursor still has no data and the tile counts no cursor as
            // attached, so there is nothing to detach and the rest of the loop body does not
            // apply.
            EXPECT_EQ(cursor->viewData(), nullptr);
            EXPECT_TRUE(b.tile.isUnattached());
            continue;
        }
        ASSERT_FALSE(errorPending());
        EXPECT_FALSE(b.tile.isUnattached());
        EXPECT_EQ(cursor->viewX(), 20 + c.x);
        EXPECT_EQ(cursor->viewY(), 10 + c.y);
        EXPECT_EQ(cursor->viewData(), b.at(c.y, c.x));
        EXPECT_EQ(cursor->viewCount(), c.kind == 0 ? 1 : int32_t(c.extent));
        // Step in bytes from one cursor pixel to the next. Down a column that is a whole tile row,
        // 8 pixels of 4 bytes = 32; along a row it is one pixel, 4 bytes.
        EXPECT_EQ(cursor->viewPixelStep(), c.kind == 2 ? 32 : 4);
        // A cursor of this tile cannot be detached by another tile.
        if (c.kind == 0)
            other.tile.detach(&pixel);
        else if (c.kind == 1)
            other.tile.detach(&row);
        else
            other.tile.detach(&column);
        EXPECT_EQ(errorCode[0], -3902);
        EXPECT_STREQ(errorMessage[0], "Not attached to this tile");
        resetErrorState();
        // The refused detach must have left the cursor attached to its own tile, otherwise this
        // second detach would raise an error as well.
        if (c.kind == 0)
            b.tile.detach(&pixel);
        else if (c.kind == 1)
            b.tile.detach(&row);
        else
            b.tile.detach(&column);
        EXPECT_FALSE(errorPending());
        EXPECT_TRUE(b.tile.isUnattached());
        EXPECT_EQ(cursor->viewData(), nullptr);
        EXPECT_EQ(cursor->viewCount(), 0);
        EXPECT_FALSE(cursor->isEditable());
    }
}

// A cursor belongs to one tile at a time, and only that tile may move or detach it. The row stays
// attached to the tile in other through all the refused calls and is released at the end.
TEST_F(Tile, CursorsMoveWithinTheirTileOnly)
{
    BufferTile b(OTYPE_GRAYA, BBOX(0, 0, 9, 9));
    BufferTile other(OTYPE_GRAYA, BBOX(0, 0, 9, 9));
    SCAN_PIX_ROW row(OTYPE_GRAYA, 0, nullptr);
    other.tile.attach(0, 0, 3u, &row);
    // Already attached, even though to another tile.
    b.tile.attach(0, 0, 3u, &row);
    EXPECT_EQ(errorCode[0], -3901);
    EXPECT_STREQ(errorMessage[0], "Already attached");
    resetErrorState();
    b.tile.moveTo(1, 1, &row);
    EXPECT_EQ(takeError(), -3902);
    // The row keeps its width of 3 when it moves. From column 7 it covers 7 to 9, the last columns
    // of the tile; from column 8 it would reach column 10 and is refused.
    other.tile.moveTo(7, 9, &row);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(row.viewData(), other.at(9, 7));
    other.tile.moveTo(8, 9, &row);
    EXPECT_STREQ(errorMessage[0], "X outside tile");
    resetErrorState();
    // While the cursor is marked as indirect, even its own tile refuses to move or detach it. The
    // tile goes on counting it as attached until the mark is cleared and detach is called again.
    row.setIndirect();
    other.tile.moveTo(0, 0, &row);
    EXPECT_STREQ(errorMessage[0], "Attached indirectly to this tile");
    resetErrorState();
    other.tile.detach(&row);
    EXPECT_EQ(takeError(), -3902);
    EXPECT_FALSE(other.tile.isUnattached());
    row.clearIndirect();
    other.tile.detach(&row);
    EXPECT_TRUE(other.tile.isUnattached());
}

// initForPixVec intersects a vector with the tile and fills a Proc_Data with the number of common
// pixels, the first of them in the tile and in the vector, and the byte steps for both. A vector
// that misses the tile is no error but gives a count of 0.
TEST_F(Tile, LayingVectorsOntoTheTile)
{
    BufferTile b(OTYPE_RGBA, BBOX(0, 100, 109, 9));  // 10 x 10 at x 100
    unsigned char bytes[4 * 20] = {};
    struct Case {
        const char *what;
        Otype kind;
        int32_t x, y, count, offset_x, step;
        int32_t wantCount, wantRow, wantColumn, wantSkip;
    };
    // Tile columns are x 100 to 109. "Clipped left" covers 95 to 102: five pixels are skipped and
    // three remain from column 0. "Offset subtracted" lands at 112 - 10 = 102, column 2. "Sampled
    // every second" has its pixels at 96, 98, 100 and so on: two are skipped, and 100 to 108 give
    // five. The column from y = -2 loses its first two pixels.
    const Case cases[] = {
        {"inside", PIX_VEC::ROW, 102, 3, 4, 0, 1, 4, 3, 2, 0},
        {"clipped left", PIX_VEC::ROW, 95, 0, 8, 0, 1, 3, 0, 0, 5},
        {"entirely left", PIX_VEC::ROW, 90, 0, 8, 0, 1, 0, 0, 0, 0},
        {"clipped right", PIX_VEC::ROW, 106, 9, 8, 0, 1, 4, 9, 6, 0},
        {"below", PIX_VEC::ROW, 100, 10, 2, 0, 1, 0, 0, 0, 0},
        {"offset subtracted", PIX_VEC::ROW, 112, 1, 2, 10, 1, 2, 1, 2, 0},
        {"sampled every second", PIX_VEC::ROW, 96, 0, 10, 0, 2, 5, 0, 0, 2},
        {"pixel", PIX_VEC::SINGLE_PIXEL, 109, 9, 1, 0, 1, 1, 9, 9, 0},
        {"column clipped top", PIX_VEC::COLUMN, 101, -2, 5, 0, 1, 3, 0, 1, 2},
        {"column right of tile", PIX_VEC::COLUMN, 110, 0, 5, 0, 1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PIX_VEC vec(c.kind, OTYPE_RGBA, c.count, bytes);
        vec.setX(c.x);
        vec.setY(c.y);
        // A step of 8 bytes is twice the size of an RGBA pixel, so a skip counted in pixel sizes
        // instead of vector steps would give a wrong vec_ptr. Five pixels at this step need 40 of
        // the 80 bytes.
        if (c.kind == PIX_VEC::COLUMN)
            vec.setPixelStep(8);
        Proc_Data pd;
        b.tile.initForPixVec(&vec, c.offset_x, 0, &pd, c.step);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(pd.count, c.wantCount);
        // With no common pixel only the count is checked; the pointers and steps are not part of
        // the expectation.
        if (c.wantCount == 0)
            continue;
        EXPECT_EQ(pd.tile_ptr, b.at(c.wantRow, c.wantColumn));
        EXPECT_EQ(pd.vec_ptr, bytes + c.wantSkip * vec.viewPixelStep());
        // One tile row is 10 pixels of 4 bytes, hence 40 down a column. For rows it stays 4, in
        // the sampled case too.
        EXPECT_EQ(pd.tile_step, c.kind == PIX_VEC::COLUMN ? 40 : 4);
        EXPECT_EQ(pd.vec_step, vec.viewPixelStep());
    }
    // A vector kind other than pixel, row or column has no geometry to lay onto a tile here, and
    // is answered with an error rather than a count of 0.
    PIX_VEC owning(PIX_VEC::OWNED_RUN, OTYPE_RGBA, 2, nullptr);
    Proc_Data pd;
    b.tile.initForPixVec(&owning, 0, 0, &pd, 1);
    EXPECT_EQ(errorCode[0], -3900);
    EXPECT_STREQ(errorMessage[0], "Unknown Pix_Vec Type");
}

// Covers a whole copy, a shifted and limited one, one without overlap, one between pixel types and
// one of a single channel. The destinations of the first three start filled with 0xEE, so bytes
// that were not written can be recognised.
TEST_F(Tile, CopyFromMovesPixelsByTheOffset)
{
    BufferTile src(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    for (size_t i = 0; i < src.bytes.size(); ++i)
        src.bytes[i] = uint8_t(i);
    // Premultiplied pixels of alpha 0 are copied as they are.
    src.bytes[0] = 0;
    {
        BufferTile dst(OTYPE_RGBA, BBOX(0, 0, 3, 3), 1, 0xEE);
        dst.tile.copyFrom(&src.tile, LONG_POINT(0, 0), nullptr);
        EXPECT_EQ(dst.bytes, src.bytes);
    }
    {
        BufferTile dst(OTYPE_RGBA, BBOX(0, 0, 3, 3), 1, 0xEE);
        // Source pixel at p lands at p - offset: (1, 2) goes to (0, 0).
        BBOX limit(0, 0, 1, 3);
        // The limit is in source coordinates: it admits columns 0 and 1, and the shift by 1 leaves
        // only source column 1, which lands in column 0. Source rows 2 and 3 land in rows 0 and 1;
        // row 2 of the destination would need source row 4, which does not exist, and keeps its
        // 0xEE.
        dst.tile.copyFrom(&src.tile, LONG_POINT(1, 2), &limit);
        EXPECT_EQ(pixelOf(dst.at(0, 0), 4), pixelOf(src.at(2, 1), 4));
        EXPECT_EQ(pixelOf(dst.at(1, 0), 4), pixelOf(src.at(3, 1), 4));
        EXPECT_EQ(dst.at(0, 1)[0], 0xEE);  // column 2 of the source is outside the limit
        EXPECT_EQ(dst.at(2, 0)[0], 0xEE);
    }
    {
        BufferTile dst(OTYPE_RGBA, BBOX(0, 0, 3, 3), 1, 0xEE);
        // Shifting by the full width of 4 moves the source off the destination. That is a valid
        // call that changes nothing and raises no error.
        dst.tile.copyFrom(&src.tile, LONG_POINT(4, 0), nullptr);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(dst.bytes, std::vector<unsigned char>(64, 0xEE));
    }
    {
        // Another type goes through the replace routine.
        BufferTile grey(OTYPE_GRAYA, BBOX(0, 0, 3, 3));
        BufferTile rgb(OTYPE_RGBA, BBOX(0, 0, 3, 3));
        // Opaque white, whose grey value is 255 whatever weights the conversion gives to the three
        // colours, provided they add up to one.
        rgb.fillPixels({255, 255, 255, 255});
        grey.tile.copyFrom(&rgb.tile, LONG_POINT(0, 0), nullptr);
        EXPECT_EQ(pixelOf(grey.at(3, 3), 2), (std::vector<unsigned char>{255, 255}));
    }
    {
        BufferTile dst(OTYPE_RGBA, BBOX(0, 0, 3, 3));
        // Source channel 2 goes into destination channel 1, and the other bytes of the pixel stay
        // as they were. An RGBA pixel has channels 0 to 3, so asking for channel 4 below is
        // refused.
        dst.tile.copyOneChanFrom(&src.tile, LONG_POINT(0, 0), 2, 1, nullptr);
        EXPECT_EQ(dst.at(1, 1)[1], src.at(1, 1)[2]);
        EXPECT_EQ(dst.at(1, 1)[0], 0);
        dst.tile.copyOneChanFrom(&src.tile, LONG_POINT(0, 0), 4, 1, nullptr);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    }
}

// Runs the tile operations that write pixels against a tile that is not editable, with arguments
// that otherwise fit its box and type. Each has to stop with the same code and message.
TEST_F(Tile, ReadOnlyTilesRefuseEveryChange)
{
    BufferTile src(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    auto view = readOnlyTile(BBOX(0, 0, 3, 3));
    PIX_VEC_LIST list(8, OTYPE_RGBA);
    addRow(list, 0, 0, {{255, 1, 2, 3}});
    char buffer[64] = {};
    // The char value -1 is the byte 255, so this is an opaque colour.
    char colour[4] = {-1, 0, 0, 0};
    const LONG_POINT zero(0, 0);
    const BBOX box(0, 0, 3, 3);
    unsigned char one[4] = {255, 0, 0, 0};
    SCAN_PIXEL pixel(OTYPE_RGBA, one);
    // Many of these calls are overloads told apart by their arguments alone: a colour, an int32_t
    // or both in the same place select different functions. Changing the type of one argument can
    // therefore silently test another overload. In the applyMaskToTile call the read-only tile is
    // the target, not the mask.
    const std::function<void()> changes[] = {
        [&] { view->copyFrom(&src.tile, zero, nullptr); },
        [&] { view->copyOneChanFrom(&src.tile, zero, 0, 0, nullptr); },
        [&] { view->refreshPixels(); },
        [&] { view->refreshPixels(OTYPE_RGBA, box); },
        [&] { view->refreshAlphas(box); },
        [&] { view->setAlphas(box, zero, 3); },
        [&] { view->writePixelBuffer(OTYPE_RGBA, box, buffer, FALSE); },
        [&] { view->writeColorBuffer(OTYPE_RGBA, box, buffer); },
        [&] { view->writeFirstChannel(OTYPE_RGBA, box, buffer); },
        [&] { view->writeReducedBuffer(buffer, box, 2); },
        [&] { view->applyMaskBuffer(buffer, box, 1, 0); },
        [&] { src.tile.applyMaskToTile(view.get(), box, zero, FALSE, FALSE); },
        [&] { view->replacePixels(&list, 0, 0, FALSE, FALSE); },
        [&] { view->replacePixels(&list, 0, 0, colour, FALSE, FALSE); },
        [&] { view->replacePixels(&list, 0, 0, int32_t(9), FALSE, FALSE); },
        [&] { view->replacePixels(&list, 0, 0, colour, int32_t(9), FALSE, FALSE); },
        [&] { view->lightenPixels(&list, 0, 0, 1); },
        [&] { view->brightenPixels(&list, 0, 0, 1); },
        [&] { view->compositePixels(&list, 0, 0, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, FALSE, FALSE); },
        [&] { view->compositePixels(&list, 0, 0, 0, 1, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr); },
        [&] { view->compositePixels(&list, 0, 0, colour, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, FALSE); },
        [&] { view->compositePixels(&list, 0, 0, int32_t(9), FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr); },
        [&] { view->compositePixels(&list, 0, 0, colour, int32_t(9), FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr); },
        [&] { view->compositePixels(&list, 0, 0, 9, buffer, box, OTYPE_RGBA, FALSE, FALSE, FALSE); },
        [&] { view->compositePixels(&list, nullptr, 0, 0, 9, TRUE); },
        [&] { view->fastCompositePixels(&list, 0, 0, 255, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, 1); },
        [&] { view->compositePixelForConstOpacity(&list, &src.tile, 9, colour, TRUE, 0, 0, 0, 0u, nullptr, FALSE); },
        [&] { view->compositePixelWithConstOpacity(&list, &src.tile, 9, colour, TRUE, 0, 0, 0, 0u, nullptr, FALSE); },
        [&] { view->compositeChannelFromBuffer(&list, 1, 0, 0, 9u, buffer, box, 0, 4); },
        [&] { view->replacePixels(box, colour, FALSE, FALSE); },
        [&] { view->replacePixels(box, colour, 9, FALSE, FALSE); },
        [&] { view->replacePixels(pixel); },
        [&] { view->replacePixels(&src.tile, box); },
        [&] { view->replaceColor(&src.tile, box); },
        [&] { view->_compositeTile(&src.tile, box); },
        [&] { view->compositePixels(box, nullptr, OTYPE_RGBA, colour, 9, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, FALSE); },
        [&] { view->compositeTile(&src.tile, box, zero, 1.0f, TRUE); },
        [&] { view->copyBuffer(buffer, OTYPE_RGBA, nullptr, box, 255, FALSE, FALSE, 0); },
        [&] { view->compositeBuffer(buffer, OTYPE_RGBA, nullptr, box, 255, FALSE, FALSE, 0); },
        [&] { view->compositePixelBuffer(OTYPE_RGBA, box, buffer); },
    };
    int n = 0;
    for (const auto &change : changes) {
        change();
        EXPECT_EQ(errorCode[0], -3903) << "operation " << n;
        EXPECT_STREQ(errorMessage[0], "Tile not editable") << "operation " << n;
        // Without this the next operation would be judged by the error of the one before it. The
        // counter n names the operation if a check fails, as the lambdas have no names.
        resetErrorState();
        ++n;
    }
}

TEST_F(Tile, AlphaResetsLeaveTheColourBytes)
{
    BufferTile b(OTYPE_RGBA, BBOX(0, 0, 3, 3), 1, 0x55);
    b.tile.refreshAlphas(BBOX(1, 1, 2, 2));
    b.tile.refreshPixels(OTYPE_GRAYA, BBOX(3, 3, 9, 9));
    // The box is moved by the offset, 10 - 10 = 0, and so hits pixel (0, 0). Of the value 0x107
    // only the low byte, 7, reaches the alpha.
    b.tile.setAlphas(BBOX(10, 10, 10, 10), LONG_POINT(10, 10), 0x107);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const unsigned char *p = b.at(r, c);
            int want = 0x55;
            if (r >= 1 && r <= 2 && c >= 1 && c <= 2)
                want = 0;
            // refreshPixels was called with another type than the tile's and a box that reaches
            // beyond it. It is clipped to pixel (3, 3), where only the alpha becomes 0 and the
            // colour bytes remain.
            if (r == 3 && c == 3)
                want = 0;
            if (r == 0 && c == 0)
                want = 7;
            EXPECT_EQ(p[0], want) << r << "," << c;
            EXPECT_EQ(p[1], 0x55);
            EXPECT_EQ(p[3], 0x55);
        }
    // The form without arguments differs from the calls above: it clears all bytes, colours
    // included.
    b.tile.refreshPixels();
    EXPECT_EQ(b.bytes, std::vector<unsigned char>(64, 0));
}

// Moves pixels between the tile and caller buffers in several layouts. A buffer is described by
// its own box, and only the part shared with the tile is transferred; the buffer's rows still
// follow the width of its box.
TEST_F(Tile, PixelBuffersRoundTripOverTheOverlap)
{
    BufferTile b(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    for (size_t i = 0; i < b.bytes.size(); ++i)
        b.bytes[i] = uint8_t(200 + i % 50);
    // A buffer over (2, 2) to (5, 5): only its top-left 2 x 2 lies on the tile.
    const BBOX box(2, 2, 5, 5);
    std::vector<unsigned char> buffer(16 * 4, 0xCC);
    b.tile.readPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(buffer.data()), FALSE);
    // Buffer pixel 0 is (2, 2) of the tile, and pixel 5 is row 1, column 1 of the buffer, thus (3,
    // 3). Pixel 2 would be column 4, beyond the tile, and keeps its 0xCC.
    EXPECT_EQ(pixelOf(&buffer[0], 4), pixelOf(b.at(2, 2), 4));
    EXPECT_EQ(pixelOf(&buffer[4 * 5], 4), pixelOf(b.at(3, 3), 4));
    EXPECT_EQ(buffer[4 * 2], 0xCC);
    BufferTile copy(OTYPE_RGBA, BBOX(0, 0, 3, 3));
    copy.tile.writePixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(buffer.data()), FALSE);
    EXPECT_EQ(pixelOf(copy.at(3, 2), 4), pixelOf(b.at(3, 2), 4));
    EXPECT_EQ(copy.at(1, 1)[0], 0);
    // xor twice gives the pixels back.
    copy.tile.writePixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(buffer.data()), TRUE);
    // The tile already holds the bytes of the buffer at this point, so combining them by xor once
    // more leaves 0 in all four.
    EXPECT_EQ(pixelOf(copy.at(3, 2), 4), (std::vector<unsigned char>{0, 0, 0, 0}));

    // Colour buffers: three bytes a pixel, the tile's alpha kept.
    std::vector<unsigned char> colours(16 * 3, 0);
    b.tile.readColorBuffer(OTYPE_RGBA, BBOX(0, 0, 3, 3), reinterpret_cast<char *>(colours.data()));
    // Pixel 5 of a 4 pixel wide buffer is row 1, column 1. Its three bytes are channels 1 to 3 of
    // the tile's pixel, as the alpha has no place in a colour buffer.
    EXPECT_EQ(colours[3 * 5 + 0], b.at(1, 1)[1]);
    EXPECT_EQ(colours[3 * 5 + 2], b.at(1, 1)[3]);
    BufferTile painted(OTYPE_RGBA, BBOX(0, 0, 3, 3), 1, 9);
    painted.tile.writeColorBuffer(OTYPE_RGBA, BBOX(0, 0, 3, 3), reinterpret_cast<char *>(colours.data()));
    EXPECT_EQ(painted.at(1, 1)[0], 9);
    EXPECT_EQ(painted.at(1, 1)[2], b.at(1, 1)[2]);

    std::vector<unsigned char> grey(16 * 2, 0);
    b.tile.readAlphaAsGreyBuffer(OTYPE_GRAYA, BBOX(0, 0, 3, 3), reinterpret_cast<char *>(grey.data()));
    // The tile's alpha becomes the grey value, and the alpha of the buffer pixel is set to 255.
    // Pixel 6 is row 1, column 2.
    EXPECT_EQ(grey[2 * 6], 255);
    EXPECT_EQ(grey[2 * 6 + 1], b.at(1, 2)[0]);

    BufferTile mask(OTYPE_MASK, BBOX(0, 0, 3, 3));
    mask.tile.writeFirstChannel(OTYPE_RGBA, BBOX(0, 0, 3, 3), reinterpret_cast<char *>(b.bytes.data()));
    EXPECT_EQ(mask.bytes[7], b.at(1, 3)[0]);

    std::vector<unsigned char> channel(16 * 3, 0);
    // Channel 2 is written at byte 1 of each 3 byte buffer pixel. The first box describes the
    // buffer and the second the part to fill, here pixel (1, 1) alone, so its neighbour, pixel 6,
    // stays 0.
    b.tile.readChannelInto(reinterpret_cast<char *>(channel.data()), BBOX(0, 0, 3, 3), BBOX(1, 1, 1, 1), 2, 1, 3);
    EXPECT_EQ(channel[3 * 5 + 1], b.at(1, 1)[2]);
    EXPECT_EQ(channel[3 * 6 + 1], 0);
    b.tile.readChannel(reinterpret_cast<char *>(channel.data()), BBOX(0, 0, 3, 3), 7, 1, 3);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

// Own-type copies of boxes one and two pixels wide (a neighbourhood's edge
// columns) for every pixel size: each row from its own place in the tile,
// packed in the buffer, both ways, nothing past the box touched.
TEST_F(Tile, NarrowOwnPixelCopiesTakeEveryRow)
{
    struct CASE {
        Otype type;
        int32_t columns;
    };
    // The last two cases have rows of 8 bytes, the same as two RGBA pixels, but made of more and
    // smaller pixels.
    const CASE cases[] = {{OTYPE_MASK, 1},  {OTYPE_MASK, 2},  {OTYPE_GRAYA, 1}, {OTYPE_GRAYA, 2}, {OTYPE_RGBA, 1},
                          {OTYPE_RGBA, 2},  {OTYPE_CMYKA, 1}, {OTYPE_CMYKA, 2}, {OTYPE_MASK, 8},  {OTYPE_GRAYA, 4}};
    const BBOX whole(0, 0, 9, 6);  // 10 x 7
    for (const CASE &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.columns) + " columns");
        BufferTile source(c.type, whole);
        for (size_t i = 0; i < source.bytes.size(); ++i)
            source.bytes[i] = uint8_t(i * 7 + 3);
        const BBOX box(0, 1, c.columns, 6);  // every row, from x = 1
        const size_t row = size_t(c.columns) * size_t(source.bpp);
        // The 16 bytes after the seven packed rows stay 0xEE in both vectors, so comparing them
        // whole also shows a write past the end. Two RGBA columns, for example, give 7 x 8 = 56
        // bytes and then the 16.
        std::vector<unsigned char> expected(row * 7 + 16, 0xEE);
        for (int32_t y = 0; y < 7; ++y)
            std::memcpy(&expected[size_t(y) * row], source.at(y, 1), row);
        std::vector<unsigned char> buffer(expected.size(), 0xEE);
        // The flag gives the direction: TRUE copies from the tile into the buffer, FALSE from the
        // buffer into the tile.
        source.tile.copyOwnPixels(box, buffer.data(), TRUE);
        EXPECT_EQ(buffer, expected);
        BufferTile target(c.type, whole);
        target.tile.copyOwnPixels(box, buffer.data(), FALSE);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                // The target starts as zeros, so each pixel outside columns 1 to c.columns must
                // still be 0.
                const bool inside = x >= 1 && x <= c.columns;
                for (size_t k = 0; k < size_t(source.bpp); ++k)
                    ASSERT_EQ(target.at(y, x)[k], inside ? source.at(y, x)[k] : 0) << "(" << x << ", " << y << ")";
            }
    }
}

TEST_F(Tile, ReducedBufferFillsEveryTileOfTheReducedStore)
{
    // A 4 x 4 picture reduced by 2 into a store of 2 x 1 tiles of 1 x 2
    // pixels: each tile takes the even columns and rows of its own part.
    std::vector<unsigned char> picture(16 * 2);
    for (int i = 0; i < 16; ++i) {
        picture[2 * i] = 255;
        picture[2 * i + 1] = uint8_t(i);
    }
    BufferTile first(OTYPE_GRAYA, BBOX(0, 0, 0, 1));
    BufferTile second(OTYPE_GRAYA, BBOX(0, 1, 1, 1));
    first.tile.writeReducedBuffer(reinterpret_cast<char *>(picture.data()), BBOX(0, 0, 3, 3), 2);
    second.tile.writeReducedBuffer(reinterpret_cast<char *>(picture.data()), BBOX(0, 0, 3, 3), 2);
    EXPECT_FALSE(errorPending());
    // Tile pixel (x, y) of the reduced store takes picture pixel (2x, 2y), whose grey value is its
    // index 4 * 2y + 2x. The first tile is column 0 and gets 0 and 8; the second is column 1 and
    // gets 2 and 10.
    EXPECT_EQ(first.at(0, 0)[1], 0);
    EXPECT_EQ(first.at(1, 0)[1], 8);
    EXPECT_EQ(second.at(0, 0)[1], 2);
    EXPECT_EQ(second.at(1, 0)[1], 10);
}

// Here the tile is read and the vectors are changed, the reverse of compositing. Row 0 of the tile
// is opaque, and row 1 repeats its colours with an alpha of 30 for each column, so both full and
// partial coverage can be read.
TEST_F(Tile, TileAsTheSourceOfVectors)
{
    BufferTile b(OTYPE_RGBA, BBOX(0, 0, 7, 1));
    for (int c = 0; c < 8; ++c) {
        unsigned char *p = b.at(0, c);
        p[0] = 255;
        p[1] = uint8_t(10 * c);
        p[2] = 128;
        p[3] = 0;
        std::memcpy(b.at(1, c), p, 4);
        b.at(1, c)[0] = uint8_t(c * 30);
    }
    PIX_VEC_LIST list(16, OTYPE_RGBA);
    addRow(list, 2, 0, {{255, 0, 0, 0}, {128, 0, 0, 0}, {0, 0, 0, 0}});
    addPixel(list, 7, 1, {255, 9, 9, 9});
    // convert: the coverage in each vector pixel scales the tile's pixel.
    b.tile.convertIntoPixVecList(&list, 0, 0, FALSE, FALSE);
    // The list keeps its vectors packed one after the other: the three row pixels take bytes 0 to
    // 11, and the single pixel starts at 12.
    const unsigned char *v = list.viewBucket();
    EXPECT_EQ(pixelOf(v, 4), pixelOf(b.at(0, 2), 4));
    EXPECT_EQ(v[4 + 0], 128);
    // Tile column 3 has the value 30, scaled by coverage 128: (3840 + 127) / 255 = 15. The added
    // 127 makes the division round to nearest.
    EXPECT_EQ(v[4 + 1], (30 * 128 + 127) / 255);
    EXPECT_EQ(pixelOf(v + 8, 4), (std::vector<unsigned char>{0, 0, 0, 0}));
    EXPECT_EQ(v[12 + 0], 210 * 255 / 255);

    // raw: plain copies at step 1.
    b.tile.convertIntoPixVecList(&list, 0, 0, FALSE, TRUE);
    EXPECT_EQ(pixelOf(v + 4, 4), pixelOf(b.at(0, 3), 4));

    // maskIn scales by the tile's alpha; applyMask does it byte by byte.
    PIX_VEC_LIST masked(4, OTYPE_RGBA);
    addRow(masked, 0, 1, {{200, 200, 100, 50}, {200, 200, 100, 50}});
    b.tile.applyMaskToPixVecList(&masked, 0, 0, FALSE, FALSE);
    EXPECT_EQ(masked.viewBucket()[0], 0);
    // Column 1 has alpha 30, and the division truncates: 6000 / 255 = 23. The next call uses the
    // inverted alpha 225 on that result, 23 * 225 / 255 = 20, so the two calls depend on their
    // order.
    EXPECT_EQ(masked.viewBucket()[4 + 1], 200 * 30 / 255);
    b.tile.applyMaskToPixVecList(&masked, 0, 0, TRUE, FALSE);
    EXPECT_EQ(masked.viewBucket()[4 + 1], (200 * 30 / 255) * 225 / 255);

    PIX_VEC_LIST grey(4, OTYPE_GRAYA);
    addRow(grey, 4, 0, {{255, 0}, {255, 0}});
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    grey.viewFirstVec(&vec, &found);
    b.tile.fillPixVec(vec, 0, 0);
    EXPECT_EQ(grey.viewBucket()[0], 255);
}

TEST_F(Tile, ByteMasks)
{
    struct Case {
        Boolean invert, variant;
        std::vector<unsigned char> want;  // target pixel (200, 100, 50, 25) under m = 51
    };
    // The mask value 51 is a fifth of 255, so 200 becomes 40; inverted it is 204, four fifths, and
    // gives 160. With both flags set only the first byte is scaled and the colours stay. The
    // variant flag alone changes nothing.
    const Case cases[] = {
        {FALSE, FALSE, {40, 20, 10, 5}},
        {TRUE, FALSE, {160, 80, 40, 20}},
        {TRUE, TRUE, {160, 100, 50, 25}},
        {FALSE, TRUE, {40, 20, 10, 5}},
    };
    for (const Case &c : cases) {
        BufferTile mask(OTYPE_MASK, BBOX(0, 0, 1, 0), 1, 51);
        mask.bytes[1] = 255;
        BufferTile target(OTYPE_RGBA, BBOX(5, 5, 6, 5));
        target.fillPixels({200, 100, 50, 25});
        mask.tile.applyMaskToTile(&target.tile, BBOX(0, 0, 9, 9), LONG_POINT(5, 5), c.invert, c.variant);
        EXPECT_EQ(pixelOf(target.at(0, 0), 4), c.want) << int(c.invert) << int(c.variant);
        // The second mask byte is 255, which leaves its pixel unchanged when not inverted.
        if (c.variant && !c.invert) {
            EXPECT_EQ(pixelOf(target.at(0, 1), 4), (std::vector<unsigned char>{200, 100, 50, 25}));
        }
    }
    BufferTile t(OTYPE_GRAYA, BBOX(0, 0, 2, 0));
    t.fillPixels({200, 7});
    // The step of 2 picks bytes 0, 2 and 4, so the mask values are 0, 51 and 255, the last written
    // as -1. A mask of 0 gives the 9 passed as last argument instead of 0, 51 gives 200 * 51 / 255
    // = 40, and 255 keeps 200.
    const char mask[6] = {0, 0, 51, 0, -1, 0};
    t.tile.applyMaskBuffer(mask, BBOX(0, 0, 2, 0), 2, 9);
    EXPECT_EQ(t.at(0, 0)[0], 9);
    EXPECT_EQ(t.at(0, 1)[0], 40);
    EXPECT_EQ(t.at(0, 2)[0], 200);
    EXPECT_EQ(t.at(0, 2)[1], 7);
}

} // namespace
