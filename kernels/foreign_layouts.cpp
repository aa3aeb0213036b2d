#include "kernels/foreign_layouts.h"

#include <bit>
#include <cstring>
#include <utility>

#include "kernels/color_models.h"
#include "kernels/vector_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t layoutBytes[FOREIGN_LAYOUT_COUNT] = {0, 4, 4, 3, 3, 5, 4, 4, 1, 1, 2};

// 5-bit channels of layout 10 against bytes, rounded to the nearest step
// so that 0 and 31 stand for 0 and 255 and a 5-bit value read and written
// back is unchanged.
inline uint8_t widen5(uint32_t v) { return uint8_t((v * 255u + 15u) / 31u); }
inline uint32_t narrow8(uint32_t v) { return (v * 31u + 127u) / 255u; }

inline void unpack555(const uint8_t *from, uint8_t *rgb)
{
    const uint32_t w = uint32_t(from[0]) | uint32_t(from[1]) << 8;
    rgb[0] = widen5((w >> 10) & 31u);
    rgb[1] = widen5((w >> 5) & 31u);
    rgb[2] = widen5(w & 31u);
}

inline void pack555(uint32_t r, uint32_t g, uint32_t b, uint8_t *to)
{
    const uint32_t w = narrow8(r) << 10 | narrow8(g) << 5 | narrow8(b);
    to[0] = uint8_t(w & 255u);
    to[1] = uint8_t(w >> 8);
}

// ---- reading into RGBA -------------------------------------------------

// Layout 1 holds the bytes of an RGBA pixel in reverse order, both ways.
void reverseFour(const uint8_t *from, uint8_t *to)
{
    to[0] = from[3];
    to[1] = from[2];
    to[2] = from[1];
    to[3] = from[0];
}

void bgrToRgba(const uint8_t *from, uint8_t *to)
{
    to[1] = from[2];
    to[2] = from[1];
    to[3] = from[0];
}

void rgbToRgba(const uint8_t *from, uint8_t *to)
{
    to[1] = from[0];
    to[2] = from[1];
    to[3] = from[2];
}

// The ink cube of the four inks, each taken as it is or inverted.
template <bool Inverted>
void inksToRgba(const uint8_t *from, uint8_t *to)
{
    const uint8_t x = Inverted ? 255 : 0;
    const uint8_t cmyk[5] = {to[0], uint8_t(from[0] ^ x), uint8_t(from[1] ^ x), uint8_t(from[2] ^ x),
                             uint8_t(from[3] ^ x)};
    cmykToArgb(cmyk, to);
}

template <bool Inverted>
void grayToRgba(const uint8_t *from, uint8_t *to)
{
    to[1] = to[2] = to[3] = Inverted ? uint8_t(255 - from[0]) : from[0];
}

void rgb555ToRgba(const uint8_t *from, uint8_t *to) { unpack555(from, &to[1]); }

// ---- reading into CMYKA --------------------------------------------------

// rgbToCmyk of the colour read into an RGBA pixel that carries the CMYK
// pixel's own alpha, so that the alpha comes back as it was.
template <void (*ReadRgb)(const uint8_t *, uint8_t *)>
void rgbLayoutToCmyka(const uint8_t *from, uint8_t *to)
{
    uint8_t rgba[4] = {to[0], 0, 0, 0};
    ReadRgb(from, rgba);
    rgbToCmyk(rgba, to);
}

template <bool Inverted>
void inksToCmyka(const uint8_t *from, uint8_t *to)
{
    const uint8_t x = Inverted ? 255 : 0;
    for (int i = 0; i < 4; ++i) to[i + 1] = uint8_t(from[i] ^ x);
}

// Grey as inks: every ink, black included, is the darkness of the level.
template <bool Inverted>
void grayToCmyka(const uint8_t *from, uint8_t *to)
{
    const uint8_t ink = Inverted ? from[0] : uint8_t(255 - from[0]);
    to[1] = to[2] = to[3] = to[4] = ink;
}

// ---- reading into GRAYA ----------------------------------------------------

template <bool Inverted>
void grayToGraya(const uint8_t *from, uint8_t *to)
{
    to[1] = Inverted ? uint8_t(255 - from[0]) : from[0];
}

// ---- writing -----------------------------------------------------------------

void rgbaToBgr(const uint8_t *from, uint8_t *to)
{
    to[0] = from[3];
    to[1] = from[2];
    to[2] = from[1];
}

void rgbaToRgb(const uint8_t *from, uint8_t *to)
{
    to[0] = from[1];
    to[1] = from[2];
    to[2] = from[3];
}

void rgbaToRgb555(const uint8_t *from, uint8_t *to) { pack555(from[1], from[2], from[3], to); }

void cmykaToBgr(const uint8_t *from, uint8_t *to)
{
    uint8_t rgba[4] = {from[0], 0, 0, 0};
    cmykToArgb(from, rgba);
    rgbaToBgr(rgba, to);
}

template <bool Inverted>
void cmykaToInks(const uint8_t *from, uint8_t *to)
{
    const uint8_t x = Inverted ? 255 : 0;
    for (int i = 0; i < 4; ++i) to[i] = uint8_t(from[i + 1] ^ x);
}

void cmykaToRgb555(const uint8_t *from, uint8_t *to)
{
    uint8_t rgba[4] = {from[0], 0, 0, 0};
    cmykToArgb(from, rgba);
    rgbaToRgb555(rgba, to);
}

void grayaToGray(const uint8_t *from, uint8_t *to) { to[0] = from[1]; }

struct FOREIGN_TABLES {
    ForeignPixelRoutine read[FOREIGN_LAYOUT_COUNT][OTYPE_COUNT];
    ForeignPixelRoutine write[OTYPE_COUNT][FOREIGN_LAYOUT_COUNT];
};

constexpr FOREIGN_TABLES buildForeignTables()
{
    FOREIGN_TABLES t{};
    t.read[FOREIGN_BGRA][OTYPE_RGBA] = reverseFour;
    t.read[FOREIGN_BGR][OTYPE_RGBA] = bgrToRgba;
    t.read[FOREIGN_RGB][OTYPE_RGBA] = rgbToRgba;
    t.read[FOREIGN_CMYK][OTYPE_RGBA] = inksToRgba<false>;
    t.read[FOREIGN_CMYK_INVERTED][OTYPE_RGBA] = inksToRgba<true>;
    t.read[FOREIGN_GRAY][OTYPE_RGBA] = grayToRgba<false>;
    t.read[FOREIGN_GRAY_INVERTED][OTYPE_RGBA] = grayToRgba<true>;
    t.read[FOREIGN_RGB555][OTYPE_RGBA] = rgb555ToRgba;

    t.read[FOREIGN_BGRA][OTYPE_CMYKA] = rgbLayoutToCmyka<reverseFour>;
    t.read[FOREIGN_BGR][OTYPE_CMYKA] = rgbLayoutToCmyka<bgrToRgba>;
    t.read[FOREIGN_RGB][OTYPE_CMYKA] = rgbLayoutToCmyka<rgbToRgba>;
    t.read[FOREIGN_CMYK][OTYPE_CMYKA] = inksToCmyka<false>;
    t.read[FOREIGN_CMYK_INVERTED][OTYPE_CMYKA] = inksToCmyka<true>;
    t.read[FOREIGN_GRAY][OTYPE_CMYKA] = grayToCmyka<false>;
    t.read[FOREIGN_GRAY_INVERTED][OTYPE_CMYKA] = grayToCmyka<true>;

    t.read[FOREIGN_GRAY][OTYPE_GRAYA] = grayToGraya<false>;
    t.read[FOREIGN_GRAY_INVERTED][OTYPE_GRAYA] = grayToGraya<true>;

    t.write[OTYPE_RGBA][FOREIGN_BGRA] = reverseFour;
    t.write[OTYPE_RGBA][FOREIGN_BGR] = rgbaToBgr;
    t.write[OTYPE_RGBA][FOREIGN_RGB] = rgbaToRgb;
    t.write[OTYPE_RGBA][FOREIGN_RGB555] = rgbaToRgb555;

    t.write[OTYPE_CMYKA][FOREIGN_BGR] = cmykaToBgr;
    t.write[OTYPE_CMYKA][FOREIGN_CMYK] = cmykaToInks<false>;
    t.write[OTYPE_CMYKA][FOREIGN_CMYK_INVERTED] = cmykaToInks<true>;
    t.write[OTYPE_CMYKA][FOREIGN_RGB555] = cmykaToRgb555;

    t.write[OTYPE_GRAYA][FOREIGN_GRAY] = grayaToGray;
    return t;
}

constexpr FOREIGN_TABLES foreignTables = buildForeignTables();

// ---- runs --------------------------------------------------------------------

constexpr uint32_t storePixelBytes(Otype type) { return type == OTYPE_CMYKA ? 5 : type == OTYPE_GRAYA ? 2 : 4; }

// The pixel routine inlined into a loop.
template <ForeignPixelRoutine Pixel, uint32_t FromBytes, uint32_t ToBytes>
void pixelRun(const uint8_t *from, uint8_t *to, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i, from += FromBytes, to += ToBytes)
        Pixel(from, to);
}

// The cell's run, when the pixel table fills it.
template <int Layout, Otype Type>
constexpr ForeignRunRoutine readRun()
{
    constexpr ForeignPixelRoutine pixel = foreignTables.read[Layout][Type];
    if constexpr (pixel == nullptr)
        return nullptr;
    else
        return pixelRun<pixel, uint32_t(layoutBytes[Layout]), storePixelBytes(Type)>;
}

template <Otype Type, int Layout>
constexpr ForeignRunRoutine writeRun()
{
    constexpr ForeignPixelRoutine pixel = foreignTables.write[Type][Layout];
    if constexpr (pixel == nullptr)
        return nullptr;
    else
        return pixelRun<pixel, storePixelBytes(Type), uint32_t(layoutBytes[Layout])>;
}

// Red, green, blue into pixels whose opacity stays: on a little-endian
// machine a word is read and written a pixel while a whole word of the
// source lies within the run.
void rgbRunToRgba(const uint8_t *from, uint8_t *to, uint32_t count)
{
    uint32_t i = 0;
    if constexpr (std::endian::native == std::endian::little)
        for (; i + 1 < count; ++i, from += 3, to += 4) {
            uint32_t colour = 0, pixel = 0;
            std::memcpy(&colour, from, 4);
            std::memcpy(&pixel, to, 4);
            pixel = (pixel & 0xFFu) | colour << 8;
            std::memcpy(to, &pixel, 4);
        }
    for (; i < count; ++i, from += 3, to += 4)
        rgbToRgba(from, to);
}

#if defined(__x86_64__)
// Sixteen pixels a step: one shuffle drops the opacity bytes of each four
// pixels, and the four groups of twelve bytes are joined into three
// stores of sixteen.  Answers the pixels done.
__attribute__((target("avx2"))) uint32_t rgbaBlocksToRgb(const uint8_t *from, uint8_t *to, uint32_t count)
{
    const __m128i drop = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16, from += 64, to += 48) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16)), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 32)), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 48)), drop);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    return i;
}
#endif

// And back: a word read a pixel, its colour bytes written as a word whose
// last byte the next pixel overwrites, so the run's last pixel writes
// three bytes alone.  Whole blocks of sixteen go through the vector path
// where there is one.
void rgbaRunToRgb(const uint8_t *from, uint8_t *to, uint32_t count)
{
    uint32_t i = 0;
#if defined(__x86_64__)
    if (count >= 16 && useAvx2()) {
        i = rgbaBlocksToRgb(from, to, count);
        from += size_t(i) * 4;
        to += size_t(i) * 3;
    }
#endif
    if constexpr (std::endian::native == std::endian::little)
        for (; i + 1 < count; ++i, from += 4, to += 3) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, from, 4);
            pixel >>= 8;
            std::memcpy(to, &pixel, 4);
        }
    for (; i < count; ++i, from += 4, to += 3)
        rgbaToRgb(from, to);
}

struct FOREIGN_RUN_TABLES {
    ForeignRunRoutine read[FOREIGN_LAYOUT_COUNT][OTYPE_COUNT];
    ForeignRunRoutine write[OTYPE_COUNT][FOREIGN_LAYOUT_COUNT];
};

// Every cell of the three store types a file is read into and written
// from, for every layout.
template <int... Layouts>
constexpr FOREIGN_RUN_TABLES buildRunTables(std::integer_sequence<int, Layouts...>)
{
    FOREIGN_RUN_TABLES t{};
    ((t.read[Layouts][OTYPE_RGBA] = readRun<Layouts, OTYPE_RGBA>()), ...);
    ((t.read[Layouts][OTYPE_CMYKA] = readRun<Layouts, OTYPE_CMYKA>()), ...);
    ((t.read[Layouts][OTYPE_GRAYA] = readRun<Layouts, OTYPE_GRAYA>()), ...);
    ((t.write[OTYPE_RGBA][Layouts] = writeRun<OTYPE_RGBA, Layouts>()), ...);
    ((t.write[OTYPE_CMYKA][Layouts] = writeRun<OTYPE_CMYKA, Layouts>()), ...);
    ((t.write[OTYPE_GRAYA][Layouts] = writeRun<OTYPE_GRAYA, Layouts>()), ...);
    t.read[FOREIGN_RGB][OTYPE_RGBA] = rgbRunToRgba;
    t.write[OTYPE_RGBA][FOREIGN_RGB] = rgbaRunToRgb;
    return t;
}

constexpr FOREIGN_RUN_TABLES foreignRunTables = buildRunTables(std::make_integer_sequence<int, FOREIGN_LAYOUT_COUNT>());

}  // namespace

const int32_t (&foreignLayoutBytes)[FOREIGN_LAYOUT_COUNT] = layoutBytes;
ForeignPixelRoutine const (&foreignReadTable)[FOREIGN_LAYOUT_COUNT][OTYPE_COUNT] = foreignTables.read;
ForeignPixelRoutine const (&foreignWriteTable)[OTYPE_COUNT][FOREIGN_LAYOUT_COUNT] = foreignTables.write;
ForeignRunRoutine const (&foreignReadRunTable)[FOREIGN_LAYOUT_COUNT][OTYPE_COUNT] = foreignRunTables.read;
ForeignRunRoutine const (&foreignWriteRunTable)[OTYPE_COUNT][FOREIGN_LAYOUT_COUNT] = foreignRunTables.write;
