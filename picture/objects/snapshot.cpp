/*
 * Keeps a picture's named snapshots as persistent records, each with its name in a fixed 64-byte
 * field and its thumbnail in reference slot 1. A record made from a name and a pixel store does
 * not own the thumbnail until takeThumbnail, whereas one rebuilt from a file owns it at once. The
 * destructor goes by that flag, and the list finds records by the text viewName gives.
 */
#include "picture/objects/snapshot.h"

#include <cstring>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"

namespace {

PERS_TYPE_REGISTRAR recordRegistrar(SNAPSHOT_REC_TYPE, buildPersObject<SNAPSHOT_REC>);
PERS_TYPE_REGISTRAR listRegistrar(SNAPSHOT_LIST_TYPE, buildPersObject<SNAPSHOT_LIST>);

const char WHERE_NEW[] = "SNAPSHOT_REC::SNAPSHOT_REC( PIX_STORE *, char * )";
const char WHERE_STORED[] = "SNAPSHOT_REC::SNAPSHOT_REC( )";

} // namespace

SNAPSHOT_REC::SNAPSHOT_REC(PIX_STORE *thumbnail, const char *name) : PERS_OBJECT(newArgs())
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // The name is checked before slot 1 is set, so a refused record never takes the reference.
    if (name == nullptr || !putName(body, SNAPSHOT_NAME_OFFSET, SNAPSHOT_NAME_SIZE, name)) {
        reportError(ERR_INVALID_INVOCATION, "A snapshot name has at most 63 characters", WHERE_NEW);
        return;
    }
    setRef(1, thumbnail);
}

SNAPSHOT_REC::SNAPSHOT_REC(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file == nullptr) {
        std::memset(body + SNAPSHOT_NAME_OFFSET, 0, SNAPSHOT_NAME_SIZE);
        setRef(1, nullptr);
        return;
    }
    // Set before the checks below, so that a record found damaged still deletes its thumbnail when
    // destroyed.
    ownsThumbnail = TRUE;
    upgradeLevel(SNAPSHOT_REC_TYPE, SNAPSHOT_REC_BODY, SNAPSHOT_REC_SLOTS);
    if (errorPending())
        return;
    // The terminator search needs the whole field: 4 + 64 = 68 bytes, exactly SNAPSHOT_REC_BODY.
    if (viewBodyBytes() < SNAPSHOT_REC_BODY || refCount < SNAPSHOT_REC_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A snapshot record is too small for its kind", WHERE_STORED);
        return;
    }
    // A name that runs to the end of its field is damage; cutting it short
    // would change the stored bytes behind the user's back.
    if (std::memchr(body + SNAPSHOT_NAME_OFFSET, 0, SNAPSHOT_NAME_SIZE) == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A snapshot name is not terminated", WHERE_STORED);
}

SNAPSHOT_REC::~SNAPSHOT_REC()
{
    if (!ownsThumbnail || refs == nullptr || refCount < 1)
        return;
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    PERS_OBJECT *store = viewRef(1);
    // The slot is emptied before the delete so that the record never refers to a freed store.
    setRef(1, nullptr);
    if (isPersObjectRef(store))
        delete store;
}

void SNAPSHOT_REC::viewName(char *out) const
{
    if (body == nullptr) {
        out[0] = '\0';
        return;
    }
    getName(body, SNAPSHOT_NAME_OFFSET, SNAPSHOT_NAME_SIZE - 1, out);
}

void SNAPSHOT_REC::viewThumbnail(PIX_STORE **store_ptr) const
{
    *store_ptr = nullptr;
    PERS_OBJECT *object = refCount >= 1 ? viewRef(1) : nullptr;
    if (!isPersObjectRef(object))
        return;
    PIX_STORE *store = dynamic_cast<PIX_STORE *>(object);
    if (store == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "A snapshot's thumbnail is not a pixel store", "SNAPSHOT_REC::viewThumbnail( )");
        return;
    }
    *store_ptr = store;
}

void SNAPSHOT_LIST::findByName(const char *name, SNAPSHOT_REC **record_ptr)
{
    *record_ptr = nullptr;
    SNAPSHOT_REC *record = nullptr;
    Boolean found = FALSE;
    char stored[SNAPSHOT_NAME_SIZE];
    // An error ends the walk with the result still null, so null alone does not prove that the
    // name is absent.
    for (viewFirst(&record, &found); found && !errorPending(); viewNext(&record, &found)) {
        if (record == nullptr)
            continue;
        record->viewName(stored);
        if (std::strcmp(stored, name) == 0) {
            *record_ptr = record;
            return;
        }
    }
}
