// The painting media: named presets of brush settings, grouped by the kind
// of medium they imitate.  A MEDIA is one group (a pencil, chalk, pen...):
// a name and the list of the group's MEDIUMs, each one preset.  The medium
// library's root lists the groups.
//
// MEDIA (type 192, 132 bytes, one reference):
//   body 4   63 bytes  not used, zero
//   body 67  65 bytes  the group's name, NUL-terminated
//   slot 1   the group's MEDIUM_ELEMENT_LIST (type 190), owned
//
// MEDIUM (type 188, 168 bytes, two references).  Most settings are held
// twice: the first of a pair as setParams gave it, the second the current
// one, which the media panel overwrites with the user's brush settings.
//   body 4   63 bytes  name, NUL-terminated
//   body 67  21 bytes  texture library name (first copy)
//   body 88  18 bytes  texture library name (the copy the panel reads)
//   body 106, 108      int16 read by the panel, not set here
//   body 110/112 brush column, 114/116 transparency percent (100 - opacity),
//        118/120 spacing percent, 122/124 fifth setting, 126/128 brush
//        category, 130/132 brush row: int16 pairs
//   body 134 int16 twelfth setting
//   body 136/137 texture flag, 138/139, 140/141, 142/143 flags: byte pairs
//   body 150 byte, 7
//   body 152/154 int16 pair, thirteenth setting
//   body 164, 165 flags
//   slots 1 and 2: the medium's TEXTURE (both the same object), owned
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"

class MEDIUM_ELEMENT_LIST;
class TEXTURE;
typedef char vchar;

constexpr int32_t MEDIA_TYPE = 192;
constexpr int32_t MEDIA_BODY_BYTES = 132;
constexpr int32_t MEDIA_NAME_OFFSET = 67;
constexpr int32_t MEDIA_NAME_BYTES = 65;
constexpr int32_t MEDIUM_TYPE = 188;
constexpr int32_t MEDIUM_BODY_BYTES = 168;
constexpr int32_t MEDIUM_NAME_BYTES = 63;
// The texture library name must fit the shorter of its two copies.
constexpr int32_t MEDIUM_TEXTURE_LIB_BYTES = 18;

class MEDIA : public PERS_OBJECT {
public:
    // The loading form; made without a file it makes its empty list.
    explicit MEDIA(const ImplConstr &args);
    // A new group of that name.  A name that does not fit its field with its
    // terminator is refused with -3, and no list is made.
    MEDIA(const vchar *name, const ImplConstr &args);
    // Deletes the members of its list, then the list.
    ~MEDIA() override;
    static ImplConstr newArgs() { return newPersArgs(MEDIA_TYPE, MEDIA_BODY_BYTES, 8); }

    // The name, always terminated: out holds MEDIA_NAME_BYTES + 1 bytes.
    void viewName(char *out) const;
    // The list of slot 1, null when there is none.
    MEDIUM_ELEMENT_LIST *viewMediumList() const;

private:
    void setUp();
};

// A medium's brush settings as the option panels read and write them.
struct MEDIUM_BRUSH {
    int16_t column = 0;
    int16_t fifth = 0;
    int16_t transparency = 0;  // percent, 100 - opacity
    int16_t spacing = 0;
    int16_t category = 0;      // the brush shape
    int16_t row = 0;
};

class MEDIUM : public PERS_OBJECT {
public:
    explicit MEDIUM(const ImplConstr &args);
    // Deletes its texture.
    ~MEDIUM() override;
    static ImplConstr newArgs() { return newPersArgs(MEDIUM_TYPE, MEDIUM_BODY_BYTES, 12); }

    // Sets every field, both copies of a pair alike, and makes the medium's
    // texture by name (replacing and deleting any earlier one).  A name that
    // does not fit its field is refused with -3 and the medium is left
    // unchanged, as it is when the texture cannot be made.
    void setParams(const vchar *name, const vchar *texture_name, const vchar *texture_lib_name,
                   int16_t brush_column, int16_t fifth, int16_t transparency, int16_t spacing,
                   Boolean texture_flag, Boolean ninth, Boolean tenth, Boolean eleventh, int16_t twelfth,
                   int16_t thirteenth, int16_t brush_category, int16_t brush_row, Boolean sixteenth,
                   Boolean seventeenth);
    // Stores the current brush column; the text is not read.
    void setBrushColumn(const char *, int16_t column);

    // The name, always terminated: out holds MEDIUM_NAME_BYTES + 1 bytes.
    void viewName(char *out) const;
    // A name that does not fit its field is refused with -3.
    void setName(const vchar *name);
    // The current copy of each brush setting (the second of its pair),
    // which the option panels overwrite with the user's brush.
    void viewCurrentBrush(MEDIUM_BRUSH *out) const;
    void setCurrentBrush(const MEDIUM_BRUSH &brush);
    // The texture of slot 1, null when there is none.
    TEXTURE *viewTexture() const;

private:
    TEXTURE *viewTextureAt(int32_t slot) const;
    // Deletes the texture of slot 2, then that of slot 1 when it is another
    // object, and clears both slots.
    void deleteTextures();
};
