/*
 * Fills a small palette and searches it linearly for the entry closest to a colour. Setting an
 * entry raises the count that bounds the search and drops the remembered index, which nearestIndex
 * sets again for its exact-match shortcut.
 */
#include "pixels/color_index_table.h"

#include <algorithm>

void COLOR_INDEX_TABLE::fillWebColors()
{
    // The index equals 36 x red + 6 x green + blue: levels 1, 2, 3 give 36 + 12 + 3 = 51, the
    // colour (51, 102, 153).
    int32_t index = 0;
    for (int32_t red = 0; red < 6; ++red)
        for (int32_t green = 0; green < 6; ++green)
            for (int32_t blue = 0; blue < 6; ++blue)
                setEntry(index++, uint8_t(51 * red), uint8_t(51 * green), uint8_t(51 * blue));
    count = std::max(count, int32_t(216));
    lastIndex = -1;
}

bool COLOR_INDEX_TABLE::setEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue)
{
    if (index < 0 || index >= MAX_ENTRIES)
        return false;
    entries[index][0] = 0;
    entries[index][1] = red;
    entries[index][2] = green;
    entries[index][3] = blue;
    count = std::max(count, index + 1);
    // The remembered entry may be the one just changed.
    lastIndex = -1;
    return true;
}

void COLOR_INDEX_TABLE::viewEntry(int32_t index, uint8_t *red, uint8_t *green, uint8_t *blue) const
{
    const bool inside = index >= 0 && index < count;
    *red = inside ? entries[index][1] : 0;
    *green = inside ? entries[index][2] : 0;
    *blue = inside ? entries[index][3] : 0;
}

int32_t COLOR_INDEX_TABLE::nearestIndex(int32_t red, int32_t green, int32_t blue, Boolean exactMatch)
{
    red = std::clamp(red, int32_t(0), int32_t(255));
    green = std::clamp(green, int32_t(0), int32_t(255));
    blue = std::clamp(blue, int32_t(0), int32_t(255));
    if (exactMatch && exactShortcut && lastIndex >= 0 && lastIndex < count && entries[lastIndex][1] == red &&
        entries[lastIndex][2] == green && entries[lastIndex][3] == blue)
        return lastIndex;
    int32_t best = 0;
    int32_t bestDistance = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dr = entries[i][1] - red, dg = entries[i][2] - green, db = entries[i][3] - blue;
        const int32_t distance = dr * dr + dg * dg + db * db;
        // Strictly less, so the lowest index wins a tie. The largest distance, 3 x 255 x 255 =
        // 195075, fits easily.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    lastIndex = count > 0 ? best : -1;
    return best;
}
