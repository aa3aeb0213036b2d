// SESSION_START_UP: what the layers above the editor add to a session's
// start-up and take away at its end.  The operation classes of the
// painting and effect layers fill rows of the prototype table, and their
// hosts answer from the session; the editor cannot name them, so whatever
// sets up the program (the application, a test's main) installs one
// implementation here before it makes the session.  Without one a session
// starts with the editor's own rows only and no host of those layers.
#pragma once

class SESSION;

class SESSION_START_UP {
public:
    static SESSION_START_UP *current() { return installed; }
    // Installs the start-up (null: none); it must outlive every session
    // made while it is installed.
    static void install(SESSION_START_UP *start_up) { installed = start_up; }

    // Installs the makers of the prototype rows whose classes live above
    // the editor; called after the editor's own rows and before the table
    // is built.
    virtual void installPrototypeRows() = 0;
    // The session is made: the hosts that answer from it go in.
    virtual void sessionStarted(SESSION *session) = 0;
    // The session is about to go: its hosts go first.  Also called for a
    // session whose start failed, which was never reported started.
    virtual void sessionEnding(SESSION *session) = 0;

protected:
    SESSION_START_UP() = default;
    virtual ~SESSION_START_UP() = default;

private:
    static inline SESSION_START_UP *installed = nullptr;
};
