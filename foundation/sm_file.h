// The checkpointed entity store: numbered variable-length records
// (entities) with a 16-bit type, kept in the pages of one paged container
// sub-file (page size 16384), with versions.  Every write goes into the
// working version, "Open Version"; older versions can be kept under names
// (checkpoints), read back, made current again or deleted.  Each entity has
// one 40-byte header per version in which its data was written, chained
// newest first; the headers written in one version form a ring that starts
// at the checkpoint entity's (entity 0's) header of that version.
//
// The byte layout is in sm_file_format.h.  Everything read from the file is
// checked before it is used: page numbers, slots, run lengths, links and
// chains; a damaged file gives code -302 naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/types.h"

class STRING_LIST;
class TY_PATH;
class V787_FILE;

namespace sm {
constexpr int32_t ERR_NOT_SM_FILE = -300;
constexpr int32_t ERR_BAD_VERSION = -301;
constexpr int32_t ERR_DAMAGED = -302;
constexpr int32_t ERR_FULL = -303;
constexpr int32_t ERR_NO_VERSION_LEFT = -304;
constexpr int32_t ERR_NAME_NOT_FOUND = -307;
constexpr int32_t ERR_ENTITY_LIMIT = -308;
constexpr int32_t ERR_DELETE_NOT_FOUND = -309;
constexpr int32_t ERR_NO_ENTITY = -310;
constexpr int32_t ERR_BAD_SHAPE = -311;
constexpr int32_t ERR_INVALID_NAME = -312;
constexpr int32_t ERR_PATH_TOO_LONG = -314;
} // namespace sm

// What the store's owner keeps in memory and has not yet written into the
// store (objects changed or made since they were last written): a store
// whose owner holds such changes counts as modified.
class SM_FILE_WRITER {
public:
    virtual ~SM_FILE_WRITER() = default;
    virtual Boolean holdsUnwrittenChanges() = 0;
};

class SM_FILE {
public:
    explicit SM_FILE(const TY_PATH *path);
    virtual ~SM_FILE();
    SM_FILE(const SM_FILE &) = delete;
    SM_FILE &operator=(const SM_FILE &) = delete;

    // Transactions (virtual, in this order).
    virtual void commit();
    virtual void softCommit();
    virtual void softRollback();
    virtual void rollback();
    virtual void undo(Boolean *moved = nullptr);
    virtual void redo(Boolean *moved = nullptr);
    virtual void undoAll();
    virtual void redoAll();
    virtual void acquire();
    virtual void release();

    // Lifecycle.
    void create(int32_t userLength);
    // The same, the user area starting with the given bytes.
    void create(int32_t userLength, int32_t userHeaderLength, const char *userHeader);
    void open(Boolean for_browsing_only);
    void close(Boolean for_browsing_only);
    void remove();
    void destroy();
    const TY_PATH *viewPath() const;
    void renameTo(const TY_PATH *path);
    void changeTo(const TY_PATH *path, Boolean deleteOld);
    void verifyFile(Boolean *found);
    static Boolean isStoreFile(const TY_PATH *path);
    // Whether a store can be made or opened at the path; a path of 256
    // characters or more is refused with ERR_PATH_TOO_LONG (reported).
    static Boolean acceptsPath(const TY_PATH *path, const char *where);
    static void readFileBytes(int32_t offset, int32_t count, char *buffer, const TY_PATH *path);
    void setLevelType(int32_t type);
    int32_t viewLevelType() const;
    // The container, whose sub-file id and offset the owner may set before
    // the store is created or opened.
    V787_FILE *viewContainer() const { return container; }
    Boolean isOpen() const { return header != nullptr; }
    int32_t viewOpenCount() const { return openCount; }
    int32_t viewEditCount() const { return editCount; }

    // Header and user area.
    void readHeader();
    void _validate();
    void readUserHeader(int32_t offset, int32_t length, char *buffer);
    void writeUserHeader(int32_t offset, int32_t length, const char *buffer);
    // Changes since the last commit: in the store's pages, or held by its
    // writer and not yet written.
    void isModified(Boolean *modified);
    // The owner asked about changes it holds (null: none); not owned.
    void setWriter(SM_FILE_WRITER *owner) { writer = owner; }

    // Entities; a version of -1 means the current version.
    void createEntity(int32_t type, int32_t size, int32_t extra, int32_t reserved, int32_t tag,
                      int32_t *entity);
    void writeEntity(int32_t entity, const char *buffer);
    void readEntity(int32_t entity, int32_t version, char *buffer);
    void writeReference(int32_t entity, int32_t index, int32_t value);
    void readReference(int32_t entity, int32_t version, int32_t index, int32_t *value);
    void viewEntityType(int32_t entity, int32_t *type);
    void viewEntityShape(int32_t entity, int32_t version, uint32_t *address, int32_t *size,
                         int32_t *extra, int32_t *reserved, int32_t *tag);
    void isEntityPresent(int32_t entity, int32_t version, Boolean *present, int32_t *foundVersion);
    Boolean isNewEntity(int32_t entity);
    void deleteEntity(int32_t entity);
    // Gives the entity's run in the current version another data size and
    // number of extra words, keeping the old words and data at the front of
    // their parts and zeros after them (a record written back in a longer
    // layout).  Other versions keep their runs.
    void resizeEntity(int32_t entity, int32_t size, int32_t extra);
    void readRootReference(int32_t *value);
    void writeRootReference(int32_t value);

    // Levels of the container.
    void merge();
    void mark();
    Boolean canUndo() const;
    Boolean canRedo() const;
    Boolean hasUndoneLevels() const;
    Boolean isAtBaseLevel() const;
    // More than two levels are open: more than one step is held.
    Boolean hasSeveralLevels() const;

    // Versions and checkpoints.
    void saveCheckpoint(const char *name, char *savedName, Boolean *done);
    void _shiftToCkpt(const char *name);
    void shiftToCkpt(const char *name);
    void shiftToOpenVersion();
    void _generateCkptList();
    // The checkpoint list, newest first (made on first use); null on failure.
    STRING_LIST *viewCkptList();
    void _deleteCkpt(const char *name);
    void pruneCheckpoints();
    void convertToOpenVersion();
    void deleteCheckpointsBetween(const char *first, const char *last);
    void viewCkptVersion(const char *name, int32_t *version);
    void viewCkptValue(const char *name, int32_t *value);
    void setCkptValue(const char *name, int32_t value);
    int32_t viewCurrentVersion() const { return currentVersion; }
    const char *viewCurrentName() const { return currentName; }
    int32_t viewWorkingVersion() const;
    int32_t viewCommitStamp() const { return commitStamp; }
    // How many entity numbers the store has handed out (its header's next
    // number); 0 while it is closed.
    int32_t viewEntityCount() const;

    // One entity header as held in memory (public for the store's helpers).
    struct HDR {
        uint32_t at = 0;        // its header address
        int32_t version = 0;
        uint32_t older = 0;
        uint32_t ring = 0;
        uint32_t data = 0;
        int32_t size = 0;
        int32_t extra = 0;
        uint32_t newer = 0;     // newer header, or the entity number
        int32_t reserved = -1;
        int32_t tag = 0;
        int32_t flags = 0;
    };
    struct SEGMENT {
        int32_t page;
        int32_t word;
        int32_t count;
    };

private:
    // Keeps the container's view at the current level while the store
    // changes its structure, whatever level type its users set.
    struct WRITE_VIEW {
        explicit WRITE_VIEW(V787_FILE *file);
        ~WRITE_VIEW();
        V787_FILE *container;
        int32_t saved = 2;
    };

    void openFirst(Boolean forBrowsing);
    void closeState();
    Boolean checkUserRange(int32_t offset, int32_t length, const char *where) const;
    Boolean cacheLevels(int32_t *current, int32_t *levels) const;

    // Header copy access.
    int32_t hInt32(size_t off) const;
    int32_t hInt16(size_t off) const;
    int32_t hU16(size_t off) const;
    void hPut32(size_t off, int32_t v);
    void hPut16(size_t off, int32_t v);
    void setHeaderName(const char *name);
    void pushHeader();
    void pullHeader();

    // Errors.
    void damaged(const char *what, const char *where) const;
    void warnAboutFile(const char *where, const char *state) const;
    void noEntity(int32_t entity, const char *where) const;
    Boolean requireOpen(const char *where) const;
    Boolean requireEntity(int32_t entity, const char *where) const;
    void pathText(char *out, int32_t size) const;

    // Pages and words.
    int32_t pageCount() const;
    Boolean validPage(int32_t page) const;
    void holdPg(int32_t page, Boolean for_edit, unsigned char **bytes, void **handle);
    void viewPg(int32_t page, unsigned char **bytes, void **handle);
    void editPg(int32_t page, unsigned char **bytes, void **handle);
    void freePg(void *handle);
    void newPage(int32_t *page);
    void reservePagesRun(int32_t count, int32_t *first);
    int32_t readInt32At(int32_t page, int32_t byteOffset);
    void writeInt32At(int32_t page, int32_t byteOffset, int32_t value);

    // Entity entries.
    void entryPlace(int32_t entity, Boolean make, int32_t *page, int32_t *offset);
    // The block page recorded in the root page for a block of entities (0
    // for none), through the copy learnt from the root page when the
    // current level is read.
    int32_t blockPageOf(int32_t block);
    void learnBlockPages();
    void readEntry(int32_t entity, uint32_t *header, int32_t *type);
    void writeEntryHeader(int32_t entity, uint32_t header);
    void createEntityHdr(int32_t type, int32_t *entity);
    void freeEntityNumber(int32_t entity);
    void isFreeNumber(int32_t entity, Boolean *isFree);
    void learnFreeNumbers();
    void noteFreeNumber(int32_t entity, Boolean isFree);
    void forgetFreeNumbers();
    // Drops what the store learnt from its pages (the free numbers and the
    // non-empty buckets) when the pages may have moved under it.
    void forgetIndexes();

    // Headers.
    Boolean validSlotAddr(uint32_t addr) const;
    void readHdr(uint32_t addr, HDR *h);
    void writeHdr(const HDR &h);
    void allocSlot(uint32_t *addr);
    void freeSlot(uint32_t addr);
    void newestHdr(int32_t entity, HDR *h, Boolean *found);
    void answeringHdr(int32_t entity, int32_t version, HDR *h, Boolean *found);
    void ownHdr(int32_t entity, int32_t version, HDR *h, Boolean *found);
    Boolean liveHdr(int32_t entity, int32_t version, const char *where, HDR *h);
    void entityOfHdr(const HDR &h, int32_t *entity);
    void linkIntoChain(int32_t entity, HDR *h);
    void unlinkFromChain(int32_t entity, const HDR &h);
    void linkIntoRing(int32_t version, HDR *h);
    // The same with the version's record already at hand; both are written.
    void linkIntoRingAt(HDR *record, HDR *h);
    // The version's record header, which a ring must have: FALSE with the
    // damage reported when it has none.
    Boolean ringRecord(int32_t version, HDR *record);
    void unlinkFromRing(int32_t version, const HDR &h);
    void collectRing(int32_t version, uint32_t **members, int32_t *count);

    // Runs and free space.
    static int64_t runWords(int32_t size, int32_t extra, int32_t reserved);
    // The pieces go into `local` when they fit in `room` of them, else into
    // a new array (delete[] it when it is not `local`).
    void runSegments(const HDR &h, SEGMENT *local, int32_t room, SEGMENT **segments, int32_t *count);
    // A null buffer written to the run writes zeros.
    void transferRun(const HDR &h, int64_t firstByte, int64_t bytes, char *buffer, Boolean toRun);
    void allocateRun(HDR *h);
    void allocWords(int32_t n, uint32_t *addr);
    void freeRun(const HDR &h);
    void freeWords(uint32_t addr, int32_t n);
    void freeWholePages(int32_t first, int32_t count);
    void bucketHead(int32_t bucket, uint32_t *addr);
    void setBucketHead(int32_t bucket, uint32_t addr);
    void learnBuckets();
    int32_t firstBucketFrom(int32_t bucket) const;
    int32_t lastBucket() const;
    void popBucket(int32_t bucket, uint32_t *addr);
    void copyRunTo(const HDR &from, HDR *to);

    // Versions.
    void recordHdr(int32_t version, HDR *h, Boolean *found);
    void nextNewerRecord(int32_t version, int32_t *newer);
    void makeRecord(int32_t version, HDR *made = nullptr);
    void ensureRecord(int32_t version);
    // The version's record, made when it has none; FALSE with the error
    // reported on failure.
    Boolean recordOf(int32_t version, HDR *record);
    void writeTarget(int32_t entity, HDR *target);
    void placeHeader(int32_t entity, int32_t version, HDR *h);
    void addVersionCopy(int32_t entity, const HDR &from, int32_t version);
    void addDeletionMarker(int32_t entity, const HDR &like, int32_t version);
    void dropOwnHeader(int32_t entity, HDR *h);
    void hideFromNewerVersions(int32_t entity, const HDR &made);
    void dropBareMarkers(int32_t entity);
    void deleteInWorking(int32_t entity);
    void deleteInCheckpoint(int32_t entity);
    void readRecordName(const HDR &h, char *name);
    void findRecordByName(const char *name, HDR *h, Boolean *found);
    Boolean findNamedRecord(const char *name, HDR *record, const char *where);
    void commitWithHeader();
    Boolean validName(const char *name, const char *where) const;
    void deleteVersion(int32_t version);
    void settleCurrentVersion();

    V787_FILE *container = nullptr;
    SM_FILE_WRITER *writer = nullptr;
    int32_t commitStamp = -1;
    int32_t editCount = 0;
    int32_t openCount = 0;
    int32_t currentVersion = 0;
    char currentName[37] = {};
    STRING_LIST *ckptList = nullptr;
    unsigned char *header = nullptr;
    // The numbers on the free-entity list, one bit each, read from the list
    // when first needed after the header copy was (re)read: a free number's
    // entry holds the next free number where a live one holds its header
    // address, and only the list itself tells the two apart.
    std::vector<uint64_t> freeNumbers;
    Boolean freeNumbersKnown = FALSE;
    // One bit per free-run bucket that holds a run, read from page 1 when
    // first needed after the header copy was (re)read, so that neither the
    // search for a run nor the header's bucket summary scans the page.
    uint64_t bucketBits[64] = {};
    int32_t bucketCount = 0;
    Boolean bucketsKnown = FALSE;
    // The bucket heads themselves, read with the bits: the free-run page
    // changes only through setBucketHead while they are known.
    std::vector<uint32_t> bucketHeads;
    // The root page's block page numbers, read when first needed after the
    // header copy was (re)read; the root page changes only through
    // entryPlace while they are known.
    std::vector<int16_t> blockPages;
};
