// The lenses that show, in a source picture, where a lens effect takes its
// pixels from.  They are working marks for the source-list dialogs: the
// slot's picture is cleared of lenses before each new mark.
#include <algorithm>

#include "editor/session.h"
#include "editor/source_pictures.h"
#include "editor/structure_edit.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/controlled_str.h"
#include "geometry/geom_comp.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"

namespace {

// Makes a picture current for the length of a call and puts the one that was
// current back on every way out.
class SRC_CURRENT_PICTURE {
public:
    explicit SRC_CURRENT_PICTURE(PICTURE *picture) : session(SESSION::current())
    {
        if (session == nullptr)
            return;
        session->viewCurrentPicture(&remembered);
        session->setCurrentPicture(picture);
    }
    ~SRC_CURRENT_PICTURE()
    {
        if (session == nullptr)
            return;
        NESTED_LEVEL restore;
        session->setCurrentPicture(remembered);
    }
    SRC_CURRENT_PICTURE(const SRC_CURRENT_PICTURE &) = delete;
    SRC_CURRENT_PICTURE &operator=(const SRC_CURRENT_PICTURE &) = delete;

private:
    SESSION *session = nullptr;
    PICTURE *remembered = nullptr;
};

float srcLensSpan(float low, float high) { return high < low ? 0.0f : high - low; }

// The slot's picture: null (nothing to do) for a slot without one, or,
// when a name is asked for, without a file name.
PICTURE *srcSlotPicture(SRC_PICTURE_ARRAY *sources, int32_t index, bool named)
{
    if (sources == nullptr)
        return nullptr;
    const char *name = nullptr;
    PICTURE *picture = nullptr;
    sources->viewSrcPictureAt(index, &name, &picture);
    return errorPending() || (named && name == nullptr) ? nullptr : picture;
}

// Puts a lens on the outline into the picture and selects it; the outline
// is shown on the picture's band when asked.  On failure everything made
// here is gone and the picture holds no lens of it.
void addSelectedSrcLens(PICTURE *picture, GEOM_COMP *outline, Boolean show, const char *where)
{
    REGION *region = checkedNew<REGION>(where, outline, REGION::newArgs());
    if (region == nullptr) {
        delete outline;
        return;
    }
    LENS *lens = nullptr;
    picture->PICTURE::addLens(region, &lens);
    SELECTION *selection = nullptr;
    if (!errorPending())
        picture->viewSelection(&selection);
    if (!errorPending() && selection != nullptr)
        selection->addLens(lens, TRUE);
    RBAND_REND_LAYER *band = picture->viewRbandLayer();
    if (!errorPending() && show && band != nullptr)
        band->addShape(outline, 1, FALSE);
    if (!errorPending())
        return;
    NESTED_LEVEL cleanup;
    if (lens == nullptr) {
        delete region;
        return;
    }
    if (selection != nullptr)
        selection->removeAll(TRUE);
    if (show && band != nullptr)
        band->removeAllShapes(1);
    STRUCTURE_EDIT edit(picture);
    edit.removeGraphic(lens, FALSE);
    STRUCTURE_EDIT::deleteGraphic(lens);
}

} // namespace

void clearSrcLenses(SRC_PICTURE_ARRAY *sources, int32_t index)
{
    CALL_GUARD guard;
    static const char where[] = "clearSrcLenses( int32_t )";
    PICTURE *picture = srcSlotPicture(sources, index, true);
    if (picture == nullptr)
        return;
    if (!picture->isAcquired())
        picture->open(TRUE, FALSE);
    if (errorPending())
        return;
    SRC_CURRENT_PICTURE current(picture);
    if (RBAND_REND_LAYER *band = picture->viewRbandLayer())
        band->removeAllShapes(1);
    SELECTION *selection = nullptr;
    if (!errorPending())
        picture->viewSelection(&selection);
    if (!errorPending() && selection != nullptr)
        selection->removeAll(TRUE);
    LENS_LIST *lenses = nullptr;
    if (!errorPending())
        picture->_viewLensList(&lenses);
    if (errorPending() || lenses == nullptr)
        return;
    // Only lenses go: a picture that is also being edited keeps its other
    // graphics.
    STRUCTURE_EDIT edit(picture);
    for (LENS *lens : listedMembers<LENS>(lenses, where)) {
        if (errorPending())
            return;
        edit.removeGraphic(lens, TRUE);
        if (errorPending())
            return;
        STRUCTURE_EDIT::deleteGraphic(lens);
    }
    edit.noteDamage();
}

void clearAllSrcLenses(SRC_PICTURE_ARRAY *sources)
{
    CALL_GUARD guard;
    for (int32_t index = 0; index < SRC_PICTURE_SLOT_COUNT && !errorPending(); ++index)
        clearSrcLenses(sources, index);
}

void attachARectLens(SRC_PICTURE_ARRAY *sources, int32_t index, GEOM_COMP *srcShape, Boolean fit)
{
    CALL_GUARD guard;
    static const char where[] = "SRC_PICTURE::attachARectLens ( )";
    PICTURE *picture = srcSlotPicture(sources, index, true);
    if (picture == nullptr)
        return;
    clearSrcLenses(sources, index);
    if (errorPending())
        return;
    FLOAT_BBOX box;
    box.top = box.left = 0.0f;
    box.right = box.bottom = -1.0f;
    if (fit) {
        SESSION *session = SESSION::current();
        PICTURE *current = nullptr;
        if (session != nullptr)
            session->viewCurrentPicture(&current);
        SELECTION *selection = nullptr;
        if (current != nullptr)
            current->viewSelection(&selection);
        if (errorPending())
            return;
        if (selection != nullptr)
            box = selection->viewBBox();
        int32_t w0 = 0, h0 = 0, w1 = 0, h1 = 0;
        if (current != nullptr)
            current->viewRefSize(&w0, &h0);
        picture->viewRefSize(&w1, &h1);
        float width = srcLensSpan(box.left, box.right), height = srcLensSpan(box.top, box.bottom);
        // A picture of no size gives no ratio: the box keeps its size.
        if ((w0 != w1 || h0 != h1) && width > 0.0f && height > 0.0f && w0 > 0 && h0 > 0) {
            const float k = std::min(float(w1) / float(w0), float(h1) / float(h0));
            width *= k;
            height *= k;
        }
        box.top = (float(h1) - height) * 0.5f;
        box.left = (float(w1) - width) * 0.5f;
        box.bottom = box.top + height;
        box.right = box.left + width;
    } else if (srcShape != nullptr) {
        srcShape->viewBBox(box);
        if (errorPending())
            return;
    }
    const FLOAT_POINT corners[4] = {FLOAT_POINT(box.left, box.top), FLOAT_POINT(box.left, box.bottom),
                                    FLOAT_POINT(box.right, box.bottom), FLOAT_POINT(box.right, box.top)};
    CONTROLLED_STR *outline = checkedNew<CONTROLLED_STR>(where, TRUE, corners, 4, CONTROLLED_STR::newArgs());
    if (outline == nullptr)
        return;
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    outline->setOwnOpRasterMgr(mgr);
    SRC_CURRENT_PICTURE current(picture);
    addSelectedSrcLens(picture, outline, FALSE, where);
}

void attachLenses(SRC_PICTURE_ARRAY *sources, int32_t index, GEOM_COMP *srcShape)
{
    CALL_GUARD guard;
    static const char where[] = "SRC_PICTURE::attachLenses ( )";
    PICTURE *picture = srcSlotPicture(sources, index, false);
    if (picture == nullptr || srcShape == nullptr)
        return;
    clearSrcLenses(sources, index);
    GEOM_COMP *copy = nullptr;
    if (!errorPending())
        srcShape->duplicate(&copy);
    if (errorPending() || copy == nullptr) {
        if (copy != nullptr) {
            NESTED_LEVEL cleanup;
            delete copy;
        }
        return;
    }
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    copy->setOwnOpRasterMgr(mgr);
    SRC_CURRENT_PICTURE current(picture);
    addSelectedSrcLens(picture, copy, TRUE, where);
}
