/*
 * Reads, checks and fills a table of body sizes and reference slot counts, held as raw 16-bit and
 * 8-bit fields in the object's body. The constructor attaches the table to its file first, then
 * checks length, version and type count. A file's table is then widened to the full set of types
 * by repack, and a table whose first body size is 0 gets the current layout from fillDefaults. A
 * refused table is detached from the file again by fail.
 */
#include "foundation/pers_object_table.h"

#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_file.h"
#include "foundation/pers_types.h"

namespace {

const char WHERE_PERS_OBJECT_TABLE_CONSTRUCTOR[] = "PERS_OBJECT_TABLE::PERS_OBJECT_TABLE( ImplConstr )";

constexpr int32_t OFFSET_COUNT = 4;
constexpr int32_t OFFSET_BODY_SIZES = 6;
constexpr int32_t OFFSET_REF_COUNTS = 658;
constexpr int32_t OFFSET_MAJOR = 984;
constexpr int32_t OFFSET_MINOR = 986;

PERS_TYPE_REGISTRAR persObjectTableRegistrar(PERS_OBJECT_TABLE_TYPE, buildPersObject<PERS_OBJECT_TABLE>);

} // namespace

ImplConstr PERS_OBJECT_TABLE::newArgs()
{
    return newPersArgs(PERS_OBJECT_TABLE_TYPE, PERS_OBJECT_TABLE_BODY, 4);
}

PERS_OBJECT_TABLE::PERS_OBJECT_TABLE(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (file != nullptr) {
        tableOf = file;
        file->setLayoutTable(this);
        upgradeLevel(PERS_OBJECT_TABLE_TYPE, PERS_OBJECT_TABLE_BODY, 0);
    }
    // The stored length leaves out the 4-byte reserved word: 984 gives 988 and passes, 983 is
    // refused.
    if (storedBodyLength + 4 < PERS_OBJECT_TABLE_BODY) {
        reportError(ERR_DAMAGED_OBJECT, "The layout table of the file is damaged", WHERE_PERS_OBJECT_TABLE_CONSTRUCTOR);
        fail();
        return;
    }

    int32_t major = getU16(body, OFFSET_MAJOR);
    int32_t minor = getU16(body, OFFSET_MINOR);
    // With 2.1 as the current version, 2.2 and 3.0 are refused, while 1.9 passes.
    if (major > PERS_LAYOUT_MAJOR_VERSION ||
        (major == PERS_LAYOUT_MAJOR_VERSION && minor > PERS_LAYOUT_MINOR_VERSION)) {
        // Told to the user: the silent code would leave the opening of the
        // file failing without a word.
        reportError(ERR_NEWER_FILE_FORMAT,
                    "The file was written by a newer version of the program and cannot be read",
                    WHERE_PERS_OBJECT_TABLE_CONSTRUCTOR);
        fail();
        return;
    }
    if (file != nullptr) {
        int32_t n = getU16(body, OFFSET_COUNT);
        // This bound has to hold before repack, which takes n as a copy length and computes an
        // offset from it.
        if (n == 0 || n > PERS_TYPE_COUNT) {
            reportError(ERR_DAMAGED_OBJECT, "The layout table of the file is damaged", WHERE_PERS_OBJECT_TABLE_CONSTRUCTOR);
            fail();
            return;
        }
        repack();
    }
    if (getU16(body, OFFSET_BODY_SIZES) == 0)
        fillDefaults();
}

PERS_OBJECT_TABLE::~PERS_OBJECT_TABLE()
{
    if (tableOf != nullptr && tableOf->viewLayoutTable() == this)
        tableOf->setLayoutTable(nullptr);
}

void PERS_OBJECT_TABLE::fail()
{
    // The file is cleared only while it still points here, so a table set since by another object
    // stays in place.
    if (tableOf != nullptr && tableOf->viewLayoutTable() == this)
        tableOf->setLayoutTable(nullptr);
    tableOf = nullptr;
}

// A table of N types keeps its slot counts right after its N body sizes;
// they move to their place and the types after N read 0 and 0.
void PERS_OBJECT_TABLE::repack()
{
    int32_t n = getU16(body, OFFSET_COUNT);
    int32_t from = OFFSET_BODY_SIZES + 2 * n;
    // For N = 300 the counts move from 606 to 658. The ranges overlap, hence memmove, and the move
    // must come before 606 to 657 are cleared, since the counts start there.
    std::memmove(body + OFFSET_REF_COUNTS, body + from, size_t(n));
    if (from < OFFSET_REF_COUNTS)
        std::memset(body + from, 0, size_t(OFFSET_REF_COUNTS - from));
    if (n < PERS_TYPE_COUNT)
        std::memset(body + OFFSET_REF_COUNTS + n, 0, size_t(PERS_TYPE_COUNT - n));
    putU16(body, OFFSET_COUNT, uint16_t(PERS_TYPE_COUNT));
}

void PERS_OBJECT_TABLE::fillDefaults()
{
    putU16(body, OFFSET_COUNT, uint16_t(PERS_TYPE_COUNT));
    putU16(body, OFFSET_MAJOR, uint16_t(PERS_LAYOUT_MAJOR_VERSION));
    putU16(body, OFFSET_MINOR, uint16_t(PERS_LAYOUT_MINOR_VERSION));
    for (int32_t t = 1; t <= PERS_TYPE_COUNT; ++t) {
        // Never null, as t stays within 1 to 326. Type 2 puts 116 at offset 8 and 19 at offset
        // 659.
        const PERS_TYPE_INFO *info = viewPersTypeInfo(t);
        putU16(body, size_t(OFFSET_BODY_SIZES + 2 * (t - 1)), uint16_t(info->bodyBytes));
        body[OFFSET_REF_COUNTS + t - 1] = info->refSlots;
    }
}

int32_t PERS_OBJECT_TABLE::viewBodySize(int32_t index) const
{
    if (index < 0 || index >= PERS_TYPE_COUNT || body == nullptr)
        return 0;
    return getU16(body, size_t(OFFSET_BODY_SIZES + 2 * index));
}

int32_t PERS_OBJECT_TABLE::viewRefCount(int32_t index) const
{
    if (index < 0 || index >= PERS_TYPE_COUNT || body == nullptr)
        return 0;
    return body[OFFSET_REF_COUNTS + index];
}

// A missing body reads as 0 in these views.
int32_t PERS_OBJECT_TABLE::viewTypeCount() const { return body != nullptr ? getU16(body, OFFSET_COUNT) : 0; }
int32_t PERS_OBJECT_TABLE::viewMajorVersion() const { return body != nullptr ? getU16(body, OFFSET_MAJOR) : 0; }
int32_t PERS_OBJECT_TABLE::viewMinorVersion() const { return body != nullptr ? getU16(body, OFFSET_MINOR) : 0; }
