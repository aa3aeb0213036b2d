// The session's current editor, its slot table, change broadcast, error
// handling and the message forms that take answers or inserts.
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/progress_bar.h"
#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"
#include "picture/op_bases/bred_op.h"
#include "platform/display_surface.h"
#include "platform/message_host.h"
#include "resources/string_table.h"

namespace {

// The slots whose objects the session makes and deletes itself.
constexpr int32_t OWN_SLOTS[] = {5, 6, 7, 10, 11, 13, 16, 18, 21, 22, 24, 28, 29, 30, 31, 33, 34, 36};

// The slots whose objects others make and the session deletes at its end.
constexpr int32_t ADOPTED_SLOTS[] = {17, 19, 20, 23, 25, 27, 35};

} // namespace

bool SESSION::isOwnSlot(int32_t slot) const
{
    for (int32_t own : OWN_SLOTS)
        if (own == slot)
            return true;
    return false;
}

// The session's own objects are visible in their slots as they are now.
void SESSION::fillOwnSlots()
{
    slots[5] = scratchManager;
    slots[6] = mediaLibrary;
    slots[7] = defaultBrushLibrary;
    slots[10] = maskMoveOp;
    slots[11] = lensSourceMoveOp;
    slots[13] = borderInterp;
    slots[33] = selection;
    slots[34] = opClipboard;
    slots[36] = sourcePictures;
    slots[16] = pictureDir;
    slots[18] = brushLibDir;
    slots[21] = patternLibDir;
    slots[22] = textureLibDir;
    slots[24] = pictureCache;
    slots[28] = brushLibCache;
    slots[29] = textureLibCache;
    slots[30] = patternLibCache;
    slots[31] = loadedPageList;
}

void *SESSION::viewSlot(int32_t slot) const
{
    if (slot < 0 || slot >= SLOT_COUNT)
        return nullptr;
    const_cast<SESSION *>(this)->fillOwnSlots();
    return slots[slot];
}

void SESSION::setSlot(int32_t slot, void *object)
{
    CALL_GUARD guard;
    if (slot < 0 || slot >= SLOT_COUNT || isOwnSlot(slot) || isAdoptedSlot(slot)) {
        reportInvalidInvocation("SESSION::setSlot( int, void * )");
        return;
    }
    slots[slot] = object;
}

bool SESSION::isAdoptedSlot(int32_t slot)
{
    for (int32_t adopted : ADOPTED_SLOTS)
        if (adopted == slot)
            return true;
    return false;
}

void SESSION::adoptSlot(int32_t slot, SESSION_SLOT_OBJECT *object)
{
    CALL_GUARD guard;
    if (!isAdoptedSlot(slot)) {
        reportInvalidInvocation("SESSION::adoptSlot( int, SESSION_SLOT_OBJECT * )");
        return;
    }
    if (slots[slot] != object)
        deleteAdoptedSlot(slot);
    slots[slot] = object;
}

void SESSION::deleteAdoptedSlot(int32_t slot)
{
    delete static_cast<SESSION_SLOT_OBJECT *>(slots[slot]);
    slots[slot] = nullptr;
}

void SESSION::setChangeReceiver(RECEIVER which, SESSION_CHANGE_RECEIVER *receiver)
{
    if (which >= 0 && which < RECEIVER_COUNT)
        receivers[which] = receiver;
}

void SESSION::broadcastChange(int32_t code)
{
    CALL_GUARD guard;
    for (int32_t i = 0; i < RECEIVER_COUNT; ++i) {
        SESSION_CHANGE_RECEIVER *receiver = receivers[i];
        if (receiver == nullptr || !receiver->isPresent())
            continue;
        // The locator follows the active view only.
        if (i == LOCATOR && code != CHANGE_PICTURE)
            continue;
        receiver->noteChange(code);
        if (errorPending())
            return;
    }
}

void SESSION::noteReceiver(RECEIVER which, int32_t code)
{
    CALL_GUARD guard;
    SESSION_CHANGE_RECEIVER *receiver = receivers[which];
    if (receiver != nullptr && receiver->isPresent())
        receiver->noteChange(code);
}

void SESSION::noteOpLayersChanged() { noteReceiver(LENS_EDITOR, CHANGE_OPERATIONS); }

void SESSION::notePictureOpsChanged(PICTURE *) { noteReceiver(LENS_EDITOR, CHANGE_OPERATIONS); }

void SESSION::noteImageChanged() { noteReceiver(LENS_EDITOR, CHANGE_IMAGE); }

// The operation slot: an operation being performed changes the selection
// as it goes, and the Options palette hears of it when it is done.
void SESSION::noteSelectionChanged(Boolean notify)
{
    CALL_GUARD guard;
    if (currentPicture == nullptr)
        return;
    if (notify) {
        noteReceiver(LENS_EDITOR, CHANGE_SELECTION);
        // An operation that records itself when done tells the palette then.
        BRED_OP *inProgress = static_cast<BRED_OP *>(slots[12]);
        if (!errorPending() && (inProgress == nullptr || !inProgress->recordsOnCompletion()))
            noteReceiver(OPTIONS, CHANGE_SELECTION);
    }
    if (!errorPending() && currentBred != nullptr)
        currentBred->redraw();
    if (!errorPending() && currentBred != nullptr && currentBred->viewSurface() != nullptr)
        currentBred->viewSurface()->selectionChanged();
}

Boolean SESSION::isProcessQuiet() const
{
    if (quiet || progressBar == nullptr)
        return TRUE;
    return progressBar->isInterrupted();
}

void SESSION::handleError()
{
    const int32_t code = errorCode[errorLevel];
    const bool shown = code != 0 && !isProcessQuiet() && code != ERR_SILENT_ABORT;
    if (shown && code != ERR_OUT_OF_MEMORY && code != 20000) {
        // The error leaves the slots before its box shows: the box's loop
        // runs the idle work, whose own report would otherwise find the
        // same error still pending and open another box over this one.
        char codeLine[32];
        std::snprintf(codeLine, sizeof codeLine, "Error (%i)", int(code));
        const std::string boxText = errorBoxText;
        const std::string where = errorWhere[errorLevel];
        const std::string message = errorMessage[errorLevel];
        errorBoxText[0] = '\0';
        clearError();
        const char *texts[4];
        int32_t count = 0;
        texts[count++] = codeLine;
        if (!boxText.empty())
            texts[count++] = boxText.c_str();
        texts[count++] = where.c_str();
        texts[count++] = message.c_str();
        alert(count, texts);
    }
    closeAllProgress();
    errorBoxText[0] = '\0';
    clearError();
    if (shown && currentPicture != nullptr) {
        CALL_GUARD guard;
        SESSION_PICTURE_OPS::current()->clearSelection(currentPicture);
        if (!errorPending())
            refreshDisplay(currentPicture);
        if (!errorPending())
            broadcastChange(CHANGE_OPERATIONS);
        clearError();
    }
}

// The lines go into one message dialog: the first as its title, the others
// as its text, and an OK button.
int32_t SESSION::alert(int32_t count, const char *const *texts)
{
    MESSAGE_HOST *host = currentMessageHost();
    if (host == nullptr || count <= 0)
        return -1;
    std::string dialog = texts[0] != nullptr ? texts[0] : "";
    for (int32_t i = 1; i < count; ++i) {
        dialog += '\n';
        dialog += texts[i] != nullptr ? texts[i] : "";
    }
    dialog += "\nOK\t";
    return host->showMessageDialog(dialog.c_str());
}

namespace {

// String textId with "%1" and "%2" replaced by the inserts, in one pass:
// inserted text is never searched again.
std::string formattedText(int32_t textId, const char *insert1, const char *insert2)
{
    const char *inserts[2] = {insert1, insert2};
    std::string text;
    for (const char *at = ::loadString(textId); *at != '\0'; ++at) {
        if (at[0] == '%' && (at[1] == '1' || at[1] == '2')) {
            const char *insert = inserts[at[1] - '1'];
            text += insert != nullptr ? insert : "";
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

// The system-modal bit of a message box style; alone, OK and Cancel with
// the information icon.
constexpr int32_t BOX_SYSTEM_MODAL = 4096;
constexpr int32_t BOX_OK_CANCEL_INFORMATION = 4161;

} // namespace

int32_t SESSION::showFormattedMessage(int32_t textId, const char *insert1, const char *insert2)
{
    MESSAGE_HOST *host = currentMessageHost();
    if (host == nullptr)
        return 0;
    return host->showMessageDialog(formattedText(textId, insert1, insert2).c_str());
}

int32_t SESSION::showFormattedMessage(int32_t textId, const char *insert1, const char *insert2, int32_t style)
{
    MESSAGE_HOST *host = currentMessageHost();
    if (host == nullptr)
        return 0;
    const int32_t boxStyle = style == 0 ? BOX_OK_CANCEL_INFORMATION : style + BOX_SYSTEM_MODAL;
    return host->showMessageBox(formattedText(textId, insert1, insert2).c_str(), "", boxStyle);
}

Boolean SESSION::askMessage(int32_t textId)
{
    MESSAGE_HOST *host = currentMessageHost();
    if (host == nullptr)
        return FALSE;
    return Boolean(host->showMessageDialog(::loadString(textId)) == 0);
}

Boolean SESSION::askMessage(int32_t textId, int32_t captionId, int32_t style)
{
    if (captionId <= 0 || style == 0)
        return askMessage(textId);
    MESSAGE_HOST *host = currentMessageHost();
    if (host == nullptr)
        return FALSE;
    return Boolean(host->showMessageBox(::loadString(textId), ::loadString(captionId), style) == MESSAGE_BOX_OK);
}
