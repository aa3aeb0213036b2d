/*
 * Manages the two heap strings of a search request, so that a block made here with new[] is
 * released by delete[] in a setter or the destructor. The constructor and both setters copy
 * through one helper, so a null field after a non-null argument means that memory ran out.
 */
#include "text/search_string.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"

namespace {

// A heap copy of the string, or null (with the error pending) when the
// copy could not be made.
char *copyOfSearchText(const char *text, const char *where)
{
    size_t n = std::strlen(text);
    char *copy = new (std::nothrow) char[n + 1];
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    // The n + 1 bytes carry the terminating zero along: "ab" takes 3 bytes, and a string without
    // characters still gets a block of 1 byte.
    std::memcpy(copy, text, n + 1);
    return copy;
}

} // namespace

SEARCH_STRING::SEARCH_STRING(const char *find, const char *replace, Boolean match_case, Boolean exact_match,
                             Boolean in_selection_only, Boolean through_picture, Boolean restart,
                             Boolean apply_format)
    : matchCase(match_case), exactMatch(exact_match), restartSearch(restart),
      replaceInSelectionOnly(in_selection_only), replaceThroughPicture(through_picture), applyFormat(apply_format),
      font(TY_FONT::zeroed())
{
    static const char WHERE[] = "SEARCH_STRING::SEARCH_STRING";
    if (find != nullptr) {
        findStr = copyOfSearchText(find, WHERE);
        if (findStr == nullptr)
            return;
    }
    if (replace != nullptr)
        replaceStr = copyOfSearchText(replace, WHERE);
}

SEARCH_STRING::~SEARCH_STRING()
{
    delete[] findStr;
    delete[] replaceStr;
}

void SEARCH_STRING::setFindStr(const char *find)
{
    // The old block goes before the new text is read, so find must not point into findStr.
    delete[] findStr;
    findStr = nullptr;
    if (find != nullptr)
        findStr = copyOfSearchText(find, "SEARCH_STRING::setFindStr");
}

void SEARCH_STRING::setReplaceStr(const char *replace)
{
    delete[] replaceStr;
    replaceStr = nullptr;
    if (replace != nullptr)
        replaceStr = copyOfSearchText(replace, "SEARCH_STRING::setReplaceStr");
}
