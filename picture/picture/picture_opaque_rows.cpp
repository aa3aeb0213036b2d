// Opaque rows: a fill laid straight into the tiles without pixel runs.
//
// A fill interpreter over the default area (an upright rectangle with
// whole-pixel corners around the render area) covers every pixel of the
// area fully.  When its source gives opaque pixels at full coverage and
// nothing weakens or blends them (composite at full opacity, no condition
// or combine mode, no attenuator, effect or region mask, no fast mode), the
// tile-order renderer's result over the area is the source's pixels as they
// are, since an opaque pixel composited over anything is itself.  This road
// asks the source for those pixels row by row, into the tiles themselves.
//
// The source's pixels can depend on where a run starts (a gradient's walk
// accumulates along the run), so the runs asked are exactly the runs the
// scan converter would hand over: each tile's rows in order, cut where the
// run list's bucket fills.  A source whose runs ignore their row gives one
// row of the tile and the rows below that start and end alike are copies
// of it.  Tiles the area covers whole are edited without reading their
// earlier bytes.  Anything else takes the runs road (_render).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/picture/area_tiles.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_progress.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/source.h"
#include "pixels/tile.h"

namespace {

Boolean opaqueRowsOn = TRUE;

bool isWhole(float v) { return std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1.0e9f; }

// The pixels an upright rectangle with whole-pixel corners covers fully:
// from its smaller corner up to, not including, its larger one.  False for
// any other area.
bool coveredBox(GEOM_COMP *area, BBOX *covered)
{
    auto *rect = dynamic_cast<RECTANGLE *>(area);
    if (rect == nullptr || !rect->isAxisAlignedBox() || errorPending())
        return false;
    FLOAT_POINT ul, lr;
    rect->viewCorners(ul, lr);
    if (errorPending() || !isWhole(ul.x) || !isWhole(ul.y) || !isWhole(lr.x) || !isWhole(lr.y))
        return false;
    *covered = BBOX(int32_t(ul.y), int32_t(ul.x), int32_t(lr.x) - 1, int32_t(lr.y) - 1);
    return !covered->isEmpty();
}

bool contains(const BBOX &outer, const BBOX &inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// One tile's part of the area, row by row as the run list would take it:
// `bucket` pixels a list, a row cut where a list fills.
void layTileRows(SOURCE *source, const TILE_LAYOUT &lay, const BBOX &roi, int32_t bucket, Boolean same_rows)
{
    const int32_t width = roi.right - roi.left + 1;
    const size_t row_bytes = size_t(width) * 4;
    int32_t left = bucket;
    const unsigned char *whole_row = nullptr;
    for (int32_t y = roi.top; y <= roi.bottom && !errorPending(); ++y) {
        unsigned char *out = lay.data + ptrdiff_t(y - lay.origin_y) * lay.row_bytes + ptrdiff_t(roi.left - lay.origin_x) * 4;
        if (width <= left) {
            if (same_rows && whole_row != nullptr)
                std::memcpy(out, whole_row, row_bytes);
            else
                source->writeOpaqueRun(roi.left, y, width, out);
            whole_row = out;
            left -= width;
        } else {
            for (int32_t x = roi.left; x <= roi.right && !errorPending();) {
                const int32_t n = std::min(roi.right - x + 1, left);
                source->writeOpaqueRun(x, y, n, out + ptrdiff_t(x - roi.left) * 4);
                x += n;
                left -= n;
                if (left == 0)
                    left = bucket;
            }
        }
        if (left == 0)
            left = bucket;
    }
}

} // namespace

void PICTURE::setOpaqueRows(Boolean on) { opaqueRowsOn = on; }

Boolean PICTURE::renderOpaqueRows(int32_t render_type, GEOM_INTERP *interp, GEOM_COMP *area, float opacity,
                                  SOURCE *source, uint8_t combine_mode, uint8_t condition, Boolean use_region_mask,
                                  ATTENUATOR *attenuator, PICTURE_EFFECT *effect, Boolean compositor_flag)
{
    CALL_GUARD guard;
    if (!opaqueRowsOn || render_type != 1 || interp == nullptr || source == nullptr || source->isColor() ||
        source->viewSeparateComposite() || attenuator != nullptr || effect != nullptr || use_region_mask ||
        combine_mode != 0 || condition != 0 || compositor_flag || fast_zoom_factor != 0)
        return FALSE;
    PIX_STORE *target = nullptr;
    viewRenderPixStore(&target);
    if (errorPending() || target == nullptr || target->scaleFactor() != 1)
        return FALSE;
    Otype store_type = 0;
    target->viewPixelType(&store_type);
    if (store_type != OTYPE_RGBA || (render_pix_type != 0 && render_pix_type != OTYPE_RGBA) ||
        opacityValueOf(opacity, store_type) != 255)
        return FALSE;
    BBOX covered, op_box, picture_box;
    if (!coveredBox(area, &covered))
        return FALSE;
    interp->viewOpBBox(op_box);
    if (errorPending())
        return FALSE;
    viewBBox(&picture_box);
    const BBOX area_box = sharedBox(op_box, picture_box);
    PIX_VEC_LIST *list = viewRunList();
    const int32_t bucket = list != nullptr ? int32_t(list->viewBucketBytes() / 4) : 0;
    if (area_box.isEmpty() || !contains(covered, area_box) || bucket <= 0 || !source->beginOpaqueRuns(OTYPE_RGBA) ||
        errorPending())
        return FALSE;
    render_area = area_box;
    const Boolean same_rows = source->opaqueRunsIgnoreRow();
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    target->viewTileRange(render_area, &first_row, &first_col, &last_row, &last_col);
    tile_first_row = first_row;
    tile_first_col = first_col;
    tile_last_row = last_row;
    tile_last_col = last_col;
    const int32_t tile_count = (last_row - first_row + 1) * (last_col - first_col + 1);
    pictureBeginStep();
    int32_t done = 0;
    forEachAreaTile(target, render_area, [&](int32_t row, int32_t col, const BBOX &tile_box, const BBOX &roi) {
        tile_row = row;
        tile_col = col;
        tile_roi = roi;
        pictureReportCount(++done, tile_count);
        TILE *tile = nullptr;
        if (roi == tile_box)
            target->editTileToOverwrite(row, col, &tile);
        else
            target->editTile(row, col, &tile);
        if (!errorPending()) {
            TILE_LAYOUT lay;
            tile->viewLayout(&lay);
            if (lay.data == nullptr || lay.bytes_per_pixel != 4 || tile->viewScale() != 1)
                reportInvalidInvocation("PICTURE::renderOpaqueRows( )");
            else
                layTileRows(source, lay, roi, bucket, same_rows);
        }
        if (tile != nullptr) {
            NESTED_LEVEL releasing;
            target->releaseTile(tile);
        }
    });
    if (!errorPending())
        _updateAreaDisplay(render_area);
    if (!errorPending() || !progress_hold) {
        NESTED_LEVEL closing;
        pictureEndStep();
    }
    return TRUE;
}
