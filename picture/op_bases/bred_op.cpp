/*
 * Gives editing operations their shared behaviour: a stored operation word, a display name, region
 * alpha refreshes, and fallbacks for what a subclass has to supply. Convenience forms funnel into
 * a few virtual methods: transformAt, scaleUniform and scaleAt go through scale, and the overloads
 * with a float anchor truncate it and call the integer ones, so a subclass that overrides the
 * integer forms serves both. Fallbacks with no sensible answer report an invalid invocation
 * through the error slots, so callers check for a pending error. Session services come from the
 * installed BRED_OP_HOST; without one the refreshes do nothing and the name is empty.
 */
#include "picture/op_bases/bred_op.h"

#include <cmath>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"

int32_t truncatedCoordinate(float value)
{
    // NaN has to go first: it fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    // 2147483520 is the largest float below 2^31, so this float and everything above it answer
    // INT32_MAX.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // Only values that fit arrive here, and the cast drops the fraction: 3.7 gives 3 and -3.7
    // gives -3.
    return int32_t(value);
}

namespace {

LONG_POINT truncatedPoint(const FLOAT_POINT &point)
{
    LONG_POINT result(truncatedCoordinate(point.x), truncatedCoordinate(point.y));
    // The constructor above takes only the coordinates, so the tag has to be carried over
    // separately.
    result.tag = point.tag;
    return result;
}

// Refreshes the region alpha of a picture and resets the cursors, also when
// the refresh fails (the error then stays pending).
void refreshAlphaOf(PICTURE *picture)
{
    // Without a host or a picture the cursors are left alone too.
    BRED_OP_HOST *host = BRED_OP_HOST::current();
    if (host == nullptr || picture == nullptr)
        return;
    host->updateRegionAlpha(picture);
    // The cursor reset gets a NESTED_LEVEL of its own here, to keep it apart from the error that
    // the caller still has to see.
    if (errorPending()) {
        NESTED_LEVEL cursors;
        host->resetAllCursors();
        return;
    }
    host->resetAllCursors();
}

} // namespace

BRED_OP::BRED_OP(const ImplConstr &args) : INT_OBJECT(args)
{
    CALL_GUARD guard;
    // The code below writes straight into the body, so an earlier error or a missing body ends the
    // construction here.
    if (errorPending() || body == nullptr)
        return;
    // No file means a new operation, whose word must start at zero; one read from a file is
    // brought up to this level's layout instead.
    if (file == nullptr)
        putU32(body, BRED_OP_WORD_OFFSET, 0);
    else
        upgradeLevel(BRED_OP_LEVEL_TYPE, BRED_OP_BODY_END, BRED_OP_REF_END);
    // A stored length of 40 passes, as 40 + 4 reaches the body end of 44; 39 gives 43, and the
    // object is reported and marked broken.
    if (storedBodyLength + 4 < BRED_OP_BODY_END) {
        reportError(ERR_DAMAGED_OBJECT, "An operation is too small for its kind", "BRED_OP::BRED_OP( )");
        markBroken();
    }
}

BRED_OP::~BRED_OP() = default;

// Reads the body directly at its fixed offset, so the object must have a body; setOpWord has the
// same precondition.
uint32_t BRED_OP::viewOpWord() const { return getU32(body, BRED_OP_WORD_OFFSET); }

void BRED_OP::setOpWord(uint32_t word) { putU32(body, BRED_OP_WORD_OFFSET, word); }

const char *BRED_OP_HOST::viewOpNameOf(BRED_OP *op) { return viewOpName(op->viewType()); }

// Never answers null: a missing host or a host without a name for this operation gives an empty
// string.
const char *BRED_OP::viewName()
{
    BRED_OP_HOST *host = BRED_OP_HOST::current();
    const char *name = host != nullptr ? host->viewOpNameOf(this) : nullptr;
    return name != nullptr ? name : "";
}

// Works on the host's current picture, whereas noteCurrentPicture takes the picture from its
// caller. Both do nothing unless recordsOnCompletion answers true, which the base does not.
void BRED_OP::refreshPictureAlpha()
{
    if (!recordsOnCompletion())
        return;
    BRED_OP_HOST *host = BRED_OP_HOST::current();
    refreshedPicture = host != nullptr ? host->viewCurrentPicture() : nullptr;
    refreshAlphaOf(refreshedPicture);
    // Cleared even when the refresh failed, so no pointer to a picture outlives the call.
    refreshedPicture = nullptr;
}

void BRED_OP::noteCurrentPicture(PICTURE *picture)
{
    if (recordsOnCompletion())
        refreshAlphaOf(picture);
}

void BRED_OP::performOn(BRED *) { reportInvalidInvocation("BRED_OP::performOn( BRED * )"); }

void BRED_OP::replayOn(PICTURE *) { reportInvalidInvocation("BRED_OP::replayOn( PICTURE * )"); }

// Scales first and moves afterwards, so the offset is not itself scaled. The offset loses its
// fraction: (2.9, -2.9) moves by (2, -2).
void BRED_OP::transformAt(float x_factor, float y_factor, const FLOAT_POINT &anchor, const FLOAT_POINT &offset)
{
    CALL_GUARD guard;
    scale(x_factor, y_factor, anchor);
    // A failed scale must not be followed by the move, which would shift an operation that was not
    // scaled properly.
    if (errorPending())
        return;
    moveBy(truncatedCoordinate(offset.x), truncatedCoordinate(offset.y));
}

// Scales this operation in place, ignoring the picture and the raster manager. The null
// replacement, written even when scale reports an error, tells the caller that no other operation
// takes its place.
void BRED_OP::scaleUniform(PICTURE *, OP_RASTER_MGR *, float x_factor, float y_factor, const LONG_POINT &anchor,
                           BRED_OP **replacement_ptr)
{
    scale(x_factor, y_factor, anchor);
    if (replacement_ptr != nullptr)
        *replacement_ptr = nullptr;
}

// Same in-place default as scaleUniform; the box is ignored as well.
void BRED_OP::scaleAt(PICTURE *, OP_RASTER_MGR *, const BBOX &, float x_factor, float y_factor,
                      const LONG_POINT &anchor, BRED_OP **replacement_ptr)
{
    scale(x_factor, y_factor, anchor);
    if (replacement_ptr != nullptr)
        *replacement_ptr = nullptr;
}

// The outputs are filled before the error is reported, so a caller that reads them anyway finds an
// empty box and zero margins. Each margin pointer may be null.
void BRED_OP::viewRenderedBBox(BBOX &box, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr, int32_t *spare_ptr)
{
    box.makeEmpty();
    if (extra_margin_ptr != nullptr)
        *extra_margin_ptr = 0;
    if (brush_margin_ptr != nullptr)
        *brush_margin_ptr = 0;
    if (spare_ptr != nullptr)
        *spare_ptr = 0;
    reportInvalidInvocation("BRED_OP::viewRenderedBBox( BBOX &, short *, long *, long * )");
}

void BRED_OP::moveBy(int32_t, int32_t) { reportInvalidInvocation("BRED_OP::moveBy( long, long )"); }

void BRED_OP::moveMaskBy(int32_t, int32_t) { reportInvalidInvocation("BRED_OP::moveMaskBy( long, long )"); }

// Calls the integer overload virtually, so a subclass's version runs. A subclass that declares
// only one overload hides the others from calls made through its own type, though not from calls
// through BRED_OP.
void BRED_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor_point)
{
    scale(x_factor, y_factor, truncatedPoint(anchor_point));
}

void BRED_OP::scale(float, float, const LONG_POINT &)
{
    reportInvalidInvocation("BRED_OP::scale( float, float, const LONG_POINT & )");
}

void BRED_OP::shear(float x_factor, float y_factor, const FLOAT_POINT &anchor_point)
{
    shear(x_factor, y_factor, truncatedPoint(anchor_point));
}

void BRED_OP::shear(float, float, const LONG_POINT &)
{
    reportInvalidInvocation("BRED_OP::shear( float, float, const LONG_POINT & )");
}

// The centre is truncated, not rounded: an anchor of (10.9, -10.9) turns the operation about (10,
// -10).
void BRED_OP::rotate(float rotate_angle, const FLOAT_POINT &anchor_point)
{
    rotate(rotate_angle, truncatedPoint(anchor_point));
}

void BRED_OP::rotate(float, const LONG_POINT &) { reportInvalidInvocation("BRED_OP::rotate( float, const LONG_POINT & )"); }

void BRED_OP::flip(float flip_angle, const FLOAT_POINT &anchor_point) { flip(flip_angle, truncatedPoint(anchor_point)); }

void BRED_OP::flip(float, const LONG_POINT &) { reportInvalidInvocation("BRED_OP::flip( float, const LONG_POINT & )"); }

void BRED_OP::bilinear(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &)
{
    reportInvalidInvocation("BRED_OP::bilinear( LONG_POINT, LONG_POINT, LONG_POINT, LONG_POINT )");
}

void BRED_OP::perspective(const float[3][3]) { reportInvalidInvocation("BRED_OP::perspective( const float[3][3] )"); }

void BRED_OP::perspective(float, float, float)
{
    reportInvalidInvocation("BRED_OP::perspective( const float, const float, const float )");
}

void BRED_OP::perspective(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &)
{
    reportInvalidInvocation("BRED_OP::perspective( LONG_POINT, LONG_POINT, LONG_POINT, LONG_POINT )");
}

// These defaults ignore the event and answer that the operation goes on. They write through the
// pointer unchecked, so it must not be null.
void BRED_OP::handleEvent(KIND9_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }
void BRED_OP::handleEvent(MOTION_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }
void BRED_OP::handleEvent(TY_KEY_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }
void BRED_OP::handleEvent(MULTI_CLICK_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }
void BRED_OP::handleEvent(CURSOR_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }
void BRED_OP::handleEvent(DRAG_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }
void BRED_OP::handleEvent(EXIT_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }
void BRED_OP::handleEvent(UP_EVENT &, Boolean *is_op_completed_ptr) { *is_op_completed_ptr = FALSE; }

// The editor ends an operation that cannot handle a press at once.
void BRED_OP::handleEvent(DOWN_EVENT &, BRED *, Boolean *is_op_completed_ptr)
{
    *is_op_completed_ptr = TRUE;
    // Reported after the flag is set, so the caller learns that the operation is over as well as
    // that it failed.
    reportInvalidInvocation("BRED_OP::handleEvent( DOWN_EVENT &, BRED *, Boolean * )");
}

// Writes neither output, so the caller's copy pointer keeps the value it had before the call.
void BRED_OP::duplicate(OP_RASTER_MGR *, BRED_OP **, Boolean *)
{
    reportInvalidInvocation("BRED_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )");
}

// Answers null and also raises an error; usesAttenuator can be asked first without raising one.
ATTENUATOR *BRED_OP::attenuatorPtr()
{
    reportInvalidInvocation("BRED_OP::attenuatorPtr( )");
    return nullptr;
}

void BRED_OP::setAttenuator(ATTENUATOR *) { reportInvalidInvocation("BRED_OP::setAttenuator( ATTENUATOR * )"); }

// The 0 only satisfies the return type; the pending error is the real answer.
Otype BRED_OP::SCPixelType()
{
    reportInvalidInvocation("BRED_OP::SCPixelType( )");
    return 0;
}

void BRED_OP::setSCPixelType(Otype) { reportInvalidInvocation("BRED_OP::setSCPixelType( Otype )"); }

// The brush, opacity and spacing queries leave their outputs untouched here, so the values mean
// nothing once the error is pending.
void BRED_OP::viewDefaultBrush(int16_t *, int16_t *, int16_t *)
{
    reportInvalidInvocation("BRED_OP::viewDefaultBrush( short *, short *, short * )");
}

void BRED_OP::viewUserBrush(int16_t *, int16_t *, int16_t *)
{
    reportInvalidInvocation("BRED_OP::viewUserBrush( short *, short *, short * )");
}

void BRED_OP::setUserBrush(int16_t, int16_t, int16_t)
{
    reportInvalidInvocation("BRED_OP::setUserBrush( short, short, short )");
}

void BRED_OP::viewDefaultOpacity(float *) { reportInvalidInvocation("BRED_OP::viewDefaultOpacity( float * )"); }
void BRED_OP::viewUserOpacity(float *) { reportInvalidInvocation("BRED_OP::viewUserOpacity( float * )"); }
void BRED_OP::setUserOpacity(float) { reportInvalidInvocation("BRED_OP::setUserOpacity( float )"); }
void BRED_OP::viewDefaultSpacing(int32_t *) { reportInvalidInvocation("BRED_OP::viewDefaultSpacing( long * )"); }
void BRED_OP::viewUserSpacing(int32_t *) { reportInvalidInvocation("BRED_OP::viewUserSpacing( long * )"); }
void BRED_OP::setUserSpacing(int32_t) { reportInvalidInvocation("BRED_OP::setUserSpacing( long )"); }

// The qualified name bypasses virtual dispatch, which would call the override again without end.
// Nothing is added here for the operation word.
void BRED_OP::_copyTo(BRED_OP *other) { INT_OBJECT::_copyTo(other); }
