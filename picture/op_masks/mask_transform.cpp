// MASK: moving, resampling and cutting the outline and store together,
// fast mode and key frames.
#include "picture/op_masks/mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "geometry/controlled_str.h"
#include "geometry/geom_comp.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/raster.h"
#include "pixels/raster_file.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"
#include "picture/op_masks/mask_steps.h"

using namespace mask_steps;

namespace {

// Names passed to error reports and scratch lookups as the place of a failure.
// applyPendingTransform passes W_PERSPECTIVE as well, because its catch-up is itself a perspective
// resample.
const char W_RESIZE[] = "MASK::resizeBy( float , float , OP_RASTER_MGR, Boolean  )";
const char W_ROTATE[] = "MASK::rotate( float , const FLOAT_POINT , OP_RASTER_MGR, Boolean )";
const char W_PERSPECTIVE[] = "MASK::perspective( const float[3][3], OP_RASTER_MGR *op_ras_mgr_ptr, Boolean )";
const char W_KEY_FRAME[] = "MASK::setKeyFrame( PERS_OBJECT_FILE * )";
const char W_BY_MATRIX[] = "MASK::transformByMatrix( const float[3][3] )";
const char W_CLEANUP[] = "MASK::_cleanupPixStore( )";

} // namespace

// ---- Outline and store together

void MASK::moveOutlineBy(int32_t x, int32_t y, Boolean full_resolution)
{
    // Moves outlines and leaves the store's pixels alone: a translation needs no resampling, and
    // applyPendingTransform treats one as already in step. With full_resolution set, the slot's
    // outline is worked on directly; otherwise the current one is, and the slot's follows.
    CALL_GUARD guard;
    GEOM_COMP *slot_outline = viewOutline();
    GEOM_COMP *outline = full_resolution ? slot_outline : currentOutline();
    if (outline == nullptr)
        return;
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    const bool suspended_now = host != nullptr && host->hasCurrentPicture() && host->isDisplaySuspended();
    if (suspended_now) {
        // Only the outlines follow while the display waits; the pixels are
        // resampled when the pending transform is applied.
        suspended = TRUE;
        outline->moveBy(LONG_POINT(x, y));
        // When both pointers name the same outline, a second moveBy would shift it twice, so the
        // slot's outline is moved separately if it is another object and the first move succeeded.
        if (slot_outline != nullptr && slot_outline != outline && !errorPending())
            slot_outline->moveBy(LONG_POINT(x, y));
        return;
    }
    outline->moveBy(LONG_POINT(x, y));
    if (!errorPending() && !applying && !full_resolution && outline != slot_outline && slot_outline != nullptr)
        slot_outline->moveBy(LONG_POINT(x, y));

    if (!errorPending()) {
        if (SHAPE_BAND_LAYER *layer = outline->viewRbandLayer())
            layer->updateShape(outline, TRUE);
    }
}

// Copies the valid part of resampled into a newly made store and puts that in place of old. The
// caller keeps ownership of resampled and must delete it. On success old is gone, so the caller's
// pointer to it must not be used again; on failure the new store is deleted and old stays
// installed.
void MASK::installResampled(PIX_STORE *resampled, PIX_STORE *old, OP_RASTER_MGR *mgr, Boolean full_resolution,
                            const char *where)
{
    CALL_GUARD guard;
    PIX_STORE *made = nullptr;
    if (mgr != nullptr) {
        made = new (std::nothrow) RASTER(RASTER::newArgs());
        if (made == nullptr) {
            reportOutOfMemory(where);
            return;
        }
    } else if (SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(where)) {
        scratch->viewSimpleStore(&made);
        // Taken out of the manager's keeping, so that the mask can own the store and delete it
        // later.
        if (!errorPending())
            scratch->removeSimpleStore(made);
    }
    if (errorPending() || made == nullptr) {
        deleteStore(made);
        return;
    }
    BBOX valid, whole;
    resampled->viewValidBBox(valid);
    resampled->viewBBox(whole);
    Otype type = OTYPE_MASK;
    resampled->viewPixelType(&type);
    // A reduced copy is created at the zoom factor's scale, and a factor below 1 counts as 1.
    // Full-resolution work ignores the zoom.
    const int32_t scale = full_resolution ? 1 : std::max(1, _syncZoomFactor());
    // Box edges are inclusive: a valid box from column 10 to 29 makes a store 20 pixels wide.
    made->createWithBackground(uint32_t(boxWidth(valid)), uint32_t(boxHeight(valid)), type, 0.0f, made->viewBackgroundColor(), 0, 0,
                               scale, 0);
    if (!errorPending()) {
        resampled->open(TRUE);
        // The valid box's corner measured from the whole box's corner: a whole box starting at
        // column -3 with valid pixels from column 2 gives x = 5.
        LONG_POINT at(valid.left - whole.left, valid.top - whole.top);
        if (!errorPending())
            made->copyFrom(resampled, valid, at, -1.0f, -1, -1, 0);
        NESTED_LEVEL close_level;
        resampled->close(TRUE);
    }
    if (!errorPending()) {
        // The new store was made exactly as large as the copied box, so its whole area counts as
        // valid. resample reads this box later and refuses a store where it is empty.
        BBOX made_whole;
        made->viewBBox(made_whole);
        made->setValidBBox(made_whole);
    }
    if (!errorPending())
        made->commit();
    if (!errorPending())
        made->close(FALSE);
    if (errorPending()) {
        deleteStore(made);
        return;
    }
    // Which store was resampled decides where the result goes. The mask's own store is replaced
    // through reference 2 first and deleted after, so the slot does not point at a deleted store;
    // otherwise the result becomes the reduced mask.
    if (old == viewStore()) {
        setRef(2, made);
        deleteStore(old);
    } else {
        dropReducedMask();
        reducedMask = made;
    }
}

// The frame shared by resizing, rotating, perspective and the pending catch-up. shape_step changes
// an outline and may run twice, once for the reduced outline and once for the full one, so it must
// act on the shape it is given. pixel_step runs at most once, with the outline's box before and
// after the change, and fills the scratch store that installResampled then copies from.
void MASK::resample(OP_RASTER_MGR *mgr, Boolean full_resolution, const char *where, const SHAPE_STEP &shape_step,
                    const PIXEL_STEP &pixel_step)
{
    CALL_GUARD guard;
    // Fast mode builds its reduced copies on first use. This has to come before the current
    // outline and store are looked up below, or the step would work on the full-resolution pair.
    if (_syncZoomFactor() >= 2 && reducedOutline == nullptr && !full_resolution)
        setZoomFactor(_syncZoomFactor());
    if (errorPending())
        return;
    GEOM_COMP *slot_outline = viewOutline();
    GEOM_COMP *outline = full_resolution ? slot_outline : currentOutline();
    PIX_STORE *store = full_resolution ? viewStore() : currentStore();
    if (outline == nullptr || store == nullptr)
        return;
    BBOX valid;
    store->viewValidBBox(valid);
    // An empty store has nothing to resample and no size to scale from.
    if (valid.isEmpty()) {
        reportInvalidInvocation(where);
        return;
    }
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    // The applying flag lets applyPendingTransform through here. Without that test a catch-up made
    // while the display is suspended would end in this branch and leave the pixels as they were.
    if (!applying && host != nullptr && host->hasCurrentPicture() && host->isDisplaySuspended()) {
        // Only the outlines follow while the display waits.
        suspended = TRUE;
        shape_step(outline);
        if (slot_outline != nullptr && slot_outline != outline && !errorPending())
            shape_step(slot_outline);
        return;
    }
    // Fetched before the outline changes, so that without a scratch manager the call returns with
    // outline and store still matching.
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(where);
    if (scratch == nullptr)
        return;
    FLOAT_BBOX before, after;
    // Both boxes are needed: the old one places the store's pixels and the anchor, the new one
    // gives the extent the result has to cover. Measuring must therefore surround shape_step.
    outline->viewBBox(before);
    shape_step(outline);
    if (errorPending())
        return;
    outline->viewBBox(after);
    PIX_STORE *resampled = nullptr;
    scratch->viewSimpleStore(&resampled);
    if (errorPending() || resampled == nullptr)
        return;
    // From here this method owns the scratch store, and the deleteStore below releases it whether
    // or not the result was installed.
    scratch->removeSimpleStore(resampled);
    openStore(store, TRUE);
    if (!errorPending()) {
        // A step that reports an error, such as resizeBy with an unusable factor, still has the
        // store closed, but nothing is installed.
        pixel_step(store, resampled, before, after, valid);
        NESTED_LEVEL close_level;
        closeStore(store, TRUE);
    }
    // After a successful install the store pointer is stale, because installResampled has replaced
    // that store. The lines below use the outlines alone.
    if (!errorPending())
        installResampled(resampled, store, mgr, full_resolution, where);
    deleteStore(resampled);
    // Working on reduced copies, the full-resolution outline follows.
    if (!errorPending() && !applying && !full_resolution && slot_outline != nullptr && slot_outline != outline)
        shape_step(slot_outline);
    // Recorded as in step when the full-resolution outline itself was worked on. After a fast-mode
    // step the full store still lags, and the difference must stay pending until setZoomFactor
    // drops below 2.
    if (!errorPending() && outline == slot_outline)
        noteInStep(outline);
    if (!errorPending()) {
        if (SHAPE_BAND_LAYER *layer = outline->viewRbandLayer())
            layer->updateShape(outline, TRUE);
    }
}

void MASK::resizeBy(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr,
                    Boolean full_resolution)
{
    CALL_GUARD guard;
    // Written as a negated conjunction so that NaN is refused along with zero, negative and
    // infinite factors, before the outline is touched.
    if (!(std::isfinite(x_factor) && std::isfinite(y_factor) && x_factor > 0.0f && y_factor > 0.0f)) {
        reportInvalidInvocation(W_RESIZE);
        return;
    }
    resample(
        mgr, full_resolution, W_RESIZE, [&](GEOM_COMP *shape) { shape->scale(x_factor, y_factor, anchor); },
        [&](PIX_STORE *store, PIX_STORE *into, const FLOAT_BBOX &before, const FLOAT_BBOX &after, const BBOX &valid) {
            // The pixel factors make the store's pixels span the outline's
            // new box: its extent plus one pixels across, from the valid
            // box's pixels.
            const float width_after = after.right - after.left;
            const float height_after = after.bottom - after.top;
            // The factor comes from the boxes rather than from x_factor, because n pixels span an
            // extent of n - 1. An outline from 0 to 19 doubled to 0 to 38 needs 39 pixels out of
            // 20, a factor of 1.95 and not 2; using 2 would make the store one column wider than
            // its outline.
            const float fx = (width_after + 1.0f) / float(boxWidth(valid));
            const float fy = (height_after + 1.0f) / float(boxHeight(valid));
            // Valid arguments can still give unusable pixel factors, for instance when the scaled
            // outline overflows to infinity. Reporting here keeps resample from installing a
            // result.
            if (!(std::isfinite(fx) && std::isfinite(fy) && fx > 0.0f && fy > 0.0f)) {
                reportInvalidInvocation(W_RESIZE);
                return;
            }
            // The anchor is in picture coordinates and the store counts from the outline's old top
            // left. An anchor at x = 105.7 with the outline starting at 100 becomes column 5.
            LONG_POINT hotspot(truncatedPoint(anchor.x - before.left), truncatedPoint(anchor.y - before.top));
            store->scaleBy(fx, fy, into, 0, &hotspot);
        });
}

void MASK::rotate(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr, Boolean full_resolution)
{
    CALL_GUARD guard;
    if (!std::isfinite(angle)) {
        reportInvalidInvocation(W_ROTATE);
        return;
    }
    // Pixels and outline turn by angles of opposite sign: the store's
    // rotation counts counter-clockwise on the screen, the outline's
    // clockwise.
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    // The progress step opened here is closed below even if the resampling fails. An early return
    // added in between would leave it open.
    if (session != nullptr)
        session->beginProgressStep();
    resample(
        mgr, full_resolution, W_ROTATE, [&](GEOM_COMP *shape) { shape->rotate(angle, anchor); },
        [&](PIX_STORE *store, PIX_STORE *into, const FLOAT_BBOX &before, const FLOAT_BBOX &, const BBOX &) {
            if (session != nullptr)
                session->reportProgress(0.9f);
            // The same pivot as the outline's, measured from its old top left so that pixels and
            // outline turn about one point.
            LONG_POINT point(truncatedPoint(anchor.x - before.left), truncatedPoint(anchor.y - before.top));
            store->rotate(-angle, into, &point, FALSE);
        });
    if (session != nullptr) {
        if (!errorPending())
            session->reportProgress(1.0f);
        NESTED_LEVEL progress_end;
        session->endProgressStep();
    }
}

void MASK::perspective(const float matrix[3][3], OP_RASTER_MGR *mgr, Boolean full_resolution)
{
    CALL_GUARD guard;
    float m[9];
    // Refused before the progress step begins, so this return leaves nothing to close. The outline
    // takes the flattened m, while the store takes the matrix in its original form.
    if (!mappingMatrix(matrix, m)) {
        reportInvalidInvocation(W_PERSPECTIVE);
        return;
    }
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->beginProgressStep();
    resample(
        mgr, full_resolution, W_PERSPECTIVE,
        [&](GEOM_COMP *shape) {
            shape->perspective(m);
            if (session != nullptr && !errorPending())
                session->reportProgress(0.5f);
        },
        [&](PIX_STORE *store, PIX_STORE *into, const FLOAT_BBOX &before, const FLOAT_BBOX &after, const BBOX &) {
            // Store pixel (x, y) lies at the outline's top left plus (x, y);
            // the result starts at the top left of the outline's new box.
            LONG_POINT mapped;
            // The result's position comes back in mapped, which is not read: the box in after
            // already says where the result belongs.
            store->perspective(matrix, into, LONG_POINT(truncatedPoint(before.left), truncatedPoint(before.top)),
                               &mapped, after, FALSE);
            if (session != nullptr && !errorPending())
                session->reportProgress(0.9f);
        });
    // A warped outline leaves parts of its bounding box uncovered, so the store is cut to the new
    // shape after the resampling. The cut reads the current outline and store and has to follow
    // the install.
    if (!errorPending())
        _cleanupPixStore();
    if (session != nullptr) {
        if (!errorPending())
            session->reportProgress(1.0f);
        NESTED_LEVEL progress_end;
        session->endProgressStep();
    }
}

void MASK::_cleanupPixStore()
{
    // Weights the current store by the outline's coverage, tile by tile. It relies on store pixel
    // (0, 0) lying at the outline's top left, the layout a resampling to the outline's new box
    // aims at.
    CALL_GUARD guard;
    GEOM_COMP *outline = currentOutline();
    PIX_STORE *store = currentStore();
    if (outline == nullptr || store == nullptr)
        return;
    const BBOX o = outlineBox(outline);
    if (o.isEmpty())
        return;
    // The outline's box in store coordinates, starting at (0, 0): columns 100 to 149 in the
    // picture become 0 to 49. It selects the tiles to visit, so tiles beyond it keep their values.
    const BBOX in_store = relativeTo(o, o.left, o.top);
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(in_store, &first_row, &first_col, &last_row, &last_col);
    uint32_t tile_w = 0, tile_h = 0;
    store->viewTileSize(&tile_w, &tile_h);
    std::vector<char> coverage;
    try {
        // Sized for one full tile and reused for each. It is allocated before the store is opened,
        // so running out of memory needs no closing.
        coverage.resize(size_t(tile_w) * size_t(tile_h));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CLEANUP);
        return;
    }
    openStore(store, FALSE);
    if (errorPending())
        return;
    outline->initForLoadInterior(1);
    for (int32_t r = first_row; r <= last_row && !errorPending(); ++r)
        for (int32_t c = first_col; c <= last_col && !errorPending(); ++c) {
            TILE *tile = nullptr;
            store->editTile(r, c, &tile);
            // An error ends both loops through their conditions. A null tile without an error ends
            // this row, and the next row is still tried.
            if (errorPending() || tile == nullptr)
                break;
            BBOX tile_box;
            tile->viewBBox(&tile_box);
            // Tile boxes count from the store's corner while the outline lives in the picture:
            // with the outline at column 100, tile columns 64 to 127 are asked for as 164 to 227.
            const BBOX at_picture = movedBy(tile_box, o.left, o.top);
            // Cleared for each tile, so that coverage left from the previous one cannot count
            // where loadInterior writes nothing.
            std::fill(coverage.begin(), coverage.end(), 0);
            outline->setInteriorBBox(at_picture);
            if (!errorPending())
                outline->loadInterior(OTYPE_MASK, coverage.data(), at_picture, 1);
            if (!errorPending()) {
                // Outside the outline the mask lets everything through;
                // inside it the outline's coverage weakens the value.
                const int64_t width = boxWidth(tile_box);
                std::vector<char> values(size_t(width * boxHeight(tile_box)));
                tile->readPixelBuffer(OTYPE_MASK, tile_box, values.data(), FALSE);
                for (size_t k = 0; k < values.size(); ++k) {
                    // Both bytes go through unsigned char, since a plain char may be signed and
                    // 200 would then read as -56.
                    const unsigned w = static_cast<unsigned char>(coverage[k]);
                    const unsigned m = static_cast<unsigned char>(values[k]);
                    // Full coverage of 255 keeps the value, and 128 over a value of 200 gives 200
                    // * 128 / 255 = 100, rounded down. Zero coverage is tested separately because
                    // the product would give 0 there, not 255.
                    values[k] = char(w == 0 ? 255 : m * w / 255);
                }
                tile->writeFirstChannel(OTYPE_MASK, tile_box, values.data());
            }
            NESTED_LEVEL release_level;
            // Runs after a failed read or write too, so that a tile obtained from editTile is
            // handed back.
            store->releaseTile(tile);
        }
    if (!errorPending())
        store->commit();
    // Reached on success and failure alike once the store is open, to pair with
    // initForLoadInterior and openStore above.
    NESTED_LEVEL cleanup;
    outline->endLoadInterior();
    closeStore(store, FALSE);
}

// ---- Fast mode

void MASK::setZoomFactor(int32_t zoom_factor)
{
    // Rebuilds the reduced outline and mask for a factor of 2 or more. A smaller factor means full
    // resolution: the copies are dropped and the changes made on them are applied to the full
    // store, unless the display is suspended, in which case they stay pending.
    CALL_GUARD guard;
    dropReducedOutline();
    dropReducedMask();
    GEOM_COMP *outline = viewOutline();
    PIX_STORE *store = viewStore();
    if (zoom_factor < 2) {
        ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
        const bool waiting = host != nullptr && host->hasCurrentPicture() && host->isDisplaySuspended();
        if (!waiting)
            applyPendingTransform();
        return;
    }
    if (outline == nullptr || store == nullptr)
        return;
    auto *reduced = new (std::nothrow) FAST_RASTER(store);
    if (reduced == nullptr) {
        reportOutOfMemory("MASK::setZoomFactor( long )");
        return;
    }
    // Stored in the member before it is created, so that the failure path at the end can drop it
    // together with the outline.
    reducedMask = reduced;
    uint32_t width = 0, height = 0;
    Otype type = OTYPE_MASK;
    float resolution = 0.0f;
    store->open(TRUE);
    if (!errorPending()) {
        store->viewSize(&width, &height);
        store->viewPixelType(&type);
        store->viewResolution(&resolution);
        NESTED_LEVEL close_level;
        store->close(TRUE);
    }
    if (!errorPending())
        reduced->createWithBackground(width, height, type, resolution, store->viewBackgroundColor(), 0, 0, zoom_factor,
                                  0);
    // Fast-mode steps change this duplicate first. The full-resolution outline stays separate and
    // receives the same steps from resample and moveOutlineBy.
    if (!errorPending())
        outline->duplicate(&reducedOutline);
    if (!errorPending() && reducedOutline != nullptr) {
        ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
        if (host != nullptr && host->hasCurrentPicture())
            if (auto *layer = dynamic_cast<RBAND_REND_LAYER *>(host->viewRbandLayer()))
                layer->addShape(reducedOutline, 1, FALSE);
    }
    // Both copies exist or neither does, so later calls do not pair a reduced outline with a
    // full-resolution store.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropReducedOutline();
        dropReducedMask();
    }
}

void MASK::applyPendingTransform()
{
    // Brings the full-resolution pixels up to the outline's transform in one resampling, however
    // many steps were made meanwhile. The applying test keeps it from starting again inside its
    // own resample call.
    CALL_GUARD guard;
    GEOM_COMP *outline = viewOutline();
    PIX_STORE *store = viewStore();
    if (outline == nullptr || store == nullptr || applying)
        return;
    // With no recorded state there is nothing to measure a change from, so the present transform
    // becomes the starting point and the pixels stay.
    if (!synced) {
        noteInStep(outline);
        return;
    }
    float *now = nullptr;
    outline->viewTransform(&now);
    if (now == nullptr)
        return;
    // Pending = now x synced^-1: transforms pre-multiply the outline's.
    double inverse[9];
    double s[9];
    for (int i = 0; i < 9; ++i)
        s[i] = syncedTransform[i];
    const double det = s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6]) +
                       s[2] * (s[3] * s[7] - s[4] * s[6]);
    // A recorded transform without an inverse gives no pending matrix. The present state is
    // recorded instead, and later changes are measured from it.
    if (!std::isfinite(det) || det == 0.0) {
        noteInStep(outline);
        return;
    }
    // The inverse as the transposed cofactors over the determinant. If the pixels match a scale of
    // 2 and the outline now scales by 6, the product below is 6 * 0.5 = 3, the part still missing.
    inverse[0] = (s[4] * s[8] - s[5] * s[7]) / det;
    inverse[1] = (s[2] * s[7] - s[1] * s[8]) / det;
    inverse[2] = (s[1] * s[5] - s[2] * s[4]) / det;
    inverse[3] = (s[5] * s[6] - s[3] * s[8]) / det;
    inverse[4] = (s[0] * s[8] - s[2] * s[6]) / det;
    inverse[5] = (s[2] * s[3] - s[0] * s[5]) / det;
    inverse[6] = (s[3] * s[7] - s[4] * s[6]) / det;
    inverse[7] = (s[1] * s[6] - s[0] * s[7]) / det;
    inverse[8] = (s[0] * s[4] - s[1] * s[3]) / det;
    float pending[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += double(now[r * 3 + k]) * inverse[k * 3 + c];
            pending[r][c] = float(v);
        }
    // The two translation entries, [0][2] and [1][2], are left out of the test on purpose, so a
    // pure move passes. The tolerance absorbs rounding from the inversion: a scale entry off by
    // 0.00001 shifts a point at 10000 by 0.1 pixel.
    constexpr float EPS = 1.0e-5f;
    const bool linear_identity = std::fabs(pending[0][0] - 1) < EPS && std::fabs(pending[0][1]) < EPS &&
                                 std::fabs(pending[1][0]) < EPS && std::fabs(pending[1][1] - 1) < EPS &&
                                 std::fabs(pending[2][0]) < EPS && std::fabs(pending[2][1]) < EPS &&
                                 std::fabs(pending[2][2] - 1) < EPS;
    // A translation (or nothing): the store follows the outline's top left.
    if (linear_identity) {
        noteInStep(outline);
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    viewOpRasterMgr(&mgr);
    // The pixels catch up quietly: the transform was shown when it was made.
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->setProgressReporting(FALSE);
    // Set around resample so that it ignores a suspended display and does not step the slot's
    // outline again.
    applying = TRUE;
    // The outline has already moved, and with an empty shape step the before box equals the after
    // box. The pixels still lie where they were last in step, so storeOrigin supplies their
    // corner.
    const LONG_POINT origin = storeOrigin;
    resample(
        mgr, TRUE, W_PERSPECTIVE, [](GEOM_COMP *) {},
        [&](PIX_STORE *from, PIX_STORE *into, const FLOAT_BBOX &, const FLOAT_BBOX &after, const BBOX &) {
            LONG_POINT mapped;
            from->perspective(pending, into, origin, &mapped, after, FALSE);
        });
    applying = FALSE;
    // As in perspective, the resampled rectangle is cut to the outline. Recording the state
    // afterwards means a failed cut skips that last note.
    if (!errorPending())
        _cleanupPixStore();
    if (!errorPending())
        noteInStep(outline);
    // Turned back on after errors as well, or later operations would show no progress.
    if (session != nullptr)
        session->setProgressReporting(TRUE);
}

// ---- Key frames

Boolean MASK::interpolate(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction)
{
    // Moves this mask's offset part of the way towards that of its counterpart in file_b, found by
    // object id. file_a is checked for the object but not read: the start is the offset the mask
    // has now. Outline and pixels stay as they are, and the result tells whether the offset
    // changed.
    CALL_GUARD guard;
    if (file_a == nullptr || file_b == nullptr || objectId < 0 || !std::isfinite(fraction))
        return FALSE;
    if (!file_a->isObjectPresent(objectId) || !file_b->isObjectPresent(objectId))
        return FALSE;
    PERS_OBJECT *object = nullptr;
    file_b->viewObject(objectId, &object);
    if (errorPending())
        return FALSE;
    MASK *other = dynamic_cast<MASK *>(object);
    if (other == nullptr || other == this)
        return FALSE;
    LONG_POINT here, there;
    viewOffset(here);
    other->viewOffset(there);
    // In doubles: the difference of two 32-bit values does not fit 32 bits.
    auto towards = [fraction](int32_t from, int32_t to) {
        // From 10 to 20 at 0.25 gives 12.5, truncated to 12; from -10 to -15 at 0.5 gives -12.5,
        // truncated to -12. A fraction outside 0 to 1 extrapolates, and the clamp keeps the
        // conversion to 32 bits defined.
        const double moved = double(from) + (double(to) - double(from)) * double(fraction);
        const double clamped = std::clamp(std::trunc(moved), double(INT32_MIN), double(INT32_MAX));
        return int32_t(clamped);
    };
    const LONG_POINT moved(towards(here.x, there.x), towards(here.y, there.y));
    // Compared after truncation, so a small fraction that moves the offset by less than a pixel
    // can return FALSE.
    const Boolean changed = moved.x != here.x || moved.y != here.y;
    setOffset(LONG_POINT(moved.x, moved.y));
    return changed;
}

void MASK::setKeyFrame(PERS_OBJECT_FILE *file)
{
    CALL_GUARD guard;
    if (file == nullptr || objectId < 0)
        return;
    PERS_OBJECT *object = nullptr;
    file->viewObject(objectId, &object);
    if (errorPending())
        return;
    MASK *other = dynamic_cast<MASK *>(object);
    // A null object fails the cast too and is reported as damaged. interpolate returns FALSE
    // quietly in the same case.
    if (other == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The key frame of a mask is not a mask", W_KEY_FRAME);
        return;
    }
    takeKeyFrame(other);
}

void MASK::takeKeyFrame(MASK *other)
{
    // Stores copies of the other mask's outline and pixels for transformByMatrix, then takes over
    // its transform. The copies are made once: while either exists, later calls refresh the
    // transform alone.
    CALL_GUARD guard;
    GEOM_COMP *other_outline = other->viewOutline();
    // The key frame is copied: the other file may unload its objects
    // while this mask still follows them.
    if (keyOutline == nullptr && keyStore == nullptr) {
        if (other_outline != nullptr)
            other_outline->duplicate(&keyOutline);
        PIX_STORE *other_store = other->viewStore();
        if (!errorPending() && other_store != nullptr) {
            other_store->open(TRUE);
            if (!errorPending()) {
                other_store->duplicate(&keyStore);
                NESTED_LEVEL close_level;
                other_store->close(TRUE);
            }
        }
        // A half-copied key frame is dropped whole, so the next call finds both members empty and
        // copies again.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            dropKeyFrame();
            return;
        }
    }
    GEOM_COMP *outline = viewOutline();
    if (outline == nullptr || other_outline == nullptr)
        return;
    float *theirs = nullptr;
    other_outline->viewTransform(&theirs);
    if (errorPending() || theirs == nullptr)
        return;
    float *mine = nullptr;
    outline->viewTransform(&mine);
    if (errorPending() || mine == nullptr)
        return;
    // viewTransform hands out the outline's own nine floats, so this copy writes straight into the
    // outline.
    std::memcpy(mine, theirs, 9 * sizeof(float));
    // The transform taken is the key frame's account, not a change the
    // pixels must follow.
    noteInStep(outline);
}

void MASK::transformByMatrix(const float matrix[3][3])
{
    // Replaces outline and store with the key frame's copies mapped through the matrix. Starting
    // from the key frame each time, successive calls do not compound: a scale of 2 followed by one
    // of 3 leaves the mask at 3, not 6, and resampling losses do not add up.
    CALL_GUARD guard;
    if (keyOutline == nullptr || keyStore == nullptr)
        return;
    float m[9];
    if (!mappingMatrix(matrix, m)) {
        reportInvalidInvocation(W_BY_MATRIX);
        return;
    }
    SCRATCH_MANAGER *scratch = SCRATCH_MANAGER::ofSession(W_BY_MATRIX);
    if (scratch == nullptr)
        return;
    GEOM_COMP *outline = nullptr;
    // A duplicate is warped so that the key outline stays unchanged for the next call. This method
    // owns it until setOutline at the end.
    keyOutline->duplicate(&outline);
    if (errorPending() || outline == nullptr)
        return;
    FLOAT_BBOX before, after;
    outline->viewBBox(before);
    outline->perspective(m);
    if (!errorPending())
        outline->viewBBox(after);
    PIX_STORE *resampled = nullptr;
    if (!errorPending())
        scratch->viewSimpleStore(&resampled);
    if (!errorPending() && resampled != nullptr) {
        scratch->removeSimpleStore(resampled);
        SESSION_SERVICES *session = SESSION_SERVICES::current();
        if (session != nullptr)
            session->beginProgressStep();
        keyStore->open(TRUE);
        if (!errorPending()) {
            LONG_POINT mapped;
            // Key pixels are placed by the key outline's own top left, taken before the warp, not
            // by where the mask lies now.
            keyStore->perspective(matrix, resampled, LONG_POINT(truncatedPoint(before.left), truncatedPoint(before.top)),
                                  &mapped, after, FALSE);
            NESTED_LEVEL close_level;
            keyStore->close(TRUE);
        }
        if (session != nullptr) {
            NESTED_LEVEL progress_end;
            session->endProgressStep();
        }
    }
    if (!errorPending() && resampled != nullptr) {
        OP_RASTER_MGR *mgr = nullptr;
        viewOpRasterMgr(&mgr);
        PIX_STORE *old = viewStore();
        // An existing store is replaced by a trimmed copy, and resampled remains to be deleted
        // here. Without one, resampled itself goes into the slot, and the pointer is cleared so
        // that deleteStore leaves it alone.
        if (old != nullptr) {
            installResampled(resampled, old, mgr, TRUE, W_BY_MATRIX);
        } else {
            setRef(2, resampled);
            resampled = nullptr;
        }
    }
    deleteStore(resampled);
    // The outline is exchanged last. If building or installing the pixels failed, the duplicate is
    // deleted and the mask keeps its present outline.
    if (errorPending()) {
        deleteShape(outline);
        return;
    }
    setOutline(outline);
}
