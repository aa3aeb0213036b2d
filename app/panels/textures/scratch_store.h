// The scratch stores behind the previews of dialogs and panels: made by the
// session's scratch manager and given back to it, so that none outlives
// the window that showed it.
#pragma once

class PIX_STORE;

// A new temporary store of the session's scratch manager (not a
// current-level store) into the pointer; nothing is made on disk until the
// caller creates the store.  A library error is shown and abandons the
// command (CUserException).
void CreateScratchStore(PIX_STORE *&pStore);

// Resets, unlists and deletes the store and clears the pointer; nothing
// for a null pointer.  A library error is shown and abandons the command.
void ReleaseScratchStore(PIX_STORE *&pStore);
