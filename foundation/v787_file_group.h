// A commit group: the commits of several sub-files of one disk file made
// as one.  While a group is open on a disk file, every commit of a
// container on that file writes its old bytes as one more segment of the
// group's single rollback journal (see v787_file_journal.h) instead of a
// journal of its own, and keeps that journal when it finishes.  `commit`
// deletes the journal: the one commit point of them all.  A crash anywhere
// before it rolls every sub-file back at the next open; a failure, or a
// group that goes without `commit`, rolls them all back at once.
//
// A container whose commit finished inside a group that was then rolled
// back holds in memory what the disk no longer does: its next commit is
// refused (it must be opened again) rather than store half a save.
//
// A group opened on a disk file that already has one joins it: only the
// outermost group commits or rolls back.
//
// The group holds the disk file's commit window from its first member's
// overwrite to its commit point or its rollback: readers elsewhere see
// the sub-files before the group or after it, never between two members.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"

class FILE_COMMIT_WINDOW;
class TY_PATH;
class V787_FILE;
class V787_JOURNAL;

class V787_COMMIT_GROUP {
public:
    explicit V787_COMMIT_GROUP(const TY_PATH *diskPath);
    ~V787_COMMIT_GROUP();
    V787_COMMIT_GROUP(const V787_COMMIT_GROUP &) = delete;
    V787_COMMIT_GROUP &operator=(const V787_COMMIT_GROUP &) = delete;

    // The commit point of every commit made in the group.  Reports an
    // error (and leaves every sub-file at its last commit) when the group
    // failed or its journal cannot be deleted.
    void commit();
    // Rolls every commit of the group back now.
    void rollBack();

    // The open group of a disk file, or null.
    static V787_COMMIT_GROUP *of(const std::string &diskPath);

private:
    friend class V787_FILE;

    // The group's journal, started on first use from the member's disk
    // file; null (with an error reported) once the group has failed.
    V787_JOURNAL *journalFor(V787_FILE *member, int64_t diskLength, bool durable, const char *where);
    Boolean hasJournal() const;
    void noteCommitted(V787_FILE *member);
    void forget(V787_FILE *member);
    // A member going away leaves every open group.
    static void forgetEverywhere(V787_FILE *member);
    void fail();
    Boolean enterWindow(V787_FILE *member, const char *where);
    void leaveWindow();

    std::string path;
    std::unique_ptr<V787_JOURNAL> journal;
    std::unique_ptr<FILE_COMMIT_WINDOW> window;
    std::vector<V787_FILE *> committed;  // members that finished a commit in the group
    bool joined = false;                 // another group on the same file leads
    bool begun = false;                  // the journal was started
    bool failed = false;
    bool durable = true;
    bool done = false;
};
