/*
 * Opens pictures a dialog needs for a while and drops them again. Opening goes through the
 * program's file selector, so the session's current picture is noted before and put back if it has
 * changed. Dropping first asks whether a document, the session or another opener still holds the
 * picture, then goes through the session's picture cache to delete it. A failed opening ends as
 * null with the error state cleared.
 */
#include "app/panels/dialogs/picked_pictures.h"

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "editor/session.h"
#include "effects/ty_utilities.h"
#include "foundation/error_slots.h"
#include "formats/custom_file_select.h"
#include "picture/libraries/picture_cache.h"
#include "picture/picture/picture.h"

PICTURE *openPickedPicture(const std::string &path)
{
    SESSION *session = SESSION::current();
    if (session == nullptr || path.empty())
        return nullptr;
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    TY_UTILITIES utilities;
    const int16_t format = utilities.formatIndexOfExtension(path.c_str());
    PICTURE *picture = nullptr;
    theFileSelect().openPicture(path.c_str(), &picture, format);
    const bool failed = errorPending() || picture == nullptr;
    clearError();
    PICTURE *now = nullptr;
    session->viewCurrentPicture(&now);
    if (now != current) {
        session->setCurrentPicture(current);
        clearError();
    }
    if (failed && picture != nullptr) {
        letPickedPictureGo(picture);
        picture = nullptr;
    }
    return picture;
}

bool pictureInUse(PICTURE *picture)
{
    SESSION *session = SESSION::current();
    // Without a session the use can't be checked, so the answer is "in use"; this also keeps
    // letPickedPictureGo from going on to a null session.
    if (session == nullptr || picture == nullptr)
        return true;
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    if (picture == current || picture->isAcquired())
        return true;
    if (BRED_LIST *editors = session->viewBredList(); editors != nullptr)
        for (BRED *editor : editors->viewEditors())
            if (editor->viewPicture() == picture)
                return true;
    return false;
}

void letPickedPictureGo(PICTURE *picture)
{
    if (picture == nullptr || pictureInUse(picture))
        return;
    SESSION *session = SESSION::current();
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    clearError();
    // The cache is searched by file path, so a picture without one can't be looked up and is left
    // alone.
    if (cache == nullptr || picture->viewFilePath() == nullptr)
        return;
    PICTURE *taken = nullptr;
    Boolean found = FALSE;
    cache->remove(picture->viewFilePath(), &taken, &found);
    clearError();
    // A picture the cache does not list is not ours to delete.
    if (found && taken == picture)
        delete picture;
}
