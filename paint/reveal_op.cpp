/*
 * Paints by carrying pixels from a source picture into a target picture at a fixed offset, both
 * chosen beforehand in the session. A DOWN event checks that choice and copies it into one static
 * stroke state, which the offset, limit box and source store methods then read. _acqData refreshes
 * that state and takes the session's foreground colour, and _releaseData drops its pictures again.
 * The flags, the sampling frequency and the limit saved by _copyTo live in the body bytes instead,
 * so they belong to each operation.
 */
#include "paint/reveal_op.h"

#include <algorithm>
#include <new>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_interp.h"
#include "geometry/shape_events.h"
#include "paint/duplicate_op.h"
#include "paint/fill_interp.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

using namespace reveal_op_offsets;

namespace {

const char W_REVEAL_LOAD[] = "REVEAL_OP::REVEAL_OP( )";
const char W_REVEAL_DOWN[] = "REVEAL_OP::handleEvent( DOWN_EVENT& , BRED *, Boolean * )";
const char W_REVEAL_DUPLICATE[] = "REVEAL_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_REVEAL_SRC_STORE[] = "REVEAL_OP::getSrcPixStore( PIX_STORE ** )";
const char W_REVEAL_LIMIT[] = "REVEAL_OP::getLimitBBox( const LONG_POINT&, BBOX& )";

PERS_TYPE_REGISTRAR revealOpRegistrar(REVEAL_OP_TYPE, buildPersObject<REVEAL_OP>);

constexpr int16_t REVEAL_BRUSH_COLUMN = 6;
constexpr int16_t REVEAL_BRUSH_ROW = 4;
constexpr int32_t REVEAL_NEW_FREQUENCY = 100;

// The session's reveal as the strokes read it.
struct REVEAL_STROKE_STATE {
    LONG_POINT sourcePoint;
    // Added to a source coordinate to give the target coordinate; it is filled from the record's
    // targetPoint.
    LONG_POINT targetOffset;
    PICTURE *sourcePicture = nullptr;
    PICTURE *targetPicture = nullptr;
};

// One state serves all reveal operations, so it describes whichever stroke read the session last.
// The picture pointers are borrowed: nothing here deletes them.
REVEAL_STROKE_STATE &revealState()
{
    static REVEAL_STROKE_STATE state;
    return state;
}

// Does no checking of its own; callers first make sure that the session is there and its reveal is
// defined.
void readRevealState(SESSION *session)
{
    const REVEAL_RECORD &record = session->viewRevealSourceTarget();
    REVEAL_STROKE_STATE &state = revealState();
    state.sourcePoint = record.sourcePoint;
    state.targetOffset = record.targetPoint;
    state.sourcePicture = record.sourcePicture;
    state.targetPicture = record.targetPicture;
}

// The message needs a session, but the abort is reported without one too, so a refusal never
// passes silently to the caller.
void refuseReveal(int32_t message, const char *where)
{
    if (SESSION *session = SESSION::current()) session->showMessage(message, -1, 0);
    reportError(ERR_SILENT_ABORT, "", where);
}

// A null picture, a missing store or a pending error gives a default box, which revealLimitBox
// treats as empty.
BBOX workingBoxOf(PICTURE *picture)
{
    PIX_STORE *store = nullptr;
    if (picture != nullptr) picture->viewRenderPixStore(&store);
    BBOX box;
    if (store != nullptr && !errorPending()) store->viewBBox(box);
    return box;
}

// Sums are made in 64 bits and pinned here, so an edge at INT32_MAX moved by 10 stays at INT32_MAX
// instead of wrapping round to a negative one.
int32_t revealClamped(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A saved box of all zeros was never saved: it counts as empty.
BBOX savedBoxOf(const unsigned char *body)
{
    const BBOX box = storedBoxAt(body, RV_SAVED_LIMIT_BOX);
    return box == BBOX(0, 0, 0, 0) ? BBOX() : box;
}

} // namespace

// Moves the source box by d and intersects it with the target. With a source from 0 to 100 across,
// a target from 0 to 120 and d.x of 30, left is max(0, 30) = 30 and right is min(130, 120) = 120.
// Boxes that do not meet come out with crossed edges, not as BBOX(): d.x of 200 gives left 200 and
// right 120.
BBOX revealLimitBox(const BBOX &target, const BBOX &source, const LONG_POINT &d)
{
    if (target.isEmpty() || source.isEmpty()) return BBOX();
    return BBOX(revealClamped(std::max<int64_t>(target.top, int64_t(source.top) + d.y)),
                revealClamped(std::max<int64_t>(target.left, int64_t(source.left) + d.x)),
                revealClamped(std::min<int64_t>(int64_t(source.right) + d.x, target.right)),
                revealClamped(std::min<int64_t>(int64_t(source.bottom) + d.y, target.bottom)));
}

REVEAL_OP::REVEAL_OP(const ImplConstr &args) : REVEAL_OP_BASE(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // Read first so that the brush category survives; only column and row are replaced.
    int16_t column = 0, category = 0, row = 0;
    viewDefaultBrush(&column, &category, &row);
    setDefaultBrush(REVEAL_BRUSH_COLUMN, category, REVEAL_BRUSH_ROW);
    setUserBrush(REVEAL_BRUSH_COLUMN, category, REVEAL_BRUSH_ROW);
    // Without a file the operation is new. Zeroing its part of the body turns both flags off and
    // leaves a saved box that reads as empty.
    if (file == nullptr) {
        std::fill(body + RASTER_OP_BODY_END, body + REVEAL_OP_BODY_END, 0);
        putInt32(body, RV_SAMPLE_FREQUENCY, REVEAL_NEW_FREQUENCY);
        return;
    }
    upgradeLevel(REVEAL_OP_TYPE, REVEAL_OP_BODY_END, RASTER_OP_REF_SLOTS);
    if (errorPending()) return;
    const char *problem = nullptr;
    // The length is tested first, so the flag bytes are judged only in a body that is long enough.
    // A stored body may fall up to four bytes short of the full size and still pass.
    if (storedBodyLength + 4 < REVEAL_OP_BODY_END || refCount < RASTER_OP_REF_SLOTS)
        problem = "A reveal operation is too small for its kind";
    else if (body[RV_UNIFORM_COLOR] > 1 || body[RV_SECOND_FLAG] > 1)
        problem = "A reveal operation's flags are neither on nor off";
    if (problem != nullptr) reportError(ERR_DAMAGED_OBJECT, problem, W_REVEAL_LOAD);
}

REVEAL_OP::~REVEAL_OP() = default;

// Worked out from the current interpolator at each call, so the kind follows a change of
// interpolator.
int32_t REVEAL_OP::viewKind()
{
    GEOM_INTERP *interp = viewInterp();
    return interp != nullptr && interp->viewKind() == FILL_INTERP_KIND ? REVEAL_OP_FILL_KIND : REVEAL_OP_KIND;
}

void REVEAL_OP::setUniformColor() { body[RV_UNIFORM_COLOR] = 1; }
void REVEAL_OP::clearUniformColor() { body[RV_UNIFORM_COLOR] = 0; }
void REVEAL_OP::setSecondFlag() { body[RV_SECOND_FLAG] = 1; }
void REVEAL_OP::clearSecondFlag() { body[RV_SECOND_FLAG] = 0; }
void REVEAL_OP::setSampleFrequency(int32_t percent) { putInt32(body, RV_SAMPLE_FREQUENCY, percent); }
int32_t REVEAL_OP::viewSampleFrequency() const { return getInt32(body, RV_SAMPLE_FREQUENCY); }
void REVEAL_OP::viewSavedLimitBBox(BBOX &box) const { box = savedBoxOf(body); }

void REVEAL_OP::handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    if (session == nullptr || !session->isRevealDefined()) {
        *is_op_completed_ptr = TRUE;
        refuseReveal(MSG_SOURCE_NOT_SET, W_REVEAL_DOWN);
        return;
    }
    // Must come before the target test below, which compares the editor's picture with the state
    // just read.
    readRevealState(session);
    PICTURE *shown = editor != nullptr ? editor->viewPicture() : nullptr;
    if (shown == nullptr || shown != revealState().targetPicture) {
        *is_op_completed_ptr = TRUE;
        refuseReveal(MSG_REVEAL_TARGET_NOT_SET, W_REVEAL_DOWN);
        return;
    }
    // The first dab of a uniform-colour stroke samples afresh.
    setPointSampling(isUniformColor(), TRUE);
    RASTER_OP::handleEvent(event, editor, is_op_completed_ptr);
}

void REVEAL_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // Sampling is switched off only after the base has handled the event, so its work there still
    // runs with the stroke's setting.
    RASTER_OP::handleEvent(event, is_op_completed_ptr);
    setPointSampling(FALSE, FALSE);
}

void REVEAL_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<REVEAL_OP>(this, mgr, copy_ptr, is_new_ptr, W_REVEAL_DUPLICATE);
}

Boolean REVEAL_OP::isEquivalent(BRED_OP *other_op)
{
    auto *other = dynamic_cast<REVEAL_OP *>(other_op);
    if (other == nullptr) return FALSE;
    if (other->body[RV_UNIFORM_COLOR] != body[RV_UNIFORM_COLOR] || other->body[RV_SECOND_FLAG] != body[RV_SECOND_FLAG] ||
        other->viewSampleFrequency() != viewSampleFrequency())
        return FALSE;
    // The comparison is one-sided: this operation's present limit against the box _copyTo saved in
    // the other. Two empty boxes match even if their coordinates differ.
    BBOX limit, saved;
    viewLimitBBox(limit);
    other->viewSavedLimitBBox(saved);
    if (!(saved == limit) && !(saved.isEmpty() && limit.isEmpty())) return FALSE;
    return RASTER_OP::isEquivalent(other_op);
}

void REVEAL_OP::_copyTo(BRED_OP *other_op)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<REVEAL_OP *>(other_op);
    if (target == nullptr) {
        reportInvalidInvocation("REVEAL_OP::_copyTo( BRED_OP * )");
        return;
    }
    target->body[RV_UNIFORM_COLOR] = body[RV_UNIFORM_COLOR];
    target->body[RV_SECOND_FLAG] = body[RV_SECOND_FLAG];
    target->setSampleFrequency(viewSampleFrequency());
    // Saves the limit as it stands now, not this operation's own saved box, so that isEquivalent
    // can later tell whether the limit has moved.
    BBOX limit;
    viewLimitBBox(limit);
    putStoredBoxAt(target->body, RV_SAVED_LIMIT_BOX, limit);
    RASTER_OP::_copyTo(other_op);
}

void REVEAL_OP::_perform()
{
    CALL_GUARD guard;
    if (isUniformColor()) {
        setPointSampling(TRUE, FALSE);
        // The frequency is a percentage and the step a fraction: the initial 100 gives 1.0, and 25
        // gives 0.25.
        setPointSampleStep(float(viewSampleFrequency()) * 0.01f);
    } else {
        setPointSampling(FALSE, FALSE);
    }
    RASTER_OP::_perform();
}

void REVEAL_OP::getOffset(const LONG_POINT &, LONG_POINT &offset) { offset = revealState().targetOffset; }

// On a refusal or a pending error the caller's box is left untouched.
void REVEAL_OP::getLimitBBox(const LONG_POINT &, BBOX &box)
{
    CALL_GUARD guard;
    REVEAL_STROKE_STATE &state = revealState();
    if (state.sourcePicture == nullptr) {
        refuseReveal(MSG_SOURCE_NOT_SET, W_REVEAL_LIMIT);
        return;
    }
    const BBOX target = workingBoxOf(strokePicture());
    const BBOX source = errorPending() ? BBOX() : workingBoxOf(state.sourcePicture);
    if (errorPending()) return;
    box = revealLimitBox(target, source, state.targetOffset);
}

void REVEAL_OP::getSrcPixStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    *store = nullptr;
    SESSION *session = SESSION::current();
    // The stroke state is tested as well as the session, because _releaseData clears the pictures
    // while the session's reveal may still be defined.
    if (session == nullptr || !session->isRevealDefined() || revealState().sourcePicture == nullptr) {
        refuseReveal(MSG_SOURCE_NOT_SET, W_REVEAL_SRC_STORE);
        return;
    }
    if (revealState().targetPicture == nullptr || revealState().targetPicture != strokePicture()) {
        refuseReveal(MSG_REVEAL_TARGET_NOT_SET, W_REVEAL_SRC_STORE);
        return;
    }
    // The picture's own pixels, from which its operations are replayed: the
    // working store holds what the operations made of them.
    revealState().sourcePicture->viewCurrPixStore(store);
}

void REVEAL_OP::_acqData()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    // Refills the pictures that _releaseData cleared, without needing a DOWN event. If no reveal
    // is defined, the earlier state stays as it is.
    if (session != nullptr && session->isRevealDefined()) readRevealState(session);
    // The stroke paints with the session's foreground colour.  It becomes
    // the op's colour before the render record is built: the record points
    // at the op's colour, and a colour put in its place afterwards would
    // leave it pointing at the one just deleted.
    if (session != nullptr) {
        COLOR *foreground = nullptr;
        session->viewForegroundColor(&foreground);
        if (!errorPending() && foreground != nullptr) setColor(foreground);
        if (errorPending()) return;
    }
    RASTER_OP::_acqData();
}

void REVEAL_OP::_releaseData()
{
    // The offset is kept; the null pictures are what make getLimitBBox and getSrcPixStore refuse
    // until the session is read again.
    REVEAL_STROKE_STATE &state = revealState();
    state.sourcePicture = nullptr;
    state.targetPicture = nullptr;
    RASTER_OP::_releaseData();
}
