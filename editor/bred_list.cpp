/*
 * Ties the life of open pictures to the editors that show them. Removing an editor first counts
 * the editors over the same picture: while others remain, or when it has no picture, only the
 * editor goes. Otherwise the picture is closed, then dropped from the session's records and
 * deleted if its kind calls for that. Walks use the list's own current position, so nested walks
 * must save it. Pending errors are checked between the steps, and a failed close ends the removal
 * before the picture is forgotten.
 */
#include "editor/bred_list.h"

#include "editor/bred.h"
#include "editor/session.h"
#include "editor/session_picture_ops.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_cache.h"

namespace {
PERS_TYPE_REGISTRAR opListRegistrar(BRED_OP_LIST_TYPE, buildPersObject<BRED_OP_LIST>);
}

BRED_LIST::~BRED_LIST()
{
    NESTED_LEVEL cleanup;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found; viewNext(&member, &found))
        delete static_cast<BRED *>(member);
    removeAll();
}

// The count includes bred itself when it is listed, so 1 means it is the last one over its
// picture. Pushing and popping the position lets a caller in the middle of its own walk go on
// undisturbed.
int32_t BRED_LIST::countFor(BRED *bred)
{
    CALL_GUARD guard;
    if (bred == nullptr)
        return 0;
    int32_t count = 0;
    pushPosition();
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found; viewNext(&member, &found))
        if (static_cast<BRED *>(member)->viewPicture() == bred->viewPicture())
            ++count;
    popPosition();
    return count;
}

BRED *BRED_LIST::firstOver(PICTURE *picture)
{
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found; viewNext(&member, &found))
        if (static_cast<BRED *>(member)->viewPicture() == picture)
            return static_cast<BRED *>(member);
    return nullptr;
}

void BRED_LIST::dropEditor(BRED *bred)
{
    // Unlinked before it is deleted, so that no later walk can reach a dead editor.
    removeMember(bred);
    delete bred;
}

void BRED_LIST::remove(BRED *bred)
{
    CALL_GUARD guard;
    if (bred == nullptr)
        return;
    if (countFor(bred) > 1) {
        dropEditor(bred);
        return;
    }
    PICTURE *picture = bred->viewPicture();
    if (picture == nullptr) {
        dropEditor(bred);
        return;
    }
    SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
    // Asked before closing; the answer is carried over to forgetClosedPicture, which runs when the
    // picture may already be closed.
    bool wasMarked = ops->closesOnLastView(picture);
    closePicture(picture);
    if (errorPending())
        return;
    forgetClosedPicture(picture, wasMarked);
}

// A mask scene, or a picture marked to close with its last view, leaves the
// session's records and the picture cache when its last editor went, and
// goes once it is no longer open (a mask scene taking the picture under it
// along).  Other pictures stay with the cache that holds them.
void BRED_LIST::forgetClosedPicture(PICTURE *picture, bool wasMarked)
{
    SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
    bool maskScene = ops->isMaskScene(picture);
    if (!maskScene && !wasMarked)
        return;
    if (SESSION *session = SESSION::current()) {
        session->forgetPicture(picture);
        PICTURE_CACHE *cache = nullptr;
        session->viewPictureCache(&cache);
        if (errorPending())
            return;
        // The cache entry goes before the picture is deleted, and an error on the way returns with
        // the picture still alive.
        PICTURE *dropped = nullptr;
        Boolean found = FALSE;
        if (const TY_PATH *path = picture->viewFilePath())
            cache->remove(path, &dropped, &found);
        if (errorPending())
            return;
    }
    if (!maskScene) {
        if (!ops->isOpen(picture))
            delete picture;
        return;
    }
    // The base is fetched while the mask scene still exists, since the scene is the key to it.
    PICTURE *base = ops->takeMaskSceneBase(picture);
    delete picture;
    if (base != nullptr && !ops->isOpen(base)) {
        ops->forceClose(base);
        delete base;
    }
}

void BRED_LIST::closePicture(PICTURE *picture)
{
    CALL_GUARD guard;
    SESSION_PICTURE_OPS *ops = SESSION_PICTURE_OPS::current();
    // Each pass searches again from the front, because dropEditor has just changed the list.
    for (BRED *bred = firstOver(picture); bred != nullptr; bred = firstOver(picture)) {
        dropEditor(bred);
        if (!ops->keepsPicturesOpen()) {
            ops->close(picture, TRUE);
            if (errorPending())
                return;
        }
    }
    if (ops->closesOnLastView(picture) && !ops->isOpen(picture))
        ops->forceClose(picture);
}
