// What an import of an operation-list file takes besides the file: the
// transform, the caller's text-replacement records (TEXTINFO) and
// source-information records, and the hooks through which the text and
// source-search work of higher layers takes part.
//
// TEXTINFO record (caller's buffer, records back to back; each 116 bytes
// plus its extra length):
//   4    64 bytes font face name, NUL-terminated
//   68   int32  font attribute           72  int32 size
//   76, 80, 84  int32 layout values      88  int32 style value
//   92   byte   extra parameter          96  byte  flag
//   100  alignment data                  104 int32 replace flag
//   108  int32  extra length             112 text, NUL-terminated
// Source-information record: 60 bytes; an import writes its first 16
// bytes (four floats: 1 / x scale, 1 / y scale, -x offset, -y offset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/types.h"

class LENS;
class OP_LAYER_LIST;
class PICTURE;
class REGION;

constexpr size_t TEXT_INFO_FIXED = 116;
constexpr size_t TEXT_INFO_FACE = 4;
constexpr size_t TEXT_INFO_FACE_SIZE = 64;
constexpr size_t TEXT_INFO_SIZE_FIELD = 72;
constexpr size_t TEXT_INFO_REPLACE = 104;
constexpr size_t TEXT_INFO_EXTRA = 108;
constexpr size_t TEXT_INFO_TEXT = 112;
constexpr size_t SRC_INFO_RECORD = 60;
// A record's extra length above this is taken for damage.
constexpr int32_t TEXT_INFO_MAX_EXTRA = 1 << 20;

// x and y offsets, then x and y scales; a scale <= 0 leaves its axis
// unscaled.
struct OP_LIST_TRANSFORM {
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    float xScale = 0.0f;
    float yScale = 0.0f;
};

// One TEXTINFO record in the caller's buffer.
struct TEXT_INFO_REF {
    const unsigned char *record = nullptr;
    size_t length = 0;   // 116 + extra length

    Boolean replaces() const;
    // The face name, cut at its field's end when it has no terminator.
    void viewFaceName(char out[TEXT_INFO_FACE_SIZE + 1]) const;
    int32_t viewSize() const;
    // The new text: read up to its terminator but never past the record's
    // end, so a record without a terminator gives what it holds.
    void viewText(const char **text_ptr, size_t *length_ptr) const;
};

// Splits the caller's buffer into records.  `count` records are taken,
// each 116 + its extra length bytes; a record whose extra length is
// negative or absurd, or that would end past `buffer_length`, is damage
// (ERR_DAMAGED_OBJECT) and the list stays empty.
void splitTextInfoBuffer(const unsigned char *buffer, size_t buffer_length, uint32_t count,
                         std::vector<TEXT_INFO_REF> &records);
// The source-information records: `count` records 60 bytes apart.
void splitSrcInfoArray(unsigned char *array, uint32_t count, std::vector<unsigned char *> &records);
// Writes the import's inverse transform into the first 16 bytes of each
// record.
void writeInverseTransform(const OP_LIST_TRANSFORM &transform, const std::vector<unsigned char *> &records);

// The text and source-search work an import asks of higher layers; until
// one is installed no region holds text and source references stay.
class OP_LIST_IMPORT_HOOKS {
public:
    virtual ~OP_LIST_IMPORT_HOOKS() = default;
    // Whether the region holds text (a text lens's).
    virtual Boolean regionHoldsText(REGION *region) = 0;
    // Gives the lens the record's face, size, parameters and text.
    virtual void replaceText(PICTURE *picture, LENS *lens, const TEXT_INFO_REF &record) = 0;
    // Rewrites the source references of the layers' lenses from the
    // records (their first 16 bytes hold the inverse transform).
    virtual void replaceSrcInfoInOpList(PICTURE *picture, OP_LAYER_LIST *layers, Boolean overlay,
                                        const std::vector<unsigned char *> &src_infos) = 0;

    static OP_LIST_IMPORT_HOOKS *installed();
    // The previous hooks come back; null uninstalls.
    static OP_LIST_IMPORT_HOOKS *install(OP_LIST_IMPORT_HOOKS *hooks);
};
