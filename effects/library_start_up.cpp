/*
 * Ties the library's operation hosts to the life of a session. Prototype rows are installed by one
 * call; a session's start then makes and installs two hosts plus a shared paste host, and its end
 * takes them away. The palettes are remembered apart from the hosts, so they may be set before or
 * during a session.
 */
#include "effects/library_start_up.h"

#include <new>

#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/foreign_paste_host.h"
#include "foundation/error_slots.h"
#include "paint/session_gi_op_host.h"
#include "paint/session_paint_op_host.h"
#include "text/text_rows.h"
#include "transforms/transform_rows.h"

namespace {

LIBRARY_PASTE_HOST &libraryPasteHost()
{
    static LIBRARY_PASTE_HOST host;
    return host;
}

void dropLibraryPasteHost()
{
    // A paste host that something else has installed since is left in force.
    if (currentForeignPasteHost() == &libraryPasteHost())
        installForeignPasteHost(nullptr);
}

} // namespace

LIBRARY_START_UP::~LIBRARY_START_UP()
{
    dropLibraryPasteHost();
    delete giOpHost;
    delete paintOpHost;
    if (SESSION_START_UP::current() == this)
        SESSION_START_UP::install(nullptr);
}

void LIBRARY_START_UP::setPalettes(GI_OP_PALETTES *palettes_now)
{
    palettes = palettes_now;
    if (giOpHost != nullptr)
        giOpHost->setPalettes(palettes);
}

void LIBRARY_START_UP::installPrototypeRows()
{
    installPaintRows();
    installEffectPrototypeRows();
    installTextRows();
    installTransformRows();
}

void LIBRARY_START_UP::sessionStarted(SESSION *session)
{
    // A session made while another runs answers from then on.
    delete giOpHost;
    delete paintOpHost;
    giOpHost = nullptr;
    paintOpHost = nullptr;
    hostSession = nullptr;
    giOpHost = new (std::nothrow) SESSION_GI_OP_HOST(session);
    paintOpHost = new (std::nothrow) SESSION_PAINT_OP_HOST(session);
    // Either both hosts exist or neither: one failed allocation drops the other too, and
    // hostSession stays null.
    if (giOpHost == nullptr || paintOpHost == nullptr) {
        delete giOpHost;
        delete paintOpHost;
        giOpHost = nullptr;
        paintOpHost = nullptr;
        reportOutOfMemory("LIBRARY_START_UP::sessionStarted( SESSION * )");
        return;
    }
    hostSession = session;
    giOpHost->setPalettes(palettes);
    giOpHost->install();
    paintOpHost->install();
    installForeignPasteHost(&libraryPasteHost());
}

void LIBRARY_START_UP::sessionEnding(SESSION *session)
{
    // When a newer session has taken over, the late end of the older one must not remove the newer
    // one's hosts.
    if (session != hostSession)
        return;
    dropLibraryPasteHost();
    delete giOpHost;
    delete paintOpHost;
    giOpHost = nullptr;
    paintOpHost = nullptr;
    hostSession = nullptr;
}
