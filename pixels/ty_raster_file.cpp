/*
 * Keeps a pixel store's tiles as pages of a container file, and its geometry in a fixed-size
 * application header that is also held in memory while the store is open. Opening or creating
 * fills that copy, and a header read from a file is accepted only once it agrees with the
 * container's pages and length. Two counts govern access: openCount for holds of either kind,
 * editCount for the editing ones; many page and level calls check them before they go on to the
 * container. Failures are left as a pending error, which callers test before they rely on a
 * result. Sub-files 1 and 2 hold their tiles packed, and there the store tells the container where
 * each tile lies.
 */
#include "pixels/ty_raster_file.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/raster_record.h"
#include "pixels/scratch_manager.h"

namespace {

const char MSG_NOT_OPEN[] = "The File is not open";
const char MSG_OPEN[] = "The File is open";
const char MSG_NOT_ACQUIRED[] = "The File is not acqauired";
const char MSG_SOFT_ACQUIRED[] = "Thre File is soft acquired";
const char W_TY_RASTER_FILE_CLOSE[] = "TY_RASTER_FILE::close( Boolean )";

// The geometry of a header.
RASTER_RECORD recordOf(const unsigned char *header)
{
    RASTER_RECORD record;
    // The record starts at NATIVE_RASTER_RECORD_BASE; the setters below patch single fields at
    // fixed offsets from the same base, so the two must stay in step.
    record.read(header, NATIVE_RASTER_RECORD_BASE);
    return record;
}

const char MSG_BOX_OUTSIDE[] = "The raster file's effective box lies outside its image";

// The valid pixels lie in the image (0, 0, width - 1, height - 1): a box
// that holds pixels lies inside it, an empty one keeps its edges within one
// pixel of it, so that no width or offset taken from the box can run past
// the pages or wrap.  Worked in 64 bits: edges near the int32 limits must
// not wrap in the check itself.
bool boxFitsImage(const BBOX &box, int64_t width, int64_t height)
{
    int64_t top = box.top, left = box.left, right = box.right, bottom = box.bottom;
    // Edges are inclusive. In an image 100 pixels wide, a box with pixels may have its right edge
    // at 99 but not at 100, while an empty box may have an edge at -1 or at 100.
    if (!box.isEmpty())
        return left >= 0 && top >= 0 && right < width && bottom < height;
    return left >= -1 && top >= -1 && right >= -1 && bottom >= -1 && left <= width && right <= width &&
           top <= height && bottom <= height;
}

bool boxFitsRecord(const BBOX &box, const RASTER_RECORD &record)
{
    // The record holds its width in bytes, so it is divided back into pixels: 4000 bytes at 4
    // bytes per pixel give 1000. A size of zero or less is refused before the division is reached.
    int32_t bpp = record.bytesPerPixel();
    return bpp > 0 && boxFitsImage(box, int64_t(record.rowBytes) / bpp, record.height);
}

} // namespace

// Makes the container object but opens nothing; the file is reached by a later open, acquire or
// create. If the allocation fails, container is null and the error is pending, so the caller must
// test for it before using the store.
TY_RASTER_FILE::TY_RASTER_FILE(RASTER_FILE_PATH *path) : PIX_STORE(newPersArgs(0, 4, 4))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    container = new (std::nothrow) V787_FILE(path, 0);
    if (container == nullptr)
        reportOutOfMemory("TY_RASTER_FILE::TY_RASTER_FILE( RASTER_FILE_PATH * )");
    else
        keepOneCommit();
}

// Builds the store on a container made from another one. The new container object belongs to this
// store, and the destructor deletes it.
TY_RASTER_FILE::TY_RASTER_FILE(V787_FILE *other) : PIX_STORE(newPersArgs(0, 4, 4))
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    container = new (std::nothrow) V787_FILE(other, 0);
    if (container == nullptr)
        reportOutOfMemory("TY_RASTER_FILE::TY_RASTER_FILE( V787_FILE * )");
    else
        keepOneCommit();
}

// A picture is read tile by tile, each tile let go before the next: a
// reader must see every tile of one commit, so it is told to open again
// rather than follow another.
void TY_RASTER_FILE::keepOneCommit() { container->setFollowsCommits(FALSE); }

TY_RASTER_FILE::~TY_RASTER_FILE()
{
    CALL_GUARD guard;
    // A temporary store deleted by its user must not stay on the scratch
    // manager's list, or the manager would delete it again.
    if (SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession())
        manager->removeTmpStore(this);
    delete container;
    container = nullptr;
    freeHeader();
}

// A null header is how the other methods recognise that there is no valid geometry. Calling this
// twice does no harm, since deleting null does nothing.
void TY_RASTER_FILE::freeHeader()
{
    delete[] header;
    header = nullptr;
}

// ---------------------------------------------------------------------------
// Guards

Boolean TY_RASTER_FILE::requireOpen(const char *where)
{
    // The count alone is not enough: when switchTo fails to read the new header, openCount stays
    // above zero while the header is gone, and the store must then refuse as not open.
    if (openCount != 0 && header != nullptr)
        return TRUE;
    reportError(ERR_RASTER_NOT_OPEN, MSG_NOT_OPEN, where);
    return FALSE;
}

// Editing calls pass through here. It looks at editCount alone, so a soft-acquired store, which
// counts one editor, passes too.
Boolean TY_RASTER_FILE::requireEditor(const char *where)
{
    if (editCount != 0)
        return TRUE;
    reportError(ERR_RASTER_NOT_ACQUIRED, MSG_NOT_ACQUIRED, where);
    return FALSE;
}

Boolean TY_RASTER_FILE::requireLevels(const char *where)
{
    // Tested before the editor check, because a soft-acquired store has an editCount of 1 and
    // would pass it. Undo, redo and merge are refused in that state.
    if (softAcquired) {
        reportError(ERR_RASTER_SOFT_ACQUIRED, MSG_SOFT_ACQUIRED, where);
        return FALSE;
    }
    return requireEditor(where);
}

// ---------------------------------------------------------------------------
// The header

void TY_RASTER_FILE::_validate(const unsigned char *candidate)
{
    CALL_GUARD guard;
    static const char where[] = "TY_RASTER_FILE::_validate( )";
    // Zero means the header is accepted. Two codes get a message of their own; any other non-zero
    // code is reported as damage together with the page checks below.
    int32_t code = checkNativeRasterHeader(candidate);
    if (code == ERR_RASTER_NOT_RASTER) {
        reportError(code, "This is not a Raster File", where);
        return;
    }
    if (code == ERR_RASTER_VERSION) {
        reportError(code, "Improper raster file version", where);
        return;
    }
    RASTER_RECORD record = recordOf(candidate);
    // The container's pages must be the store's tiles, or a tile would be
    // read from a page that is not there or that holds something else.
    if (code != 0 || container->viewPageCount() != record.pageCount() ||
        container->viewPageSize() != record.pageSize()) {
        reportError(ERR_RASTER_DAMAGED, "The raster file's geometry does not match its pages", where);
        return;
    }
    if (!boxFitsRecord(record.effectiveBBox, record)) {
        reportError(ERR_RASTER_DAMAGED, MSG_BOX_OUTSIDE, where);
        return;
    }
    // Asking for the length can fail by itself; stopping here keeps that error from being followed
    // by a misleading one about a short file.
    int32_t length = container->viewLength();
    if (errorPending())
        return;
    // The two raw sub-files of a picture file hold each pixel without its
    // first byte, packed, instead of whole pages.
    const int32_t id = container->viewFileId();
    const int64_t bpp = record.bytesPerPixel();
    // With the opacity flag set, the first byte of each pixel is stored as well. For 1000 by 500
    // pixels of 4 bytes, a packed sub-file needs 1000 * 500 * 3 = 1500000 bytes without the flag
    // and 2000000 with it.
    const int64_t stored = candidate[NATIVE_RASTER_OPACITY_FLAG] != 0 ? bpp : bpp - 1;
    // The product is worked in 64 bits because a height and width that each fit an int32 can
    // multiply past it. Packed data is counted in image pixels, whole pages in full tiles.
    const int64_t dataBytes = id == 1 || id == 2
                                  ? int64_t(record.rowBytes / (bpp > 0 ? bpp : 1)) * record.height * stored
                                  : int64_t(record.pageCount()) * record.pageSize();
    // Only a shorter file is refused; extra bytes after the data are accepted. The container's own
    // header block comes before the data and is added to the need.
    if (int64_t(length) < int64_t(v787::HEADER_BLOCK) + dataBytes)
        reportError(ERR_RASTER_DAMAGED, "The raster file is shorter than its pages", where);
}

void TY_RASTER_FILE::readHeader()
{
    CALL_GUARD guard;
    static const char where[] = "TY_RASTER_FILE::readHeader( )";
    // A buffer left from an earlier read is used again. Every failure below frees it, so after
    // this method a non-null header has passed _validate.
    if (header == nullptr) {
        header = new (std::nothrow) unsigned char[NATIVE_RASTER_HEADER_BYTES];
        if (header == nullptr) {
            reportOutOfMemory(where);
            return;
        }
    }
    // Checked before the read, which asks for exactly this many bytes. A container with an
    // application header of another length holds something other than a raster store.
    if (container->viewApplHeaderLength() != NATIVE_RASTER_HEADER_BYTES) {
        reportError(ERR_RASTER_NOT_RASTER, "This is not a Raster File", "TY_RASTER_FILE::_validate( )");
        freeHeader();
        return;
    }
    container->readApplHeader(0, NATIVE_RASTER_HEADER_BYTES, reinterpret_cast<char *>(header));
    if (!errorPending())
        _validate(header);
    // The geometry is handed to the base only after validation, so a refused header never changes
    // the store's sizes.
    if (!errorPending()) {
        // Copied out of the header so that packsOpacity gives the same answer once the header has
        // been freed.
        opacityPlanned = header[NATIVE_RASTER_OPACITY_FLAG] != 0 ? TRUE : FALSE;
        RASTER_RECORD record = recordOf(header);
        setGeometry(uint32_t(record.rowBytes), uint32_t(record.height), &record.effectiveBBox, record.pixType,
                    uint32_t(record.tileRowBytes), uint32_t(record.tileHeight), record.scaleFactor);
    }
    if (errorPending())
        freeHeader();
}

void TY_RASTER_FILE::storeHeader(Boolean writeThrough)
{
    // The whole header is written even when one field has changed, so the copy in memory must be
    // complete before this is called.
    container->writeApplHeader(0, NATIVE_RASTER_HEADER_BYTES, reinterpret_cast<const char *>(header), writeThrough);
}

void TY_RASTER_FILE::verifyIdentity(char *buffer, Boolean *isPixStore)
{
    CALL_GUARD guard;
    char *appl = nullptr;
    Boolean ok = FALSE;
    // Looks at the container without opening the store: the counts and the header in memory stay
    // as they are. An error, a refusal by the container or a missing header all answer FALSE.
    container->verifyIdentity(NATIVE_RASTER_HEADER_BYTES, &appl, buffer, &ok);
    *isPixStore = FALSE;
    if (errorPending() || !ok || appl == nullptr)
        return;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(appl);
    *isPixStore = std::memcmp(bytes, NATIVE_RASTER_MAGIC, sizeof NATIVE_RASTER_MAGIC) == 0 &&
                          getInt32(bytes, 16) == NATIVE_RASTER_VERSION
                      ? TRUE
                      : FALSE;
}

void TY_RASTER_FILE::viewResolution(float *resolution)
{
    CALL_GUARD guard;
    // When the store is not open, *resolution keeps the caller's value, so the pending error is
    // the only sign of failure.
    if (!requireOpen("TY_RASTER_FILE::viewResolution( float * )"))
        return;
    *resolution = getFloat(header, NATIVE_RASTER_RECORD_BASE + 28);
}

void TY_RASTER_FILE::setResolution(float newResolution)
{
    CALL_GUARD guard;
    if (!requireOpen("TY_RASTER_FILE::setResolution( float )"))
        return;
    // The record keeps the resolution twice, at 28 and 32 bytes from its base, and both copies are
    // set together. Without an editor the change lives only in memory and is lost when the header
    // is read again or freed.
    putFloat(header, NATIVE_RASTER_RECORD_BASE + 28, newResolution);
    putFloat(header, NATIVE_RASTER_RECORD_BASE + 32, newResolution);
    // The value is part of the file: an editor writes it through at once,
    // so that it survives closing and reopening.
    if (editCount > 0)
        storeHeader(TRUE);
}

int32_t TY_RASTER_FILE::scaleFactor()
{
    CALL_GUARD guard;
    // A store that is not open answers 1, so a caller that divides by the factor does not divide
    // by zero, though the error is pending.
    if (!requireOpen("TY_RASTER_FILE::scaleFactor( )"))
        return 1;
    return getInt32(header, NATIVE_RASTER_RECORD_BASE + 52);
}

Boolean TY_RASTER_FILE::viewStoreFlag()
{
    // No open store is required and no error is raised: without a header the flag simply reads as
    // FALSE.
    return header != nullptr && header[NATIVE_RASTER_STORE_FLAG] != 0 ? TRUE : FALSE;
}

void TY_RASTER_FILE::setStoreFlag()
{
    CALL_GUARD guard;
    // Without a header there is nowhere to keep the flag, and the call does nothing. With a header
    // but no editor, only the copy in memory changes.
    if (header == nullptr)
        return;
    header[NATIVE_RASTER_STORE_FLAG] = 1;
    if (editCount > 0)
        storeHeader(FALSE);
}

void TY_RASTER_FILE::clearStoreFlag()
{
    CALL_GUARD guard;
    if (header == nullptr)
        return;
    header[NATIVE_RASTER_STORE_FLAG] = 0;
    if (editCount > 0)
        storeHeader(FALSE);
}

void TY_RASTER_FILE::__updateEffectiveBBox(const BBOX &box)
{
    CALL_GUARD guard;
    static const char where[] = "TY_RASTER_FILE::__updateEffectiveBBox( const BBOX& )";
    if (!requireOpen(where))
        return;
    // A box the file would refuse on opening never reaches it.
    if (!boxFitsRecord(box, recordOf(header))) {
        reportError(ERR_RASTER_DAMAGED, MSG_BOX_OUTSIDE, where);
        return;
    }
    // The four edges go in as top, left, right, bottom, 4 bytes apart from offset 36 to 48, the
    // places from which the box is read back. The store's own bbox member is not changed here.
    putInt32(header, NATIVE_RASTER_RECORD_BASE + 36, box.top);
    putInt32(header, NATIVE_RASTER_RECORD_BASE + 40, box.left);
    putInt32(header, NATIVE_RASTER_RECORD_BASE + 44, box.right);
    putInt32(header, NATIVE_RASTER_RECORD_BASE + 48, box.bottom);
    storeHeader(FALSE);
}

// ---------------------------------------------------------------------------
// Creation

void TY_RASTER_FILE::__create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                              uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                              char *backgroundPixel, int32_t scaleIn, Boolean)
{
    CALL_GUARD guard;
    static const char where[] = "TY_RASTER_FILE::__create( u_int, u_int, Otype, u_int, u_int, u_int, BBOX, float, "
                                "char*, int, Boolean )";
    // The old header goes first, so that if creation fails the store counts as not open and does
    // not answer with the former file's geometry.
    freeHeader();
    // A pixel size of 0 is refused before it can be a divisor. A width of 4000 bytes at 4 bytes
    // per pixel is 1000 pixels, so the box may reach right edge 999.
    if (bytesPerPixel == 0 || !boxFitsImage(box, int64_t(widthBytes / bytesPerPixel), int64_t(height))) {
        reportError(ERR_RASTER_DAMAGED, MSG_BOX_OUTSIDE, where);
        return;
    }
    header = new (std::nothrow) unsigned char[NATIVE_RASTER_HEADER_BYTES];
    if (header == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    RASTER_RECORD record;
    record.rowBytes = int32_t(widthBytes);
    record.height = int32_t(height);
    record.tileRowBytes = int32_t(tileWidthBytes);
    record.tileHeight = int32_t(tileHeight);
    record.pixType = type;
    record.resolution = record.resolution2 = resolution;
    record.effectiveBBox = box;
    record.scaleFactor = scaleIn;
    // The tile counts come from the store's own members, not from the arguments, so they must
    // already match the given sizes when this is called. The container's page count is derived
    // from this record.
    record.tilesDown = int32_t(tilesDown);
    record.tilesAcross = int32_t(tilesAcross);
    writeNativeRasterHeader(header, record, TRUE);
    // Set after the header has been written, in its final buffer. From here on packsOpacity
    // answers from the header, so opacityPlanned has to be decided before creation.
    header[NATIVE_RASTER_OPACITY_FLAG] = opacityPlanned ? 1 : 0;

    // A new file takes its name only once its header is in it.
    container->keepCreationAside(TRUE);
    // The container gets one page per tile. Without a background pixel the pixel size is passed as
    // 0 along with the null pointer.
    container->create(NATIVE_RASTER_HEADER_BYTES, record.pageSize(), record.pageCount(),
                      backgroundPixel != nullptr ? int32_t(bytesPerPixel) : 0, backgroundPixel);
    if (!publishCreatedContainer())
        return;
    // The creator holds the store both as reader and as editor, so a single close( FALSE ) brings
    // both counts to zero and closes the container.
    openCount = editCount = 1;
}

Boolean TY_RASTER_FILE::publishCreatedContainer()
{
    CALL_GUARD guard;
    // Switched off first, even when creation has failed, so that the container does not carry the
    // setting into a later creation.
    container->keepCreationAside(FALSE);
    // Creation itself failed, so only the header in memory is dropped; the container is destroyed
    // only in the later branch, where it had been created.
    if (errorPending()) {
        freeHeader();
        return FALSE;
    }
    // The header is written through before publishCreation gives the file its name. In the other
    // order, a failure between the two could leave a named file without a valid header.
    storeHeader(TRUE);
    if (!errorPending())
        container->publishCreation();
    if (errorPending()) {
        // The file was created but could not be finished, so it is destroyed. This runs while the
        // first error is still pending, hence the nested level around it.
        NESTED_LEVEL cleanup;
        freeHeader();
        container->destroy();
        return FALSE;
    }
    return TRUE;
}

void TY_RASTER_FILE::_createFrom(PIX_STORE *store)
{
    CALL_GUARD guard;
    static const char where[] = "TY_RASTER_FILE::_createFrom( PIX_STORE *pix_store_ptr )";
    TY_RASTER_FILE *source = dynamic_cast<TY_RASTER_FILE *>(store);
    // A null store, a store of another class and one without a header are all refused: both the
    // header and the container of a native file are needed.
    if (source == nullptr || source->header == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    // The copy is made before the store's own header is freed, so running out of memory here
    // leaves the store as it was.
    unsigned char *copy = new (std::nothrow) unsigned char[NATIVE_RASTER_HEADER_BYTES];
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    std::memcpy(copy, source->header, NATIVE_RASTER_HEADER_BYTES);
    freeHeader();
    header = copy;
    // As a new file: its name only once its header is in it.
    container->keepCreationAside(TRUE);
    container->createFrom(source->container);
    if (!publishCreatedContainer())
        return;
    // The new hold is added to the counts, and only after publishing has succeeded; a failure
    // leaves them unchanged.
    ++openCount;
    ++editCount;
}

void TY_RASTER_FILE::duplicate(OP_RASTER_MGR *, PIX_STORE *copy)
{
    CALL_GUARD guard;
    if (header == nullptr) {
        reportError(ERR_RASTER_NOT_OPEN, MSG_NOT_OPEN, "TY_RASTER_FILE::duplicate( OP_RASTER_MGR *, PIX_STORE * )");
        return;
    }
    // Only the shape goes to the copy: sizes, type, tile sizes, resolution and opacity form. No
    // pixels are copied here, and the background is null.
    RASTER_RECORD record = recordOf(header);
    int32_t bpp = record.bytesPerPixel();
    // For example 72.9 is carried over as 72. A NaN does not equal itself and so becomes 0, and
    // the bounds keep the cast to int32_t defined.
    float resolution = record.resolution;
    // The resolution is carried over whole, as the target's creation takes
    // it; a value that no integer holds counts as 0.
    float whole = resolution == resolution && resolution > -2.0e9f && resolution < 2.0e9f
                      ? float(int32_t(resolution))
                      : 0.0f;
    // A copy laid out as this store's packed sub-file keeps the same form.
    if (TY_RASTER_FILE *native = dynamic_cast<TY_RASTER_FILE *>(copy))
        native->keepOpacity(packsOpacity());
    // The record's widths are in bytes and the creation takes pixels, so both are divided by the
    // pixel size, which must not be zero. The opacity form has to be passed on before this call,
    // since creation writes it into the new header.
    copy->createWithBackground(uint32_t(record.rowBytes / bpp), uint32_t(record.height), record.pixType, whole,
                               nullptr, uint32_t(record.tileRowBytes / bpp), uint32_t(record.tileHeight), 1, 0);
}

void TY_RASTER_FILE::duplicate(PIX_STORE **copy)
{
    duplicateIntoScratch(copy, TRUE, "TY_RASTER_FILE::duplicate( PIX_STORE ** )");
}

void TY_RASTER_FILE::duplicate(OP_RASTER_MGR *, PIX_STORE **copy)
{
    CALL_GUARD guard;
    PIX_STORE *made = duplicateIntoRaster(nullptr, "TY_RASTER_FILE::duplicate( OP_RASTER_MGR *, PIX_STORE ** )");
    // The caller's pointer is set only on success; after an error it keeps its former value.
    if (errorPending())
        return;
    *copy = made;
}

// Scratch work of a file-kept store goes to another native file, listed
// among the session's temporary stores.
void TY_RASTER_FILE::viewScratchStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    *store = nullptr;
    // Without a scratch manager in the session the answer stays the null set above, so the caller
    // must be ready for it.
    if (SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession("TY_RASTER_FILE::viewScratchStore( PIX_STORE ** )"))
        manager->viewTmpStore(store, FALSE);
}

// ---------------------------------------------------------------------------
// Opening and closing

void TY_RASTER_FILE::open(Boolean readOnly)
{
    CALL_GUARD guard;
    static const char where[] = "TY_RASTER_FILE::open( Boolean )";
    // A soft-acquired store takes no further opens; it must be closed first.
    if (softAcquired) {
        reportError(ERR_RASTER_SOFT_ACQUIRED, MSG_SOFT_ACQUIRED, where);
        return;
    }
    if (openCount > 0) {
        // The store is already open, so its header is kept. Only the first editor among readers
        // has to acquire the container; further opens just raise the counts.
        if (!readOnly && editCount == 0) {
            container->acquire();
            if (errorPending())
                return;
        }
    } else {
        if (readOnly)
            container->openForBrowsing();
        else
            container->acquire();
        if (errorPending())
            return;
        // The header can be read only once the container is open. If it is refused, the container
        // is closed again and the counts stay at zero, so no close is owed.
        readHeader();
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            container->close();
            return;
        }
    }
    // Counted last, when nothing can fail any more. After open( TRUE ) and open( FALSE ) the
    // counts are 2 and 1; close( FALSE ) makes them 1 and 0 and releases the container, and close(
    // TRUE ) then closes it.
    ++openCount;
    if (!readOnly)
        ++editCount;
}

void TY_RASTER_FILE::acquire()
{
    CALL_GUARD guard;
    if (softAcquired) {
        reportError(ERR_RASTER_SOFT_ACQUIRED, MSG_SOFT_ACQUIRED, "TY_RASTER_FILE::acquire( )");
        return;
    }
    if (editCount == 0) {
        // Noted for the header: a store already open for reading keeps the one it has, while a
        // first opening must read it and undo the acquire if that fails.
        Boolean wasOpen = openCount > 0 ? TRUE : FALSE;
        container->acquire();
        if (errorPending())
            return;
        if (!wasOpen) {
            readHeader();
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                container->close();
                return;
            }
        }
    }
    ++openCount;
    ++editCount;
}

void TY_RASTER_FILE::softAcquire(int32_t mode)
{
    CALL_GUARD guard;
    // Possible only on a store nobody holds. The store then counts one reader and one editor, and
    // until it is closed open, acquire and the undo calls are refused.
    if (openCount > 0) {
        reportError(ERR_RASTER_OPEN, MSG_OPEN, "TY_RASTER_FILE::softAcquire( int )");
        return;
    }
    container->softAcquire(mode);
    if (errorPending())
        return;
    readHeader();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        container->close();
        return;
    }
    softAcquired = TRUE;
    ++openCount;
    ++editCount;
}

void TY_RASTER_FILE::close(Boolean readOnly)
{
    CALL_GUARD guard;
    if (openCount <= 0) {
        printWarning(W_TY_RASTER_FILE_CLOSE, "File is not open");
        return;
    }
    // An editing close gives back both counts. Without an editor it warns, but still gives back
    // the open count below.
    if (!readOnly) {
        if (editCount == 0)
            printWarning(W_TY_RASTER_FILE_CLOSE, "File is not open for editing");
        else
            --editCount;
    }
    --openCount;
    // The last holder closes the container and ends a soft acquire. If readers remain when the
    // last editor closes, the container is only released and stays open for them.
    if (openCount == 0) {
        container->close();
        softAcquired = FALSE;
    } else if (editCount == 0 && !readOnly) {
        container->release();
        softAcquired = FALSE;
    }
}

void TY_RASTER_FILE::release()
{
    CALL_GUARD guard;
    if (editCount <= 0) {
        printWarning("TY_RASTER_FILE::release( )", "The raster file is not opened for editing");
        return;
    }
    // Gives back the editing count only. After acquire and release the store is still open for
    // reading with an openCount of 1, and a close( TRUE ) is still owed.
    --editCount;
    if (editCount == 0)
        container->release();
}

void TY_RASTER_FILE::commit()
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::commit( )"))
        return;
    // The counts do not change, so the editor's hold still has to be given back by release or
    // close.
    container->commit();
}

void TY_RASTER_FILE::rollback()
{
    CALL_GUARD guard;
    // Needs only an open store, not an editor, and a store that is not open gets a warning instead
    // of an error.
    if (openCount <= 0) {
        printWarning("TY_RASTER_FILE::rollback( )", "File is not open");
        return;
    }
    container->rollback();
}

void TY_RASTER_FILE::resetState()
{
    freeHeader();
    openCount = editCount = 0;
    // The base's version is named explicitly: a plain clear() would call this class's own, which
    // destroys the container and comes back here without end.
    PIX_STORE::clear();
    softAcquired = FALSE;
    // The source store and the picture are only forgotten, not deleted; this store does not own
    // them.
    srcStore = nullptr;
    picture = nullptr;
}

void TY_RASTER_FILE::freeStorage()
{
    CALL_GUARD guard;
    // Asks the container's own count, not openCount, and closes it before removing the file. If
    // either step fails, the header and counts stay as they were.
    if (container->viewOpenCount() > 0) {
        container->close();
        if (errorPending())
            return;
    }
    container->remove();
    if (errorPending())
        return;
    resetState();
}

void TY_RASTER_FILE::clear()
{
    CALL_GUARD guard;
    // The state is reset only after the container has been destroyed without error, so a failure
    // leaves the header and counts in place.
    container->destroy();
    if (errorPending())
        return;
    resetState();
}

void TY_RASTER_FILE::setSrcRasterFile(PIX_STORE *store)
{
    // A store has one source at a time, either another store or a picture: setting one drops the
    // other.
    srcStore = store;
    picture = nullptr;
}

void TY_RASTER_FILE::setPicture(STORE_PICTURE *picture_in)
{
    picture = picture_in;
    srcStore = nullptr;
}

// ---------------------------------------------------------------------------
// Pages

void TY_RASTER_FILE::viewPageAt(int32_t levelType, int32_t pageNumber, PAGE **page, const char *where)
{
    CALL_GUARD guard;
    if (!requireOpen(where))
        return;
    // The level type is a setting of the container that stays until the next change, so each view
    // sets its own just before the read. An editPage in between, for example, leaves it at 3, and
    // viewPage must put it back to 2.
    container->setLevelType(levelType);
    container->viewPage(pageNumber, page);
}

void TY_RASTER_FILE::viewUnmodPage(int32_t n, PAGE **page)
{
    viewPageAt(4, n, page, "TY_RASTER_FILE::viewUnmodPage( long, PAGE** )");
}

void TY_RASTER_FILE::viewPreviousPage(int32_t n, PAGE **page)
{
    viewPageAt(5, n, page, "TY_RASTER_FILE::viewPreviousPage( long, PAGE** )");
}

void TY_RASTER_FILE::viewMarkedPage(int32_t n, PAGE **page)
{
    viewPageAt(6, n, page, "TY_RASTER_FILE::viewMarkedPage( long, PAGE** )");
}

void TY_RASTER_FILE::viewPage(int32_t n, PAGE **page)
{
    viewPageAt(2, n, page, "TY_RASTER_FILE::viewPage( long, PAGE** )");
}

void TY_RASTER_FILE::viewBuiltPage(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    if (!requireOpen("TY_RASTER_FILE::viewBuiltPage( long, PAGE** )"))
        return;
    // Reads through a container call of its own and leaves the level type as it is.
    container->viewBuiltPage(n, page);
}

void TY_RASTER_FILE::editPage(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::editPage( long, PAGE** )"))
        return;
    // Both this and editPageToOverwrite select level type 3 first; an earlier view may have left
    // another one set.
    container->setLevelType(3);
    container->editPage(n, page);
}

void TY_RASTER_FILE::editPageToOverwrite(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::editPageToOverwrite( long, PAGE** )"))
        return;
    container->setLevelType(3);
    container->editPageToOverwrite(n, page);
}

void TY_RASTER_FILE::createPage(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::createPage( long, PAGE** )"))
        return;
    // The level type is not set here, unlike in editPage.
    container->createPage(n, page);
}

void TY_RASTER_FILE::editPageIfCached(int32_t n, PAGE **page, Boolean *cached)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::editPageIfCached( long, PAGE**, Boolean * )"))
        return;
    container->editPageIfCached(n, page, cached);
}

void TY_RASTER_FILE::editPageWithLayerStamp(int32_t n, PAGE **page)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::editPageWithLayerStamp( long page_number, PAGE **page_ptr_ptr )"))
        return;
    container->editPageWithLayerStamp(n, page);
}

// Neither the counts nor a pending error are looked at, so a page can be handed back even after a
// failure.
void TY_RASTER_FILE::freePage(PAGE *page) { container->freePage(page); }

void TY_RASTER_FILE::readPageBody(PAGE *page) { container->readPageBody(page); }

void TY_RASTER_FILE::viewModifiedPages(PAGES **pages)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::viewModifiedPages( PAGES ** )"))
        return;
    container->viewModifiedPages(pages);
}

void TY_RASTER_FILE::viewAllPages(PAGES **pages)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::viewAllPages( PAGES ** )"))
        return;
    container->viewModifiedPages(pages);
}

void TY_RASTER_FILE::viewLatestModifiedPages(PAGES **pages)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::viewLatestModifiedPages( PAGES ** )"))
        return;
    container->viewLatestModifiedPages(pages);
}

void TY_RASTER_FILE::transferModifiedPages(PAGES *pages)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::transferModifiedPages( PAGES * )"))
        return;
    container->transferModifiedPages(pages);
}

void TY_RASTER_FILE::viewCachedPageMinMax(uint32_t tileRowCount, uint32_t tileColCount, BBOX &tileMinMax)
{
    container->viewCachedPageMinMax(int32_t(tileRowCount), int32_t(tileColCount), &tileMinMax);
}

// ---------------------------------------------------------------------------
// Levels

void TY_RASTER_FILE::undo(PAGES **pages, Boolean *stepTaken)
{
    CALL_GUARD guard;
    // Undo, redo, undoAll, redoAll and merge share this check. When it refuses, *pages and
    // *stepTaken keep the caller's values, so the pending error must be tested before they are
    // read.
    if (!requireLevels("TY_RASTER_FILE::undo( PAGES **, Boolean * )"))
        return;
    container->undo(pages, stepTaken);
}

void TY_RASTER_FILE::redo(PAGES **pages, Boolean *stepTaken)
{
    CALL_GUARD guard;
    if (!requireLevels("TY_RASTER_FILE::redo( PAGES **, Boolean * )"))
        return;
    container->redo(pages, stepTaken);
}

void TY_RASTER_FILE::undoAll()
{
    CALL_GUARD guard;
    if (!requireLevels("TY_RASTER_FILE::undoAll( )"))
        return;
    container->undoAll();
}

void TY_RASTER_FILE::redoAll()
{
    CALL_GUARD guard;
    if (!requireLevels("TY_RASTER_FILE::redoAll( )"))
        return;
    container->redoAll();
}

void TY_RASTER_FILE::merge()
{
    CALL_GUARD guard;
    if (!requireLevels("TY_RASTER_FILE::merge( )"))
        return;
    container->merge();
}

// These calls go straight on without looking at the store's counts, so the caller must have
// brought the store into a fitting state. They need an existing container.
void TY_RASTER_FILE::softCommit() { container->softCommit(); }
void TY_RASTER_FILE::softRollback() { container->softRollback(); }
void TY_RASTER_FILE::shallowRollback() { container->shallowRollback(); }
void TY_RASTER_FILE::mark() { container->mark(); }
void TY_RASTER_FILE::build() { container->build(); }
void TY_RASTER_FILE::unBuild() { container->unBuild(); }
void TY_RASTER_FILE::freeze() { container->freeze(); }
void TY_RASTER_FILE::defrozen() { container->defrozen(); }
void TY_RASTER_FILE::commitFrozenLevel() { container->commitFrozenLevel(); }
void TY_RASTER_FILE::cleanup(int32_t priority) { container->cleanup(priority); }
void TY_RASTER_FILE::refreshCache() { container->refreshCache(); }

void TY_RASTER_FILE::updateFrozenLevelFrom(PIX_STORE *srcStoreIn)
{
    CALL_GUARD guard;
    // A null pointer and a store of another class both come out of the cast as null and are
    // reported as an invalid call; the update needs the other store's container.
    TY_RASTER_FILE *other = dynamic_cast<TY_RASTER_FILE *>(srcStoreIn);
    if (other == nullptr) {
        reportInvalidInvocation("TY_RASTER_FILE::updateFrozenLevelFrom( PIX_STORE* src_store_ptr )");
        return;
    }
    container->updateFrozenLevelFrom(other->container);
}

// Unlike most calls these two allow a missing container, so they can be asked even when
// construction failed; the answer is then FALSE.
Boolean TY_RASTER_FILE::canUndo() { return container != nullptr ? container->canUndo() : FALSE; }
Boolean TY_RASTER_FILE::canRedo() { return container != nullptr ? container->canRedo() : FALSE; }

Boolean TY_RASTER_FILE::isModified()
{
    // Starts as FALSE so that the answer is defined even if the container does not fill it in.
    Boolean modified = FALSE;
    container->isModified(&modified);
    return modified;
}

// ---------------------------------------------------------------------------
// Layers

void TY_RASTER_FILE::adjustLayerLevels(int32_t levelCount) { container->adjustLayerLevels(levelCount); }
void TY_RASTER_FILE::viewLayerPage(int32_t n, PAGE **page) { container->viewLayerPage(n, page); }
void TY_RASTER_FILE::checkoutLayerPage(int32_t n, PAGE **page) { container->checkoutLayerPage(n, page); }
void TY_RASTER_FILE::checkinLayerPage(PAGE *page) { container->checkinLayerPage(page); }
void TY_RASTER_FILE::setCurrLayerLevel(int32_t level) { container->setCurrLayerLevel(level); }
int32_t TY_RASTER_FILE::viewCurrLayerLevel() { return container->viewCurrLayerLevel(); }
int32_t TY_RASTER_FILE::viewLayerLevelCount() { return container->viewLayerLevelCount(); }

void TY_RASTER_FILE::ensureUpperLayer(const BBOX updateBox)
{
    CALL_GUARD guard;
    BBOX box;
    // The box is cut to the store's own, since tiles outside it have no pages to prepare.
    box.top = updateBox.top > bbox.top ? updateBox.top : bbox.top;
    box.left = updateBox.left > bbox.left ? updateBox.left : bbox.left;
    box.right = updateBox.right < bbox.right ? updateBox.right : bbox.right;
    box.bottom = updateBox.bottom < bbox.bottom ? updateBox.bottom : bbox.bottom;
    // An empty cut has nothing to do, and tile sizes of 0, as in a store without geometry, would
    // be divisors below.
    if (box.isEmpty() || tileWidth == 0 || tileHeight == 0)
        return;
    // Edges are inclusive, so the last row and column are visited too. With tiles of 256 by 256,
    // four across, a box from row 300 to 400 and column 100 to 600 touches tile row 1 and columns
    // 0 to 2, that is pages 4, 5 and 6.
    for (int32_t row = box.top / int32_t(tileHeight); row <= box.bottom / int32_t(tileHeight); ++row)
        for (int32_t col = box.left / int32_t(tileWidth); col <= box.right / int32_t(tileWidth); ++col) {
            container->ensureUpperLayer(row * int32_t(tilesAcross) + col);
            // The first failure ends the walk; tiles already handled are not undone.
            if (errorPending())
                return;
        }
}

void TY_RASTER_FILE::updateCurrentLayer()
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::updateCurrentLayer( )"))
        return;
    container->updateCurrentLayer(container->viewCurrLayerLevel());
}

void TY_RASTER_FILE::switchToLayer(int32_t layerLevel, Boolean *layerUpdated)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::switchToLayer( int layer_level, Boolean *is_layer_updated_ptr )"))
        return;
    container->switchToLayer(layerLevel, layerUpdated);
}

void TY_RASTER_FILE::flushCurrLayer(Boolean allAbove)
{
    CALL_GUARD guard;
    if (!requireEditor("TY_RASTER_FILE::flushCurrLayer( Boolean all_above )"))
        return;
    container->flushCurrLayer(allAbove);
}

// ---------------------------------------------------------------------------
// The file

void TY_RASTER_FILE::changeTo(OS_FILE *sharedOsFile) { container->changeTo(sharedOsFile); }
void TY_RASTER_FILE::changeTo(TY_PATH *path) { container->changeTo(path, FALSE); }
void TY_RASTER_FILE::renameTo(TY_PATH *path) { container->renameTo(path); }
void TY_RASTER_FILE::verifyFile(Boolean *isValid) { container->verifyFile(isValid); }
void TY_RASTER_FILE::updateLinkInfo() { container->updateLinkInfo(); }

void TY_RASTER_FILE::switchTo(TY_PATH *path)
{
    CALL_GUARD guard;
    container->switchTo(path);
    if (errorPending())
        return;
    // The other file may have another geometry, so the header is read afresh. The counts are kept;
    // if the new header is refused it is freed, and calls that need an open store then fail.
    readHeader();
}

void TY_RASTER_FILE::setFileOffset(int32_t offset) { container->setFileOffset(offset); }

void TY_RASTER_FILE::setFileId(int32_t fileId)
{
    // The ids 1 and 2 are the same ones _validate measures as packed. The container keeps a
    // pointer to this store, which the store outlives because it deletes the container itself.
    container->setFileId(fileId);
    // The two raw sub-files of a picture file keep their pages packed: the
    // container asks this store where each tile lies.
    if (fileId == 1 || fileId == 2)
        container->setRawOwner(this);
}

int32_t TY_RASTER_FILE::viewFileOffset() { return container->viewFileOffset(); }
int32_t TY_RASTER_FILE::viewFileId() { return container->viewFileId(); }
void TY_RASTER_FILE::fixedFile(Boolean fixed) { container->setFixed(fixed); }

OS_FILE *TY_RASTER_FILE::viewOsFile() { return container != nullptr ? container->viewOsFile() : nullptr; }

TY_PATH TY_RASTER_FILE::viewPathName()
{
    // A missing container, file or path each lead to a path made from the empty string, so the
    // caller always gets an object of its own and never a null.
    OS_FILE *file = viewOsFile();
    const TY_PATH *path = file != nullptr ? file->viewPath() : nullptr;
    return path != nullptr ? *path : TY_PATH("");
}

void TY_RASTER_FILE::viewFileLength(int32_t *length) { *length = container->viewLength(); }

void TY_RASTER_FILE::linkTo(TY_RASTER_FILE *other) { container->linkTo(other->container); }

void TY_RASTER_FILE::viewPageLayout(int32_t page, int32_t *offset, int32_t *width, int32_t *height,
                                    int32_t *colourBytes, BBOX *tileBox)
{
    // Keeps the division and remainder below defined when the store has no tiles across yet.
    int32_t across = tilesAcross > 0 ? int32_t(tilesAcross) : 1;
    tileBox->left = (page % across) * int32_t(tileWidth);
    tileBox->top = (page / across) * int32_t(tileHeight);
    tileBox->right = tileBox->left + int32_t(tileWidth) - 1;
    tileBox->bottom = tileBox->top + int32_t(tileHeight) - 1;
    // The tile box is given whole, but width and height count only the part inside the store's
    // box. In a store 600 pixels high with tiles of 256, the third row of tiles has 600 - 512 = 88
    // rows; a tile wholly outside gets 0.
    BBOX clipped(tileBox->top > bbox.top ? tileBox->top : bbox.top, tileBox->left > bbox.left ? tileBox->left : bbox.left,
                 tileBox->right < bbox.right ? tileBox->right : bbox.right,
                 tileBox->bottom < bbox.bottom ? tileBox->bottom : bbox.bottom);
    *width = clipped.isEmpty() ? 0 : clipped.right - clipped.left + 1;
    *height = clipped.isEmpty() ? 0 : clipped.bottom - clipped.top + 1;
    *colourBytes = (pixelType > 0 && pixelType < OTYPE_COUNT ? pixBytesPerPixel[pixelType] : 1) -
                   (packsOpacity() ? 0 : 1);
    // Packed tiles follow one another without padding: first the full tile rows above, then the
    // tiles to the left, each as high as this one. In a store of 1000 by 600 with tiles of 256 and
    // 3 stored bytes, page 9 has left 256, top 512 and height 88, so it starts at 3 * (512 * 1000
    // + 256 * 88) = 1603584.
    int32_t storeWidth = bbox.isEmpty() ? 0 : bbox.right - bbox.left + 1;
    // Summed in 64 bits: a tile whose packed bytes would start past 2 GiB
    // cannot be in a sub-file, and answers -1, which the container refuses.
    const int64_t position =
        int64_t(*colourBytes) * (int64_t(tileBox->top) * storeWidth + int64_t(tileBox->left) * *height);
    *offset = position >= 0 && position <= INT32_MAX ? int32_t(position) : -1;
}

Boolean TY_RASTER_FILE::packsOpacity()
{
    // The header decides whenever there is one, since it describes the file as stored. Before
    // creation or opening, the planned form answers.
    if (header != nullptr)
        return header[NATIVE_RASTER_OPACITY_FLAG] != 0 ? TRUE : FALSE;
    return opacityPlanned;
}

void TY_RASTER_FILE::viewPackedByteCount(uint64_t *count)
{
    // The colour bytes are counted first, and a stored opacity adds one byte per pixel. If 1000 by
    // 600 pixels have 1800000 colour bytes, the packed form takes 2400000.
    viewColorByteCount(count);
    // A store of no storable type has no packed form (the count is 0).
    if (*count > 0 && packsOpacity())
        *count += uint64_t(bbox.right - bbox.left + 1) * uint64_t(bbox.bottom - bbox.top + 1);
}
