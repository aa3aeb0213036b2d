/*
 * Cuts a caller's buffers into the records an import works on, and keeps the one set of installed
 * hooks. The records point into the caller's memory, which must therefore stay in place while they
 * are used. Text records are checked as they are split, and their accessors rely on that check;
 * source records are cut at a fixed stride, with the caller's count taken as given.
 */
#include "picture/objects/op_list_import.h"

#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object.h"

namespace {

OP_LIST_IMPORT_HOOKS *installedImportHooks = nullptr;

const char WHERE_SPLIT_TEXT_INFO[] = "splitTextInfoBuffer( )";

} // namespace

Boolean TEXT_INFO_REF::replaces() const
{
    return getInt32(record, TEXT_INFO_REPLACE) != 0 ? TRUE : FALSE;
}

void TEXT_INFO_REF::viewFaceName(char out[TEXT_INFO_FACE_SIZE + 1]) const
{
    const auto *face = reinterpret_cast<const char *>(record + TEXT_INFO_FACE);
    size_t n = 0;
    while (n < TEXT_INFO_FACE_SIZE && face[n] != '\0')
        ++n;
    std::memcpy(out, face, n);
    out[n] = '\0';
}

int32_t TEXT_INFO_REF::viewSize() const { return getInt32(record, TEXT_INFO_SIZE_FIELD); }

void TEXT_INFO_REF::viewText(const char **text_ptr, size_t *length_ptr) const
{
    const auto *text = reinterpret_cast<const char *>(record + TEXT_INFO_TEXT);
    // The split accepts no record shorter than 116 bytes, so this cannot wrap: an extra length of
    // 10 makes a record of 126 bytes with room for 14 of text.
    const size_t room = length - TEXT_INFO_TEXT;
    size_t n = 0;
    while (n < room && text[n] != '\0')
        ++n;
    *text_ptr = text;
    *length_ptr = n;
}

void splitTextInfoBuffer(const unsigned char *buffer, size_t buffer_length, uint32_t count,
                         std::vector<TEXT_INFO_REF> &records)
{
    CALL_GUARD guard;
    records.clear();
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The offset never passes the buffer's end, since each accepted length fitted the bytes
        // then left. The fixed part must be there before its extra length is read.
        if (buffer == nullptr || buffer_length - at < TEXT_INFO_FIXED || at > buffer_length) {
            records.clear();
            reportError(ERR_DAMAGED_OBJECT, "A text record runs past the end of its buffer", WHERE_SPLIT_TEXT_INFO);
            return;
        }
        const int32_t extra = getInt32(buffer + at, TEXT_INFO_EXTRA);
        // A negative extra length counts as 0 here so that it cannot become a huge size; the next
        // test rejects it.
        const size_t length = TEXT_INFO_FIXED + size_t(extra < 0 ? 0 : extra);
        if (extra < 0 || extra > TEXT_INFO_MAX_EXTRA || length > buffer_length - at) {
            records.clear();
            reportError(ERR_DAMAGED_OBJECT, "A text record's length is damaged", WHERE_SPLIT_TEXT_INFO);
            return;
        }
        records.push_back(TEXT_INFO_REF{buffer + at, length});
        at += length;
    }
}

void splitSrcInfoArray(unsigned char *array, uint32_t count, std::vector<unsigned char *> &records)
{
    records.clear();
    if (array == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
        records.push_back(array + size_t(i) * SRC_INFO_RECORD);
}

void writeInverseTransform(const OP_LIST_TRANSFORM &transform, const std::vector<unsigned char *> &records)
{
    // Scales 2 and 0.5 give 0.5 and 2. Offsets become float before the sign flips, so even the
    // lowest int32 does not overflow.
    const float values[4] = {transform.xScale > 0.0f ? 1.0f / transform.xScale : 1.0f,
                             transform.yScale > 0.0f ? 1.0f / transform.yScale : 1.0f,
                             -float(transform.xOffset), -float(transform.yOffset)};
    for (unsigned char *record : records)
        std::memcpy(record, values, sizeof values);
}

OP_LIST_IMPORT_HOOKS *OP_LIST_IMPORT_HOOKS::installed() { return installedImportHooks; }

// The pointer is not owned, so hooks must be uninstalled before they are destroyed.
OP_LIST_IMPORT_HOOKS *OP_LIST_IMPORT_HOOKS::install(OP_LIST_IMPORT_HOOKS *hooks)
{
    OP_LIST_IMPORT_HOOKS *previous = installedImportHooks;
    installedImportHooks = hooks;
    return previous;
}
