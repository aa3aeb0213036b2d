/*
 * Runs an interactive geometric transform in two phases that share the rubber band, the centre,
 * the selection pointer and the layer pointers. _initTransformOp finds the picture, gathers the
 * outlines of the selected items and puts one band on the rubber-band layer.
 * _noteTransformComplete later runs its checks, passes the lenses or the selection region to the
 * subclass hooks and reports the damaged area. _selectionMode refreshes the selection pointer that
 * the helpers read, so it runs before them in both phases. Errors travel as a pending state tested
 * after each risky call, and the failure endings go through _failTransform.
 */
#include "editor/transform_op.h"

#include <algorithm>
#include <cmath>

#include "editor/bred.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "masks/pix_map.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "shapesets/shape_list.h"

namespace {

constexpr const char *W_TRANSFORM_INIT = "TRANSFORM_OP:_initTransformOp( )";
constexpr const char *W_TRANSFORM_COMPLETE = "TRANSFORM_OP::_noteTransformComplete( )";
// A box edge of an RTOP covers its last pixel up to just under the next:
// the largest float below edge + 1 (adding 0.9999999 in float reaches the
// next pixel itself once the edge passes 8).
float transformJustUnder(int32_t edge)
{
    const float next = float(edge) + 1.0f;
    return std::nextafter(next, float(edge));
}
// A lens narrower or lower than one pixel less this allowance is refused.
constexpr float TRANSFORM_SIZE_ALLOWANCE = 0.0625f;
// Operations whose recorded ops hold an image clip.
constexpr int32_t TRANSFORM_CLIP_KIND = 5;

// Only an outline with one of these three codes can become the rubber band as an exact copy with
// the about-itself flag set; _buildRubberBand handles other outlines like a group of several
// items.
bool transformSimpleOutline(GEOM_COMP *shape)
{
    const int16_t code = shape->viewType();
    return code == SHAPE_CODE_POLYSTR || code == SHAPE_CODE_POLYCUR || code == SHAPE_CODE_POLYPOINT;
}

bool transformLensHoldsClip(LENS *lens)
{
    for (BRED_OP *op : listedMembers<BRED_OP>(lens->viewOpList()))
        if (op->viewKind() == TRANSFORM_CLIP_KIND)
            return true;
    return false;
}

// The rows of the static transform tools whose centre the user places.
constexpr int32_t TRANSFORM_CENTRE_ROWS[] = {PROTO_ROTATE, PROTO_SCALE, 91, 92, PROTO_SHEAR};

} // namespace

float transformBoxWidth(const FLOAT_BBOX &box) { return box.isEmpty() ? 0.0f : box.right - box.left; }
float transformBoxHeight(const FLOAT_BBOX &box) { return box.isEmpty() ? 0.0f : box.bottom - box.top; }

// The two progress counters are static, so constructing a transform operation resets them for all
// instances.
TRANSFORM_OP::TRANSFORM_OP(const ImplConstr &args) : BRED_OP(args)
{
    progressTotal = 0;
    progressCount = 0;
}

// The qualified call states what a destructor does anyway: an override in a subclass is no longer
// reachable here, because the subclass part is already destroyed.
TRANSFORM_OP::~TRANSFORM_OP()
{
    NESTED_LEVEL cleanup;
    TRANSFORM_OP::_clearRubberBands();
}

Boolean TRANSFORM_OP::isAboutItself() const { return body[TRANSFORM_OP_ABOUT_ITSELF] != 0 ? TRUE : FALSE; }

void TRANSFORM_OP::setAboutItself(Boolean about_itself) { body[TRANSFORM_OP_ABOUT_ITSELF] = about_itself ? 1 : 0; }

// The centre lives in the stored body, not in a member, so each call unpacks it. The tag travels
// with the coordinates, and setCentre writes back the same three fields.
FLOAT_POINT TRANSFORM_OP::viewCentre() const
{
    FLOAT_POINT centre(getFloat(body, TRANSFORM_OP_CENTRE_X), getFloat(body, TRANSFORM_OP_CENTRE_Y));
    centre.tag = getInt16(body, TRANSFORM_OP_CENTRE_TAG);
    return centre;
}

void TRANSFORM_OP::setCentre(const FLOAT_POINT &centre)
{
    putInt16(body, TRANSFORM_OP_CENTRE_TAG, centre.tag);
    putFloat(body, TRANSFORM_OP_CENTRE_X, centre.x);
    putFloat(body, TRANSFORM_OP_CENTRE_Y, centre.y);
}

void TRANSFORM_OP::_copyTransformTo(TRANSFORM_OP *other) const
{
    other->setAboutItself(isAboutItself());
    other->setCentre(viewCentre());
}

// The answer is set to null before anything can fail, so callers may test the pointer alone. A
// reference that is not an object counts as "no list" and raises no error; only an object of the
// wrong kind does.
void TRANSFORM_OP::viewShapeList(SHAPE_LIST **list_ptr) const
{
    *list_ptr = nullptr;
    PERS_OBJECT *object = viewRef(1);
    if (!isPersObjectRef(object))
        return;
    *list_ptr = dynamic_cast<SHAPE_LIST *>(object);
    if (*list_ptr == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A move operation holds an object of another kind",
                    "TRANSFORM_OP::viewShapeList( )");
}

void TRANSFORM_OP::setShapeList(SHAPE_LIST *list) { setRef(1, list); }

void TRANSFORM_OP::setConstraintMode(int32_t mode)
{
    constraintMode = (mode == TRANSFORM_CONSTRAINT_X || mode == TRANSFORM_CONSTRAINT_Y ||
                      mode == TRANSFORM_CONSTRAINT_BOTH)
                         ? mode
                         : TRANSFORM_CONSTRAINT_NONE;
}

// A null point only drops the preset marks; the centres stored in the tools keep their last
// values. Rows whose prototype is absent or is not a transform are skipped.
void TRANSFORM_OP::setTransformStartEvent(const FLOAT_POINT *point)
{
    for (int32_t row : TRANSFORM_CENTRE_ROWS) {
        TRANSFORM_OP *tool = dynamic_cast<TRANSFORM_OP *>(OP_PROTOTYPES::viewOp(row));
        if (tool == nullptr)
            continue;
        if (point != nullptr)
            tool->setCentre(*point);
        tool->setCentrePreset(point != nullptr ? TRUE : FALSE);
    }
}

// This instance is cleared separately because it need not be one of the prototypes that
// setTransformStartEvent visits.
void TRANSFORM_OP::clearTransformStart()
{
    setTransformStartEvent(nullptr);
    centrePreset = FALSE;
}

Boolean TRANSFORM_OP::_placeCentre(const FLOAT_POINT &point)
{
    if (!centrePlacing)
        return FALSE;
    setTransformStartEvent(&point);
    // This tool may not be a row of the table (a duplicate, a test's own).
    setCentre(point);
    // The mark keeps _buildRubberBand and _buildRtopBand from replacing the placed point with the
    // centroid of the band.
    centrePreset = TRUE;
    return TRUE;
}

void TRANSFORM_OP::noteProgressStep()
{
    ++progressCount;
    SESSION *session = SESSION::current();
    if (session != nullptr && progressTotal > 0)
        session->reportProgressCount(int32_t(std::trunc(0.8 * progressCount)), progressTotal);
}

// With centre 10, factor 2 and anchor 4 the new centre is 20 + 4 - 8 = 16: its distance from the
// anchor doubles from 6 to 12. The tag is kept because the centre is read, changed and written
// back whole.
void TRANSFORM_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor_point)
{
    FLOAT_POINT centre = viewCentre();
    centre.x = centre.x * x_factor + anchor_point.x - x_factor * anchor_point.x;
    centre.y = centre.y * y_factor + anchor_point.y - y_factor * anchor_point.y;
    setCentre(centre);
}

void TRANSFORM_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor_point)
{
    TRANSFORM_OP::scale(x_factor, y_factor, FLOAT_POINT(anchor_point));
}

Boolean TRANSFORM_OP::_parametersSound()
{
    const FLOAT_POINT centre = viewCentre();
    return std::isfinite(centre.x) && std::isfinite(centre.y) ? TRUE : FALSE;
}

// The check is virtual, so a subclass with more stored numbers extends _parametersSound and this
// refusal covers them too.
Boolean TRANSFORM_OP::_refuseUnsound(const char *where)
{
    if (_parametersSound())
        return FALSE;
    reportError(ERR_DAMAGED_OBJECT, "A transform holds a value that is not a number", where);
    return TRUE;
}

void TRANSFORM_OP::replayRaster(RASTER_OP *)
{
    reportInvalidInvocation("TRANSFORM_OP::replayRaster( RASTER_OP *)");
}

// A subclass that transforms lenses has to override this. The base version reports an error, which
// stops the loop in _transformSelected at the first lens.
void TRANSFORM_OP::__transformLens(LENS *)
{
    reportInvalidInvocation("TRANSFORM_OP::__transformLens( LENS *lens_ptr )");
}

void TRANSFORM_OP::__transformRegion(REGION *)
{
    reportInvalidInvocation("TRANSFORM_OP::__transformRegion( REGION *region_ptr )");
}

void TRANSFORM_OP::setEditor(BRED *new_editor)
{
    editor = new_editor;
    picture = new_editor != nullptr ? new_editor->viewPicture() : nullptr;
}

// A remembered picture wins over the session's current one, so a drag stays with the picture it
// began on. The session is asked again only after setEditor(nullptr), for example after a failure.
Boolean TRANSFORM_OP::_lookUpPicture()
{
    if (picture == nullptr) {
        SESSION *session = SESSION::current();
        BRED *current = nullptr;
        if (session != nullptr)
            session->viewCurrentBred(&current);
        setEditor(current);
    }
    return picture != nullptr ? TRUE : FALSE;
}

// Besides answering the mode, this stores the selection pointer used by _selectedLenses,
// _isLensesOnly and the collecting helpers. Without a picture it answers SELECTION_NONE and leaves
// the stored pointer as it was.
int32_t TRANSFORM_OP::_selectionMode()
{
    if (picture == nullptr)
        return SELECTION_NONE;
    picture->viewSelection(&selection);
    return selection != nullptr ? selection->viewMode() : SELECTION_NONE;
}

Boolean TRANSFORM_OP::_isLensesOnly(int32_t mode)
{
    if (mode == SELECTION_LENS)
        return TRUE;
    return mode == SELECTION_SEVERAL && selection != nullptr &&
                   listedMembers<GROUP>(&selection->viewGroupList()).empty()
               ? TRUE
               : FALSE;
}

// The result is a separate vector of pointers, so walking it does not depend on the selection's
// own lists. The lenses themselves are not copied.
std::vector<LENS *> TRANSFORM_OP::_selectedLenses(Boolean with_groups)
{
    std::vector<LENS *> lenses;
    if (selection == nullptr)
        return lenses;
    lenses = listedMembers<LENS>(&selection->viewLensList());
    if (with_groups)
        for (GROUP *group : listedMembers<GROUP>(&selection->viewGroupList()))
            for (LENS *lens : listedMembers<LENS>(group->viewMemberList()))
                lenses.push_back(lens);
    return lenses;
}

void TRANSFORM_OP::_addBandToLayer(GEOM_COMP *shape)
{
    if (rbandLayer != nullptr && shape != nullptr)
        rbandLayer->addShape(shape, 1, FALSE);
}

void TRANSFORM_OP::_removeBandFromLayer(GEOM_COMP *shape)
{
    if (shape == nullptr)
        return;
    // The layer may not be remembered yet, so it is fetched from the picture. Callers must
    // therefore take the band down before they forget the picture.
    if (rbandLayer == nullptr && picture != nullptr)
        rbandLayer = picture->viewRbandLayer();
    if (rbandLayer != nullptr)
        rbandLayer->removeShape(shape, 1);
}

// The band comes off the layer while the shape still exists, and is deleted afterwards. Resetting
// the shown flag lets _initTransformOp build a new band. Calling this with no band is harmless.
void TRANSFORM_OP::_clearRubberBands()
{
    if (rubberBand != nullptr) {
        NESTED_LEVEL cleanup;
        _removeBandFromLayer(rubberBand);
        delete rubberBand;
        rubberBand = nullptr;
    }
    shown = FALSE;
}

void TRANSFORM_OP::noteEditorClosing(BRED *)
{
    NESTED_LEVEL cleanup;
    // This has to come before setEditor(nullptr), because removing the band may need the picture
    // to find its layer.
    _clearRubberBands();
    outlines.clear();
    setEditor(nullptr);
    selection = nullptr;
    rbandLayer = nullptr;
    regionLayer = nullptr;
}

// The pending error is left for the caller to see. With the editor forgotten, the next attempt
// takes the current one from the session.
void TRANSFORM_OP::_failTransform()
{
    NESTED_LEVEL cleanup;
    _clearRubberBands();
    setEditor(nullptr);
}

// The outlines are borrowed pointers to the shapes of the regions; this class never deletes them.
// For lenses the progress total is the sum of their recorded operations, so lenses with 3 and 5
// operations give 8. A lens without a region still counts towards that total but adds no outline.
void TRANSFORM_OP::_collectOutlines(int32_t mode)
{
    if (mode == SELECTION_REGION) {
        if (REGION *region = selection->viewRegion())
            if (GEOM_COMP *outline = region->viewShape())
                outlines.push_back(outline);
        progressTotal = 1;
        return;
    }
    progressTotal = 0;
    for (LENS *lens : _selectedLenses(TRUE)) {
        progressTotal += lens->viewOpCount();
        REGION *region = lens->viewRegion();
        if (region == nullptr)
            continue;
        if (region->viewLensMask() != nullptr)
            lens->invalidateOps();
        if (GEOM_COMP *outline = region->viewShape())
            outlines.push_back(outline);
    }
}

// Chooses the shape the user drags. A single simple outline is duplicated, and the centre is not
// touched. Otherwise the band is either a copy of the last outline or a rectangle around all of
// them, and its centroid becomes the centre unless one was preset.
void TRANSFORM_OP::_buildRubberBand(int32_t mode)
{
    setAboutItself(FALSE);
    severalItems = FALSE;
    if (outlines.empty()) {
        reportError(TRANSFORM_NO_SELECTION, "No current selection(s).", W_TRANSFORM_INIT);
        return;
    }
    if (outlines.size() > 1) {
        severalItems = TRUE;
    } else if (transformSimpleOutline(outlines.front())) {
        outlines.front()->duplicate(&rubberBand);
        if (!errorPending())
            setAboutItself(TRUE);
        return;
    } else {
        // A single outline that is not simple, such as a pixel map, also sets the several-items
        // flag, so that flag does not prove that more than one item is selected.
        severalItems = TRUE;
    }
    // The right edge lies left of the left edge, which makes the box empty, so the union starts
    // from the first outline and not from the origin.
    FLOAT_BBOX united(0, 0, -1, -1);
    for (GEOM_COMP *outline : outlines) {
        FLOAT_BBOX box;
        outline->viewBBox(box);
        uniteBox(united, box);
    }
    GEOM_COMP *last = outlines.back();
    const int32_t kind = viewKind();
    // For these four kinds, with lenses alone, the band shows the true shape of the last outline
    // instead of a box. A pixel map or a selection with groups gets the rectangle.
    const bool copyLast = _isLensesOnly(mode) && last->viewType() != SHAPE_CODE_PIX_MAP &&
                          (kind == TRANSFORM_KIND_MOVE || kind == TRANSFORM_KIND_SHEAR ||
                           kind == TRANSFORM_KIND_PERSPECTIVE || kind == TRANSFORM_KIND_ROTATE);
    if (copyLast) {
        last->duplicate(&rubberBand);
    } else {
        rubberBand = checkedNew<RECTANGLE>(W_TRANSFORM_INIT, RECTANGLE::newArgs());
        if (rubberBand != nullptr)
            static_cast<RECTANGLE *>(rubberBand)
                ->setCorners(FLOAT_POINT(united.left, united.top), FLOAT_POINT(united.right, united.bottom));
    }
    if (errorPending() || rubberBand == nullptr || centrePreset)
        return;
    FLOAT_POINT centre;
    rubberBand->viewCentroid(centre);
    setCentre(centre);
}

void TRANSFORM_OP::_buildRtopBand()
{
    FLOAT_BBOX united(0, 0, -1, -1);
    for (RTOP *rtop : listedMembers<RTOP>(&selection->viewRtopList())) {
        GEOM_COMP *shape = nullptr;
        rtop->viewShape(&shape);
        // One RTOP without a shape abandons the band for the whole selection.
        if (shape == nullptr || errorPending())
            return;
        BBOX box;
        shape->viewBBox(box);
        uniteBox(united, FLOAT_BBOX(float(box.top), float(box.left), transformJustUnder(box.right),
                                             transformJustUnder(box.bottom)));
    }
    if (united.isEmpty())
        return;
    progressTotal = 1;
    rubberBand = checkedNew<RECTANGLE>(W_TRANSFORM_INIT, RECTANGLE::newArgs());
    if (rubberBand == nullptr)
        return;
    static_cast<RECTANGLE *>(rubberBand)
        ->setCorners(FLOAT_POINT(united.left, united.top), FLOAT_POINT(united.right, united.bottom));
    if (!centrePreset) {
        FLOAT_POINT centre;
        rubberBand->viewCentroid(centre);
        setCentre(centre);
    }
}

void TRANSFORM_OP::_initTransformOp()
{
    CALL_GUARD guard;
    // A band already on display makes a repeated call do nothing, so neither the band nor the
    // centre is rebuilt in the middle of a drag.
    if (shown)
        return;
    if (!_lookUpPicture())
        return;
    rbandLayer = picture->viewRbandLayer();
    regionLayer = picture->viewRegionLayer();
    outlines.clear();
    const int32_t mode = _selectionMode();
    if (errorPending())
        return;
    progressCount = 0;
    if (mode == SELECTION_RTOPS) {
        _buildRtopBand();
    } else if (mode != SELECTION_NONE) {
        _collectOutlines(mode);
        if (!errorPending())
            _buildRubberBand(mode);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete rubberBand;
        rubberBand = nullptr;
        if (errorCode[errorLevel] != TRANSFORM_NO_SELECTION)
            _failTransform();
        return;
    }
    // Nothing selected is not an error here: no band is built and the operation stays not shown.
    if (rubberBand == nullptr)
        return;
    if (rubberBand->isDashedBand())
        rubberBand->setSolidBand(TRUE);
    rubberBand->clearRecordDecision();
    _addBandToLayer(rubberBand);
    shown = TRUE;
}

// Transforms a duplicate of the outline and measures it, so the lens itself is untouched. It also
// answers FALSE when duplicating fails, so the caller must test errorPending() as well. With the
// base _transformOutlineCopy the copy keeps its size.
Boolean TRANSFORM_OP::_wouldFallBelowPixel(LENS *lens)
{
    REGION *region = lens->viewRegion();
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr)
        return FALSE;
    GEOM_COMP *copy = nullptr;
    outline->duplicate(&copy);
    if (copy == nullptr || errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return FALSE;
    }
    copy->setNeverRecord(TRUE);
    _transformOutlineCopy(copy);
    FLOAT_BBOX box;
    copy->viewBBox(box);
    {
        NESTED_LEVEL cleanup;
        delete copy;
    }
    // The limit is 0.9375 pixel in either direction: a width of 0.95 passes and 0.93 is refused.
    // An empty box measures 0 and is refused too.
    return (transformBoxWidth(box) + TRANSFORM_SIZE_ALLOWANCE < 1.0f ||
            transformBoxHeight(box) + TRANSFORM_SIZE_ALLOWANCE < 1.0f)
               ? TRUE
               : FALSE;
}

// Only the lenses of the selection's own list are examined, not those inside groups. Without a
// session there is nobody to ask, and the transform goes ahead.
Boolean TRANSFORM_OP::_confirmImageClips(int32_t mode)
{
    const int32_t kind = viewKind();
    if (kind == TRANSFORM_KIND_SELECT_SCALE || kind == TRANSFORM_KIND_MOVE ||
        (mode != SELECTION_LENS && mode != SELECTION_GROUP && mode != SELECTION_SEVERAL))
        return TRUE;
    int32_t clips = 0;
    for (LENS *lens : _selectedLenses(FALSE))
        if (transformLensHoldsClip(lens))
            ++clips;
    if (clips == 0)
        return TRUE;
    SESSION *session = SESSION::current();
    return session == nullptr || session->askMessage(TRANSFORM_IMAGE_CLIP_MESSAGE) ? TRUE : FALSE;
}

// Adds the present boxes of the items to whatever the two boxes already hold. Called before and
// after the transform with the same pair, it makes them cover both places: an item moved from
// 0..10 to 20..30 gives 0..30.
void TRANSFORM_OP::_collectDamage(BBOX &first, BBOX &second)
{
    std::vector<GRAPHIC *> items;
    if (selection != nullptr && selection->viewMode() == SELECTION_RTOPS)
        for (RTOP *rtop : listedMembers<RTOP>(&selection->viewRtopList()))
            items.push_back(rtop);
    for (LENS *lens : _selectedLenses(TRUE))
        items.push_back(lens);
    for (GRAPHIC *item : items) {
        BBOX box;
        item->viewRegionBBox(box);
        uniteBox(first, box);
        uniteBox(second, box);
    }
}

void TRANSFORM_OP::_transformSelected(int32_t mode)
{
    SESSION *session = SESSION::current();
    if (mode == SELECTION_REGION) {
        REGION *region = selection->viewRegion();
        if (region == nullptr)
            return;
        // A region transform changes no lens, so it only notifies the region layer and collects no
        // damage.
        __transformRegion(region);
        if (!errorPending() && regionLayer != nullptr)
            regionLayer->noteRegionChanged(region, TRUE);
        return;
    }
    if (mode != SELECTION_LENS && mode != SELECTION_GROUP && mode != SELECTION_SEVERAL)
        return;
    if (session != nullptr)
        session->beginProgressStep();
    const std::vector<LENS *> lenses = _selectedLenses(TRUE);
    BBOX first;
    BBOX second;
    // The old extents must be taken before the first lens changes, or the area the items leave
    // would be missing from the damage.
    _collectDamage(first, second);
    int32_t done = 0;
    for (LENS *lens : lenses) {
        if (errorPending())
            return;
        if (session != nullptr)
            session->reportProgressCount(++done, int32_t(lenses.size()));
        __transformLens(lens);
        // An error ends the loop at once; the lenses handled before it stay transformed.
        if (errorPending())
            return;
        // This comes before the second _collectDamage, which has to read the new extents and not
        // boxes kept from before the transform.
        lens->invalidateBoxes();
        if (regionLayer != nullptr && lens->viewRegion() != nullptr)
            regionLayer->noteRegionChanged(lens->viewRegion(), TRUE);
    }
    if (errorPending())
        return;
    _collectDamage(first, second);
    if (session != nullptr) {
        session->endProgressStep();
        session->reportProgress(0.9f);
        session->invalidateMainWindow();
    }
    if (!first.isEmpty())
        picture->noteDamage(first, second);
}

// The order matters: stored numbers, picture, user confirmation and size test all come before
// _transformSelected, so a refusal at any of them leaves the items unchanged. On success the band
// and its shown flag remain, and _clearRubberBands must run before _initTransformOp can build
// another.
void TRANSFORM_OP::_noteTransformComplete()
{
    CALL_GUARD guard;
    if (_refuseUnsound(W_TRANSFORM_COMPLETE) || !_lookUpPicture()) {
        _failTransform();
        return;
    }
    const int32_t mode = _selectionMode();
    if (errorPending()) {
        _failTransform();
        return;
    }
    if (!_confirmImageClips(mode)) {
        // Declining the question ends as a silent abort with an empty text, so callers see a
        // pending error like any other failure.
        reportError(ERR_SILENT_ABORT, "", W_TRANSFORM_COMPLETE);
        _failTransform();
        return;
    }
    // The size test runs on copies first: a refused transform changes no
    // lens at all.
    if (mode == SELECTION_LENS || mode == SELECTION_GROUP || mode == SELECTION_SEVERAL) {
        for (LENS *lens : _selectedLenses(FALSE)) {
            // The size test can answer FALSE because of an error, so a lens passes only when no
            // error is pending either.
            if (!_wouldFallBelowPixel(lens) && !errorPending())
                continue;
            if (errorPending()) {
                _failTransform();
                return;
            }
            // The band is down and the editor forgotten before the message appears, and the abort
            // is reported only after it.
            _failTransform();
            if (SESSION *session = SESSION::current())
                session->showMessage(TRANSFORM_LENS_TOO_SMALL_MESSAGE, 0, 0);
            reportError(ERR_SILENT_ABORT, "", W_TRANSFORM_COMPLETE);
            return;
        }
    }
    SESSION *session = SESSION::current();
    if (session != nullptr) {
        session->beginProgress(0, viewName());
        session->beginProgressStep();
    }
    _transformSelected(mode);
    if (errorPending()) {
        if (session != nullptr) {
            // The progress display is closed in a nested level because an error is already
            // pending, and _failTransform follows.
            NESTED_LEVEL cleanup;
            session->closeProgress();
        }
        _failTransform();
        return;
    }
    if (regionLayer != nullptr)
        regionLayer->refreshDisplay();
    if (session != nullptr) {
        session->endProgressStep();
        session->closeProgress();
    }
    // The pointers belong to the regions just transformed, so they are dropped here and not kept
    // for a later drag.
    outlines.clear();
}
