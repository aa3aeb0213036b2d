// PICTURE::update: how an effect's computed pixels get into the picture.
//
// The effect hands over a buffer laid out over a box; the pass writes it
// into the store on top of the current op layer, tile by tile, through the
// render parameters the effect entry point set (area interpreter, region
// mask, opacity).  Two roads:
//   - the direct road copies the buffer into each tile of the box;
//   - the area road (an area shape set for the effect) lets the
//     interpreter produce coverage runs inside each tile and composites
//     the buffer through them, so tiles the area misses are never edited.
// The band argument tells how the buffer is laid out: one band of each
// pixel (0 or more), pixels without their first byte (-1, taken as 255),
// pixels whose first byte stands last (-3, put right in the caller's
// buffer), or whole pixels (other negative values).
//
// Only the part of the box inside the replay box is written: a buffer
// whose box reaches past it is cut to it first, so that a tile straddling
// the replay box's edge never takes pixels from outside.  At most one
// edited tile, one region-mask tile and one working copy of the buffer
// live at a time; an error stops the pass with the tiles already written
// kept.
#include <cstring>
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "geometry/geom_interp.h"
#include "kernels/otype.h"
#include "picture/objects/box_union.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

const char W_UPDATE[] = "PICTURE::update( char *, const BBOX&, const int )";
// Pixels the shared run list holds before a tile's runs are composited.
constexpr uint32_t RUN_LIST_PIXELS = 4096;

Otype knownType(Otype type) { return type > 0 && type < OTYPE_COUNT ? type : Otype(OTYPE_NONE); }

int64_t boxColumns(const BBOX &b) { return int64_t(b.right) - b.left + 1; }
int64_t boxRows(const BBOX &b) { return int64_t(b.bottom) - b.top + 1; }

// A buffer of width x height x bytes, or null (reported) when the process
// cannot have it.
std::unique_ptr<char[]> bufferOf(int64_t pixels, int32_t bytes)
{
    const int64_t size = pixels * bytes;
    char *made = size > 0 ? new (std::nothrow) char[size_t(size)] : nullptr;
    if (made == nullptr)
        reportOutOfMemory(W_UPDATE);
    return std::unique_ptr<char[]>(made);
}

// The rows of `inner` out of a buffer laid over `outer`.
std::unique_ptr<char[]> cutBuffer(const char *buffer, const BBOX &outer, const BBOX &inner, int32_t bytes)
{
    std::unique_ptr<char[]> cut = bufferOf(boxColumns(inner) * boxRows(inner), bytes);
    if (cut == nullptr)
        return cut;
    const size_t rowBytes = size_t(boxColumns(inner)) * size_t(bytes);
    for (int64_t r = 0; r < boxRows(inner); ++r) {
        const int64_t fromRow = int64_t(inner.top) - outer.top + r;
        const int64_t fromCol = int64_t(inner.left) - outer.left;
        std::memcpy(cut.get() + size_t(r) * rowBytes,
                    buffer + size_t((fromRow * boxColumns(outer) + fromCol) * bytes), rowBytes);
    }
    return cut;
}

// Each pixel of `bytes - 1` bytes becomes a whole pixel led by 255.
std::unique_ptr<char[]> expandLeading255(const char *buffer, int64_t pixels, int32_t bytes)
{
    std::unique_ptr<char[]> whole = bufferOf(pixels, bytes);
    if (whole == nullptr)
        return whole;
    for (int64_t i = 0; i < pixels; ++i) {
        char *to = whole.get() + size_t(i * bytes);
        to[0] = char(255);
        std::memcpy(to + 1, buffer + size_t(i * (bytes - 1)), size_t(bytes - 1));
    }
    return whole;
}

// Each pixel's last byte moves to the front, the others one place back.
void rotateLastByteToFront(char *buffer, int64_t pixels, int32_t bytes)
{
    for (int64_t i = 0; i < pixels; ++i) {
        char *p = buffer + size_t(i * bytes);
        const char last = p[bytes - 1];
        std::memmove(p + 1, p, size_t(bytes - 1));
        p[0] = last;
    }
}

void turnBeachBall()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->updateBeachBall();
}

} // namespace

// What the pass works with, settled before the first tile.
struct PICTURE::UPDATE_PASS {
    PIX_STORE *top = nullptr;
    PIX_STORE *regionMask = nullptr;
    BBOX box;                  // the box the working buffer is laid over
    char *buffer = nullptr;    // the working buffer
    std::unique_ptr<char[]> owned;
    Otype bufferType = 0;
    int32_t band = 0;
    int32_t bandBytes = 0;     // one band's bytes (band 0 or more)
    Boolean colourOnly = FALSE;
};

void PICTURE::update(char *buffer, const BBOX &box, const int band)
{
    CALL_GUARD guard;
    UPDATE_PASS pass;
    viewTopPixStore(&pass.top);
    if (errorPending())
        return;
    if (pass.top == nullptr || buffer == nullptr || box.isEmpty() ||
        (has_effect_area && effect_interp == nullptr)) {
        reportInvalidInvocation(W_UPDATE);
        return;
    }
    // An attenuating source takes part through the masks layer's
    // attenuator, which the picture does not drive.
    if (effect_attenuator != nullptr) {
        reportInvalidInvocation(W_UPDATE);
        return;
    }
    // Runs limited to the regions need the region layer's mask loader;
    // only the direct road takes the region mask (as the copy's mask).
    if (effect_in_regions && has_effect_area) {
        reportInvalidInvocation(W_UPDATE);
        return;
    }
    if (effect_in_regions) {
        viewRegMaskPixStore(&pass.regionMask, TRUE);
        if (errorPending())
            return;
    }
    const BBOX clipped = sharedBox(box, replay_bbox);
    if (clipped.isEmpty())
        return;
    if (!prepareUpdateBuffer(buffer, box, clipped, band, &pass))
        return;
    writeUpdateTiles(&pass);
}

// Checks the band against the top store, puts the caller's buffer right
// (band -3), cuts it to the clipped box and, on the area road, expands
// band -1 pixels.  False (with an error pending) when the pass cannot go
// on.
Boolean PICTURE::prepareUpdateBuffer(char *buffer, const BBOX &box, const BBOX &clipped, int32_t band,
                                     UPDATE_PASS *pass)
{
    Otype topType = 0;
    pass->top->viewPixelType(&topType);
    topType = knownType(topType);
    const Otype bufferType = knownType(render_pix_type != 0 ? render_pix_type : topType);
    const int32_t topBytes = pixBytesPerPixel[topType];
    int32_t pixelBytes = pixBytesPerPixel[bufferType];
    if (band >= 0) {
        // A band is one channel of the top store's pixel.  On the direct
        // road the tile copy reads channel 0 as whole pixels, so band 0 of
        // a pixel with more than one byte has no direct road.
        if (band >= pixChannelCount[topType] || (band == 0 && !has_effect_area && topBytes > 1)) {
            reportInvalidInvocation(W_UPDATE);
            return FALSE;
        }
        pass->bandBytes = (pixChannelBits[topType][band] + 7) / 8;
        pixelBytes = pass->bandBytes;
    } else if (band == -1) {
        pixelBytes -= 1;
    }
    if (pixelBytes <= 0 || bufferType == OTYPE_NONE) {
        reportInvalidInvocation(W_UPDATE);
        return FALSE;
    }
    if (band == -3)
        rotateLastByteToFront(buffer, boxColumns(box) * boxRows(box), pixelBytes);
    pass->box = clipped;
    pass->buffer = buffer;
    if (clipped != box) {
        pass->owned = cutBuffer(buffer, box, clipped, pixelBytes);
        pass->buffer = pass->owned.get();
    }
    if (pass->buffer == nullptr)
        return FALSE;
    pass->bufferType = bufferType;
    pass->band = band;
    pass->colourOnly = band == -1 ? TRUE : FALSE;
    if (band == -1 && has_effect_area) {
        pass->owned = expandLeading255(pass->buffer, boxColumns(clipped) * boxRows(clipped), pixelBytes + 1);
        pass->buffer = pass->owned.get();
        pass->colourOnly = FALSE;
        if (pass->buffer == nullptr)
            return FALSE;
    }
    return TRUE;
}

void PICTURE::writeUpdateTiles(UPDATE_PASS *pass)
{
    PIX_VEC_LIST *runs = nullptr;
    if (has_effect_area) {
        runs = viewRunList();
        if (runs == nullptr)
            return;
        runs->empty();
        runs->setPixelType(OTYPE_MASK);
        effect_interp->initForInterpreting(fast_zoom_factor != 0 ? fast_zoom_factor : 1);
        if (errorPending())
            return;
    }
    pass->top->viewTileRange(pass->box, &tile_first_row, &tile_first_col, &tile_last_row, &tile_last_col);
    for (tile_row = tile_first_row; tile_row <= tile_last_row && !errorPending(); ++tile_row)
        for (tile_col = tile_first_col; tile_col <= tile_last_col && !errorPending(); ++tile_col) {
            turnBeachBall();
            if (runs != nullptr)
                updateTileThroughArea(pass, runs);
            else
                updateTileDirectly(pass);
        }
    if (runs != nullptr) {
        NESTED_LEVEL cleanup;
        runs->empty();
        effect_interp->endInterpreting();
    }
}

void PICTURE::updateTileDirectly(UPDATE_PASS *pass)
{
    TILE *tile = nullptr;
    pass->top->editTile(tile_row, tile_col, &tile);
    if (errorPending())
        return;
    TILE *mask = nullptr;
    if (pass->regionMask != nullptr)
        pass->regionMask->viewTile(tile_row, tile_col, &mask);
    if (!errorPending())
        tile->copyBuffer(pass->buffer, pass->bufferType, mask, pass->box, effect_opacity, FALSE, pass->colourOnly,
                         pass->band >= 0 ? pass->band : 0);
    NESTED_LEVEL cleanup;
    if (mask != nullptr)
        pass->regionMask->releaseTile(mask);
    pass->top->releaseTile(tile);
}

// The interpreter's runs inside this tile; a tile the area misses is left
// alone.
void PICTURE::updateTileThroughArea(UPDATE_PASS *pass, PIX_VEC_LIST *runs)
{
    BBOX tileBox;
    pass->top->viewTileBBox(tile_row, tile_col, tileBox);
    runs->moveWindowTo(tileBox.left, tileBox.top);
    update_bbox = sharedBox(pass->box, tileBox);
    effect_interp->setROI(update_bbox);
    if (!errorPending())
        effect_interp->_beginROI();
    Boolean complete = FALSE;
    runs->empty();
    while (!errorPending() && runs->viewCount() == 0 && !complete)
        effect_interp->interpretGeom(runs, &complete, FALSE);
    if (errorPending() || runs->viewCount() == 0)
        return;
    TILE *tile = nullptr;
    pass->top->editTile(tile_row, tile_col, &tile);
    while (!errorPending() && runs->viewCount() != 0) {
        if (pass->band >= 0)
            tile->compositeChannelFromBuffer(runs, pass->band, 0, 0, uint32_t(effect_opacity), pass->buffer,
                                             pass->box, 0, pass->bandBytes);
        else
            tile->compositePixels(runs, 0, 0, effect_opacity, pass->buffer, pass->box, pass->bufferType, FALSE,
                                  FALSE, FALSE);
        runs->empty();
        if (!errorPending() && !complete)
            effect_interp->interpretGeom(runs, &complete, FALSE);
    }
    NESTED_LEVEL cleanup;
    runs->empty();
    if (tile != nullptr)
        pass->top->releaseTile(tile);
}

PIX_VEC_LIST *PICTURE::viewRunList()
{
    if (pix_vec_list == nullptr) {
        pix_vec_list = new (std::nothrow) PIX_VEC_LIST(RUN_LIST_PIXELS, OTYPE_MASK);
        if (pix_vec_list == nullptr)
            reportOutOfMemory(W_UPDATE);
    }
    return pix_vec_list;
}
