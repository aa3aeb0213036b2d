// A list of owned copies of zero-terminated strings: the checkpoint names of
// an entity store, newest first.  An empty string is kept as a null member.
// Equality is exact, byte for byte.
#pragma once

#include "foundation/linked_list.h"

class STRING_LIST : public LINKED_LIST {
public:
    STRING_LIST() = default;
    // Deletes every member, then the list.
    ~STRING_LIST() override;

    // Adds a copy at the end; it becomes current.  Out of memory: code 1.
    void addString(const char *text);
    // Adds a copy before the first member.  Out of memory: code 1.
    void addStringFirst(const char *text);
    // Makes the first member equal to the text current.
    void findString(const char *text, Boolean *found);
    // Removes the first member equal to the text and frees it; nothing
    // happens when there is none.
    void removeString(const char *text);
    // Frees every member and empties the list.
    void deleteAll();
    // The text of a member handed out by the list's walk ("" for null).
    static const char *textOf(LL_Member member) { return member ? (const char *)member : ""; }

private:
    Boolean seekString(const char *text, LL_Member *member);
};
