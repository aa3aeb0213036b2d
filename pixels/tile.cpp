/*
 * Lays out one rectangle of pixels, held in a store's page or a caller's buffer, and turns picture
 * positions into byte addresses within it. The constructors fix the origin, the stored size and
 * the strides, which the queries, clipping helpers, cursor methods and vector layout below then
 * read. A scan cursor is attached, may be moved while attached, and is detached, with a count kept
 * of those outstanding; each step is checked first, and a refused one is reported and leaves the
 * cursor as it was. For compositing, a pixel vector is clipped to the tile and reduced to two
 * pointers, two byte steps and a count.
 */
#include "pixels/tile.h"

#include <algorithm>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/routine_run.h"

namespace {

// The position checks share these four texts, so attach and moveTo report the same message and
// only the where-text tells them apart.
const char MSG_X_OUTSIDE[] = "X outside tile";
const char MSG_Y_OUTSIDE[] = "Y outside tile";
const char MSG_BAD_ROW_WIDTH[] = "Bad row width";
const char MSG_BAD_COLUMN_HEIGHT[] = "Bad column height";

// These texts are only passed along with an error report. They spell coordinates as long while the
// methods take int32_t, so they are not a guide to the real signatures.
const char WHERE_ATTACH_PIXEL[] = "TILE::attach( long x, long y, SCAN_PIXEL *scan_pixel_ptr )";
const char WHERE_ATTACH_ROW[] =
    "TILE::attach( long start_x, long start_y, u_int row_width, SCAN_PIX_ROW *scan_pix_row_ptr )";
const char WHERE_ATTACH_COLUMN[] =
    "TILE::attach( long start_x, long start_y, u_int column_height, SCAN_PIX_COLUMN *scan_pix_col_ptr )";
const char WHERE_MOVE_PIXEL[] = "TILE::moveTo( long x, long y, SCAN_PIXEL *scan_pixel_ptr )";
const char WHERE_MOVE_ROW[] = "TILE::moveTo( long start_x, long start_y, SCAN_PIX_ROW *scan_pix_row_ptr )";
const char WHERE_MOVE_COLUMN[] = "TILE::moveTo( long start_x, long start_y, SCAN_PIX_COLUMN *scan_pix_col_ptr )";
const char WHERE_DETACH_PIXEL[] = "TILE::detach( SCAN_PIXEL *scan_pixel_ptr )";
const char WHERE_DETACH_ROW[] = "TILE::detach( SCAN_PIX_ROW *scan_pix_row_ptr )";
const char WHERE_DETACH_COLUMN[] = "TILE::detach( SCAN_PIX_COLUMN *scan_pix_col_ptr )";
const char WHERE_INIT_VEC[] = "TILE::initForPixVec( const PIX_VEC *pix_vec_ptr, long origin_x_offset, long "
                              "origin_y_offset, Proc_Data *proc_data_ptr, long dst_to_src_scale )";

} // namespace

// ---- Construction ----

TILE::TILE(PIX_STORE *store, int32_t row, int32_t column, const BBOX &box, PAGE *page_in, Boolean editable,
           int32_t scale_in)
    : pix_store(store), tile_row(row), tile_column(column), bbox(box), page(page_in), is_editable(editable),
      scale(scale_in > 0 ? scale_in : 1)
{
    CALL_GUARD guard;
    origin_x = bbox.left;
    origin_y = bbox.top;
    // Box edges are inclusive and a partly covered last column still counts: left 0, right 9 at
    // scale 4 gives (9 + 4) / 4 = 3 columns, the third covering only two picture points. An
    // inverted box gives 0 rather than a negative size.
    width = std::max<int32_t>(0, (bbox.right - bbox.left + scale) / scale);
    height = std::max<int32_t>(0, (bbox.bottom - bbox.top + scale) / scale);
    // The pixel size and strides come from the store's type; with a null store they keep their
    // zero defaults.
    if (store) {
        Otype type = OTYPE_NONE;
        store->viewPixelType(&type);
        // An out-of-range type becomes OTYPE_NONE here, which keeps the table index on the next
        // line within the known types.
        pixel_type = storedTypeOf(type);
        bytes_per_pixel = pixBytesPerPixel[pixel_type];
        row_bytes = bytes_per_pixel * width;
        pixel_step = bytes_per_pixel;
        row_step = width * pixel_step;
    }
    data = page ? page->data : nullptr;
    // last_pixel is the address of the first byte of the final pixel, not one past the end;
    // checkOwnCursor passes it as the upper limit for a cursor's address.
    if (data)
        last_pixel = data + ptrdiff_t(row_bytes) * height - bytes_per_pixel;
}

// A tile over a buffer has no store and no page, and is editable from the start. Rows are packed
// without padding, so the buffer must hold width * height * bytes_per_pixel bytes and outlive the
// tile.
TILE::TILE(char *buffer, const BBOX &box, Otype type, int32_t row, int32_t column, int32_t scale_in)
    : tile_row(row), tile_column(column), bbox(box), is_editable(TRUE), scale(scale_in > 0 ? scale_in : 1)
{
    CALL_GUARD guard;
    origin_x = bbox.left;
    origin_y = bbox.top;
    width = std::max<int32_t>(0, (bbox.right - bbox.left + scale) / scale);
    height = std::max<int32_t>(0, (bbox.bottom - bbox.top + scale) / scale);
    pixel_type = storedTypeOf(type);
    bytes_per_pixel = pixBytesPerPixel[pixel_type];
    row_bytes = bytes_per_pixel * width;
    pixel_step = bytes_per_pixel;
    row_step = width * pixel_step;
    data = reinterpret_cast<unsigned char *>(buffer);
    if (data)
        last_pixel = data + ptrdiff_t(row_bytes) * height - bytes_per_pixel;
}

// The copy points at the same page and pixel bytes, so a write through either tile shows in both.
// It starts with no attached cursors, since those were counted by the original and must be
// detached there.
TILE::TILE(const TILE &o)
    : pix_store(o.pix_store), tile_row(o.tile_row), tile_column(o.tile_column), bbox(o.bbox), page(o.page),
      is_editable(o.is_editable), attach_count(0), origin_x(o.origin_x), origin_y(o.origin_y), width(o.width),
      height(o.height), data(o.data), last_pixel(o.last_pixel), row_bytes(o.row_bytes),
      bytes_per_pixel(o.bytes_per_pixel), pixel_type(o.pixel_type), pixel_step(o.pixel_step),
      row_step(o.row_step), scale(o.scale), pixel_routine(o.pixel_routine), block_routine(o.block_routine),
      blend_if_routine(o.blend_if_routine), combine_routine(o.combine_routine)
{
}

TILE::~TILE()
{
    CALL_GUARD guard;
}

// ---- Queries ----

void TILE::viewPixStore(PIX_STORE **store) const
{
    if (store)
        *store = pix_store;
}

void TILE::viewIndices(int32_t *row, int32_t *column) const
{
    if (row)
        *row = tile_row;
    if (column)
        *column = tile_column;
}

void TILE::viewBBox(BBOX *box) const { *box = bbox; }

// The tile's box cut down to the store's box, for tiles that reach past the picture's edge.
// Without a store the whole box is valid. The result is not tested for emptiness, so a tile wholly
// outside the store yields an inverted box.
void TILE::viewValidBBox(BBOX *box) const
{
    *box = bbox;
    if (!pix_store)
        return;
    BBOX store_box;
    pix_store->viewBBox(store_box);
    box->top = std::max(bbox.top, store_box.top);
    box->left = std::max(bbox.left, store_box.left);
    box->right = std::min(bbox.right, store_box.right);
    box->bottom = std::min(bbox.bottom, store_box.bottom);
}

void TILE::viewOrigin(int32_t *x, int32_t *y) const
{
    if (x)
        *x = origin_x;
    if (y)
        *y = origin_y;
}

void TILE::viewSize(int32_t *w, int32_t *h) const
{
    if (w)
        *w = width;
    if (h)
        *h = height;
}

void TILE::viewLayout(TILE_LAYOUT *layout) const
{
    layout->origin_x = origin_x;
    layout->origin_y = origin_y;
    layout->width = width;
    layout->height = height;
    layout->data = data;
    layout->last_pixel = last_pixel;
    layout->row_bytes = row_bytes;
    layout->bytes_per_pixel = bytes_per_pixel;
    layout->pixel_type = pixel_type;
    layout->bbox = bbox;
}

// ---- Shared helpers ----

Boolean TILE::clipToTile(const BBOX &box, BBOX *clipped) const
{
    // The intersection is written even when the answer is FALSE, so callers must test the answer
    // before using the box. A tile without pixel data also answers FALSE.
    clipped->top = std::max(box.top, bbox.top);
    clipped->left = std::max(box.left, bbox.left);
    clipped->right = std::min(box.right, bbox.right);
    clipped->bottom = std::min(box.bottom, bbox.bottom);
    return !clipped->isEmpty() && data != nullptr;
}

// Expects a box that clipToTile accepted: its edges then lie at or after the origin, so the
// divisions never see a negative number. With origin 0 and scale 4, columns 4 to 11 give
// first_column 1 and 7 / 4 + 1 = 2 columns.
TILE::SPAN TILE::spanOf(const BBOX &clipped) const
{
    SPAN span;
    span.first_row = (clipped.top - origin_y) / scale;
    span.first_column = (clipped.left - origin_x) / scale;
    // A box off the scale's grid must not reach past the stored pixels.
    span.rows = std::min((clipped.bottom - clipped.top) / scale + 1, height - span.first_row);
    span.columns = std::min((clipped.right - clipped.left) / scale + 1, width - span.first_column);
    return span;
}

Boolean TILE::checkEditable(const char *where) const
{
    if (is_editable)
        return TRUE;
    reportError(ERR_TILE_NOT_EDITABLE, "Tile not editable", where);
    return FALSE;
}

// The pair stays in the tile until the next load and applyOne uses whatever is there, so load it
// for the right types and operation before writing pixels.
void TILE::loadRoutines(Otype src_type, Otype dst_type, int operation)
{
    ROUTINE_PAIR pair = lookupRoutines(src_type, dst_type, operation);
    pixel_routine = pair.pixel;
    block_routine = pair.block;
}

// ---- Scan cursors ----

Boolean TILE::checkOwnCursor(const PIX_VEC *cursor, const char *where) const
{
    // A cursor is recognised by its address alone: its data pointer must fall between the tile's
    // first and last pixel. A detached cursor has a null pointer and fails here too.
    if (!cursor->viewData() || !data || !cursor->isDataWithin(data, last_pixel)) {
        reportError(ERR_TILE_NOT_ATTACHED, "Not attached to this tile", where);
        return FALSE;
    }
    // Direct attachment clears the indirect mark, so a cursor still carrying it was not placed by
    // attach and may not be moved or detached here.
    if (cursor->isIndirect()) {
        reportError(ERR_TILE_NOT_ATTACHED, "Attached indirectly to this tile", where);
        return FALSE;
    }
    return TRUE;
}

Boolean TILE::checkPixelPosition(int32_t x, int32_t y, const char *where) const
{
    // Widened before subtracting, so a box spanning more than the int32_t range does not overflow.
    // The limits are in picture points, not stored pixels.
    int64_t box_width = int64_t(bbox.right) - bbox.left + 1;
    int64_t box_height = int64_t(bbox.bottom) - bbox.top + 1;
    if (x < 0 || x >= box_width) {
        reportError(ERR_TILE_POSITION, MSG_X_OUTSIDE, where);
        return FALSE;
    }
    if (y < 0 || y >= box_height) {
        reportError(ERR_TILE_POSITION, MSG_Y_OUTSIDE, where);
        return FALSE;
    }
    return TRUE;
}

Boolean TILE::checkRowPosition(int32_t start_x, int32_t start_y, int64_t row_width, const char *where) const
{
    int64_t box_width = int64_t(bbox.right) - bbox.left + 1;
    int64_t box_height = int64_t(bbox.bottom) - bbox.top + 1;
    if (row_width <= 0) {
        reportError(ERR_TILE_POSITION, MSG_BAD_ROW_WIDTH, where);
        return FALSE;
    }
    // The count is in stored pixels, each spanning scale picture points, so it is multiplied
    // before the comparison: in a box 10 points wide at scale 4, two pixels from 0 need 8 and fit.
    // At scale 1, three pixels from 7 end exactly at 10 and also fit.
    if (start_x < 0 || box_width < start_x + row_width * scale) {
        reportError(ERR_TILE_POSITION, MSG_X_OUTSIDE, where);
        return FALSE;
    }
    if (start_y < 0 || start_y >= box_height) {
        reportError(ERR_TILE_POSITION, MSG_Y_OUTSIDE, where);
        return FALSE;
    }
    return TRUE;
}

Boolean TILE::checkColumnPosition(int32_t start_x, int32_t start_y, int64_t column_height,
                                  const char *where) const
{
    int64_t box_width = int64_t(bbox.right) - bbox.left + 1;
    int64_t box_height = int64_t(bbox.bottom) - bbox.top + 1;
    if (start_x < 0 || start_x >= box_width) {
        reportError(ERR_TILE_POSITION, MSG_X_OUTSIDE, where);
        return FALSE;
    }
    if (column_height <= 0) {
        reportError(ERR_TILE_POSITION, MSG_BAD_COLUMN_HEIGHT, where);
        return FALSE;
    }
    // The same end test as for a row, turned to the vertical; the height was checked first so that
    // a zero count cannot pass as a fitting column.
    if (start_y < 0 || box_height < start_y + column_height * scale) {
        reportError(ERR_TILE_POSITION, MSG_Y_OUTSIDE, where);
        return FALSE;
    }
    return TRUE;
}

void TILE::placeCursor(PIX_VEC *cursor, int32_t x, int32_t y) const
{
    // The cursor keeps the exact picture position while its data pointer goes to the stored pixel
    // covering it: with origin 100, offset 9 and scale 4 it reports X 109 and points at column 2.
    cursor->setX(origin_x + x);
    cursor->setY(origin_y + y);
    cursor->setData(pixelAt(y / scale, x / scale));
}

void TILE::attach(int32_t x, int32_t y, SCAN_PIXEL *cursor)
{
    CALL_GUARD guard;
    // A non-null data pointer is what marks a cursor as attached, so it must be detached before it
    // can be attached again, even to the same tile.
    if (cursor->viewData()) {
        reportError(ERR_TILE_ATTACHED, "Already attached", WHERE_ATTACH_PIXEL);
        return;
    }
    if (!checkPixelPosition(x, y, WHERE_ATTACH_PIXEL))
        return;
    placeCursor(cursor, x, y);
    cursor->setPixCount(1);
    cursor->setEditable(is_editable);
    cursor->clearIndirect();
    // Counted only after every check has passed, so refused calls leave isUnattached unaffected;
    // detach takes the count back.
    ++attach_count;
}

void TILE::attach(int32_t start_x, int32_t start_y, uint32_t row_width, SCAN_PIX_ROW *cursor)
{
    CALL_GUARD guard;
    if (cursor->viewData()) {
        reportError(ERR_TILE_ATTACHED, "Already attached", WHERE_ATTACH_ROW);
        return;
    }
    if (!checkRowPosition(start_x, start_y, row_width, WHERE_ATTACH_ROW))
        return;
    placeCursor(cursor, start_x, start_y);
    cursor->setPixCount(int32_t(row_width));
    cursor->setEditable(is_editable);
    cursor->clearIndirect();
    ++attach_count;
}

void TILE::attach(int32_t start_x, int32_t start_y, uint32_t column_height, SCAN_PIX_COLUMN *cursor)
{
    CALL_GUARD guard;
    if (cursor->viewData()) {
        reportError(ERR_TILE_ATTACHED, "Already attached", WHERE_ATTACH_COLUMN);
        return;
    }
    if (!checkColumnPosition(start_x, start_y, column_height, WHERE_ATTACH_COLUMN))
        return;
    placeCursor(cursor, start_x, start_y);
    cursor->setPixCount(int32_t(column_height));
    // Neighbouring pixels of a column lie one stored row apart, so the cursor steps by row_bytes;
    // detach sets this step back to 0.
    cursor->setPixelStep(row_bytes);
    cursor->setEditable(is_editable);
    cursor->clearIndirect();
    ++attach_count;
}

void TILE::moveTo(int32_t x, int32_t y, SCAN_PIXEL *cursor)
{
    CALL_GUARD guard;
    // Ownership is tested first, and a failure there stops before the position is looked at. The
    // attach count stays as it is, because the cursor remains attached.
    if (!checkOwnCursor(cursor, WHERE_MOVE_PIXEL) || !checkPixelPosition(x, y, WHERE_MOVE_PIXEL))
        return;
    placeCursor(cursor, x, y);
    cursor->setPixCount(1);
    cursor->setEditable(is_editable);
}

void TILE::moveTo(int32_t start_x, int32_t start_y, SCAN_PIX_ROW *cursor)
{
    CALL_GUARD guard;
    // The cursor keeps the length it was attached with, so the whole run must fit at the new
    // place, not just its first pixel.
    if (!checkOwnCursor(cursor, WHERE_MOVE_ROW) ||
        !checkRowPosition(start_x, start_y, cursor->viewCount(), WHERE_MOVE_ROW))
        return;
    placeCursor(cursor, start_x, start_y);
    cursor->setEditable(is_editable);
}

void TILE::moveTo(int32_t start_x, int32_t start_y, SCAN_PIX_COLUMN *cursor)
{
    CALL_GUARD guard;
    if (!checkOwnCursor(cursor, WHERE_MOVE_COLUMN) ||
        !checkColumnPosition(start_x, start_y, cursor->viewCount(), WHERE_MOVE_COLUMN))
        return;
    placeCursor(cursor, start_x, start_y);
}

void TILE::detach(SCAN_PIXEL *cursor)
{
    CALL_GUARD guard;
    if (!checkOwnCursor(cursor, WHERE_DETACH_PIXEL))
        return;
    // Clearing the pointer makes the cursor attachable again, and makes a second detach fail the
    // ownership check instead of lowering the count twice.
    cursor->setData(nullptr);
    cursor->setPixCount(0);
    cursor->setEditable(FALSE);
    --attach_count;
}

void TILE::detach(SCAN_PIX_ROW *cursor)
{
    CALL_GUARD guard;
    if (!checkOwnCursor(cursor, WHERE_DETACH_ROW))
        return;
    cursor->setData(nullptr);
    cursor->setPixCount(0);
    cursor->setEditable(FALSE);
    --attach_count;
}

void TILE::detach(SCAN_PIX_COLUMN *cursor)
{
    CALL_GUARD guard;
    if (!checkOwnCursor(cursor, WHERE_DETACH_COLUMN))
        return;
    cursor->setData(nullptr);
    cursor->setPixCount(0);
    cursor->setEditable(FALSE);
    cursor->setPixelStep(0);
    --attach_count;
}

// ---- Laying vectors onto the tile ----

void TILE::initForPixVec(const PIX_VEC *vec, int32_t origin_x_offset, int32_t origin_y_offset, Proc_Data *pd,
                         int32_t dst_to_src_scale)
{
    CALL_GUARD guard;
    // Set before any test, so each early return leaves a count of 0, meaning nothing to process.
    // The other fields are not reset then and must not be read.
    pd->count = 0;
    Otype kind = vec->viewKind();
    if (kind < PIX_VEC::SINGLE_PIXEL || kind > PIX_VEC::OWNED_COLUMN) {
        reportError(ERR_TILE_POSITION, "Unknown Pix_Vec Type", WHERE_INIT_VEC);
        return;
    }
    int64_t n = vec->viewCount();
    if (n <= 0 || !data || !vec->viewData())
        return;
    // Each vector pixel is counted as c stored pixels along the run when clipping. Zero or
    // negative values become 1, which also keeps the divisions below valid.
    int64_t c = dst_to_src_scale > 0 ? dst_to_src_scale : 1;
    // Full-size tiles (scale 1) are the common case: no division per run.
    const int64_t dx = int64_t(vec->viewX()) - origin_x_offset - origin_x;
    // Vector position less the caller's offset and the tile's origin: Y 120 with offset 10 and
    // origin 100 gives 10, which is stored row 10 at scale 1 and row 2 at scale 4.
    const int64_t dy = int64_t(vec->viewY()) - origin_y_offset - origin_y;
    int64_t col = scale == 1 ? dx : dx / scale;
    int64_t row = scale == 1 ? dy : dy / scale;
    int64_t skip = 0;
    // Relies on the order of the kind constants: those from COLUMN up to OWNED_COLUMN run
    // vertically, the ones before it horizontally.
    bool is_column = kind >= PIX_VEC::COLUMN;
    // Along the vector: columns for pixels and rows, rows for columns.
    int64_t &along = is_column ? row : col;
    // A plain copy, unlike along, which is a reference: setting along to 0 below therefore changes
    // the row or col used for the tile address.
    int64_t across = is_column ? col : row;
    int64_t along_limit = is_column ? height : width;
    int64_t across_limit = is_column ? width : height;
    // The vector is one pixel thick, so it misses outright when its fixed coordinate is outside
    // the tile or when it starts past the far edge.
    if (across < 0 || across >= across_limit || along >= along_limit)
        return;
    if (along < 0) {
        if (along + n * c < 0)
            return;
        // Drops the part before the tile and remembers how many vector pixels to pass over. With c
        // 1, along -3 and n 20 on a tile 10 wide, n becomes 17 and skip 3, then the far edge cuts
        // n to 10.
        n += along / c;
        skip = -along / c;
        along = 0;
        if (n * c > along_limit)
            n = (along_limit + c - 1) / c;
    } else if (along + n * c > along_limit) {
        // Rounded up, so a vector pixel that only partly fits is kept: 2 stored pixels left at c 4
        // give (2 + 3) / 4 = 1.
        n = (along_limit - along + c - 1) / c;
    }
    // Catches a vector that ends exactly where the tile begins, such as along -3 with n 3, which
    // passes the earlier test with nothing left.
    if (n <= 0)
        return;
    pd->tile_step = is_column ? row_bytes : bytes_per_pixel;
    pd->vec_step = vec->viewPixelStep();
    pd->count = int32_t(n);
    pd->tile_ptr = data + row * row_bytes + col * bytes_per_pixel;
    // Skipped in the vector's own step, so both pointers start at the same picture point after
    // clipping on the near side.
    pd->vec_ptr = vec->viewData() + skip * pd->vec_step;
}

// Only fetches the first vector and the found flag; each vector still has to go through
// initForPixVec to be clipped to this tile.
void TILE::initForPixVecList(PIX_VEC_LIST *list, Boolean *found_ptr, PIX_VEC **vec_ptr_ptr)
{
    CALL_GUARD guard;
    // The store accepts every vector, so no vector is turned away here.
    list->viewFirstVec(vec_ptr_ptr, found_ptr);
}
