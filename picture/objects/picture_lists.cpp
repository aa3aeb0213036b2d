/*
 * Registers a builder for six persistent types, each under its own type number, and defines the
 * constructor of the one record class among them.
 */
#include "picture/objects/picture_lists.h"

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"

namespace {

PERS_TYPE_REGISTRAR graphicListRegistrar(GRAPHIC_LIST_TYPE, buildPersObject<GRAPHIC_LIST>);
PERS_TYPE_REGISTRAR regionListRegistrar(REGION_LIST_TYPE, buildPersObject<REGION_LIST>);
PERS_TYPE_REGISTRAR lensListRegistrar(LENS_LIST_TYPE, buildPersObject<LENS_LIST>);
PERS_TYPE_REGISTRAR groupListRegistrar(GROUP_LIST_TYPE, buildPersObject<GROUP_LIST>);
PERS_TYPE_REGISTRAR legacyListRegistrar(LEGACY_LIST_TYPE, buildPersObject<LEGACY_LIST>);
PERS_TYPE_REGISTRAR legacyRecordRegistrar(LEGACY_RECORD_TYPE, buildPersObject<LEGACY_RECORD>);

} // namespace

LEGACY_RECORD::LEGACY_RECORD(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // Only a record with a file is brought up to 20 body bytes and two references; one without a
    // file stays as built.
    if (file != nullptr)
        upgradeLevel(LEGACY_RECORD_TYPE, 20, 2);
}
