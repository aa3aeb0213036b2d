// What the library pages ask of the program: the Replace Text dialog over
// the texts a lens library or an animation file brings in (the text
// dialogs' list window over the library's list model).  Installed with
// the session.
#pragma once

#include "app/libraries/library_frame.h"

class SHELL_LIBRARY_TEXT_REPLACER : public LIBRARY_TEXT_REPLACER {
public:
    INT_PTR replaceTexts(TEXTINFO_LIST *list, BOOL *replaced) override;
};
