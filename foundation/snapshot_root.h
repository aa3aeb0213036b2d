// SNAPSHOT_ROOT: the root object of a file that keeps a list of snapshots
// (the picture root).  The object file answers for its snapshot list
// through this without knowing the root's class.
#pragma once

class PERS_LINKED_LIST;

class SNAPSHOT_ROOT {
public:
    // The list of snapshots, null when there is none.
    virtual void viewSnapshotList(PERS_LINKED_LIST **list_ptr) const = 0;

protected:
    SNAPSHOT_ROOT() = default;
    ~SNAPSHOT_ROOT() = default;
};
