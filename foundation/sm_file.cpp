// The checkpointed entity store: construction, opening and closing, the
// store header and the transactions forwarded to the container.
#include "foundation/sm_file.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/page_cache.h"
#include "foundation/sm_file_format.h"
#include "foundation/string_list.h"
#include "foundation/ty_path.h"
#include "foundation/v787_file.h"

using namespace smfmt;

namespace {
const char W_SM_FILE_CTOR[] = "SM_FILE::SM_FILE( TY_PATH * )";
const char W_SM_FILE_CREATE[] = "SM_FILE::create( long )";
const char W_SM_FILE_OPEN[] = "SM_FILE::open( Boolean for_browsing_only )";
const char W_SM_FILE_CLOSE[] = "SM_FILE::close( Boolean for_browsing_only )";
const char W_SM_FILE_REMOVE[] = "SM_FILE::remove( )";
const char W_SM_FILE_DESTROY[] = "SM_FILE::destroy( )";
const char W_VALIDATE[] = "SM_FILE::_validate( )";
const char W_READ_HEADER[] = "SM_FILE::readHeader( )";
const char W_SM_FILE_COMMIT[] = "SM_FILE::commit( )";
const char W_USER[] = "SM_FILE::readUserHeader( long, long, char * )";
constexpr int32_t PATH_LIMIT = 256;
} // namespace

// Switches the container to level type 2 for as long as the view lives. The destructor puts the
// earlier type back on every way out of the scope, so nested views unwind to what their caller had
// set. A null container makes both ends do nothing.
SM_FILE::WRITE_VIEW::WRITE_VIEW(V787_FILE *file) : container(file)
{
    if (container != nullptr) {
        saved = container->viewLevelType();
        container->setLevelType(2);
    }
}

SM_FILE::WRITE_VIEW::~WRITE_VIEW()
{
    if (container != nullptr)
        container->setLevelType(saved);
}

Boolean SM_FILE::acceptsPath(const TY_PATH *path, const char *where)
{
    const char *text = path != nullptr ? path->viewString() : "";
    // A null path counts as an empty text and passes. The limit leaves room for a closing zero:
    // 255 characters are accepted, 256 are refused.
    if (std::strlen(text) < size_t(PATH_LIMIT))
        return TRUE;
    reportPathError(sm::ERR_PATH_TOO_LONG, "The path name ", text, " is too long", where);
    return FALSE;
}

SM_FILE::SM_FILE(const TY_PATH *path)
{
    CALL_GUARD guard;
    // Returning here makes no container; create and open test for that and report an invalid
    // invocation.
    if (!acceptsPath(path, W_SM_FILE_CTOR))
        return;
    container = checkedNew<V787_FILE>(W_SM_FILE_CTOR, path, 0);
    // The header copy and the indexes learnt from the pages belong to the
    // commit they were read at: a reader is told to open again rather than
    // go on in another.
    if (container != nullptr)
        container->setFollowsCommits(FALSE);
}

SM_FILE::~SM_FILE()
{
    CALL_GUARD guard;
    delete ckptList;
    ckptList = nullptr;
    delete[] header;
    header = nullptr;
    delete container;
    container = nullptr;
}

// ---------------------------------------------------------------------------
// Header copy

int32_t SM_FILE::hInt32(size_t off) const { return getInt32(header, off); }

// This is the next entity number to give out, not the number in use: entities on the free list lie
// below it and are counted too.
int32_t SM_FILE::viewEntityCount() const { return header != nullptr ? hInt32(H_NEXT_ENTITY) : 0; }
int32_t SM_FILE::hInt16(size_t off) const { return getInt16(header, off); }
int32_t SM_FILE::hU16(size_t off) const { return getU16(header, off); }
void SM_FILE::hPut32(size_t off, int32_t v) { putInt32(header, off, v); }
// Only the low 16 bits are kept, so 65537 would be stored as 1.
void SM_FILE::hPut16(size_t off, int32_t v) { putU16(header, off, uint16_t(v)); }

int32_t SM_FILE::viewWorkingVersion() const
{
    return header != nullptr ? hInt16(H_WORKING) : 0;
}

void SM_FILE::setHeaderName(const char *name)
{
    // The whole field is cleared first so that a short name leaves no tail of a longer one behind
    // it.
    std::memset(header + H_NAME, 0, NAME_SIZE);
    putName(header, H_NAME, NAME_SIZE, name);
}

// The header copy into the container's current level.
void SM_FILE::pushHeader()
{
    CALL_GUARD guard;
    // Changes to the header copy stay in memory until this runs. The undo and redo calls therefore
    // push before they move, or the level they leave would keep an older header.
    container->writeApplHeader(0, HEADER_SIZE, (const char *)header, FALSE);
}

// The header copy from the container's current level, after the level
// moved; the copy stays as it was when the level's header is not valid.
void SM_FILE::pullHeader()
{
    CALL_GUARD guard;
    unsigned char saved[HEADER_SIZE];
    // The read overwrites the copy before _validate can judge it, so the old bytes are kept for
    // the failure case. The indexes and the checkpoint list are dropped either way.
    std::memcpy(saved, header, HEADER_SIZE);
    // The level may hold other checkpoint records and another free list.
    forgetIndexes();
    delete ckptList;
    ckptList = nullptr;
    container->readApplHeader(0, HEADER_SIZE, (char *)header);
    if (!errorPending())
        _validate();
    if (errorPending())
        std::memcpy(header, saved, HEADER_SIZE);
}

void SM_FILE::pathText(char *out, int32_t size) const
{
    const TY_PATH *p = viewPath();
    std::snprintf(out, size_t(size), "%s", p != nullptr ? p->viewString() : "");
}

// "The file <path> is ..." on the console, without the path when the store
// has none.
void SM_FILE::warnAboutFile(const char *where, const char *state) const
{
    char path[ERROR_MESSAGE_SIZE];
    pathText(path, sizeof path);
    std::string text = path[0] != '\0' ? std::string("The file ") + path + " " + state
                                        : std::string("The file ") + state;
    printWarning(where, text.c_str());
}

void SM_FILE::damaged(const char *what, const char *where) const
{
    char path[ERROR_MESSAGE_SIZE];
    pathText(path, sizeof path);
    reportPathError(sm::ERR_DAMAGED, "The sm file ", path, (std::string(" is damaged: ") + what).c_str(), where);
}

void SM_FILE::noEntity(int32_t entity, const char *where) const
{
    char path[ERROR_MESSAGE_SIZE];
    pathText(path, sizeof path);
    char text[ERROR_MESSAGE_SIZE + 64];
    // The fixed words and the longest number take 53 characters, so the 64 extra bytes keep even a
    // full path from being cut.
    std::snprintf(text, sizeof text, "The entity %d does not exist in the sm file %s", int(entity), path);
    reportError(sm::ERR_NO_ENTITY, text, where);
}

// The header copy doubles as the sign of an open store: readHeader drops it when it fails and
// closeState when the store closes. On FALSE the error is already reported, so a caller just
// returns.
Boolean SM_FILE::requireOpen(const char *where) const
{
    if (header != nullptr && container != nullptr)
        return TRUE;
    char path[ERROR_MESSAGE_SIZE];
    pathText(path, sizeof path);
    char text[ERROR_MESSAGE_SIZE + 32];
    std::snprintf(text, sizeof text, "The sm file %s is not open", path);
    reportError(sm::ERR_NOT_SM_FILE, text, where);
    return FALSE;
}

// ---------------------------------------------------------------------------
// Lifecycle

const TY_PATH *SM_FILE::viewPath() const
{
    return container != nullptr ? container->viewPath() : nullptr;
}

void SM_FILE::create(int32_t userLength)
{
    CALL_GUARD guard;
    create(userLength, 0, nullptr);
}

// The file takes its name only once its first commit holds both headers:
// a cut before leaves the name as it was, never a file refused for good.
void SM_FILE::create(int32_t userLength, int32_t userHeaderLength, const char *userHeader)
{
    CALL_GUARD guard;
    if (container == nullptr) {
        reportInvalidInvocation(W_SM_FILE_CREATE);
        return;
    }
    if (userLength < 0 || userLength + HEADER_SIZE > v787::MAX_APPL_HEADER) {
        reportError(sm::ERR_BAD_SHAPE, "The user area is too large", W_SM_FILE_CREATE);
        return;
    }
    if (userHeaderLength < 0 || userHeaderLength > userLength || (userHeaderLength > 0 && userHeader == nullptr)) {
        reportInvalidInvocation(W_SM_FILE_CREATE);
        return;
    }
    container->keepCreationAside(TRUE);
    container->create(userLength + HEADER_SIZE, PAGE_SIZE, 0, 0, nullptr);
    // Put back before the error test, so a failed creation does not leave the setting on for the
    // next one.
    container->keepCreationAside(FALSE);
    if (errorPending())
        return;
    forgetIndexes();
    delete[] header;
    header = new (std::nothrow) unsigned char[HEADER_SIZE]();
    if (header == nullptr) {
        reportOutOfMemory(W_SM_FILE_CREATE);
        NESTED_LEVEL cleanup;
        container->remove();
        return;
    }
    putName(header, 0, 8, "SMFILE");
    hPut32(H_VERSION, 1);
    hPut16(H_WORKING, 1);
    header[H_UNCHANGED] = 0;
    setHeaderName(OPEN_VERSION);
    currentVersion = 1;
    std::snprintf(currentName, sizeof currentName, "%s", OPEN_VERSION);
    commitStamp = container->viewCommitStamp();
    int32_t page = 0;
    // The pages are taken before the first entity, and their numbers are not needed here.
    // _validate refuses a header that counts entities while the file has no pages beyond ROOT_PAGE
    // + 1.
    for (int32_t i = 0; i < 3 && !errorPending(); ++i)
        newPage(&page);
    int32_t entity = -1;
    if (!errorPending())
        createEntity(0, RECORD_SIZE, 1, -1, -1, &entity);
    if (!errorPending())
        pushHeader();
    if (!errorPending() && userHeaderLength > 0)
        container->writeApplHeader(HEADER_SIZE, userHeaderLength, userHeader, FALSE);
    if (!errorPending())
        container->commit();
    if (!errorPending())
        pushHeader();
    if (!errorPending())
        container->publishCreation();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // Only a store at the start of its file may take the file away with it. At another offset
        // something else comes before it, so the changes are rolled back and the container is just
        // closed.
        if (container->viewFileOffset() == 0) {
            container->remove();
        } else {
            container->rollback();
            container->close();
        }
        delete[] header;
        header = nullptr;
        commitStamp = -1;
        return;
    }
    // Read again because the first reading was taken before the commit.
    commitStamp = container->viewCommitStamp();
    // The creator counts as one opener and one editor, so a single close( FALSE ) balances the
    // creation.
    openCount = 1;
    editCount = 1;
}

// First open: the container, the header, the working version.
void SM_FILE::openFirst(Boolean forBrowsing)
{
    CALL_GUARD guard;
    if (forBrowsing)
        container->openForBrowsing();
    else
        container->acquire();
    if (errorPending())
        return;
    readHeader();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The counts have not been raised yet, so the container must not stay open behind them;
        // the next open starts again from here.
        container->close();
        return;
    }
    currentVersion = viewWorkingVersion();
    std::snprintf(currentName, sizeof currentName, "%s", OPEN_VERSION);
    commitStamp = container->viewCommitStamp();
}

// openCount counts all openers and editCount the editors among them. Opening to browse and then to
// edit gives 1/0 and then 2/1, with the container acquired at the second call. A later close(
// FALSE ) goes back to 1/0 and releases it, and close( TRUE ) then closes the file.
void SM_FILE::open(Boolean for_browsing_only)
{
    CALL_GUARD guard;
    if (container == nullptr) {
        reportInvalidInvocation(W_SM_FILE_OPEN);
        return;
    }
    if (openCount <= 0 || header == nullptr) {
        openFirst(for_browsing_only);
        if (errorPending())
            return;
        openCount = 0;
        editCount = 0;
    } else if (!for_browsing_only && editCount <= 0) {
        container->acquire();
        if (errorPending())
            return;
    }
    ++openCount;
    if (!for_browsing_only)
        ++editCount;
}

void SM_FILE::acquire()
{
    CALL_GUARD guard;
    open(FALSE);
}

// Gives up editing without closing: after a lone acquire the counts go from 1/1 to 1/0, and a
// close is still due. Only the last editor releases the container.
void SM_FILE::release()
{
    CALL_GUARD guard;
    if (editCount <= 0)
        return;
    --editCount;
    if (editCount == 0 && container != nullptr) {
        container->release();
        if (!errorPending() && header != nullptr)
            pullHeader();
        // Taken from the copy just pulled; when the pull failed, that is the earlier copy, which
        // pullHeader restored.
        currentVersion = viewWorkingVersion();
        std::snprintf(currentName, sizeof currentName, "%s", OPEN_VERSION);
    }
}

// Returns every field to the closed state but keeps the container object, so the store can be
// opened again. The null header and the zero openCount send the next open through openFirst.
void SM_FILE::closeState()
{
    delete ckptList;
    ckptList = nullptr;
    delete[] header;
    header = nullptr;
    forgetIndexes();
    commitStamp = -1;
    openCount = 0;
    editCount = 0;
    currentVersion = 0;
    currentName[0] = '\0';
}

void SM_FILE::close(Boolean for_browsing_only)
{
    CALL_GUARD guard;
    if (openCount <= 0 || container == nullptr) {
        warnAboutFile(W_SM_FILE_CLOSE, "is not open");
        return;
    }
    --openCount;
    Boolean editorLeft = FALSE;
    if (!for_browsing_only && editCount > 0) {
        --editCount;
        editorLeft = editCount == 0 ? TRUE : FALSE;
    }
    // The last close ends the session whatever its kind: closeState also clears an editCount that
    // browsing closes left above zero.
    if (openCount == 0) {
        container->close();
        closeState();
        return;
    }
    // Others still have the store open. The container gives up the edit hold, and the header copy
    // is read again for those who stay.
    if (editorLeft) {
        container->release();
        if (!errorPending())
            pullHeader();
    }
}

void SM_FILE::remove()
{
    CALL_GUARD guard;
    if (container == nullptr)
        return;
    if (openCount > 0)
        warnAboutFile(W_SM_FILE_REMOVE, "is open");
    container->remove();
    closeState();
}

// The counterpart of remove, which warns when the store is open: this one expects it open and
// warns when it is not. Both go ahead after the warning and reset the state.
void SM_FILE::destroy()
{
    CALL_GUARD guard;
    if (container == nullptr)
        return;
    if (openCount <= 0)
        warnAboutFile(W_SM_FILE_DESTROY, "is not open");
    container->destroy();
    closeState();
}

void SM_FILE::renameTo(const TY_PATH *path)
{
    CALL_GUARD guard;
    if (container != nullptr)
        container->renameTo(path);
}

void SM_FILE::changeTo(const TY_PATH *path, Boolean deleteOld)
{
    CALL_GUARD guard;
    if (container != nullptr)
        container->changeTo(path, deleteOld);
}

void SM_FILE::verifyFile(Boolean *found)
{
    CALL_GUARD guard;
    *found = FALSE;
    if (container != nullptr)
        container->verifyFile(found);
}

Boolean SM_FILE::isStoreFile(const TY_PATH *path)
{
    CALL_GUARD guard;
    // The cheap test for a paged container comes first. The magic is then looked for where the
    // container's application header starts; version and page size are not checked, so open can
    // still refuse a file accepted here.
    if (!V787_FILE::isPagedFile(path))
        return FALSE;
    char bytes[v787::SUBFILE_HEADER + 6];
    {
        // A file that cannot be read that far is simply no store. The error is cleared so that the
        // caller sees only the answer FALSE.
        NESTED_LEVEL quiet;
        V787_FILE::readFileBytes(0, sizeof bytes, bytes, path);
        if (errorPending()) {
            clearError();
            return FALSE;
        }
    }
    return std::memcmp(bytes + v787::SUBFILE_HEADER, "SMFILE", 6) == 0 ? TRUE : FALSE;
}

void SM_FILE::readFileBytes(int32_t offset, int32_t count, char *buffer, const TY_PATH *path)
{
    CALL_GUARD guard;
    V787_FILE::readFileBytes(offset, count, buffer, path);
}

void SM_FILE::setLevelType(int32_t type)
{
    if (container != nullptr)
        container->setLevelType(type);
}

int32_t SM_FILE::viewLevelType() const
{
    return container != nullptr ? container->viewLevelType() : 0;
}

// ---------------------------------------------------------------------------
// Header and user area

void SM_FILE::readHeader()
{
    CALL_GUARD guard;
    if (header == nullptr) {
        header = new (std::nothrow) unsigned char[HEADER_SIZE]();
        if (header == nullptr) {
            reportOutOfMemory(W_READ_HEADER);
            return;
        }
    }
    // There is no return after this report: the steps below skip themselves while an error is
    // pending, and all failures meet at the end, where the header copy is dropped.
    if (container->viewApplHeaderLength() < HEADER_SIZE) {
        char path[ERROR_MESSAGE_SIZE];
        pathText(path, sizeof path);
        char text[ERROR_MESSAGE_SIZE + 32];
        std::snprintf(text, sizeof text, "The file %s is not a valid sm file", path);
        reportError(sm::ERR_NOT_SM_FILE, text, W_READ_HEADER);
    }
    forgetIndexes();
    if (!errorPending())
        container->readApplHeader(0, HEADER_SIZE, (char *)header);
    if (!errorPending())
        _validate();
    if (errorPending()) {
        delete[] header;
        header = nullptr;
    }
}

// Checks the header copy and the container under it.  The magic and the
// version come first, with their own codes; then every field that later
// addresses pages or entities must lie inside the file.
void SM_FILE::_validate()
{
    CALL_GUARD guard;
    char path[ERROR_MESSAGE_SIZE];
    pathText(path, sizeof path);
    char text[ERROR_MESSAGE_SIZE + 64];
    if (std::memcmp(header, "SMFILE", 6) != 0 || container->viewPageSize() != PAGE_SIZE) {
        std::snprintf(text, sizeof text, "The file %s is not a valid sm file", path);
        reportError(sm::ERR_NOT_SM_FILE, text, W_VALIDATE);
        return;
    }
    int32_t version = hInt32(H_VERSION);
    if (version != 1 && version != 2) {
        std::snprintf(text, sizeof text, "The sm file version %d is not valid", int(version));
        reportError(sm::ERR_BAD_VERSION, text, W_VALIDATE);
        return;
    }
    int32_t pages = pageCount();
    auto pageField = [&](size_t off) {
        int32_t p = hInt16(off);
        // 0 stands for no page. With pages = ROOT_PAGE + 3, only ROOT_PAGE + 1 and ROOT_PAGE + 2
        // pass besides it.
        return p == 0 || (p > ROOT_PAGE && p < pages);
    };
    // Without a zero byte inside the field, reading the name as text would run on into the bytes
    // behind it.
    Boolean named = memchr(header + H_NAME, 0, NAME_SIZE) != nullptr ? TRUE : FALSE;
    int32_t next = hInt32(H_NEXT_ENTITY);
    int32_t freeHead = hInt32(H_FREE_ENTITY);
    // A free head of 0 means an empty free list. With next = 5, heads 0 to 4 pass and 5 is
    // refused; with next = 0 only 0 passes. The fill count may equal SLOTS_PER_PAGE, a full page,
    // while a slot number must stay below it.
    if (hInt16(H_WORKING) < 1 || !named || next < 0 || next > ENTITY_LIMIT || freeHead < 0 ||
        (freeHead != 0 && freeHead >= next) || (next > 0 && pages <= ROOT_PAGE + 1) ||
        !pageField(H_FREE_SLOT_PAGE) || !pageField(H_FILL_PAGE) || !pageField(H_NEWEST_HDR_PAGE) ||
        hU16(H_FREE_SLOT_SLOT) >= SLOTS_PER_PAGE || hInt16(H_FILL_COUNT) < 0 ||
        hInt16(H_FILL_COUNT) > SLOTS_PER_PAGE || hU16(H_LOW_BUCKET) >= BUCKETS ||
        hU16(H_HIGH_BUCKET) >= BUCKETS) {
        damaged("its header is invalid", W_VALIDATE);
        return;
    }
}

Boolean SM_FILE::checkUserRange(int32_t offset, int32_t length, const char *where) const
{
    // Added in 64 bits so that large arguments cannot wrap past the test. In a user area of 100
    // bytes, offset 90 with length 10 passes and length 11 is refused.
    if (offset >= 0 && length >= 0 &&
        int64_t(offset) + length + HEADER_SIZE <= container->viewApplHeaderLength())
        return TRUE;
    reportError(sm::ERR_BAD_SHAPE, "The user area is shorter", where);
    return FALSE;
}

void SM_FILE::readUserHeader(int32_t offset, int32_t length, char *buffer)
{
    CALL_GUARD guard;
    // The order matters: checkUserRange uses the container, which only requireOpen has tested.
    // User offset 0 lies right behind the store's own header.
    if (requireOpen(W_USER) && checkUserRange(offset, length, W_USER))
        container->readApplHeader(HEADER_SIZE + offset, length, buffer);
}

void SM_FILE::writeUserHeader(int32_t offset, int32_t length, const char *buffer)
{
    CALL_GUARD guard;
    const char *where = "SM_FILE::writeUserHeader( long, long, char * )";
    if (requireOpen(where) && checkUserRange(offset, length, where))
        container->writeApplHeader(HEADER_SIZE + offset, length, buffer, FALSE);
}

void SM_FILE::isModified(Boolean *modified)
{
    CALL_GUARD guard;
    *modified = FALSE;
    if (!requireOpen("SM_FILE::isModified( Boolean * )"))
        return;
    container->isModified(modified);
    // The container knows only what was written to it, so the writer is asked for changes it still
    // holds. When the container already says yes, the question is not needed.
    if (!errorPending() && !*modified && writer != nullptr)
        *modified = writer->holdsUnwrittenChanges();
}

// ---------------------------------------------------------------------------
// Transactions

void SM_FILE::commit()
{
    CALL_GUARD guard;
    if (!requireOpen(W_SM_FILE_COMMIT))
        return;
    unsigned char kept[HEADER_SIZE];
    std::memcpy(kept, header, HEADER_SIZE);
    // Pushed before the question below, so that a change made only in the header copy counts as a
    // modification.
    pushHeader();
    Boolean modified = FALSE;
    if (!errorPending())
        container->isModified(&modified);
    if (errorPending())
        return;
    if (!modified) {
        // The state shown is the committed one, but steps undone to reach
        // it could still be redone: a commit ends them, as it ends every
        // step, and the container's rollback drops exactly those.
        container->rollback();
        return;
    }
    // These fields change only once a commit is certain to follow; set earlier, they could make an
    // untouched store look modified.
    header[H_UNCHANGED] = 0;
    setHeaderName(OPEN_VERSION);
    // The name follows only when the working version is the one selected; another selected version
    // keeps its own name.
    if (currentVersion == viewWorkingVersion())
        std::snprintf(currentName, sizeof currentName, "%s", OPEN_VERSION);
    pushHeader();
    if (!errorPending())
        container->commit();
    if (errorPending()) {
        // The failed commit did not store the new fields, so the copy returns to its state at
        // entry and the indexes are learnt again.
        std::memcpy(header, kept, HEADER_SIZE);
        forgetIndexes();
        return;
    }
    commitStamp = container->viewCommitStamp();
}

void SM_FILE::softCommit()
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::softCommit( )"))
        return;
    pushHeader();
    if (!errorPending())
        container->softCommit();
}

void SM_FILE::softRollback()
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::softRollback( )"))
        return;
    // The header copy goes down first, as for every level move: a move
    // that finds nothing to do re-reads the level it is on.
    pushHeader();
    if (!errorPending())
        container->softRollback();
    if (!errorPending())
        pullHeader();
    if (!errorPending())
        settleCurrentVersion();
}

void SM_FILE::rollback()
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::rollback( )"))
        return;
    // No push comes first, unlike in the undo and redo calls: the header copy holds changes that
    // are being thrown away. The version, its name and the commit stamp are then all taken from
    // the state returned to.
    container->rollback();
    if (errorPending())
        return;
    pullHeader();
    if (errorPending())
        return;
    currentVersion = viewWorkingVersion();
    char name[NAME_SIZE + 1];
    getName(header, H_NAME, NAME_SIZE, name);
    std::snprintf(currentName, sizeof currentName, "%s", name);
    commitStamp = container->viewCommitStamp();
}

// Pushes the header copy, moves the container, pulls the header of the level reached and then
// settles which version is current. Each step runs only if the one before succeeded. The flag is
// cleared first, so it reads FALSE when the store is not open.
void SM_FILE::undo(Boolean *moved)
{
    CALL_GUARD guard;
    if (moved != nullptr)
        *moved = FALSE;
    if (!requireOpen("SM_FILE::undo( Boolean * )"))
        return;
    pushHeader();
    if (!errorPending())
        container->undo(moved);
    if (!errorPending())
        pullHeader();
    if (!errorPending())
        settleCurrentVersion();
}

void SM_FILE::redo(Boolean *moved)
{
    CALL_GUARD guard;
    if (moved != nullptr)
        *moved = FALSE;
    if (!requireOpen("SM_FILE::redo( Boolean * )"))
        return;
    pushHeader();
    if (!errorPending())
        container->redo(moved);
    if (!errorPending())
        pullHeader();
    if (!errorPending())
        settleCurrentVersion();
}

// Takes the same four steps as undo, but the container goes through all its levels in one call, so
// only the header of the last one reached is read.
void SM_FILE::undoAll()
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::undoAll( )"))
        return;
    pushHeader();
    if (!errorPending())
        container->undoAll();
    if (!errorPending())
        pullHeader();
    if (!errorPending())
        settleCurrentVersion();
}

void SM_FILE::redoAll()
{
    CALL_GUARD guard;
    if (!requireOpen("SM_FILE::redoAll( )"))
        return;
    pushHeader();
    if (!errorPending())
        container->redoAll();
    if (!errorPending())
        pullHeader();
    if (!errorPending())
        settleCurrentVersion();
}

void SM_FILE::merge()
{
    CALL_GUARD guard;
    if (requireOpen("SM_FILE::merge( )"))
        container->merge();
}

void SM_FILE::mark()
{
    CALL_GUARD guard;
    if (requireOpen("SM_FILE::mark( )"))
        container->mark();
}

// The container's cache: its current level c and number of levels n.
Boolean SM_FILE::cacheLevels(int32_t *current, int32_t *levels) const
{
    PAGE_CACHE *cache = container != nullptr ? container->viewPageCache() : nullptr;
    // On FALSE both outputs stay untouched. The callers test this result before they look at the
    // levels, so their zeros are never taken for a level.
    if (cache == nullptr)
        return FALSE;
    *current = cache->viewCurrentLevel();
    *levels = cache->viewLevelCount();
    return TRUE;
}

// Against the newest level in use, not the levels the cache could hold:
// once every held step is undone the Undo command must redo.
Boolean SM_FILE::canUndo() const
{
    PAGE_CACHE *cache = container != nullptr ? container->viewPageCache() : nullptr;
    return cache != nullptr && cache->canUndo() ? TRUE : FALSE;
}

Boolean SM_FILE::canRedo() const
{
    int32_t c = 0, n = 0;
    // Level 3 is the newest state, so only a current level above it has something to redo.
    return cacheLevels(&c, &n) && c > 3 ? TRUE : FALSE;
}

Boolean SM_FILE::hasUndoneLevels() const
{
    int32_t c = 0, n = 0;
    // Wider than canRedo by one level: at c = 3 this is TRUE while canRedo is FALSE, and at c = 4
    // both are TRUE.
    return cacheLevels(&c, &n) && c >= 3 ? TRUE : FALSE;
}

// Level 1 is the frozen state, 2 the marked one and 3 the newest; each
// step held for undo adds one above them.  Two levels are open with one
// step held (top level 4); more than two with more steps.
Boolean SM_FILE::hasSeveralLevels() const
{
    PAGE_CACHE *cache = container != nullptr ? container->viewPageCache() : nullptr;
    return cache != nullptr && cache->viewTopLevel() > 4 ? TRUE : FALSE;
}

Boolean SM_FILE::isAtBaseLevel() const
{
    int32_t c = 0, n = 0;
    // TRUE at the frozen level, provided the cache has a level above it: c = 1 with n = 3 passes,
    // c = 1 with n = 1 does not.
    return cacheLevels(&c, &n) && c <= 1 && c < n ? TRUE : FALSE;
}
