// The root object of picture files and operation-list files.
//
// A root made new holds the file's layout table in slot 1, so that the
// table is the first object loaded with the root, and the picture's lens
// reference library (slot 7) and colour list (slot 13).  Its body keeps
// the overlay flag in bit 0 of the word at body offset 100; slot 17 is the
// picture's snapshot list.  A root read back opens room for the fields and
// slots its file's layout is missing.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/snapshot_root.h"

class PERS_LINKED_LIST;

constexpr int32_t PICTURE_ROOT_TYPE = 2;
constexpr int32_t PICTURE_ROOT_BODY = 116;
constexpr int32_t PICTURE_ROOT_SLOTS = 19;

class PICTURE_ROOT : public PERS_OBJECT, public SNAPSHOT_ROOT {
public:
    static ImplConstr newArgs() { return newPersArgs(PICTURE_ROOT_TYPE, PICTURE_ROOT_BODY, 4 * (PICTURE_ROOT_SLOTS + 1)); }

    explicit PICTURE_ROOT(const ImplConstr &args);
    ~PICTURE_ROOT() override;

    // The list of snapshots (slot 17), null when there is none.
    void viewSnapshotList(PERS_LINKED_LIST **list_ptr) const override;
    // The objects of slots 1 (layout table), 7 (lens reference library)
    // and 13 (colour list), null when absent.
    PERS_OBJECT *viewLayoutTableRef() const { return viewSlot(1); }
    PERS_OBJECT *viewLensRefLib() const { return viewSlot(7); }
    PERS_OBJECT *viewColorList() const { return viewSlot(13); }

private:
    PERS_OBJECT *viewSlot(int32_t slot) const;
};
