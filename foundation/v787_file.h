// The paged container file: one sub-file of a disk file, made of a fixed
// 1024-byte header block and an array of equally sized pages.  Several
// sub-files can follow one another in one disk file, each found by its
// 16-bit id.  Pages are never read or written directly by users of the
// container: they go through the sub-file's PAGE_CACHE, which keeps the
// undo levels; the container reads page bytes from disk when the cache
// hands out a page whose bytes are missing or stale, and writes the
// modified pages at commit.
//
// Sub-file header (66 bytes at the sub-file's offset O), little-endian:
//   0 "V787FILE"   8 version (1)   12 creation time   16 processor id
//   20 page size P   24 application header length L   28 lock record (12)
//   40 page count N   44 commit stamp   48 writing mark (99 while a create or
//   commit writes) and 5 reserved bytes   54 sub-file id   56 last-sub-file
//   flag   58 O   62 length (0: P x N + 1024)
// The application header (L bytes, at most 958) follows at O + 66; page n
// lies at O + 1024 + n x P.
//
// A sub-file whose writing mark is still set was left by a commit that did
// not finish: its pages may be a mix of two states, so it is reported as
// damaged instead of being opened.
//
// Commits are crash-safe and durable: the bytes a commit overwrites are
// first saved in a rollback journal beside the disk file (see
// v787_file_journal.h) and flushed; then the writing mark goes on, the
// pages and header are written, the mark goes off, all in one flush, and
// the journal's retirement (its header cleared and flushed; the file stays
// for the next commit) is the commit point.  Opening a disk
// file whose journal no live writer holds rolls it back to its last commit
// first, when the journal was made for it (see v787_file_journal.h).
// One writer at a time: opening for writing takes a write lock on
// the disk file; a second writer is refused with ERR_IN_USE, readers are
// not.  A commit overwrites the disk file only inside the file's commit
// window (platform/file_lock.h), which a reader in another process (or on
// another disk-file object of this one) holds shared while it reads header
// or page bytes: a reader opens and reads either before a commit or after
// it, never in its middle.  A reader whose sub-file was committed by
// another writer since it read it (its commit stamp moved on) follows that
// commit at its next page load when it holds nothing of the old one: no
// page in a caller's hands, nothing changed, the commit finished; it reads
// the header and application header again and every page it has cached
// counts as stale.  Otherwise (or when its owner keeps state of its own
// that must match the pages, setFollowsCommits(FALSE)) the load is refused
// with ERR_IN_USE instead of mixing pages of the two commits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/types.h"

struct BBOX;
class CACHE_MANAGER;
class OS_FILE;
class PAGE;
class PAGES;
class PAGE_CACHE;
class PAGE_CACHE_KEY;
class SESSION_SERVICES;
class TY_PATH;
class V787_COMMIT_GROUP;
class V787_JOURNAL;

// The raster store a sub-file is bound to for the raw form: it answers
// where each page's packed tile lies in the data area.
class V787_RAW_OWNER {
public:
    virtual ~V787_RAW_OWNER() = default;
    // Page n: byte offset of its packed tile in the data area, clipped
    // width and height in pixels, stored bytes per pixel (bytes per pixel
    // - 1, or bytes per pixel when the opacity is stored) and the tile's
    // full rectangle.
    virtual void viewPageLayout(int32_t page, int32_t *offset, int32_t *width, int32_t *height,
                                int32_t *colourBytes, BBOX *tileBox) = 0;
    // Whether each packed pixel keeps its first byte, the opacity; when not,
    // it reads back as 255.
    virtual Boolean packsOpacity() { return FALSE; }
};

namespace v787 {
constexpr int32_t HEADER_BLOCK = 1024;
constexpr int32_t SUBFILE_HEADER = 66;
constexpr int32_t MAX_APPL_HEADER = 958;
constexpr int32_t FORMAT_VERSION = 1;
constexpr unsigned char WRITING_MARK = 99;
constexpr char SUBFILE_MAGIC[8] = {'V', '7', '8', '7', 'F', 'I', 'L', 'E'};

constexpr size_t SF_MAGIC = 0;
constexpr size_t SF_VERSION = 8;
constexpr size_t SF_CREATED = 12;
constexpr size_t SF_PROCESSOR = 16;
constexpr size_t SF_PAGE_SIZE = 20;
constexpr size_t SF_APPL_LENGTH = 24;
constexpr size_t SF_LOCK = 28;
constexpr size_t SF_PAGE_COUNT = 40;
constexpr size_t SF_COMMIT_STAMP = 44;
constexpr size_t SF_WRITING_MARK = 48;
constexpr size_t SF_FILE_ID = 54;
constexpr size_t SF_LAST = 56;
constexpr size_t SF_OFFSET = 58;
constexpr size_t SF_LENGTH = 62;

constexpr int32_t RECORD_SIZE = 28;   // header record: magic to L
constexpr int32_t LOCK_SIZE = 12;
constexpr int32_t LINK_SIZE = 12;     // id, last flag, O, length

// Error codes of the container.
constexpr int32_t ERR_NO_SUBFILE = -1601;
constexpr int32_t ERR_DAMAGED = -1602;
constexpr int32_t ERR_BAD_ARGUMENT = -1603;
constexpr int32_t ERR_TOO_LARGE = -1604;
constexpr int32_t ERR_IN_USE = 3500;
} // namespace v787

class V787_FILE {
public:
    V787_FILE(const TY_PATH *path, int32_t fileId);
    // A further sub-file of the other container's disk file.
    V787_FILE(V787_FILE *other, int32_t fileId);
    virtual ~V787_FILE();
    V787_FILE(const V787_FILE &) = delete;
    V787_FILE &operator=(const V787_FILE &) = delete;

    // Creation and opening.
    void create(int32_t applLength, int32_t pageSize, int32_t pageCount, int32_t patternLength,
                char *pattern);
    void createFrom(V787_FILE *other);
    void openForBrowsing();
    void acquire();
    void softAcquire(int32_t levels);
    void release();
    void close();
    void remove();
    void destroy();
    // A new disk file is made under a name of its own in the same folder
    // and takes its final name in one step once it is whole, so that a cut
    // during its making leaves the final name as it was.  By default that
    // step ends create; a creator whose first whole state needs more than
    // create (its own header, a first commit) keeps the file aside and
    // publishes it itself.  The name aside is that of a file never
    // finished: the next creation of the same file removes it.
    void keepCreationAside(Boolean keep) { holdAside = keep; }
    void publishCreation();
    Boolean isCreatingAside() const { return asideTarget.empty() ? FALSE : TRUE; }
    static std::string asidePathFor(const std::string &path);

    // Queries.
    int32_t viewPageCount() const { return pageCount; }
    int32_t viewPageSize() const { return pageSize; }
    int32_t viewCommitStamp() const { return commitStamp; }
    void readPageRecord(char *buffer);
    int32_t viewLength() const;
    void verifyFile(Boolean *found);
    static Boolean isPagedFile(const TY_PATH *path);
    static void readFileBytes(int32_t offset, int32_t count, char *buffer, const TY_PATH *path);
    void fillCacheKey(PAGE_CACHE_KEY *key) const;
    const TY_PATH *viewPath() const;
    OS_FILE *viewOsFile() const;
    PAGE_CACHE *viewPageCache() const { return cache; }
    int32_t viewApplHeaderLength() const { return applLength; }
    int32_t viewOpenCount() const { return openCount; }
    Boolean isOpenForWriting() const { return openedForWriting; }
    Boolean isSoftAcquired() const { return softAcquired; }
    Boolean isChangedSinceCommit() const { return changedSinceCommit; }
    V787_FILE *viewLinkedFile() const { return linkedFile; }

    // Placement set by the owner before create or updateLinkInfo.
    void setFileId(int32_t id) { fileId = int16_t(id); }
    int32_t viewFileId() const { return fileId; }
    void setFileOffset(int32_t offset) { fileOffset = offset; }
    int32_t viewFileOffset() const { return fileOffset; }
    void setFixed(Boolean fixed);
    Boolean isFixed() const { return fixedFile; }
    void setRawOwner(V787_RAW_OWNER *owner) { rawOwner = owner; }
    void updateLinkInfo();
    // Durable commits flush at every barrier (the default).  Scratch files
    // of the session, which never outlive it, may do without; the journal
    // is kept either way.
    void setDurable(Boolean durable);
    Boolean isDurable() const;
    Boolean holdsWriteLock() const { return writeLocked; }
    // Whether a reader follows a commit made elsewhere (the default), or
    // is refused: an owner that keeps what it read of the pages (a store's
    // header copy, a raster's tile layout) answers for the pages together.
    void setFollowsCommits(Boolean follows) { followsCommits = follows; }

    // Level type of viewPage: 1 or 2 current, 3 edit, 4 last committed,
    // 5 before the last step, 6 marked.
    void setLevelType(int32_t type) { levelType = type; }
    int32_t viewLevelType() const { return levelType; }

    // Pages (held until freePage).
    void viewPage(int32_t n, PAGE **out);
    void editPage(int32_t n, PAGE **out);
    // As editPage for a caller that writes every byte of the page before
    // reading it: nothing is copied or read from disk into it.
    void editPageToOverwrite(int32_t n, PAGE **out);
    void viewBuiltPage(int32_t n, PAGE **out);
    void editPageIfCached(int32_t n, PAGE **out, Boolean *cached);
    void createPage(int32_t n, PAGE **out);
    void appendPage(PAGE **out);
    void reservePages(int32_t count, int32_t *first);
    void freePage(PAGE *page);
    void viewModifiedPages(PAGES **out);
    void viewAllPages(PAGES **out);
    void viewLatestModifiedPages(PAGES **out);
    void readApplHeader(int32_t offset, int32_t length, char *buffer);
    void writeApplHeader(int32_t offset, int32_t length, const char *buffer, Boolean flush);
    void isModified(Boolean *modified);
    void readPageBody(PAGE *page);
    Boolean isLinkedFilePage(PAGE *page) const;

    // Transactions.
    void commit();
    void rollback();
    void softCommit();
    void softRollback();
    void shallowRollback();
    void undo(Boolean *moved);
    void undo(PAGES **changed, Boolean *moved);
    void redo(Boolean *moved);
    void redo(PAGES **changed, Boolean *moved);
    void undoAll();
    void redoAll();
    void merge();
    void mark();
    void build();
    void unBuild();
    void freeze();
    void defrozen();
    void cleanup(int32_t ageLimit);
    void refreshCache();
    void transferModifiedPages(PAGES *pages);
    Boolean canUndo() const;
    Boolean canRedo() const;

    // Layer pages.
    void adjustLayerLevels(int32_t count);
    void setCurrLayerLevel(int32_t layer);
    int32_t viewCurrLayerLevel() const;
    int32_t viewLayerLevelCount() const;
    void viewLayerPage(int32_t n, PAGE **out);
    void checkoutLayerPage(int32_t n, PAGE **out);
    void checkinLayerPage(PAGE *page);
    void ensureUpperLayer(int32_t n);
    void editPageWithLayerStamp(int32_t n, PAGE **out);
    void updateCurrentLayer(int32_t layer);
    void switchToLayer(int32_t layer, Boolean *dropped);
    void flushCurrLayer(Boolean allAbove);
    void viewCachedPageMinMax(int32_t topLimit, int32_t tilesAcross, BBOX *box);

    // Linked files.
    void linkTo(V787_FILE *other);
    void unlink();
    void writeBackPages(PAGES *pages);
    void commitFrozenLevel();
    void updateFrozenLevelFrom(V787_FILE *other);

    // Copies and moves.
    void renameTo(const TY_PATH *path);
    // Gives the disk file, flushed, the name of another file in its folder
    // in one step, replacing that file: after a crash the name holds the
    // file it had or this one, never a mix.  Nothing is written into the
    // disk file.  Every other container on the same disk file follows with
    // the same call (the name is already its own).
    void replaceTo(const TY_PATH *path);
    void changeTo(const TY_PATH *path, Boolean deleteOld);
    void changeTo(OS_FILE *file);
    void switchTo(const TY_PATH *path);
    void verifyIdentity(int32_t applLength, char **applHeader, char *buffer, Boolean *ok);

private:
    friend class V787_COMMIT_GROUP;

    // The disk file, shared by every container made from it with the
    // (other, id) constructor; the last user deletes it.
    struct DISK_SHARE {
        OS_FILE *file = nullptr;
        int32_t users = 0;
    };

    void _init();
    void startCreationAside();
    void endCreationAside();
    void createHeader();
    void freeHeaderRecords();
    void _createApplHeaderArr(int32_t length);
    void _freeApplHeaderArr();
    void _setApplHeaderAll(int32_t length, const unsigned char *source);
    void copyApplHeaderToAll(int32_t from);
    int32_t cacheLevelCount() const;
    int32_t cacheIndex() const;
    void obtainCache(int32_t levels);
    void releaseCache();
    // How the cache goes back to its manager.
    enum class CACHE_DROP { RELEASE, RELEASE_AND_REMOVE_UNHELD, REMOVE };
    // Lets the cache go (the member is null afterwards).  A container may
    // outlive the session it was opened in: when that session's manager has
    // gone, the cache it left behind is the container's to let go alone.
    void dropCache(CACHE_DROP how);
    void resetOpenState();
    void reportFileError(int32_t code, const char *what, const char *where) const;
    void pathText(char *out, int32_t size) const;
    Boolean requireOpen(const char *where) const;
    Boolean checkPageNumber(int32_t n, const char *where) const;
    Boolean checkShape(int32_t length, int32_t size, int32_t count, const char *where);

    void writeBytes(int64_t offset, int32_t length, const void *data);
    void readBytes(int64_t offset, int32_t length, void *data);
    Boolean diskShorterThan(int64_t size);
    void extendDiskTo(int64_t size);
    void setWritingMark(unsigned char mark);
    void linkBytes(unsigned char *bytes) const;
    void writeLinkInfo();
    void writePageRecord();
    void locateSubFile(int32_t *offset);
    void findOwnSubFile(const char *where);
    void readAndCheckHeader();
    void openExisting(int32_t access, int32_t levels);
    void removeDisk(const char *where, Boolean warnWhenOpen);

    void beginCreation(Boolean *madeFresh);
    void abandonCreation(Boolean madeFresh);
    void writeCreationHeader(int32_t length, int32_t size, int32_t count);
    void fillPages(int32_t patternLength, const char *pattern);
    void finishCreation(int32_t length, int32_t count);
    // The making shared by create and createFrom: aside under a name of its
    // own, the header, the pages `fill` writes, published whole or not at
    // all.
    void makeNew(int32_t length, int32_t size, int32_t count, const std::function<void()> &fill);

    void takeWriteLock(const char *where);
    void dropWriteLock();
    void recoverJournal(const char *where, Boolean canWait = FALSE);
    // With `loading`, a reader may follow a newer commit for that page's
    // load (see above) instead of being refused.
    Boolean enterReadWindow(Boolean checkStamp, const char *where, Boolean *entered, PAGE *loading = nullptr);
    Boolean mayFollowCommit(PAGE *loading);
    void followCommit(const char *where);
    void leaveReadWindow(Boolean entered);
    Boolean enterCommitWindow(const char *where);
    void leaveCommitWindow();
    void requireUnchangedSinceOpen(const char *where);
    void openJournal(PAGES *list, Boolean whole);
    void closeJournal();
    void failJournal();
    Boolean isJournalOpen() const;
    V787_COMMIT_GROUP *openGroup() const;
    void syncDisk();
    void clearWritingMarkDurably();
    void saveRangeOfPage(PAGE *page);
    Boolean applHeaderOnDiskIs(const unsigned char *header);
    void writeApplHeaderOnly(int32_t current);
    void writeHeaderBytes(int32_t offset, int32_t length, const void *data);

    void writeCommittedPages(PAGES *list, int32_t current);
    void writePageToDisk(PAGES *list, PAGE *page);
    void writePageBody(PAGE *page);
    int64_t rawByteCount();
    void rawLayout(int32_t n, int64_t *offset, int64_t *bytes, BBOX *box);
    void readRawPage(PAGE *page);
    void writeRawPage(PAGE *page);

    void loadIfStale(PAGE *page, Boolean forced);
    void dropAfterFailure(PAGE *page);
    void prepareEdit(int32_t *indexBefore);
    void finishEdit(int32_t indexBefore);
    PAGE *editInCache(int32_t n, Boolean keepBytes = TRUE);
    PAGE *loadedLayerPage(int32_t n, Boolean for_edit);
    void copyEntry(int32_t from, int32_t to);
    void spreadFrom(int32_t to, int32_t from);
    void moveLevel(int32_t which, Boolean *moved);
    void moveLevelListing(int32_t which, PAGES **changed, Boolean *moved);

    void takeOverLinkedData(Boolean fromFrozen);
    void writeBackUnheld(PAGES *pages, SESSION_SERVICES *session);
    Boolean sameDataLayoutAs(V787_FILE *other, int64_t *bytes);
    void copyDataAreaFrom(V787_FILE *other, const char *where);
    void reStamp();
    void reKey();

    int32_t pageSize = -1;
    int32_t pageCount = 0;
    int32_t diskPageCount = 0;              // pages stored on disk
    int32_t pendingApplLength = 0;           // L read by the last header check
    int32_t commitStamp = 0;
    int32_t levelType = 1;
    // The manager the cache came from; alive as long as the cache is held
    // and not orphaned.  Without a cache it is asked afresh of the session.
    CACHE_MANAGER *cacheManager = nullptr;
    PAGE_CACHE *cache = nullptr;
    unsigned char *headerRecord = nullptr;   // 28 bytes, null while closed
    unsigned char *lockRecord = nullptr;     // 12 bytes
    int32_t applLength = -1;
    int32_t levelCount = 0;                  // entries of the two arrays
    int32_t *levelPageCounts = nullptr;
    unsigned char **levelApplHeaders = nullptr;
    Boolean openedForWriting = FALSE;
    Boolean softAcquired = FALSE;
    Boolean changedSinceCommit = FALSE;
    int32_t openCount = 0;
    DISK_SHARE *disk = nullptr;
    int16_t fileId = 0;
    int16_t lastFlag = 1;
    int32_t fileOffset = 0;
    int32_t storedLength = 0;
    Boolean fixedFile = FALSE;
    V787_FILE *linkedFile = nullptr;
    V787_RAW_OWNER *rawOwner = nullptr;
    Boolean writeLocked = FALSE;
    Boolean followsCommits = TRUE;
    V787_JOURNAL *journal = nullptr;         // of the commit under way
    V787_JOURNAL *commitJournal = nullptr;   // own or the group's, while a commit writes
    V787_COMMIT_GROUP *commitGroup = nullptr; // whose journal the commit under way writes
    Boolean inCommitWindow = FALSE;          // of the disk file, for a journal of our own
    Boolean behindDisk = FALSE;              // a group rolled back a commit of ours
    // The final name of a disk file being made aside, empty otherwise.
    std::string asideTarget;
    Boolean holdAside = FALSE;
    // While a further sub-file is being made: the bytes of its data area,
    // saved with its header block by the creation's journal.
    int64_t creationSpan = 0;
};
