/*
 * Keeps heap copies of strings as the members of a linked list and frees them itself. Searches
 * walk from the first member and leave the match current, which is the position removal then works
 * on. An empty text takes no heap block; its member is null.
 */
#include "foundation/string_list.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"

namespace {

// A copy of the text, or null for an empty text; *failed on no memory.
char *copyOf(const char *text, bool *failed)
{
    *failed = false;
    if (text == nullptr || text[0] == '\0')
        return nullptr;
    size_t n = std::strlen(text);
    char *copy = new (std::nothrow) char[n + 1];
    // A null return alone is ambiguous, since an empty text gives null too; the flag is what marks
    // the failure.
    if (copy == nullptr) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(copy, text, n + 1);
    return copy;
}

bool sameText(LL_Member member, const char *text)
{
    return std::strcmp(STRING_LIST::textOf(member), text ? text : "") == 0;
}

} // namespace

STRING_LIST::~STRING_LIST()
{
    deleteAll();
}

void STRING_LIST::addString(const char *text)
{
    CALL_GUARD guard;
    bool failed = false;
    char *copy = copyOf(text, &failed);
    if (failed) {
        reportOutOfMemory("STRING_LIST::addString( char * )");
        return;
    }
    addAtEnd(copy);
    if (errorPending())
        delete[] copy;
}

void STRING_LIST::addStringFirst(const char *text)
{
    CALL_GUARD guard;
    bool failed = false;
    char *copy = copyOf(text, &failed);
    if (failed) {
        reportOutOfMemory("STRING_LIST::addStringFirst( char * )");
        return;
    }
    LL_Member first = nullptr;
    Boolean found = FALSE;
    viewFirst(&first, &found);
    // viewFirst has made the first member current, so addBefore puts the copy ahead of it; an
    // empty list has no such member.
    if (found)
        addBefore(copy);
    else
        addAtEnd(copy);
    if (errorPending())
        delete[] copy;
}

// Walks to the first member equal to the text and leaves it current.
Boolean STRING_LIST::seekString(const char *text, LL_Member *member)
{
    *member = nullptr;
    Boolean more = FALSE;
    viewFirst(member, &more);
    while (more) {
        if (sameText(*member, text))
            return TRUE;
        viewNext(member, &more);
    }
    return FALSE;
}

void STRING_LIST::findString(const char *text, Boolean *found)
{
    CALL_GUARD guard;
    LL_Member member = nullptr;
    *found = seekString(text, &member);
}

void STRING_LIST::removeString(const char *text)
{
    CALL_GUARD guard;
    LL_Member member = nullptr;
    if (!seekString(text, &member))
        return;
    remove();
    if (!errorPending())
        delete[] (char *)member;
}

void STRING_LIST::deleteAll()
{
    LL_Member member = nullptr;
    Boolean more = FALSE;
    viewFirst(&member, &more);
    // The flag drives the loop, not the pointer: a null member is a stored empty string, and
    // deleting null does nothing.
    while (more) {
        delete[] (char *)member;
        viewNext(&member, &more);
    }
    removeAll();
}
