/*
 * Keeps a filter plug-in's name and parameter block with a picture operation and replays the
 * filter from them. Both sit in reference slots as byte arrays, and the body repeats the parameter
 * length, so whatever changes the block has to change that number too. The filter run is borrowed
 * from the session: a replay opens it under the stored name, hands over the stored bytes, lets the
 * inherited replay do the work and then discards the run's parameters. Parameters newly acquired
 * from the plug-in are copied back into the slot, and the next replay uses the run as it stands
 * instead of opening it again.
 */
#include "effects/plug_in_effect_op.h"

#include <cstring>
#include <new>
#include <string>

#include "editor/session.h"
#include "effects/plug_in_effect_manager.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "foundation/persd_array.h"
#include "picture/picture/picture.h"

namespace {

constexpr char W_PLUG_IN_OP_CONSTRUCTOR[] = "PLUG_IN_EFFECT_OP::PLUG_IN_EFFECT_OP( )";
constexpr char W_PLUG_IN_OP_SET_NAME[] = "PLUG_IN_EFFECT_OP::setName( char* the_name )";
constexpr char W_PLUG_IN_OP_UPDATE[] = "PLUG_IN_EFFECT_OP::updateParams()";
constexpr char W_PLUG_IN_OP_DUPLICATE[] = "PLUG_IN_EFFECT_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
constexpr char W_PLUG_IN_OP_COPY[] = "PLUG_IN_EFFECT_OP::_copyTo(PLUG_IN_EFFECT_OP*)";
constexpr char W_PLUG_IN_OP_PERFORM[] = "PLUG_IN_EFFECT_OP::_perform()";

constexpr int32_t NAME_SLOT = 6;
constexpr int32_t PARAM_SLOT = 7;
constexpr int32_t MESSAGE_NOT_FOUND = 4082;
constexpr int32_t MESSAGE_SKIPPED = 4074;
constexpr int32_t MESSAGE_SKIP_MISSING = 3044;
constexpr int16_t RESULT_FILE_NOT_FOUND = -43;

PERS_TYPE_REGISTRAR plugInEffectOpRegistrar(PLUG_IN_EFFECT_OP_TYPE, buildPersObject<PLUG_IN_EFFECT_OP>);

// Builds an array of one-byte elements and fills it from bytes. With null bytes the content is
// left for the caller to write, as updateParams does. Returns null with an error pending on
// failure, so callers test only the pointer.
PERSD_ARRAY *byteArray(const void *bytes, int32_t count, const char *where)
{
    auto *array = new (std::nothrow) PERSD_ARRAY(1, count, PERSD_ARRAY::newArgs());
    if (array == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    // The constructor reports failure through the error slots, so a non-null pointer alone does
    // not prove the array usable.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete array;
        return nullptr;
    }
    if (bytes != nullptr && count > 0)
        std::memcpy(array->viewData(), bytes, size_t(count));
    return array;
}

SESSION *plugInSession() { return SESSION::current(); }

}  // namespace

PLUG_IN_EFFECT_OP::PLUG_IN_EFFECT_OP() : EFFECT_OP(TRUE, newArgs()) { construct(); }

PLUG_IN_EFFECT_OP::PLUG_IN_EFFECT_OP(const ImplConstr &args) : EFFECT_OP(TRUE, args) { construct(); }

void PLUG_IN_EFFECT_OP::construct()
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(PLUG_IN_EFFECT_OP_TYPE, PLUG_IN_EFFECT_OP_BODY, PLUG_IN_EFFECT_OP_REF_SLOTS);
    // An operation that belongs to no file has no stored state to verify.
    if (errorPending() || file == nullptr)
        return;
    if (!checkStored())
        markBroken();
}

// Tests the rules the accessors rely on: no effect in the inherited slot, a zero-terminated name
// if there is one, and a parameter array exactly as long as the size in the body. A size of 12
// needs 12 one-byte elements, and a size of 0 needs an empty slot. The first broken rule is the
// one reported.
bool PLUG_IN_EFFECT_OP::checkStored()
{
    const char *why = nullptr;
    PERS_OBJECT *effect = viewRef(EFFECT_OP_EFFECT_SLOT);
    PERS_OBJECT *name = viewRef(NAME_SLOT);
    PERS_OBJECT *params = viewRef(PARAM_SLOT);
    PERSD_ARRAY *nameBytes = nameArray();
    PERSD_ARRAY *paramBytes = paramArray();
    const int32_t size = viewParamSize();
    if (effect != nullptr)
        why = "A plug-in operation holds an effect of its own";
    else if (name != nullptr && (nameBytes == nullptr || nameBytes->viewElementSize() != 1 ||
                                 nameBytes->viewElementCount() < 1 ||
                                 nameBytes->viewData()[nameBytes->viewElementCount() - 1] != 0))
        why = "A plug-in operation's name is not a terminated text";
    else if (size < 0 || (params == nullptr) != (size == 0))
        why = "A plug-in operation's parameter size does not match its parameters";
    else if (params != nullptr && (paramBytes == nullptr || paramBytes->viewElementSize() != 1 ||
                                   paramBytes->viewElementCount() != size))
        why = "A plug-in operation's parameters are not a byte block of their size";
    if (why == nullptr)
        return true;
    reportError(ERR_DAMAGED_OBJECT, why, W_PLUG_IN_OP_CONSTRUCTOR);
    return false;
}

PLUG_IN_EFFECT_OP::~PLUG_IN_EFFECT_OP()
{
    // During unloading the arrays are left alone, and with fewer references than PARAM_SLOT the
    // two slots are not touched.
    if (isUnloading() || refCount < PARAM_SLOT)
        return;
    replaceArray(NAME_SLOT, nullptr);
    replaceArray(PARAM_SLOT, nullptr);
}

PERSD_ARRAY *PLUG_IN_EFFECT_OP::nameArray() const { return slotPart<PERSD_ARRAY>(NAME_SLOT); }

PERSD_ARRAY *PLUG_IN_EFFECT_OP::paramArray() const { return slotPart<PERSD_ARRAY>(PARAM_SLOT); }

// Puts array, which may be null, into the slot and deletes the one it displaces. The slot is
// switched before the delete, so it never refers to a deleted object, and passing the array
// already held deletes nothing.
void PLUG_IN_EFFECT_OP::replaceArray(int32_t slot, PERSD_ARRAY *array)
{
    PERS_OBJECT *old = viewRef(slot);
    setRef(slot, array);
    if (isPersObjectRef(old) && old != array && PERS_OBJECT::isLive(old))
        delete old;
}

// The pointer leads into the stored array and is good only until the name slot is replaced.
// Without a name the result is an empty string, never null.
const char *PLUG_IN_EFFECT_OP::viewPlugInName() const
{
    PERSD_ARRAY *array = nameArray();
    return array != nullptr ? reinterpret_cast<const char *>(array->viewData()) : "";
}

int32_t PLUG_IN_EFFECT_OP::viewParamSize() const { return getInt32(body, PLUG_IN_EFFECT_OP_PARAM_SIZE); }

const unsigned char *PLUG_IN_EFFECT_OP::viewParams() const
{
    PERSD_ARRAY *array = paramArray();
    return array != nullptr ? array->viewData() : nullptr;
}

void PLUG_IN_EFFECT_OP::setName(const char *name)
{
    CALL_GUARD guard;
    if (name == nullptr)
        name = "";
    // The count includes the terminator that checkStored insists on, so "abc" takes 4 bytes. The
    // new array is built before the old one goes, so a failed allocation keeps the old name.
    PERSD_ARRAY *array = byteArray(name, int32_t(std::strlen(name) + 1), W_PLUG_IN_OP_SET_NAME);
    if (array != nullptr)
        replaceArray(NAME_SLOT, array);
}

void PLUG_IN_EFFECT_OP::viewAttributes(GEOM_INTERP **interp_ptr, char *name, size_t size) const
{
    if (interp_ptr != nullptr)
        *interp_ptr = interpPart();
    if (name != nullptr && size > 0) {
        std::strncpy(name, viewPlugInName(), size - 1);
        // strncpy adds no terminator when the text fills the space. With a size of 8, at most 7
        // characters are copied and the last byte is zeroed here.
        name[size - 1] = '\0';
    }
}

void PLUG_IN_EFFECT_OP::openPlugIn()
{
    CALL_GUARD guard;
    SESSION *session = plugInSession();
    if (session == nullptr) {
        reportInvalidInvocation("PLUG_IN_EFFECT_OP::openPlugIn()");
        return;
    }
    session->viewPlugInEffectManager(&filterRun);
    if (errorPending())
        return;
    if (filterRun == nullptr) {
        reportInvalidInvocation("PLUG_IN_EFFECT_OP::openPlugIn()");
        return;
    }
    // The run is shared through the session, so it has to be given this operation's name before
    // handOverParams or a perform uses it.
    filterRun->setPlugInName(viewPlugInName());
}

void PLUG_IN_EFFECT_OP::closePlugIn()
{
    // Only the parameters are dropped. The session owns the run, and filterRun keeps pointing to
    // it.
    if (filterRun != nullptr)
        filterRun->discardParams();
}

void PLUG_IN_EFFECT_OP::handOverParams()
{
    if (filterRun != nullptr && paramArray() != nullptr)
        filterRun->setParamBlock(reinterpret_cast<const char *>(viewParams()), viewParamSize());
}

// Starts the plug-in's acquisition from the stored parameters and, when it ends with result 0 and
// no error, saves the new block here. Needs openPlugIn first, since a null filterRun is reported
// as an invalid call.
void PLUG_IN_EFFECT_OP::acquireParams(int16_t *result)
{
    CALL_GUARD guard;
    *result = 0;
    if (filterRun == nullptr) {
        reportInvalidInvocation("PLUG_IN_EFFECT_OP::acquireParams( short * )");
        return;
    }
    handOverParams();
    if (errorPending())
        return;
    filterRun->acquireParam(result);
    if (!errorPending() && *result == 0) {
        updateParams();
        if (!errorPending())
            freshParams = TRUE;
        return;
    }
    // A missing plug-in folder becomes a silent abort plus a message naming the plug-in. Other
    // failures stay pending as they are.
    if (errorPending() && *result == RESULT_FILE_NOT_FOUND && errorCode[errorLevel] == ERR_PLUG_IN_FOLDER_GONE) {
        clearError();
        reportError(ERR_SILENT_ABORT, "", "PLUG_IN_EFFECT_OP::acquireParams( short * )");
        if (SESSION *session = plugInSession())
            session->showFormattedMessage(MESSAGE_NOT_FOUND, viewPlugInName(), nullptr);
    }
}

// Copies the run's current parameters into the slot. An array of matching length is overwritten in
// place; if 12 bytes are stored and the run now has 20, the old array is dropped and a new one
// made. A size of 0 leaves the slot empty.
void PLUG_IN_EFFECT_OP::updateParams()
{
    CALL_GUARD guard;
    if (filterRun == nullptr)
        return;
    int32_t size = 0;
    filterRun->viewParamSize(&size);
    PERSD_ARRAY *array = paramArray();
    if (array != nullptr && array->viewElementCount() != size) {
        replaceArray(PARAM_SLOT, nullptr);
        array = nullptr;
    }
    if (size > 0) {
        if (array == nullptr) {
            array = byteArray(nullptr, size, W_PLUG_IN_OP_UPDATE);
            if (array == nullptr)
                return;
            replaceArray(PARAM_SLOT, array);
        }
        filterRun->copyParams(reinterpret_cast<char *>(array->viewData()));
    }
    // Written after the slot is settled, so the number matches the array; a negative size is
    // stored as 0.
    putInt32(body, PLUG_IN_EFFECT_OP_PARAM_SIZE, size > 0 ? size : 0);
}

// Opens the run and hands over the parameters if that has not happened yet, and leaves it open. An
// error gives FALSE and stays pending, so FALSE alone does not mean the plug-in was not found.
Boolean PLUG_IN_EFFECT_OP::isPlugInAvailable()
{
    CALL_GUARD guard;
    if (filterRun == nullptr) {
        openPlugIn();
        if (!errorPending())
            handOverParams();
    }
    if (errorPending() || filterRun == nullptr)
        return FALSE;
    Boolean found = FALSE;
    filterRun->viewManager()->findPlugIn(filterRun->viewPlugInName(), &found);
    return errorPending() ? FALSE : found;
}

Boolean PLUG_IN_EFFECT_OP::confirmSkipMissingPlugIn()
{
    SESSION *session = plugInSession();
    if (session == nullptr)
        return FALSE;
    const std::string quoted =
        std::string("Plug-in \"") + (filterRun != nullptr ? filterRun->viewPlugInName() : viewPlugInName()) + "\"";
    // Only the answer 0 counts as consent to skip; without a session the method has already
    // returned FALSE.
    return session->showFormattedMessage(MESSAGE_SKIP_MISSING, quoted.c_str(), nullptr) == 0 ? TRUE : FALSE;
}

void PLUG_IN_EFFECT_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *picture = viewWorkPicture();
    if (filterRun == nullptr || picture == nullptr) {
        reportInvalidInvocation(W_PLUG_IN_OP_PERFORM);
        return;
    }
    float opacity = 1.0f;
    viewOpacity(&opacity);
    // The filter run is itself the colour effect applied here, with the operation's own shape,
    // opacity and attenuator.
    picture->applyEffectToArea(interpPart(), shapePart(), usesRegionLayer() ? 1 : 0, SCPixelType(), filterRun,
                               opacity, 0, nullptr, attenuatorPart());
    // A plug-in that cannot be found ends as a silent abort with a skip message. The pending error
    // is cleared first so that the abort code takes its place.
    if (errorPending() && errorCode[errorLevel] == ERR_PLUG_IN_NOT_FOUND) {
        clearError();
        reportError(ERR_SILENT_ABORT, "", W_PLUG_IN_OP_PERFORM);
        if (SESSION *session = plugInSession())
            session->showFormattedMessage(MESSAGE_SKIPPED, viewPlugInName(), nullptr);
    }
}

void PLUG_IN_EFFECT_OP::replayOn(PICTURE *picture)
{
    CALL_GUARD guard;
    // Set by a successful acquireParams and used up by one replay. Opening the run again is
    // unnecessary here, and this path does not discard the parameters afterwards.
    if (freshParams && filterRun != nullptr) {
        // The parameters just acquired are still live in the filter run.
        GRAPHIST_GI_OP::replayOn(picture);
        freshParams = FALSE;
        return;
    }
    openPlugIn();
    if (!errorPending())
        handOverParams();
    if (!errorPending())
        GRAPHIST_GI_OP::replayOn(picture);
    // Reached after a failed open or replay as well, so the shared run does not keep this
    // operation's parameters. The nested level sets the cleanup apart from an error still pending.
    NESTED_LEVEL cleanup;
    closePlugIn();
}

void PLUG_IN_EFFECT_OP::copyTo(BRED_OP *other)
{
    if (other != nullptr && other->viewKind() == PLUG_IN_OP_KIND)
        _copyTo(other);
}

void PLUG_IN_EFFECT_OP::_copyTo(BRED_OP *other_op)
{
    CALL_GUARD guard;
    auto *other = dynamic_cast<PLUG_IN_EFFECT_OP *>(other_op);
    if (other == nullptr) {
        reportInvalidInvocation(W_PLUG_IN_OP_COPY);
        return;
    }
    if (other == this)
        return;
    const char *name = viewPlugInName();
    PERSD_ARRAY *nameCopy = byteArray(name, int32_t(std::strlen(name) + 1), W_PLUG_IN_OP_COPY);
    if (nameCopy == nullptr)
        return;
    other->replaceArray(NAME_SLOT, nameCopy);
    const int32_t size = viewParamSize();
    PERSD_ARRAY *paramCopy = nullptr;
    if (size > 0 && paramArray() != nullptr) {
        paramCopy = byteArray(viewParams(), size, W_PLUG_IN_OP_COPY);
        if (paramCopy == nullptr)
            return;
    }
    other->replaceArray(PARAM_SLOT, paramCopy);
    // The size follows from whether a copy was made, which keeps the pairing checkStored demands:
    // no array, size 0.
    putInt32(other->body, PLUG_IN_EFFECT_OP_PARAM_SIZE, paramCopy != nullptr ? size : 0);
    GRAPHIST_GI_OP::_copyTo(other);
}

// Gives back a copy of this operation for mgr. While an entity table exists, a copy registered
// earlier is reused and refilled, so repeated calls lead to the same object. *dup is set only on
// success, and *created tells whether the copy is new.
void PLUG_IN_EFFECT_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **dup, Boolean *created)
{
    CALL_GUARD guard;
    PLUG_IN_EFFECT_OP *copy = nullptr;
    bool made = false;
    PERS_OBJECT *earlier = nullptr;
    if (entityTableExists() && viewEarlierCopy(objectId, mgr, &earlier, W_PLUG_IN_OP_DUPLICATE)) {
        copy = dynamic_cast<PLUG_IN_EFFECT_OP *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "A copy of another kind is registered for the operation",
                        W_PLUG_IN_OP_DUPLICATE);
            return;
        }
    } else if (!errorPending()) {
        copy = new (std::nothrow) PLUG_IN_EFFECT_OP();
        if (copy == nullptr) {
            reportOutOfMemory(W_PLUG_IN_OP_DUPLICATE);
            return;
        }
        made = true;
    }
    if (!errorPending()) {
        if (created != nullptr)
            *created = made ? TRUE : FALSE;
        copy->setOwnOpRasterMgr(mgr);
        if (made || created == nullptr)
            copy->setRecorded(TRUE);
        setOpRasterMgr(mgr);
        _copyTo(copy);
    }
    // Registered only once it is completely filled, so a later lookup cannot find a half-made
    // copy.
    if (!errorPending() && made && entityTableExists())
        addToEntityTable(objectId, copy);
    if (errorPending()) {
        // A reused copy belongs to an earlier call, so only one made here is deleted on failure.
        if (made) {
            NESTED_LEVEL cleanup;
            delete copy;
        }
        return;
    }
    *dup = copy;
}

// Compares cheapest first: name, including case, then size, then the parameter bytes, and last the
// inherited state. Two operations without parameters pass the byte test.
Boolean PLUG_IN_EFFECT_OP::isEquivalent(BRED_OP *other_op)
{
    auto *other = dynamic_cast<PLUG_IN_EFFECT_OP *>(other_op);
    if (other == nullptr || std::strcmp(viewPlugInName(), other->viewPlugInName()) != 0)
        return FALSE;
    const int32_t size = viewParamSize();
    if (size != other->viewParamSize())
        return FALSE;
    if (size > 0 && (viewParams() == nullptr || other->viewParams() == nullptr ||
                     std::memcmp(viewParams(), other->viewParams(), size_t(size)) != 0))
        return FALSE;
    return GRAPHIST_GI_OP::isEquivalent(other);
}

Boolean PLUG_IN_EFFECT_OP::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    return GRAPHIST_GI_OP::interpolate(from, to, fraction);
}
