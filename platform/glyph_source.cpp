/*
 * Finds a font through fontconfig, opens it with FreeType and turns its glyphs into contours of
 * 16.16 points. GLYPH_SOURCE::open must succeed before outline or measure can answer; both go
 * through load, which leaves the glyph in the face's slot, and outline then has FreeType walk that
 * slot, calling the walk functions to build the records. The FreeType library, the font
 * configuration and the code page converter are shared by the process and made on first use;
 * mutexes guard the library's set-up, the opening and closing of faces, and the converter. The
 * code page functions stand apart from the fonts and map codes to Unicode characters.
 */
#include "platform/glyph_source.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <mutex>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace {

// One FreeType library for the process; faces are opened per source.
std::mutex &freetypeLock()
{
    static std::mutex lock;
    return lock;
}

// Call with freetypeLock held, as open does: the two statics are changed without any protection of
// their own. Initialisation is tried once, and a failure is remembered as null, so later calls
// fail at once.
FT_Library freetypeLibrary()
{
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    return library;
}

// The font configuration of the process, made on first use and released
// at exit, so that the library leaves nothing of fontconfig's behind.
struct FONT_CONFIG {
    FcConfig *config = nullptr;
    FONT_CONFIG() : config(FcInitLoadConfigAndFonts()) {}
    ~FONT_CONFIG()
    {
        if (config != nullptr)
            FcConfigDestroy(config);
    }
};

// May return null when no configuration could be loaded; callers test for it. The holder owns the
// configuration, so callers must not destroy it.
FcConfig *fontConfig()
{
    static FONT_CONFIG holder;
    return holder.config;
}

// Shifting as unsigned keeps negative coordinates well defined. A coordinate of 1.5 pixels is 96
// in 26.6 and becomes 98304, which is 1.5 times 65536.
GLYPH_FIXED_POINT fixedOf(const FT_Vector &v)
{
    // Outlines are read at 26.6; 16.16 is ten bits finer.
    return GLYPH_FIXED_POINT{int32_t(uint32_t(v.x) << 10), int32_t(uint32_t(v.y) << 10)};
}

// What the FreeType callbacks share during one decomposition, handed to them as the user pointer.
// contour points into out->contours and is set again by every walkMove, because adding a contour
// may move the earlier ones.
struct OUTLINE_WALK {
    GLYPH_OUTLINE *out = nullptr;
    GLYPH_CONTOUR *contour = nullptr;
    FT_Vector last{};

    // Appends a point to a record of the kind, continuing the last record
    // when it is of the same kind (a quadratic record continues only
    // while its control points are implied on-curve points apart).
    GLYPH_RECORD &record(GLYPH_RECORD_KIND kind)
    {
        // Only line records are continued here; walkConic does its own joining, since that depends
        // on the position of the points.
        if (contour->records.empty() || contour->records.back().kind != kind || kind != GLYPH_LINE)
            contour->records.push_back(GLYPH_RECORD{kind, {}});
        return contour->records.back();
    }
};

// FreeType calls this first for each contour, so the other callbacks can rely on contour being
// set. Returning 0 lets the walk go on; another value would stop it.
int walkMove(const FT_Vector *to, void *user)
{
    OUTLINE_WALK *w = static_cast<OUTLINE_WALK *>(user);
    w->out->contours.push_back(GLYPH_CONTOUR{fixedOf(*to), {}});
    w->contour = &w->out->contours.back();
    w->last = *to;
    return 0;
}

int walkLine(const FT_Vector *to, void *user)
{
    OUTLINE_WALK *w = static_cast<OUTLINE_WALK *>(user);
    w->record(GLYPH_LINE).points.push_back(fixedOf(*to));
    w->last = *to;
    return 0;
}

int walkConic(const FT_Vector *control, const FT_Vector *to, void *user)
{
    OUTLINE_WALK *w = static_cast<OUTLINE_WALK *>(user);
    GLYPH_CONTOUR *c = w->contour;
    // A run of conic segments whose joints are the midpoints of their
    // controls is one spline record: its points are the controls and the
    // last end.
    if (!c->records.empty() && c->records.back().kind == GLYPH_QSPLINE) {
        // A spline record starts with two points and only grows, so size() - 2 is always valid: it
        // is the last control, followed by the end of the last curve.
        GLYPH_RECORD &r = c->records.back();
        const GLYPH_FIXED_POINT prev_control = r.points[r.points.size() - 2];
        const GLYPH_FIXED_POINT joint = r.points.back();
        const GLYPH_FIXED_POINT next_control = fixedOf(*control);
        // The joint is the midpoint when twice the joint equals the sum of the controls. The sum
        // is taken in 64 bits, as two 32-bit coordinates could overflow. The tolerance of 1024 is
        // one 26.6 unit: controls at 3 and 6 units add up to 9, FreeType halves that to 4, and 9 -
        // 8 leaves 1 unit, still accepted.
        const int64_t mx = (int64_t(prev_control.x) + next_control.x), my = (int64_t(prev_control.y) + next_control.y);
        // FreeType halves in 26.6, so an odd sum loses its last bit.
        if (std::llabs(mx - 2 * int64_t(joint.x)) <= 1024 && std::llabs(my - 2 * int64_t(joint.y)) <= 1024) {
            // The joint is overwritten because the format implies it: a record {c0, joint}
            // followed by a curve with control c1 and end e becomes {c0, c1, e}.
            r.points.back() = next_control;
            r.points.push_back(fixedOf(*to));
            w->last = *to;
            return 0;
        }
    }
    c->records.push_back(GLYPH_RECORD{GLYPH_QSPLINE, {fixedOf(*control), fixedOf(*to)}});
    w->last = *to;
    return 0;
}

// Each cubic gets a record of its own, which therefore holds exactly three points.
int walkCubic(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user)
{
    OUTLINE_WALK *w = static_cast<OUTLINE_WALK *>(user);
    w->contour->records.push_back(GLYPH_RECORD{GLYPH_CUBIC, {fixedOf(*c1), fixedOf(*c2), fixedOf(*to)}});
    w->last = *to;
    return 0;
}

// Code page 932 decoding without touching the process's locale.
std::mutex &iconvLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// The gap between the ranges, 0xA0 to 0xDF, holds single-byte codes, among them the half-width
// katakana.
bool isCodePage932LeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

uint32_t codePage932ToUnicode(uint32_t code)
{
    if (code < 0x80)
        return code;
    char in[2];
    size_t in_len;
    if (code > 0xFF) {
        in[0] = char(code >> 8);
        in[1] = char(code & 0xFF);
        in_len = 2;
        // Refuses codes of more than two bytes and pairs whose first byte cannot start a
        // character, so that iconv is not handed two single-byte characters.
        if (code > 0xFFFF || !isCodePage932LeadByte((unsigned char)in[0]))
            return 0;
    } else {
        in[0] = char(code);
        in_len = 1;
    }
    // The converter is shared and carries state between calls, so the lock covers its opening, its
    // reset and the conversion.
    std::lock_guard<std::mutex> hold(iconvLock());
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == (iconv_t)-1)
        return 0;
    // Puts the converter back into its initial state, so that a failed earlier conversion cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    unsigned char out[8] = {};
    char *in_ptr = in;
    char *out_ptr = reinterpret_cast<char *>(out);
    size_t out_len = sizeof out;
    // Exactly one character must come out, which is 4 of the 8 bytes. For example 0x82A0 goes in
    // as the bytes 82 A0 and comes out as 42 30 00 00, read below as U+3042. A lead byte on its
    // own is an incomplete character and gives 0.
    if (iconv(cd, &in_ptr, &in_len, &out_ptr, &out_len) == size_t(-1) || out_len != 4)
        return 0;
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

GLYPH_SOURCE::~GLYPH_SOURCE() { close(); }

void GLYPH_SOURCE::close()
{
    // Clearing face makes a second call do nothing, so the destructor can follow an earlier close.
    if (face != nullptr) {
        std::lock_guard<std::mutex> hold(freetypeLock());
        FT_Done_Face(static_cast<FT_Face>(face));
        face = nullptr;
    }
}

std::string GLYPH_SOURCE::matchFile(const std::string &family, const std::string &style)
{
    GLYPH_FONT_REQUEST request;
    request.face = family;
    request.style = style;
    // open refuses a height below 1; the size has no bearing on which file is returned here.
    request.pixelHeight = 1;
    GLYPH_SOURCE source;
    // The result of open decides, not filePath alone, because filePath is already filled when
    // FreeType then fails to open the font.
    return source.open(request) ? source.filePath : std::string();
}

bool GLYPH_SOURCE::open(const GLYPH_FONT_REQUEST &request)
{
    // Must come before the lock below is taken: close takes the same mutex, which is not
    // recursive.
    close();
    filePath.clear();
    family.clear();
    if (request.pixelHeight < 1)
        return false;

    FcConfig *config = fontConfig();
    FcPattern *pattern = config != nullptr ? FcPatternCreate() : nullptr;
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(request.face.c_str()));
    // Only two weights are asked for: 600 and above is bold, anything lighter is regular.
    FcPatternAddInteger(pattern, FC_WEIGHT, request.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig expects both substitutions before a match: the first applies the configuration's
    // rules, the second fills in what is still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Answers the nearest font rather than an exact one, so the family found may differ from the
    // one requested; that is why it is read back from the match.
    FcPattern *match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    // These strings belong to the match, so they are copied into the members before it is
    // destroyed.
    FcChar8 *file = nullptr;
    FcChar8 *matched_family = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
        filePath = reinterpret_cast<const char *>(file);
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch && matched_family != nullptr)
        family = reinterpret_cast<const char *>(matched_family);
    // Chooses the face within a file that holds several; index stays 0 if the match does not give
    // one.
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    if (filePath.empty())
        return false;

    std::lock_guard<std::mutex> hold(freetypeLock());
    FT_Library library = freetypeLibrary();
    FT_Face ft_face = nullptr;
    if (library == nullptr || FT_New_Face(library, filePath.c_str(), index, &ft_face) != 0)
        return false;
    if (!FT_IS_SCALABLE(ft_face)) {
        FT_Done_Face(ft_face);
        return false;
    }
    // Em height in 26.6; the width follows the font's average character
    // when one is asked for.
    const FT_F26Dot6 height = FT_F26Dot6(request.pixelHeight) * 64;
    FT_F26Dot6 width = height;
    if (request.pixelWidth > 0) {
        const TT_OS2 *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(ft_face, FT_SFNT_OS2));
        // The average width as a share of the em, with half an em assumed when the font does not
        // tell.
        const double avg_em = (os2 != nullptr && os2->xAvgCharWidth > 0 && ft_face->units_per_EM > 0)
                                  ? double(os2->xAvgCharWidth) / ft_face->units_per_EM
                                  : 0.5;
        // The nominal width at which the average character comes out as asked. With an average of
        // 1024 in 2048 units, avg_em is 0.5, so 8 pixels need a width of 16 pixels, or 1024 in
        // 26.6.
        width = FT_F26Dot6(std::lround(request.pixelWidth / avg_em * 64.0));
        if (width < 1)
            width = 1;
    }
    // At 72 dots per inch a point is one pixel, so the sizes can be given in pixels.
    if (FT_Set_Char_Size(ft_face, width, height, 72, 72) != 0) {
        FT_Done_Face(ft_face);
        return false;
    }
    const double radians = request.orientationDegrees * 3.14159265358979323846 / 180.0;
    // Whole turns count as upright, so 360 degrees skips the transformation in outline.
    turned = std::fmod(request.orientationDegrees, 360.0) != 0.0;
    turnCos = std::cos(radians);
    turnSin = std::sin(radians);
    // Set last, so that isOpen is true only once the size has been accepted; the failures above
    // release the face themselves.
    face = ft_face;
    return true;
}

// Puts the glyph into the face's single slot, where the next load overwrites it, so callers must
// take what they need before loading again.
GLYPH_STATUS GLYPH_SOURCE::load(uint32_t code)
{
    if (face == nullptr)
        return GLYPH_FAILED;
    FT_Face ft_face = static_cast<FT_Face>(face);
    const FT_UInt index = FT_Get_Char_Index(ft_face, code);
    // Index 0 is the font's glyph for missing characters; it is reported as no glyph rather than
    // drawn.
    if (index == 0)
        return GLYPH_NONE;
    if (FT_Load_Glyph(ft_face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return GLYPH_FAILED;
    if (ft_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return GLYPH_NONE;
    return GLYPH_OK;
}

GLYPH_STATUS GLYPH_SOURCE::measure(uint32_t code, int32_t *contour_count, int32_t *advance)
{
    const GLYPH_STATUS status = load(code);
    if (status != GLYPH_OK)
        return status;
    FT_GlyphSlot slot = static_cast<FT_Face>(face)->glyph;
    *contour_count = slot->outline.n_contours;
    *advance = int32_t((slot->advance.x + 32) >> 6);
    return GLYPH_OK;
}

GLYPH_STATUS GLYPH_SOURCE::outline(uint32_t code, GLYPH_OUTLINE *out)
{
    out->contours.clear();
    out->advance = 0;
    const GLYPH_STATUS status = load(code);
    if (status != GLYPH_OK)
        return status;
    FT_GlyphSlot slot = static_cast<FT_Face>(face)->glyph;
    // Rounds 26.6 to the nearest pixel: 600 (9.375) gives 9 and 608 (9.5) gives 10. The slot's
    // advance is not changed by the turn below.
    out->advance = int32_t((slot->advance.x + 32) >> 6);
    if (turned) {
        FT_Matrix m;
        // A counter-clockwise turn with y upward, in 16.16. At 90 degrees xy is -65536 and yx is
        // 65536, so a point one pixel to the right moves to one pixel above the origin.
        m.xx = FT_Fixed(std::lround(turnCos * 65536.0));
        m.xy = FT_Fixed(std::lround(-turnSin * 65536.0));
        m.yx = FT_Fixed(std::lround(turnSin * 65536.0));
        m.yy = FT_Fixed(std::lround(turnCos * 65536.0));
        FT_Outline_Transform(&slot->outline, &m);
    }
    FT_Outline_Funcs funcs;
    // Also zeroes shift and delta, so FreeType passes the coordinates on unscaled and unmoved.
    std::memset(&funcs, 0, sizeof funcs);
    funcs.move_to = walkMove;
    funcs.line_to = walkLine;
    funcs.conic_to = walkConic;
    funcs.cubic_to = walkCubic;
    OUTLINE_WALK walk;
    walk.out = out;
    out->contours.reserve(size_t(std::max<short>(slot->outline.n_contours, 0)));
    if (FT_Outline_Decompose(&slot->outline, &funcs, &walk) != 0) {
        // Drops the contours gathered before the failure, so that the caller does not get half a
        // glyph.
        out->contours.clear();
        return GLYPH_FAILED;
    }
    return GLYPH_OK;
}

std::vector<std::string> GLYPH_SOURCE::familyList()
{
    std::vector<std::string> families;
    FcConfig *config = fontConfig();
    if (config == nullptr)
        return families;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, nullptr);
    if (pattern != nullptr && objects != nullptr) {
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        FcFontSet *set = FcFontList(config, pattern, objects);
        if (set != nullptr) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8 *name = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
                    families.emplace_back(reinterpret_cast<const char *>(name));
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects != nullptr)
        FcObjectSetDestroy(objects);
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    // A family is listed again for its other styles, and unique removes only neighbouring
    // duplicates, so the names are sorted first.
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    return families;
}
