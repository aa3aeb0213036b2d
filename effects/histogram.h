// Histograms: how many pixels of an area have each level 0 to 255, per
// colour channel.
//
// `CHANNEL_HISTOGRAM` holds the 256 counts of one channel;
// `HISTOGRAM_ARRAY` four of them, tables 0 to 3.  Colour channel k of a
// pixel (1 to n-1 of its type's n channels; channel 0 is alpha) is counted
// in table k-1: red, green, blue in 0 to 2 for RGB, the four inks in 0 to 3
// for CMYK, the value in 0 for the one-channel types with alpha; a type
// without alpha (the one-byte mask) counts nothing.  Levels are straight
// colour: c x 255 / a of a pixel with alpha a, truncated; a colour above
// its alpha counts at 255; pixels with alpha 0 are not counted.
//
// Effects keep an array inside their stored record; its record form is
// 4116 bytes: a reserved word, then each table as a reserved word and its
// 256 counts, little-endian (table t, level v at byte 8 + 1028 t + 4 v).
// A record with a negative count is damage.
//
// `HISTOGRAM` is the name of the reference to an array that an operation
// hands out: the caller reads the effect's own array and does not own it.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class GEOM_INTERP;
class PIX_STORE;
class PIX_VEC;
class PIX_VEC_LIST;
class TILE;

constexpr int32_t HISTOGRAM_LEVELS = 256;
constexpr int32_t HISTOGRAM_TABLES = 4;
constexpr int32_t CHANNEL_HISTOGRAM_RECORD_BYTES = 4 + 4 * HISTOGRAM_LEVELS;
constexpr int32_t HISTOGRAM_ARRAY_RECORD_BYTES = 4 + HISTOGRAM_TABLES * CHANNEL_HISTOGRAM_RECORD_BYTES;

class CHANNEL_HISTOGRAM {
public:
    CHANNEL_HISTOGRAM() = default;
    CHANNEL_HISTOGRAM(const CHANNEL_HISTOGRAM &other) = default;
    CHANNEL_HISTOGRAM &operator=(const CHANNEL_HISTOGRAM &other);
    bool operator==(const CHANNEL_HISTOGRAM &other) const;

    void reset();
    // The equalisation map of the table: target[v] = trunc(cum(v) / (total
    // x f)), f the single-precision value nearest 1/255, so a level whose
    // cumulative count is the total maps to 254.  An empty table (total 0)
    // maps every level to itself.
    void computeCumulativeMap(uint8_t target[HISTOGRAM_LEVELS]) const;
    // The largest count; 0 for an empty table.
    int32_t viewMaxCount() const;

    int32_t viewCount(int32_t level) const { return counts[level]; }
    void addCount(int32_t level, int32_t count) { counts[level] += count; }

    // The record form (1028 bytes); the reserved word is left as it is.
    void storeRecord(unsigned char *record) const;
    // False (and the table unchanged) for a record with a negative count.
    bool readRecord(const unsigned char *record);

private:
    int32_t counts[HISTOGRAM_LEVELS] = {};
};

class HISTOGRAM_ARRAY {
public:
    HISTOGRAM_ARRAY() = default;
    HISTOGRAM_ARRAY(const HISTOGRAM_ARRAY &other) = default;
    HISTOGRAM_ARRAY &operator=(const HISTOGRAM_ARRAY &other);
    bool operator==(const HISTOGRAM_ARRAY &other) const;

    void reset();
    CHANNEL_HISTOGRAM &viewTable(int32_t t) { return tables[t]; }
    const CHANNEL_HISTOGRAM &viewTable(int32_t t) const { return tables[t]; }

    // Adds the pixels of one pixel vector.
    void updateHistogramArrForPixVec(PIX_VEC *pix_vec);
    // Adds every run of a list, read from one tile.
    void updateHistogramArrForPixVecList(PIX_VEC_LIST *list, TILE *tile);
    // Adds the pixels a shape interpreter's shape covers in a store, read
    // at its current level or the level before the uncommitted changes.
    void updateHistogramArrForGeom(GEOM_INTERP *interpreter, Otype type, PIX_STORE *store, Boolean current_level);
    // Rebuilds the array from the pixels under the interpreter's shape;
    // with use_current_picture the store and type become the current
    // picture's (-3 when there is none).
    void buildHistogramArr(GEOM_INTERP *interpreter, Boolean use_current_picture, Boolean current_level,
                           Otype *type_ptr, PIX_STORE **store_ptr);

    // The largest total over the four tables at one level; the highest
    // level with that total goes to level_ptr when given.
    int32_t viewPeakLevel(int32_t *level_ptr = nullptr) const;
    // The largest single count of any table.
    int32_t viewMaxCount() const;
    // The sum of the four tables' counts at a level.
    void viewCountAt(int32_t level, int32_t *count_ptr) const;
    // Adds tables 1 to 3 into table 0 (which changes) and maps table 0.
    void computeEqualization(uint8_t target[HISTOGRAM_LEVELS]);

    void storeRecord(unsigned char *record) const;
    bool readRecord(const unsigned char *record);

private:
    // Counts one pixel of a type with n channels (alpha first).
    void countPixel(const unsigned char *pixel, int32_t channels);

    CHANNEL_HISTOGRAM tables[HISTOGRAM_TABLES];
};

typedef HISTOGRAM_ARRAY *HISTOGRAM;
