// The session's filter-run object, PLUG_IN_EFFECT_MANAGER, is an effect and
// lives in the effects layer above the session.  That layer installs how
// one is made over a plug-ins folder, handed a new folder and ended; the
// session makes its one on first request through it.  Without an installed
// maker (a program without the effects layer) the session has none and
// reports nothing.
#pragma once

class PLUG_IN_EFFECT_MANAGER;

struct PLUG_IN_EFFECT_MANAGER_MAKER {
    PLUG_IN_EFFECT_MANAGER *(*make)(const char *folder);
    void (*setFolder)(PLUG_IN_EFFECT_MANAGER *manager, const char *folder);
    void (*end)(PLUG_IN_EFFECT_MANAGER *manager);
};

// Installs the maker (null: none).  The caller keeps ownership.
void installPlugInEffectManagerMaker(const PLUG_IN_EFFECT_MANAGER_MAKER *maker);
const PLUG_IN_EFFECT_MANAGER_MAKER *currentPlugInEffectManagerMaker();
