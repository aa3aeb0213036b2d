// TEXT_INFO records and the TEXTINFO_LIST that owns them: one record per
// text lens found in an operation-list file or in the snapshots of an
// animation file.  A caller shows the texts, edits a record and sets its
// `replace`; the import then applies the marked records.
//
// A record is one zero-filled heap block of 116 + n bytes, n the length of
// its text, and crosses the automation interface byte for byte
// (little-endian):
//   0 lensId   4 faceName[64]   68 style   72 size   76 angle
//   80 alignment   84 letterSpacing   88 lineSpacing   92 fitToFrame
//   96 antiAlias   100 vertical   104 replace   108 textLength
//   112 text, NUL-terminated, then three zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/linked_list.h"
#include "foundation/types.h"

constexpr size_t TEXT_INFO_HEADER_BYTES = 116;
constexpr size_t TEXT_INFO_FACE_BYTES = 64;
// A record longer than this is taken for damage when read back.
constexpr int32_t TEXT_INFO_LONGEST_TEXT = 1 << 20;

struct TEXT_INFO {
    uint32_t lensId;
    char faceName[TEXT_INFO_FACE_BYTES];
    int32_t style;
    int32_t size;
    int32_t angle;
    int32_t alignment;
    int32_t letterSpacing;
    int32_t lineSpacing;
    uint32_t fitToFrame;
    uint32_t antiAlias;
    uint32_t vertical;
    uint32_t replace;
    int32_t textLength;
    // The first bytes of the text; the block goes on for textLength more.
    char textStart[4];

    char *viewText() { return reinterpret_cast<char *>(this) + offsetof(TEXT_INFO, textStart); }
    const char *viewText() const { return reinterpret_cast<const char *>(this) + offsetof(TEXT_INFO, textStart); }
    size_t byteLength() const { return TEXT_INFO_HEADER_BYTES + size_t(textLength); }

    // A zero-filled block for a text of the length, or null (error pending).
    static TEXT_INFO *allocate(int32_t text_length, const char *where);
    static void release(TEXT_INFO *record);
    // Copies the face name, cut to 63 characters.
    void setFaceName(const char *face);
};
static_assert(sizeof(TEXT_INFO) == TEXT_INFO_HEADER_BYTES, "a record with an empty text is 116 bytes");
static_assert(offsetof(TEXT_INFO, style) == 68 && offsetof(TEXT_INFO, fitToFrame) == 92 &&
                  offsetof(TEXT_INFO, replace) == 104 && offsetof(TEXT_INFO, textStart) == 112,
              "the record's layout is exchanged byte for byte");

// The record's exchanged bytes (byteLength() of them) into out.
void packTextInfo(const TEXT_INFO &record, unsigned char *out);
// A record from exchanged bytes.  A record whose length field is negative,
// too large or does not agree with the bytes given, whose text is not
// terminated at its length or whose face name has no terminator is
// refused: ERR_DAMAGED_TEXT_INFO and null.
constexpr int32_t ERR_DAMAGED_TEXT_INFO = -40510;
TEXT_INFO *unpackTextInfo(const unsigned char *bytes, size_t length);

class TEXTINFO_LIST : public LINKED_LIST {
public:
    TEXTINFO_LIST() = default;
    // Frees every record.
    ~TEXTINFO_LIST() override;

    // A filled record (null and the error pending when it could not be
    // made).  The text must not be null.
    static void createATextInfo(uint32_t lens_id, const char *face_name, int32_t style, int32_t size, int32_t angle,
                                int32_t alignment, int32_t letter_spacing, int32_t line_spacing,
                                uint32_t fit_to_frame, uint32_t anti_alias, uint32_t vertical, uint32_t replace,
                                const char *text, TEXT_INFO **out);
    // As createATextInfo, appended to the list.
    void addATextInfo(uint32_t lens_id, const char *face_name, int32_t style, int32_t size, int32_t angle,
                      int32_t alignment, int32_t letter_spacing, int32_t line_spacing, uint32_t fit_to_frame,
                      uint32_t anti_alias, uint32_t vertical, uint32_t replace, const char *text);

    // The record at a 0-based position, null past the end.
    TEXT_INFO *viewRecord(uint32_t position);
    // Puts a record in the place of the one at the position and frees the
    // old one.
    void replaceRecord(uint32_t position, TEXT_INFO *record);
};
