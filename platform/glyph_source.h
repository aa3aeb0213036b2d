// GLYPH_SOURCE: glyph outlines of an installed outline font, read through
// FreeType, with the font chosen by fontconfig.
//
// A font is asked for by face name, style, character height in pixels,
// weight, italic and orientation.  The height is the em height (the
// character height without internal leading); a width of 0 keeps the
// font's own proportions, any other width squeezes or widens the glyphs so
// that the font's average character is that many pixels wide.  The
// orientation turns every glyph about its own origin, counter-clockwise on
// the screen, while the advance stays along the baseline.
//
// An outline is a list of contours in 16.16 fixed point with y growing
// upward from the baseline; each contour is a start point followed by
// records of straight lines (each point the end of a line) or of quadratic
// splines (every point but the last an off-curve control point, with an
// implied on-curve point halfway between two controls; the last point on
// the curve), or of cubic curves (points in threes: two controls, then the
// end).  Outlines are read unhinted, as the font designed them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GLYPH_FIXED_POINT {
    int32_t x = 0; // 16.16
    int32_t y = 0; // 16.16
};

enum GLYPH_RECORD_KIND : uint8_t { GLYPH_LINE = 1, GLYPH_QSPLINE = 2, GLYPH_CUBIC = 3 };

struct GLYPH_RECORD {
    GLYPH_RECORD_KIND kind = GLYPH_LINE;
    std::vector<GLYPH_FIXED_POINT> points;
};

struct GLYPH_CONTOUR {
    GLYPH_FIXED_POINT start;
    std::vector<GLYPH_RECORD> records;
};

struct GLYPH_OUTLINE {
    std::vector<GLYPH_CONTOUR> contours;
    // Whole pixels the pen moves along the baseline after the glyph.
    int32_t advance = 0;
};

struct GLYPH_FONT_REQUEST {
    std::string face;
    std::string style;        // "Regular", "Bold Italic", ...; may be empty
    int32_t pixelHeight = 0;  // em height in pixels, > 0
    int32_t pixelWidth = 0;   // average character width; 0 for the font's own
    int32_t weight = 400;     // 400 normal, 700 bold
    bool italic = false;
    double orientationDegrees = 0.0;
};

enum GLYPH_STATUS {
    GLYPH_OK = 0,       // an outline (possibly without contours, a blank)
    GLYPH_NONE = 1,     // the font has no glyph for the character
    GLYPH_FAILED = 2,   // no font, or the font could not be read
};

class GLYPH_SOURCE {
public:
    GLYPH_SOURCE() = default;
    ~GLYPH_SOURCE();
    GLYPH_SOURCE(const GLYPH_SOURCE &) = delete;
    GLYPH_SOURCE &operator=(const GLYPH_SOURCE &) = delete;

    // Chooses and opens the font; false when none can be had (no
    // fontconfig match, an unreadable file, a height below 1).
    bool open(const GLYPH_FONT_REQUEST &request);
    bool isOpen() const { return face != nullptr; }
    // The file and family of the opened font.
    const std::string &viewFilePath() const { return filePath; }
    const std::string &viewFamily() const { return family; }

    // The outline and advance of a Unicode character.
    GLYPH_STATUS outline(uint32_t code, GLYPH_OUTLINE *out);
    // Only whether there is a glyph, its contour count and advance.
    GLYPH_STATUS measure(uint32_t code, int32_t *contour_count, int32_t *advance);

    // The families of the installed outline fonts, sorted, each once.
    static std::vector<std::string> familyList();
    // The file fontconfig chooses for a family and style; empty when none.
    static std::string matchFile(const std::string &family, const std::string &style = "");

private:
    GLYPH_STATUS load(uint32_t code);
    void close();

    void *face = nullptr; // FT_Face
    std::string filePath;
    std::string family;
    double turnCos = 1.0;
    double turnSin = 0.0;
    bool turned = false;
};

// The Unicode character of a code-page-932 code: a single byte (0x00 to
// 0xFF) or a lead byte times 256 plus a trail byte.  0 when the code page
// has no character for it.
uint32_t codePage932ToUnicode(uint32_t code);
// Whether a byte starts a two-byte character of code page 932.
bool isCodePage932LeadByte(unsigned char byte);
