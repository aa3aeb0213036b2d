// COLOR_DIST_FILT: the colour criterion of the magic wand, the brush trace
// and the colour-limited fill.  Each seed colour is widened by per-channel
// tolerances into a box in one of three colour models (901 RGB, 902 CMY,
// 903 HSB with hue in degrees and saturation and brightness in percent); a
// pixel passes when its colour lies inside any box, bounds included.
//
// The answer is exactly that of a scan over every box.  A word of 32
// candidate pixels is judged in one call: with a moderate number of boxes
// each channel value looks up the set of boxes that admit it, and a pixel
// passes when the three sets share a box; with many boxes the sorted boxes
// are scanned up to the first whose lowest first channel lies above the
// pixel's.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/long_point.h"
#include "foundation/types.h"
#include "masks/filter.h"

class GEOM_COMP;
class GEOM_INTERP;
class PIX_STORE;

constexpr int32_t COLOR_DIST_MODEL_RGB = 901;
constexpr int32_t COLOR_DIST_MODEL_CMY = 902;
constexpr int32_t COLOR_DIST_MODEL_HSB = 903;

constexpr int32_t ERR_COLOR_DIST_MODEL = -23200;      // "Unknown color model"
constexpr int32_t ERR_COLOR_DIST_COLUMNS = -23202;    // "No implementation for pixel columns"
constexpr int32_t ERR_COLOR_DIST_VEC = -23203;        // "Unknown Pix_Vec type"
constexpr int32_t ERR_COLOR_DIST_NO_SEED = -23204;    // "No seed were selected"

// One seed box: the inclusive low and high bound of each channel.
struct SEED_BOX {
    int16_t low1, high1, low2, high2, low3, high3;
    bool operator==(const SEED_BOX &) const = default;
};

class COLOR_DIST_FILT : public FILTER {
public:
    explicit COLOR_DIST_FILT(Otype pixel_type);
    ~COLOR_DIST_FILT() override;

    // The model (901 to 903) and both tolerance triples, each a fraction of
    // its channel's range.
    void setCriteria(int32_t model, float t1, float t2, float t3);
    void viewCriteria(int32_t *model, float *t1, float *t2, float *t3) const;
    // Accepts 901 to 903; any other model reports -23200 and changes nothing.
    void _setColorModel(int32_t filter_model_type);
    // Tolerances below and above the seed may differ.
    void setTolerances(const float below_t[3], const float above_t[3]);

    // Replaces the seeds by the colour of the pixel at the point (store
    // coordinates).  A point outside the store reads nothing and leaves no
    // seed.
    void addSeed(PIX_STORE *pix_store, const LONG_POINT &point);
    // Replaces the seeds by the colours of every pixel the interpreter
    // produces for the shape inside the store; -23204 when there is none.
    void addSeeds(PIX_STORE *pix_store, GEOM_INTERP *interp, GEOM_COMP *shape);
    void clearSeeds();

    int32_t viewSeedCount() const { return int32_t(boxes.size()); }
    const std::vector<SEED_BOX> &viewSeedBoxes() const { return boxes; }

    // The pixel's colour in the model's channels (red, green, blue given).
    void toModel(const int32_t *colour, int32_t *c) const;
    // Whether a colour (red, green, blue) lies in a seed box.
    Boolean passes(const int32_t *colour) override;

protected:
    void _initForFiltering() override;
    uint32_t _passWord(const unsigned char *first, int32_t bytes, uint32_t bits) override;

private:
    void addBoxesFor(const int32_t *colour, std::vector<SEED_BOX> &into) const;
    void finishSeeds(std::vector<SEED_BOX> &gathered);
    void buildTables();
    bool inBoxes(const int32_t *c) const;

    int32_t model = COLOR_DIST_MODEL_RGB;
    float below[3] = {0.25f, 0.25f, 0.25f};
    float above[3] = {0.25f, 0.25f, 0.25f};
    std::vector<SEED_BOX> boxes;

    // Per channel and channel value, the boxes that admit it, as bit sets
    // of `setWords` words; empty when the boxes are scanned instead.
    int32_t setWords = 0;
    int32_t tableSpan[3] = {0, 0, 0};
    std::vector<uint64_t> table[3];
    // With one word of boxes in RGB or CMY, the same sets by stored byte.
    bool rawWord = false;
    uint64_t rawTable[3][256] = {};
    // Where the colour bytes of the row's pixels are.
    int32_t colourAt[3] = {1, 2, 3};
    Otype tablesFor = -1;
};
