/*
 * Fills a picture, a region or a run of selected lenses with a two-colour gradient laid along a
 * shape that the operation owns. The shape comes from a box, through _constructShape, or from a
 * drag that noteConstructionBegin opens and noteConstructionEnd finishes. _perform then turns it
 * into one spread and renders that spread once per target. The stored angle and the shape's
 * direction must agree, and angleFromShape says which of them wins when the spread is built. The
 * picture, selection and rubber-band layer are borrowed pointers set at the start of an entry
 * point. Errors are left pending rather than thrown, so each step checks errorPending before going
 * on.
 */
#include "paint/color_spread_op.h"

#include <cmath>
#include <memory>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"
#include "foundation/session_services.h"
#include "geometry/analytic_shape.h"
#include "geometry/rectangle.h"
#include "kernels/float_guard.h"
#include "masks/pix_map.h"
#include "paint/color_spread.h"
#include "paint/duplicate_op.h"
#include "paint/fill_interp.h"
#include "paint/spread_geometry.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "picture/spreads/opacity_spread.h"
#include "picture/spreads/spread_support.h"
#include "pixels/color.h"

namespace {

using namespace gi_op_offsets;
using namespace gradient_offsets;

// Routine names handed over with each reported error, so a message can be traced to the step that
// raised it.
const char W_CSO_LOAD[] = "COLOR_SPREAD_OP::COLOR_SPREAD_OP( )";
const char W_CSO_SET_TYPE[] = "COLOR_SPREAD_OP::setType( int )";
const char W_CSO_TYPE_CHANGE[] = "COLOR_SPREAD_OP::noteTypeChange( )";
const char W_CSO_CONSTRUCT[] = "COLOR_SPREAD_OP::_constructShape( )";
const char W_CSO_BEGIN[] = "COLOR_SPREAD_OP::noteConstructionBegin( LONG_POINT&, GEOM_COMP **)";
const char W_CSO_PERFORM[] = "COLOR_SPREAD_OP::_perform( )";
const char W_CSO_DUPLICATE[] = "COLOR_SPREAD_OP::duplicate(OP_RASTER_MGR *, BRED_OP *)";

// These three slots must stay consecutive: the constructor and destructor clear them with one loop
// running from the first colour to the shape.
constexpr int32_t FIRST_COLOR_SLOT = 5;
constexpr int32_t SECOND_COLOR_SLOT = 6;
constexpr int32_t SHAPE_SLOT = 7;

// Constructed during static initialisation, so this type number is tied to its builder before main
// runs.
PERS_TYPE_REGISTRAR colorSpreadOpRegistrar(COLOR_SPREAD_OP_TYPE, buildPersObject<COLOR_SPREAD_OP>);

// A plain range test, which relies on the spread type numbers being consecutive from linear to
// contour-fitted.
bool validGradientType(int32_t type) { return type >= SPREAD_TYPE_LINEAR && type <= SPREAD_TYPE_CONTOUR_FITTED; }

// Returns null when memory runs out and reports nothing; the caller raises the error and frees
// what it already made.
RGB_COLOR *newRgb(float r, float g, float b)
{
    auto *color = new (std::nothrow) RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    if (color != nullptr) color->setRGB(r, g, b);
    return color;
}

double toRadians(double degrees) { return degrees * M_PI / 180.0; }

void setEventInProgress(Boolean on)
{
    if (GEOM_OP_HOST *h = GEOM_OP_HOST::current()) h->setEventInProgress(on);
}

}  // namespace

// Angles are first brought to 0 or above, then one end is raised by 360 if the gap exceeds 180.
// From 350 to 10 the gap is -340, so the end becomes 370 and halfway gives 360, not 180. From 10
// to 350 the start becomes 370 and halfway is again 360. Depths skip all this: 2 to 5 at one half
// gives 3.5, and the added 0.5 makes it 4.
int32_t interpolateGradientValue(int32_t type, int32_t p, int32_t q, float t)
{
    double from = p, to = q;
    if (type != SPREAD_TYPE_CONTOUR_FITTED) {
        if (from < 0) from += 360;
        if (to < 0) to += 360;
        if (to - from > 180) from += 360;
        if (to - from < -180) to += 360;
    }
    return truncToInt32((to - from) * double(t) + from + 0.5);
}

// A region's or the picture's part in one render: the fill shape (none for
// the whole picture), and for the contour-fitted type the outline and the
// softness; a mask copy made for a soft region is the operation's own.
struct COLOR_SPREAD_OP::TARGET {
    // Borrowed, as is the outline: both point at the region's shape, at the whole-picture
    // rectangle or at the mask held in ownFill. A null fill stands for the whole picture.
    GEOM_COMP *fill = nullptr;
    GEOM_COMP *outline = nullptr;
    int32_t softness = 0;
    // Frees the mask copy when the target goes. Moving a TARGET keeps fill and outline valid,
    // because the mask itself stays where it is.
    std::unique_ptr<GEOM_COMP> ownFill;
};

COLOR_SPREAD_OP::COLOR_SPREAD_OP(const ImplConstr &args) : GRAPHIST_GI_OP(TRUE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // Only a new object has its part slots emptied here; a loaded one must keep the references it
    // was read with. The test against refCount keeps the loop inside a record that has fewer
    // slots.
    if (file == nullptr) {
        for (int32_t slot = FIRST_COLOR_SLOT; slot <= SHAPE_SLOT && slot <= refCount; ++slot) setRef(slot, nullptr);
    }
    upgradeLevel(COLOR_SPREAD_OP_TYPE, COLOR_SPREAD_OP_BODY_BYTES, COLOR_SPREAD_OP_REF_SLOTS);
    if (errorPending()) return;
    // A loaded record is checked and left as stored. Falling through would overwrite its type,
    // angle and colours with the defaults below.
    if (file != nullptr) {
        checkRecord();
        return;
    }
    putFloat(body, OPACITY, 1.0f);
    putInt32(body, TYPE, SPREAD_TYPE_LINEAR);
    putInt32(body, DEPTH, 1);
    putInt32(body, ANGLE, 0);
    RGB_COLOR *white = newRgb(1.0f, 1.0f, 1.0f);
    RGB_COLOR *black = white != nullptr ? newRgb(0.0f, 0.0f, 0.0f) : nullptr;
    if (white == nullptr || black == nullptr) {
        // Black is tried only after white succeeds, so white is the one object that can be left
        // over here; deleting a null white does nothing.
        delete white;
        reportOutOfMemory(W_CSO_LOAD);
        return;
    }
    setRef(FIRST_COLOR_SLOT, white);
    setRef(SECOND_COLOR_SLOT, black);
}

bool COLOR_SPREAD_OP::checkRecord()
{
    // Comes first because the later tests read slots 5 to 7, which a shorter reference table does
    // not have.
    if (refCount < COLOR_SPREAD_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A gradient fill is too small for its kind", W_CSO_LOAD);
        return false;
    }
    if (!validGradientType(viewSpreadType())) {
        reportError(ERR_GRADIENT_TYPE, "Invalid spread type", W_CSO_LOAD);
        return false;
    }
    if (!slotHoldsKind<COLOR>(this, FIRST_COLOR_SLOT) || !slotHoldsKind<COLOR>(this, SECOND_COLOR_SLOT) ||
        !slotHoldsKind<GEOM_COMP>(this, SHAPE_SLOT)) {
        reportError(ERR_DAMAGED_OBJECT, "A gradient fill refers to a colour or shape of the wrong kind", W_CSO_LOAD);
        return false;
    }
    if (body[DRAWN] > 1) {
        reportError(ERR_DAMAGED_OBJECT, "A gradient fill's drawn flag is not a flag", W_CSO_LOAD);
        return false;
    }
    return true;
}

COLOR_SPREAD_OP::~COLOR_SPREAD_OP()
{
    // During an unload the parts are not deleted, only let go. Otherwise the shape is taken off
    // the rubber-band layer before it is deleted, so the layer is not left pointing at freed
    // memory. Both paths empty slots 5 to 7, and the base destructor, which runs next, finds
    // nothing there.
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (refs == nullptr || refCount < COLOR_SPREAD_OP_REF_SLOTS) return;
    if (!isUnloading()) {
        hideConstructionShape();
        delete colorPart(FIRST_COLOR_SLOT);
        delete colorPart(SECOND_COLOR_SLOT);
        delete viewConstructionShape();
    }
    for (int32_t slot = FIRST_COLOR_SLOT; slot <= SHAPE_SLOT; ++slot) setRef(slot, nullptr);
}

// ---- Settings

int32_t COLOR_SPREAD_OP::viewSpreadType() const { return getInt32(body, TYPE); }
int32_t COLOR_SPREAD_OP::viewAngle() const { return getInt32(body, ANGLE); }
int32_t COLOR_SPREAD_OP::viewDepth() const { return getInt32(body, DEPTH); }
Boolean COLOR_SPREAD_OP::viewDrawn() const { return body[DRAWN] != 0 ? TRUE : FALSE; }

void COLOR_SPREAD_OP::setType(int32_t type)
{
    if (!validGradientType(type)) {
        reportError(ERR_GRADIENT_TYPE, "Invalid spread type", W_CSO_SET_TYPE);
        return;
    }
    putInt32(body, TYPE, type);
}

// The remainder keeps the sign of its input, so 725 is stored as 5 and -450 as -90. This keeps the
// value within -359 to 359 without choosing one name for equal directions: 270 and -90 can both be
// stored.
void COLOR_SPREAD_OP::setAngle(int32_t degrees) { putInt32(body, ANGLE, degrees % 360); }
void COLOR_SPREAD_OP::setDepth(int32_t depth) { putInt32(body, DEPTH, depth); }

COLOR *COLOR_SPREAD_OP::colorPart(int32_t slot) const { return slotPart<COLOR>(slot); }

GEOM_COMP *COLOR_SPREAD_OP::viewConstructionShape() const { return slotPart<GEOM_COMP>(SHAPE_SLOT); }

void COLOR_SPREAD_OP::viewColors(COLOR **first, COLOR **second) const
{
    *first = colorPart(FIRST_COLOR_SLOT);
    *second = colorPart(SECOND_COLOR_SLOT);
}

void COLOR_SPREAD_OP::viewSettings(Boolean *drawn, float *opacity, int32_t *type, int32_t *value) const
{
    *drawn = viewDrawn();
    viewOpacity(opacity);
    *type = viewSpreadType();
    *value = viewSpreadType() == SPREAD_TYPE_CONTOUR_FITTED ? viewDepth() : viewAngle();
}

// The held colour takes the given one's values when both are of one model;
// otherwise a duplicate of the given colour takes its place.  The caller
// keeps its colour.
void COLOR_SPREAD_OP::putColorInto(int32_t slot, COLOR *color)
{
    CALL_GUARD guard;
    if (refCount < slot) return;
    COLOR *held = colorPart(slot);
    // A null colour empties the slot. As in the model change below, the slot is cleared before the
    // old colour is deleted, so the record at no point refers to a freed object.
    if (color == nullptr) {
        setRef(slot, nullptr);
        delete held;
        return;
    }
    // Handing back the colour already held changes nothing, and stopping here avoids copying an
    // object onto itself.
    if (held == color) return;
    if (held != nullptr && held->viewModel() != color->viewModel()) {
        setRef(slot, nullptr);
        delete held;
        held = nullptr;
    }
    if (held != nullptr) {
        color->copyTo(held);
        return;
    }
    COLOR *copy = nullptr;
    color->duplicate(&copy);
    if (!errorPending() && copy != nullptr) setRef(slot, copy);
}

void COLOR_SPREAD_OP::setFirstColor(COLOR *color) { putColorInto(FIRST_COLOR_SLOT, color); }
void COLOR_SPREAD_OP::setSecondColor(COLOR *color) { putColorInto(SECOND_COLOR_SLOT, color); }

// ---- The construction shape

void COLOR_SPREAD_OP::hideConstructionShape()
{
    // Does nothing unless a layer is set. The layer number 1 matches the one used when the drag
    // adds the shape.
    GEOM_COMP *held = viewConstructionShape();
    if (held != nullptr && rbandLayer != nullptr) rbandLayer->removeShape(held, 1);
}

void COLOR_SPREAD_OP::putConstructionShape(GEOM_COMP *new_shape)
{
    GEOM_COMP *held = viewConstructionShape();
    // Without this test, putting the held shape back would delete the very shape just stored.
    if (held == new_shape) return;
    // Must run before the slot changes, because it finds the shape to hide by reading that slot.
    hideConstructionShape();
    setRef(SHAPE_SLOT, new_shape);
    // The inherited shape pointer may name the same object as the slot; it is cleared so that it
    // does not outlive the delete below.
    if (shape == held) shape = nullptr;
    NESTED_LEVEL cleanup;
    delete held;
}

void COLOR_SPREAD_OP::dropConstructionShape() { putConstructionShape(nullptr); }

void COLOR_SPREAD_OP::_constructShape()
{
    CALL_GUARD guard;
    // The old shape goes first, so every early return below leaves the slot empty instead of
    // holding a shape of an earlier type.
    dropConstructionShape();
    const int32_t type = viewSpreadType();
    if (!validGradientType(type)) {
        reportError(ERR_GRADIENT_TYPE, "Invalid spread type", W_CSO_CONSTRUCT);
        return;
    }
    // The work picture wins when one is set; otherwise the picture borrowed by the calling entry
    // point is used.
    PICTURE *pic = viewWorkPicture() != nullptr ? viewWorkPicture() : picture;
    BBOX box;
    if (usesRegionLayer() && pic != nullptr)
        pic->viewBBox(&box);
    else
        selectionBox(pic, selection, box);
    // A contour-fitted gradient takes its outline from each target at render time, so it ends here
    // with no stored shape.
    if (type == SPREAD_TYPE_CONTOUR_FITTED) return;
    GEOM_COMP *made = newSpreadShape(type, W_CSO_CONSTRUCT);
    if (made == nullptr) return;
    if (type == SPREAD_TYPE_LINEAR) {
        // The line starts level, running from the left to the right edge of the box at its centre
        // height. That is angle 0, the base from which the stored angle is applied below.
        const SPREAD_BOX b = spreadBoxOf(box);
        static_cast<STRAIGHT_LINE *>(made)->setEnds(LONG_POINT(box.left, b.cy), LONG_POINT(box.right, b.cy));
    } else {
        placeSpreadShape(made, type, box);
    }
    const int32_t angle = viewAngle();
    // Only a line or a square is turned; the stored angle has no effect on the other shapes built
    // here.
    if (!errorPending() && angle != 0 && (type == SPREAD_TYPE_LINEAR || type == SPREAD_TYPE_SQUARE)) {
        // Stored degrees and the shape's rotation run in opposite senses, hence the minus: a
        // stored 90 becomes about -1.571 radians.
        made->rotate(float(-toRadians(angle)));
        // The line was laid out to the box's width, which no longer suits it once turned, so it is
        // fitted to the box again.
        if (!errorPending() && type == SPREAD_TYPE_LINEAR) static_cast<STRAIGHT_LINE *>(made)->fitInto(box);
    }
    // Until setRef below, the new shape belongs to this method alone, so a failure must delete it
    // here.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return;
    }
    setRef(SHAPE_SLOT, made);
}

void COLOR_SPREAD_OP::noteTypeChange()
{
    CALL_GUARD guard;
    if (!validGradientType(viewSpreadType())) {
        reportError(ERR_GRADIENT_TYPE, "Invalid spread type", W_CSO_TYPE_CHANGE);
        return;
    }
    SESSION_SERVICES *s = SESSION_SERVICES::current();
    STORE_PICTURE *current = nullptr;
    if (s != nullptr) s->viewCurrentPicture(&current);
    // Gives null when the current picture is of another class; the selection then stays null and
    // the shape is built without either.
    picture = dynamic_cast<PICTURE *>(current);
    selection = nullptr;
    if (picture != nullptr) picture->viewSelection(&selection);
    // The shape is about to come from a box, so it no longer counts as drawn by the user.
    body[DRAWN] = 0;
    if (!errorPending()) _constructShape();
    // Both pointers were borrowed for this call only and are cleared even when building the shape
    // failed.
    picture = nullptr;
    selection = nullptr;
}

// ---- Performing

void COLOR_SPREAD_OP::_acqData()
{
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    // With no host, the region-layer flag and the channels keep the values already in the record.
    if (h == nullptr) return;
    body[REGION_LAYER_FLAG] = h->viewRegionLayerFlag() ? 1 : 0;
    setSCPixelType(h->viewCurrentChannels());
}

void COLOR_SPREAD_OP::performOn(BRED *bred)
{
    // Sets up the borrowed pointers, refreshes the host settings, builds a shape from the box and
    // then hands over to the base class. Each step is skipped once an error is pending, but
    // nothing returns early, so the pointers are cleared at the end on failure too. Any earlier
    // shape, a dragged one included, is replaced.
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = GRAPHIST_GI_OP_HOST::current();
    editor = bred;
    picture = h != nullptr && bred != nullptr ? h->viewEditorPicture(bred) : nullptr;
    rbandLayer = picture != nullptr ? picture->viewRbandLayer() : nullptr;
    selection = nullptr;
    if (picture != nullptr) picture->viewSelection(&selection);
    body[DRAWN] = 0;
    if (!errorPending()) _acqData();
    if (!errorPending()) _constructShape();
    if (!errorPending()) GRAPHIST_GI_OP::performOn(bred);
    editor = nullptr;
    picture = nullptr;
    selection = nullptr;
    // The shape built here is never shown: no layer is kept past the call.
    rbandLayer = nullptr;
}

void COLOR_SPREAD_OP::replayOn(PICTURE *pic)
{
    CALL_GUARD guard;
    // With no selection, a spread built during the replay may be turned to the stored angle, and
    // rendering aims at the region layer's first region or the whole picture.
    selection = nullptr;
    picture = pic;
    GRAPHIST_GI_OP::replayOn(pic);
    picture = nullptr;
}

void COLOR_SPREAD_OP::viewRenderedBBox(BBOX &box, int16_t *code, int32_t *margin1, int32_t *margin2)
{
    // Reports no extent at all: the caller's box is overwritten as empty, and the code and margins
    // are zeroed whatever they held.
    box.makeEmpty();
    *code = 0;
    *margin1 = 0;
    *margin2 = 0;
}

void COLOR_SPREAD_OP::widenDamageBBox(BBOX &box, GEOM_COMP *outline)
{
    if (viewSpreadType() != SPREAD_TYPE_CONTOUR_FITTED || outline == nullptr) return;
    BBOX outline_box;
    outline->viewBBox(outline_box);
    if (outline_box.isEmpty()) return;
    // An empty box is replaced outright, since its edges are no real position to take a minimum or
    // maximum with.
    if (box.isEmpty()) {
        box = outline_box;
        return;
    }
    // The smallest box holding both. A box spanning 10 to 50 and an outline spanning 30 to 80 give
    // 10 to 80. Note the argument order: top, left, right, bottom.
    box = BBOX(std::min(box.top, outline_box.top), std::min(box.left, outline_box.left),
               std::max(box.right, outline_box.right), std::max(box.bottom, outline_box.bottom));
}

// ---- Drag

void COLOR_SPREAD_OP::noteConstructionBegin(const LONG_POINT &, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    rbandLayer = picture != nullptr ? picture->viewRbandLayer() : nullptr;
    selection = nullptr;
    if (picture != nullptr) picture->viewSelection(&selection);
    // The previous shape is dropped after the layer is looked up, so that it can also be taken off
    // the layer.
    dropConstructionShape();
    if (errorPending()) return;
    // A contour cannot be dragged: the drag makes a rectangular gradient.
    if (viewSpreadType() == SPREAD_TYPE_CONTOUR_FITTED) putInt32(body, TYPE, SPREAD_TYPE_RECTANGULAR);
    GEOM_COMP *made = newSpreadShape(viewSpreadType(), W_CSO_BEGIN);
    if (made == nullptr) {
        if (!errorPending()) reportError(ERR_GRADIENT_TYPE, "Invalid spread type", W_CSO_BEGIN);
        return;
    }
    // The slot takes ownership before the shape is prepared and shown. A later failure can then be
    // undone by dropConstructionShape alone, which hides the shape, empties the slot and deletes
    // it. The caller's pointer is written only on success.
    setRef(SHAPE_SLOT, made);
    made->initForConstruction();
    if (!errorPending() && rbandLayer != nullptr) rbandLayer->addShape(made, 1, FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        dropConstructionShape();
        return;
    }
    *shape_ptr = made;
}

// The progress level and the event flag are given back on every path, a
// failed fill included.
void COLOR_SPREAD_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    body[DRAWN] = 1;
    SESSION_SERVICES *s = SESSION_SERVICES::current();
    if (s != nullptr) s->beginProgress(1, viewName());
    setEventInProgress(TRUE);
    GEOM_COMP *held = viewConstructionShape();
    FLOAT_POINT p1, p2;
    // The angle is read from the line as the user left it, so the record matches the drag. A
    // square has its angle taken later, in buildSpread.
    if (viewSpreadType() == SPREAD_TYPE_LINEAR && firstTwoKnots(held, p1, p2)) setAngle(angleBetween(p1, p2));
    // Needs the layer pointer, so it comes before that pointer is cleared.
    hideConstructionShape();
    rbandLayer = nullptr;
    if (!errorPending()) {
        // The render methods draw into the work picture and return without drawing when there is
        // none, so it must be set before _perform.
        setWorkPicture(picture);
        _acqData();
    }
    if (!errorPending()) {
        putShape(nullptr, false);
        // Tells buildSpread that the dragged shape decides the angle; otherwise the shape could be
        // turned to the stored one.
        angleFromShape = TRUE;
        _perform();
    }
    setWorkPicture(nullptr);
    // Cleared only after _perform, which reads the selection both to choose its targets and to
    // decide whether the shape may be turned.
    selection = nullptr;
    NESTED_LEVEL closing;
    setEventInProgress(FALSE);
    if (s != nullptr) s->closeProgress();
}

void COLOR_SPREAD_OP::noteConstructionAbort()
{
    NESTED_LEVEL cleanup;
    body[DRAWN] = 0;
    // Comes before the layer pointer is cleared, because removing the shape from the screen goes
    // through that layer.
    dropConstructionShape();
    rbandLayer = nullptr;
}

// ---- The spread

// Turns a line or square to the stored angle unless the shape was turned
// since (the angle then follows the shape).
void COLOR_SPREAD_OP::turnToStoredAngle(GEOM_COMP *held, int32_t shape_angle)
{
    // The shape is left alone when there is a selection or when its own direction counts. For
    // example, a shape at 0 with a stored angle of 30 is turned by about -0.524 radians, with the
    // same change of sign as in _constructShape.
    if (selection != nullptr || angleFromShape) return;
    // The short way round: a line already at the stored angle, whichever
    // of its two names (180 and -180, 270 and -90) either side uses, stays.
    const int32_t turn = turnBetweenAngles(shape_angle, viewAngle());
    if (turn != 0) held->rotate(-float(toRadians(turn)));
}

COLOR_SPREAD *COLOR_SPREAD_OP::buildSpread()
{
    // Returns a new spread that the caller must delete, or null with an error pending. It may also
    // change the operation itself, turning the held shape to the stored angle or storing the angle
    // read from the shape.
    const int32_t type = viewSpreadType();
    if (!validGradientType(type)) {
        reportError(ERR_GRADIENT_TYPE, "Invalid spread type", W_CSO_PERFORM);
        return nullptr;
    }
    GEOM_COMP *held = viewConstructionShape();
    if (type != SPREAD_TYPE_CONTOUR_FITTED && held == nullptr) {
        reportError(ERR_GRADIENT_NO_SHAPE, "The gradient has no construction shape", W_CSO_PERFORM);
        return nullptr;
    }
    COLOR_SPREAD *spread = nullptr;
    if (type == SPREAD_TYPE_LINEAR)
        spread = new (std::nothrow) COLOR_LINE_SPREAD(COLOR_LINE_SPREAD::newArgs());
    else
        spread = new (std::nothrow) COLOR_SHAPE_SPREAD(COLOR_SHAPE_SPREAD::newArgs());
    if (spread == nullptr) {
        reportOutOfMemory(W_CSO_PERFORM);
        return nullptr;
    }
    if (!errorPending()) spread->setColors(colorPart(FIRST_COLOR_SLOT), colorPart(SECOND_COLOR_SLOT));
    FLOAT_POINT p1, p2;
    if (!errorPending() && type == SPREAD_TYPE_LINEAR && firstTwoKnots(held, p1, p2)) {
        turnToStoredAngle(held, angleBetween(p1, p2));
        // The knots are read again because the turn may have moved them; the baseline must run
        // along the line as it now lies.
        if (!errorPending() && firstTwoKnots(held, p1, p2)) {
            static_cast<COLOR_LINE_SPREAD *>(spread)->setBaseline(p1, p2);
            // The shape's direction has now been stored, so the flag is dropped and later builds
            // follow the stored angle again.
            if (angleFromShape) {
                setAngle(angleBetween(p1, p2));
                angleFromShape = FALSE;
            }
        }
    } else if (!errorPending() && type != SPREAD_TYPE_CONTOUR_FITTED) {
        if (type == SPREAD_TYPE_SQUARE && firstTwoKnots(held, p1, p2)) {
            // The corners are cut to whole pixels first, so fractions left by a transform do not
            // tilt the result: heights of 5.2 and 5.9 both become 5 and the edge reads as level.
            const int32_t square_angle = angleBetween(FLOAT_POINT(std::trunc(p1.x), std::trunc(p1.y)),
                                                      FLOAT_POINT(std::trunc(p2.x), std::trunc(p2.y)));
            // A shape turned by the user or a transform gives its angle to the record. In the
            // other branch turnToStoredAngle makes its own test, so a selection or a shape that
            // decides its own angle still prevents a turn.
            if (selection == nullptr && angleFromShape && square_angle != viewAngle())
                setAngle(square_angle);
            else
                turnToStoredAngle(held, square_angle);
        }
        // The contour-fitted type is given no shape here; renderTarget supplies one for each
        // target in turn.
        if (!errorPending()) static_cast<COLOR_SHAPE_SPREAD *>(spread)->setShape(held, FALSE);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete spread;
        return nullptr;
    }
    return spread;
}

COLOR_SPREAD_OP::TARGET COLOR_SPREAD_OP::regionTarget(REGION *region, GEOM_COMP *whole)
{
    TARGET target;
    // With the region layer in use, or with no region, the target is the whole picture: no fill
    // shape, and the picture's rectangle as the outline.
    if (usesRegionLayer() || region == nullptr) {
        target.outline = whole;
        return target;
    }
    target.fill = region->viewShape();
    target.outline = target.fill;
    target.softness = region->viewSoftness();
    if (region->viewStoredSoftness() == 0 || target.fill == nullptr) return target;
    // A soft region is filled through a mask copy of its outline grown by
    // half the softness; the region keeps its own outline.
    PIX_MAP *map = nullptr;
    region->ensurePixMap(&map, FALSE);
    if (errorPending() || map == nullptr) return target;
    // The map can be the region's own shape. It is duplicated first, since growing it in place
    // would change the region itself.
    if (map == target.fill) {
        GEOM_COMP *copy = nullptr;
        map->duplicate(&copy);
        if (errorPending() || copy == nullptr) return target;
        map = static_cast<PIX_MAP *>(copy);
    }
    // From here on the target deletes the map, which is never the region's own shape at this
    // point.
    target.ownFill.reset(map);
    // Integer division: a softness of 9 grows the mask by 4.
    map->expandBy(target.softness / 2);
    target.fill = map;
    target.outline = map;
    return target;
}

void COLOR_SPREAD_OP::renderTarget(COLOR_SPREAD *spread, GEOM_INTERP *interp, const TARGET &target)
{
    PICTURE *pic = viewWorkPicture();
    if (pic == nullptr) return;
    if (viewSpreadType() == SPREAD_TYPE_CONTOUR_FITTED) {
        // The width passed is one more than the stored depth, so the default depth of 1 gives 2.
        // It is set again for every target because the outline and softness differ between them.
        static_cast<COLOR_SHAPE_SPREAD *>(spread)->setShapeWithWidth(target.outline, viewDepth() + 1,
                                                                     target.softness, FALSE);
        if (errorPending()) return;
    }
    // Paired with releaseSpread below, which also runs when the render is skipped or fails. The
    // early return above comes before this call and so needs no release.
    spread->initForApplying();
    float opacity = 0.0f;
    viewOpacity(&opacity);
    if (!errorPending())
        pic->render(1, interp, target.fill, body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)), spread, opacity,
                    body[COMBINE_MODE], body[CONDITION], body[COMPONENTS], 0, nullptr, attenuatorPart(), nullptr, TRUE,
                    FALSE, FALSE);
    NESTED_LEVEL releasing;
    spread->releaseSpread();
}

void COLOR_SPREAD_OP::renderTargets(COLOR_SPREAD *spread, GEOM_INTERP *interp)
{
    PICTURE *pic = viewWorkPicture();
    if (pic == nullptr) return;
    // The whole picture's outline, for a contour fitted to the picture.
    BBOX picture_box;
    pic->viewBBox(&picture_box);
    // An outline covers the pixels up to its far corner, not including it.
    RECTANGLE whole(LONG_POINT(picture_box.left, picture_box.top),
                    LONG_POINT(picture_box.right + 1, picture_box.bottom + 1), RECTANGLE::newArgs());
    if (errorPending()) return;
    TARGET picture_target;
    picture_target.outline = &whole;
    // Without a selection, the first region on the region layer is filled if there is one, unless
    // the operation is using the region layer itself. Otherwise the whole picture is filled.
    if (selection == nullptr) {
        REGION_LAYER *layer = pic->viewRegionLayer();
        REGION *first = nullptr;
        Boolean found = FALSE;
        if (layer != nullptr && layer->viewRegionList() != nullptr && !usesRegionLayer())
            layer->viewRegionList()->viewFirst(&first, &found);
        if (found && first != nullptr)
            renderTarget(spread, interp, regionTarget(first, &whole));
        else
            renderTarget(spread, interp, picture_target);
        return;
    }
    const int32_t mode = selection->viewMode();
    // Modes 0 and 5 fill the whole picture, 1 the selected region, and 2 to 4 each selected
    // graphic in turn. With another mode nothing is rendered.
    if (mode == 0 || mode == 5) {
        renderTarget(spread, interp, picture_target);
    } else if (mode == 1) {
        renderTarget(spread, interp, regionTarget(selection->viewRegion(), &whole));
    } else if (mode >= 2 && mode <= 4) {
        SESSION_SERVICES *s = SESSION_SERVICES::current();
        const int32_t total = countSelectedGraphics(selection);
        if (s != nullptr) s->beginProgressStep();
        int32_t done = 0;
        forEachSelectedGraphic(selection, [&](GRAPHIC *lens) {
            // The temporary target lives until renderTarget returns, so a mask copy made for a
            // soft region is there for the whole render and is freed before the next graphic. A
            // graphic without a region falls back to the whole picture.
            renderTarget(spread, interp, regionTarget(lens->viewRegion(), &whole));
            if (errorPending()) return false;
            ++done;
            if (s != nullptr) s->reportProgressCount(done, total);
            // Checked again because reporting progress may itself leave an error pending, and the
            // walk should not go on after that.
            return !errorPending();
        });
        if (s != nullptr) {
            NESTED_LEVEL ending;
            s->endProgressStep();
        }
    }
}

void COLOR_SPREAD_OP::_perform()
{
    CALL_GUARD guard;
    // One spread and one interpreter serve all the targets. Either may be null at the end, which
    // delete accepts, so the cleanup and the cursor reset run on every path.
    COLOR_SPREAD *spread = buildSpread();
    FILL_INTERP *interp = nullptr;
    if (spread != nullptr && !errorPending()) {
        interp = new (std::nothrow) FILL_INTERP(FILL_INTERP::newArgs());
        if (interp == nullptr) reportOutOfMemory(W_CSO_PERFORM);
    }
    if (interp != nullptr && !errorPending()) renderTargets(spread, interp);
    NESTED_LEVEL cleanup;
    delete interp;
    delete spread;
    GEOM_OP::resetCursors();
}

// ---- Copies

void COLOR_SPREAD_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<COLOR_SPREAD_OP>(this, mgr, copy_ptr, is_new_ptr, W_CSO_DUPLICATE);
}

void COLOR_SPREAD_OP::copyTo(BRED_OP *other)
{
    if (other != nullptr && other->viewType() == COLOR_SPREAD_OP_TYPE) _copyTo(other);
}

void COLOR_SPREAD_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<COLOR_SPREAD_OP *>(other);
    // Copying onto itself would replace the held shape with its own duplicate, so it is refused
    // along with targets of another class.
    if (target == nullptr || target == this) return;
    // The parts and settings of this class go first and the base class's last, with each step
    // skipped once an error is pending. The setters copy the colours into the target's own
    // objects, so the two operations share none.
    target->setFirstColor(colorPart(FIRST_COLOR_SLOT));
    if (!errorPending()) target->setSecondColor(colorPart(SECOND_COLOR_SLOT));
    if (!errorPending()) {
        target->body[DRAWN] = body[DRAWN];
        putInt32(target->body, TYPE, viewSpreadType());
        putInt32(target->body, DEPTH, viewDepth());
        putInt32(target->body, ANGLE, viewAngle());
    }
    if (GEOM_COMP *held = viewConstructionShape(); held != nullptr && !errorPending()) {
        GEOM_COMP *copy = nullptr;
        held->duplicate(&copy);
        // The target takes ownership of the copy and deletes the shape it held before.
        if (!errorPending()) target->putConstructionShape(copy);
    }
    if (!errorPending()) GRAPHIST_GI_OP::_copyTo(target);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // After a failure the target keeps no construction shape, so it is not left with one that
        // does not match its settings.
        target->dropConstructionShape();
    }
}

Boolean COLOR_SPREAD_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<COLOR_SPREAD_OP *>(other);
    if (op == nullptr) return FALSE;
    for (int32_t slot : {FIRST_COLOR_SLOT, SECOND_COLOR_SLOT}) {
        COLOR *mine = colorPart(slot);
        COLOR *theirs = op->colorPart(slot);
        // Two empty slots count as equal and one empty slot as different; two colours are compared
        // by value. The drawn flag and the construction shape take no part in the comparison made
        // here.
        if (mine != nullptr ? theirs == nullptr || !mine->isEquivalent(theirs) : theirs != nullptr) return FALSE;
    }
    if (viewSpreadType() != op->viewSpreadType() || viewDepth() != op->viewDepth() || viewAngle() != op->viewAngle())
        return FALSE;
    return GRAPHIST_GI_OP::isEquivalent(other);
}

Boolean COLOR_SPREAD_OP::interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t)
{
    CALL_GUARD guard;
    COLOR_SPREAD_OP *a = nullptr, *b = nullptr;
    if (!viewKeyFrameVersions<COLOR_SPREAD_OP>(*this, first, second, t, &a, &b, "COLOR_SPREAD_OP::interpolate( )"))
        return FALSE;
    Boolean changed = FALSE;
    // When both key frames give the same version there is no depth or angle to blend, but the
    // parts and the base class are still asked below.
    if (a != b) {
        Boolean drawn = FALSE;
        float opacity = 0.0f;
        int32_t type = 0, p = 0, q = 0, other_type = 0;
        // The drawn flag and opacity are fetched only because viewSettings returns everything
        // together; this method uses the type and the values.
        a->viewSettings(&drawn, &opacity, &type, &p);
        b->viewSettings(&drawn, &opacity, &other_type, &q);
        const int32_t value = interpolateGradientValue(type, p, q, t);
        if (type == SPREAD_TYPE_CONTOUR_FITTED)
            putInt32(body, DEPTH, value);
        else
            putInt32(body, ANGLE, value);
        changed = TRUE;
    }
    for (int32_t slot : {FIRST_COLOR_SLOT, SECOND_COLOR_SLOT}) {
        // The colour runs first in the test, so it is always interpolated, even when an earlier
        // step has already marked a change.
        if (COLOR *color = colorPart(slot); color != nullptr && color->interpolate(first, second, t)) changed = TRUE;
        if (errorPending()) return FALSE;
    }
    if (GEOM_COMP *held = viewConstructionShape(); held != nullptr && held->viewRecordedTransform(first, second, t))
        changed = TRUE;
    if (errorPending()) return FALSE;
    if (GRAPHIST_GI_OP::interpolate(first, second, t)) changed = TRUE;
    return errorPending() ? FALSE : changed;
}

// ---- Transforms

void COLOR_SPREAD_OP::moveBy(int32_t x, int32_t y)
{
    // Moving does not alter a line's direction, so the stored angle still holds and angleFromShape
    // is left alone.
    if (GEOM_COMP *held = viewConstructionShape()) held->moveBy(x, y);
    GRAPHIST_GI_OP::moveBy(x, y);
}

void COLOR_SPREAD_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    // angleFromShape is not set here, so unless it was set already, the next spread built without
    // a selection turns a line or square to the stored angle.
    if (GEOM_COMP *held = viewConstructionShape()) held->scale(x_factor, y_factor, anchor);
    GRAPHIST_GI_OP::scale(x_factor, y_factor, anchor);
}

void COLOR_SPREAD_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    if (GEOM_COMP *held = viewConstructionShape()) held->scale(x_factor, y_factor, anchor);
    GRAPHIST_GI_OP::scale(x_factor, y_factor, anchor);
}

void COLOR_SPREAD_OP::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    if (GEOM_COMP *held = viewConstructionShape()) held->shear(x_factor, y_factor, anchor);
    // The shape now has a direction that the record does not know. Setting this keeps buildSpread
    // from turning it back to the old angle; the same holds for the three transforms below.
    angleFromShape = TRUE;
    GRAPHIST_GI_OP::shear(x_factor, y_factor, anchor);
}

void COLOR_SPREAD_OP::rotate(float angle, const LONG_POINT &anchor)
{
    // The shape takes the opposite sign from the base class, in line with the negated angles used
    // when the shape is built. The stored angle is not updated here but when the next spread is
    // built.
    if (GEOM_COMP *held = viewConstructionShape()) held->rotate(-angle, anchor);
    angleFromShape = TRUE;
    GRAPHIST_GI_OP::rotate(angle, anchor);
}

void COLOR_SPREAD_OP::flip(float angle, const LONG_POINT &anchor)
{
    if (GEOM_COMP *held = viewConstructionShape()) held->flip(angle, anchor);
    angleFromShape = TRUE;
    GRAPHIST_GI_OP::flip(angle, anchor);
}

void COLOR_SPREAD_OP::perspective(const float matrix[3][3])
{
    // The shape takes the matrix as a pointer to nine floats in row order, which is how the array
    // lies in memory.
    if (GEOM_COMP *held = viewConstructionShape()) held->perspective(&matrix[0][0]);
    angleFromShape = TRUE;
    GRAPHIST_GI_OP::perspective(matrix);
}
