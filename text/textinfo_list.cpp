/*
 * Makes variable-length text records, converts them to and from their exchanged bytes, and keeps
 * them in a list that frees them. A record starts as a zeroed block from TEXT_INFO::allocate,
 * filled either from parameters by createATextInfo or from checked bytes by unpackTextInfo, and
 * ends in TEXT_INFO::release. A record that cannot be made is reported through the error slots and
 * answered with null. Once appended, a record belongs to the list until it is replaced or the list
 * is destroyed.
 */
#include "text/textinfo_list.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"

TEXT_INFO *TEXT_INFO::allocate(int32_t text_length, const char *where)
{
    if (text_length < 0 || text_length > TEXT_INFO_LONGEST_TEXT) {
        reportError(ERR_INVALID_INVOCATION, MSG_INVALID_INVOCATION, where);
        return nullptr;
    }
    // The zeroed block supplies the terminator, so callers copy only the characters. A text of 3
    // takes 119 bytes: characters at 112 to 114, zeros at 115 to 118.
    void *block = std::calloc(1, TEXT_INFO_HEADER_BYTES + size_t(text_length));
    if (block == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    TEXT_INFO *record = static_cast<TEXT_INFO *>(block);
    record->textLength = text_length;
    return record;
}

// Blocks come from calloc, so they go back through free and not delete; null is accepted.
void TEXT_INFO::release(TEXT_INFO *record) { std::free(record); }

void TEXT_INFO::setFaceName(const char *face)
{
    // Clearing the whole field first leaves no tail of a longer earlier name, and keeps the last
    // byte zero: a 70-character name is cut to 63 and byte 63 ends it.
    std::memset(faceName, 0, sizeof faceName);
    size_t n = std::strlen(face);
    if (n > TEXT_INFO_FACE_BYTES - 1)
        n = TEXT_INFO_FACE_BYTES - 1;
    std::memcpy(faceName, face, n);
}

namespace {

enum : size_t {
    // Byte places in the exchanged form, written out apart from the struct; a change of layout has
    // to be made in both.
    TI_LENS = 0, TI_FACE = 4, TI_STYLE = 68, TI_SIZE = 72, TI_ANGLE = 76, TI_ALIGN = 80, TI_LETTER = 84,
    TI_LINE = 88, TI_FIT = 92, TI_ANTI = 96, TI_VERTICAL = 100, TI_REPLACE = 104, TI_LENGTH = 108, TI_TEXT = 112
};

const char W_UNPACK_TEXT_INFO[] = "unpackTextInfo( )";

void refuseTextInfo(const char *why) { reportError(ERR_DAMAGED_TEXT_INFO, why, W_UNPACK_TEXT_INFO); }

} // namespace

void packTextInfo(const TEXT_INFO &record, unsigned char *out)
{
    // The buffer must hold byteLength() bytes. Clearing them first provides the text's terminator
    // and the three zeros after it, since the last copy writes only textLength characters.
    std::memset(out, 0, record.byteLength());
    putU32(out, TI_LENS, record.lensId);
    std::memcpy(out + TI_FACE, record.faceName, TEXT_INFO_FACE_BYTES);
    putInt32(out, TI_STYLE, record.style);
    putInt32(out, TI_SIZE, record.size);
    putInt32(out, TI_ANGLE, record.angle);
    putInt32(out, TI_ALIGN, record.alignment);
    putInt32(out, TI_LETTER, record.letterSpacing);
    putInt32(out, TI_LINE, record.lineSpacing);
    putU32(out, TI_FIT, record.fitToFrame);
    putU32(out, TI_ANTI, record.antiAlias);
    putU32(out, TI_VERTICAL, record.vertical);
    putU32(out, TI_REPLACE, record.replace);
    putInt32(out, TI_LENGTH, record.textLength);
    std::memcpy(out + TI_TEXT, record.viewText(), size_t(record.textLength));
}

TEXT_INFO *unpackTextInfo(const unsigned char *bytes, size_t length)
{
    CALL_GUARD guard;
    // Has to come first: the length field at 108 is read next, and the subtraction below would
    // wrap round for a shorter input.
    if (length < TEXT_INFO_HEADER_BYTES) {
        refuseTextInfo("A text record is shorter than its fixed part");
        return nullptr;
    }
    int32_t text_length = getInt32(bytes, TI_LENGTH);
    // The sign is tested before the cast, which would turn a negative length into a huge one. The
    // match must be exact: 121 bytes are accepted only with a length field of 5.
    if (text_length < 0 || text_length > TEXT_INFO_LONGEST_TEXT ||
        size_t(text_length) != length - TEXT_INFO_HEADER_BYTES) {
        refuseTextInfo("A text record's length is damaged");
        return nullptr;
    }
    // Without a zero among the 64 bytes, reading the name as a C string would run on into the
    // style field.
    if (std::memchr(bytes + TI_FACE, 0, TEXT_INFO_FACE_BYTES) == nullptr) {
        refuseTextInfo("A text record's face name is not terminated");
        return nullptr;
    }
    const unsigned char *text = bytes + TI_TEXT;
    // The index text_length is within the input, as the length check left four bytes after the
    // characters. A zero among the characters is refused too, so strlen of the text agrees with
    // textLength.
    if (std::memchr(text, 0, size_t(text_length)) != nullptr || text[text_length] != 0) {
        refuseTextInfo("A text record's text does not end at its length");
        return nullptr;
    }
    TEXT_INFO *record = TEXT_INFO::allocate(text_length, W_UNPACK_TEXT_INFO);
    if (record == nullptr)
        return nullptr;
    record->lensId = getU32(bytes, TI_LENS);
    std::memcpy(record->faceName, bytes + TI_FACE, TEXT_INFO_FACE_BYTES);
    record->style = getInt32(bytes, TI_STYLE);
    record->size = getInt32(bytes, TI_SIZE);
    record->angle = getInt32(bytes, TI_ANGLE);
    record->alignment = getInt32(bytes, TI_ALIGN);
    record->letterSpacing = getInt32(bytes, TI_LETTER);
    record->lineSpacing = getInt32(bytes, TI_LINE);
    record->fitToFrame = getU32(bytes, TI_FIT);
    record->antiAlias = getU32(bytes, TI_ANTI);
    record->vertical = getU32(bytes, TI_VERTICAL);
    record->replace = getU32(bytes, TI_REPLACE);
    std::memcpy(record->viewText(), text, size_t(text_length));
    return record;
}

TEXTINFO_LIST::~TEXTINFO_LIST()
{
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // Each pass asks for the first member again, because the previous one has been removed; an
    // empty list skips the loop.
    for (viewFirst(&member, &found); found; viewFirst(&member, &found)) {
        TEXT_INFO::release(static_cast<TEXT_INFO *>(member));
        remove();
    }
}

void TEXTINFO_LIST::createATextInfo(uint32_t lens_id, const char *face_name, int32_t style, int32_t size,
                                    int32_t angle, int32_t alignment, int32_t letter_spacing, int32_t line_spacing,
                                    uint32_t fit_to_frame, uint32_t anti_alias, uint32_t vertical, uint32_t replace,
                                    const char *text, TEXT_INFO **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    size_t n = std::strlen(text);
    // Tested while still a size_t, before the length is narrowed to int32_t for allocate.
    if (n > size_t(TEXT_INFO_LONGEST_TEXT)) {
        reportError(ERR_INVALID_INVOCATION, MSG_INVALID_INVOCATION, "TEXTINFO_LIST::createATextInfo( )");
        return;
    }
    TEXT_INFO *record = TEXT_INFO::allocate(int32_t(n), "TEXTINFO_LIST::createATextInfo( )");
    if (record == nullptr)
        return;
    record->lensId = lens_id;
    // A null face name is stored as an empty one; setFaceName itself needs a real string.
    record->setFaceName(face_name != nullptr ? face_name : "");
    record->style = style;
    record->size = size;
    record->angle = angle;
    record->alignment = alignment;
    record->letterSpacing = letter_spacing;
    record->lineSpacing = line_spacing;
    record->fitToFrame = fit_to_frame;
    record->antiAlias = anti_alias;
    record->vertical = vertical;
    record->replace = replace;
    std::memcpy(record->viewText(), text, n);
    *out = record;
}

void TEXTINFO_LIST::addATextInfo(uint32_t lens_id, const char *face_name, int32_t style, int32_t size,
                                 int32_t angle, int32_t alignment, int32_t letter_spacing, int32_t line_spacing,
                                 uint32_t fit_to_frame, uint32_t anti_alias, uint32_t vertical, uint32_t replace,
                                 const char *text)
{
    CALL_GUARD guard;
    TEXT_INFO *record = nullptr;
    createATextInfo(lens_id, face_name, style, size, angle, alignment, letter_spacing, line_spacing, fit_to_frame,
                    anti_alias, vertical, replace, text, &record);
    if (errorPending())
        return;
    addAtEnd(record);
    // The list did not take the record, so it is released here or it would leak.
    if (errorPending())
        TEXT_INFO::release(record);
}

TEXT_INFO *TEXTINFO_LIST::viewRecord(uint32_t position)
{
    // Also covers the empty list, where position 0 is already past the end. The record answered
    // still belongs to the list.
    if (position >= viewCount())
        return nullptr;
    LL_Member member = nullptr;
    viewAt(Ordinal(position), &member);
    return static_cast<TEXT_INFO *>(member);
}

void TEXTINFO_LIST::replaceRecord(uint32_t position, TEXT_INFO *record)
{
    // Past the end nothing is replaced and the new record stays with the caller. Otherwise the
    // list takes it over, so it must come from TEXT_INFO::allocate and must not be the record
    // already there, which is freed below.
    TEXT_INFO *old = viewRecord(position);
    if (old == nullptr)
        return;
    Boolean found = FALSE;
    replaceMember(old, record, &found);
    TEXT_INFO::release(old);
}
