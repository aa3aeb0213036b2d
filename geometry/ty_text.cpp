/*
 * Keeps a text's font, angle, spacing and start point in a stored body, and its characters in a
 * byte array held in reference slot 1. Once that array exists it is the text; characters inline in
 * the body serve the stored record and are the fallback of viewString. Loading verifies the
 * record, converts an older layout and makes the array when there is none. Setting, copying and
 * duplicating pass through setParams, which replaces the array when the length changes. The
 * installed text shaper is kept here too, as a plain pointer.
 */
#include "geometry/ty_text.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "foundation/persd_array.h"
#include "geometry/text_shaper.h"

namespace {

const char W_TY_TEXT_CONSTRUCT[] = "TY_TEXT::TY_TEXT( )";
const char W_TY_TEXT_DUPLICATE[] = "TY_TEXT::duplicate( TY_TEXT **dup_text_ptr_ptr )";
const char W_TY_TEXT_SET[] = "TY_TEXT::setParams( )";

PERS_OBJECT *buildTyText(const ImplConstr &args) { return new (std::nothrow) TY_TEXT(args); }
PERS_TYPE_REGISTRAR tyTextRegistrar(TY_TEXT_TYPE, buildTyText);

// Copies at most capacity - 1 characters, so the field ends in a zero: with a capacity of 8,
// "Helvetica" is stored as "Helveti". Clearing the field first removes the remains of a longer
// earlier name; a null name gives an empty field.
void copyBounded(char *field, size_t capacity, const char *name)
{
    std::memset(field, 0, capacity);
    if (name == nullptr)
        return;
    const size_t n = strnlen(name, capacity - 1);
    std::memcpy(field, name, n);
}

bool sameField(const char *a, const char *b, size_t capacity) { return std::strncmp(a, b, capacity) == 0; }

bool endsInField(const char *field, size_t capacity) { return std::memchr(field, 0, capacity) != nullptr; }

} // namespace

// ---------------------------------------------------------------------------
// TY_FONT

TY_FONT TY_FONT::zeroed()
{
    // memset covers any padding bytes as well, which matters because font records are copied into
    // stored bodies as raw bytes.
    TY_FONT font;
    std::memset(&font, 0, sizeof font);
    return font;
}

void TY_FONT::setStyleName(const char *name) { copyBounded(styleName, STYLE_NAME_BYTES, name); }

void TY_FONT::setFaceName(const char *name) { copyBounded(faceName, FACE_NAME_BYTES, name); }

TY_FONT &TY_FONT::copyFrom(const TY_FONT &other)
{
    if (&other != this)
        std::memcpy(this, &other, sizeof(TY_FONT));
    return *this;
}

bool TY_FONT::operator==(const TY_FONT &other) const
{
    return sameField(styleName, other.styleName, STYLE_NAME_BYTES) &&
           sameField(faceName, other.faceName, FACE_NAME_BYTES) &&
           sameField(thirdName, other.thirdName, THIRD_NAME_BYTES) &&
           sameField(fourthName, other.fourthName, FOURTH_NAME_BYTES) && size == other.size &&
           styleIndex == other.styleIndex;
}

bool TY_FONT::hasBoundedNames() const
{
    return endsInField(styleName, STYLE_NAME_BYTES) && endsInField(faceName, FACE_NAME_BYTES) &&
           endsInField(thirdName, THIRD_NAME_BYTES) && endsInField(fourthName, FOURTH_NAME_BYTES);
}

// ---------------------------------------------------------------------------
// TY_TEXT construction

ImplConstr TY_TEXT::textArgs(int64_t stored_length, const ImplConstr &args)
{
    ImplConstr out = args;
    if (stored_length < 0)
        stored_length = 0;
    // Summed in 64 bits so that a huge length cannot wrap before it is compared with the limit.
    // For "Hi" the constructor passes 3, terminator included, and the body grows by 3.
    const int64_t body_bytes = int64_t(TY_TEXT_BODY_BYTES) + stored_length;
    // A length beyond what an object may hold is damage: the base refuses
    // a body size of 0.
    out.bodyBytes = body_bytes > MAX_PERS_BODY_BYTES ? 0 : int32_t(body_bytes);
    out.reservedSize = int32_t(stored_length);
    return out;
}

TY_TEXT::TY_TEXT(const char *text, const TY_FONT *font, const LONG_POINT &start, int32_t angle, int32_t alignment,
                 int32_t letter_spacing, int32_t line_spacing, Boolean vertical, PERS_OBJECT_FILE *in_file)
    : PERS_OBJECT(textArgs(int64_t(std::strlen(text != nullptr ? text : "")) + 1,
                           ImplConstr{in_file, -1, TY_TEXT_TYPE, TY_TEXT_BODY_BYTES, TY_TEXT_REF_BYTES, -1, -1}))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // setParams looks in slot 1 for an existing array, so the slot must hold a definite null
    // first.
    setRef(1, nullptr);
    const char *chars = text != nullptr ? text : "";
    TY_FONT zero = TY_FONT::zeroed();
    setParams(font != nullptr ? font : &zero, angle, alignment, letter_spacing, line_spacing, vertical, chars);
    setStartPoint(start);
    // Must follow setParams, which blanks the inline text. textArgs sized the body for these
    // characters and their terminator; a text without a file relies on the array alone.
    if (!errorPending() && in_file != nullptr)
        std::memcpy(body + INLINE_TEXT, chars, std::strlen(chars) + 1);
}

TY_TEXT::TY_TEXT(const ImplConstr &args) : PERS_OBJECT(textArgs(args.reservedSize, args))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (file == nullptr || objectId < 0) {
        setRef(1, nullptr);
        return;
    }
    checkLoaded();
}

// storedBodyLength leaves out the 4-byte reserved word while INLINE_TEXT counts it, hence the + 4.
// The result can be zero or less for a short body, so viewString and setParams test it before they
// touch the inline text.
int32_t TY_TEXT::inlineCapacity() const { return storedBodyLength + 4 - int32_t(INLINE_TEXT); }

void TY_TEXT::checkLoaded()
{
    // The stored text length; the inline copy holds at most this much.
    const int32_t n = reservedSize < 0 ? 0 : std::min(reservedSize, inlineCapacity());
    // An older record: its layout has no vertical flag, so its text starts
    // right after the font record, where the flag now is.
    PERS_OBJECT_TABLE *table = file->viewLayoutTable();
    if (table != nullptr) {
        int32_t address = 0, size = 0, extra = 0, reserved = 0;
        int16_t stored_tag = 0;
        file->viewEntityShape(objectId, &address, &size, &extra, &reserved, &stored_tag);
        if (errorPending())
            return;
        const int32_t table_bytes = table->viewBodySize(TY_TEXT_TYPE - 1) + viewInsertedBodyBytes();
        if (table_bytes < TY_TEXT_BODY_BYTES && size != storedBodyLength) {
            // The old and new positions of the text can overlap, so it goes through a buffer. The
            // flag is written last, since the old text began in its bytes.
            unsigned char *moved = new (std::nothrow) unsigned char[size_t(n) + 1];
            if (moved == nullptr) {
                reportOutOfMemory(W_TY_TEXT_CONSTRUCT);
                return;
            }
            std::memcpy(moved, body + OLD_INLINE_TEXT, size_t(n));
            std::memcpy(body + INLINE_TEXT, moved, size_t(n));
            delete[] moved;
            putInt32(body, VERTICAL, 0);
        }
    }
    if (!viewFont()->hasBoundedNames()) {
        reportError(ERR_DAMAGED_OBJECT, "A stored text's font names overrun their fields", W_TY_TEXT_CONSTRUCT);
        return;
    }
    PERS_OBJECT *stored = viewRef(1);
    if (isPersObjectRef(stored)) {
        // viewString hands these bytes out as a C string, so the array must have one-byte elements
        // and a zero as its last one. An object of another class fails the cast and counts as
        // damage.
        PERSD_ARRAY *array = dynamic_cast<PERSD_ARRAY *>(stored);
        if (array == nullptr || array->viewElementSize() != 1 || array->viewElementCount() < 1 ||
            array->viewData()[array->viewElementCount() - 1] != 0) {
            reportError(ERR_DAMAGED_OBJECT, "A stored text's characters are not a terminated text",
                        W_TY_TEXT_CONSTRUCT);
        }
        return;
    }
    if (stored != nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A stored text's characters cannot be read", W_TY_TEXT_CONSTRUCT);
        return;
    }
    // A record without the array: its inline copy is the text.
    if (n > 0 && std::memchr(body + INLINE_TEXT, 0, size_t(n)) == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A stored text's inline characters are not terminated", W_TY_TEXT_CONSTRUCT);
        return;
    }
    if (n <= 0)
        body[INLINE_TEXT] = 0;
    // Either a terminator was found above or the first byte was just set to zero, so strlen and
    // strcpy end inside the body. setTextArray then gives the record the array that viewString
    // reads first.
    char *copy = new (std::nothrow) char[std::strlen(reinterpret_cast<const char *>(body + INLINE_TEXT)) + 1];
    if (copy == nullptr) {
        reportOutOfMemory(W_TY_TEXT_CONSTRUCT);
        return;
    }
    std::strcpy(copy, reinterpret_cast<const char *>(body + INLINE_TEXT));
    setTextArray(copy);
    delete[] copy;
}

TY_TEXT::~TY_TEXT()
{
    CALL_GUARD guard;
    // A text made while an error was pending never got its slots.
    if (isUnloading() || refCount < 2)
        return;
    PERS_OBJECT *array = viewRef(1);
    // The array may already be gone, so it is tested for being live. The slot is cleared before
    // the delete so that it does not name a dead object.
    if (isPersObjectRef(array) && PERS_OBJECT::isLive(array)) {
        setRef(1, nullptr);
        delete array;
    }
}

// ---------------------------------------------------------------------------
// Fields

const TY_FONT *TY_TEXT::viewFont() const { return reinterpret_cast<const TY_FONT *>(body + FONT); }
TY_FONT *TY_TEXT::viewFont() { return reinterpret_cast<TY_FONT *>(body + FONT); }
int32_t TY_TEXT::viewAngle() const { return getInt32(body, ANGLE); }
int32_t TY_TEXT::viewAlignment() const { return getInt32(body, ALIGNMENT); }
int32_t TY_TEXT::viewLetterSpacing() const { return getInt32(body, LETTER_SPACING); }
int32_t TY_TEXT::viewLineSpacing() const { return getInt32(body, LINE_SPACING); }
Boolean TY_TEXT::isVertical() const { return getInt32(body, VERTICAL) == 1 ? TRUE : FALSE; }
void TY_TEXT::setFontSize(int32_t size) { viewFont()->size = size; }
void TY_TEXT::setLetterSpacing(int32_t spacing) { putInt32(body, LETTER_SPACING, spacing); }
void TY_TEXT::setLineSpacing(int32_t spacing) { putInt32(body, LINE_SPACING, spacing); }

LONG_POINT TY_TEXT::viewStartPoint() const
{
    LONG_POINT p;
    p.tag = getInt16(body, START_POINT);
    p.x = getInt32(body, START_POINT + 4);
    p.y = getInt32(body, START_POINT + 8);
    return p;
}

void TY_TEXT::setStartPoint(const LONG_POINT &point)
{
    putInt16(body, START_POINT, point.tag);
    putInt32(body, START_POINT + 4, point.x);
    putInt32(body, START_POINT + 8, point.y);
}

PERSD_ARRAY *TY_TEXT::viewTextArray() const
{
    PERS_OBJECT *array = viewRef(1);
    return isPersObjectRef(array) ? static_cast<PERSD_ARRAY *>(array) : nullptr;
}

// The returned characters belong to this text: the pointer is good until the array is replaced or
// the text is deleted.
const char *TY_TEXT::viewString() const
{
    PERSD_ARRAY *array = viewTextArray();
    if (array != nullptr)
        return reinterpret_cast<const char *>(array->viewData());
    return inlineCapacity() > 0 ? reinterpret_cast<const char *>(body + INLINE_TEXT) : "";
}

void TY_TEXT::viewParams(const char **text, const TY_FONT **font, int32_t *angle, int32_t *alignment,
                         int32_t *letter_spacing, int32_t *line_spacing, Boolean *vertical) const
{
    if (text != nullptr) *text = viewString();
    if (font != nullptr) *font = viewFont();
    if (angle != nullptr) *angle = viewAngle();
    if (alignment != nullptr) *alignment = viewAlignment();
    if (letter_spacing != nullptr) *letter_spacing = viewLetterSpacing();
    if (line_spacing != nullptr) *line_spacing = viewLineSpacing();
    if (vertical != nullptr) *vertical = isVertical();
}

// Reuses the array when the length fits exactly: "cat" and "dog" both need 4 bytes, "cats" needs 5
// and gets a new array. The new one is built before the old is deleted, so a failed allocation
// keeps the old text. The old array goes before the characters are copied, so text must not point
// into an array that is being replaced.
void TY_TEXT::setTextArray(const char *text)
{
    const size_t n = std::strlen(text);
    PERSD_ARRAY *array = viewTextArray();
    if (array == nullptr || size_t(array->viewElementCount()) != n + 1) {
        PERSD_ARRAY *fresh = new (std::nothrow) PERSD_ARRAY(1, int32_t(n + 1), PERSD_ARRAY::newArgs());
        if (fresh == nullptr) {
            reportOutOfMemory(W_TY_TEXT_SET);
            return;
        }
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete fresh;
            return;
        }
        if (array != nullptr) {
            setRef(1, nullptr);
            delete array;
        }
        setRef(1, fresh);
        array = fresh;
    }
    std::memcpy(array->viewData(), text, n + 1);
}

void TY_TEXT::setParams(const TY_FONT *font, int32_t angle, int32_t alignment, int32_t letter_spacing,
                        int32_t line_spacing, Boolean vertical, const char *text)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (font != viewFont())
        std::memmove(viewFont(), font, sizeof(TY_FONT));
    putInt32(body, ANGLE, angle);
    putInt32(body, ALIGNMENT, alignment);
    putInt32(body, LETTER_SPACING, letter_spacing);
    putInt32(body, LINE_SPACING, line_spacing);
    putInt32(body, VERTICAL, vertical ? 1 : 0);
    PERSD_ARRAY *array = viewTextArray();
    // Null means that the characters stay as they are. The text's own characters are recognised by
    // their address and left alone, since they would otherwise be copied onto themselves.
    if (text == nullptr || (array != nullptr && text == reinterpret_cast<const char *>(array->viewData())))
        return;
    setTextArray(text);
    // The array now holds the current characters, so the inline copy is emptied rather than left
    // showing the old text.
    if (!errorPending() && inlineCapacity() > 0)
        body[INLINE_TEXT] = 0;
}

void TY_TEXT::copyTo(TY_TEXT *other) const
{
    CALL_GUARD guard;
    if (errorPending() || other == this)
        return;
    other->setParams(viewFont(), viewAngle(), viewAlignment(), viewLetterSpacing(), viewLineSpacing(), isVertical(),
                     viewString());
    if (!errorPending())
        other->setStartPoint(viewStartPoint());
}

// Gives one copy per duplication pass. A copy made earlier is refreshed with this text's present
// content and handed out again; otherwise an empty text without a file is made, registered when a
// table exists, and then filled. The out parameters are written after success alone.
void TY_TEXT::duplicate(TY_TEXT **dup_text_ptr_ptr, Boolean *created) const
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    PERS_OBJECT *earlier = nullptr;
    if (PERS_OBJECT::viewEarlierCopy(viewObjectId(), nullptr, &earlier, W_TY_TEXT_DUPLICATE)) {
        TY_TEXT *copy = dynamic_cast<TY_TEXT *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_TY_TEXT_DUPLICATE);
            return;
        }
        copyTo(copy);
        if (errorPending())
            return;
        if (created != nullptr) *created = FALSE;
        *dup_text_ptr_ptr = copy;
        return;
    }
    if (errorPending())
        return;
    TY_FONT zero = TY_FONT::zeroed();
    TY_TEXT *copy = new (std::nothrow) TY_TEXT("", &zero, LONG_POINT(), 0, 0, 0, 0, FALSE);
    if (copy == nullptr) {
        reportOutOfMemory(W_TY_TEXT_DUPLICATE);
        return;
    }
    if (!errorPending() && PERS_OBJECT::entityTableExists())
        PERS_OBJECT::addToEntityTable(viewObjectId(), copy);
    if (!errorPending())
        copyTo(copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    if (created != nullptr) *created = TRUE;
    *dup_text_ptr_ptr = copy;
}

// Both files are expected to hold this text under the same object id. An id missing from either
// makes the result FALSE, and an object of another class becomes null in the cast, which
// interpolateBetween also answers with FALSE.
Boolean TY_TEXT::interpolate(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t)
{
    CALL_GUARD guard;
    if (errorPending() || file_a == nullptr || file_b == nullptr || objectId < 0)
        return FALSE;
    if (!file_a->isObjectPresent(objectId) || !file_b->isObjectPresent(objectId) || errorPending())
        return FALSE;
    PERS_OBJECT *object_a = nullptr, *object_b = nullptr;
    file_a->viewObject(objectId, &object_a);
    if (errorPending()) return FALSE;
    file_b->viewObject(objectId, &object_b);
    if (errorPending()) return FALSE;
    return interpolateBetween(dynamic_cast<const TY_TEXT *>(object_a), dynamic_cast<const TY_TEXT *>(object_b), t);
}

Boolean TY_TEXT::interpolateBetween(const TY_TEXT *a, const TY_TEXT *b, float t)
{
    if (a == nullptr || b == nullptr)
        return FALSE;
    // Truncated toward zero, in double so that large values stay exact.
    auto between = [t](int32_t from, int32_t to) {
        // From 10 to 15 at t = 0.5 gives 12.5 and so 12; from -3 to 0 gives -1.5 and so -1. With t
        // from 0 to 1 the result lies between the ends and fits the integer.
        return int32_t(double(from) + double(t) * (double(to) - double(from)));
    };
    // Reports that the two ends differ, not that this text's own value moved. A field equal at
    // both ends is left as it stands here, and the characters, angle and alignment are not
    // blended.
    Boolean changed = FALSE;
    if (a->viewFont()->size != b->viewFont()->size) {
        setFontSize(between(a->viewFont()->size, b->viewFont()->size));
        changed = TRUE;
    }
    if (a->viewLetterSpacing() != b->viewLetterSpacing()) {
        setLetterSpacing(between(a->viewLetterSpacing(), b->viewLetterSpacing()));
        changed = TRUE;
    }
    if (a->viewLineSpacing() != b->viewLineSpacing()) {
        setLineSpacing(between(a->viewLineSpacing(), b->viewLineSpacing()));
        changed = TRUE;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// The installed text shaper

namespace {
// Null until something is installed, so users of currentTextShaper() must be ready for null. The
// pointer is not owned: installing another shaper drops the previous one without deleting it.
TEXT_SHAPER *installedTextShaper = nullptr;
}

void installTextShaper(TEXT_SHAPER *shaper) { installedTextShaper = shaper; }
TEXT_SHAPER *currentTextShaper() { return installedTextShaper; }
