// COLOR_INDEX_TABLE: up to 256 indexed colours, each entry four bytes
// (0, red, green, blue), and the search for the entry nearest to a colour.
//
// The nearest entry is the one at the least squared distance in red,
// green and blue, the lowest index on a tie.  It is searched for every
// colour: a cache shared by the colours of a coarser cell would answer
// whichever colour of the cell came first, so two colours of one cell on
// either side of a midpoint between entries would get the same entry.
// The exact-match shortcut, when enabled and asked for, answers the entry
// found last when the colour is exactly that entry.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class COLOR_INDEX_TABLE {
public:
    static constexpr int32_t MAX_ENTRIES = 256;

    // Empty: no entries.
    COLOR_INDEX_TABLE() = default;

    // Entries 0..215 become the web colours: red levels slowest, blue
    // fastest, each level a multiple of 51.
    void fillWebColors();
    // Sets entry `index` (0..255) and grows the count to cover it; an index
    // outside the table is refused with false.
    bool setEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue);
    int32_t viewCount() const { return count; }
    // Red, green and blue of an entry; black for an index outside the count.
    void viewEntry(int32_t index, uint8_t *red, uint8_t *green, uint8_t *blue) const;
    // The index of the entry nearest to the colour (components clamped
    // into 0..255); 0 for an empty table.
    int32_t nearestIndex(int32_t red, int32_t green, int32_t blue, Boolean exactMatch);
    void enableExactShortcut(Boolean enable) { exactShortcut = enable; }

    uint8_t entries[MAX_ENTRIES][4] = {};

private:
    int32_t count = 0;
    Boolean exactShortcut = FALSE;
    int32_t lastIndex = -1;
};
