// CONVOLUTION: the base of every filter whose output pixel is a weighted
// sum of a rectangular window of source pixels (blur, sharpen, Gaussian
// blur, ...).  It keeps the kernel and runs three roads:
// - the vector road (`loadPixelData`): the kernel in 16.16 fixed point over
//   each pixel's window; alpha convolved (or, without `kernelOption1`, the
//   source alpha kept) and clamped to 0..channelMax, colours to 0..alpha;
// - the block road (`_perform`): each tile's neighbourhood handed to the
//   subclass's `_convolveBlock`, which may answer that it wrote nothing;
// - the separable fast road (`fastPath`, `_setupSpeedLuts`): a symmetric
//   one-dimensional kernel of 10-bit products, run down the columns and
//   then along the rows; each output is floor(S / 4), S the sum of the
//   products at the taps, the table held so that S never passes 1023;
//   a reach whose products all have a linear form is computed by
//   multiplication instead, with the same bytes.
// `setupFlag` decides which form of the kernel `setKernel` keeps: the
// single-precision form for the block road, the fixed-point form for the
// vector road.  Beyond the store's edges every road sees the edge pixels
// repeated.
//
// Stored body: the effect word only (type 24, 4 bytes, no references); the
// kernel is rebuilt by each subclass from its own settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "transforms/area_effect.h"

constexpr int32_t CONVOLUTION_TYPE = 24;
constexpr int32_t CONVOLUTION_BODY_END = 4;
constexpr int32_t ERR_HOTSPOT_RANGE = -12002;

class CONVOLUTION : public AREA_EFFECT {
public:
    explicit CONVOLUTION(const ImplConstr &args);
    ~CONVOLUTION() override;
    static ImplConstr newArgs() { return newPersArgs(CONVOLUTION_TYPE, CONVOLUTION_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void loadPixelData(PIX_VEC_LIST *list) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    // With a fixed-point kernel, false as soon as one weight differs.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *, float) override { return FALSE; }
    void _perform() override;

    // Keeps the first windowCount weights (the window set first) in the
    // form `setupFlag` asks for.  A fixed-point kernel whose single-
    // precision sum passes 1.001 is divided by that sum first.
    void setKernel(int32_t width, int32_t height, const LONG_POINT &spot, const float weights[]);
    // The fixed-point kernel, row by row; null when there is none.
    const int32_t *viewKernel() const { return fixedKernel.empty() ? nullptr : fixedKernel.data(); }
    const std::vector<float> &viewFloatKernel() const { return floatKernel; }
    const BBOX &viewAttributeBox() const { return attributeBox; }
    void setFastPath(Boolean on) { fastPath = on; }
    // Off: the fast road walks each line through the packed table instead
    // of whole blocks of bytes at once (the same bytes, slower); kept so
    // that tests can hold the block walk to it.
    void setSpanWalk(Boolean on) { spanWalk = on; }
    // The fast road's table: 256 entries of `wordsPerEntry` words.
    const std::vector<uint32_t> &viewSpeedTable() const { return speedTable; }
    int32_t viewWordsPerEntry() const { return wordsPerEntry; }

    // A symmetric kernel: w[0] the centre, w[1..count] the weights at
    // distance 1..count on either side.
    void _setupSpeedLuts(const float w[], int32_t count);
    // Gives every entry's centre what its rounded side products leave of
    // 4 v, so that a flat area keeps its value through both passes (the
    // products alone may fall a level or two short, and an opaque picture
    // would come out partly transparent).
    void balanceSpeedCentres();

protected:
    // One output pixel from the single-precision kernel: channels 1 and
    // up, truncated to 0..255; channel 0 is left alone.
    void _convolvePixel(const unsigned char *window, int32_t ext_row_bytes, unsigned char *out) const;
    // A tile: the output box from its neighbourhood.  Runs on the worker
    // pool, so it reads the effect and writes only `out`.  The base
    // writes nothing and answers false.
    // Whether `_convolveBlock` may answer that it wrote nothing (the base
    // always does; a subclass that always writes says so).
    virtual bool _blockMayWriteNothing() const { return true; }
    virtual bool _convolveBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                const BBOX &out_box);
    // The fast road over the attribute box, in boxes of a tile's height.
    void _speedConvolution();
    // One box of the fast road from its neighbourhood (reach pixels
    // around it); writes only `out` and its thread's own scratch.
    void speedBox(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) const;
    // What a subclass does to a finished box of the fast road before it is
    // written, from the same neighbourhood; runs on the worker pool, so it
    // reads the effect and writes only `out`.  Nothing in the base.
    virtual void _finishSpeedBox(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                                 const BBOX &out_box) const;

    Boolean fastPath = FALSE;
    BBOX attributeBox;
    std::vector<int32_t> fixedKernel;
    std::vector<float> floatKernel;
    std::vector<uint32_t> speedTable;
    int32_t wordsPerEntry = 0;

private:
    void convolveFixed(const unsigned char *window, int32_t ext_row_bytes, unsigned char *out) const;
    // The products of the fast road by distance: taps[d * 256 + v].
    std::vector<int32_t> speedTaps;
    int32_t speedReach = 0;
    void unpackSpeedTable(int32_t count);
    void speedPass(const unsigned char *in, ptrdiff_t tap_step, unsigned char *out, int32_t bpp) const;
    // The packed form of the table: per group of three distances, 256
    // words of three 10-bit products (speedGroups[g * 256 + v]), and the
    // centre products.  Used when no field of a sum of group words can
    // pass 1023 and every product is in 0 .. 1023, so that one 32-bit
    // addition advances three sums exactly.
    std::vector<uint32_t> speedGroups;
    std::vector<uint32_t> speedCentres;
    bool speedPacked = false;
    Boolean spanWalk = TRUE;
    // One pass along a line through the packed table: `line` holds the
    // inputs -reach .. n - 1 + reach, `out` gets n outputs `out_step`
    // apart; `u` and `v` are scratch of n + 2 words each.
    void packedLine(const unsigned char *line, int32_t n, unsigned char *out, ptrdiff_t out_step, uint32_t *u,
                    uint32_t *v) const;
    // One pass over a block of `rows` rows of `cols` bytes (rows `in_row`
    // and `out_row` apart): output (y, i) sums the taps at the same byte
    // of the rows y - reach .. y + reach (`down`), or at the bytes
    // i - reach * step .. i + reach * step of its own row.  Each input is
    // looked up once per group word; the work per tap is then shifts and
    // additions over whole runs of bytes, four at a time.
    void speedSpans(const unsigned char *in, ptrdiff_t in_row, unsigned char *out, ptrdiff_t out_row, int32_t cols,
                    int32_t rows, bool down, int32_t step) const;
    // Both passes of `speedBox` by blocks of bytes.
    void speedBoxBySpans(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                         const BBOX &out_box) const;
public:
    // The widest reach the multiply road takes.
    static constexpr int32_t MULTIPLY_REACH = 128;
    // Whether the multiply road serves this table (its bytes are the
    // table's, so this only says which road runs).
    bool viewsMultiplyRoad() const { return multiplyFits; }
    // Whether the multiply road computes sixteen products at a time in
    // 16-bit lanes for this table (see `wordForms`).
    bool viewsWordLanes() const { return multiplyFits && wordFits; }
    // Off: the multiply road keeps to 32-bit lanes (the same bytes,
    // slower); kept so that tests can hold the 16-bit lanes to them.
    void setWordLanes(Boolean on) { wordLanes = on; }
    // A product of the table as 16-bit arithmetic gives it: t(v) =
    // (high half of ((v << 8) | low) x multiplier, plus offset) >> shift.
    struct WORD_FORM {
        uint16_t multiplier = 0;
        uint16_t offset = 0;
        uint8_t low = 0;
        int32_t shift = 0;
    };

private:
    // The multiply road: for a reach up to MULTIPLY_REACH, each product
    // of the table is (v * M + R) >> shift for every v, so eight sums are
    // computed at once by multiplication instead of looked up byte by
    // byte; the centre either has such a form of its own or is what the
    // balance leaves (4 v less twice the side products, held to
    // 0 .. 1023).  `multiplyPairs` holds M in the low and R in the high half,
    // as a multiply-add of (v, 1) wants them.
    bool multiplyFits = false;
    bool multiplyCentreBalanced = false;
    int32_t multiplyPairs[MULTIPLY_REACH + 1] = {};
    int32_t multiplyShifts[MULTIPLY_REACH + 1] = {};
    // The 16-bit forms of the products at distance 0 .. reach, when every
    // side product has one (and the centre has one or is balanced as
    // above): sixteen sums at a time, the same bytes.
    bool wordFits = false;
    bool wordCentreBalanced = false;
    Boolean wordLanes = TRUE;
    WORD_FORM wordForms[MULTIPLY_REACH + 1] = {};
    // Finds the forms after each change of the table.
    void fitMultiplyForms();
    // Both passes of `speedBox` by the multiply road.
    void speedBoxMultiply(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                          const BBOX &out_box) const;
};

// A fixed square kernel, centred, on both roads: alpha is convolved like
// the colours (or, without `kernelOption1`, kept from the centre pixel),
// and the colours then stay within it.
class FIXED_KERNEL_EFFECT : public CONVOLUTION {
public:
    FIXED_KERNEL_EFFECT(const ImplConstr &args, int32_t own_type, const float *kernel, int32_t side);

    void initEffect(PIX_STORE *store, Otype type) override;
    // Only an effect of the same type and settings.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;

protected:
    // Writes every box once its kernel is set.
    bool _blockMayWriteNothing() const override { return floatKernel.size() < size_t(side) * size_t(side); }
    bool _convolveBlock(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out,
                        const BBOX &out_box) override;

private:
    void setFixedKernel();

    int32_t ownType;
    const float *kernel;
    int32_t side;
};
