// A picture's named snapshots: each record keeps the snapshot's name and a
// copy of the picture's thumbnail as it was when the snapshot was taken;
// the picture root keeps them in a SNAPSHOT_LIST, oldest first.
#pragma once

#include <cstdint>

#include "foundation/pers_linked_list.h"
#include "foundation/pers_object.h"

class PIX_STORE;

constexpr int32_t SNAPSHOT_REC_TYPE = 198;
constexpr int32_t SNAPSHOT_REC_BODY = 68;
constexpr int32_t SNAPSHOT_REC_SLOTS = 1;
constexpr int32_t SNAPSHOT_NAME_OFFSET = 4;
constexpr int32_t SNAPSHOT_NAME_SIZE = 64; // with its terminator
constexpr int32_t SNAPSHOT_LIST_TYPE = 199;

class SNAPSHOT_REC : public PERS_OBJECT {
public:
    static ImplConstr newArgs() { return newPersArgs(SNAPSHOT_REC_TYPE, SNAPSHOT_REC_BODY, 4 * (SNAPSHOT_REC_SLOTS + 1)); }

    // A new record on no file; it does not own the thumbnail until
    // takeThumbnail is called.  A name of 64 characters or more is refused.
    SNAPSHOT_REC(PIX_STORE *thumbnail, const char *name);
    // A record rebuilt from a file owns its thumbnail.
    explicit SNAPSHOT_REC(const ImplConstr &args);
    ~SNAPSHOT_REC() override;

    // From now on the record deletes its thumbnail when it goes.
    void takeThumbnail() { ownsThumbnail = TRUE; }
    Boolean isThumbnailOwner() const { return ownsThumbnail; }
    // The name, always terminated; out holds SNAPSHOT_NAME_SIZE bytes.
    void viewName(char *out) const;
    // The thumbnail, null when there is none; anything else in its slot is
    // reported as damage.
    void viewThumbnail(PIX_STORE **store_ptr) const;

private:
    Boolean ownsThumbnail = FALSE;
};

class SNAPSHOT_LIST : public TYPED_PERS_LIST<SNAPSHOT_REC, SNAPSHOT_LIST_TYPE> {
public:
    explicit SNAPSHOT_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}

    // The first record whose name equals `name` byte by byte (with case),
    // or null.
    void findByName(const char *name, SNAPSHOT_REC **record_ptr);
};
