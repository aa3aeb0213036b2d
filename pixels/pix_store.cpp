// PIX_STORE: construction, the base bodies of the virtual operations, the
// creation sequence and the geometry queries.
#include "pixels/pix_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/session_services.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "pixels/scratch_manager.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "pixels/color.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/raster.h"
#include "pixels/raster_file.h"

namespace {

const char MSG_STORE_NOT_SET[] = "store not set";
const char MSG_PIX_TYPE_NOT_CORRECT[] = "pix_type not correct";
const char MSG_GEOMETRY_NOT_VALID[] = "store geometry not valid";

// Default tiles hold about this many pixels.
constexpr uint32_t DEFAULT_TILE_PIXELS = 16384;
// 128 x 128 is exactly 16384, so a square default tile holds DEFAULT_TILE_PIXELS.
constexpr uint32_t DEFAULT_TILE_SIDE = 128;

// The largest page the base lets a kind allocate, and the largest row of
// the whole store in bytes: page geometry and buffer offsets are 32-bit.
constexpr uint64_t MAX_PAGE_BYTES = 0x7fffffff;
// This is also the largest uint32_t, so the width * bpp that _create passes on cannot wrap once it
// has passed this check.
constexpr uint64_t MAX_ROW_BYTES = 0xffffffff;

// The range test relies on the storable types being neighbours in Otype. It also has to pass
// before a type is used as an index into pixBytesPerPixel.
bool isStorableType(Otype type) { return type >= OTYPE_RGBA && type <= OTYPE_GRAYA; }

// Rounds up, so a partly filled last tile counts: 300 over 128 gives 427 / 128 = 3. b must not be
// 0; callers check that first.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

}  // namespace

// Gives the store a background colour object of its own and fills it from the session's colour if
// there is one. Every step that can fail is followed by a test that returns at once, so the level
// is registered at the end only when the steps before it succeeded.
PIX_STORE::PIX_STORE(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending()) return;
    backgroundColor = checkedNew<RGB_COLOR>("PIX_STORE::PIX_STORE( ImplConstr )",
                                            newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    if (backgroundColor == nullptr)
        return;
    backgroundPixel = nullptr;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    // Without a session, or without a session colour, the new colour object keeps the value it was
    // constructed with.
    if (session != nullptr) {
        COLOR *sessionColor = nullptr;
        session->viewBackgroundColor(&sessionColor);
        if (errorPending()) return;
        if (sessionColor != nullptr) {
            // The colour is carried over as three components and not as a pointer, because the
            // destructor deletes backgroundColor and must not delete the session's object.
            float red = 0, green = 0, blue = 0;
            sessionColor->viewRGB(&red, &green, &blue);
            if (errorPending()) return;
            backgroundColor->setRGB(red, green, blue);
            if (errorPending()) return;
        }
    }
    upgradeLevel(PIX_STORE_LEVEL_TYPE, 4, 0);
}

PIX_STORE::~PIX_STORE()
{
    CALL_GUARD guard;
    // The pointer is null when the constructor could not make the colour.
    if (backgroundColor != nullptr) {
        delete backgroundColor;
        backgroundColor = nullptr;
    }
}

// ---- Base bodies of the virtual operations.  The page, level and
// transaction operations belong to the concrete kinds.

void PIX_STORE::noteSaved(PERS_OBJECT_FILE *) {}

void PIX_STORE::transferModifiedPages(PAGES *)
{
    // The pattern of the base bodies below: a kind that does not override an operation leaves an
    // error naming the called signature, so the misuse shows up in the caller's error check
    // instead of passing as a call that did nothing.
    reportInvalidInvocation("PIX_STORE::transferModifiedPages( PAGES *pages_ptr )");
}

void PIX_STORE::undo(PAGES **, Boolean *) { reportInvalidInvocation("PIX_STORE::undo( )"); }
void PIX_STORE::softRollback() { reportInvalidInvocation("PIX_STORE::softRollback( )"); }
void PIX_STORE::redo(PAGES **, Boolean *) { reportInvalidInvocation("PIX_STORE::redo( )"); }
void PIX_STORE::undoAll() { reportInvalidInvocation("PIX_STORE::undoAll( )"); }
void PIX_STORE::redoAll() { reportInvalidInvocation("PIX_STORE::redoAll( )"); }

void PIX_STORE::setSrcRasterFile(PIX_STORE *)
{
    reportInvalidInvocation("PIX_STORE::setSrcRasterFile( PIX_STORE * )");
}

void PIX_STORE::setPicture(STORE_PICTURE *) { reportInvalidInvocation("PIX_STORE::setPicture( PICTURE  * )"); }

// These queries answer FALSE without an error, so they can be put to a store of any kind.
// readWhileOpen depends on isAcquired in this way.
Boolean PIX_STORE::isNativeFile() { return FALSE; }
Boolean PIX_STORE::isSimpleStore() { return FALSE; }
Boolean PIX_STORE::isSoftAcquired() { return FALSE; }
Boolean PIX_STORE::isAcquired() { return FALSE; }

// The base holds no pages, so dropping the geometry is all there is to do; afterwards viewSize and
// viewPixelType report the store as not set.
void PIX_STORE::freeStorage() { resetGeometry(); }
void PIX_STORE::clear() { resetGeometry(); }

void PIX_STORE::commit() { reportInvalidInvocation("PIX_STORE::commit( )"); }
void PIX_STORE::softCommit() { reportInvalidInvocation("PIX_STORE::softCommit( )"); }
void PIX_STORE::merge() { reportInvalidInvocation("PIX_STORE::merge( )"); }
void PIX_STORE::mark() { reportInvalidInvocation("PIX_STORE::mark( )"); }
void PIX_STORE::build() { reportInvalidInvocation("PIX_STORE::build( )"); }
void PIX_STORE::unBuild() { reportInvalidInvocation("PIX_STORE::unBuild( )"); }
void PIX_STORE::freeze() { reportInvalidInvocation("PIX_STORE::freeze( )"); }
void PIX_STORE::defrozen() { reportInvalidInvocation("PIX_STORE::defrozen( )"); }

void PIX_STORE::updateFrozenLevelFrom(PIX_STORE *)
{
    reportInvalidInvocation("PIX_STORE::updateFrozenLevelFrom( PIX_STORE* src_store_ptr )");
}

void PIX_STORE::commitFrozenLevel() { reportInvalidInvocation("PIX_STORE::commitFrozenLevel( )"); }
void PIX_STORE::open(Boolean) { reportInvalidInvocation("PIX_STORE::open( Boolean )"); }
void PIX_STORE::close(Boolean) { reportInvalidInvocation("PIX_STORE::close( Boolean )"); }
void PIX_STORE::softAcquire(int32_t) { reportInvalidInvocation("PIX_STORE::softAcquire( int )"); }
void PIX_STORE::rollback() { reportInvalidInvocation("PIX_STORE::rollback( )"); }

void PIX_STORE::duplicate(PIX_STORE **) { reportInvalidInvocation("PIX_STORE::duplicate( PIX_STORE ** )"); }

void PIX_STORE::duplicate(OP_RASTER_MGR *, PIX_STORE *)
{
    reportInvalidInvocation("PIX_STORE::duplicate( OP_RASTER_MGR *, PIX_STORE * )");
}

void PIX_STORE::duplicate(OP_RASTER_MGR *, PIX_STORE **)
{
    reportInvalidInvocation("PIX_STORE::duplicate( OP_RASTER_MGR *, PIX_STORE ** )");
}

void PIX_STORE::changeTo(OS_FILE *)
{
    reportInvalidInvocation("PIX_STORE::changeTo( OS_FILE *shared_os_file_ptr )");
}

void PIX_STORE::changeTo(TY_PATH *) { reportInvalidInvocation("PIX_STORE::changeTo( TY_PATH * )"); }
void PIX_STORE::switchTo(TY_PATH *) { reportInvalidInvocation("PIX_STORE::switchTo( TY_PATH * )"); }
OS_FILE *PIX_STORE::viewOsFile() { return nullptr; }

TY_PATH PIX_STORE::viewPathName()
{
    reportInvalidInvocation("PIX_STORE::viewPathName( )");
    // The return type needs some path; the pending error, not this value, tells the caller that
    // there is none.
    return TY_PATH("");
}
void PIX_STORE::renameTo(TY_PATH *) { reportInvalidInvocation("PIX_STORE::renameTo( TY_PATH  * )"); }

// A kind that does not choose its own scratch store gets a simple one from the session's scratch
// manager.
void PIX_STORE::makeScratchStore(PIX_STORE **store) { viewScratchStore(store); }

void PIX_STORE::storePixelBuffer(Otype bufferType, const BBOX &box, char *buffer, Boolean alphaLast)
{
    CALL_GUARD guard;
    _storePixelBuffer(bufferType, box, buffer, alphaLast);
}

void PIX_STORE::verifyIdentity(char *, Boolean *)
{
    reportInvalidInvocation("PIX_STORE::verifyIdentity( char *buffer_ptr,Boolean *is_pix_store_ptr)");
}

void PIX_STORE::verifyFile(Boolean *) { reportInvalidInvocation("PIX_STORE::verifyFile( Boolean* is_valid_ptr )"); }

void PIX_STORE::viewResolution(float *)
{
    reportInvalidInvocation("PIX_STORE::viewResolution( float *resolution_ptr )");
}

void PIX_STORE::setResolution(float)
{
    reportInvalidInvocation("PIX_STORE::setResolution( float new_resolution )");
}

void PIX_STORE::removePreviousPages() {}

void PIX_STORE::viewUnmodPage(int32_t, PAGE **) { reportInvalidInvocation("PIX_STORE::viewUnmodPage( long, PAGE** )"); }
void PIX_STORE::viewPreviousPage(int32_t, PAGE **) { reportInvalidInvocation("PIX_STORE::viewPreviousPage( long, PAGE** )"); }
void PIX_STORE::viewMarkedPage(int32_t, PAGE **) { reportInvalidInvocation("PIX_STORE::viewMarkedPage( long, PAGE** )"); }
void PIX_STORE::viewBuiltPage(int32_t, PAGE **) { reportInvalidInvocation("PIX_STORE::viewBuiltPage( long, PAGE** )"); }
void PIX_STORE::viewPage(int32_t, PAGE **) { reportInvalidInvocation("PIX_STORE::viewPage( long, PAGE** )"); }
void PIX_STORE::editPage(int32_t, PAGE **) { reportInvalidInvocation("PIX_STORE::editPage( long, PAGE** )"); }
void PIX_STORE::createPage(int32_t, PAGE **) { reportInvalidInvocation("PIX_STORE::createPage( long, PAGE** )"); }

void PIX_STORE::editPageIfCached(int32_t, PAGE **, Boolean *)
{
    reportInvalidInvocation("PIX_STORE::editPageIfCached( long, PAGE**, Boolean * )");
}

void PIX_STORE::editPageWithLayerStamp(int32_t, PAGE **)
{
    reportInvalidInvocation("PIX_STORE::editPageWithLayerStamp( long page_number, PAGE **page_ptr_ptr )");
}

void PIX_STORE::freePage(PAGE *) { reportInvalidInvocation("PIX_STORE::freePage( PAGE* )"); }

void PIX_STORE::setFileOffset(int32_t) { reportInvalidInvocation("PIX_STORE::setFileOffset( int offset )"); }
void PIX_STORE::setFileId(int32_t) { reportInvalidInvocation("PIX_STORE::setFileId( int file_id )"); }
int32_t PIX_STORE::viewFileOffset() { return 0; }
int32_t PIX_STORE::viewFileId() { return 0; }
void PIX_STORE::fixedFile(Boolean) { reportInvalidInvocation("PIX_STORE::fixedFile( Boolean fixed )"); }
// Answers null instead of reporting an error, so a caller can ask any store for its cache and test
// the pointer.
void PIX_STORE::detachPageCache(PAGE_CACHE **cache_ptr) { *cache_ptr = nullptr; }
void PIX_STORE::updateLinkInfo() { reportInvalidInvocation("PIX_STORE::updateLinkInfo( )"); }

void PIX_STORE::adjustLayerLevels(int32_t)
{
    reportInvalidInvocation("PIX_STORE::adjustLayerLevels( int no_levels )");
}

void PIX_STORE::viewLayerPage(int32_t, PAGE **)
{
    reportInvalidInvocation("PIX_STORE::viewLayerPage( long page_number, PAGE **page_ptr_ptr )");
}

void PIX_STORE::checkoutLayerPage(int32_t, PAGE **)
{
    reportInvalidInvocation("PIX_STORE::checkoutLayerPage( long page_number, PAGE **page_ptr_ptr )");
}

void PIX_STORE::checkinLayerPage(PAGE *)
{
    reportInvalidInvocation("PIX_STORE::checkinLayerPage( PAGE *page_ptr )");
}

void PIX_STORE::setCurrLayerLevel(int32_t)
{
    reportInvalidInvocation("PIX_STORE::setCurrLayerLevel( int level )");
}

int32_t PIX_STORE::viewCurrLayerLevel() { return -1; }
// The base says -1 for the count as well, while PAGE_CACHE_FORWARDS says 0 for a store without a
// cache; code that tests for layers has to treat both as none.
int32_t PIX_STORE::viewLayerLevelCount() { return -1; }

void PIX_STORE::ensureUpperLayer(const BBOX)
{
    reportInvalidInvocation("PIX_STORE::ensureUpperLayer( const BBOX update_bbox )");
}

void PIX_STORE::updateCurrentLayer() { reportInvalidInvocation("PIX_STORE::updateCurrentLayer( )"); }

void PIX_STORE::switchToLayer(int32_t, Boolean *)
{
    reportInvalidInvocation("PIX_STORE::switchToLayer( int layer_level, Boolean *is_layer_updated_ptr )");
}

void PIX_STORE::flushCurrLayer(Boolean)
{
    reportInvalidInvocation("PIX_STORE::flushCurrLayer( Boolean all_above )");
}

void PIX_STORE::shallowRollback() { reportInvalidInvocation("PIX_STORE::shallowRollback( )"); }

Boolean PIX_STORE::isModified()
{
    // Unlike canUndo and canRedo this query reports an error, so the FALSE below does not mean
    // that the store is unmodified.
    reportInvalidInvocation("PIX_STORE::isModified(  )");
    return FALSE;
}

void PIX_STORE::cleanup(int32_t) { reportInvalidInvocation("PIX_STORE::cleanup( int priority )"); }

// The number of store pixels along each side that share one tile pixel; _create multiplies the
// tile sides by it to get the tile spans.
int32_t PIX_STORE::scaleFactor() { return scale; }
void PIX_STORE::setStoreFlag() {}
void PIX_STORE::clearStoreFlag() {}

// The hook that _create calls once the geometry is worked out, with widths in bytes. A kind has to
// override it to be creatable: the error from this body makes _create empty the box again.
void PIX_STORE::__create(uint32_t, uint32_t, Otype, uint32_t, uint32_t, uint32_t, BBOX, float, char *,
                         int32_t, Boolean)
{
    reportInvalidInvocation("PIX_STORE::__create( u_int, u_int, Otype, u_int, u_int,\t\t\t\t     "
                            "u_int, BBOX, u_int, char *, int, Boolean )");
}

void PIX_STORE::_createFrom(PIX_STORE *)
{
    reportInvalidInvocation("PIX_STORE::_createFrom( PIX_STORE *pix_store_ptr )");
}

void PIX_STORE::refreshCache() { reportInvalidInvocation("PIX_STORE::refreshCache( )"); }

void PIX_STORE::viewModifiedPages(PAGES **)
{
    reportInvalidInvocation("PIX_STORE::viewModifiedPages( PAGES **pages_ptr_ptr )");
}

void PIX_STORE::viewAllPages(PAGES **) { reportInvalidInvocation("PIX_STORE::viewAllPages( PAGES **pages_ptr_ptr )"); }

void PIX_STORE::viewLatestModifiedPages(PAGES **)
{
    reportInvalidInvocation("PIX_STORE::viewLatestModifiedPages( PAGES **pages_ptr_ptr )");
}

Boolean PIX_STORE::canUndo() { return FALSE; }
Boolean PIX_STORE::canRedo() { return FALSE; }

// A simple raster of the session's scratch manager, listed there until
// releaseScratchStore gives it back.
void PIX_STORE::viewScratchStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    *store = nullptr;
    // Without a manager *store stays null.
    if (SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession("PIX_STORE::viewScratchStore( PIX_STORE ** )"))
        manager->viewSimpleStore(store);
}

// Takes a store from the session's scratch manager, lets the caller prepare it, copies this store
// into it and opens it. *copy is filled in only after all of that has succeeded, so the caller
// sees either a finished, open copy or null.
void PIX_STORE::duplicateIntoScratch(PIX_STORE **copy, Boolean temporary, const char *where,
                                     const std::function<void(PIX_STORE *)> &prepare)
{
    CALL_GUARD guard;
    *copy = nullptr;
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(where);
    if (manager == nullptr)
        return;
    // Kept apart from *copy so that a half-made store is not visible to the caller on the early
    // returns.
    PIX_STORE *made = nullptr;
    if (temporary)
        manager->viewTmpStore(&made, FALSE);
    else
        manager->viewSimpleStore(&made);
    if (errorPending())
        return;
    // Runs before createCopyOf, so settings that must be in place while the copy is made can be
    // applied here. The test lets a caller pass no function, since calling an empty std::function
    // throws.
    if (prepare)
        prepare(made);
    if (!errorPending())
        made->createCopyOf(this, 0);
    if (!errorPending())
        made->open(FALSE);
    if (errorPending()) {
        // An error is pending at this point, so the cleanup calls run in a nested level of their
        // own.
        NESTED_LEVEL cleanup;
        // Taken off both lists, whichever of the two it came from, and before the delete below;
        // otherwise the manager would keep a pointer to a deleted store.
        manager->removeTmpStore(made);
        manager->removeSimpleStore(made);
        made->freeStorage();
        delete made;
        return;
    }
    *copy = made;
}

// Takes over ownership of made: it comes back filled and open, or it is deleted and the answer is
// null. The caller therefore must not touch made after a null answer.
PIX_STORE *PIX_STORE::fillNewCopy(PIX_STORE *made, const char *where)
{
    CALL_GUARD guard;
    // Callers can pass the result of a non-throwing new straight in; the failed allocation is
    // reported here under their name.
    if (made == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    // An error left by the construction of made skips both steps and leads straight to the delete.
    if (!errorPending())
        made->createCopyOf(this, 0);
    if (!errorPending())
        made->open(FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return nullptr;
    }
    return made;
}

PIX_STORE *PIX_STORE::duplicateIntoRaster(OP_RASTER_MGR *owner, const char *where)
{
    CALL_GUARD guard;
    // The non-throwing form gives null when memory runs out, which fillNewCopy turns into an
    // error.
    RASTER *made = new (std::nothrow) RASTER(RASTER::newArgs());
    // The owner is set before fillNewCopy creates the content, so the raster already has its
    // manager while its pages are being made.
    if (made != nullptr)
        made->setOwnOpRasterMgr(owner);
    return fillNewCopy(made, where);
}

// Makes a raster file on the manager's file and has this store duplicate itself into it. mgr must
// not be null, as its file is asked for straight away.
PIX_STORE *PIX_STORE::duplicateIntoRasterFile(OP_RASTER_MGR *mgr, const char *where)
{
    CALL_GUARD guard;
    RASTER_FILE *made = checkedNew<RASTER_FILE>(where, this, mgr->viewFile(), RASTER_FILE::newArgs());
    if (made == nullptr)
        return nullptr;
    // The copy's pages are read from this store as it is made.
    readWhileOpen([&] { duplicate(mgr, static_cast<PIX_STORE *>(made)); });
    // The error may come from opening this store, from the copying or from closing it again; in
    // each case the new raster file is dropped.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return nullptr;
    }
    return made;
}

// Runs read with this store open and leaves the store as it was found: one that was already
// acquired is neither opened nor closed here, so its holder can go on using it.
void PIX_STORE::readWhileOpen(const std::function<void()> &read)
{
    CALL_GUARD guard;
    // Has to be asked before open, because afterwards the answer no longer tells who opened the
    // store.
    const bool openedHere = !isAcquired();
    if (openedHere) {
        open(TRUE);
        // A failed open means that read is not run and there is nothing to close.
        if (errorPending())
            return;
    }
    read();
    if (!openedHere)
        return;
    // The store is closed either way. After a failed read the close runs in a nested level,
    // because an error is already pending; after a good one it runs at the normal level, so an
    // error of its own reaches the caller.
    if (errorPending()) {
        NESTED_LEVEL closing;
        close(TRUE);
    } else {
        close(TRUE);
    }
}

// Only the effective box changes; bbox and the tile grid stay as they are.
void PIX_STORE::__updateEffectiveBBox(const BBOX &box) { effectiveBBox = box; }

void PIX_STORE::acquire() { reportInvalidInvocation("PIX_STORE::acquire( )"); }
void PIX_STORE::release() { reportInvalidInvocation("PIX_STORE::release( )"); }

void PIX_STORE::viewPageIfCached(int32_t, PAGE **, Boolean *cached)
{
    // Cleared before the error is reported, so a caller that looks at the flag first does not go
    // on to use a page pointer that was not set. The flag may be null.
    if (cached != nullptr) *cached = FALSE;
    reportInvalidInvocation("PIX_STORE::viewPageIfCached( int, PAGE **, Boolean * )");
}

void PIX_STORE::updatePage(PAGE *) { reportInvalidInvocation("PIX_STORE::updatePage( PAGE * )"); }

void PIX_STORE::readPageBody(PAGE *) { reportInvalidInvocation("PIX_STORE::readPageBody( PAGE* page_ptr )"); }

// ---- Geometry.

void PIX_STORE::resetGeometry()
{
    // The empty box is what marks a store as not set: viewSize, viewPixelType and
    // viewColorByteCount all test it. scale and effectiveBBox are not touched here.
    bbox.makeEmpty();
    tileWidth = 0;
    tileHeight = 0;
    tilesAcross = 0;
    tilesDown = 0;
    tileSpanX = 0;
    tileSpanY = 0;
    pixelType = 0;
}

namespace {

// Fills in a tile width or height of 0 from the size in tile pixels,
// aiming at tiles of DEFAULT_TILE_PIXELS.
void defaultTileSize(uint64_t tilePixelsAcross, uint64_t tilePixelsDown, uint32_t *tileWidth,
                     uint32_t *tileHeight)
{
    // Worked in 64 bits like the counts passed in. _create refuses a zero side and a scale below
    // 1, so both counts are at least 1 and the divisions below are defined.
    uint64_t w = *tileWidth;
    uint64_t h = *tileHeight;
    if (w == 0 && h == 0) {
        w = DEFAULT_TILE_SIDE;
        h = DEFAULT_TILE_SIDE;
        // A narrow store gets tiles of its full width, made taller to compensate: 50 across and
        // 1000 down gives w = 50 and h = min(16384 / 50, 1000) = 327.
        if (tilePixelsAcross < DEFAULT_TILE_SIDE) {
            w = tilePixelsAcross;
            h = std::min<uint64_t>(DEFAULT_TILE_PIXELS / w, tilePixelsDown);
        } else if (tilePixelsDown < DEFAULT_TILE_SIDE) {
            // The same for a low store: 1000 across and 10 down gives h = 10 and w = min(1638,
            // 1000) = 1000, a single tile.
            h = tilePixelsDown;
            w = std::min<uint64_t>(DEFAULT_TILE_PIXELS / h, tilePixelsAcross);
        }
    } else if (h == 0) {
        // The given width is kept and the height follows from it: a width of 512 gives 32 rows, or
        // fewer if the store is lower than that.
        h = std::min<uint64_t>(DEFAULT_TILE_PIXELS / w, tilePixelsDown);
    } else if (w == 0) {
        w = std::min<uint64_t>(DEFAULT_TILE_PIXELS / h, tilePixelsAcross);
    }
    // A tile side given wider than DEFAULT_TILE_PIXELS leaves the other at
    // 0 above; one row or column is the least a tile has.
    *tileWidth = uint32_t(std::max<uint64_t>(w, 1));
    *tileHeight = uint32_t(std::max<uint64_t>(h, 1));
}

}  // namespace

// Checks the request, works out the tile grid, turns the background into one pixel of the store's
// type and then lets the concrete kind allocate through __create. Tile sizes are in tile pixels,
// and 0 asks for a default. If anything fails after the grid is set, the box is emptied again, so
// the store reads as not set.
void PIX_STORE::_create(uint32_t width, uint32_t height, Otype type, uint32_t tileWidthIn,
                        uint32_t tileHeightIn, float resolution, COLOR *background, int32_t scaleIn,
                        Boolean option, int32_t backgroundAlpha)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::_create( u_int, u_int, Otype, u_int, u_int, u_int, COLOR*, "
                                "int, Boolean, int )";
    // Tested first because the type indexes pixBytesPerPixel below. This refusal and the next come
    // before any member is written, so earlier geometry survives them.
    if (!isStorableType(type)) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_TYPE_NOT_CORRECT, where);
        return;
    }
    // Boxes are signed 32-bit: a side beyond that has no box.
    if (width == 0 || height == 0 || scaleIn < 1 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) {
        reportError(ERR_PIX_STORE_GEOMETRY, MSG_GEOMETRY_NOT_VALID, where);
        return;
    }
    pixelType = type;
    scale = scaleIn;
    const uint32_t bpp = uint32_t(pixBytesPerPixel[type]);

    uint32_t tw = tileWidthIn;
    uint32_t th = tileHeightIn;
    // The defaults are reckoned in tile pixels, rounded up: a width of 1001 at scale 4 counts as
    // 251.
    if (tw == 0 || th == 0) defaultTileSize(ceilDiv(width, uint64_t(scale)), ceilDiv(height, uint64_t(scale)), &tw, &th);

    // A span is the stretch of store pixels one tile covers: 128 tile pixels at scale 4 span 512.
    // The products are formed in 64 bits so that the limits below are tested on the true values.
    const uint64_t spanX = uint64_t(scale) * tw;
    const uint64_t spanY = uint64_t(scale) * th;
    if (spanX > UINT32_MAX || spanY > UINT32_MAX || uint64_t(tw) * th * bpp > MAX_PAGE_BYTES ||
        uint64_t(width) * bpp > MAX_ROW_BYTES) {
        // pixelType has already been overwritten here, so the geometry is emptied instead of being
        // left half old and half new.
        resetGeometry();
        reportError(ERR_PIX_STORE_GEOMETRY, MSG_GEOMETRY_NOT_VALID, where);
        return;
    }

    // The corners are inclusive: a width of 300 gives right = 299, which is why viewSize adds 1
    // back.
    bbox = BBOX(0, 0, int32_t(width - 1), int32_t(height - 1));
    effectiveBBox = bbox;
    tileWidth = tw;
    tileHeight = th;
    tileSpanX = uint32_t(spanX);
    tileSpanY = uint32_t(spanY);
    // A width of 1000 with a span of 128 gives 8 tiles, of which the last covers only 104 pixels.
    tilesAcross = uint32_t(ceilDiv(width, spanX));
    tilesDown = uint32_t(ceilDiv(height, spanY));

    char pixel[MAX_PIXEL_BYTES] = {};
    // Stays null when there is no background or the colour yields no value, and __create is then
    // told of no background pixel.
    char *pixelPtr = nullptr;
    if (background != nullptr) {
        char *value = nullptr;
        background->viewValue(type, &value);
        if (!errorPending() && value != nullptr) {
            // Copied first because byte 0 is replaced below, and the bytes that viewValue points
            // to must not change.
            std::memcpy(pixel, value, bpp);
            pixelPtr = pixel;
            // Byte 0 of a longer pixel is its opacity. A one-byte pixel has no room for one, so it
            // goes on unchanged and backgroundColor is left alone.
            if (bpp > 1) {
                // Only the low eight bits count: 255 stays 255, while 256 becomes 0.
                pixel[0] = char(backgroundAlpha & 0xff);
                // Only the RGBA pixel holds red, green and blue in bytes 1 to
                // 3; the other types keep the colour through its own model.
                if (type == OTYPE_RGBA) {
                    // The cast to uint8_t keeps bytes above 127 from turning negative where char
                    // is signed; 51 becomes 0.2.
                    backgroundColor->setRGB(uint8_t(pixel[1]) / 255.0f, uint8_t(pixel[2]) / 255.0f,
                                            uint8_t(pixel[3]) / 255.0f);
                } else {
                    backgroundColor->setColor(background);
                }
            }
        }
    }
    // Skipped when the background could not be converted, which leads to the same clearing below
    // as a failed __create.
    if (!errorPending()) {
        // Geometry fields read as signed 32-bit by the kinds: the checks
        // above keep every byte count within range.
        __create(width * bpp, height, type, tw * bpp, th, bpp, bbox, resolution, pixelPtr, scale, option);
    }
    // viewSize and viewPixelType rely on this: without the empty box they would describe a store
    // whose pages were not created.
    if (errorPending()) {
        bbox.makeEmpty();
        tileWidth = 0;
        tileHeight = 0;
        tilesAcross = 0;
        tilesDown = 0;
    }
}

// Here resolution and background come before the tile sizes, while _create takes them after;
// several of these parameters convert silently into one another, so mind the order when changing
// either.
void PIX_STORE::createWithBackground(uint32_t width, uint32_t height, Otype type, float resolution,
                                     COLOR *background, uint32_t tileWidthIn, uint32_t tileHeightIn,
                                     int32_t scaleIn, int32_t backgroundAlpha)
{
    CALL_GUARD guard;
    _create(width, height, type, tileWidthIn, tileHeightIn, resolution, background, scaleIn, FALSE,
            backgroundAlpha);
}

void PIX_STORE::createDefault(uint32_t width, uint32_t height, Otype type, uint32_t tileWidthIn,
                              uint32_t tileHeightIn)
{
    CALL_GUARD guard;
    // With no background the alpha of 0 has no effect; the resolution is 0 and one tile pixel
    // stands for one store pixel.
    _create(width, height, type, tileWidthIn, tileHeightIn, 0.0f, nullptr, 1, FALSE, 0);
}

// Sets the grid from stored values without calling __create, so no pages are made. Both widths are
// in bytes, unlike those of _create, while the heights are in rows.
void PIX_STORE::setGeometry(uint32_t widthBytes, uint32_t height, const BBOX *effective, Otype type,
                            uint32_t tileWidthBytes, uint32_t tileHeight_, int32_t scaleIn)
{
    CALL_GUARD guard;
    static const char where[] = "PIX_STORE::setGeometry( u_int, u_int, const BBOX*, Otype, u_int, u_int, int )";
    // The values come from a stored record: a type, scale or tile size that
    // cannot describe a grid is damage, not data.
    if (!isStorableType(type)) {
        resetGeometry();
        reportError(ERR_PIX_STORE_NOT_SET, MSG_PIX_TYPE_NOT_CORRECT, where);
        return;
    }
    const uint32_t bpp = uint32_t(pixBytesPerPixel[type]);
    // Whole pixels only: 1200 bytes at 4 bytes a pixel make 300, and a width smaller than one
    // pixel makes 0 and so an empty store.
    const uint32_t width = widthBytes / bpp;
    const uint32_t tw = tileWidthBytes / bpp;
    // A scale of 0 or less counts as 0, because a negative one would turn into a huge unsigned
    // number; the zero span is then refused below.
    const uint64_t spanX = uint64_t(scaleIn > 0 ? scaleIn : 0) * tw;
    const uint64_t spanY = uint64_t(scaleIn > 0 ? scaleIn : 0) * tileHeight_;
    // A store without pixels is a valid record: it skips the grid checks and ends with an empty
    // box and no tiles.
    const bool empty = width == 0 || height == 0;
    if (!empty && (scaleIn < 1 || spanX == 0 || spanY == 0 || spanX > UINT32_MAX || spanY > UINT32_MAX ||
                   width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX) ||
                   uint64_t(tw) * tileHeight_ * bpp > MAX_PAGE_BYTES)) {
        resetGeometry();
        reportError(ERR_PIX_STORE_GEOMETRY, MSG_GEOMETRY_NOT_VALID, where);
        return;
    }
    // Members are written only from here on, after every check has passed.
    scale = scaleIn;
    bbox = empty ? BBOX() : BBOX(0, 0, int32_t(width - 1), int32_t(height - 1));
    // With null the effective box keeps its earlier value; it is not derived from the new size.
    if (effective != nullptr) effectiveBBox = *effective;
    tileWidth = tw;
    tileHeight = tileHeight_;
    tileSpanX = uint32_t(spanX);
    tileSpanY = uint32_t(spanY);
    // An empty store may have a span of 0, so the division is avoided for it.
    tilesAcross = empty ? 0 : uint32_t(ceilDiv(width, spanX));
    tilesDown = empty ? 0 : uint32_t(ceilDiv(height, spanY));
    pixelType = type;
}

void PIX_STORE::viewSize(uint32_t *width, uint32_t *height)
{
    CALL_GUARD guard;
    // On this path neither output is written, so callers test for the error before they use the
    // sizes.
    if (bbox.isEmpty()) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_STORE_NOT_SET, "PIX_STORE::viewSize( u_int*, u_int* )");
        return;
    }
    *width = uint32_t(bbox.right - bbox.left + 1);
    *height = uint32_t(bbox.bottom - bbox.top + 1);
}

void PIX_STORE::viewPixelType(Otype *type)
{
    CALL_GUARD guard;
    if (bbox.isEmpty()) {
        reportError(ERR_PIX_STORE_NOT_SET, MSG_STORE_NOT_SET, "PIX_STORE::viewPixelType( Otype* )");
        return;
    }
    *type = pixelType;
}

// Counts the bytes of all pixels without one byte each, the opacity: 100 x 50 pixels of 4 bytes
// give 15000. A store that is not set gives 0 without an error, unlike viewSize.
void PIX_STORE::viewColorByteCount(uint64_t *count) const
{
    if (bbox.isEmpty() || !isStorableType(pixelType)) {
        *count = 0;
        return;
    }
    // The sum is done in 32 bits before the cast; it fits because _create and setGeometry start
    // boxes at 0 and limit each side to INT32_MAX.
    const uint64_t w = uint64_t(bbox.right - bbox.left + 1);
    const uint64_t h = uint64_t(bbox.bottom - bbox.top + 1);
    *count = w * h * uint64_t(pixBytesPerPixel[pixelType] - 1);
}
