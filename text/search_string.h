// SEARCH_STRING: one request of the Replace Text dialog, handed to
// SEARCH_TEXT_OP: what to look for, what to put in its place, how to match,
// and optionally the format the replaced texts take.  The record owns both
// strings; a null string and an empty one differ, and a null find string
// never reaches the search.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "geometry/ty_text.h"

class SEARCH_STRING {
public:
    // Each non-null string is copied; a null one leaves its field null.
    // When a copy fails the error is pending and the rest is left unset.
    SEARCH_STRING(const char *find = nullptr, const char *replace = nullptr, Boolean match_case = FALSE,
                  Boolean exact_match = FALSE, Boolean in_selection_only = FALSE, Boolean through_picture = FALSE,
                  Boolean restart = FALSE, Boolean apply_format = FALSE);
    virtual ~SEARCH_STRING();
    SEARCH_STRING(const SEARCH_STRING &) = delete;
    SEARCH_STRING &operator=(const SEARCH_STRING &) = delete;

    // Free the old string first; null leaves the field null.
    void setFindStr(const char *find);
    void setReplaceStr(const char *replace);

    char *findStr = nullptr;
    char *replaceStr = nullptr;
    Boolean matchCase = FALSE;
    Boolean exactMatch = FALSE;
    Boolean restartSearch = FALSE;
    Boolean replaceInSelectionOnly = FALSE;
    Boolean replaceThroughPicture = FALSE;
    Boolean applyFormat = FALSE;
    int32_t angle = 0;
    int32_t letterSpacing = 0;
    int32_t alignment = 0;
    int32_t lineSpacing = 0;
    Boolean fitToFrame = FALSE;
    Boolean spacingEnabled = FALSE;
    TY_FONT font;
};
