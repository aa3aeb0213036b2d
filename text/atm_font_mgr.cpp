/*
 * Lays a text out along a moving pen and collects its glyphs in one POLY_GC. createTextShape opens
 * the font, takes the widest line's width, then walks the bytes; startLine measures each line
 * ahead, so that alignment and justification are settled before its first glyph is placed.
 * Measures and outlines are remembered per opened font in GLYPH_MEMO, while the glyph forms made
 * from outlines are shared by the whole process behind a mutex. Failures travel as a pending
 * error, which callers test after each step that can raise one, freeing what they hold within a
 * NESTED_LEVEL.
 */
#include "text/atm_font_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>

#include "foundation/error_slots.h"
#include "geometry/polypoint.h"
#include "shapesets/glyph_mask_cache.h"
#include "shapesets/loop.h"
#include "shapesets/loop_list.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_elmt.h"
#include "shapesets/shape_set_cal.h"

namespace {

const char W_ATM_CREATE[] = "ATM_FONT_MGR::createTextShape(const TEXT_OP * curr_text_op_ptr,GEOM_COMP** shape_ptr_ptr)";
const char W_ATM_LOOPS[] =
    "ATM_FONT_MGR::_viewLoopList (CDC * , const LPTTPOLYGONHEADER ,DWORD , FLOAT_POINT,LOOP_LIST **  )";

constexpr uint32_t CODE_LF = 10;
constexpr uint32_t CODE_CR = 13;
constexpr uint32_t CODE_SPACE = 32;

// What the glyph source says of one character: whether it counts (has an
// outline, or is a space) and its advance.
struct GLYPH_QUERY {
    bool counts = false;
    bool hasOutline = false;
    int16_t advance = 0;
};

// A failed measure leaves the character not counting, even a space. GLYPH_NONE is milder: contours
// and advance become 0, so a space still counts, with no advance, and other characters do not.
GLYPH_QUERY queryGlyph(GLYPH_SOURCE &source, uint32_t code)
{
    GLYPH_QUERY q;
    int32_t contours = 0, advance = 0;
    const GLYPH_STATUS status = source.measure(codePage932ToUnicode(code), &contours, &advance);
    if (status == GLYPH_FAILED)
        return q;
    if (status == GLYPH_NONE) {
        contours = 0;
        advance = 0;
    }
    q.hasOutline = contours > 0;
    q.counts = q.hasOutline || code == CODE_SPACE;
    q.advance = int16_t(advance);
    return q;
}

// The answers of one opened font, asked once per character: a text asks
// each character's measures on every line pass and repeats few characters.
class GLYPH_MEMO {
public:
    explicit GLYPH_MEMO(GLYPH_SOURCE &opened) : source(opened) {}

    GLYPH_QUERY query(uint32_t code)
    {
        auto it = queries.find(code);
        if (it == queries.end())
            it = queries.emplace(code, queryGlyph(source, code)).first;
        return it->second;
    }

    // The character's outline; null when the font gives none.
    const GLYPH_OUTLINE *outline(uint32_t code)
    {
        auto it = outlines.find(code);
        if (it == outlines.end()) {
            std::unique_ptr<GLYPH_OUTLINE> read(new GLYPH_OUTLINE());
            // A failed read is kept as a null entry, so the font is not asked again for that
            // character.
            if (source.outline(codePage932ToUnicode(code), read.get()) != GLYPH_OK)
                read.reset();
            it = outlines.emplace(code, std::move(read)).first;
        }
        // The pointer stays good as long as the memo does: entries are never erased, and the map
        // growing moves the unique_ptr at most, not the outline behind it.
        return it->second.get();
    }

private:
    // Borrowed, so the opened source must outlive the memo.
    GLYPH_SOURCE &source;
    std::unordered_map<uint32_t, GLYPH_QUERY> queries;
    std::unordered_map<uint32_t, std::unique_ptr<GLYPH_OUTLINE>> outlines;
};

FLOAT_POINT placed(const GLYPH_FIXED_POINT &p, const FLOAT_POINT &pen)
{
    return FLOAT_POINT(ATM_FONT_MGR::fixedToFloat(p.x) + pen.x, -ATM_FONT_MGR::fixedToFloat(p.y) + pen.y);
}

// One glyph of one opened font, built at any transform and pen.
class ATM_GLYPH_FORM : public GLYPH_FORM {
public:
    ATM_GLYPH_FORM(std::string identity_text, std::shared_ptr<const GLYPH_OUTLINE> glyph_outline)
        : GLYPH_FORM(std::move(identity_text)), outline(std::move(glyph_outline))
    {
    }
    GEOM_COMP *build(const float m[4], const FLOAT_POINT &offset) const override
    {
        return ATM_FONT_MGR::glyphShape(*outline, offset, m);
    }
    // Whether the outline makes a shape: the elements of its loops do not
    // depend on where it stands.
    bool makesShape = false;

private:
    // Shared and const, so the form can be built again after the font and memo it came from are
    // gone.
    std::shared_ptr<const GLYPH_OUTLINE> outline;
};

// The forms of the process, by identity, so that the texts of one font
// share their glyphs' kept masks; a bounded number, emptied when full.
class GLYPH_FORMS {
public:
    // Emptying drops only the map's own references; a form that someone else still holds through
    // its shared_ptr lives on.
    static constexpr size_t LIMIT = 4096;
    // The form of an outline (read by `read` when not kept); null when the
    // font gives none or on an error.
    template <class READ> std::shared_ptr<ATM_GLYPH_FORM> formOf(const std::string &identity, READ read)
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            auto it = forms.find(identity);
            if (it != forms.end())
                return it->second;
        }
        // The lock is not held while the outline is read and the probe built, so other threads can
        // look up forms meanwhile. Two threads may therefore make the same form at once.
        std::shared_ptr<const GLYPH_OUTLINE> outline = read();
        if (outline == nullptr || errorPending())
            return nullptr;
        auto form = std::make_shared<ATM_GLYPH_FORM>(identity, outline);
        const float identity_m[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        // A trial build at the origin, made only to learn whether the outline yields a shape; it
        // is deleted either way.
        GEOM_COMP *probe = form->build(identity_m, FLOAT_POINT(0.0f, 0.0f));
        if (errorPending()) {
            // glyphShape can return a shape although an error is pending, so the probe is freed on
            // this path too.
            NESTED_LEVEL cleanup;
            delete probe;
            return nullptr;
        }
        form->makesShape = probe != nullptr;
        delete probe;
        std::lock_guard<std::mutex> hold(lock);
        // Checked under the same lock as the insertion, so the map never holds more than LIMIT
        // forms.
        if (forms.size() >= LIMIT)
            forms.clear();
        // If another thread kept the same identity first, emplace leaves that entry alone, and
        // this caller goes on with its own equal form.
        forms.emplace(identity, form);
        return form;
    }

private:
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<ATM_GLYPH_FORM>> forms;
};

GLYPH_FORMS &sharedGlyphForms()
{
    // Never destroyed: text shapes held by statics may be laid out at exit.
    static GLYPH_FORMS *shared = new GLYPH_FORMS();
    return *shared;
}

// What tells one opened font from another.
std::string fontIdentity(const TY_FONT &font, int32_t angle)
{
    const int32_t height = ATM_FONT_MGR::fontHeightOf(font.viewShortSize());
    // The names are cut at their first zero byte or at the field's size, then each is closed with
    // a zero byte. Face "AB" with style "C" thus differs from face "A" with style "BC".
    std::string id(font.faceName, strnlen(font.faceName, TY_FONT::FACE_NAME_BYTES));
    id += '\0';
    id.append(font.styleName, strnlen(font.styleName, TY_FONT::STYLE_NAME_BYTES));
    id += '\0';
    // The last comma matters because the caller appends the character code: without it, angle 1
    // with code 23 and angle 12 with code 3 would give the same key.
    id += std::to_string(height) + ',' + std::to_string(ATM_FONT_MGR::fontWidthOf(height)) + ',' +
          std::to_string(int(font.styleIndex)) + ',' + std::to_string(angle) + ',';
    return id;
}

// The layout of one text: the pen and the current line's measures.
struct TEXT_LAYOUT {
    GLYPH_MEMO *source = nullptr;
    const unsigned char *chars = nullptr;
    int32_t n = 0;
    int16_t size = 0;
    int32_t letter = 0;
    int32_t lineSpacing = 0;
    int32_t alignment = 0;
    bool vertical = false;
    float x0 = 0.0f, y0 = 0.0f;
    float X = 0.0f, Y = 0.0f;
    // Line measures in 32 bits: letter spacing makes a line wider than
    // 16 bits hold long before the text is long.
    int32_t W = 0, words = 0, glyphs = 0;
    uint32_t previous = 0;

    void startLine(int32_t i)
    {
        W = 0;
        words = 0;
        glyphs = 0;
        previous = 0;
        // i is 0 for the start of the text, otherwise the index of a line feed, which is stepped
        // over so that it does not end the new line at once.
        int32_t j = i == 0 ? 0 : i + 1;
        while (j < n) {
            uint32_t code = 0;
            const int32_t len = ATM_FONT_MGR::decodeAt(chars, n, j, &code);
            if (code == CODE_LF || code == CODE_CR) {
                // The line break closes the last word, unless a space before it already did.
                if (previous != CODE_SPACE)
                    ++words;
                break;
            }
            const GLYPH_QUERY q = source->query(code);
            if (q.counts) {
                // Letter spacing follows each counted character, the last one included: three
                // advances of 10 with spacing 2 give W = 36. In vertical text each character takes
                // the font size instead of its advance.
                W += vertical ? size + letter : q.advance + letter;
                ++glyphs;
            }
            // A word is counted at the first space after it or at the end of the text, so "ab  cd"
            // gives 2: one at the first of the two spaces, one at the final d.
            if ((code == CODE_SPACE && previous != CODE_SPACE) || j + len >= n)
                ++words;
            previous = code;
            j += len;
        }
        // extraFor reads this same field while glyphs are placed, so what the measuring pass left
        // in it must go.
        previous = 0;
        // Alignment 1 centres the line on the start point and 2 ends it there. With x0 = 100 and W
        // = 60, X becomes 70 or 40; for the other values it stays 100.
        const float frac = alignment == 1 ? 0.5f : alignment == 2 ? 1.0f : 0.0f;
        if (!vertical) {
            // The first line moves by the line spacing alone, later ones by the size as well. With
            // a start at 100, spacing 5 and size 20, the lines stand at 105, 130, 155.
            Y = Y + float(lineSpacing) + float(size);
            X = x0 - float(W) * frac;
            if (i == 0)
                Y -= float(size);
        } else {
            // Columns follow one another to the right by the same step, and Y takes the part X has
            // in horizontal text.
            X = X + float(lineSpacing) + float(size);
            Y = y0 - float(W) * frac;
            if (i == 0)
                X -= float(size);
        }
    }

    // The justification extra of a placed character or space.
    int32_t extraFor(uint32_t code, int32_t max_w) const
    {
        // What this line lacks of the widest line; the widest line itself gets 0.
        const int32_t slack = max_w - W;
        switch (alignment) {
        case 3:
            // Only the first space of a run is widened, matching the way startLine counts words.
            if (code != CODE_SPACE || previous == CODE_SPACE)
                return 0;
            // Four words leave three gaps, so a slack of 32 gives 10 at each; the division drops
            // the remaining 2.
            return words > 1 ? slack / (words - 1) : slack;
        case 4:
            // Shared over the gaps between glyphs. The last glyph gets the extra too, but there it
            // only moves the pen past the line's end.
            return glyphs > 1 ? slack / (glyphs - 1) : slack;
        case 5:
            // Shared over all the glyphs rather than the gaps, because here each glyph is itself
            // widened by its share.
            return glyphs > 0 ? slack / glyphs : 0;
        default:
            return 0;
        }
    }
};

// Text shapes rebuild their outlines through this manager.
struct ATM_SHAPER_INSTALL {
    ATM_SHAPER_INSTALL()
    {
        // The manager is a local static because installTextShaper is given its address, which has
        // to stay good after this constructor returns.
        static ATM_FONT_MGR manager;
        installTextShaper(&manager);
    }
} atmShaperInstall;

} // namespace

int32_t ATM_FONT_MGR::fontHeightOf(int32_t size) { return -size; }

int32_t ATM_FONT_MGR::fontWidthOf(int32_t height)
{
    if (height < -15 || height > 15)
        return 0;
    // Applies to heights from -15 to 15. The remainder takes the height's sign, so odd heights
    // round away from half: -12 gives 6, and -13 gives |-6.5 - 1| = 7.5, cut to 7.
    return int32_t(std::fabs(double(height) * 0.5 + double(height % 2)));
}

float ATM_FONT_MGR::fixedToFloat(int32_t value)
{
    // The high half rounds down, so the fraction is added for negative values too: -0x8000 splits
    // into -1 and 0x8000, giving about -0.5.
    const int32_t whole = value >> 16; // the signed high half
    const uint32_t fraction = uint32_t(value) & 0xFFFFu;
    return float(whole) + float(fraction) / 65535.0f;
}

// i must be below n. The bytes 0x82 0xA0 give code 0x82A0 and length 2; a lead byte at the end of
// the text gives its own value and length 1. The length is at least 1, so a loop stepping by it
// comes to an end.
int32_t ATM_FONT_MGR::decodeAt(const unsigned char *text, int32_t n, int32_t i, uint32_t *code)
{
    if (isCodePage932LeadByte(text[i]) && i + 1 < n && text[i + 1] != 0) {
        *code = uint32_t(text[i]) * 256 + text[i + 1];
        return 2;
    }
    *code = text[i];
    return 1;
}

bool ATM_FONT_MGR::openFont(GLYPH_SOURCE &source, const TY_FONT &font, int32_t angle)
{
    const int32_t height = fontHeightOf(font.viewShortSize());
    GLYPH_FONT_REQUEST request;
    request.face.assign(font.faceName, strnlen(font.faceName, TY_FONT::FACE_NAME_BYTES));
    request.style.assign(font.styleName, strnlen(font.styleName, TY_FONT::STYLE_NAME_BYTES));
    // The height is negative for a positive size, while the request takes its magnitude.
    request.pixelHeight = std::abs(height);
    request.pixelWidth = fontWidthOf(height);
    // Style index 1 is italic, 2 bold and 3 both; other values ask for the regular style.
    request.weight = (font.styleIndex == 2 || font.styleIndex == 3) ? 700 : 400;
    request.italic = font.styleIndex == 1 || font.styleIndex == 3;
    request.orientationDegrees = double(angle);
    return source.open(request);
}

void ATM_FONT_MGR::_viewLoopList(const GLYPH_OUTLINE &outline, const FLOAT_POINT &pen, LOOP_LIST **loop_list_ptr)
{
    const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    _viewLoopList(outline, pen, identity, loop_list_ptr);
}

GEOM_COMP *ATM_FONT_MGR::glyphShape(const GLYPH_OUTLINE &outline, const FLOAT_POINT &pen, const float m[4])
{
    CALL_GUARD guard;
    if (errorPending())
        return nullptr;
    GEOM_COMP *glyph = nullptr;
    LOOP_LIST *loops = nullptr;
    _viewLoopList(outline, pen, m, &loops);
    if (errorPending() || loops == nullptr)
        return nullptr;
    {
        // The set works on the address of `loops`, so the inner block ends its life before the
        // list is deleted below.
        SHAPE_SET_CAL set(&loops);
        if (errorPending()) {
            // An outline without elements makes no shape.
            resetErrorState();
        } else {
            set.makeIntoAShape(&glyph);
        }
    }
    // makeIntoAShape may have left an error pending, and the loops have to be freed in that case
    // as well.
    NESTED_LEVEL cleanup;
    delete loops;
    return glyph;
}

void ATM_FONT_MGR::_viewLoopList(const GLYPH_OUTLINE &outline, const FLOAT_POINT &pen, const float m[4],
                                 LOOP_LIST **loop_list_ptr)
{
    CALL_GUARD guard;
    // Exact comparison is meant: a true identity takes the plain path through ::placed and gives
    // the same floats as the overload without a matrix.
    const bool identity = m[0] == 1.0f && m[1] == 0.0f && m[2] == 0.0f && m[3] == 1.0f;
    auto placed = [&](const GLYPH_FIXED_POINT &p) {
        if (identity)
            return ::placed(p, pen);
        // y is flipped before the matrix is applied. With m = {2, 0, 0, 1} and pen (100, 50), the
        // outline point (10, 5) becomes (10, -5) and lands at (120, 45).
        const float x = fixedToFloat(p.x), y = -fixedToFloat(p.y);
        return FLOAT_POINT(m[0] * x + m[1] * y + pen.x, m[2] * x + m[3] * y + pen.y);
    };
    *loop_list_ptr = nullptr;
    if (errorPending())
        return;
    LOOP_LIST *list = new (std::nothrow) LOOP_LIST();
    if (list == nullptr) {
        reportOutOfMemory(W_ATM_LOOPS);
        return;
    }
    for (const GLYPH_CONTOUR &contour : outline.contours) {
        LOOP *loop = new (std::nothrow) LOOP();
        if (loop == nullptr) {
            reportOutOfMemory(W_ATM_LOOPS);
            break;
        }
        const FLOAT_POINT start = placed(contour.start);
        // Records do not repeat the point they start from, so `cur` carries the end of one element
        // on as the start of the next, across records too.
        FLOAT_POINT cur = start;
        for (const GLYPH_RECORD &record : contour.records) {
            if (errorPending())
                break;
            const std::vector<GLYPH_FIXED_POINT> &pts = record.points;
            if (record.kind == GLYPH_LINE) {
                for (const GLYPH_FIXED_POINT &p : pts) {
                    const FLOAT_POINT to = placed(p);
                    loop->addAShapeElmt(cur, to);
                    cur = to;
                }
            } else if (record.kind == GLYPH_QSPLINE && pts.size() >= 2) {
                // All points but the last are controls, and between two controls the curve passes
                // through their midpoint. From (0,0) with points (10,0), (20,10), (30,10), the
                // first curve ends at (15,5) and the second runs from there, with control (20,10),
                // to (30,10).
                FLOAT_POINT control = placed(pts[0]);
                for (size_t k = 1; k < pts.size() && !errorPending(); ++k) {
                    const FLOAT_POINT p = placed(pts[k]);
                    const FLOAT_POINT end = k + 1 == pts.size()
                                                ? p
                                                : FLOAT_POINT((control.x + p.x) / 2, (control.y + p.y) / 2);
                    const FLOAT_POINT q[3] = {cur, control, end};
                    SHAPE_ELMT elmt(q, 3);
                    if (!errorPending())
                        loop->addAShapeElmt(elmt);
                    cur = end;
                    control = p;
                }
            } else if (record.kind == GLYPH_CUBIC) {
                // Each curve takes two controls and an end point; one or two points left over at
                // the end are ignored.
                for (size_t k = 0; k + 2 < pts.size() && !errorPending(); k += 3) {
                    const FLOAT_POINT c[4] = {cur, placed(pts[k]), placed(pts[k + 1]), placed(pts[k + 2])};
                    SHAPE_ELMT elmt(c, 1);
                    if (!errorPending())
                        loop->addAShapeElmt(elmt);
                    cur = c[3];
                }
            }
        }
        // Closes the contour with a straight element. One that already ends exactly at its start
        // gets none, which avoids an element of zero length.
        if (!errorPending() && (cur.x != start.x || cur.y != start.y))
            loop->addAShapeElmt(cur, start);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete loop;
            break;
        }
        list->_addLoopIfValid(&loop);
        // A pointer still set after the call means the list did not take the loop, so it is freed
        // here.
        if (loop != nullptr) {
            NESTED_LEVEL cleanup;
            delete loop;
        }
        if (errorPending())
            break;
    }
    // No partial list is handed out: on an error everything collected so far goes, and the
    // caller's pointer keeps its null.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete list;
        return;
    }
    *loop_list_ptr = list;
}

// Needs a non-null text. Gives the largest running width reached on any line, in the units
// startLine uses for W, or 0 when the font cannot be opened. The font is opened at angle 0
// whatever the text's own angle. A carriage return neither adds width nor ends a line.
int32_t ATM_FONT_MGR::viewMaxLineWidth(const TY_TEXT *text)
{
    GLYPH_SOURCE source;
    if (!openFont(source, *text->viewFont(), 0))
        return 0;
    const unsigned char *chars = reinterpret_cast<const unsigned char *>(text->viewString());
    const int32_t n = int32_t(std::strlen(text->viewString()));
    const int16_t size = text->viewFont()->viewShortSize();
    const bool vertical = text->isVertical() != 0;
    const int32_t letter = text->viewLetterSpacing();
    int32_t widest = 0, line = 0;
    GLYPH_MEMO memo(source);
    for (int32_t i = 0; i < n;) {
        uint32_t code = 0;
        const int32_t len = decodeAt(chars, n, i, &code);
        if (code == CODE_LF) {
            line = 0;
        } else if (code != CODE_CR) {
            const GLYPH_QUERY q = memo.query(code);
            if (q.counts)
                line += vertical ? size + letter : q.advance + letter;
            widest = std::max(widest, line);
        }
        i += len;
    }
    return widest;
}

Boolean ATM_FONT_MGR::hasOutlineFont(const TY_FONT *font)
{
    if (font == nullptr || font->size < 1)
        return FALSE;
    GLYPH_SOURCE source;
    if (!openFont(source, *font, 0))
        return FALSE;
    int32_t contours = 0, advance = 0;
    return source.measure('g', &contours, &advance) == GLYPH_OK && contours > 0 ? TRUE : FALSE;
}

// The output is set to null first and to the result only at the very end, so every early return
// leaves null. With a reference text, glyphs are not laid out: each outlined character adds a
// single point at the origin, the pen stays put, and the result is scaled at the end by the ratio
// of the two texts' widths.
void ATM_FONT_MGR::createTextShape(const TY_TEXT *text, GEOM_COMP **shape_ptr, const TY_TEXT *reference)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    if (errorPending() || text == nullptr)
        return;
    GLYPH_SOURCE source;
    if (!openFont(source, *text->viewFont(), text->viewAngle()))
        return;
    POLY_GC *result = new (std::nothrow) POLY_GC(text);
    if (result == nullptr) {
        reportOutOfMemory(W_ATM_CREATE);
        return;
    }
    // Frees the unfinished result; `return fail()` works because both functions return void.
    auto fail = [&]() {
        NESTED_LEVEL cleanup;
        delete result;
    };
    if (errorPending())
        return fail();

    GLYPH_MEMO memo(source);
    TEXT_LAYOUT layout;
    layout.source = &memo;
    layout.chars = reinterpret_cast<const unsigned char *>(text->viewString());
    layout.n = int32_t(std::strlen(text->viewString()));
    layout.size = text->viewFont()->viewShortSize();
    layout.letter = text->viewLetterSpacing();
    layout.lineSpacing = text->viewLineSpacing();
    layout.alignment = text->viewAlignment();
    layout.vertical = text->isVertical() != 0;
    const LONG_POINT start = text->viewStartPoint();
    layout.x0 = layout.X = float(start.x);
    layout.y0 = layout.Y = float(start.y);
    // Has to be known before the first line starts, since the slack of each line is taken against
    // it.
    const int32_t max_w = viewMaxLineWidth(text);
    const std::string font_id = fontIdentity(*text->viewFont(), text->viewAngle());
    const int32_t ref_w = reference != nullptr ? viewMaxLineWidth(reference) : 0;

    for (int32_t i = 0; i < layout.n;) {
        uint32_t code = 0;
        const int32_t len = decodeAt(layout.chars, layout.n, i, &code);
        // startLine wants the index of this character, but i has already moved past it.
        const int32_t here = i;
        i += len;
        if (code == CODE_CR)
            continue;
        // A line feed only starts the line that follows it. The first character of the text also
        // starts a line, and then goes on to be placed on it.
        if (code == CODE_LF || here == 0) {
            layout.startLine(here);
            if (code == CODE_LF)
                continue;
        }
        const GLYPH_QUERY q = memo.query(code);
        if (!q.counts)
            continue;
        GEOM_COMP *glyph = nullptr;
        // A glyph with an outline stands as its form at the pen; only a
        // glyph that stretch justifying widens is built here.
        GLYPH_PLACE place;
        const int32_t f = reference == nullptr ? layout.extraFor(code, max_w) : 0;
        if (q.hasOutline && reference == nullptr) {
            std::shared_ptr<ATM_GLYPH_FORM> form = sharedGlyphForms().formOf(
                font_id + std::to_string(code), [&]() -> std::shared_ptr<const GLYPH_OUTLINE> {
                    const GLYPH_OUTLINE *outline = memo.outline(code);
                    // The outline is copied out of the memo because the form is kept for the
                    // process, while the memo ends with this call.
                    return outline != nullptr ? std::make_shared<const GLYPH_OUTLINE>(*outline) : nullptr;
                });
            if (errorPending())
                return fail();
            // Without an outline to place, the character is skipped and the pen does not move. A
            // form that makes no shape is treated differently: nothing is added for it, but the
            // pen moves on.
            if (form == nullptr)
                continue;
            place.tx = layout.X;
            place.ty = layout.Y;
            if (form->makesShape) {
                place.form = form;
                // The shared form stays unchanged; stretching needs this glyph's real bounds, so
                // one is built at the pen just for that.
                if (layout.alignment == 5 && f > 0) {
                    glyph = form->build(place.m, FLOAT_POINT(layout.X, layout.Y));
                    if (errorPending())
                        return fail();
                }
            }
        } else if (q.hasOutline) {
            LONG_POINT origin(0, 0);
            glyph = new (std::nothrow) POLYPOINT(&origin, 1);
            if (glyph == nullptr) {
                reportOutOfMemory(W_ATM_CREATE);
                return fail();
            }
        }
        if (reference == nullptr) {
            if (layout.alignment == 5 && glyph != nullptr && f > 0) {
                FLOAT_BBOX box;
                glyph->viewBBox(box);
                const float extent = layout.vertical ? (box.isEmpty() ? 0.0f : box.bottom - box.top)
                                                     : (box.isEmpty() ? 0.0f : box.right - box.left);
                // A glyph without extent along the line cannot be stretched.
                if (extent > 0.0f) {
                    // Makes the extent grow by exactly f: a glyph 20 wide with f = 5 gets k = 1.25
                    // and becomes 25 wide. Scaling about the box's left top corner keeps its
                    // leading edge in place.
                    const float k = 1.0f + float(f) / extent;
                    glyph->scale(layout.vertical ? 1.0f : k, layout.vertical ? k : 1.0f,
                                 FLOAT_POINT(box.left, box.top));
                    // The form's place follows: x' = left + k (x - left).
                    if (layout.vertical) {
                        place.m[3] = k;
                        place.ty = box.top + k * (place.ty - box.top);
                    } else {
                        // With the pen at 108, the box's left at 110 and k = 1.25, tx becomes 110
                        // + 1.25 * (108 - 110) = 107.5. The form's left edge, 2 from its origin,
                        // then lands at 107.5 + 2.5 = 110, as in the scaled glyph.
                        place.m[0] = k;
                        place.tx = box.left + k * (place.tx - box.left);
                    }
                }
            }
            // The extra f moves the pen in every justified mode, so a stretched glyph fills the
            // room it was given. Vertical text steps by the font size, not by the advance.
            if (layout.vertical)
                layout.Y += float(layout.size + layout.letter + f);
            else
                layout.X += float(q.advance + layout.letter + f);
        }
        layout.previous = code;
        // The glyph has not been handed to the result yet, so fail() alone would not free it.
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete glyph;
            return fail();
        }
        if (glyph != nullptr)
            result->addGC(&glyph, place);
        else if (place.form != nullptr)
            result->addGlyphForm(place);
        if (errorPending())
            return fail();
    }
    // A text of nothing but spaces ends here, with a null shape rather than an empty one.
    if (result->viewNumPoints() < 1)
        return fail();
    // Scales along the line only: a reference 150 wide against a text 100 wide gives k = 1.5. The
    // test for max_w also keeps the division from a zero width.
    if (reference != nullptr && ref_w != max_w && max_w != 0) {
        const float k = float(ref_w) / float(max_w);
        result->scale(layout.vertical ? 1.0f : k, layout.vertical ? k : 1.0f);
        if (errorPending())
            return fail();
    }
    *shape_ptr = result;
}
