// BRED: performing whole operations and recording them in the picture.
#include <vector>

#include "editor/bred.h"
#include "editor/picture_rotation_merge.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "picture/op_bases/bred_op.h"
#include "picture/objects/box_union.h"
#include "picture/objects/graphic.h"
#include "picture/objects/group.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"

namespace {

// The slot of the session that holds the operation being performed.
constexpr int32_t OP_IN_PROGRESS_SLOT = 12;
constexpr int32_t ERR_BROWSE_ONLY = 6900;
const char MSG_BROWSE_ONLY[] = "Sorry! Cannot edit through a browser.";
constexpr int32_t ERR_SELECTION_MODE = -6900;
const char MSG_SELECTION_MODE[] = "Invalid selection mode.";
// Picture-level operations of this kind that follow each other add up in
// one entry of the picture's operation list.
constexpr int32_t MERGING_KIND = 49;

// Brush strokes paint through an interpreter of this type.
constexpr int32_t BRUSH_INTERPRETER_TYPE = 801;

// What the selection holds decides where _record puts an operation: on the picture, a new lens, an
// existing lens, or several graphics. RTOPS has no case there, so callers clear such a selection
// before recording.
enum SELECTION_MODE { NOTHING = 0, REGION_SELECTED = 1, ONE_LENS = 2, GROUPS = 3, SEVERAL = 4, RTOPS = 5 };

// The view kinds perform without a progress level of their own.
bool performsQuietly(int32_t kind) { return kind == 48 || kind == 73 || kind == 76 || kind == 77; }

// Puts a value back when the scope ends, on every way out.
template <class T>
struct RESTORED {
    T &place;
    T saved;
    // The old value is read into saved before the body overwrites the place. The place must
    // outlive this object, which holds only a reference to it.
    RESTORED(T &where, T value) : place(where), saved(where) { place = value; }
    ~RESTORED() { place = saved; }
};

// Appends a copy of the operation to the graphic and tells the session;
// the copy, or null when recording failed.
BRED_OP *recordCopy(PICTURE *picture, GRAPHIC *graphic, BRED_OP *op)
{
    CALL_GUARD guard;
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    BRED_OP *copy = nullptr;
    graphic->recordOp(op, mgr, &copy);
    SESSION *session = SESSION::current();
    if (!errorPending() && session != nullptr)
        session->notePictureOpsChanged(picture);
    // A copy made before an error turned up is not handed out, so a caller can take a non-null
    // result as a recording that went through.
    return errorPending() ? nullptr : copy;
}

} // namespace

// Only zooming out counts here: level -3 gives 1 - (-3) = 4, while level 0, a positive level or no
// canvas gives 1.
int32_t BRED::viewZoomOutFactor()
{
    const V787_CANVAS *canvas = viewCanvas();
    const int32_t level = canvas != nullptr ? canvas->viewZoomLevel() : 0;
    return level < 0 ? 1 - level : 1;
}

// Positive levels enlarge by level + 1 and negative ones shrink by the same step: level 2 gives
// 3.0, level -3 gives 1/4 = 0.25, and level 0 or no canvas gives 1.0.
float BRED::viewMagnification()
{
    const V787_CANVAS *canvas = viewCanvas();
    const int32_t level = canvas != nullptr ? canvas->viewZoomLevel() : 0;
    return level >= 0 ? float(level + 1) : 1.0f / float(1 - level);
}

// Without a canvas the box is left untouched and FALSE returned, so callers must test the result
// before they use the box.
Boolean BRED::viewVisibleBox(BBOX *box)
{
    const V787_CANVAS *canvas = viewCanvas();
    if (canvas == nullptr)
        return FALSE;
    *box = canvas->viewVisiblePictureBox();
    return TRUE;
}

// Undoes what perform set up, on its failing ways out as well as the normal one. The flag is
// restored before the session is looked at, so it comes back even with no session. A progress
// level is closed only if perform opened one, and the slot gets back the operation that was there
// before.
void BRED::closePerform(Boolean levelled, Boolean outer_in_progress, void *outer_op)
{
    NESTED_LEVEL cleanup;
    SESSION *session = SESSION::current();
    inProgress = outer_in_progress;
    if (session == nullptr)
        return;
    if (levelled)
        session->closeProgress();
    session->setSlot(OP_IN_PROGRESS_SLOT, outer_op);
}

void BRED::perform(BRED_OP *op)
{
    CALL_GUARD guard;
    static const char where[] = "BRED::perform( BRED_OP * )";
    SESSION *session = SESSION::current();
    if (op == nullptr || picture == nullptr || session == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    const Boolean levelled = performsQuietly(op->viewKind()) ? FALSE : TRUE;
    // Performed from inside an event (a press that performs what its dialog
    // defined) or from inside another perform, the operation around it is
    // still going when this one ends; the editor completes or abandons it.
    const Boolean outer_in_progress = inProgress;
    // Saved before the slot is overwritten below, so that nested performs each put back the
    // operation around them.
    void *outer_op = session->viewSlot(OP_IN_PROGRESS_SLOT);
    // When the editor's own current operation performs itself inside its event, this flag tells
    // completeOp that recording and redrawing are already done; without it the operation would be
    // recorded twice.
    if (outer_in_progress && op == currentOp)
        performedInEvent = TRUE;
    if (levelled) {
        session->beginProgress(0, op->viewName());
        session->setProgressText(op->viewName());
    }
    session->setSlot(OP_IN_PROGRESS_SLOT, op);
    SELECTION *selection = nullptr;
    if (!errorPending())
        picture->viewSelection(&selection);
    if (errorPending()) {
        closePerform(levelled, outer_in_progress, outer_op);
        return;
    }
    inProgress = TRUE;
    const Boolean edits = op->isEditing();
    if (edits && browseOnly) {
        reportError(ERR_BROWSE_ONLY, MSG_BROWSE_ONLY, where);
        closePerform(levelled, outer_in_progress, outer_op);
        return;
    }
    // Committing first sets the point a rollback returns to: if the operation fails inside an
    // event, abandonOp rolls back its changes and not the earlier ones.
    if (edits)
        picture->softCommit();
    const int32_t mode = selection != nullptr ? selection->viewMode() : NOTHING;
    if (!errorPending()) {
        session->beginProgressStep();
        session->reportProgress(mode == GROUPS || mode == SEVERAL ? 0.7f : 1.0f);
    }
    if (!errorPending())
        op->performOn(this);
    if (!errorPending())
        session->updateBeachBall();
    if (!errorPending() && op->recordsOnCompletion()) {
        // Recording goes to the session's current picture.
        PICTURE *current = nullptr;
        session->viewCurrentPicture(&current);
        // _record and its helpers all work on the picture member, so it is switched for the length
        // of this block. It is back to the editor's own picture before the display refresh below.
        RESTORED<PICTURE *> working(picture, current != nullptr ? current : picture);
        // A selection of RTOPS would end in _record's invalid mode error, so it is cleared before
        // recording.
        if (selection == nullptr || mode == RTOPS)
            picture->clearSelection(FALSE);
        if (!errorPending())
            _record(op);
    }
    if (!errorPending() && edits)
        session->refreshDisplay(picture);
    if (!errorPending()) {
        session->endProgressStep();
        session->resetCursors();
    }
    // Also reached when a step of the block above failed. The cursors are reset under a nested
    // level because an error is already pending.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        session->resetCursors();
    }
    closePerform(levelled, outer_in_progress, outer_op);
}

// Appends the operation to one graphic and redraws what it changes there.
// In fast mode only the part of the picture shown is brought up to date at
// once.  An operation that replays on record replays over its box widened
// by the layer's fast-mode damage; a brush stroke replays what the canvas
// drew of it; anything else keeps the shown part of its box, and what lies
// beyond is left to the layer's pending damage.
void BRED::replayInFastMode(GRAPHIC *graphic, BRED_OP *op, BRED_OP *copy, BBOX &box)
{
    // The box is both input and output: it may be widened by the fast-mode damage and then cut to
    // the visible part, and the callers pass the result on to updateCache. Outside fast mode it
    // comes back unchanged.
    CALL_GUARD guard;
    if (!picture->isInFastMode())
        return;
    BBOX visible;
    const Boolean has_visible = viewVisibleBox(&visible);
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture, &layer);
    if (errorPending())
        return;
    if (layer != nullptr) {
        BBOX fast_damage;
        layer->viewFastDamageBBox(fast_damage);
        // United before any branch is taken, so damage left over from earlier fast-mode work is
        // covered along with this operation's own box.
        uniteBox(box, fast_damage);
    }
    BBOX roi, clip;
    if (op->replaysOnRecord()) {
        picture->replayFromEdit(graphic, copy, box, &roi, &clip, TRUE);
        if (!errorPending())
            picture->noteDamage(roi, clip);
        if (!errorPending())
            graphic->computeBoxes(picture);
        return;
    }
    V787_CANVAS *canvas = viewCanvas();
    if (op->viewInterpreterType() == BRUSH_INTERPRETER_TYPE) {
        if (canvas == nullptr)
            return;
        // The canvas has gathered the area the stroke touched, which stands in for the operation's
        // box here. Only its visible part is replayed when the visible box is known.
        BBOX stroke = canvas->viewUpdatedArea();
        if (has_visible)
            stroke = sharedBox(stroke, visible);
        if (!stroke.isEmpty()) {
            picture->replayFromEdit(graphic, copy, stroke, &roi, &clip, FALSE);
            if (!errorPending())
                picture->noteDamage(roi, clip);
        }
        // Cleared even when nothing was replayed, so the next stroke does not inherit this one's
        // area.
        canvas->resetUpdatedArea();
        return;
    }
    if (!has_visible)
        return;
    const BBOX shown = sharedBox(box, visible);
    // If the box runs from left 0 to right 100 and the view ends at 60, the two differ: the whole
    // box is noted as layer damage and the caller goes on with 0 to 60. A box wholly in view
    // leaves no damage behind. The note must come before the box is cut, or the hidden part would
    // be lost.
    if (shown.top != box.top || shown.left != box.left || shown.right != box.right || shown.bottom != box.bottom)
        picture->noteLayerDamage(box);
    box = shown;
}

// Gives the operation a new rtop of its own. The boxes are computed after recording and before the
// damage box is read, so that the box takes the new operation into account.
void BRED::recordNewRtop(BRED_OP *op)
{
    CALL_GUARD guard;
    RTOP *rtop = nullptr;
    picture->addRtop(&rtop);
    if (errorPending())
        return;
    BRED_OP *copy = recordCopy(picture, rtop, op);
    if (!errorPending())
        rtop->computeBoxes(picture);
    BBOX box;
    if (!errorPending())
        rtop->viewDamageBBox(picture, box);
    if (errorPending())
        return;
    // A suspended picture gets the replay alone: no fast-mode handling, no cache update.
    // recordOnLens makes the same exception.
    if (picture->isSuspended()) {
        BBOX roi, clip;
        picture->replayFromEdit(rtop, copy, box, &roi, &clip, FALSE);
        return;
    }
    replayInFastMode(rtop, op, copy, box);
    if (!errorPending())
        rtop->updateCache(picture, TRUE, box);
}

// The lens's new operation changes its own box and, beneath the graphics
// after it, what they read there: both are replayed from the lens.
void BRED::recordOnLens(LENS *lens, BRED_OP *op)
{
    CALL_GUARD guard;
    BRED_OP *copy = recordCopy(picture, lens, op);
    if (errorPending() || copy == nullptr)
        return;
    SESSION *session = SESSION::current();
    // Two areas are joined here: what the new operation renders on the lens, and the stack damage
    // the picture reports from the lens. The operation's own area is read first because a
    // suspended picture replays just that.
    BBOX affected;
    lens->viewOpRenderedBBox(picture, copy, affected);
    if (errorPending())
        return;
    BBOX roi, clip;
    if (picture->isSuspended()) {
        picture->replayFromEdit(lens, copy, affected, &roi, &clip, FALSE);
        return;
    }
    BBOX box;
    picture->viewStackDamage(lens, 0, box);
    uniteBox(box, affected);
    if (errorPending())
        return;
    // An empty union leaves nothing to replay directly, but fast mode may still have earlier
    // damage to bring in, and it can widen this box before the cache update below.
    if (box.isEmpty()) {
        replayInFastMode(lens, op, copy, box);
    } else {
        picture->replayFromEdit(lens, copy, box, &roi, &clip, FALSE);
        if (!errorPending() && session != nullptr)
            session->beginProgress(0, nullptr);
        if (!errorPending())
            picture->noteDamage(roi, clip);
        if (!errorPending() && picture->viewRegionLayer() != nullptr)
            picture->viewRegionLayer()->noteAreaChanged(roi, TRUE);
        if (session != nullptr) {
            NESTED_LEVEL cleanup;
            session->closeProgress();
        }
    }
    if (!errorPending())
        lens->updateCache(picture, TRUE, box);
}

// With damage given, the replayed area is only added to it, and the caller notes the sum once for
// all its graphics. With null, this graphic's damage is noted and its cache updated at once. An
// operation that renders nothing stays recorded but is not replayed.
void BRED::recordOnGraphic(GRAPHIC *graphic, BRED_OP *op, BBOX *damage)
{
    CALL_GUARD guard;
    BRED_OP *copy = recordCopy(picture, graphic, op);
    if (errorPending() || copy == nullptr)
        return;
    BBOX box;
    graphic->viewOpRenderedBBox(picture, copy, box);
    if (errorPending() || box.isEmpty())
        return;
    BBOX roi, clip;
    picture->replayFromEdit(graphic, copy, box, &roi, &clip, FALSE);
    if (errorPending())
        return;
    if (damage != nullptr) {
        uniteBox(*damage, roi);
        return;
    }
    picture->noteDamage(roi, clip);
    if (!errorPending())
        graphic->updateCache(picture, TRUE, box);
}

void BRED::recordAtPictureLevel(BRED_OP *op)
{
    CALL_GUARD guard;
    static const char where[] = "BRED::_record( BRED_OP * )";
    PICTURE_ROOT *root = nullptr;
    picture->viewPictureRoot(&root);
    PERS_LINKED_LIST *ops = nullptr;
    if (!errorPending() && root != nullptr)
        root->viewOpList(&ops);
    // A picture without a root ends here too, since the list pointer then stays null.
    if (!errorPending() && ops == nullptr)
        reportInvalidInvocation(where);
    if (errorPending())
        return;
    // Both tests matter. The remembered picture shows that the last recording was of this kind,
    // but that one may have gone to a selected graphic, so the list's last entry is checked as
    // well. Angles 30 and then 15 leave one entry holding 45.
    if (op->viewKind() == MERGING_KIND && lastMergeablePicture == picture) {
        // Only into this picture's own last entry of the kind, which takes
        // the new angle on top of its own: the rotation is kept, not lost.
        std::vector<BRED_OP *> entries = listedMembers<BRED_OP>(ops);
        if (!entries.empty() && entries.back()->viewKind() == MERGING_KIND) {
            auto *listed = dynamic_cast<PICTURE_ROTATION_MERGE *>(entries.back());
            auto *recorded = dynamic_cast<PICTURE_ROTATION_MERGE *>(op);
            if (listed != nullptr && recorded != nullptr)
                listed->addToAngle(recorded->viewAngle());
            return;
        }
    }
    OP_RASTER_MGR *mgr = nullptr;
    picture->viewOpRasterMgr(&mgr);
    BRED_OP *copy = nullptr;
    // The list gets a duplicate, so the operation passed in remains the caller's and can be
    // released without touching the record.
    op->duplicate(mgr, &copy);
    if (!errorPending() && copy != nullptr)
        ops->addAtEnd(copy);
    if (errorPending()) {
        // On failure the duplicate is deleted here instead of being left without an owner; a null
        // copy makes the delete do nothing.
        NESTED_LEVEL cleanup;
        delete copy;
    }
}

// Reached from perform and from completeOp. It chooses the target by the selection at this moment,
// with no selection counting as NOTHING, and the helpers then record and replay.
void BRED::_record(BRED_OP *op)
{
    CALL_GUARD guard;
    static const char where[] = "BRED::_record( BRED_OP * )";
    if (op == nullptr || picture == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending())
        return;
    const int32_t mode = selection != nullptr ? selection->viewMode() : NOTHING;
    SESSION *session = SESSION::current();
    switch (mode) {
    case NOTHING:
        if (op->isPictureOp())
            recordAtPictureLevel(op);
        else
            recordNewRtop(op);
        break;
    // The region is turned into a lens that takes the operation. The lens joins the selection only
    // if recording succeeded.
    case REGION_SELECTED: {
        LENS *lens = nullptr;
        picture->addLens(selection->viewRegion(), &lens);
        if (errorPending())
            return;
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        BRED_OP *copy = nullptr;
        lens->recordOp(op, mgr, &copy);
        if (!errorPending())
            selection->addLens(lens, TRUE);
        break;
    }
    // Only the first listed lens is used; an empty list records nothing and raises no error.
    case ONE_LENS: {
        std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        if (!errorPending() && !lenses.empty())
            recordOnLens(lenses.front(), op);
        break;
    }
    case GROUPS:
    case SEVERAL: {
        std::vector<GRAPHIC *> graphics;
        std::vector<GROUP *> groups = listedMembers<GROUP>(&selection->viewGroupList());
        // GROUPS takes the members of the first group only, while SEVERAL takes all groups and the
        // lenses too. With groups of 3 and 2 members and one lens listed, GROUPS yields 3 graphics
        // and SEVERAL 6.
        if (mode == GROUPS && groups.size() > 1)
            groups.resize(1);
        for (GROUP *group : groups)
            for (GRAPHIC *member : listedMembers<GRAPHIC>(group->viewMemberList()))
                graphics.push_back(member);
        if (mode == SEVERAL)
            for (LENS *lens : listedMembers<LENS>(&selection->viewLensList()))
                graphics.push_back(lens);
        // Gathers the replayed areas of all the graphics, so that the picture is told of one joint
        // area after the loop rather than once for each graphic.
        BBOX damage;
        for (GRAPHIC *graphic : graphics) {
            if (errorPending())
                return;
            recordOnGraphic(graphic, op, &damage);
        }
        if (errorPending() || damage.isEmpty())
            break;
        if (session != nullptr)
            session->beginProgress(0, nullptr);
        picture->noteDamage(damage, damage);
        if (!errorPending() && picture->viewRegionLayer() != nullptr)
            picture->viewRegionLayer()->noteAreaChanged(damage, TRUE);
        if (session != nullptr) {
            NESTED_LEVEL cleanup;
            session->closeProgress();
        }
        break;
    }
    default:
        reportError(ERR_SELECTION_MODE, MSG_SELECTION_MODE, where);
        return;
    }
    // Recording any other kind clears the memory, so a later operation of the merging kind starts
    // an entry of its own. After an error the memory stays as it was.
    if (!errorPending())
        lastMergeablePicture = op->viewKind() == MERGING_KIND ? picture : nullptr;
}
