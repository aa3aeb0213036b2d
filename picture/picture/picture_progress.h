// Progress of the picture's passes, reported through the session when
// there is one (a picture without a session reports nothing).
#pragma once

#include <cstdint>

#include "foundation/session_services.h"

inline void pictureBeginStep()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->beginProgressStep();
}
inline void pictureEndStep()
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->endProgressStep();
}
inline void pictureReportCount(int32_t done, int32_t total)
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->reportProgressCount(done, total);
}
inline void pictureReportFraction(float fraction)
{
    if (SESSION_SERVICES *session = SESSION_SERVICES::current())
        session->reportProgress(fraction);
}
