// The session's current editor and picture, opening, closing and
// performing, the clone and reveal records and the display refresh.
#include <algorithm>
#include <exception>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/display/canvas.h"
#include "editor/display/cursor_manager.h"
#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "editor/tool_switcher.h"
#include "picture/op_bases/bred_op.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "platform/display_surface.h"

namespace {
constexpr int32_t CONSTRUCTION_RUNNING = 1;
constexpr int32_t CONSTRUCTION_CLOSING = 2;
} // namespace

// The field is set before the switcher is told, so a switcher that asks the session meanwhile
// already gets the new picture.
void SESSION::setCurrentPicture(PICTURE *picture)
{
    currentPicture = picture;
    if (toolSwitcher != nullptr)
        toolSwitcher->noteCurrentPicture();
}

namespace {
V787_CANVAS *canvasOf(BRED *bred) { return bred != nullptr ? bred->viewCanvas() : nullptr; }
} // namespace

// Leaves *box untouched and answers FALSE when there is no current editor or it has no canvas, so
// test the answer before reading the box.
Boolean SESSION::viewEditorVisibleBox(BBOX *box) const
{
    V787_CANVAS *canvas = canvasOf(currentBred);
    if (canvas == nullptr)
        return FALSE;
    *box = canvas->viewVisiblePictureBox();
    return TRUE;
}

Boolean SESSION::isEditorCanvasShowing() const
{
    V787_CANVAS *canvas = canvasOf(currentBred);
    return canvas != nullptr && canvas->isMoving() && canvas->isRedrawAllowed() ? TRUE : FALSE;
}

int32_t SESSION::viewEditorZoomOutFactor() const
{
    return currentBred != nullptr ? currentBred->viewZoomOutFactor() : 1;
}

void SESSION::takeIntermediateImage(PIX_STORE *image)
{
    if (appHost != nullptr)
        appHost->takeIntermediateImage(image);
}

void SESSION::viewCurrentToolOp(BRED_OP **out) const
{
    *out = toolSwitcher != nullptr ? toolSwitcher->viewCurrentOp() : nullptr;
}

int32_t SESSION::viewCurrentToolOpKind() const
{
    BRED_OP *op = nullptr;
    viewCurrentToolOp(&op);
    return op != nullptr ? op->viewKind() : 0;
}

// The order matters: the outgoing picture's text graphics, the outgoing editor's deactivation, the
// new pointer, the activation, then the picture and the tool operation. An error from the text
// graphics returns before anything has changed, so the old editor stays current. A null editor
// skips the outgoing part and clears the current picture.
void SESSION::setCurrentBred(BRED *bred)
{
    CALL_GUARD guard;
    if (bred == currentBred)
        return;
    SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
    if (currentBred != nullptr && bred != nullptr) {
        PICTURE *old = currentBred->viewPicture();
        if (old != nullptr && ops->isOpen(old)) {
            ops->refreshTextGraphics(old);
            if (errorPending())
                return;
        }
        currentBred->deactivate();
    }
    currentBred = bred;
    if (bred == nullptr) {
        setCurrentPicture(nullptr);
        return;
    }
    bred->activate();
    setCurrentPicture(bred->viewPicture());
    BRED_OP *op = nullptr;
    viewCurrentToolOp(&op);
    if (op != nullptr)
        op->noteCurrentPicture(bred->viewPicture());
}

std::vector<PICTURE *> SESSION::viewPendingPictures() const
{
    std::vector<PICTURE *> pictures;
    if (bredList == nullptr)
        return pictures;
    // Several editors may view one picture, which is listed once, at its first place: editors on
    // A, B and A give A, B.
    for (BRED *bred : bredList->viewEditors()) {
        PICTURE *picture = bred->viewPicture();
        if (picture != nullptr && std::find(pictures.begin(), pictures.end(), picture) == pictures.end())
            pictures.push_back(picture);
    }
    return pictures;
}

// Makes the editor, makes it current and only then lists it. A failure at either later step undoes
// the earlier ones, deletes the editor and answers null, with the error left for the caller.
BRED *SESSION::openBredByDocument(DISPLAY_SURFACE *pane, SESSION_DOCUMENT *document, Boolean browseOnly)
{
    CALL_GUARD guard;
    static const char where[] = "SESSION::openBredByDocument( )";
    (void)browseOnly;
    if (document == nullptr || bredList == nullptr) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    BRED *previous = currentBred;
    BRED *bred = checkedNew<BRED>(where, document->viewPicture(), pane);
    if (bred == nullptr)
        return nullptr;
    setCurrentBred(bred);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // It never reached the list; it must not stay current either.
        if (currentBred == bred)
            currentBred = nullptr;
        // With the field nulled, this call skips the outgoing half of the switch. If the first
        // switch had failed early, previous is still current and the call returns at once.
        setCurrentBred(previous);
        delete bred;
        return nullptr;
    }
    bredList->addAtEnd(bred);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // Goes back while the new editor still exists, because the switch reads and deactivates
        // the outgoing editor; the list entry and the object follow.
        setCurrentBred(previous);
        bredList->removeMember(bred);
        delete bred;
        return nullptr;
    }
    return bred;
}

BRED *SESSION::openBredForView(SESSION_VIEW *view)
{
    CALL_GUARD guard;
    SESSION_DOCUMENT *document = view != nullptr ? view->viewDocument() : nullptr;
    if (document == nullptr) {
        reportInvalidInvocation("SESSION::openBredForView( )");
        return nullptr;
    }
    BRED *bred = openBredByDocument(nullptr, document, document->isBrowseOnly());
    if (errorPending())
        return nullptr;
    document->refresh();
    // A failed refresh is handled here, and the editor stays open and is returned all the same.
    if (errorPending())
        handleError();
    else
        broadcastChange(CHANGE_PICTURE);
    return bred;
}

SESSION_DOCUMENT *SESSION::openNewBred(PICTURE *picture)
{
    CALL_GUARD guard;
    SESSION_DOCUMENT *document = nullptr;
    if (appHost == nullptr || picture == nullptr)
        return nullptr;
    const TY_PATH *path = picture->viewFilePath();
    // Whatever the host throws becomes ERR_SILENT_ABORT, which handleError clears without a box.
    // If attaching the picture throws, the opened document is still returned, so check
    // errorPending() as well as the pointer.
    try {
        document = appHost->openDocumentWindow(path != nullptr ? path->viewString() : "");
        if (document != nullptr)
            document->attachPicture(picture);
    } catch (...) {
        reportError(ERR_SILENT_ABORT, "user error", "SESSION::openNewBred( PICTURE * )");
    }
    return document;
}

// Lets the current tool operation finish a shape under construction while the editor still exists,
// then drops the editor. Null is allowed and comes down to a broadcast.
void SESSION::closeBred(BRED *bred)
{
    CALL_GUARD guard;
    if (bred != nullptr) {
        BRED_OP *op = nullptr;
        viewCurrentToolOp(&op);
        if (op != nullptr) {
            const int32_t constructing = op->isConstructing();
            if (constructing == CONSTRUCTION_RUNNING || constructing == CONSTRUCTION_CLOSING)
                op->finishConstruction();
        }
        // The window goes whatever became of the construction: the editor
        // closes all the same, and a shape that could not be finished
        // leaves its failure for the caller.
        if (errorPending()) {
            // dropBred returns early on a pending error, so it runs in a nested level, apart from
            // the error that the construction left.
            NESTED_LEVEL cleanup;
            dropBred(bred);
            return;
        }
    }
    dropBred(bred);
}

// Takes an editor out from the inside outwards: its picture's pending work, its operation, the
// switcher's hold on it, then the list and the current pointers. An error in the first part
// returns with the editor still listed.
void SESSION::dropBred(BRED *bred)
{
    CALL_GUARD guard;
    const bool wasCurrent = bred != nullptr && bred == currentBred;
    if (bred != nullptr) {
        PICTURE *picture = bred->viewPicture();
        SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
        if (picture != nullptr && ops->isOpen(picture)) {
            ops->refreshTextGraphics(picture);
            if (!errorPending())
                ops->clearPendingReplays(picture);
            if (errorPending())
                return;
        }
        // An operation left in progress holds the editor and its picture's
        // layers; it lets them go before they do.
        bred->endOpForClosing();
        if (toolSwitcher != nullptr)
            toolSwitcher->forgetBred(bred);
        if (bredList != nullptr) {
            // A picture whose last editor goes may go with it.
            if (moveOrigin == picture && bredList->countFor(bred) <= 1)
                moveOrigin = nullptr;
            // The count above had to come first, while the editor was still listed, so that 1
            // means the last one. From here on bred is not used again and picture is only
            // compared, as the removal may end them.
            bredList->remove(bred);
            if (wasCurrent && currentPicture == picture)
                currentPicture = nullptr;
            if (errorPending())
                return;
        }
    }
    if (wasCurrent)
        currentBred = nullptr;
    broadcastChange(CHANGE_PICTURE);
}

// With no current editor nothing is performed, yet the cursors are reset. After a failure the
// reset runs in a nested level, so that the pending error does not hold it up.
void SESSION::performOp(BRED_OP *op)
{
    CALL_GUARD guard;
    if (currentBred != nullptr)
        currentBred->perform(op);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        resetCursors();
        return;
    }
    resetCursors();
    // The operation may have moved or reshaped what is selected: a window
    // that frames the selection frames it anew.
    if (currentBred != nullptr && currentBred->viewSurface() != nullptr)
        currentBred->viewSurface()->selectionChanged();
}

void SESSION::resetCursors()
{
    CALL_GUARD guard;
    if (TY_CURSOR_MANAGER *cursors = viewCursorManager())
        cursors->resetCursors(bredList);
}

void SESSION::setCloneSource(const LONG_POINT &point, PICTURE *picture, void *object)
{
    cloneSource.point = point;
    cloneSource.picture = picture;
    cloneSource.object = object;
}

void SESSION::viewCloneSource(LONG_POINT *point, PICTURE **picture, void **object) const
{
    if (point != nullptr)
        *point = cloneSource.point;
    if (picture != nullptr)
        *picture = cloneSource.picture;
    if (object != nullptr)
        *object = cloneSource.object;
}

namespace {
// Hides or shows the reveal overlay of the listed editors over a picture
// (any picture for null); answers how many changed.
int32_t setRevealOverlays(BRED_LIST *list, PICTURE *over, bool show)
{
    if (list == nullptr)
        return 0;
    int32_t changed = 0;
    // viewFirst and viewNext move the list's own position; saving and restoring it lets a caller
    // be in the middle of walking the same list.
    list->pushPosition();
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (list->viewFirst(&member, &found); found; list->viewNext(&member, &found)) {
        BRED *bred = static_cast<BRED *>(member);
        if (over != nullptr && bred->viewPicture() != over)
            continue;
        // Editors already in the wanted state are not counted: if two of three show the overlay,
        // hiding answers 2 and hiding again answers 0.
        if (bred->showsRevealOverlay() != show) {
            bred->showRevealOverlay(show);
            ++changed;
        }
    }
    list->popPosition();
    return changed;
}
} // namespace

// Replacing a set source hides the overlays of all listed editors. A new target takes the overlays
// along: with the source kept and T1 replaced by T2, one visible overlay over T1 is hidden and the
// editors of T2 show theirs. If the source changes too, the first step has already hidden them,
// the second counts 0 and none appears over T2.
void SESSION::setRevealSourceTarget(const REVEAL_RECORD &record)
{
    reveal.sourcePoint = record.sourcePoint;
    reveal.targetPoint = record.targetPoint;
    if (reveal.sourcePicture != nullptr && reveal.sourcePicture != record.sourcePicture)
        setRevealOverlays(bredList, nullptr, false);
    reveal.sourcePicture = record.sourcePicture;
    reveal.mode = record.mode;
    if (record.targetPicture != nullptr && record.targetPicture != reveal.targetPicture) {
        if (reveal.targetPicture != nullptr && setRevealOverlays(bredList, reveal.targetPicture, false) > 0)
            setRevealOverlays(bredList, record.targetPicture, true);
    }
    reveal.targetPicture = record.targetPicture;
}

void SESSION::forgetPicture(PICTURE *picture)
{
    if (picture == nullptr)
        return;
    if (moveOrigin == picture)
        moveOrigin = nullptr;
    if (reveal.targetPicture == picture)
        reveal.targetPicture = nullptr;
    else if (cloneSource.picture == picture)
        cloneSource.picture = nullptr;
}

// The selection redraw is asked for even without an editor; the later steps need one. The editor
// redrawn is the current one, whether or not it views this picture.
void SESSION::refreshDisplay(PICTURE *picture)
{
    CALL_GUARD guard;
    if (picture == nullptr)
        return;
    SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
    ops->redrawSelection(picture);
    if (errorPending() || currentBred == nullptr)
        return;
    ops->updateSelectionDisplay(picture);
    if (!errorPending())
        currentBred->redraw();
}
