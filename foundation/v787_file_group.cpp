// The commit group of a disk file's sub-files: one journal, one commit
// point.
#include "foundation/v787_file_group.h"

#include <algorithm>
#include <map>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"
#include "foundation/v787_file_journal.h"
#include "platform/file_lock.h"

namespace {

const char W_GROUP_COMMIT[] = "V787_COMMIT_GROUP::commit( )";

// The open groups by disk path; stores stay with one thread.
std::map<std::string, V787_COMMIT_GROUP *> &openGroups()
{
    // Built on the first call and shared by every group. The map does not own the groups: a
    // leading group enters itself in its constructor and must take itself out before it dies.
    static std::map<std::string, V787_COMMIT_GROUP *> groups;
    return groups;
}

} // namespace

V787_COMMIT_GROUP::V787_COMMIT_GROUP(const TY_PATH *diskPath)
{
    if (diskPath == nullptr || diskPath->viewString()[0] == '\0') {
        joined = true;  // nothing to group: every commit stands alone
        return;
    }
    path = diskPath->viewString();
    // emplace leaves an existing entry alone, so a second group on the same path gets
    // inserted.second false and becomes a joined one, while `of` goes on returning the first.
    auto inserted = openGroups().emplace(path, this);
    joined = !inserted.second;
}

V787_COMMIT_GROUP::~V787_COMMIT_GROUP()
{
    // A joined group has no entry of its own; going on would erase the leader's.
    if (joined)
        return;
    if (!done) {
        NESTED_LEVEL cleanup;
        fail();
    }
    openGroups().erase(path);
}

V787_COMMIT_GROUP *V787_COMMIT_GROUP::of(const std::string &diskPath)
{
    auto found = openGroups().find(diskPath);
    return found == openGroups().end() ? nullptr : found->second;
}

Boolean V787_COMMIT_GROUP::hasJournal() const { return journal != nullptr && journal->isActive() ? TRUE : FALSE; }

V787_JOURNAL *V787_COMMIT_GROUP::journalFor(V787_FILE *member, int64_t diskLength, bool durableWrites,
                                            const char *where)
{
    // A group serves once: after its commit or its failure no member gets a journal from it.
    if (failed || done) {
        member->reportFileError(v787::ERR_DAMAGED,
                                "cannot be committed: the commit of its disk file's sub-files together has failed",
                                where);
        return nullptr;
    }
    // Later members share the journal as first started, and their own diskLength is ignored. If
    // the first member found 4096 bytes and the second finds 8192, a rollback still cuts the file
    // back to 4096.
    if (hasJournal())
        return journal.get();
    if (journal == nullptr) {
        journal.reset(new (std::nothrow) V787_JOURNAL(path));
        if (journal == nullptr) {
            reportOutOfMemory(where);
            return nullptr;
        }
    }
    durable = durableWrites;
    if (!enterWindow(member, where))
        return nullptr;
    // Set before the start is tried, so that fail() also clears up after a start that did not
    // succeed.
    begun = true;
    if (diskLength < 0 || !journal->beginGroup(diskLength, durableWrites)) {
        member->reportFileError(v787::ERR_DAMAGED, "cannot be committed: its rollback journal cannot be written",
                                where);
        fail();
        return nullptr;
    }
    return journal.get();
}

void V787_COMMIT_GROUP::noteCommitted(V787_FILE *member)
{
    if (std::find(committed.begin(), committed.end(), member) == committed.end())
        committed.push_back(member);
}

void V787_COMMIT_GROUP::forgetEverywhere(V787_FILE *member)
{
    // The groups hold plain pointers and fail() writes through them, so a member must be out of
    // every list before it is destroyed.
    for (auto &group : openGroups())
        group.second->forget(member);
}

void V787_COMMIT_GROUP::forget(V787_FILE *member)
{
    committed.erase(std::remove(committed.begin(), committed.end(), member), committed.end());
}

// Puts the disk file back as it was before the group, when the journal
// allows (otherwise the journal stays for the next open), and tells the
// members whose commits that undid.
void V787_COMMIT_GROUP::fail()
{
    failed = true;
    for (V787_FILE *member : committed)
        member->behindDisk = TRUE;
    committed.clear();
    if (journal != nullptr && begun) {
        begun = false;
        // Closes the journal's streams and drops unwritten bytes first, since recover works on the
        // file by its path. With two sealed segments and a third unsealed, it writes back the
        // second, then the first, and ignores the third.
        journal->abandon();
        std::string why;
        V787_JOURNAL::recover(path, durable, &why);
    }
    // Left only after the restore, so that no reader elsewhere meets a half restored file.
    leaveWindow();
}

Boolean V787_COMMIT_GROUP::enterWindow(V787_FILE *member, const char *where)
{
    if (window == nullptr)
        window.reset(new (std::nothrow) FILE_COMMIT_WINDOW);
    if (window == nullptr) {
        reportOutOfMemory(where);
        fail();
        return FALSE;
    }
    if (window->isInside())
        return TRUE;
    if (!window->enterAsWriter(path.c_str(), FILE_COMMIT_WINDOW::DEFAULT_WAIT_MS)) {
        member->reportFileError(v787::ERR_IN_USE, "cannot be written now: a reader elsewhere does not let go of it",
                                where);
        // The refusal fails the whole group, not just this member.
        fail();
        return FALSE;
    }
    return TRUE;
}

void V787_COMMIT_GROUP::leaveWindow()
{
    if (window != nullptr)
        window->leave();
}

void V787_COMMIT_GROUP::rollBack()
{
    if (joined || done)
        return;
    // The failed mark stays, so a later commit() reports an error instead of succeeding.
    fail();
}

void V787_COMMIT_GROUP::commit()
{
    CALL_GUARD guard;
    if (joined || done)
        return;
    if (failed) {
        reportPathError(v787::ERR_DAMAGED, "The file ", path.c_str(),
                        " was not committed: a commit of one of its sub-files failed", W_GROUP_COMMIT);
        return;
    }
    // begun is tested first because journal is still null when no member asked for one; such a
    // group commits with nothing to delete.
    if (begun && !journal->remove()) {
        fail();
        reportPathError(v787::ERR_DAMAGED, "The file ", path.c_str(),
                        " was not committed: its rollback journal cannot be deleted", W_GROUP_COMMIT);
        return;
    }
    leaveWindow();
    // Keeps the destructor and rollBack() from undoing what is now committed.
    done = true;
    committed.clear();
}
