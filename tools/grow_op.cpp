/*
 * Makes or alters a region by spreading out from the colours under a freehand stroke.
 * noteConstructionBegin takes the picture's parts and shows the stroke in the band;
 * noteConstructionEnd turns its knots into pixels, has growMask enlarge them by colour, and either
 * makes a new region and lens or passes the mask to combineWith. The parts are given back by
 * noteConstructionAbort or finish. Stroke and filter outlive a gesture, though fitFilterTo
 * replaces the filter when the store's pixel type differs; the seeds last for one gesture.
 */
#include "tools/grow_op.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/session.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/freehand_str.h"
#include "geometry/geom_interp.h"
#include "geometry/point_list.h"
#include "masks/pix_map.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"

namespace {

const char W_GROW_OP_NEW[] = "GROW_OP::GROW_OP( )";
const char W_GROW_OP_END[] = "GROW_OP::noteConstructionEnd( )";

// The pixels a one-pixel pen covers along a path: every vertex and the
// pixels stepped through between consecutive vertices, handed over one
// row run at a time.
class PATH_PIXELS_INTERP : public GEOM_INTERP {
public:
    explicit PATH_PIXELS_INTERP(const std::vector<FLOAT_POINT> &path) : GEOM_INTERP(newPersArgs(0, 4, 4))
    {
        std::vector<std::pair<int32_t, int32_t>> at;
        // Floor rather than a plain cast, so that -0.5 falls in pixel -1 and not in pixel 0.
        auto pixel = [](float v) { return int32_t(std::floor(v)); };
        for (size_t i = 0; i < path.size(); ++i) {
            const int32_t x1 = pixel(path[i].x), y1 = pixel(path[i].y);
            if (i == 0) {
                at.push_back({y1, x1});
                continue;
            }
            const int32_t x0 = pixel(path[i - 1].x), y0 = pixel(path[i - 1].y);
            const int32_t steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            // Starts at 1 because the previous vertex is already in the list; two vertices in one
            // pixel give zero steps and no division. From (0,0) to (4,2) there are four steps,
            // adding (1,1), (2,1), (3,2) and (4,2).
            for (int32_t k = 1; k <= steps; ++k)
                at.push_back({y0 + int32_t(std::lround(double(y1 - y0) * k / steps)),
                              x0 + int32_t(std::lround(double(x1 - x0) * k / steps))});
        }
        // Row order with duplicates removed is what lets the loop below join neighbours: a
        // repeated pixel would break a run. The example above becomes three runs, one of 1 pixel
        // and two of 2.
        std::sort(at.begin(), at.end());
        at.erase(std::unique(at.begin(), at.end()), at.end());
        for (const auto &[y, x] : at) {
            if (!runs.empty() && runs.back().y == y && runs.back().x + runs.back().n == x)
                ++runs.back().n;
            else
                runs.push_back({x, y, 1});
        }
    }
    // Rewinds to the first run, so that one object can serve several passes; noteConstructionEnd
    // uses it for the starting mask and again for the seeds.
    void initForInterpreting(int32_t) override { next = 0; }
    // The region of interest is ignored and the whole path is produced. Pixels outside the store
    // are dropped later by the colour filter's reader.
    void setROI(const BBOX &) override {}
    void endInterpreting() override {}
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        *complete = TRUE;
        for (; next < runs.size(); ++next) {
            // A run is not split: when it does not fit, `next` stays on it and the following call,
            // with an emptied list, resumes there.
            if (list->viewPixelsLeft() < runs[next].n) {
                *complete = FALSE;
                return;
            }
            Boolean full = FALSE;
            if (runs[next].n == 1) {
                PIXEL *p = nullptr;
                list->addPixel(runs[next].x, runs[next].y, &p, full);
            } else {
                PIX_ROW *row = nullptr;
                list->addPixRow(runs[next].x, runs[next].y, runs[next].n, &row, full);
            }
        }
    }
    bool isEmpty() const { return runs.empty(); }

private:
    struct RUN {
        int32_t x, y, n;
    };
    std::vector<RUN> runs;
    size_t next = 0;
};

} // namespace

GROW_OP::GROW_OP()
{
    filter.reset(checkedNew<COLOR_DIST_FILT>(W_GROW_OP_NEW, Otype(OTYPE_RGBA)));
    if (!errorPending()) stroke.reset(checkedNew<FREEHAND_STR>(W_GROW_OP_NEW, TRUE));
}

GROW_OP::~GROW_OP() = default;

void GROW_OP::setCriteria(int32_t model, float t1, float t2, float t3)
{
    if (filter != nullptr) filter->setCriteria(model, t1, t2, t3);
}

void GROW_OP::viewCriteria(int32_t *model, float *t1, float *t2, float *t3) const
{
    if (filter != nullptr) filter->viewCriteria(model, t1, t2, t3);
}

// A filter's pixel type is given at construction, so another type needs a new filter. The criteria
// are carried over first, and the old filter stays in place if that fails.
void GROW_OP::fitFilterTo(PIX_STORE *store)
{
    Otype type = OTYPE_RGBA;
    store->viewPixelType(&type);
    if (filter != nullptr && filter->viewPixelType() == type) return;
    std::unique_ptr<COLOR_DIST_FILT> made(checkedNew<COLOR_DIST_FILT>(W_GROW_OP_END, type));
    if (made == nullptr) return;
    if (filter != nullptr) {
        int32_t model = COLOR_DIST_MODEL_RGB;
        float t[3] = {0.25f, 0.25f, 0.25f};
        filter->viewCriteria(&model, &t[0], &t[1], &t[2]);
        made->setCriteria(model, t[0], t[1], t[2]);
        if (errorPending()) return;
    }
    filter = std::move(made);
}

// Expects `mask` to hold the stroke's pixels already: they supply the seed colours, and growContig
// then enlarges the mask through the filter.
void GROW_OP::growMask(PIX_STORE *store, GEOM_INTERP *interp, PIX_MAP *mask)
{
    CALL_GUARD guard;
    fitFilterTo(store);
    if (errorPending()) return;
    filter->addSeeds(store, interp, mask);
    if (!errorPending()) {
        Boolean valid = FALSE;
        mask->growContig(store, filter.get(), nullptr, &valid);
    }
    if (!errorPending()) mask->condense();
    if (!errorPending() && smoothing > 0) {
        // Expanding before shrinking by the same amount closes small holes and notches; the
        // opposite order would instead wear away thin parts.
        mask->expandBy(smoothing);
        if (!errorPending()) mask->shrinkBy(smoothing);
        if (!errorPending()) mask->condense();
    }
    // Runs after a failure as well, so that no colours carry over into the next gesture.
    filter->clearSeeds();
}

void GROW_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    (void)start;
    *shape_ptr = nullptr;
    if (stroke == nullptr || filter == nullptr || picture == nullptr) {
        reportInvalidInvocation("GROW_OP::noteConstructionBegin( )");
        return;
    }
    // Refused while the fast mode factor is above 1. The message tells the user, and the error,
    // with empty text, stops the gesture before any part is taken.
    if (picture->viewFastModeFactor() > 1) {
        SESSION *session = SESSION::current();
        if (session != nullptr) session->showMessage(GROW_OP_FAST_MODE_MESSAGE, 0, 0);
        reportError(SHAPE_SELECT_SILENT_ABORT, "", "GROW_OP::noteConstructionBegin( )");
        return;
    }
    stroke->initForConstruction();
    if (errorPending() || !takePictureParts()) {
        dropPictureParts();
        return;
    }
    // The old selection is cleared only for a plain replacing gesture. Otherwise it has to
    // survive, because noteConstructionEnd combines the new area with it.
    if (!shiftHeldAtBegin && !altHeldAtBegin && combineMode == SHAPE_SELECT_REPLACE) {
        clearPreviousSelection();
    } else {
        const int32_t mode = selection->viewMode();
        if (mode != SELECTION_REGION && mode != SELECTION_LENS) removeSelectionDisplay();
    }
    if (!errorPending()) rband->addShape(stroke.get(), 1, FALSE);
    if (errorPending()) {
        dropPictureParts();
        return;
    }
    *shape_ptr = stroke.get();
}

// Unlike finish, this also ends the stroke's construction, which on the normal path
// noteConstructionEnd has done. The stroke leaves the band before the parts are dropped.
void GROW_OP::noteConstructionAbort()
{
    CALL_GUARD guard;
    if (stroke != nullptr) {
        NESTED_LEVEL cleanup;
        stroke->endConstruction();
        if (rband != nullptr) rband->removeShape(stroke.get(), 1);
    }
    dropPictureParts();
}

void GROW_OP::finish()
{
    NESTED_LEVEL cleanup;
    if (rband != nullptr && stroke != nullptr) rband->removeShape(stroke.get(), 1);
    if (filter != nullptr) filter->clearSeeds();
    dropPictureParts();
}

void GROW_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    if (stroke == nullptr || selection == nullptr) return;
    stroke->endConstruction();
    if (errorPending()) return;
    // Read once and used again at the end: with no selection the grown mask becomes a new region,
    // with a region or lens it is combined.
    const int32_t mode = selection->viewMode();
    if (mode != SELECTION_NONE && mode != SELECTION_REGION && mode != SELECTION_LENS) {
        reportError(ERR_GROW_OP_SELECTION_MODE, "Invalid selection mode", W_GROW_OP_END);
        return;
    }
    if (mode != SELECTION_NONE) {
        LENS *lens = nullptr;
        if (!settleRegionText(combinedRegion(&lens))) {
            // Cancelled: the text lens stays as it was.
            finish();
            return;
        }
        if (errorPending()) return;
    }
    PIX_STORE *store = nullptr;
    picture->viewTopPixStore(&store);
    if (errorPending() || store == nullptr) return;
    std::vector<FLOAT_POINT> path;
    {
        POINT_LIST list;
        stroke->loadKnotList(&list);
        if (errorPending()) return;
        for (Ordinal i = 0; i < list.viewCount(); ++i)
            if (const FLOAT_POINT *p = list.viewPointAt(i)) path.push_back(*p);
    }
    PATH_PIXELS_INTERP seeds(path);
    if (seeds.isEmpty()) {
        finish();
        return;
    }
    std::unique_ptr<PIX_MAP> grown(checkedNew<PIX_MAP>(W_GROW_OP_END, static_cast<OP_RASTER_MGR *>(nullptr)));
    if (grown == nullptr) return;
    // Puts the stroke's own pixels into the mask first, as growMask needs them there.
    grown->add(&seeds, stroke.get());
    if (!errorPending()) growMask(store, &seeds, grown.get());
    if (errorPending()) return;
    if (mode == SELECTION_NONE) {
        // Ownership leaves `grown` here. If no region could be made, nothing else holds the mask,
        // so it is deleted by hand.
        PIX_MAP *mask = grown.release();
        REGION *region = checkedNew<REGION>(W_GROW_OP_END, mask, REGION::newArgs());
        if (region == nullptr) {
            NESTED_LEVEL cleanup;
            delete mask;
            return;
        }
        regionLayer->addRegion(region, TRUE);
        LENS *lens = nullptr;
        if (!errorPending()) picture->addLens(region, &lens);
        if (!errorPending() && lens != nullptr) selection->addLens(lens, TRUE);
        // The new lens shows its outline as selected.
        if (!errorPending()) rband->addShape(mask, 1, FALSE);
        if (errorPending()) return;
        finish();
        return;
    }
    combineWith(grown.get());
    if (!errorPending()) finish();
}

void GROW_OP::combineWith(PIX_MAP *grown)
{
    LENS *lens = nullptr;
    REGION *region = combinedRegion(&lens);
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr) return;
    PIX_MAP *mask = nullptr;
    if (outline->viewType() == SHAPE_CODE_PIX_MAP) {
        mask = static_cast<PIX_MAP *>(outline);
    } else {
        // A vector outline becomes a bit mask first, in the band and the
        // picture's display as well.
        region->ensurePixMap(&mask, TRUE);
        if (errorPending() || mask == nullptr) return;
        rband->replaceShape(outline, mask, 1);
        if (!errorPending() && lens != nullptr) picture->replaceGraphicShape(lens, outline, mask);
        if (errorPending()) return;
        NESTED_LEVEL cleanup;
        delete outline;
    }
    BBOX changed;
    // Adding or subtracting can alter pixels only where the grown mask lies, so its box bounds the
    // area to report as changed.
    grown->viewBBox(changed);
    if (combineAdds())
        mask->plusAssign(*grown);
    else
        mask->minusAssign(*grown);
    if (!errorPending()) mask->condense();
    if (!errorPending()) noteRegionChanged(region, lens, changed);
    if (errorPending()) return;
    // Subtracting may remove the last pixel; a region without any outline left is not kept as the
    // selection.
    if (isEmptyOutline(mask)) deleteSelection();
}
