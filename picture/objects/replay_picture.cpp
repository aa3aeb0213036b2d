/*
 * Finds the session's current picture and casts it to REPLAY_PICTURE, giving null without a
 * session, a picture or that interface.
 */
#include "picture/objects/replay_picture.h"

#include "foundation/session_services.h"
#include "pixels/store_picture.h"

REPLAY_PICTURE *currentReplayPicture()
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session == nullptr)
        return nullptr;
    STORE_PICTURE *picture = nullptr;
    session->viewCurrentPicture(&picture);
    return picture != nullptr ? dynamic_cast<REPLAY_PICTURE *>(picture) : nullptr;
}
