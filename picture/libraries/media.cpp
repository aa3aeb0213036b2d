/*
 * Implements the media groups and the presets they hold, both kept as fixed-offset records with
 * reference slots. Objects read from a file are checked for size, terminated names and the right
 * kind of referenced object before they are used; new ones get their contents from a constructor
 * or from setParams(). A group owns its list and a preset owns its texture, but both leave them
 * alone when the file itself is being unloaded. Preset settings and their current copies lie next
 * to each other, and the current-brush methods touch just the second copy.
 */
#include "picture/libraries/media.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "picture/libraries/element_lists.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "picture/libraries/texture.h"
#include "picture/op_masks/mask.h"

namespace {

// The numbers come from the same constants that newArgs() uses, so a stored object is rebuilt as
// the class that wrote it.
PERS_TYPE_REGISTRAR mediaRegistrar(MEDIA_TYPE, buildPersObject<MEDIA>);
PERS_TYPE_REGISTRAR mediumRegistrar(MEDIUM_TYPE, buildPersObject<MEDIUM>);

const char W_CONSTRUCTOR[] = "MEDIA::MEDIA( )";
const char W_SET_PARAMS[] = "MEDIUM::setParams( )";
const char W_MEDIUM_LOAD[] = "MEDIUM::MEDIUM( )";

// Offsets of the medium's record.
constexpr size_t M_NAME = 4;
// The name field before it ends here: 4 + 63 = 67. In the same way this field's 21 bytes end at
// 88, where the second copy starts.
constexpr size_t M_TEXTURE_LIB = 67;
constexpr size_t M_TEXTURE_LIB_BYTES = 21;
constexpr size_t M_PANEL_TEXTURE_LIB = 88;
constexpr size_t M_BRUSH_COLUMN = 110;
// The second half of the pair that starts at 110. The other int16 pairs have a constant for their
// first half alone, and the code adds 2 for the current copy.
constexpr size_t M_CURRENT_BRUSH_COLUMN = 112;
constexpr size_t M_TRANSPARENCY = 114;
constexpr size_t M_SPACING = 118;
constexpr size_t M_FIFTH = 122;
constexpr size_t M_BRUSH_CATEGORY = 126;
constexpr size_t M_BRUSH_ROW = 130;
constexpr size_t M_TWELFTH = 134;
// Flag pairs are single bytes, so the second copy is at 137, not 138.
constexpr size_t M_TEXTURE_FLAG = 136;
constexpr size_t M_NINTH = 138;
constexpr size_t M_TENTH = 140;
constexpr size_t M_ELEVENTH = 142;
constexpr size_t M_MARK = 150;
constexpr size_t M_THIRTEENTH = 152;
constexpr size_t M_SIXTEENTH = 164;
constexpr size_t M_SEVENTEENTH = 165;

// A setting and its current copy: int16 pairs lie 2 bytes apart, byte pairs
// side by side.
void putPair(unsigned char *body, size_t off, int16_t value)
{
    putInt16(body, off, value);
    putInt16(body, off + 2, value);
}

void putFlagPair(unsigned char *body, size_t off, Boolean value)
{
    body[off] = value;
    body[off + 1] = value;
}

// The strict comparison keeps a byte for the terminator: a width of 63 admits 62 characters. Null
// passes, and the medium's own fields then store it as an empty string.
bool fits(const vchar *text, int32_t width) { return text == nullptr || std::strlen(text) < size_t(width); }

bool mediaFieldTerminated(const unsigned char *body, size_t offset, size_t width)
{
    // The search stops at the field's end, so a terminator in a later field does not count.
    return std::memchr(body + offset, 0, width) != nullptr;
}

} // namespace

MEDIA::MEDIA(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    setUp();
}

MEDIA::MEDIA(const vchar *name, const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // The name is stored before setUp() so that a refusal returns before a list is allocated. The
    // 65-byte field takes 64 characters and the terminator.
    if (name != nullptr && !putName(body, MEDIA_NAME_OFFSET, MEDIA_NAME_BYTES, name)) {
        reportError(ERR_INVALID_INVOCATION, "The media name is longer than 64 characters", W_CONSTRUCTOR);
        return;
    }
    setUp();
}

// Shared by both constructors. A group with a file is upgraded and checked, while one without gets
// a new empty list in slot 1.
void MEDIA::setUp()
{
    CALL_GUARD guard;
    if (file != nullptr) {
        upgradeLevel(MEDIA_TYPE, MEDIA_BODY_BYTES, 1);
        const char *problem = nullptr;
        // The stored length leaves out 4 bytes of the record, so 128 is the least accepted for
        // 132. Size must be tested first, because the name test reads bytes 67 to 131 and the slot
        // test needs a slot to read.
        if (storedBodyLength + 4 < MEDIA_BODY_BYTES || refCount < 1)
            problem = "A media group is too small for its kind";
        else if (!mediaFieldTerminated(body, MEDIA_NAME_OFFSET, MEDIA_NAME_BYTES))
            problem = "A media group's name runs past its field";
        else if (!slotHoldsKind<MEDIUM_ELEMENT_LIST>(this, 1))
            problem = "A media group holds an object that is not its list of media";
        if (problem != nullptr)
            reportError(ERR_DAMAGED_OBJECT, problem, W_CONSTRUCTOR);
        return;
    }
    MEDIUM_ELEMENT_LIST *list = checkedNew<MEDIUM_ELEMENT_LIST>(W_CONSTRUCTOR, MEDIUM_ELEMENT_LIST::newArgs());
    // The group then has an empty slot 1, and viewMediumList() returns null.
    if (list == nullptr)
        return;
    setRef(1, list);
}

MEDIA::~MEDIA()
{
    CALL_GUARD guard;
    // Unloaded with its file, the list and the media are the file's.
    if (isUnloading())
        return;
    MEDIUM_ELEMENT_LIST *list = viewMediumList();
    if (list == nullptr)
        return;
    // The list is owned too: left behind it would leak, or stay in the file
    // with no object naming it.
    setRef(1, nullptr);
    // The pointer was fetched before slot 1 was cleared, so the list can still be reached here
    // although the group no longer names it.
    deleteOwnedList(list, this);
}

void MEDIA::viewName(char *out) const { getName(body, MEDIA_NAME_OFFSET, MEDIA_NAME_BYTES, out); }

MEDIUM_ELEMENT_LIST *MEDIA::viewMediumList() const
{
    // The count is checked before the slot is read; an object that is not a medium list gives
    // null.
    PERS_OBJECT *list = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(list) ? dynamic_cast<MEDIUM_ELEMENT_LIST *>(list) : nullptr;
}

// ---------------------------------------------------------------------------
// MEDIUM

MEDIUM::MEDIUM(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // Runs for new and stored media alike, unlike the group's upgrade, which is limited to stored
    // ones.
    upgradeLevel(MEDIUM_TYPE, MEDIUM_BODY_BYTES, 2);
    if (file != nullptr) {
        const char *problem = nullptr;
        // At least 164 stored bytes are needed for the 168-byte record. The three name fields
        // tested next cover bytes 4 to 66, 67 to 87 and 88 to 105, so they rely on this test
        // coming first.
        if (storedBodyLength + 4 < MEDIUM_BODY_BYTES || refCount < 2)
            problem = "A medium is too small for its kind";
        else if (!mediaFieldTerminated(body, M_NAME, size_t(MEDIUM_NAME_BYTES)) ||
                 !mediaFieldTerminated(body, M_TEXTURE_LIB, M_TEXTURE_LIB_BYTES) ||
                 !mediaFieldTerminated(body, M_PANEL_TEXTURE_LIB, size_t(MEDIUM_TEXTURE_LIB_BYTES)))
            problem = "A medium's name runs past its field";
        else if (!slotHoldsKind<TEXTURE>(this, 1) || !slotHoldsKind<TEXTURE>(this, 2))
            problem = "A medium holds an object that is not its texture";
        if (problem != nullptr) {
            reportError(ERR_DAMAGED_OBJECT, problem, W_MEDIUM_LOAD);
            return;
        }
    }
    // Written for new and loaded media alike, but not for one refused as damaged, which has
    // returned by now.
    body[M_MARK] = 7;
}

MEDIUM::~MEDIUM()
{
    CALL_GUARD guard;
    // Unloaded with its file, the texture is the file's.
    if (isUnloading())
        return;
    deleteTextures();
}

TEXTURE *MEDIUM::viewTextureAt(int32_t slot) const
{
    // A slot beyond refCount counts as empty rather than being read.
    PERS_OBJECT *object = refCount >= slot ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? dynamic_cast<TEXTURE *>(object) : nullptr;
}

TEXTURE *MEDIUM::viewTexture() const { return viewTextureAt(1); }

void MEDIUM::deleteTextures()
{
    // Both pointers are taken before the slots are cleared, since nothing else here leads back to
    // the textures.
    TEXTURE *second = viewTextureAt(2);
    TEXTURE *first = viewTextureAt(1);
    if (refCount >= 2)
        setRef(2, nullptr);
    if (refCount >= 1)
        setRef(1, nullptr);
    delete second;
    // setParams() puts one texture in both slots, so without this comparison it would be deleted
    // twice.
    if (first != second)
        delete first;
}

void MEDIUM::setParams(const vchar *name, const vchar *texture_name, const vchar *texture_lib_name,
                       int16_t brush_column, int16_t fifth, int16_t transparency, int16_t spacing,
                       Boolean texture_flag, Boolean ninth, Boolean tenth, Boolean eleventh, int16_t twelfth,
                       int16_t thirteenth, int16_t brush_category, int16_t brush_row, Boolean sixteenth,
                       Boolean seventeenth)
{
    CALL_GUARD guard;
    // Every name is checked before anything changes. The library name is held to the shorter
    // copy's 18 bytes, so 17 characters are the most that fit both.
    if (!fits(name, MEDIUM_NAME_BYTES) || !fits(texture_name, TEXTURE_NAME_BYTES) ||
        !fits(texture_lib_name, MEDIUM_TEXTURE_LIB_BYTES)) {
        reportError(ERR_INVALID_INVOCATION, "A medium name is longer than its field", W_SET_PARAMS);
        return;
    }
    // The new texture is made before the old one is deleted, so a failure here leaves the medium
    // with its earlier texture and settings.
    TEXTURE *texture = checkedNew<TEXTURE>(W_SET_PARAMS, texture_name, texture_lib_name, TEXTURE::newArgs());
    if (texture == nullptr)
        return;
    // The medium owns its texture: an earlier one would be lost.
    deleteTextures();
    // Both slots name the same object; deleteTextures() depends on handling that case.
    setRef(2, texture);
    setRef(1, texture);

    putName(body, M_NAME, size_t(MEDIUM_NAME_BYTES), name != nullptr ? name : "");
    const char *lib = texture_lib_name != nullptr ? texture_lib_name : "";
    putName(body, M_TEXTURE_LIB, M_TEXTURE_LIB_BYTES, lib);
    putName(body, M_PANEL_TEXTURE_LIB, size_t(MEDIUM_TEXTURE_LIB_BYTES), lib);
    // Each pair gets the same value twice, which resets the current copy to the preset. A spacing
    // of 25 goes to offsets 118 and 120; if setCurrentBrush() later stores 40, offset 120 changes
    // and 118 keeps 25.
    putPair(body, M_BRUSH_COLUMN, brush_column);
    putPair(body, M_TRANSPARENCY, transparency);
    putPair(body, M_SPACING, spacing);
    putPair(body, M_FIFTH, fifth);
    putPair(body, M_BRUSH_CATEGORY, brush_category);
    putPair(body, M_BRUSH_ROW, brush_row);
    // This setting has a single copy, as do the last two flags below.
    putInt16(body, M_TWELFTH, twelfth);
    putFlagPair(body, M_TEXTURE_FLAG, texture_flag);
    putFlagPair(body, M_NINTH, ninth);
    putFlagPair(body, M_TENTH, tenth);
    putFlagPair(body, M_ELEVENTH, eleventh);
    putPair(body, M_THIRTEENTH, thirteenth);
    body[M_SIXTEENTH] = sixteenth;
    body[M_SEVENTEENTH] = seventeenth;
}

// Writes offset 112 and leaves the preset's column at 110 as it was.
void MEDIUM::setBrushColumn(const char *, int16_t column) { putInt16(body, M_CURRENT_BRUSH_COLUMN, column); }

void MEDIUM::viewName(char *out) const { getName(body, M_NAME, size_t(MEDIUM_NAME_BYTES), out); }

void MEDIUM::setName(const vchar *name)
{
    if (!fits(name, MEDIUM_NAME_BYTES)) {
        reportError(ERR_INVALID_INVOCATION, "A medium name is longer than its field", "MEDIUM::setName( )");
        return;
    }
    // A null name clears the field to an empty string.
    putName(body, M_NAME, size_t(MEDIUM_NAME_BYTES), name != nullptr ? name : "");
}

void MEDIUM::viewCurrentBrush(MEDIUM_BRUSH *out) const
{
    // The column has its own constant for the current copy; the others are reached by adding 2, so
    // the category is read from 126 + 2 = 128.
    out->column = getInt16(body, M_CURRENT_BRUSH_COLUMN);
    out->transparency = getInt16(body, M_TRANSPARENCY + 2);
    out->spacing = getInt16(body, M_SPACING + 2);
    out->fifth = getInt16(body, M_FIFTH + 2);
    out->category = getInt16(body, M_BRUSH_CATEGORY + 2);
    out->row = getInt16(body, M_BRUSH_ROW + 2);
}

// The offsets must match those in viewCurrentBrush(), or a brush written here would read back
// differently. Values are stored as given, with no range check.
void MEDIUM::setCurrentBrush(const MEDIUM_BRUSH &brush)
{
    putInt16(body, M_CURRENT_BRUSH_COLUMN, brush.column);
    putInt16(body, M_TRANSPARENCY + 2, brush.transparency);
    putInt16(body, M_SPACING + 2, brush.spacing);
    putInt16(body, M_FIFTH + 2, brush.fifth);
    putInt16(body, M_BRUSH_CATEGORY + 2, brush.category);
    putInt16(body, M_BRUSH_ROW + 2, brush.row);
}
