#include "effects/library_start_up.h"

#include <new>

#include "effects/brighten_op.h"
#include "foundation/error_slots.h"
#include "paint/session_gi_op_host.h"

LIBRARY_START_UP::~LIBRARY_START_UP()
{
    delete giOpHost;
    if (SESSION_START_UP::current() == this)
        SESSION_START_UP::install(nullptr);
}

void LIBRARY_START_UP::setPalettes(GI_OP_PALETTES *palettes_now)
{
    palettes = palettes_now;
    if (giOpHost != nullptr)
        giOpHost->setPalettes(palettes);
}

void LIBRARY_START_UP::installPrototypeRows() { installEffectPrototypeRows(); }

void LIBRARY_START_UP::sessionStarted(SESSION *session)
{
    // A session made while another runs answers from then on.
    delete giOpHost;
    hostSession = nullptr;
    giOpHost = new (std::nothrow) SESSION_GI_OP_HOST(session);
    if (giOpHost == nullptr) {
        reportOutOfMemory("LIBRARY_START_UP::sessionStarted( SESSION * )");
        return;
    }
    hostSession = session;
    giOpHost->setPalettes(palettes);
    giOpHost->install();
}

void LIBRARY_START_UP::sessionEnding(SESSION *session)
{
    if (session != hostSession)
        return;
    delete giOpHost;
    giOpHost = nullptr;
    hostSession = nullptr;
}
