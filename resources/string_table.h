// The string table: the texts the library and the application name by id
// (messages, captions, folder names), compiled in.
#pragma once

#include <cstddef>
#include <cstdint>

struct STRING_ENTRY {
    int32_t id;
    const char *text;
};

// The text of an id; "" for an id the table does not hold.
const char *loadString(int32_t id);

// The whole table, in ascending id order (for checks of the table itself).
const STRING_ENTRY *viewStringTable(size_t *count);
