/*
 * Carries out the presses and the command that choose where clone, reveal and pattern work takes
 * its pixels. The operations keep almost nothing themselves: what they define is written to the
 * current SESSION, and later calls read it back from there, so each entry point looks the session
 * up first. A clone press moves the session's one cross-hair from picture to picture, a reveal
 * needs a source press before a Shift press can give it a target, and the pattern is copied into a
 * scratch store that the session then receives. Failures are left pending rather than returned,
 * which is why steps test errorPending() before they go on.
 */
#include "editor/source_defining_ops.h"

#include <cmath>
#include <vector>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "geometry/cross_hair.h"
#include "geometry/shape_events.h"
#include "picture/libraries/picture_cache.h"
#include "picture/libraries/typed_lists.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

namespace {

const char W_CLONE_SRC_DOWN[] = "DEFINE_CLONE_SRC_OP::handleEvent( DOWN_EVENT&, BRED *, Boolean * )";
const char W_REVEAL_SRC_DOWN[] = "DEFINE_REVEAL_SRC_TGT_OP::handleEvent( DOWN_EVENT&, BRED *, Boolean * )";
const char W_PATTERN_PERFORM[] = "DEFINE_PATTERN_OP::performOn( BRED * )";

ImplConstr sourceOpArgs() { return newPersArgs(0, BRED_OP_BODY_END, 8); }

// The event's point in whole pixels, truncated toward zero.
LONG_POINT sourceEventPoint(const V787_EVENT &event)
{
    return LONG_POINT(truncatedCoordinate(event.viewPosition().x), truncatedCoordinate(event.viewPosition().y));
}

// Shows the message and leaves the silent abort pending.
void refuseWithMessage(SESSION *session, int32_t message, const char *where)
{
    session->showMessage(message, -1, 0);
    reportError(ERR_SILENT_ABORT, "", where);
}

// Does nothing when the session has no mark, or the picture is null or has no rubber-band layer,
// so callers pass on whatever picture the clone record holds. Showing and removing must use the
// same ordinal.
void showCrossHair(SESSION *session, PICTURE *picture, Boolean show)
{
    CROSS_HAIR *mark = session->viewCrossHair();
    RBAND_REND_LAYER *layer = picture != nullptr ? picture->viewRbandLayer() : nullptr;
    if (mark == nullptr || layer == nullptr)
        return;
    if (show)
        layer->addShape(mark, SOURCE_MARK_ORDINAL, FALSE);
    else
        layer->removeShape(mark, SOURCE_MARK_ORDINAL);
}

PICTURE *cloneSourcePicture(SESSION *session)
{
    PICTURE *picture = nullptr;
    session->viewCloneSource(nullptr, &picture, nullptr);
    return picture;
}

void releaseRevealOverlay(PICTURE *target)
{
    if (target == nullptr || target->viewRevealLayer() == nullptr)
        return;
    target->viewRevealLayer()->releaseOverlayPicture();
}

// Looks the picture up by address alone and never reads through it, so a pointer remembered from
// an earlier press can be asked about. A missing cache or list counts as not held.
Boolean pictureCacheHolds(SESSION *session, PICTURE *picture)
{
    if (picture == nullptr)
        return FALSE;
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    PICTURE_CACHE_LIST *list = nullptr;
    if (cache != nullptr)
        cache->viewList(&list);
    if (list == nullptr)
        return FALSE;
    LL_Member member = nullptr;
    Boolean more = FALSE;
    for (list->viewFirst(&member, &more); more; list->viewNext(&member, &more))
        if (static_cast<PICTURE *>(member) == picture)
            return TRUE;
    return FALSE;
}

// The offline factor of a picture that is an offline copy, else 0.
int32_t offlineFactorOf(PICTURE *picture)
{
    if (!picture->isOfflineCopy())
        return 0;
    // Zeroed first, and a failed read gives 0 as well. The caller divides only by factors above 1,
    // so 0 and 1 both mean that the point stays as clicked.
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
    picture->readHeaderBlock(block);
    return errorPending() ? 0 : block[PICTURE_BLOCK_FACTOR];
}

} // namespace

DEFINE_CLONE_SRC_OP::DEFINE_CLONE_SRC_OP() : BRED_OP(sourceOpArgs()) {}

void DEFINE_CLONE_SRC_OP::refreshPictureAlpha()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    if (session != nullptr && session->isCloneDefined())
        showCrossHair(session, cloneSourcePicture(session), TRUE);
    // The base class gets its turn only if showing the mark left no error pending.
    if (!errorPending())
        BRED_OP::refreshPictureAlpha();
}

void DEFINE_CLONE_SRC_OP::noteToolLeft()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    if (session != nullptr && session->isCloneDefined())
        showCrossHair(session, cloneSourcePicture(session), FALSE);
}

void DEFINE_CLONE_SRC_OP::noteBredClosing(BRED *editor)
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    if (session == nullptr || !session->isCloneDefined() || editor == nullptr)
        return;
    void *sourceEditor = nullptr;
    PICTURE *picture = nullptr;
    session->viewCloneSource(nullptr, &picture, &sourceEditor);
    // The match is on the editor that took the source press, not on its picture: another editor
    // closing leaves the definition and its cross-hair alone.
    if (sourceEditor != editor)
        return;
    showCrossHair(session, picture, FALSE);
    session->setCloneDefined(FALSE);
}

void DEFINE_CLONE_SRC_OP::handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    PICTURE *picture = editor != nullptr ? editor->viewPicture() : nullptr;
    if (session == nullptr || picture == nullptr) {
        reportInvalidInvocation(W_CLONE_SRC_DOWN);
        return;
    }
    const LONG_POINT point = sourceEventPoint(event);
    PIX_STORE *store = nullptr;
    picture->viewRenderPixStore(&store);
    if (errorPending())
        return;
    BBOX box;
    if (store != nullptr)
        store->viewBBox(box);
    // Both edges count as inside. A press outside changes no definition, yet it still reaches the
    // broadcast below and completes the operation.
    const bool inside = point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom;
    if (inside) {
        // The mark comes off the picture of the old record, so this has to happen before
        // setCloneSource overwrites that record. It also means the shared mark is out of the old
        // layer before centreAt moves it.
        if (session->isCloneDefined())
            showCrossHair(session, cloneSourcePicture(session), FALSE);
        if (errorPending())
            return;
        if (picture->isInFastMode()) {
            refuseWithMessage(session, MSG_CLONE_FAST_MODE, W_CLONE_SRC_DOWN);
            return;
        }
        if (CROSS_HAIR *mark = session->viewCrossHair())
            mark->centreAt(point);
        showCrossHair(session, picture, TRUE);
        if (errorPending())
            return;
        session->setCloneDefined(TRUE);
        session->setCloneSource(point, picture, editor);
    }
    session->broadcastChange(CHANGE_OPERATIONS);
    *is_op_completed_ptr = TRUE;
}

DEFINE_REVEAL_SRC_TGT_OP::DEFINE_REVEAL_SRC_TGT_OP() : BRED_OP(sourceOpArgs()) {}

void DEFINE_REVEAL_SRC_TGT_OP::noteBredClosing(BRED *editor)
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    if (session == nullptr || !session->isRevealDefined() || editor == nullptr)
        return;
    // Here the match is on the picture, unlike the clone operation's match on the editor. Reveal
    // stays defined, so a later Shift press can set a target again without a new source press.
    PICTURE *target = session->viewRevealSourceTarget().targetPicture;
    if (target != nullptr && editor->viewPicture() == target)
        releaseRevealOverlay(target);
}

void DEFINE_REVEAL_SRC_TGT_OP::handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    if (SESSION::current() == nullptr || editor == nullptr || editor->viewPicture() == nullptr) {
        reportInvalidInvocation(W_REVEAL_SRC_DOWN);
        return;
    }
    const LONG_POINT point = sourceEventPoint(event);
    if (event.isShift())
        defineTarget(point, editor);
    else
        defineSource(point, editor);
    // A refused press leaves the silent abort pending, so it is not reported as completed.
    if (!errorPending())
        *is_op_completed_ptr = TRUE;
}

void DEFINE_REVEAL_SRC_TGT_OP::defineSource(const LONG_POINT &point, BRED *editor)
{
    SESSION *session = SESSION::current();
    PICTURE *picture = editor->viewPicture();
    // The old definition is undone before the new picture is examined: the overlay is released,
    // the target cleared and the flag dropped. A press refused further down therefore leaves
    // reveal undefined instead of falling back to the old source.
    if (session->isRevealDefined()) {
        REVEAL_RECORD record = session->viewRevealSourceTarget();
        if (record.targetPicture != nullptr) {
            releaseRevealOverlay(record.targetPicture);
            record.targetPicture = nullptr;
            session->setRevealSourceTarget(record);
        }
        session->setRevealDefined(FALSE);
        if (errorPending())
            return;
    }
    if (picture->isOfflineCopy()) {
        refuseWithMessage(session, MSG_REVEAL_OFFLINE_SOURCE, W_REVEAL_SRC_DOWN);
        return;
    }
    if (picture->isInFastMode()) {
        refuseWithMessage(session, MSG_REVEAL_FAST_MODE, W_REVEAL_SRC_DOWN);
        return;
    }
    REVEAL_RECORD record = session->viewRevealSourceTarget();
    record.sourcePoint = point;
    record.sourcePicture = picture;
    record.targetPicture = nullptr;
    session->setRevealDefined(TRUE);
    // Kept apart from the record's sourcePoint, which defineTarget may overwrite with a divided
    // point. This one stays in the source's full-size pixels.
    session->setRevealClickPoint(point);
    session->setRevealSourceEditor(editor);
    session->setRevealSourceTarget(record);
    session->broadcastChange(CHANGE_OPERATIONS);
}

void DEFINE_REVEAL_SRC_TGT_OP::defineTarget(const LONG_POINT &point, BRED *editor)
{
    SESSION *session = SESSION::current();
    PICTURE *target = editor->viewPicture();
    if (!session->isRevealDefined()) {
        refuseWithMessage(session, MSG_SOURCE_NOT_SET, W_REVEAL_SRC_DOWN);
        return;
    }
    REVEAL_RECORD record = session->viewRevealSourceTarget();
    // The source picture may have left the cache since it was clicked. The definition is then
    // dropped, and the user gets the same message as when no source was ever set.
    if (!pictureCacheHolds(session, record.sourcePicture)) {
        session->setRevealDefined(FALSE);
        refuseWithMessage(session, MSG_SOURCE_NOT_SET, W_REVEAL_SRC_DOWN);
        return;
    }
    // The previous target lets go of its overlay before a new one is set, so moving to another
    // picture does not leave the source showing in both. The first target press has no previous
    // target, and the null is accepted.
    releaseRevealOverlay(record.targetPicture);
    // The source point is always taken from the point clicked on the
    // source, so a second target click on an offline copy does not divide
    // an already divided point.
    LONG_POINT source = session->viewRevealClickPoint();
    const int32_t factor = errorPending() ? 0 : offlineFactorOf(target);
    if (!errorPending() && factor > 1) {
        PIX_STORE *reduced = nullptr;
        record.sourcePicture->makeReducedCopy(factor, &reduced);
        source.x /= factor;
        source.y /= factor;
    }
    if (!errorPending()) {
        record.sourcePoint = source;
        // The offset puts the source point under the clicked target point. With a source click at
        // (101, 57) and a factor of 4, the integer division gives (25, 14); a target click at (60,
        // 40) then gives the offset (35, 26).
        record.targetPoint = LONG_POINT(point.x - source.x, point.y - source.y);
        if (target->viewRevealLayer() != nullptr)
            target->viewRevealLayer()->setOverlayPicture(record.sourcePicture, record.targetPoint);
    }
    // The local record reaches the session only after the overlay has been set without error, so a
    // failure above leaves the session's record as it was.
    if (!errorPending()) {
        record.targetPicture = target;
        session->setRevealSourceTarget(record);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        session->resetCursors();
        return;
    }
    session->resetCursors();
    if (!errorPending())
        session->broadcastChange(CHANGE_OPERATIONS);
}

void patternStoreSize(float top, float left, float right, float bottom, uint32_t *width, uint32_t *height)
{
    // Only reversed edges make the box empty, and then both sizes are 0. Left 2.5 and right 10.25
    // give 7.75, so a width of 8; top and bottom both at 4 give height 0 but keep that width.
    const bool empty = bottom < top || right < left;
    *width = empty ? 0u : uint32_t(std::ceil(double(right) - double(left)));
    *height = empty ? 0u : uint32_t(std::ceil(double(bottom) - double(top)));
}

DEFINE_PATTERN_OP::DEFINE_PATTERN_OP() : BRED_OP(sourceOpArgs()) {}

void DEFINE_PATTERN_OP::performOn(BRED *editor)
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    PICTURE *picture = editor != nullptr ? editor->viewPicture() : nullptr;
    if (session == nullptr || picture == nullptr) {
        reportInvalidInvocation(W_PATTERN_PERFORM);
        return;
    }
    // Set afresh on each run so that an earlier cancel does not carry over. Selection mode 0 and a
    // declined question clear it again.
    defining = TRUE;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending() || selection == nullptr)
        return;
    REGION *region = nullptr;
    switch (selection->viewMode()) {
    case 0:
        session->showMessage(MSG_PATTERN_NO_LENS, -1, 0);
        defining = FALSE;
        return;
    case 1:
        region = selection->viewRegion();
        break;
    case 2: {
        // With several lenses selected only the first in the list supplies the area. An empty list
        // leaves the region null, and the run ends below without a message.
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        if (!lenses.empty())
            region = lenses.front()->viewRegion();
        break;
    }
    default:
        return;
    }
    if (errorPending() || region == nullptr)
        return;
    GEOM_COMP *outline = region->viewShape();
    // A region without an outline is asked about too. If the user agrees, the pattern is taken
    // from the region's bounding box, whatever the shape.
    if (outline == nullptr || !outline->isAxisAlignedBox()) {
        if (!session->askMessage(MSG_PATTERN_NOT_RECTANGLE))
            defining = FALSE;
    }
    if (!defining || errorPending())
        return;
    FLOAT_BBOX area;
    region->viewBBox(area);
    uint32_t width = 0, height = 0;
    patternStoreSize(area.top, area.left, area.right, area.bottom, &width, &height);
    PIX_STORE *source = nullptr;
    picture->viewRenderPixStore(&source);
    SCRATCH_MANAGER *manager = errorPending() ? nullptr : SCRATCH_MANAGER::ofSession(W_PATTERN_PERFORM);
    if (manager == nullptr || source == nullptr) {
        // An error already pending is left to speak for itself; the invalid invocation is reported
        // only when nothing else explains the missing store or manager.
        if (!errorPending())
            reportInvalidInvocation(W_PATTERN_PERFORM);
        return;
    }
    Otype type = 0;
    source->viewPixelType(&type);
    PIX_STORE *pattern = nullptr;
    manager->viewSimpleStore(&pattern);
    if (errorPending())
        return;
    pattern->createDefault(width, height, type, 0, 0);
    if (!errorPending()) {
        const BBOX box(truncatedCoordinate(area.top), truncatedCoordinate(area.left), truncatedCoordinate(area.right),
                       truncatedCoordinate(area.bottom));
        LONG_POINT at(box.left, box.top);
        pattern->copyFrom(source, box, at, 1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    }
    // Until setCurrentPattern is called the scratch store is this method's to give back, so a
    // failed creation or copy releases it here and the session keeps its previous pattern.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        SCRATCH_MANAGER::releaseTmpStore(manager, &pattern);
        session->resetCursors();
        return;
    }
    session->setCurrentPattern(pattern);
    session->resetCursors();
}
