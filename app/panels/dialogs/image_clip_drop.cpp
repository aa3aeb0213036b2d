// An image clip dropped from a library onto the current picture becomes a
// new lens there: a rectangle at the corners the placement chose, holding
// one image clip operation with a copy of the clip's pixels in the
// picture's pixel type.  The lens is replayed and selected; whatever fails
// on the way leaves the picture without a lens of it.
#include "app/panels/dialogs/library_lists.h"

#include "app/panels/colors/color_drawing.h"
#include "app/panels/dialogs/dialog_errors.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/rectangle.h"
#include "paint/clip_op.h"
#include "paint/fill_interp.h"
#include "picture/libraries/image_clip.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

#include <memory>

void LIBRARY_PALETTE::LayImageClip(IMAGE_CLIP *clip, const float corners[4]) { LayImageClipAsLens(clip, corners); }

namespace {

// The clip's pixels in the picture's pixel type, in a temporary store of
// the session's scratch manager (opened); null with the error pending.
PIX_STORE *clipCopyFor(SESSION *session, PIX_STORE *clipStore, PICTURE *picture)
{
    PIX_STORE *pictureStore = nullptr;
    picture->viewCurrPixStore(&pictureStore);
    if (errorPending() || pictureStore == nullptr)
        return nullptr;
    Otype type{};
    pictureStore->viewPixelType(&type);
    SCRATCH_MANAGER *scratch = session->viewScratchManager();
    PIX_STORE *copy = nullptr;
    if (!errorPending() && scratch != nullptr)
        scratch->viewTmpStore(&copy, FALSE);
    if (errorPending() || copy == nullptr)
        return nullptr;
    copy->createCopyOf(clipStore, type);
    if (!errorPending())
        copy->open(FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        CLibraryListController::ReleaseStore(&copy);
        return nullptr;
    }
    return copy;
}

} // namespace

BOOL LayImageClipAsLens(IMAGE_CLIP *clip, const float corners[4])
{
    SESSION *session = SESSION::current();
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    PIX_STORE *clipStore = clip != nullptr ? clip->viewStore() : nullptr;
    if (picture == nullptr || clipStore == nullptr)
        return FALSE;
    CLIP_OP op;
    std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
    FILL_INTERP fill(FILL_INTERP::newArgs());
    clipStore->open(FALSE);
    if (errorPending()) {
        showPendingLibraryError();
        return FALSE;
    }
    session->beginProgressStep();
    picture->softCommit();

    LENS *lens = nullptr;
    REGION *region = nullptr;
    PIX_STORE *copy = nullptr;
    BRED_OP *recorded = nullptr;
    if (!errorPending()) {
        auto *rectangle = new RECTANGLE(RECTANGLE::newArgs());
        rectangle->setCorners(FLOAT_POINT(corners[0], corners[1]), FLOAT_POINT(corners[2], corners[3]));
        rectangle->setAntiAlias(session->viewAntialias());
        region = new REGION(rectangle, REGION::newArgs());
    }
    if (!errorPending() && picture->viewRegionLayer() != nullptr)
        picture->viewRegionLayer()->addRegion(region, TRUE);
    if (!errorPending())
        picture->addLens(region, &lens);
    if (!errorPending()) {
        session->reportProgress(0.5f);
        copy = clipCopyFor(session, clipStore, picture);
    }
    OP_RASTER_MGR *mgr = nullptr;
    if (!errorPending()) {
        picture->viewOpRasterMgr(&mgr);
        op.setSourceAndParams(mgr, 1.0f, copy, color.get(), region->viewShape(), &fill);
    }
    if (!errorPending()) {
        session->reportProgress(0.6f);
        lens->recordOp(&op, mgr, &recorded);
    }
    // A picture shown in fast mode keeps its clips at its reduced scale.
    if (!errorPending() && recorded != nullptr && picture->viewFastModeFactor() > 1)
        if (auto *raster = dynamic_cast<RASTER_OP *>(recorded); raster != nullptr)
            raster->setZoomFactor(picture->viewFastModeFactor());
    if (copy != nullptr) {
        NESTED_LEVEL release;
        CLibraryListController::ReleaseStore(&copy);
    }
    if (!errorPending()) {
        session->reportProgress(0.95f);
        picture->replay(lens);
    }
    SELECTION *selection = nullptr;
    if (!errorPending()) {
        picture->clearSelection(TRUE);
        picture->viewSelection(&selection);
    }
    if (!errorPending() && selection != nullptr)
        selection->addLens(lens, TRUE);
    bool banded = false;
    if (!errorPending() && picture->viewRbandLayer() != nullptr) {
        picture->viewRbandLayer()->addShape(region->viewShape(), 1);
        banded = !errorPending();
    }
    if (!errorPending())
        session->broadcastChange(changeCode("NOTc"));
    const BOOL failed = errorPending() ? TRUE : FALSE;
    {
        NESTED_LEVEL cleanup;
        if (failed && region != nullptr) {
            if (banded)
                picture->viewRbandLayer()->removeShape(region->viewShape(), 1);
            if (picture->viewRegionLayer() != nullptr)
                picture->viewRegionLayer()->removeRegion(region, FALSE);
            if (lens != nullptr) {
                // The lens goes with its region and its recorded clip.
                if (selection != nullptr)
                    selection->removeLens(lens, FALSE);
                picture->removeGraphic(lens, nullptr);
                delete lens;
            } else {
                delete region;
            }
        }
        clipStore->close(FALSE);
    }
    if (failed) {
        showPendingLibraryError();
        session->closeAllProgress();
        return FALSE;
    }
    session->reportProgress(1.0f);
    session->endProgressStep();
    return TRUE;
}
