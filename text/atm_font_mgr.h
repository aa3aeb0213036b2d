// ATM_FONT_MGR: turns a TY_TEXT into a text shape (POLY_GC), one glyph
// outline per outlined character, laid out in lines (or, for vertical
// text, columns) from the text's start point with its letter and line
// spacing, alignment and justification.
//
// Text is bytes of code page 932: a lead byte and its trail byte make one
// character (decoded by our own table; the process's locale is never
// touched).  A carriage return is ignored, a line feed starts the next
// line size + line spacing further on.  Characters the font cannot outline
// are skipped without moving the pen; a space moves it.  Glyphs come from
// the platform's glyph source unhinted; a glyph's outline becomes closed
// loops of straight and cubic elements (quadratic splines raised to
// cubics), y flipped so that picture y grows downward from the baseline.
//
// The class holds no state; callers make one on the stack.  One instance
// is installed as the text shaper through which text shapes rebuild.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "geometry/float_point.h"
#include "geometry/text_shaper.h"
#include "geometry/ty_text.h"
#include "platform/glyph_source.h"

class GEOM_COMP;
class LOOP_LIST;

class ATM_FONT_MGR : public TEXT_SHAPER {
public:
    void createTextShape(const TY_TEXT *text, GEOM_COMP **shape_ptr, const TY_TEXT *reference) override;
    // The outline, moved by the pen point, as a new loop list (loops of 2
    // elements or fewer dropped).
    static void _viewLoopList(const GLYPH_OUTLINE &outline, const FLOAT_POINT &pen, LOOP_LIST **loop_list_ptr);
    // The same with each outline point p (y flipped to grow downward) put
    // at m p + pen; the identity gives the points above exactly.
    static void _viewLoopList(const GLYPH_OUTLINE &outline, const FLOAT_POINT &pen, const float m[4],
                              LOOP_LIST **loop_list_ptr);
    // The glyph shape of an outline under m at pen (as above, made into a
    // shape); null when the outline makes none.
    static GEOM_COMP *glyphShape(const GLYPH_OUTLINE &outline, const FLOAT_POINT &pen, const float m[4]);
    // The width of the text's widest line.
    int32_t viewMaxLineWidth(const TY_TEXT *text);
    // Whether the font gives an outline for "g" at its size.
    Boolean hasOutlineFont(const TY_FONT *font);

    // The platform font height of a size (the em height, negated) and the
    // width asked for with it (0: the font's own).
    static int32_t fontHeightOf(int32_t size);
    static int32_t fontWidthOf(int32_t height);
    // A 16.16 outline coordinate in pixels.
    static float fixedToFloat(int32_t value);
    // The length (1 or 2) and code of the character at text[i]; a lead
    // byte without a trail byte is a character of its own.
    static int32_t decodeAt(const unsigned char *text, int32_t n, int32_t i, uint32_t *code);
    // Makes the glyph source's font for a record; false when none.
    static bool openFont(GLYPH_SOURCE &source, const TY_FONT &font, int32_t angle);
};
