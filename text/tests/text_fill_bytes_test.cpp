// The bytes a text fills, hard-edged and smoothed, over a table of faces,
// styles, sizes, angles, alignments and shape transforms: each must match
// the bytes recorded for it (a 64-bit FNV-1a of the coverage), whether the
// glyph masks are found kept or are made afresh, and a text shape stored
// and read back fills the same bytes as the one it was stored from.  It
// guards the keyed glyph masks' pixels: each glyph's mask made once per
// font, size, glyph, 2 x 2 transform and quarter-pixel pen phase, and put
// at the pen's whole pixel.  A change to the outlines, their flattening,
// the scan conversion, the phase rounding or the placing shows here; such
// a change must be meant, and the figures recorded again.  The recorded
// figures hold for the font files they were made with; with other font
// files the test skips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/ty_text.h"
#include "kernels/otype.h"
#include "platform/glyph_source.h"
#include "shapesets/glyph_mask_cache.h"
#include "shapesets/poly_gc.h"
#include "text/tests/laid_out_text.h"
#include "text/atm_font_mgr.h"

namespace {

struct BYTES_CASE {
    const char *name;
    const char *face;
    const char *style;
    int32_t styleIndex;
    int32_t size;
    int32_t angle;
    int32_t alignment;
    bool vertical;
    LONG_POINT start;
    // Applied to the laid-out shape: a rotation about its box's corner (in
    // radians) and a shear.
    float rotation;
    float shear;
    uint64_t hard;
    uint64_t smoothed;
};

const char TEXT[] = "Quill & fern: wave 0123\nzinc jolt mix, glyph {AV}";

uint64_t fnv1a(const std::vector<char> &bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        h ^= uint64_t(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h;
}

TY_FONT fontOf(const BYTES_CASE &c) { return fontNamed(c.face, c.style, c.styleIndex, c.size); }

std::unique_ptr<POLY_GC> laidOut(const BYTES_CASE &c)
{
    const TY_FONT font = fontOf(c);
    TY_TEXT text(TEXT, &font, c.start, c.angle, c.alignment, 1, 4, c.vertical ? TRUE : FALSE);
    return laidOutText(text, c.rotation, c.shear);
}

// The window of a shape: its box and two pixels around.
BBOX windowOf(POLY_GC &shape)
{
    FLOAT_BBOX f;
    shape.viewBBox(f);
    return BBOX(int32_t(std::floor(f.top)) - 2, int32_t(std::floor(f.left)) - 2, int32_t(std::ceil(f.right)) + 2,
                int32_t(std::ceil(f.bottom)) + 2);
}

std::vector<char> filled(POLY_GC &shape, const BBOX &window, bool smooth)
{
    std::vector<char> out(size_t(window.right - window.left + 1) * size_t(window.bottom - window.top + 1), 7);
    shape.setAntiAlias(smooth ? TRUE : FALSE);
    shape.setInteriorBBox(window);
    shape.initForLoadInterior(1);
    shape.loadInterior(OTYPE_MASK, out.data(), window, 1);
    shape.endLoadInterior();
    return out;
}


const BYTES_CASE CASES[] = {
    {"Sans 9", "DejaVu Sans", "Book", 0, 9, 0, 0, false, LONG_POINT(3, 12), 0, 0,
     0xee32367050990273ull, 0xb2f9d8637b940814ull},
    {"Sans 17", "DejaVu Sans", "Book", 0, 17, 0, 0, false, LONG_POINT(10, 20), 0, 0,
     0xe571ddb5efef5a90ull, 0xb3cba589b7d33481ull},
    {"Sans 42", "DejaVu Sans", "Book", 0, 42, 0, 0, false, LONG_POINT(150, 200), 0, 0,
     0x7054b92612d3d8c7ull, 0x2d2ff32e790070d7ull},
    {"Sans 80", "DejaVu Sans", "Book", 0, 80, 0, 0, false, LONG_POINT(0, 0), 0, 0,
     0xb82e6301f203d11dull, 0x69fa9c250799149dull},
    {"Sans 13 far out", "DejaVu Sans", "Book", 0, 13, 0, 0, false, LONG_POINT(9001, 4099), 0, 0,
     0x7ff9fe576f933f6bull, 0xc087032032089fd0ull},
    {"Sans Bold 21", "DejaVu Sans", "Bold", 2, 21, 0, 0, false, LONG_POINT(7, 30), 0, 0,
     0xcd761e6d93c941d5ull, 0x7e810704982ea800ull},
    {"Sans Oblique 25", "DejaVu Sans", "Oblique", 1, 25, 0, 0, false, LONG_POINT(7, 30), 0, 0,
     0xeed071c58c07a9c5ull, 0xe07d8f480889c01eull},
    {"Serif Italic 19", "DejaVu Serif", "Italic", 1, 19, 0, 0, false, LONG_POINT(7, 30), 0, 0,
     0x13fbf3304f93cf47ull, 0x4797aafcdd65f2full},
    {"C059 cubic 23", "C059", "Roman", 0, 23, 0, 0, false, LONG_POINT(7, 30), 0, 0,
     0x87e3d7ef1963aa14ull, 0xf263360da4e22c57ull},
    {"centred, half-pixel pens", "DejaVu Sans", "Book", 0, 15, 0, 1, false, LONG_POINT(300, 20), 0, 0,
     0x695305d665fff98full, 0x63d48f825d82a3cfull},
    {"stretch justified", "DejaVu Sans", "Book", 0, 18, 0, 5, false, LONG_POINT(5, 25), 0, 0,
     0xcd7cc6387cdaf836ull, 0x8ac462a835643a61ull},
    {"vertical", "DejaVu Sans", "Book", 0, 16, 0, 0, true, LONG_POINT(40, 10), 0, 0,
     0x8a8f7e6bff0ae0e1ull, 0x1394fec1668fef7dull},
    {"font angle 30", "DejaVu Sans", "Book", 0, 20, 30, 0, false, LONG_POINT(60, 300), 0, 0,
     0xf80b90f893a8a1a2ull, 0x91cd62041e7f7843ull},
    {"font angle 90", "DejaVu Sans", "Book", 0, 20, 90, 0, false, LONG_POINT(60, 400), 0, 0,
     0x44ebb4a37fb6fa3full, 0x4a18569fd29a5233ull},
    {"shape rotated", "DejaVu Sans", "Book", 0, 22, 0, 0, false, LONG_POINT(50, 60), 0.4f, 0,
     0xb519b0a31ce8fa14ull, 0x62b6523cf957bca0ull},
    {"shape sheared", "DejaVu Serif", "Italic", 1, 22, 0, 0, false, LONG_POINT(50, 60), 0, 0.3f,
     0x2cf30182d9247203ull, 0xb9badc5f666739e7ull},
};

// Whether every case's font is a file the figures were recorded with (by
// path and size).
bool recordedFontFiles()
{
    const struct {
        const char *path;
        off_t bytes;
    } files[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 759720},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 708920},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", 637648},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf", 346544},
        {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", 97476},
    };
    for (const BYTES_CASE &c : CASES) {
        GLYPH_SOURCE source;
        if (!ATM_FONT_MGR::openFont(source, fontOf(c), c.angle))
            return false;
        struct stat st {};
        bool known = false;
        for (const auto &f : files)
            known = known || (source.viewFilePath() == f.path && stat(f.path, &st) == 0 && st.st_size == f.bytes);
        if (!known)
            return false;
    }
    return true;
}

class TextFillBytes : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        if (!recordedFontFiles())
            GTEST_SKIP() << "the recorded bytes were made with other font files";
    }
    void TearDown() override
    {
        resetErrorState();
        sharedGlyphMasks().clear();
    }
};

TEST_F(TextFillBytes, EveryCaseFillsItsRecordedBytesKeptOrFresh)
{
    for (const BYTES_CASE &c : CASES) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<POLY_GC> shape = laidOut(c);
        ASSERT_NE(shape, nullptr) << errorMessage[errorLevel];
        const BBOX window = windowOf(*shape);
        for (bool smooth : {false, true}) {
            const uint64_t recorded = smooth ? c.smoothed : c.hard;
            sharedGlyphMasks().clear();
            const std::vector<char> fresh = filled(*shape, window, smooth);
            const std::vector<char> kept = filled(*shape, window, smooth);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(fnv1a(fresh), recorded) << (smooth ? "smoothed" : "hard") << " fresh: 0x" << std::hex
                                              << fnv1a(fresh) << "ull";
            EXPECT_EQ(fnv1a(kept), recorded) << (smooth ? "smoothed" : "hard") << " kept";
            size_t covered = 0;
            for (char v : fresh)
                covered += v != 0;
            EXPECT_GT(covered, 100u) << "the text was filled";
        }
    }
}

TEST_F(TextFillBytes, AStoredTextShapeReadBackFillsTheSameBytes)
{
    for (const BYTES_CASE &c : {CASES[2], CASES[9], CASES[14]}) {
        SCOPED_TRACE(c.name);
        MEM_PERS_FILE file;
        POLY_GC *shape = laidOut(c).release();
        ASSERT_NE(shape, nullptr);
        const BBOX window = windowOf(*shape);
        shape->storeTree(&file);
        const int32_t id = shape->viewObjectId();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        POLY_GC *back = dynamic_cast<POLY_GC *>(object);
        ASSERT_NE(back, nullptr) << errorMessage[errorLevel];
        for (bool smooth : {false, true}) {
            sharedGlyphMasks().clear();
            EXPECT_EQ(fnv1a(filled(*back, window, smooth)), smooth ? c.smoothed : c.hard)
                << (smooth ? "smoothed" : "hard");
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        file.unloadObjects();
    }
}

} // namespace
