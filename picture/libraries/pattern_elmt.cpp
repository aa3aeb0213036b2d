/*
 * Builds, reads and frees the entries of a pattern library. The library fetches its list through
 * the root reference, makes an entry, lets createFrom fill it from the sources and appends it; an
 * entry that fails on the way is deleted again. Steps report through the shared error state rather
 * than return values, so errorPending is tested after them, and the order of the steps decides
 * what a failure leaves behind.
 */
#include "picture/libraries/pattern_elmt.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/library_roots.h"
#include "pixels/box_raster.h"
#include "pixels/raster_file.h"

namespace {

PERS_TYPE_REGISTRAR registrar(PATTERN_ELMT_TYPE, buildPersObject<PATTERN_ELMT>);

const char W_CREATE_FROM[] = "PATTERN_ELMT::createFrom( PIX_STORE *, const BBOX&, \t\t\t\tOP_RASTER_MGR *, vchar * )";

} // namespace

PATTERN_ELMT::PATTERN_ELMT(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(PATTERN_ELMT_TYPE, 68, 2);
}

PATTERN_ELMT::~PATTERN_ELMT()
{
    CALL_GUARD guard;
    // Unloaded with its file, the store is the file's.
    if (isUnloading() || refCount < 1)
        return;
    // The store is fetched before the slot is cleared, as viewStore reads the slot; clearing it
    // before the delete keeps the slot from pointing at a deleted object.
    PIX_STORE *store = viewStore();
    if (store == nullptr)
        return;
    store->freeStorage();
    setRef(1, nullptr);
    delete store;
}

PIX_STORE *PATTERN_ELMT::viewStore() const
{
    // A record with too few references gives null instead of a read past its slots. The reference
    // test comes before the cast because dynamic_cast needs a real object behind the pointer.
    PERS_OBJECT *slot = refCount >= 1 ? viewRef(1) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<PIX_STORE *>(slot) : nullptr;
}

PIX_STORE *PATTERN_ELMT::viewPreview() const
{
    PERS_OBJECT *slot = refCount >= 2 ? viewRef(2) : nullptr;
    return isPersObjectRef(slot) ? dynamic_cast<PIX_STORE *>(slot) : nullptr;
}

void PATTERN_ELMT::viewName(char *out) const { getName(body, 4, PATTERN_NAME_BYTES, out); }

void PATTERN_ELMT::makeStore(int32_t slot, PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    RASTER_FILE *store = nullptr;
    makeBoxRaster(source, box, mgr, OTYPE_RGBA, W_CREATE_FROM, &store);
    // A store made so far stays in its slot, also after a failure.
    if (store != nullptr)
        setRef(slot, store);
}

void PATTERN_ELMT::createFrom(PIX_STORE *source, const BBOX &box, OP_RASTER_MGR *mgr, vchar *name,
                              PIX_STORE *source2, const BBOX &box2)
{
    CALL_GUARD guard;
    // The terminator takes one of the 64 bytes: 63 characters pass, 64 are refused. Tested before
    // a slot is touched, so a refused name leaves the entry as it was.
    if (name == nullptr || std::strlen(name) >= size_t(PATTERN_NAME_BYTES)) {
        reportError(ERR_INVALID_INVOCATION, "The pattern name is longer than 63 characters", W_CREATE_FROM);
        return;
    }
    setRef(1, nullptr);
    makeStore(1, source, box, mgr);
    if (errorPending())
        return;
    if (source2 != nullptr) {
        setRef(2, nullptr);
        makeStore(2, source2, box2, mgr);
        if (errorPending())
            return;
    }
    // Written last: when either store fails, the entry keeps the name it had.
    putName(body, 4, PATTERN_NAME_BYTES, name);
}

// ---------------------------------------------------------------------------
// The pattern library's contents

void PATTERN_LIBRARY::addPatternFrom(PIX_STORE *source, const BBOX &box, vchar *name, PIX_STORE *source2,
                                     const BBOX &box2)
{
    CALL_GUARD guard;
    static const char where[] = "PATTERN_LIBRARY::addPatternFrom( PIX_STORE *, const BBOX&, vchar *, PIX_STORE *, "
                                "const BBOX& )";
    PERS_OBJECT *contents = nullptr;
    viewRootRef1(&contents);
    if (errorPending())
        return;
    PATTERN_ELEMENT_LIST *list = dynamic_cast<PATTERN_ELEMENT_LIST *>(contents);
    if (list == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The library has no pattern list", where);
        return;
    }
    PATTERN_ELMT *element = new (std::nothrow) PATTERN_ELMT(PATTERN_ELMT::newArgs());
    if (element == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    // The constructor can leave an error too; then both steps are skipped and the entry goes
    // straight to the cleanup.
    if (!errorPending())
        element->createFrom(source, box, opRasterMgr, name, source2, box2);
    if (!errorPending())
        list->addAtEnd(element);
    if (errorPending()) {
        // A failed insertion leaves the list as it was.
        NESTED_LEVEL cleanup;
        delete element;
    }
}

void PATTERN_LIBRARY::viewElementAt(Ordinal ordinal, PATTERN_ELMT **element)
{
    CALL_GUARD guard;
    *element = nullptr;
    PERS_OBJECT *contents = nullptr;
    viewRootRef1(&contents);
    if (errorPending())
        return;
    PATTERN_ELEMENT_LIST *list = dynamic_cast<PATTERN_ELEMENT_LIST *>(contents);
    // Unlike adding, looking up reports no error here: the caller just gets null.
    if (list == nullptr)
        return;
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    list->viewFirst(&member, &found);
    // Ordinals count from 0: ordinal 2 takes the first member and two steps on. The walk stops
    // once found turns false, and the output then stays null.
    for (Ordinal k = 0; found && k < ordinal && !errorPending(); ++k)
        list->viewNext(&member, &found);
    if (errorPending() || !found)
        return;
    *element = dynamic_cast<PATTERN_ELMT *>(member);
}
