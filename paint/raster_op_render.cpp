// How a RASTER_OP gets its raster and draws it: pixels handed over from
// outside, the working copy kept at the editor's reduction, the valid-box
// clipping and cropping of resampled copies, the alpha rebuilt from a
// shape, and `_perform`: a recorded copy replays its own raster, a new op
// first captures the pixels under the selected region.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_object_file.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/stroke_interp.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "geometry/projective_matrix.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "paint/raster_op.h"
#include "picture/objects/lens.h"
#include "picture/op_bases/rend_params.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "pixels/source_raster.h"

namespace {

using namespace raster_op_offsets;
using namespace raster_op_slots;

// Shown by selectedRegion when the selection gives no region; the error reported with it is
// ERR_SILENT_ABORT.
constexpr int32_t RASTER_RENDER_MESSAGE_SELECTION = 4058;
// The interpreter kind that captureUnderRegion turns down before it looks at the selection.
constexpr int32_t RASTER_RENDER_BORDER_KIND = 802;
constexpr int32_t ERR_RASTER_CLONE_BORDER = -33107;
// The kind that captures no more than its own raster box.
constexpr int32_t RASTER_RENDER_CLIPPED_KIND = 80;
// A region's text is the object in its fifth slot.
constexpr int32_t RASTER_RENDER_TEXT_SLOT = 5;

const char W_RR_PERFORM[] = "RASTER_OP::_perform(  )";
const char W_RR_SET_BUFFER[] = "RASTER_OP::setPixelBuffer( OP_RASTER_MGR *, char*, const BBOX&,             Otype, "
                               "float , PIX_STORE *, GEOM_COMP *, GEOM_INTERP *, int, int )";
const char W_RR_ALPHA[] = "RASTER_OP::_updateAlphaByShape( )";
const char W_RR_WORKING[] = "RASTER_OP::_buildWorkingCopy( )";

// BBOX takes its edges in the order top, left, right, bottom, so the vertical shift goes into the
// first and last arguments.
BBOX rrMoved(const BBOX &box, int32_t dx, int32_t dy)
{
    return BBOX(box.top + dy, box.left + dx, box.right + dx, box.bottom + dy);
}

// Boxes that do not meet give an inverted result and no error: columns 0..9 and 20..29 give left
// 20, right 9, which rrSpan counts as 0 pixels.
BBOX rrIntersection(const BBOX &a, const BBOX &b)
{
    return BBOX(std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
}

// Both edges belong to the box, so 0..9 spans 10 pixels and -5..4 spans 10 as well. The
// subtraction is done in 64 bits because two far-apart 32-bit edges would overflow it, and an
// inverted pair counts as 0.
uint32_t rrSpan(int32_t low, int32_t high) { return high < low ? 0u : uint32_t(int64_t(high) - low + 1); }

// A new in-memory store of the size and type; null (with the error
// pending) when it cannot be made.
SIMPLE_RASTER *rrNewStore(uint32_t width, uint32_t height, Otype type, int32_t scale, const char *where)
{
    auto *store = new (std::nothrow) SIMPLE_RASTER(nullptr);
    if (store == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    // A scale below 1 is raised to 1, so a caller without a reduction may pass 0.
    store->createWithBackground(width, height, type, 72.0f, nullptr, 0, 0, scale < 1 ? 1 : scale, 0);
    // The store exists by now even though its creation failed, so it is deleted here and the
    // caller has only null to deal with.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete store;
        return nullptr;
    }
    return store;
}

// Read from the record at each call, so a change made by setOpacity is seen by the next render
// without any copy to keep in step.
float rrOpacityOf(const unsigned char *body) { return getFloat(body, gi_op_offsets::OPACITY); }

// An interpreter given a shape for one render lets it go afterwards, so
// that no interpreter (the process-wide fill one least of all) keeps a
// shape that is about to be deleted.
struct RR_SHAPE_BINDING {
    GEOM_INTERP *interp = nullptr;
    // Being a destructor, this also runs on the early returns between binding and rendering. A
    // binding made without an interpreter does nothing.
    ~RR_SHAPE_BINDING()
    {
        if (interp == nullptr) return;
        NESTED_LEVEL unbinding;
        interp->setShape(nullptr);
    }
};

// A captured text outline is kept as the plain outline it draws: the
// text goes, so that nothing lays the outline out from the text again.
void rrDropRegionText(REGION *region)
{
    // A region with fewer than five slots has no text slot to read, so the count is tested before
    // the slot is touched.
    if (region->viewRefCount() < RASTER_RENDER_TEXT_SLOT) return;
    PERS_OBJECT *text = region->viewRef(RASTER_RENDER_TEXT_SLOT);
    if (!isPersObjectRef(text)) return;
    // The slot is emptied before the object is deleted, so that the region never refers to a
    // deleted text.
    region->setRef(RASTER_RENDER_TEXT_SLOT, nullptr);
    delete text;
}

} // namespace

// ---------------------------------------------------------------------------
// Reductions

int32_t RASTER_OP::viewEditorReduction()
{
    // The answer is at least 1 in every case: no session, no editor and a factor of 0 or 1 all
    // mean full size. Callers test it against 1 or 2 to choose between a full copy and a reduced
    // one.
    SESSION *session = SESSION::current();
    BRED *editor = nullptr;
    if (session != nullptr) session->viewCurrentBred(&editor);
    const int32_t factor = editor != nullptr ? editor->viewZoomOutFactor() : 1;
    return factor > 1 ? factor : 1;
}

int32_t RASTER_OP::viewPictureReduction(PICTURE *picture)
{
    // A missing picture, or one whose fast factor is 1 or less, counts as unreduced. The result is
    // used as a divisor when shapes are scaled down, so it must not fall below 1.
    const int32_t factor = picture != nullptr ? picture->viewFastZoomFactor() : 0;
    return factor > 1 ? factor : 1;
}

BBOX rasterValidBoxOf(PIX_STORE *store)
{
    BBOX valid, whole;
    store->viewValidBBox(valid);
    store->viewBBox(whole);
    // A valid box never set reads as all zeros: the whole store is valid.
    if (valid.top == 0 && valid.left == 0 && valid.right == 0 && valid.bottom == 0) return whole;
    return valid;
}

void RASTER_OP::_clipValidBox(PIX_STORE *store, const BBOX &frame_box, const LONG_POINT &p, const LONG_POINT &o)
{
    // Starting from rasterValidBoxOf and not from the stored valid box matters: a store whose
    // valid box was never set would otherwise be clipped to nearly nothing.
    const BBOX valid = rasterValidBoxOf(store);
    // A frame column X lies at store column O.x + X - P.x. With the frame at 10..59, P.x = 10 and
    // O.x = 0, the left edge is 0 and the right edge 49, so a store valid over 0..99 keeps 0..49.
    // The sums are made in 64 bits because three 32-bit terms can overflow 32.
    const int64_t left = std::max<int64_t>(valid.left, int64_t(o.x) + frame_box.left - p.x);
    const int64_t top = std::max<int64_t>(valid.top, int64_t(o.y) + frame_box.top - p.y);
    const int64_t right = std::min<int64_t>(valid.right, left + (int64_t(frame_box.right) - frame_box.left));
    const int64_t bottom = std::min<int64_t>(valid.bottom, top + (int64_t(frame_box.bottom) - frame_box.top));
    // The edges are brought back into the 32-bit range before narrowing, since a plain cast of a
    // larger value would wrap to the opposite side.
    auto held = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    store->setValidBBox(BBOX(held(top), held(left), held(right), held(bottom)));
}

void RASTER_OP::_buildWorkingCopy()
{
    CALL_GUARD guard;
    // The old copy goes first, so each way out below leaves either a complete new copy or null.
    // The mask mark goes with it, because the new pixels come straight from the raster and carry
    // no region mask.
    delete workingCopy;
    workingCopy = nullptr;
    workingMasked = FALSE;
    PIX_STORE *raster = viewRaster();
    // Without a raster there is nothing to show; this is no error, and performRecorded draws
    // nothing when the copy is null.
    if (raster == nullptr) return;
    const int32_t reduction = viewEditorReduction();
    Otype type = OTYPE_RGBA;
    raster->viewPixelType(&type);
    if (reduction < 2) {
        // At full size the copy is the raster's pixels as they are.
        auto *copy = new (std::nothrow) SIMPLE_RASTER(nullptr);
        if (copy == nullptr) {
            reportOutOfMemory(W_RR_WORKING);
            return;
        }
        // The copy has pixels of its own, so masking or resampling it later leaves the raster as
        // it was captured.
        copy->createCopyOf(raster, type);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete copy;
            return;
        }
        workingCopy = copy;
        return;
    }
    // Reduced, the copy reads the raster's pages reduced as they are needed,
    // so that a reduced view never touches the full-size pixels.
    workingCopy = newReducedReader(raster, reduction, W_RR_WORKING);
}

PIX_STORE *newReducedReader(PIX_STORE *store, int32_t scale, const char *where)
{
    CALL_GUARD guard;
    // The new store goes on reading from `store` after this call, so `store` must stay alive as
    // long as the result is in use. For a working copy that means dropping it when the raster is
    // replaced.
    auto *reduced = new (std::nothrow) FAST_RASTER(store);
    if (reduced == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    uint32_t width = 0, height = 0;
    store->viewSize(&width, &height);
    float resolution = 72.0f;
    store->viewResolution(&resolution);
    Otype type = OTYPE_RGBA;
    store->viewPixelType(&type);
    // The width and height passed are those of the full-size store; the reduction is given only
    // through the scale argument.
    reduced->createWithBackground(width, height, type, resolution, store->viewBackgroundColor(), 0, 0, scale, 0);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete reduced;
        return nullptr;
    }
    return reduced;
}

void RASTER_OP::_takeWorkingCopy(PIX_STORE *store)
{
    CALL_GUARD guard;
    // The op takes over `store` on every path: it either becomes the working copy or is deleted
    // after its valid part has been copied out. The caller must not use it or delete it
    // afterwards.
    delete workingCopy;
    workingCopy = nullptr;
    workingMasked = FALSE;
    if (store == nullptr) return;
    BBOX whole, valid;
    store->viewBBox(whole);
    store->viewValidBBox(valid);
    // An unset valid box reads as all zeros. Without this test such a store would be cropped to
    // the single pixel (0, 0).
    const bool unset = valid.top == 0 && valid.left == 0 && valid.right == 0 && valid.bottom == 0;
    // Only a valid box that is set, not empty and smaller than the store leads to a crop. A store
    // with columns 0..99 of which 10..49 are valid is replaced by one 40 pixels wide; in the other
    // cases the store is kept as it is.
    if (!unset && !(valid == whole) && !valid.isEmpty()) {
        // Resampled stores keep only their valid pixels.
        Otype type = OTYPE_RGBA;
        store->viewPixelType(&type);
        SIMPLE_RASTER *cropped =
            rrNewStore(rrSpan(valid.left, valid.right), rrSpan(valid.top, valid.bottom), type, 1, W_RR_WORKING);
        if (cropped != nullptr) {
            // The corner given to copyFrom is the source pixel that lands on the new store's (0,
            // 0), so valid column 10 becomes column 0.
            LONG_POINT at(valid.left, valid.top);
            cropped->copyFrom(store, valid, at, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
        }
        NESTED_LEVEL cleanup;
        delete store;
        if (errorPending() || cropped == nullptr) {
            delete cropped;
            return;
        }
        workingCopy = cropped;
        return;
    }
    workingCopy = store;
}

void RASTER_OP::replayPlacedMatrix(GEOM_COMP *shape)
{
    CALL_GUARD guard;
    float *m = nullptr;
    if (shape != nullptr) shape->viewTransform(&m);
    // With no matrix or an identity there is nothing to replay: the freshly built copy and frame
    // already show the raster where it belongs.
    if (m == nullptr || matrixIsIdentity(m)) return;
    float a[9];
    // `m` points into the shape, which may be the frame's own source, so the steps below work from
    // a private copy of the matrix.
    matrixCopy(a, m);
    const Boolean was = transforming;
    // Raised for the length of the replay and then put back to its former value, not simply
    // cleared, so that a replay inside a running transform does not end the outer one.
    transforming = TRUE;
    // A pure move changes no pixel, so the costly resampling is skipped and only the frame's
    // transform is reset. The frame can be the construction shape itself, and that one must keep
    // its matrix.
    if (matrixIsTranslation(a)) {
        if (frame != nullptr && frame != shapePart()) frame->resetTransform();
    } else {
        _resample(a);
    }
    transforming = was;
}

void RASTER_OP::setReduction(int32_t factor)
{
    CALL_GUARD guard;
    // The copy is built at the editor's own reduction, read here. `factor` is only compared with
    // the scale of the present copy and handed on to the base class.
    const int32_t reduction = viewEditorReduction();
    const bool reduced = reduction > 1;
    // At full size without a copy there is nothing to rebuild. A reduced copy already built at the
    // asked factor is kept too, which spares a rebuild on repeated calls.
    if (workingCopy == nullptr && !reduced) return;
    if (workingCopy != nullptr && reduced && workingScale == factor) return;
    delete workingCopy;
    workingCopy = nullptr;
    // The frame is dropped together with the copy, because the replay below maps both from their
    // untransformed state and a frame already mapped would be transformed twice.
    delete frame;
    frame = nullptr;
    PICTURE *picture = viewWorkPicture();
    if (picture == nullptr) {
        BRED_OP_HOST *h = BRED_OP_HOST::current();
        picture = h != nullptr ? h->viewCurrentPicture() : nullptr;
    }
    // While the picture is suspended the old copy and frame are only dropped. performRecorded asks
    // _prepareWorking for them when the op is next drawn.
    const bool suspended = picture != nullptr && picture->isSuspended();
    if (!suspended) {
        // The order counts: the copy is made from the raster, then the frame is refreshed, and
        // only then is the accumulated matrix replayed over both. Each step is skipped once an
        // error is pending.
        _buildWorkingCopy();
        if (!errorPending()) _refreshFrame();
        if (!errorPending()) replayPlacedMatrix(viewPlacedShape() != nullptr ? viewPlacedShape() : shapePart());
    }
    // The scale noted is the one the copy was really built at, and only when there is a copy, so
    // that the early return above compares with the truth.
    if (!errorPending() && workingCopy != nullptr) workingScale = reduction;
    if (!errorPending() && reduced && viewKind() != 8 && viewKind() != 4) workingMasked = FALSE;
    // After a failure no half-built copy or frame is left behind, and the base class is not told
    // of the new factor.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropWorking();
        return;
    }
    GRAPHIST_GI_OP::setZoomFactor(factor);
}

void RASTER_OP::setZoomFactor(int32_t zoom_factor) { setReduction(zoom_factor); }

void RASTER_OP::_applyFrameMatrix()
{
    CALL_GUARD guard;
    // While transforms only accumulate, the pending mark is left standing, so the work is done by
    // a later call once the deferral is over.
    if (isDeferring()) return;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr) {
        h->beginProgressStep();
        h->reportProgress(0.1f);
    }
    GEOM_COMP *placed = viewPlacedShape() != nullptr ? viewPlacedShape() : shapePart();
    // The copy is built again from the untransformed raster and taken through the whole matrix
    // once. Resampling the present copy a further time would blur it a little more with each
    // transform.
    _buildWorkingCopy();
    if (!errorPending()) _refreshFrame();
    if (!errorPending()) replayPlacedMatrix(placed);
    // Cleared on failure as well, so a transform that cannot be applied is not tried again at each
    // call.
    frameMatrixPending = FALSE;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropWorking();
        // A progress step that was begun must be ended on the failing path too.
        if (h != nullptr) h->endProgressStep();
        return;
    }
    if (h != nullptr) {
        h->reportProgress(0.2f);
        h->endProgressStep();
    }
}

// ---------------------------------------------------------------------------
// Pixels handed over

void RASTER_OP::setPixelBuffer(OP_RASTER_MGR *, char *buffer, const BBOX &box, Otype type, float opacity,
                               GEOM_COMP *shape, GEOM_INTERP *interp, int32_t crop_right, int32_t crop_bottom)
{
    CALL_GUARD guard;
    GEOM_COMP *shape_copy = nullptr;
    // The shape is copied before any slot changes, so a failure here returns with the op's present
    // parts still in place. Failures further down empty the placed shape.
    if (shape != nullptr) shape->duplicate(&shape_copy);
    if (errorPending()) return;
    putOwned(RO_PLACED_SHAPE_SLOT, shape_copy);
    // The old raster and the working copy made from it go before the new store is built, so a
    // failure below cannot leave old pixels under the new shape.
    putOwned(RO_RASTER_SLOT, nullptr);
    dropWorking();
    std::unique_ptr<SIMPLE_RASTER> raster(
        rrNewStore(rrSpan(box.left, box.right), rrSpan(box.top, box.bottom), type, 1, W_RR_SET_BUFFER));
    // A null buffer or an empty box skips the filling only; the store is still given its alpha and
    // becomes the raster.
    if (raster != nullptr && buffer != nullptr && !box.isEmpty()) raster->setPixelBuffer(buffer, box, -2);
    if (!errorPending() && raster != nullptr && (crop_right > 0 || crop_bottom > 0)) {
        // Negative crops count as none. Columns 0..99 with a right crop of 10 keep 0..89, a store
        // 90 wide; a crop larger than the box gives a span of 0, and nothing is copied.
        const BBOX kept(box.top, box.left, box.right - std::max(crop_right, 0), box.bottom - std::max(crop_bottom, 0));
        std::unique_ptr<SIMPLE_RASTER> cropped(
            rrNewStore(rrSpan(kept.left, kept.right), rrSpan(kept.top, kept.bottom), type, 1, W_RR_SET_BUFFER));
        if (cropped != nullptr && !kept.isEmpty()) {
            LONG_POINT at(kept.left, kept.top);
            cropped->copyFrom(raster.get(), kept, at, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
        }
        if (!errorPending()) raster = std::move(cropped);
    }
    // Every pixel's alpha is the opacity (a NaN opacity counts as none).
    const float held = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    // Done after the crop, so that it is the store finally kept that receives the alpha.
    if (!errorPending() && raster != nullptr) raster->setAlphaTo(held);
    if (errorPending() || raster == nullptr) {
        NESTED_LEVEL cleanup;
        putOwned(RO_PLACED_SHAPE_SLOT, nullptr);
        return;
    }
    // Ownership passes to the op only when nothing has failed; until then the unique_ptr deletes
    // the store on the way out. The raster box is not set here, so a caller that wants it must
    // call setRasterBBox.
    putOwned(RO_RASTER_SLOT, raster.release());
    setOpacity(opacity);
    if (interp != nullptr) setParts(nullptr, interp);
}

void RASTER_OP::setRasterParams(OP_RASTER_MGR *mgr, float opacity, PIX_STORE *source, COLOR *color, GEOM_COMP *shape,
                                GEOM_INTERP *interp)
{
    CALL_GUARD guard;
    // All copies are made before any slot is replaced. The arguments stay the caller's, and the op
    // does not end up with a new shape over an old raster when a later copy fails.
    GEOM_COMP *shape_copy = nullptr;
    if (shape != nullptr) {
        shape->duplicate(&shape_copy);
        // A rectangle's lower-right corner is taken to be one past its last
        // pixel.
        if (auto *rect = dynamic_cast<RECTANGLE *>(shape_copy); rect != nullptr && !errorPending()) {
            // Corners (0, 0) and (99, 49) become (0, 0) and (100, 50). Only the copy is widened;
            // the caller's rectangle keeps its corners.
            FLOAT_POINT a, b;
            rect->viewCorners(a, b);
            rect->setCorners(a, FLOAT_POINT(b.x + 1.0f, b.y + 1.0f));
        }
    }
    COLOR *color_copy = nullptr;
    if (!errorPending() && color != nullptr) color->duplicate(&color_copy);
    PIX_STORE *raster_copy = nullptr;
    if (!errorPending() && source != nullptr) {
        if (mgr != nullptr)
            source->duplicate(mgr, &raster_copy);
        else
            source->duplicate(&raster_copy);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete shape_copy;
        delete color_copy;
        // Both parts are emptied on failure, while the raster slot and the working copy are left
        // as they were.
        putOwned(RO_COLOR_SLOT, nullptr);
        putOwned(RO_PLACED_SHAPE_SLOT, nullptr);
        return;
    }
    putOwned(RO_PLACED_SHAPE_SLOT, shape_copy);
    // A null colour leaves the op's present colour in place, whereas a null shape or source
    // empties its slot.
    if (color_copy != nullptr) putOwned(RO_COLOR_SLOT, color_copy);
    putOwned(RO_RASTER_SLOT, raster_copy);
    // The working copy and the frame were derived from the former raster and shape, so they have
    // to be rebuilt from the new ones on demand.
    dropWorking();
    setOpacity(opacity);
    if (interp != nullptr) setParts(nullptr, interp);
}

// ---------------------------------------------------------------------------
// Alpha from a shape

void RASTER_OP::_updateAlphaByShape(PIX_STORE *store, GEOM_COMP *shape)
{
    CALL_GUARD guard;
    if (store == nullptr || shape == nullptr) return;
    BBOX store_box, shape_box;
    store->viewBBox(store_box);
    shape->viewBBox(shape_box);
    // With nothing on either side there is no coverage to compute, and the store keeps the alpha
    // it has.
    if (errorPending() || store_box.isEmpty() || shape_box.isEmpty()) return;
    GEOM_COMP *outline = nullptr;
    // The outline is moved on a duplicate, because the shape is usually the op's live frame and
    // must stay where it is. A shape with its corner at (40, 25) is moved by (-40, -25).
    shape->duplicate(&outline);
    if (errorPending()) return;
    // The store's pixel (0, 0) stands for the shape's top-left corner.
    outline->moveBy(FLOAT_POINT(float(-shape_box.left), float(-shape_box.top)));
    // The region takes the outline over. It is deleted by hand only when the allocation fails,
    // since the constructor has then not run.
    std::unique_ptr<REGION> region(new (std::nothrow) REGION(outline, REGION::newArgs()));
    if (region == nullptr) {
        delete outline;
        reportOutOfMemory(W_RR_ALPHA);
        return;
    }
    std::unique_ptr<SIMPLE_RASTER> coverage(
        rrNewStore(rrSpan(store_box.left, store_box.right), rrSpan(store_box.top, store_box.bottom), OTYPE_MASK, 1,
                   W_RR_ALPHA));
    if (coverage == nullptr) return;
    uint32_t tile_w = 0, tile_h = 0;
    coverage->viewTileSize(&tile_w, &tile_h);
    std::vector<unsigned char> buffer;
    try {
        // One tile of working space for loadAlphas. The vector throws when memory runs out, and
        // this is turned into the pending error that callers test for.
        buffer.resize(size_t(tile_w) * tile_h);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_RR_ALPHA);
        return;
    }
    region->loadAlphas(coverage.get(), buffer.data(), int64_t(buffer.size()), store_box, FALSE, nullptr);
    if (errorPending()) return;
    // The coverage becomes the store's alpha channel.
    LONG_POINT at(0, 0);
    // The channel arguments are 0, 0 where whole-pixel copies pass -1, -1, so the colours of the
    // store are left alone.
    store->copyFrom(coverage.get(), store_box, at, -1.0f, 0, 0, PIX_STORE_CURRENT_LEVEL);
}

// ---------------------------------------------------------------------------
// Render data

void RASTER_OP::_acqData()
{
    CALL_GUARD guard;
    // A record left from an earlier stroke is released first, through _releaseData, so that the
    // brush is reset along with it.
    if (renderData != nullptr) _releaseData();
    SESSION *session = SESSION::current();
    if (session != nullptr) session->updateBeachBall();
    GEOM_INTERP *interp = interpPart();
    if (interp != nullptr && interp->viewKind() == BRUSH_KIND) {
        // The op's colour is its own copy of the session's foreground.
        COLOR *foreground = nullptr;
        if (session != nullptr) session->viewForegroundColor(&foreground);
        // This must come before the record is filled, because the record takes its pointer from
        // viewColor() below and replacing the colour later would leave it pointing at the old one.
        if (!errorPending() && foreground != nullptr) setColor(foreground);
    }
    if (errorPending()) return;
    auto *params = new (std::nothrow) Rend_Params();
    if (params == nullptr) {
        reportOutOfMemory("RASTER_OP::_acqData( )");
        return;
    }
    // The op owns the record from here on. It is filled with pointers to the op's own parts, not
    // copies, so it must be released or gathered again when one of them is replaced.
    renderData.reset(params);
    params->render_type = 1;
    params->interpreter = interp;
    params->shape = shapePart();
    params->whole_picture = body[gi_op_offsets::REGION_LAYER_FLAG];
    params->source = sourceRaster;
    params->opacity = rrOpacityOf(body);
    params->condition = body[gi_op_offsets::CONDITION];
    params->combine_mode = body[gi_op_offsets::COMBINE_MODE];
    params->component_mask = body[gi_op_offsets::COMPONENTS];
    params->option_word = getU32(body, gi_op_offsets::COLOR_WORD);
    params->secondary = viewColor();
    params->attenuator = attenuatorPart();
    params->pixel_list_type = Otype(getInt32(body, gi_op_offsets::CHANNELS));
    // Only the lowest bit of the paint flags is looked at.
    params->consistent_opacity = (viewPaintFlags() & 1u) != 0 ? TRUE : FALSE;
    // The picture may complete the record for the stroke, which drawConstruction later relies on.
    // If that fails the record is thrown away, so viewRenderData answers null and not a
    // half-filled record.
    if (PICTURE *picture = viewWorkPicture()) picture->acquireRenderData(params);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        renderData.reset();
    }
}

void RASTER_OP::_releaseData()
{
    renderData.reset();
    // Undoes the scatter that _perform sets on the brush from viewRandomSpots().
    if (GEOM_INTERP *interp = interpPart(); interp != nullptr && interp->viewKind() == BRUSH_KIND)
        if (auto *brush = dynamic_cast<BRUSH *>(interp)) brush->setScatter(0);
}

// ---------------------------------------------------------------------------
// Performing

PICTURE *RASTER_OP::renderPicture()
{
    if (PICTURE *picture = viewWorkPicture()) return picture;
    BRED_OP_HOST *h = BRED_OP_HOST::current();
    // Null when there is neither a work picture nor a host; callers have to test for it.
    return h != nullptr ? h->viewCurrentPicture() : nullptr;
}

PICTURE *RASTER_OP::strokePicture()
{
    if (PICTURE *picture = viewWorkPicture()) return picture;
    if (PICTURE *picture = viewPicture()) return picture;
    return renderPicture();
}

Boolean RASTER_OP::rendersPlainly()
{
    // Every one of these settings needs work during rendering, so a single one that is set rules
    // out the direct composite in performRecorded. _perform empties the texture slot when the
    // DARKEN byte is 0, before this test can see it.
    return body[gi_op_offsets::REGION_LAYER_FLAG] == 0 && getInt32(body, gi_op_offsets::CHANNELS) == 0 &&
                   body[gi_op_offsets::COMBINE_MODE] == 0 && body[gi_op_offsets::CONDITION] == 0 &&
                   body[gi_op_offsets::COMPONENTS] == 0 && attenuatorPart() == nullptr &&
                   slotObject<PERS_OBJECT>(RO_TEXTURE_SLOT) == nullptr
               ? TRUE
               : FALSE;
}

void RASTER_OP::maskByRegion(PICTURE *picture, PIX_STORE *store, const BBOX &y)
{
    CALL_GUARD guard;
    // The region's alpha is brought up to date before the mask is fetched, as the mask store would
    // otherwise show an earlier selection.
    if (BRED_OP_HOST *h = BRED_OP_HOST::current()) h->updateRegionAlpha(picture);
    if (errorPending()) return;
    PIX_STORE *mask = nullptr;
    picture->viewRegMaskPixStore(&mask, TRUE);
    // No mask means no limit: the store stays as it is and no error is raised.
    if (errorPending() || mask == nullptr) return;
    // `y` is the place of the store in the picture. The mask is read over that box, and its corner
    // falls on the store's (0, 0).
    store->applyMaskFrom(mask, y, LONG_POINT(y.left, y.top));
}

void RASTER_OP::renderThrough(PICTURE *picture, GEOM_INTERP *interp, GEOM_COMP *shape, PIX_STORE *pixels,
                              const LONG_POINT &at)
{
    CALL_GUARD guard;
    // The source raster only borrows the pixels for this one render. They may be a duplicate that
    // the caller deletes on return, so the pointer is taken back afterwards, also when the render
    // failed.
    sourceRaster->setPixStore(pixels);
    sourceRaster->offset = at;
    picture->render(1, interp, shape, body[gi_op_offsets::REGION_LAYER_FLAG],
                    Otype(getInt32(body, gi_op_offsets::CHANNELS)), sourceRaster, rrOpacityOf(body),
                    body[gi_op_offsets::COMBINE_MODE], body[gi_op_offsets::CONDITION],
                    body[gi_op_offsets::COMPONENTS], getU32(body, gi_op_offsets::COLOR_WORD), viewColor(),
                    attenuatorPart(), nullptr, TRUE, FALSE, FALSE);
    sourceRaster->setPixStore(nullptr);
}

void RASTER_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *picture = renderPicture();
    if (picture == nullptr || sourceRaster == nullptr) return;
    if (SESSION *session = SESSION::current()) session->updateBeachBall();
    // With the DARKEN byte at 0 the texture setting's object has no use, and an empty slot is what
    // lets rendersPlainly answer true.
    if (body[gi_op_offsets::DARKEN] == 0) putOwned(RO_TEXTURE_SLOT, nullptr);
    if (GEOM_INTERP *interp = interpPart(); interp != nullptr && interp->viewKind() == BRUSH_KIND)
        if (auto *brush = dynamic_cast<BRUSH *>(interp)) brush->setScatter(viewRandomSpots());
    // The order of the tests matters. A recorded op replays its own raster whatever else is set;
    // dataAcquired holds only between a successful construction begin and its end; what remains is
    // a new op that must capture first.
    if (isRecorded())
        performRecorded(picture);
    else if (dataAcquired)
        drawConstruction(picture);
    else
        captureUnderRegion(picture);
}

void RASTER_OP::drawConstruction(PICTURE *picture)
{
    CALL_GUARD guard;
    // Placed shape, frame and working copy belong to a finished stroke. While the shape is still
    // growing they would be out of date, and keepConstructedRaster sets them up again at the end.
    putOwned(RO_PLACED_SHAPE_SLOT, nullptr);
    dropWorking();
    GEOM_INTERP *interp = interpPart();
    GEOM_COMP *shape = shapePart();
    if (rrOpacityOf(body) == 0.0f || interp == nullptr || shape == nullptr || srcStore == nullptr) return;
    // The source store is read where the stroke goes, shifted by the offset.
    sourceRaster->setPixStore(srcStore);
    // Unlike renderThrough, this leaves the store attached between the strokes' steps;
    // noteConstructionEnd detaches it.
    sourceRaster->offset = srcOffset;
    // Point sampling takes the general render below even when a record has been prepared.
    if (renderData != nullptr && renderData->paint_mode != 0 && !sourceRaster->pointSample) {
        // The record the picture prepared for the stroke already holds the
        // interpreter's area and the painting.
        picture->paintWithTool(*renderData);
        return;
    }
    // Declared before the shape is set, so the interpreter lets the shape go again even if
    // setShape or the render fails.
    RR_SHAPE_BINDING binding{interp};
    interp->setShape(shape);
    if (errorPending()) return;
    picture->render(1, interp, shape, body[gi_op_offsets::REGION_LAYER_FLAG],
                    Otype(getInt32(body, gi_op_offsets::CHANNELS)), sourceRaster, rrOpacityOf(body),
                    body[gi_op_offsets::COMBINE_MODE], body[gi_op_offsets::CONDITION],
                    body[gi_op_offsets::COMPONENTS], getU32(body, gi_op_offsets::COLOR_WORD), viewColor(),
                    attenuatorPart(), nullptr, TRUE, FALSE, FALSE);
}

// ---------------------------------------------------------------------------
// Shape-building hooks

void RASTER_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP::noteConstructionBegin(start, shape_ptr);
    if (errorPending()) return;
    // Reset before the hooks are asked, so that a hook that fails cannot leave the store, offset
    // or limit of an earlier stroke in force.
    srcStore = nullptr;
    srcOffset = LONG_POINT(0, 0);
    limitBox = BBOX();
    // The base versions of these hooks refuse with an error, so a subclass built up by strokes has
    // to override all three. The first refusal stops the rest.
    getSrcPixStore(&srcStore);
    if (!errorPending()) getOffset(start, srcOffset);
    if (!errorPending()) getLimitBBox(start, limitBox);
    if (errorPending()) return;
    PICTURE *picture = renderPicture();
    PIX_STORE *rendered = nullptr;
    if (picture != nullptr) picture->viewRenderPixStore(&rendered);
    sourceRaster->setPixStore(srcStore);
    sourceRaster->offset = srcOffset;
    // The picture as rendered is read as it was before the stroke began.
    sourceRaster->tileKind = srcStore != nullptr && srcStore == rendered ? SOURCE_TILE_PREVIOUS : SOURCE_TILE_CURRENT;
    // Stays in force until noteConstructionEnd resets it; without that reset later replays would
    // still be confined to this stroke's box.
    if (picture != nullptr) picture->setReplayBBox(limitBox);
    // Set last, so that after a failed begin _perform does not take the construction path with
    // incomplete data.
    dataAcquired = TRUE;
}

void RASTER_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    sourceRaster->tileKind = SOURCE_TILE_CURRENT;
    GRAPHIST_GI_OP::noteConstructionEnd();
    // The raster is kept only when the base class has finished the shape without error, and before
    // the source is detached below.
    if (!errorPending()) keepConstructedRaster();
    // From here on the steps run whether or not the stroke succeeded: the replay limit, the
    // borrowed store and the construction state must not outlast it.
    NESTED_LEVEL cleanup;
    if (PICTURE *picture = renderPicture()) picture->resetReplayBBox();
    sourceRaster->setPixStore(nullptr);
    dataAcquired = FALSE;
}

void RASTER_OP::keepConstructedRaster()
{
    CALL_GUARD guard;
    GEOM_INTERP *interp = interpPart();
    GEOM_COMP *shape = shapePart();
    if (interp == nullptr || shape == nullptr || srcStore == nullptr) return;
    BBOX y;
    {
        // The box is asked of the interpreter and not of the shape, since a brush can paint beyond
        // the path it follows. The inner scope releases the shape as soon as the box is known.
        RR_SHAPE_BINDING binding{interp};
        interp->setShape(shape);
        if (!errorPending()) interp->viewOpBBox(y);
    }
    if (errorPending()) return;
    if (interp->viewKind() == BRUSH_KIND)
        if (auto *brush = dynamic_cast<BRUSH *>(interp)) {
            float w = 0.0f, h = 0.0f;
            brush->viewSize(&w, &h);
            setBrushSize(w, h);
        }
    GEOM_COMP *placed = nullptr;
    // The op keeps a duplicate, so that later transforms of the placed shape do not alter the
    // construction shape.
    shape->duplicate(&placed);
    if (errorPending()) return;
    putOwned(RO_PLACED_SHAPE_SLOT, placed);
    // The pixels the stroke showed: the source under the box, moved back
    // by the offset.
    const BBOX from = rrMoved(y, -srcOffset.x, -srcOffset.y);
    Otype type = OTYPE_RGBA;
    srcStore->viewPixelType(&type);
    putOwned(RO_RASTER_SLOT, nullptr);
    dropWorking();
    SIMPLE_RASTER *raster = rrNewStore(rrSpan(y.left, y.right), rrSpan(y.top, y.bottom), type, 1, W_RR_PERFORM);
    if (raster == nullptr) return;
    // Handed to the op before it is filled, so that it is not lost on the returns below.
    putOwned(RO_RASTER_SLOT, raster);
    srcStore->open(TRUE);
    if (errorPending()) return;
    // With the stroke's left edge at 200 and an offset of 50, source column 150 lands on raster
    // column 0, the same pixel the stroke showed at 200.
    LONG_POINT at(from.left, from.top);
    raster->copyFrom(srcStore, from, at, 1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    // The raster stands for the stroke's box: transforms map it from there.
    if (!errorPending()) setRasterBBox(y);
    // The source was opened above and is closed here even when the copy failed, so that opens and
    // closes stay paired.
    NESTED_LEVEL closing;
    srcStore->close(TRUE);
}

void RASTER_OP::noteConstructionAbort()
{
    CALL_GUARD guard;
    sourceRaster->tileKind = SOURCE_TILE_PREVIOUS;
    GRAPHIST_GI_OP::noteConstructionAbort();
}

void RASTER_OP::performRecorded(PICTURE *picture)
{
    CALL_GUARD guard;
    if (isReplayed() || isOwnerReplayed()) return;
    const int32_t editor_reduction = viewEditorReduction();
    // The editor is reduced and no copy exists yet, so one is built at its scale before
    // _prepareWorking is asked for the rest.
    if (editor_reduction > 1 && workingCopy == nullptr) setReduction(editor_reduction);
    if (errorPending()) return;
    const float opacity = rrOpacityOf(body);
    if (opacity == 0.0f) return;
    _prepareWorking();
    if (errorPending() || workingCopy == nullptr) return;
    // An empty valid box or a missing frame means the raster has been transformed or clipped to
    // nothing, and the op then draws nothing without an error.
    const BBOX v = rasterValidBoxOf(workingCopy);
    GEOM_COMP *f = frame;
    if (v.isEmpty() || f == nullptr) return;
    GEOM_INTERP *interp = interpPart();
    // An op without an interpreter of its own is filled by the shared one. The binding below
    // matters most there, since the frame may be deleted long before that interpreter is.
    if (interp == nullptr) interp = GRAPHIST_GI_OP::globalFillInterp();
    if (errorPending() || interp == nullptr) return;
    RR_SHAPE_BINDING binding{interp};
    interp->setShape(f);
    BBOX y;
    interp->viewOpBBox(y);
    if (errorPending()) return;
    PIX_STORE *copy_raw = nullptr;
    // Masking and alpha changes below are made on this duplicate, so the working copy can serve
    // the next redraw, possibly under another region.
    workingCopy->duplicate(&copy_raw);
    std::unique_ptr<PIX_STORE> wd(copy_raw);
    if (errorPending() || wd == nullptr) return;
    const int32_t r = viewPictureReduction(picture);
    std::unique_ptr<GEOM_COMP> scaled;
    GEOM_COMP *shape = f;
    // In a picture reduced by 2, a point at (200, 100) goes to (100, 50). Only a duplicate is
    // scaled; analytic shapes are handed on at full size. The box `y` was taken before this and
    // stays in full-size coordinates.
    if (r > 1 && !f->isAnalytic()) {
        GEOM_COMP *s = nullptr;
        f->duplicate(&s);
        scaled.reset(s);
        if (!errorPending() && s != nullptr) s->scale(1.0f / float(r), 1.0f / float(r), FLOAT_POINT(0.0f, 0.0f));
        if (errorPending()) return;
        shape = s;
        interp->setShape(shape);
    }
    if (errorPending()) return;
    shape->viewBBox(lastShapeBox);
    PIX_STORE *target = nullptr;
    picture->viewRenderPixStore(&target);
    Otype target_type = 0, working_type = 0;
    if (target != nullptr) target->viewPixelType(&target_type);
    workingCopy->viewPixelType(&working_type);
    // Read before the mark can be cleared further down, because the masking decision after that
    // still depends on it.
    const bool pending = body[RO_REFRESH_PENDING] != 0;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    // The shortcut needs all of it: no setting to apply, equal pixel types, a plain fill and
    // pixels already masked. If one is missing, the interpreter has to draw.
    if (rendersPlainly() && target != nullptr && target_type == working_type &&
        interp->viewKind() == FILL_INTERP_KIND && workingMasked) {
        // Already masked pixels with nothing to apply on the way: straight
        // into the picture's rendered store.
        if (h != nullptr) {
            h->beginProgressStep();
            h->reportProgress(0.05f);
        }
        // The placed shape has changed since the pixels were made, so the duplicate's alpha is
        // rebuilt from the frame and then cut by the region again; the rebuilt alpha knows nothing
        // of the mask.
        if (pending) {
            _updateAlphaByShape(wd.get(), f);
            if (!errorPending()) maskByRegion(picture, wd.get(), y);
            if (h != nullptr) h->reportProgress(0.7f);
        }
        BBOX replay;
        picture->viewReplayBBox(&replay);
        // The replay box is moved into the store's coordinates. With replay columns 100..299 and
        // y.left = 150 it becomes -50..149, and valid pixels 0..99 all remain.
        const BBOX area = rrIntersection(rrMoved(replay, -y.left, -y.top), rasterValidBoxOf(wd.get()));
        if (!errorPending() && !area.isEmpty()) {
            // A source pixel lands at its position minus the given point, so with y.left = 150
            // column 0 goes to 0 - (-150) = 150. The changed area is reported back in the
            // picture's coordinates, 150..249.
            target->compositeFrom(wd.get(), area, LONG_POINT(-y.left, -y.top), opacity, FALSE);
            if (!errorPending()) picture->noteChangedArea(rrMoved(area, y.left, y.top));
        }
        if (h != nullptr) {
            h->reportProgress(1.0f);
            h->endProgressStep();
        }
        return;
    }
    if (viewKind() == 8 || viewKind() == 4) body[RO_REFRESH_PENDING] = 0;
    // Pixels that already carry the mask are not masked again unless the shape has changed under
    // them.
    if (pending || !workingMasked) maskByRegion(picture, wd.get(), y);
    if (errorPending()) return;
    // After resampling the copy need not have the size of the operation box. In a box of columns
    // 100..199 a copy 80 wide is placed at 100 + (100 - 80) / 2 = 110.
    const BBOX wv = rasterValidBoxOf(wd.get());
    const LONG_POINT at = centredRasterOffset(y, wv);
    // The source raster places the valid box's corner at the offset.
    renderThrough(picture, interp, shape, wd.get(), at);
}

GEOM_COMP *RASTER_OP::capturedShapeOf(REGION *region)
{
    CALL_GUARD guard;
    // The shape returned is a new one that the caller must take over. Null can come without an
    // error, when the region has no outline, so callers test for both.
    GEOM_COMP *shape = nullptr;
    PICTURE *picture = renderPicture();
    if (body[gi_op_offsets::REGION_LAYER_FLAG] != 0 && picture != nullptr) {
        // The whole picture: its frame.
        GEOM_COMP *frame_shape = nullptr;
        picture->viewFrameShape(&frame_shape);
        if (errorPending() || frame_shape == nullptr) return nullptr;
        frame_shape->duplicate(&shape);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete shape;
            return nullptr;
        }
        return shape;
    }
    GEOM_COMP *outline = region->viewShape();
    if (outline == nullptr) return nullptr;
    if (viewKind() == RASTER_RENDER_CLIPPED_KIND) {
        // This kind keeps its own raster box: only the part of the outline's
        // box inside it is captured, as a rectangle, when that is less.
        BBOX own, outline_box;
        viewRasterBBox(own);
        outline->viewBBox(outline_box);
        if (errorPending()) return nullptr;
        const BBOX kept = rrIntersection(own, outline_box);
        // With an own box of 50..149 and an outline over 0..99, the rectangle covers 50..99. An
        // outline wholly inside the own box leaves the intersection equal to its box, and the true
        // outline is used below.
        if (!(kept == outline_box)) {
            auto *rect = new (std::nothrow)
                RECTANGLE(LONG_POINT(kept.left, kept.top), LONG_POINT(kept.right, kept.bottom), RECTANGLE::newArgs());
            if (rect == nullptr) reportOutOfMemory(W_RR_PERFORM);
            return rect;
        }
    }
    // An exact outline is kept only when it is analytic and its softness is below 1. Otherwise the
    // bounding shape stands for it, and the region mask applied in captureAndDraw gives the pixels
    // their real edge.
    if (outline->isAnalytic() && region->viewSoftness() < 1)
        outline->duplicate(&shape);
    else
        region->viewBoundingShape(&shape);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete shape;
        return nullptr;
    }
    return shape;
}

REGION *RASTER_OP::selectedRegion(PICTURE *picture)
{
    CALL_GUARD guard;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending()) return nullptr;
    REGION *region = nullptr;
    // A picture without a selection is treated as mode 0.
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    if (mode == SELECTION_REGION) {
        region = selection->viewRegion();
    } else if (mode == SELECTION_LENS) {
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        // With several lenses selected only the first one's region is used. The region stays the
        // selection's and must not be deleted.
        if (!lenses.empty()) region = lenses.front()->viewRegion();
    }
    if (region == nullptr) {
        if (SESSION *session = SESSION::current()) session->showMessage(RASTER_RENDER_MESSAGE_SELECTION, 0, 0);
        reportError(ERR_SILENT_ABORT, "", W_RR_PERFORM);
    }
    return region;
}

void RASTER_OP::captureUnderRegion(PICTURE *picture)
{
    CALL_GUARD guard;
    // Parts of an earlier attempt are cleared first; captureAndDraw assigns the working copy
    // without deleting an old one.
    putOwned(RO_PLACED_SHAPE_SLOT, nullptr);
    dropWorking();
    GEOM_INTERP *interp = interpPart();
    if (interp != nullptr && interp->viewKind() == RASTER_RENDER_BORDER_KIND) {
        reportError(ERR_RASTER_CLONE_BORDER, "Cloning a border is not implemented yet", W_RR_PERFORM);
        return;
    }
    REGION *region = selectedRegion(picture);
    if (errorPending() || region == nullptr) return;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    if (h != nullptr) {
        h->beginProgressStep();
        h->reportProgress(0.05f);
    }
    captureAndDraw(picture, region);
    // A failed capture leaves neither raster nor working copy, so the op cannot later replay
    // pixels that were only partly taken.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        putOwned(RO_RASTER_SLOT, nullptr);
        dropWorking();
    }
    if (h != nullptr) h->endProgressStep();
}

void RASTER_OP::captureAndDraw(PICTURE *picture, REGION *region)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    // Done before the shape is taken from the region, so that the outline captured is the plain
    // one.
    rrDropRegionText(region);
    GEOM_COMP *placed = capturedShapeOf(region);
    if (errorPending() || placed == nullptr) return;
    // The pixels are captured as they now appear in the picture, so the shape starts without a
    // transform; a matrix left on it would be applied to them a second time on replay.
    placed->resetTransform();
    putOwned(RO_PLACED_SHAPE_SLOT, placed);
    _refreshFrame();
    if (errorPending()) return;
    FLOAT_BBOX fb;
    placed->viewBBox(fb);
    // The fraction is cut off and one pixel added at the right and bottom, so columns 10.2..20.7
    // become 10..21 and partly covered pixels are included.
    BBOX y(int32_t(fb.top), int32_t(fb.left), int32_t(fb.right) + 1, int32_t(fb.bottom) + 1);
    if (h != nullptr) h->reportProgress(0.1f);
    PIX_STORE *source = nullptr;
    getSrcPixStore(&source);
    if (errorPending() || source == nullptr) return;
    Otype type = OTYPE_RGBA;
    source->viewPixelType(&type);
    FLOAT_BBOX rb;
    region->viewBBox(rb);
    // The middle of the region's box is the position the subclass is asked about: columns 10..21
    // give (10 + 21) / 2 = 15.
    const LONG_POINT centre((int32_t(rb.left) + int32_t(rb.right)) / 2, (int32_t(rb.top) + int32_t(rb.bottom)) / 2);
    LONG_POINT offset(0, 0);
    getOffset(centre, offset);
    if (errorPending()) return;
    if (h != nullptr) h->reportProgress(0.3f);
    SIMPLE_RASTER *raster = rrNewStore(rrSpan(y.left, y.right), rrSpan(y.top, y.bottom), type, 1, W_RR_PERFORM);
    if (raster == nullptr) return;
    putOwned(RO_RASTER_SLOT, raster);
    const BBOX from = rrMoved(y, -offset.x, -offset.y);
    LONG_POINT at(from.left, from.top);
    raster->copyFrom(source, from, at, -1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    if (errorPending()) return;
    // Set only once the pixels are in, so the box later transforms start from describes a raster
    // that exists.
    setRasterBBox(y);
    const int32_t r = viewPictureReduction(picture);
    if (r < 2) {
        // The region mask is written into the working copy below, so it must be a duplicate; the
        // raster itself keeps its pixels unmasked.
        PIX_STORE *copy = nullptr;
        raster->duplicate(&copy);
        if (errorPending()) return;
        workingCopy = copy;
        workingScale = 1;
    } else {
        setReduction(r);
        if (errorPending()) return;
    }
    if (workingCopy == nullptr) return;
    // The captured pixels carry the region mask from here on.
    if (picture->isOverlay()) {
        maskByRegion(picture, workingCopy, y);
    } else {
        if (BRED_OP_HOST *bh = BRED_OP_HOST::current()) bh->updateRegionAlpha(picture);
        PIX_STORE *mask = nullptr;
        if (!errorPending()) picture->viewRegMaskPixStore(&mask, TRUE);
        if (!errorPending() && mask != nullptr) {
            LONG_POINT mask_at(y.left, y.top);
            workingCopy->copyFrom(mask, y, mask_at, -1.0f, 0, 0, PIX_STORE_CURRENT_LEVEL);
        }
    }
    if (errorPending()) return;
    // Tells performRecorded that it need not mask this copy again and may composite it directly.
    workingMasked = TRUE;
    if (h != nullptr) h->reportProgress(0.8f);
    const float opacity = rrOpacityOf(body);
    // At zero opacity only the drawing is skipped; raster, box and working copy are kept, so the
    // op can be shown when its opacity is raised.
    if (opacity != 0.0f) {
        GEOM_INTERP *interp = interpPart();
        if (interp == nullptr) interp = GRAPHIST_GI_OP::globalFillInterp();
        if (errorPending() || interp == nullptr) return;
        RR_SHAPE_BINDING binding{interp};
        interp->setShape(placed);
        BBOX op_box;
        // Taken while the full-size shape is bound, because its corner is the offset for the
        // pixels; the reduced shape bound below would give another one.
        if (!errorPending()) interp->viewOpBBox(op_box);
        std::unique_ptr<GEOM_COMP> scaled;
        GEOM_COMP *shape = placed;
        if (!errorPending() && r >= 2 && !placed->isAnalytic()) {
            GEOM_COMP *s = nullptr;
            placed->duplicate(&s);
            scaled.reset(s);
            if (!errorPending() && s != nullptr) s->scale(1.0f / float(r), 1.0f / float(r), FLOAT_POINT(0.0f, 0.0f));
            if (!errorPending()) {
                shape = s;
                interp->setShape(shape);
            }
        }
        if (!errorPending()) shape->viewBBox(lastShapeBox);
        if (!errorPending()) renderThrough(picture, interp, shape, workingCopy, LONG_POINT(op_box.left, op_box.top));
    }
    if (!errorPending() && r >= 2) setReduction(1);
    if (h != nullptr && !errorPending()) h->reportProgress(0.9f);
}
