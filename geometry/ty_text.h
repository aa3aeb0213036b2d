// TY_FONT and TY_TEXT: the font record every text path passes around, and
// the persistent text object that a text shape owns.
//
// TY_FONT is 204 bytes, stored byte for byte inside a TY_TEXT: the style
// index (0 Regular, 1 Italic, 2 Bold, 3 Bold Italic), the size (character
// height in picture pixels) and four NUL-terminated names of 71, 71, 32 and
// 22 bytes: style, face, and two that the text code never fills but copies
// and compares.  Every name is kept within its field.
//
// TY_TEXT (type 142, body 244 + text bytes, one reference): at 4 the angle
// (degrees), 8 letter spacing, 12 line spacing, 16 alignment (0 left or top,
// 1 centred, 2 right or bottom, 3 word, 4 letter, 5 stretch justify), 20 the
// start point (tag, pad, x, y), 32 the font record, 236 the vertical flag
// (1 vertical, anything else horizontal), 240 an inline copy of the text.
// Slot 1 holds the text itself, a one-byte PERSD_ARRAY with its NUL; the
// inline copy serves only records that predate the array.  Records of the
// older layout have no vertical flag and their text at 236.  The entity's
// reserved size is the stored text length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/long_point.h"
#include "foundation/pers_object.h"
#include "foundation/types.h"

class PERSD_ARRAY;
class PERS_OBJECT_FILE;

constexpr int32_t TY_TEXT_TYPE = 142;
constexpr int32_t TY_TEXT_BODY_BYTES = 244;
constexpr int32_t TY_TEXT_REF_BYTES = 8;

struct TY_FONT {
    static constexpr size_t STYLE_NAME_BYTES = 71;
    static constexpr size_t FACE_NAME_BYTES = 71;
    static constexpr size_t THIRD_NAME_BYTES = 32;
    static constexpr size_t FOURTH_NAME_BYTES = 22;

    int32_t styleIndex;
    int32_t size;
    char styleName[STYLE_NAME_BYTES];
    char faceName[FACE_NAME_BYTES];
    char thirdName[THIRD_NAME_BYTES];
    char fourthName[FOURTH_NAME_BYTES];

    // A record filled with zero bytes, as every user starts from.
    static TY_FONT zeroed();
    // The names are cut to their fields, always NUL-terminated.
    void setStyleName(const char *name);
    void setFaceName(const char *name);
    void setSize(int32_t new_size) { size = new_size; }
    TY_FONT &copyFrom(const TY_FONT &other);
    // Names compared as strings within their fields, then size and style.
    bool operator==(const TY_FONT &other) const;
    bool operator!=(const TY_FONT &other) const { return !(*this == other); }
    // Whether every name ends within its field (a record read from a file
    // may not).
    bool hasBoundedNames() const;
    // The font manager's size: the low 16 bits, sign-extended.
    int16_t viewShortSize() const { return int16_t(uint16_t(uint32_t(size) & 0xFFFF)); }
};
static_assert(sizeof(TY_FONT) == 204, "TY_FONT is stored byte for byte");

class TY_TEXT : public PERS_OBJECT {
public:
    // Body offsets.
    static constexpr size_t ANGLE = 4;
    static constexpr size_t LETTER_SPACING = 8;
    static constexpr size_t LINE_SPACING = 12;
    static constexpr size_t ALIGNMENT = 16;
    static constexpr size_t START_POINT = 20;
    static constexpr size_t FONT = 32;
    static constexpr size_t VERTICAL = 236;
    static constexpr size_t INLINE_TEXT = 240;
    static constexpr size_t OLD_INLINE_TEXT = 236;

    // A new text.  Without a file the inline copy stays empty.
    TY_TEXT(const char *text, const TY_FONT *font, const LONG_POINT &start, int32_t angle, int32_t alignment,
            int32_t letter_spacing, int32_t line_spacing, Boolean vertical, PERS_OBJECT_FILE *file = nullptr);
    // The loading constructor; args.reservedSize is the stored text length.
    explicit TY_TEXT(const ImplConstr &args);
    ~TY_TEXT() override;

    const char *viewString() const;
    void viewParams(const char **text, const TY_FONT **font, int32_t *angle, int32_t *alignment,
                    int32_t *letter_spacing, int32_t *line_spacing, Boolean *vertical) const;
    void setParams(const TY_FONT *font, int32_t angle, int32_t alignment, int32_t letter_spacing,
                   int32_t line_spacing, Boolean vertical, const char *text);
    void copyTo(TY_TEXT *other) const;
    // While a duplication pass runs a text reached twice is copied once;
    // *created tells whether this call made the copy.
    void duplicate(TY_TEXT **dup_text_ptr_ptr, Boolean *created = nullptr) const;
    // Size, letter and line spacing a fraction t of the way between the
    // text's versions in two key-frame files; TRUE when any was set.
    virtual Boolean interpolate(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t);
    // The same between two versions already at hand.
    Boolean interpolateBetween(const TY_TEXT *a, const TY_TEXT *b, float t);

    LONG_POINT viewStartPoint() const;
    void setStartPoint(const LONG_POINT &point);
    const TY_FONT *viewFont() const;
    TY_FONT *viewFont();
    int32_t viewAngle() const;
    int32_t viewAlignment() const;
    int32_t viewLetterSpacing() const;
    int32_t viewLineSpacing() const;
    Boolean isVertical() const;
    void setFontSize(int32_t size);
    void setLetterSpacing(int32_t spacing);
    void setLineSpacing(int32_t spacing);
    PERSD_ARRAY *viewTextArray() const;

    static ImplConstr textArgs(int64_t stored_length, const ImplConstr &args);

private:
    void setTextArray(const char *text);
    void checkLoaded();
    int32_t inlineCapacity() const;
};
