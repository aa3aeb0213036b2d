// The base bodies of the operations a shape kind supplies: an abstract
// operation reports -3 "Invalid invocation of the method" with its own
// signature text; the others do nothing and answer false or 0.
#include "geometry/geom_comp.h"

#include <cstdio>
#include <cstring>

#include "foundation/error_slots.h"
#include "geometry/float_point.h"

// Supplies the fallback answer for each shape operation that a kind leaves alone. A refusing body
// hands its own signature text to the error report, so the message tells which overload was
// reached. Queries answer FALSE or 0, and optional steps do nothing. Only the PostScript path is
// worked out here: loadPSPathStart reads the shape's box and sets psPathState, and each
// loadPSPathNext call prints one further line and advances that state, so Start has to come before
// Next.
#define ABSTRACT(where) reportInvalidInvocation(where)
// The construction overloads with a completion flag say "not complete"
// before they refuse.
#define ABSTRACT_EVENT(where)                                                                                        \
    do {                                                                                                             \
        *is_geom_completed_ptr = FALSE;                                                                              \
        reportInvalidInvocation(where);                                                                              \
    } while (0)

// The point is left as the caller passed it, so after the report its contents mean nothing.
void GEOM_COMP::viewSrcPoint(LONG_POINT &) { ABSTRACT("GEOM_COMP::viewSrcPoint( LONG_POINT& )"); }
// FALSE is the cautious answer in this group: a kind has to claim a property such as being a
// circle before callers may rely on it.
Boolean GEOM_COMP::isAxisAlignedBox() { return FALSE; }
Boolean GEOM_COMP::isCircle() { return FALSE; }
Boolean GEOM_COMP::isEllipse() { return FALSE; }
void GEOM_COMP::viewCentroid(LONG_POINT &) { ABSTRACT("GEOM_COMP::viewCentroid( LONG_POINT& centroid )"); }
void GEOM_COMP::initForIntersection(const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::initForIntersection( const LONG_POINT& anchor_pt )");
}
void GEOM_COMP::initForConstruction() { ABSTRACT("GEOM_COMP::initForConstruction( )"); }
// Ending is optional while beginning is not: initForConstruction reports, but a kind with nothing
// to finish can leave this body as it is.
void GEOM_COMP::endConstruction() {}
Boolean GEOM_COMP::isConstrainOn() { return FALSE; }
void GEOM_COMP::_freeWorkBuffer() {}
Boolean GEOM_COMP::isOpenOutline() { return FALSE; }
// The value is dropped, so viewOutlineFlag still answers FALSE after a call with TRUE. A kind that
// keeps the flag has to supply both.
void GEOM_COMP::setOutlineFlag(Boolean) {}
Boolean GEOM_COMP::viewOutlineFlag() { return FALSE; }
Boolean GEOM_COMP::isClosed() { return FALSE; }

void GEOM_COMP::loadInterior(Otype, char *, const BBOX &, const int &)
{
    ABSTRACT("GEOM_COMP::loadInterior( Otype, char *, const BBOX&, const int& )");
}

// The completion flag is not written here, unlike in the event overloads that use ABSTRACT_EVENT.
// A caller looping until complete has to look at the error state, not at the flag alone.
void GEOM_COMP::loadInterior(PIX_VEC_LIST *, Boolean *)
{
    ABSTRACT("GEOM_COMP::loadInterior( PIX_VEC_LIST *, Boolean *is_complete_ptr )");
}

void GEOM_COMP::loadInteriorWithSoftEdge(Otype, char *, const BBOX &, const int32_t, const Boolean, const int)
{
    ABSTRACT("GEOM_COMP::loadInteriorWithSoftEdge( Otype, char *, const BBOX&, const long, const Boolean, "
             "const int )");
}

void GEOM_COMP::loadRubberBand(POINT_ARRAY *, Boolean *, Boolean *)
{
    ABSTRACT("GEOM_COMP::loadRubberBand( POINT_ARRAY *, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr )");
}

// The event's type picks the overload. These four carry no completion flag, and a kind that has no
// use for such an event may ignore it silently. In C++ a kind that declares one handleEvent hides
// the other overloads for calls made through its own type, unless it brings them in with a using
// declaration.
void GEOM_COMP::handleEvent(KIND9_EVENT &) {}
void GEOM_COMP::handleEvent(MOTION_EVENT &) {}
void GEOM_COMP::handleEvent(CURSOR_EVENT &) {}
void GEOM_COMP::handleEvent(DRAG_EVENT &) {}
// ABSTRACT_EVENT writes through the name is_geom_completed_ptr, so the parameter must keep that
// name in each of these overloads. The pointer is written without a test and must not be null.
void GEOM_COMP::handleEvent(TY_KEY_EVENT &, Boolean *is_geom_completed_ptr)
{
    ABSTRACT_EVENT("GEOM_COMP::handleEvent( TY_KEY_EVENT&, Boolean *is_geom_completed_ptr )");
}
void GEOM_COMP::handleEvent(MULTI_CLICK_EVENT &, Boolean *is_geom_completed_ptr)
{
    ABSTRACT_EVENT("GEOM_COMP::handleEvent( MULTI_CLICK_EVENT&, Boolean *is_geom_completed_ptr )");
}
void GEOM_COMP::handleEvent(EXIT_EVENT &, Boolean *is_geom_completed_ptr)
{
    ABSTRACT_EVENT("GEOM_COMP::handleEvent( EXIT_EVENT&, Boolean *is_geom_completed_ptr )");
}
void GEOM_COMP::handleEvent(UP_EVENT &, Boolean *is_geom_completed_ptr)
{
    ABSTRACT_EVENT("GEOM_COMP::handleEvent( UP_EVENT&, Boolean *is_geom_completed_ptr )");
}
void GEOM_COMP::handleEvent(DOWN_EVENT &, Boolean *is_geom_completed_ptr)
{
    ABSTRACT_EVENT("GEOM_COMP::handleEvent( DOWN_EVENT&, Boolean *is_geom_completed_ptr )");
}
void GEOM_COMP::_freehandHook63() {}
void GEOM_COMP::_freehandHook64() {}
// No copy is made and the caller's pointer is not set, so it must not be used after the report.
void GEOM_COMP::duplicate(GEOM_COMP **) { ABSTRACT("GEOM_COMP::duplicate( GEOM_COMP ** )"); }
void GEOM_COMP::getConstrainedCopy(GEOM_COMP **, Boolean)
{
    ABSTRACT("GEOM_COMP::getConstrainedCopy( GEOM_COMP **, Boolean )");
}
Boolean GEOM_COMP::isAnalytic() { return FALSE; }
Boolean GEOM_COMP::isCurved() { return FALSE; }
// The overloads do not forward to one another: a kind that supplies only the FLOAT_POINT form
// still reports when it is moved by two whole numbers. The same holds for moveTo, scale, shear and
// flip below.
void GEOM_COMP::moveBy(const FLOAT_POINT &) { ABSTRACT("GEOM_COMP::moveBy( const FLOAT_POINT& )"); }
void GEOM_COMP::moveBy(int32_t, int32_t) { ABSTRACT("GEOM_COMP::moveBy( long delta_x, long delta_y )"); }
void GEOM_COMP::moveTo(const LONG_POINT &) { ABSTRACT("GEOM_COMP::moveTo( const LONG_POINT& )"); }
void GEOM_COMP::moveTo(int32_t, int32_t) { ABSTRACT("GEOM_COMP::moveTo( long new_x, long new_y )"); }
void GEOM_COMP::scale(float, float, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::scale( float x_factor, float y_factor, const LONG_POINT& anchor_point )");
}
void GEOM_COMP::scale(float, float) { ABSTRACT("GEOM_COMP::scale( float x_factor, float y_factor )"); }
void GEOM_COMP::shear(float, float, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::shear( float x_factor, float y_factor, const LONG_POINT& anchor_point )");
}
void GEOM_COMP::shear(float, float) { ABSTRACT("GEOM_COMP::shear( float x_factor, float y_factor )"); }
void GEOM_COMP::rotate(float, const LONG_POINT &) {}
void GEOM_COMP::rotate(float) { ABSTRACT("GEOM_COMP::rotate( float angle_in_radians )"); }
void GEOM_COMP::flip(float, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::flip( float flip_angle_in_radians, const LONG_POINT& anchor_point )");
}
void GEOM_COMP::flip(float) { ABSTRACT("GEOM_COMP::flip( float flip_angle_in_radians )"); }
void GEOM_COMP::bilinear(Boolean, float[6]) { ABSTRACT("GEOM_COMP::bilinear( Boolean, float[6] )"); }
void GEOM_COMP::bilinear(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::bilinear( const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const LONG_POINT& )");
}
void GEOM_COMP::perspective(const float[9], const FLOAT_POINT *, const FLOAT_BBOX *)
{
    ABSTRACT("GEOM_COMP::perspective( float[3][3] )");
}
void GEOM_COMP::transform() { ABSTRACT("GEOM_COMP::transform( )"); }
Boolean GEOM_COMP::_hitTestKnots(const FLOAT_POINT &, FLOAT_POINT &, FLOAT_POINT &, FLOAT_POINT &) { return FALSE; }
// On FALSE neither the point nor the index is written, so the index has a meaning only after TRUE.
Boolean GEOM_COMP::isKnotAt(FLOAT_POINT &, int32_t *) { return FALSE; }
void GEOM_COMP::moveKnotTo(const FLOAT_POINT &, BBOX &)
{
    ABSTRACT("GEOM_COMP::moveKnotTo( const FLOAT_POINT&, BBOX& )");
}
// The box is not filled in, so a caller must not repaint from it after the report.
void GEOM_COMP::compKnotMoveDamage(const FLOAT_POINT &, BBOX &)
{
    ABSTRACT("GEOM_COMP::compKnotMoveDamage( const FLOAT_POINT&, BBOX& )");
}
void GEOM_COMP::deleteKnot(const FLOAT_POINT &, BBOX &, const Boolean)
{
    ABSTRACT("GEOM_COMP::deleteKnot( const FLOAT_POINT&, BBOX&, const Boolean )");
}
void GEOM_COMP::addKnotBetween(const FLOAT_POINT &, const FLOAT_POINT &, const FLOAT_POINT &, BBOX &)
{
    ABSTRACT("GEOM_COMP::addKnotBetween( const FLOAT_POINT&, const FLOAT_POINT&, const FLOAT_POINT&, BBOX& )");
}
void GEOM_COMP::addKnotBetween(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, BBOX &)
{
    ABSTRACT("GEOM_COMP::addKnotBetween( const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, BBOX& )");
}
void GEOM_COMP::viewIntersection(const LONG_POINT &, const LONG_POINT &, FLOAT_POINT &, Boolean &is_intersecting)
{
    // Cleared before the report, so a caller that reads only the flag sees no crossing. The
    // crossing point itself is not set.
    is_intersecting = FALSE;
    ABSTRACT("GEOM_COMP::viewIntersection( const LONG_POINT&, const LONG_POINT&, FLOAT_POINT&, Boolean& )");
}
// The zero count agrees with loadKnotList below, which adds nothing to the list it is given.
int32_t GEOM_COMP::viewKnotCount() { return 0; }
void GEOM_COMP::loadKnotList(POINT_LIST *) {}
// The PostScript path of the shape's integer box, a line a call: a moveto
// at (left, top), linetos round the corners, a closepath.  The start's
// flag is 1 when a path follows; the next's is 1 once the path is done.
// Whole numbers print the same in every locale.
void GEOM_COMP::loadPSPathStart(char *buffer, int32_t *more)
{
    CALL_GUARD guard;
    BBOX box;
    viewBBox(box);
    // Emptied first, so that the early return below hands back a valid empty string instead of old
    // text.
    buffer[0] = '\0';
    // The error test comes first because a failed viewBBox may leave the box without meaning.
    if (errorPending() || box.isEmpty()) {
        *more = 0;
        // State 0 makes later loadPSPathNext calls answer "done" with an empty line, even if an
        // earlier path was left half read.
        psPathState = 0;
        return;
    }
    // The casts match %d whatever the field type is. With 32-bit values the longest line takes 31
    // characters and the closing zero, so the buffer needs at least 32 bytes.
    std::sprintf(buffer, "%d %d moveto\n", int(box.left), int(box.top));
    *more = 1;
    psPathState = 1;
}

// For a box with left 10, top 20, right 110 and bottom 70, Start prints "10 20 moveto"; the calls
// here then print "110 20 lineto", "110 70 lineto", "10 70 lineto" and "closepath". The flag is 0
// with the three linetos and 1 with the closepath, so the caller must still use the text that
// arrives with a 1.
void GEOM_COMP::loadPSPathNext(char *buffer, int32_t *more)
{
    CALL_GUARD guard;
    buffer[0] = '\0';
    BBOX box;
    // Only the three lineto states need the box. It is read afresh on each call, not kept from
    // Start, so the shape must not change until the path is finished or its corners will not fit
    // together.
    if (psPathState >= 1 && psPathState <= 3) viewBBox(box);
    switch (psPathState) {
    case 0:  // no path was started: done, and it stays so
        *more = 1;
        // Returns past the increment below. Otherwise the next call would be in state 1 and print
        // a lineto with no moveto before it.
        return;
    case 1:
        std::sprintf(buffer, "%d %d lineto\n", int(box.right), int(box.top));
        *more = 0;
        break;
    case 2:
        std::sprintf(buffer, "%d %d lineto\n", int(box.right), int(box.bottom));
        *more = 0;
        break;
    case 3:
        std::sprintf(buffer, "%d %d lineto\n", int(box.left), int(box.bottom));
        *more = 0;
        break;
    case 4:
        // The closepath draws the fourth side, from (left, bottom) back to the moveto point, which
        // is why there are only three linetos.
        std::strcpy(buffer, "closepath\n");
        *more = 1;
        break;
    // Calls after the closepath give an empty line and repeat that the path is done.
    default:
        *more = 1;
        break;
    }
    ++psPathState;
}
// With a count of 0, a caller that walks the lists by this count does not reach the report in
// viewOpacityListAt.
int32_t GEOM_COMP::viewNumOpacityLists() { return 0; }
void GEOM_COMP::viewOpacityListAt(Ordinal, int16_t **)
{
    ABSTRACT("GEOM_COMP::viewOpacityListAt( Ordinal ord, short **pressure_ptr_ptr )");
}
Boolean GEOM_COMP::_freehandFlag107() { return FALSE; }
Boolean GEOM_COMP::viewCurveFlag() { return FALSE; }
// The Bezier operations are refused apart from their plain namesakes: a kind that supplies moveBy
// or scale has not thereby supplied these.
void GEOM_COMP::moveBezierCurveBy(const FLOAT_POINT &) { ABSTRACT("GEOM_COMP::moveBezierCurveBy( const FLOAT_POINT& )"); }
void GEOM_COMP::moveBezierCurveBy(int32_t, int32_t)
{
    ABSTRACT("GEOM_COMP::moveBezierCurveBy( long x_delta, long y_delta )");
}
void GEOM_COMP::scaleBezierCurve(float, float) { ABSTRACT("GEOM_COMP::scaleBezierCurve( float, float )"); }
void GEOM_COMP::scaleBezierCurve(float, float, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::scaleBezierCurve( float, float, const LONG_POINT& )");
}
void GEOM_COMP::shearBezierCurve(float, float) { ABSTRACT("GEOM_COMP::shearBezierCurve( float, float )"); }
void GEOM_COMP::shearBezierCurve(float, float, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::shearBezierCurve( float, float, const LONG_POINT& )");
}
void GEOM_COMP::rotateBezierCurve(float) { ABSTRACT("GEOM_COMP::rotateBezierCurve( float )"); }
void GEOM_COMP::rotateBezierCurve(float, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::rotateBezierCurve( float, const LONG_POINT& )");
}
void GEOM_COMP::flipBezierCurve(float) { ABSTRACT("GEOM_COMP::flipBezierCurve( float )"); }
void GEOM_COMP::flipBezierCurve(float, const LONG_POINT &)
{
    ABSTRACT("GEOM_COMP::flipBezierCurve( float, const LONG_POINT& )");
}
void GEOM_COMP::subtract(GEOM_INTERP *, GEOM_COMP *, BBOX &)
{
    ABSTRACT("GEOM_COMP::subtract( GEOM_INTERP *, GEOM_COMP *, BBOX& )");
}
// FALSE means no transform is given; neither file is looked at.
Boolean GEOM_COMP::viewRecordedTransform(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float) { return FALSE; }
void GEOM_COMP::loadLoopList(SHAPE_LOOPS *) {}
void GEOM_COMP::setGCIdx(int16_t, int16_t) {}
void GEOM_COMP::loadPointPath(POINT_ARRAY *, OPACITY_ARRAY *, Boolean *)
{
    ABSTRACT("GEOM_COMP::loadPointPath( POINT_ARRAY *, OPACITY_ARRAY *, Boolean * )");
}
void GEOM_COMP::loadPointPath(POINT_ARRAY *, Boolean *)
{
    ABSTRACT("GEOM_COMP::loadPointPath( POINT_ARRAY *, Boolean * )");
}
// The answer is not written, so the caller must check for an error before reading it.
void GEOM_COMP::_isSame(GEOM_COMP *, Boolean *) { ABSTRACT("GEOM_COMP::_isSame( GEOM_COMP *, Boolean * )"); }
// _composeTransformChange calls this for each projective record in the two tails and gives up if
// an error is pending afterwards. A kind that records perspective transforms therefore needs its
// own body, or the composition stops with its result only partly built.
void GEOM_COMP::_calPerspectiveBBox(const float[9], FLOAT_BBOX &)
{
    ABSTRACT("GEOM_COMP::_calPerspectiveBBox( const float[3][3], FLOAT_BBOX& )");
}
