/*
 * Turns the outline drawn with a selection tool into the picture's selection, or combines it with
 * the region already selected. noteConstructionBegin duplicates the prototype into the member
 * shape and shows it in the rubber band layer; noteConstructionEnd closes it and hands it to
 * finishWith, which goes on to newSelection or combine. The lasso puts a cleaning step before
 * finishWith, and the preset tool prepares its prototype before the press. Failures travel as a
 * pending error tested between steps, so a step that needs the one before it is skipped once an
 * error stands.
 */
#include "tools/polygon_op.h"


#include <algorithm>
#include <memory>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "editor/op_prototypes.h"
#include "geometry/analytic_shape.h"
#include "geometry/controlled_bezier_cur.h"
#include "geometry/controlled_cur.h"
#include "geometry/controlled_str.h"
#include "geometry/freehand_str.h"
#include "geometry/geom_comp.h"
#include "geometry/point_list.h"
#include "geometry/shape_events.h"
#include "masks/pix_map.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "shapesets/shape_set_cal.h"
#include "tools/bezier_select_op.h"
#include "tools/grow_op.h"
#include "tools/knot_op.h"
#include "tools/select_op.h"
#include "tools/select_tool_hosts.h"

namespace {

const char W_POLY_BEGIN[] = "POLYGON_OP::noteConstructionBegin( LONG_POINT& position, GEOM_COMP **shape_ptr_ptr )";
const char W_FREESTR_END[] = "FREESTR_OP::noteConstructionEnd( )";

} // namespace

POLYGON_OP::POLYGON_OP(GEOM_COMP *prototype_shape, int32_t kind) : prototype(prototype_shape), opKind(kind) {}

// The prototype pointer itself is not deleted: it either equals ownedPrototype or belongs to
// someone else.
POLYGON_OP::~POLYGON_OP()
{
    NESTED_LEVEL cleanup;
    delete shape;
    shape = nullptr;
    delete ownedPrototype;
}

namespace {

// The knot editor the tool switcher keeps, or the operation itself.
BRED_OP *knotEditorOr(BRED_OP *self)
{
    BRED_OP *knots = TOOL_SWITCHER::viewKnotOp();
    return knots != nullptr ? knots : self;
}

} // namespace

// Kinds 68 and 70 answer the knot editor; with another kind, such as 69 or 98, this body answers
// the tool itself. While the tool switcher has no knot editor, the fallback is the tool too, so
// the answer is not null.
BRED_OP *POLYGON_OP::viewAltOp()
{
    return opKind == CURVE_TOOL_KIND || opKind == POLYGON_TOOL_KIND ? knotEditorOr(this) : this;
}

BRED_OP *PRESET_SHAPE_OP::viewAltOp() { return knotEditorOr(this); }

BRED_OP *FREESTR_OP::viewAltOp() { return knotEditorOr(this); }

// Adopting the same object twice must not delete it, hence the comparison. Null deletes the old
// prototype and leaves the tool without one, and the next noteConstructionBegin then fails.
void POLYGON_OP::adoptPrototype(GEOM_COMP *prototype_shape)
{
    if (ownedPrototype != prototype_shape) {
        NESTED_LEVEL cleanup;
        delete ownedPrototype;
    }
    ownedPrototype = prototype_shape;
    prototype = prototype_shape;
}

bool POLYGON_OP::isDegenerate(GEOM_COMP *finished)
{
    BBOX box;
    finished->viewBBox(box);
    if (box.isEmpty()) return true;
    // Widened before subtracting: edges at -2000000000 and 2000000000 lie 4000000000 apart, more
    // than 32 bits hold. By the next test a box 1 by 1 is too small, while 1 by 5 goes on to the
    // tests below.
    const int64_t w = int64_t(box.right) - box.left, h = int64_t(box.bottom) - box.top;
    if (w <= 1 && h <= 1) return true;
    // An outline with no height or no width encloses nothing: a rectangle
    // dragged wholly beside the picture, its corners pinned to the edge,
    // would otherwise lay a lens along that edge.  (A pixel mask's box
    // holds its pixels: one row of them is a row.)
    if (finished->viewType() != SHAPE_CODE_PIX_MAP && (w <= 0 || h <= 0)) return true;
    return finished->viewType() != SHAPE_CODE_PIX_MAP && finished->viewNumPoints() < 3;
}

// The band entry is removed before the delete, so the layer does not keep a pointer to a freed
// shape. Since rband is read here, callers discard the shape first and drop the picture parts
// afterwards. A second call does nothing.
void POLYGON_OP::discardShape()
{
    if (shape == nullptr) return;
    NESTED_LEVEL cleanup;
    if (rband != nullptr) rband->removeShape(shape, 1);
    delete shape;
    shape = nullptr;
}

// The caller's pointer is set to null first and filled in at the very end, so a failure on the way
// leaves it null.
void POLYGON_OP::noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    (void)start;
    *shape_ptr = nullptr;
    {
        NESTED_LEVEL cleanup;
        delete shape;
    }
    shape = nullptr;
    // Without a prototype the picture parts are not even asked for. An error that takePictureParts
    // left pending is kept rather than replaced by the general one.
    if (prototype == nullptr || !takePictureParts()) {
        if (!errorPending()) reportInvalidInvocation(W_POLY_BEGIN);
        dropPictureParts();
        return;
    }
    GEOM_COMP *made = nullptr;
    prototype->duplicate(&made);
    if (errorPending() || made == nullptr) {
        NESTED_LEVEL cleanup;
        delete made;
        dropPictureParts();
        return;
    }
    shape = made;
    shape->initForConstruction();
    if (!errorPending()) shape->setBandHighlight(FALSE);
    // The previous selection is settled after the duplicate exists and is ready, so a failed copy
    // leaves that selection as it was.
    if (!errorPending()) settlePreviousSelection();
    if (!errorPending()) rband->addShape(shape, 1, FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete shape;
        shape = nullptr;
        dropPictureParts();
        return;
    }
    *shape_ptr = shape;
}

// A lasso or preset shape answers FALSE even in the middle of its drag; kinds 68 and 70 alone can
// answer TRUE, and they need both a shape and an editor.
Boolean POLYGON_OP::isConstructing()
{
    const bool clickByClick = opKind == CURVE_TOOL_KIND || opKind == POLYGON_TOOL_KIND;
    return clickByClick && shape != nullptr && editor != nullptr ? TRUE : FALSE;
}

// Plays a double-click at the last position: a press, then a multi-click unless the press already
// completed the operation or took the shape away.
void POLYGON_OP::finishConstruction()
{
    CALL_GUARD guard;
    // Copied before the events run, since they may change the member and completeOp still needs
    // the editor. isConstructing is tested first, so the pointer is known to be set when it is
    // used.
    BRED *in_editor = editor;
    if (!isConstructing() || in_editor->viewCurrentOp() != this) return;
    const FLOAT_POINT at(float(lastPosition.x), float(lastPosition.y));
    Boolean completed = FALSE;
    DOWN_EVENT down(at, 0, 0);
    handleEvent(down, in_editor, &completed);
    if (!errorPending() && !completed && shape != nullptr) {
        MULTI_CLICK_EVENT multi(at, 0, 0);
        handleEvent(multi, &completed);
    }
    if (!errorPending() && completed) in_editor->completeOp();
}

void POLYGON_OP::noteConstructionAbort()
{
    CALL_GUARD guard;
    if (shape != nullptr) {
        NESTED_LEVEL cleanup;
        shape->endConstruction();
        if (rband != nullptr) rband->removeShape(shape, 1);
        delete shape;
    }
    shape = nullptr;
    dropPictureParts();
}

// On an error the shape stays in the member, where an abort, the next begin or the destructor
// deletes it. A missing shape is passed over silently here, whereas the lasso reports it.
void POLYGON_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    if (shape == nullptr) return;
    shape->endConstruction();
    if (!errorPending()) shape->clearBandHighlight(FALSE);
    if (errorPending()) return;
    finishWith(shape, false);
}

void POLYGON_OP::finishWith(GEOM_COMP *finished, bool cleaned)
{
    // The selection as the picture has it now: an undo while the shape was
    // drawn brought the picture's last level back, its selection with it,
    // as another object.
    if (!takePictureParts()) {
        if (!errorPending()) reportInvalidInvocation(whereEnd);
        return;
    }
    // No selection makes a new one; a selected region or lens is combined with the shape; another
    // mode is an error, which leaves the shape in the member.
    const int32_t mode = selection->viewMode();
    if (mode == SELECTION_NONE) {
        newSelection(finished);
        return;
    }
    if (mode != SELECTION_REGION && mode != SELECTION_LENS) {
        reportError(ERR_POLYGON_OP_SELECTION_MODE, "Invalid selection mode", whereEnd);
        return;
    }
    combine(finished, cleaned);
}

void POLYGON_OP::newSelection(GEOM_COMP *finished)
{
    if (isDegenerate(finished)) {
        discardShape();
        dropPictureParts();
        return;
    }
    // The shape now belongs to the region.
    REGION *region = checkedNew<REGION>(whereEnd, finished, REGION::newArgs());
    if (region == nullptr) {
        NESTED_LEVEL cleanup;
        selection->removeAll(TRUE);
        regionLayer->removeAllRegions(TRUE);
        return;
    }
    SESSION *session = SESSION::current();
    // Without a session the outline is antialiased.
    finished->setAntiAlias(session == nullptr || session->viewAntialias() ? TRUE : FALSE);
    regionLayer->addRegion(region, TRUE);
    LENS *lens = nullptr;
    if (!errorPending()) picture->addLens(region, &lens);
    if (!errorPending() && lens != nullptr) selection->addLens(lens, TRUE);
    if (!errorPending()) finished->hideKnots();
    // Cleared even when a step above failed: the region owns the outline by now, and deleting it
    // through this member as well would free it twice.
    shape = nullptr;
    dropPictureParts();
}

// A mask outline is changed in place and keeps its address. A vector outline is replaced by a new
// object, so whatever points to the old one has to be switched over. Both ways then meet at
// noteRegionChanged with the damaged area.
void POLYGON_OP::combine(GEOM_COMP *finished, bool cleaned)
{
    LENS *lens = nullptr;
    REGION *region = combinedRegion(&lens);
    if (!settleRegionText(region)) {
        // Cancelled: the text lens stays as it was.
        discardShape();
        dropPictureParts();
        return;
    }
    if (errorPending()) return;
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr) {
        // Nothing to combine with: the selection is left as it is.
        discardShape();
        dropPictureParts();
        return;
    }
    const Boolean adds = combineAdds();
    // Both boxes are read before the algebra, because a mask outline changes in place and
    // discardShape deletes the finished shape before the damage is reported.
    BBOX changed, shape_box, outline_box;
    finished->viewBBox(shape_box);
    outline->viewBBox(outline_box);
    if (outline->viewType() == SHAPE_CODE_PIX_MAP) {
        // A bit-mask outline grows or shrinks in place.
        if (adds)
            outline->plusAssign(*finished);
        else
            outline->minusAssign(*finished);
        if (!errorPending()) static_cast<PIX_MAP *>(outline)->condense();
        if (errorPending()) return;
        // Adding to a mask alters nothing outside the new shape's box; a cut reports the whole box
        // the outline had before.
        changed = adds ? shape_box : outline_box;
        discardShape();
    } else {
        // The outline itself stands for the region in either mode, so that
        // a lone selected region combines like a lens.
        if ((finished->viewType() != SHAPE_CODE_POLY_GC && finished->viewNumPoints() < 3) ||
            (outline->viewType() != SHAPE_CODE_POLY_GC && outline->viewNumPoints() < 3)) {
            // With fewer than 3 points on either side there is no area to combine, so the
            // selection stays. A SHAPE_CODE_POLY_GC shape is exempt from the count.
            discardShape();
            dropPictureParts();
            return;
        }
        GEOM_COMP *result = nullptr;
        if (adds)
            outline->plus(*finished, &result);
        else
            outline->minus(*finished, &result);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete result;
            return;
        }
        if (result == nullptr) {
            // Nothing left: the selected object goes.
            deleteSelection();
            discardShape();
            dropPictureParts();
            // Reported after the cleanup, so the deletion and the dropping of parts run with no
            // error pending.
            if (!cleaned) reportError(SHAPE_SELECT_SILENT_ABORT, "", whereEnd);
            return;
        }
        result->setAntiAlias(outline->isAntiAliased());
        // The region, the band and the lens are switched to the result before the old outline is
        // deleted. If one switch fails the old outline is left alive, as one of them may still
        // point to it.
        region->changeShape(result);
        if (!errorPending()) rband->replaceShape(outline, result, 1);
        if (!errorPending() && lens != nullptr) picture->replaceGraphicShape(lens, outline, result);
        if (errorPending()) return;
        {
            NESTED_LEVEL cleanup;
            delete outline;
        }
        outline = result;
        if (adds)
            changed = outline_box.isEmpty() ? shape_box : shape_box.isEmpty() ? outline_box : BBOX(std::min(outline_box.top, shape_box.top), std::min(outline_box.left, shape_box.left), std::max(outline_box.right, shape_box.right), std::max(outline_box.bottom, shape_box.bottom));
        else
            changed = outline_box;
        discardShape();
    }
    // For a vector outline that grew, the area is the union of both boxes: left and right edges 0
    // to 10 and 8 to 20 give 0 to 20. An empty box is left out, so its coordinates cannot stretch
    // the union.
    noteRegionChanged(region, lens, changed);
    if (errorPending()) return;
    // Catches an outline that still exists but holds nothing, such as a mask cut away completely;
    // a vector cut that leaves nothing has already returned above with a null result.
    if (isEmptyOutline(outline)) {
        deleteSelection();
        dropPictureParts();
        if (!cleaned) reportError(SHAPE_SELECT_SILENT_ABORT, "", whereEnd);
        return;
    }
    dropPictureParts();
}

// ---- Preset shapes.

PRESET_SHAPE_OP::PRESET_SHAPE_OP() : POLYGON_OP(nullptr, POLYGON_OP_KIND) {}

// The base class sees the preset as a prototype it does not own, so it is deleted here.
PRESET_SHAPE_OP::~PRESET_SHAPE_OP()
{
    NESTED_LEVEL cleanup;
    delete preset;
}

// The tool keeps its own copy and the caller keeps the given shape. Both pointers are cleared
// before copying, so null or a failed copy leaves the tool without a prototype instead of with a
// deleted one.
void PRESET_SHAPE_OP::setPresetShape(GEOM_COMP *given)
{
    CALL_GUARD guard;
    {
        NESTED_LEVEL cleanup;
        delete preset;
    }
    preset = nullptr;
    prototype = nullptr;
    if (given == nullptr) return;
    GEOM_COMP *copy = nullptr;
    given->getConstrainedCopy(&copy, FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    preset = copy;
    prototype = copy;
}

void PRESET_SHAPE_OP::handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr)
{
    if (auto *analytic = dynamic_cast<ANALYTIC_SHAPE *>(preset)) {
        const Boolean alt = down_event.viewFirstKey() == PRESET_KEY_ALT || down_event.viewSecondKey() == PRESET_KEY_ALT;
        // Set before the base class handles the press, because the shape drawn is a duplicate of
        // this preset. It is written on every press with an analytic preset, so a press without
        // Alt clears what an earlier one set.
        analytic->setCentredFlag(alt);
    }
    POLYGON_OP::handleEvent(down_event, curr_bred_ptr, is_op_completed_ptr);
}

// ---- The lasso.

FREESTR_OP::FREESTR_OP(GEOM_COMP *prototype_shape) : POLYGON_OP(prototype_shape, FREESTR_OP_KIND)
{
    // Errors raised in the shared finishWith, newSelection and combine then name the lasso's end
    // step.
    whereEnd = W_FREESTR_END;
}

void FREESTR_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    if (shape == nullptr) {
        reportError(ERR_FREESTR_OP_NO_POLYGON, "Polygon not set", W_FREESTR_END);
        return;
    }
    // Two screen pixels in picture units: a zoom ratio of 0.5 gives 1.0, a ratio of 4 gives 8.0.
    const float epsilon = 2.0f * zoomRatio;
    shape->endConstruction();
    if (!errorPending()) shape->clearBandHighlight(FALSE);
    if (errorPending()) return;
    std::vector<FLOAT_POINT> points;
    {
        POINT_LIST list;
        shape->loadKnotList(&list);
        if (errorPending()) return;
        for (Ordinal i = 0; i < list.viewCount(); ++i) {
            const FLOAT_POINT *p = list.viewPointAt(i);
            if (p != nullptr) points.push_back(*p);
        }
    }
    const int32_t n = int32_t(points.size());
    GEOM_COMP *cleaned_shape = nullptr;
    // Paths of 8 points or more are cleaned, those of 3 to 7 are duplicated as drawn, and shorter
    // ones are discarded. A path of 20 points whose cleaning leaves 3 or fewer falls back to the
    // duplicate too.
    if (n >= 8) {
        // The cleaning resolves self-crossings and drops details under two
        // screen pixels.
        SHAPE_SET_CAL set(points.data(), n, epsilon);
        if (!errorPending() && set.loopCount() > 0) set.makeIntoAShape(&cleaned_shape);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete cleaned_shape;
            return;
        }
        if (cleaned_shape != nullptr && cleaned_shape->viewNumPoints() <= 3) {
            NESTED_LEVEL cleanup;
            delete cleaned_shape;
            cleaned_shape = nullptr;
        }
    }
    if (cleaned_shape == nullptr && n >= 3) {
        shape->duplicate(&cleaned_shape);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete cleaned_shape;
            return;
        }
    }
    if (cleaned_shape == nullptr) {
        discardShape();
        dropPictureParts();
        return;
    }
    cleaned_shape->setAntiAlias(shape->isAntiAliased());
    // The band takes the cleaned shape before the drawn one is deleted. The member is switched
    // before the error test that follows, so a later abort deletes the shape that is still alive.
    rband->replaceShape(shape, cleaned_shape, 1);
    {
        NESTED_LEVEL cleanup;
        delete shape;
    }
    shape = cleaned_shape;
    if (errorPending()) return;
    finishWith(shape, true);
}

// ---- Prototype rows.

POLYGON_OP *newOutlineTool(int32_t kind)
{
    // Closed, so that every fill, limit and mask that asks a lens outline
    // whether it encloses an area gets yes.
    auto *op = new POLYGON_OP(nullptr, kind);
    // Adopted rather than passed to the constructor, so that the tool deletes its prototype. A
    // kind other than CURVE_TOOL_KIND gets the CONTROLLED_STR. The caller owns the returned tool.
    if (kind == CURVE_TOOL_KIND)
        op->adoptPrototype(new CONTROLLED_CUR(TRUE));
    else
        op->adoptPrototype(new CONTROLLED_STR(TRUE));
    return op;
}

// Stores makers and builds no tool itself; a maker creates a new object when it is called.
void installToolPrototypeRows()
{
    OP_PROTOTYPES::setMaker(PROTO_CURVE_SELECT, [] {
        return static_cast<PERS_OBJECT *>(newOutlineTool(CURVE_TOOL_KIND));
    });
    OP_PROTOTYPES::setMaker(PROTO_POLYGON_SELECT, [] {
        return static_cast<PERS_OBJECT *>(newOutlineTool(POLYGON_TOOL_KIND));
    });
    OP_PROTOTYPES::setMaker(PROTO_BEZIER_SELECT, [] { return static_cast<PERS_OBJECT *>(new BEZIER_SELECT_OP()); });
    // Starts without a prototype: setPresetShape has to supply one before a press can begin a
    // shape.
    OP_PROTOTYPES::setMaker(PROTO_PRESET_SHAPE, [] { return static_cast<PERS_OBJECT *>(new PRESET_SHAPE_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_FREESTR, [] {
        auto *op = new FREESTR_OP();
        op->adoptPrototype(new FREEHAND_STR(TRUE));
        return static_cast<PERS_OBJECT *>(op);
    });
    OP_PROTOTYPES::setMaker(PROTO_GROW, [] { return static_cast<PERS_OBJECT *>(new GROW_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_SELECT, [] { return static_cast<PERS_OBJECT *>(new SELECT_OP()); });
    OP_PROTOTYPES::setMaker(PROTO_KNOT, [] { return static_cast<PERS_OBJECT *>(new KNOT_OP()); });
    installSelectToolHosts();
}
