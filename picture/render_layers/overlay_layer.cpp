/*
 * Shows one picture over a host by drawing the tiles of its display store into whichever client
 * asks for pixels. showPicture opens the picture, picks drawing routines for its pixel type and
 * asks for a redraw; supplyPixels later uses the store, offset, routines and opacity kept from
 * then. The picture stays open while it is shown, so paths that drop it pair forgetPicture with a
 * close. Adapters are settled last, once no call on them is left to make.
 */
#include "picture/render_layers/overlay_layer.h"

#include <cmath>
#include <cstring>
#include <new>

#include "picture/objects/box_union.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/tile.h"

namespace {

// The routine pair that draws pixels of a type onto display pixels with an
// opacity.  A picture with colours of its own shows them, faded by the
// opacity (the faded copy); a mask has none and shows as the tint, its
// levels the tint's coverage.  Types with neither routine, and masks under
// an overlay made without a tint, composite plainly with the opacity.
void overlayRoutines(Otype type, bool tinted, PixelRoutine &pixel, BlockRoutine &block)
{
    pixel = nullptr;
    block = nullptr;
    if (type <= 0 || type >= OTYPE_COUNT)
        return;
    // The order is the preference: the first operation with a real pixel routine wins. A type
    // without a faded copy thus gets the tint if there is one, else the plain composite. The block
    // routine is optional and may come back null, but a null pixel routine tells showPicture that
    // the type cannot be drawn.
    for (int op : {OP_REPLACE_FADED, OP_COMPOSITE_COLOR_WITH_OPACITY, OP_COMPOSITE_WITH_OPACITY}) {
        if (op == OP_COMPOSITE_COLOR_WITH_OPACITY && !tinted)
            continue;
        PixelRoutine p = pixelRoutines[type][OTYPE_RGBA][op];
        if (p && p != notImplementedPixel) {
            BlockRoutine b = blockRoutines[type][OTYPE_RGBA][op];
            pixel = p;
            block = (b && b != notImplementedBlock) ? b : nullptr;
            return;
        }
    }
}

BBOX movedBy(const BBOX &box, const LONG_POINT &offset)
{
    if (box.isEmpty())
        return box;
    return BBOX(clampToInt32(int64_t(box.top) + offset.y), clampToInt32(int64_t(box.left) + offset.x),
                clampToInt32(int64_t(box.right) + offset.x), clampToInt32(int64_t(box.bottom) + offset.y));
}

// Down to a multiple of f (toward minus infinity).
int32_t snapDown(int32_t v, int32_t f)
{
    // Division truncates toward zero, so negative values with a remainder need one step more: -5
    // with f 4 gives q -1, then -2, and the result -8.
    int64_t q = int64_t(v) / f;
    if (int64_t(v) % f != 0 && v < 0)
        --q;
    return clampToInt32(q * f);
}

} // namespace

int32_t overlayOpacityValue(float opacity)
{
    // Written as a negation so that a value that is not a number also gives 0.
    if (!(opacity > 0.0f))
        return 0;
    if (opacity >= 1.0f)
        return 255;
    // 0.25 gives 63.75, cut to 63.
    return int32_t(opacity * 255.0f);
}

OVERLAY_LAYER::OVERLAY_LAYER(const TY_PATH *path, REND_LAYER *host_layer, float layer_opacity,
                             const uint8_t *color)
    : REND_LAYER(path), host(host_layer), opacity(layer_opacity), opacityValue(overlayOpacityValue(layer_opacity))
{
    pixelType = OTYPE_RGBA;
    if (!color)
        return;
    colorCopy = new (std::nothrow) uint8_t[4];
    if (!colorCopy) {
        reportOutOfMemory("OVERLAY_LAYER::OVERLAY_LAYER( TY_PATH *, REND_LAYER *, float, char * )");
        return;
    }
    std::memcpy(colorCopy, color, 4);
    pixelRoutine = pixelRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_CONVERT];
    pixelRoutine(color, colorCopy, opacityValue, nullptr);
}

OVERLAY_LAYER::~OVERLAY_LAYER()
{
    // A picture still shown would stay open for good.
    if (overlaid) {
        NESTED_LEVEL cleanup;
        releaseOverlayPicture();
    }
    delete[] colorCopy;
}

void OVERLAY_LAYER::viewDisplayStore(PIX_STORE **store_ptr)
{
    // Without a store the caller's pointer is left as it was, so the caller must set it
    // beforehand.
    if (displayStore)
        *store_ptr = displayStore;
}

BBOX OVERLAY_LAYER::shownBox(const LONG_POINT &offset) const
{
    if (!displayStore)
        return BBOX();
    BBOX box;
    displayStore->viewBBox(box);
    return movedBy(box, offset);
}

void OVERLAY_LAYER::forgetPicture()
{
    // This does not close the picture; the callers do that.
    overlaid = nullptr;
    displayStore = nullptr;
}

void OVERLAY_LAYER::setOverlayPicture(OVERLAID_PICTURE *picture, const LONG_POINT &offset)
{
    showPicture(picture, offset);
    settleAdapters();
}

void OVERLAY_LAYER::settleAdapters()
{
    for (OVERLAID_PICTURE **slot : {&adapter, &pendingAdapter}) {
        if (*slot && *slot != overlaid) {
            // The cast is needed because OVERLAID_PICTURE has a protected destructor that is not
            // virtual, while the adapter's is public and virtual.
            delete static_cast<OVERLAY_PICTURE_ADAPTER *>(*slot);
            *slot = nullptr;
        }
    }
    // A pending adapter that got through the loop is the picture shown, so it takes the regular
    // slot.
    if (pendingAdapter) {
        adapter = pendingAdapter;
        pendingAdapter = nullptr;
    }
}

void OVERLAY_LAYER::showPicture(OVERLAID_PICTURE *picture, const LONG_POINT &offset)
{
    if (!picture) {
        reportInvalidInvocation("void OVERLAY_LAYER::setOverlayPicture( PICTURE *, LONG_POINT& )");
        return;
    }
    picture->open(TRUE, FALSE);
    if (errorPending())
        return;
    PIX_STORE *store = nullptr;
    picture->viewDisplayStore(&store);
    // A store not yet made shows nothing and needs no routines; one with
    // pixels needs a type the display can draw.
    Otype type = pixelType;
    PixelRoutine pixel = pixelRoutine;
    BlockRoutine block = blockRoutine;
    if (!errorPending() && store && store->isSet()) {
        store->viewPixelType(&type);
        overlayRoutines(type, colorCopy != nullptr, pixel, block);
    }
    if (!errorPending() && (!store || (store->isSet() && !pixel)))
        reportInvalidInvocation("void OVERLAY_LAYER::setOverlayPicture( PICTURE *, LONG_POINT& )");
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        picture->close(TRUE);
        return;
    }

    // The box the old picture covered, its offset snapped to the host's
    // fast-mode grid.
    BBOX old_box;
    // This must come before the members change, since shownBox reads the old store. With a factor
    // of 4, an old offset of 7 is taken as 4.
    if (displayStore) {
        int32_t f = host ? host->viewFastModeFactor() : 1;
        if (f < 1)
            f = 1;
        old_box = shownBox(LONG_POINT(snapDown(originOffset.x, f), snapDown(originOffset.y, f)));
    }
    OVERLAID_PICTURE *replaced = overlaid;
    overlaid = picture;
    displayStore = store;
    pixelType = type;
    pixelRoutine = pixel;
    blockRoutine = block;
    originOffset = offset;
    if (replaced) {
        // Opened once for every time it was set: a picture set again stays
        // open once.
        replaced->close(TRUE);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            picture->close(TRUE);
            forgetPicture();
            return;
        }
    }

    const BBOX new_box = shownBox(originOffset);
    BBOX damage = old_box;
    // One redraw covers both boxes, so the area the old picture leaves is repainted too.
    uniteBox(damage, new_box);
    if (!damage.isEmpty())
        updateDisplay(damage, FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        picture->close(TRUE);
        forgetPicture();
    }
}

void OVERLAY_LAYER::releaseOverlayPicture()
{
    if (!overlaid)
        return;
    OVERLAID_PICTURE *picture = overlaid;
    // The picture is forgotten before it is closed, but an adapter is deleted only afterwards by
    // settleAdapters, because the close call still runs through it.
    forgetPicture();
    picture->close(TRUE);
    settleAdapters();
}

void OVERLAY_LAYER::setOverlayOpacity(float value)
{
    opacity = value;
    opacityValue = overlayOpacityValue(value);
    if (overlaid)
        updateDisplay(shownBox(originOffset), FALSE);
}

void OVERLAY_LAYER::supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &roi)
{
    static const char WHERE[] = "void OVERLAY_LAYER::supplyPixels( CANVAS_LAYER *, BBOX & )";
    if (!layer) {
        reportInvalidInvocation(WHERE);
        return;
    }
    layer->clearToEmpty();
    if (errorPending() || !overlaid || !displayStore)
        return;
    const BBOX shown_box = intersectBoxes(shownBox(originOffset), roi);
    if (shown_box.isEmpty())
        return;
    // The box goes back to store coordinates to find its tiles: with an x offset of 100, host
    // column 120 is store column 20. Negating in 64 bits keeps the lowest int32 offset from
    // overflowing.
    const BBOX store_box = movedBy(shown_box, LONG_POINT(clampToInt32(-int64_t(originOffset.x)),
                                                         clampToInt32(-int64_t(originOffset.y))));
    // These starting values make an empty range, so the loops do nothing if viewTileRange leaves
    // them unchanged.
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    displayStore->viewTileRange(store_box, &first_row, &first_col, &last_row, &last_col);
    for (int32_t row = first_row; row <= last_row; ++row) {
        for (int32_t col = first_col; col <= last_col; ++col) {
            TILE *tile = nullptr;
            displayStore->viewTile(row, col, &tile);
            if (errorPending())
                return;
            layer->updatePixels(tile, originOffset, pixelRoutine, blockRoutine, opacityValue, colorCopy);
            if (errorPending()) {
                // The tile is given back on failure as well; the error itself stays for the
                // caller.
                NESTED_LEVEL release;
                displayStore->releaseTile(tile);
                return;
            }
            displayStore->releaseTile(tile);
            if (errorPending())
                return;
        }
    }
}
