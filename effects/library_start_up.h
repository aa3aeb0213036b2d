// LIBRARY_START_UP: the start-up of a session in a program that holds the
// whole imaging library.  Before the prototype table is built it installs
// the rows of the effect operations; once the session is made it makes the
// session-side host of the interpreter-driven operations, installs it and
// keeps it until the session ends.  The application hands over its palettes
// (the operation-mask button and the Texture page) here; until it does, the
// host answers as without them.
//
// The program installs one before it makes its session (`install`) and
// takes it out again after the session is gone.
#pragma once

#include "editor/session_start_up.h"

class GI_OP_PALETTES;
class SESSION_GI_OP_HOST;

class LIBRARY_START_UP : public SESSION_START_UP {
public:
    LIBRARY_START_UP() = default;
    // Takes its host out where still in force and uninstalls itself.
    ~LIBRARY_START_UP() override;
    LIBRARY_START_UP(const LIBRARY_START_UP &) = delete;
    LIBRARY_START_UP &operator=(const LIBRARY_START_UP &) = delete;

    void install() { SESSION_START_UP::install(this); }
    // The palettes (not owned), for the host in force and every later one.
    void setPalettes(GI_OP_PALETTES *palettes_now);
    // The host of the running session, null while none runs.
    SESSION_GI_OP_HOST *viewGiOpHost() const { return giOpHost; }

    void installPrototypeRows() override;
    void sessionStarted(SESSION *session) override;
    void sessionEnding(SESSION *session) override;

private:
    GI_OP_PALETTES *palettes = nullptr;
    SESSION_GI_OP_HOST *giOpHost = nullptr;
    // The session the host answers from.
    SESSION *hostSession = nullptr;
};
