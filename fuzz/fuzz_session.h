// The session of a fuzz target that opens files through the session's
// caches: its files, scratch pages and user folders live in the folder of
// this process (processFolder).  A picture the session's picture cache
// keeps can be dropped from it.
#pragma once

#include <string>

#include "editor/session.h"
#include "foundation/address_sanitizer.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "picture/libraries/picture_cache.h"
#include "picture/picture/picture.h"
#include "platform/glyph_source.h"

#ifdef LW_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

// Starts the process's one session, its scratch folder inside the process
// folder; later calls do nothing.
inline void startProcessSession(const char *name)
{
    static SESSION *session = [name] {
        static std::string scratch = processFolder(name) + "scratch/";
        SESSION::setScratchFolder(scratch.c_str());
        useProcessUserFolders(name);
        SESSION *made = new SESSION();
        // fontconfig reads its configuration once, on first use, and keeps
        // part of what it read where the leak check made after each input
        // cannot see it (the check at exit finds nothing).  Read here, with
        // that check looking away, the input that first lays text is not
        // taken for a leak.
        {
#ifdef LW_ADDRESS_SANITIZER
            __lsan::ScopedDisabler fontconfigLoad;
#endif
            GLYPH_SOURCE::familyList();
        }
        return made;
    }();
    (void)session;
}

// Takes the picture the session's picture cache keeps for the path out of
// the cache and deletes it, so that the next input at that path is read
// anew.
inline void dropCachedPicture(const std::string &path)
{
    SESSION *session = SESSION::current();
    PICTURE_CACHE *cache = nullptr;
    if (session != nullptr)
        session->viewPictureCache(&cache);
    if (cache == nullptr)
        return;
    TY_PATH where(path.c_str());
    PICTURE *taken = nullptr;
    Boolean found = FALSE;
    cache->remove(&where, &taken, &found);
    if (found && taken != nullptr) {
        taken->forceClose();
        resetErrorState();
        delete taken;
    }
    resetErrorState();
}
