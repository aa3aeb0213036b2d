// EFFECT_OP_OF: the pattern every concrete effect operation follows, once.
// `OP` is the concrete class and names its values:
//   OP::TYPE           persistent type (body 204 bytes, 5 references)
//   OP::KIND           kind code (viewKind)
//   OP::W_CONSTRUCTOR  where text of the constructor
//   OP::W_DUPLICATE    where text of duplicate
// `FX` is the effect class, with a static `newArgs()` for a new effect.
//
// - Construction: a new operation makes its effect into slot 5 (out of
//   memory reports 1 under the constructor's where text and leaves the slot
//   null); a rebuilt one gets it from the file, widened to 204 bytes and 5
//   references under its own type, and refuses a slot 5 that holds anything
//   but an `FX` (-4304).
// - The destructor deletes the effect (once; a file being unloaded deletes
//   its objects itself).
// - `copyTo` copies only into an operation of the same kind code;
//   `isEquivalent` needs the same persistent type.
// - `duplicate`: within a duplication pass (the persistent objects' entity
//   table) every ask for a copy of this operation gets the one copy, made
//   the first time and registered once whole; otherwise a new copy each
//   time.  A copy made here is marked as a recorded copy.  On failure a copy
//   made here is deleted (it was never registered), one the table handed
//   over is left alone, and the out-pointer keeps its value.
#pragma once

#include <new>

#include "paint/effect.h"
#include "effects/effect_op.h"
#include "foundation/error_slots.h"

template <class OP, class FX>
class EFFECT_OP_OF : public EFFECT_OP {
public:
    explicit EFFECT_OP_OF(const ImplConstr &args) : EFFECT_OP(TRUE, args) { construct(); }
    // The operations that work on an area by default.
    EFFECT_OP_OF(int32_t area_value, const ImplConstr &args) : EFFECT_OP(TRUE, area_value, args) { construct(); }
    ~EFFECT_OP_OF() override
    {
        if (refCount >= EFFECT_OP_EFFECT_SLOT && !isUnloading())
            putEffect(nullptr);
    }

    static ImplConstr newArgs() { return newPersArgs(OP::TYPE, EFFECT_OP_BODY_END, EFFECT_OP_REF_BYTES); }

    int32_t viewKind() override { return OP::KIND; }
    // The effect as its own class; null when the slot is empty.
    FX *viewOwnEffect() const { return dynamic_cast<FX *>(viewEffect()); }

    void copyTo(BRED_OP *other) override
    {
        if (other != nullptr && other->viewKind() == OP::KIND)
            _copyEffectTo(other);
    }

    Boolean isEquivalent(BRED_OP *other) override
    {
        return other != nullptr && other->viewType() == OP::TYPE && EFFECT_OP::isEquivalent(other) ? TRUE : FALSE;
    }

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **dup, Boolean *created) override
    {
        CALL_GUARD guard;
        OP *copy = nullptr;
        bool made = false;
        PERS_OBJECT *earlier = nullptr;
        if (entityTableExists() && viewEarlierCopy(objectId, mgr, &earlier, OP::W_DUPLICATE)) {
            copy = dynamic_cast<OP *>(earlier);
            if (copy == nullptr) {
                reportError(ERR_DAMAGED_OBJECT, "A copy of another kind is registered for the operation",
                            OP::W_DUPLICATE);
                return;
            }
        } else if (!errorPending()) {
            copy = new (std::nothrow) OP(OP::newArgs());
            if (copy == nullptr) {
                reportOutOfMemory(OP::W_DUPLICATE);
                return;
            }
            made = true;
        }
        if (errorPending()) {
            dropFailedCopy(copy, made);
            return;
        }
        if (created != nullptr)
            *created = made ? TRUE : FALSE;
        copy->setOwnOpRasterMgr(mgr);
        if (made || created == nullptr)
            copy->setRecorded(TRUE);
        setOpRasterMgr(mgr);
        _copyEffectTo(copy);
        if (errorPending()) {
            dropFailedCopy(copy, made);
            return;
        }
        // Registered only once whole, so that the table never holds a
        // copy that a failure deleted.
        if (made && entityTableExists())
            addToEntityTable(objectId, copy);
        if (errorPending()) {
            dropFailedCopy(copy, made);
            return;
        }
        *dup = copy;
    }

protected:
    // Deletes a copy made by this call; a copy the table handed over
    // stays the table's.
    static void dropFailedCopy(OP *copy, bool made)
    {
        if (!made)
            return;
        NESTED_LEVEL cleanup;
        delete copy;
    }

private:
    void construct()
    {
        CALL_GUARD guard;
        if (errorPending() || body == nullptr)
            return;
        if (file == nullptr) {
            setRef(EFFECT_OP_EFFECT_SLOT, nullptr);
            FX *effect = new (std::nothrow) FX(FX::newArgs());
            if (effect == nullptr) {
                reportOutOfMemory(OP::W_CONSTRUCTOR);
                return;
            }
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                delete effect;
                return;
            }
            setRef(EFFECT_OP_EFFECT_SLOT, effect);
        }
        upgradeLevel(OP::TYPE, EFFECT_OP_BODY_END, EFFECT_OP_REF_SLOTS);
        if (errorPending() || file == nullptr)
            return;
        if (!checkEffectSlot(OP::W_CONSTRUCTOR)) {
            markBroken();
            return;
        }
        PERS_OBJECT *held = viewRef(EFFECT_OP_EFFECT_SLOT);
        if (isPersObjectRef(held) && dynamic_cast<FX *>(held) == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "An effect operation holds an effect of another kind", OP::W_CONSTRUCTOR);
            markBroken();
        }
    }
};

// An operation whose effect turns or bends the pixels of whole areas (the
// twirl and the other distortions): a selection of groups or fast mode does
// not run it, and the effect brush lays it plop by plop, each over its
// plop's box.
template <class OP, class FX>
class DISTORTION_OP_OF : public EFFECT_OP_OF<OP, FX> {
public:
    using EFFECT_OP_OF<OP, FX>::EFFECT_OP_OF;

protected:
    Boolean keepsOffGroupsAndFastMode() override { return TRUE; }
};
