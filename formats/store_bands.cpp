/*
 * Reads a rectangle of a pixel store row by row through one reused band buffer, optionally
 * blending each band onto a colour through a mask. Around that reader it works out which rectangle
 * a save covers, shrinks or enlarges a rectangle to fit a preview control, and builds a temporary
 * region mask from the current selection. Boxes are inclusive at both ends, so a width is right
 * minus left plus one. Failures go to the error slots, and callers must check them after each
 * call.
 */
#include "formats/store_bands.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "kernels/otype.h"
#include "picture/objects/graphic.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"

namespace {

const char W_SB_SCALE[] = "scaleAreaToFit( PIX_STORE *, BBOX, PIX_STORE * )";
const char W_SB_ROW[] = "STORE_BANDS::row( u_int y )";
const char W_SB_AREA[] = "savedArea( PIX_STORE *, Boolean )";
const char W_SB_MASK[] = "SELECTED_REGIONS_MASK::SELECTED_REGIONS_MASK( Boolean )";

// The picture of the current editor and its selection, or null.
SELECTION *currentSelection(PICTURE **picture_ptr)
{
    *picture_ptr = nullptr;
    BRED *bred = nullptr;
    if (SESSION *session = SESSION::current())
        session->viewCurrentBred(&bred);
    PICTURE *picture = bred != nullptr ? bred->viewPicture() : nullptr;
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    // The picture is handed out only once the selection lookup has passed without an error, so a
    // failure leaves both results null.
    if (errorPending())
        return nullptr;
    *picture_ptr = picture;
    return selection;
}
}  // namespace

BBOX selectionSaveArea(const BBOX &store_box, int32_t mode, const FLOAT_BBOX &selection, const BBOX &items)
{
    if (mode == 0)
        return store_box;
    // BBOX takes top, left, right, bottom. The casts cut towards zero, so a selection from 10.7 to
    // 20.9 covers pixels 10 to 20.
    const BBOX own(int32_t(selection.top), int32_t(selection.left), int32_t(selection.right),
                   int32_t(selection.bottom));
    BBOX area = own;
    // An empty box still has coordinates, and uniting with it would stretch the result towards
    // them, so an empty side is left out of the union.
    if (!items.isEmpty())
        area = own.isEmpty() ? items
                             : BBOX(std::min(own.top, items.top), std::min(own.left, items.left),
                                    std::max(own.right, items.right), std::max(own.bottom, items.bottom));
    if (area.isEmpty())
        return area;
    return BBOX(std::max(area.top, store_box.top), std::max(area.left, store_box.left),
                std::min(area.right, store_box.right), std::min(area.bottom, store_box.bottom));
}

void scaleAreaToFit(PIX_STORE *store, const BBOX &box, PIX_STORE *mask, uint32_t control_width,
                    uint32_t control_height, SCALED_AREA *scaled)
{
    CALL_GUARD guard;
    *scaled = SCALED_AREA();
    // A null store is reported as a wrong call, while an empty box returns quietly with *scaled
    // reset.
    if (store == nullptr) {
        reportInvalidInvocation(W_SB_SCALE);
        return;
    }
    if (box.isEmpty())
        return;
    const uint32_t sw = uint32_t(box.right - box.left) + 1;
    const uint32_t sh = uint32_t(box.bottom - box.top) + 1;
    scaled->sourceWidth = sw;
    scaled->sourceHeight = sh;
    // The smaller ratio wins so that both sides fit: a 400 x 200 area in a 100 x 100 control gets
    // 0.25 and becomes 100 x 50. The ratio is not capped at 1, so small areas are enlarged.
    const double scale = std::min(double(std::max<uint32_t>(1, control_width)) / sw,
                                  double(std::max<uint32_t>(1, control_height)) / sh);
    // A thin area would truncate to nothing: 1000 x 2 at scale 0.1 gives a height of 0.2, which is
    // raised to 1.
    const uint32_t w = std::max<uint32_t>(1, uint32_t(sw * scale));
    const uint32_t h = std::max<uint32_t>(1, uint32_t(sh * scale));
    scaled->width = w;
    scaled->height = h;
    store->open(FALSE);
    if (errorPending())
        return;
    try {
        scaled->pixels.assign(size_t(w) * h * 4, 0);
        if (mask != nullptr)
            scaled->levels.assign(size_t(w) * h, 0);
        STORE_BANDS rows(store, box);
        // Without a mask this reader is bound to the store only to have something to refer to. Its
        // row() is then never called, so it allocates no buffer.
        STORE_BANDS levels(mask != nullptr ? mask : store, box, OTYPE_MASK);
        for (uint32_t y = 0; y < h && !errorPending(); ++y) {
            // Nearest source row, multiplied in 64 bits so that large areas do not overflow. Two
            // rows scaled to five are picked as 0, 0, 0, 1, 1. The picks never go backwards, so
            // each band is read at most once.
            const uint32_t sy = std::min(sh - 1, uint32_t(uint64_t(y) * sh / h));
            const uint8_t *in = rows.row(sy);
            const uint8_t *level = mask != nullptr && in != nullptr ? levels.row(sy) : nullptr;
            // The rows not reached keep the zeros they were assigned above.
            if (in == nullptr || (mask != nullptr && level == nullptr))
                break;
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t sx = std::min(sw - 1, uint32_t(uint64_t(x) * sw / w));
                const size_t at = size_t(y) * w + x;
                std::memcpy(scaled->pixels.data() + at * 4, in + size_t(sx) * 4, 4);
                if (level != nullptr)
                    scaled->levels[at] = level[sx];
            }
        }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_SB_SCALE);
    }
    // The close is reached after a failed read too, to balance the open above; an error raised by
    // the close itself is dropped.
    NESTED_LEVEL cleanup;
    store->close(FALSE);
    clearError();
}

BBOX savedArea(PIX_STORE *store, Boolean whole_picture)
{
    CALL_GUARD guard;
    BBOX area = STORE_BANDS::wholeBox(store);
    PICTURE *picture = nullptr;
    SELECTION *selection = whole_picture ? nullptr : currentSelection(&picture);
    if (selection != nullptr && selection->viewMode() != 0) {
        BBOX items;
        selection->viewPixelBBox(items);
        area = selectionSaveArea(area, selection->viewMode(), selection->viewBBox(), items);
    }
    // The empty box is still returned after the report, so a caller has to look at the error
    // before using it.
    if (area.isEmpty())
        reportError(ERR_EMPTY_SAVE_AREA, "Nothing of the picture lies under the selection", W_SB_AREA);
    return area;
}

SELECTED_REGIONS_MASK::SELECTED_REGIONS_MASK(Boolean whole_picture)
{
    CALL_GUARD guard;
    PICTURE *shown = nullptr;
    SELECTION *selection = whole_picture ? nullptr : currentSelection(&shown);
    if (selection == nullptr || selection->viewMode() < SELECTION_LENS || selection->viewMode() > SELECTION_SEVERAL)
        return;
    REGION_LAYER *layer = shown->viewRegionLayer();
    if (layer == nullptr)
        return;
    // Set before the first region is added, because the destructor reaches the layer through it.
    picture = shown;
    // The item list holds the lenses and the groups' members, flat.
    Boolean any = FALSE;
    try {
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(&selection->viewItemList(), W_SB_MASK)) {
            REGION *region = graphic->viewRegion();
            if (region == nullptr)
                continue;
            any = TRUE;
            // Regions already in the layer are not recorded, so the destructor leaves them there.
            // This also covers a region listed twice, which is added once.
            if (layer->isListed(region))
                continue;
            // Room is made before the layer changes, so the push_back below cannot throw and leave
            // a region in the layer with no record of it.
            added.reserve(added.size() + 1);
            layer->addRegion(region, FALSE);
            if (errorPending())
                return;
            added.push_back(region);
        }
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_SB_MASK);
        return;
    }
    if (!any || errorPending())
        return;
    // The mask is fetched only after the layer has taken in the new regions.
    layer->updateIfStale(FALSE);
    if (!errorPending())
        picture->viewRegMaskPixStore(&mask, TRUE);
}

// The picture must outlive this object whenever regions were added, since its layer is used here
// to take them out again.
SELECTED_REGIONS_MASK::~SELECTED_REGIONS_MASK()
{
    if (added.empty())
        return;
    NESTED_LEVEL cleanup;
    REGION_LAYER *layer = picture->viewRegionLayer();
    for (REGION *region : added)
        layer->removeRegion(region, FALSE);
    layer->updateIfStale(FALSE);
    clearError();
}

// The store is kept as a plain pointer and must outlive the reader. An empty area leaves width and
// height at 0, and row() then refuses every y.
STORE_BANDS::STORE_BANDS(PIX_STORE *store, const BBOX &area, Otype type)
    : store(store), area(area), type(type), bytes(uint32_t(pixBytesPerPixel[type]))
{
    if (area.right >= area.left && area.bottom >= area.top) {
        areaWidth = uint32_t(area.right - area.left) + 1;
        areaHeight = uint32_t(area.bottom - area.top) + 1;
    }
    uint32_t tile_width = 0;
    store->viewTileSize(&tile_width, &band);
    // A tile height of 0 or one taller than the area is replaced by at most 64 rows: 256 over a
    // 100-row area gives 64, over a 20-row area 20. The band is never 0, as row() divides by it.
    if (band == 0 || band > areaHeight)
        band = std::max<uint32_t>(1, std::min<uint32_t>(areaHeight, 64));
}

BBOX STORE_BANDS::wholeBox(PIX_STORE *store)
{
    uint32_t w = 0, h = 0;
    store->viewSize(&w, &h);
    // A 4 x 3 store gives right 3 and bottom 2; a store without pixels gives -1 for both.
    return BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1);
}

void STORE_BANDS::compositeOnto(PIX_STORE *mask_store, const uint8_t color[4])
{
    mask = nullptr;
    if (mask_store == nullptr || bytes != 4)
        return;
    // A mask of another picture's size does not describe this store.
    BBOX mask_box;
    mask_store->viewBBox(mask_box);
    if (area.left < mask_box.left || area.top < mask_box.top || area.right > mask_box.right ||
        area.bottom > mask_box.bottom)
        return;
    mask = mask_store;
    std::copy(color, color + 4, maskColor);
    // Forgets the buffered band, which was read without this mask and colour, so the next row()
    // reads it again.
    bandRows = 0;
}

// The returned pointer holds only until a row of another band is asked for, as that read
// overwrites the buffer.
const uint8_t *STORE_BANDS::row(uint32_t y)
{
    CALL_GUARD guard;
    if (y >= areaHeight) {
        reportInvalidInvocation(W_SB_ROW);
        return nullptr;
    }
    if (y < bandTop || y >= bandTop + bandRows) {
        if (pixels.empty()) {
            try {
                pixels.assign(size_t(band) * areaWidth * bytes, 0);
            } catch (const std::bad_alloc &) {
                reportOutOfMemory(W_SB_ROW);
                return nullptr;
            }
        }
        // Bands start at multiples of the band height and the last may be shorter: row 70 of 100
        // with bands of 64 gives a top of 64 and 36 rows.
        bandTop = y - y % band;
        bandRows = std::min(band, areaHeight - bandTop);
        store->fillPixelBuffer(type,
                               BBOX(area.top + int32_t(bandTop), area.left, area.right,
                                    area.top + int32_t(bandTop + bandRows) - 1),
                               pixels.data(), TRUE);
        if (mask != nullptr && !errorPending())
            compositeBand();
        if (errorPending()) {
            // With no rows counted as buffered, a partly filled band is never handed out and the
            // next call tries the read again.
            bandRows = 0;
            return nullptr;
        }
    }
    return reinterpret_cast<const uint8_t *>(pixels.data()) + size_t(y - bandTop) * areaWidth * bytes;
}

void STORE_BANDS::compositeBand()
{
    const size_t count = size_t(bandRows) * areaWidth;
    try {
        maskLevels.resize(count);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_SB_ROW);
        return;
    }
    // Uses the same box as the pixel read, so level i belongs to pixel i.
    mask->fillPixelBuffer(OTYPE_MASK,
                          BBOX(area.top + int32_t(bandTop), area.left, area.right,
                               area.top + int32_t(bandTop + bandRows) - 1),
                          maskLevels.data(), TRUE);
    if (errorPending())
        return;
    uint8_t *pixel = reinterpret_cast<uint8_t *>(pixels.data());
    // All four bytes are blended, opacity included: level 128 over a colour byte of 255 turns a
    // pixel byte of 200 into 227.
    for (size_t i = 0; i < count; ++i, pixel += 4)
        compositeOntoColor(pixel, uint8_t(maskLevels[i]), maskColor);
}
