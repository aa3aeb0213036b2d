// PLUG_IN_EFFECT_OP: the undoable operation that applies one filter
// plug-in.  Instead of an effect of its own it records the plug-in's name
// and the parameter block the plug-in returned, and at every perform or
// replay hands both to the session's PLUG_IN_EFFECT_MANAGER, which loads
// the module and runs it again.
//
// Persistent type 200, body 208 bytes, 7 references; kind 48.
//   0..203  the effect-operation base record
//   204     int32 parameter size (bytes of slot 7's block; 0 when none)
//   slot 5  empty (the effect is the session's filter-run object)
//   slot 6  the name: a PERSD_ARRAY of one-byte elements, zero-terminated
//   slot 7  the parameters: a PERSD_ARRAY of exactly the parameter size
//           one-byte elements, or empty
// A stored op whose name is not a terminated text, whose parameter block
// differs from its stated size, or whose slot 5 holds anything is refused
// as damaged.  An older 204-byte record reads with parameter size 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effects/effect_op.h"
#include "picture/op_bases/plug_in_check.h"

class GEOM_INTERP;
class PERSD_ARRAY;
class PLUG_IN_EFFECT_MANAGER;

constexpr int32_t PLUG_IN_EFFECT_OP_TYPE = 200;
constexpr int32_t PLUG_IN_EFFECT_OP_BODY = 208;
constexpr int32_t PLUG_IN_EFFECT_OP_REF_SLOTS = 7;
constexpr int32_t PLUG_IN_EFFECT_OP_PARAM_SIZE = 204;

class PLUG_IN_EFFECT_OP final : public EFFECT_OP, public PLUG_IN_CHECK {
public:
    PLUG_IN_EFFECT_OP();
    explicit PLUG_IN_EFFECT_OP(const ImplConstr &args);
    ~PLUG_IN_EFFECT_OP() override;
    static ImplConstr newArgs() { return newPersArgs(PLUG_IN_EFFECT_OP_TYPE, PLUG_IN_EFFECT_OP_BODY, 32); }

    int32_t viewKind() override { return PLUG_IN_OP_KIND; }
    void setName(const char *name);
    // The interpreter (slot 3) and the name, cut to the buffer's size.
    void viewAttributes(GEOM_INTERP **interp_ptr, char *name, size_t size) const;
    const char *viewPlugInName() const override;
    int32_t viewParamSize() const;
    const unsigned char *viewParams() const;

    void openPlugIn();
    void closePlugIn();
    void acquireParams(int16_t *result);
    void updateParams();
    Boolean isPlugInAvailable() override;
    Boolean confirmSkipMissingPlugIn() override;

    void replayOn(PICTURE *picture) override;
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **dup, Boolean *created) override;
    void copyTo(BRED_OP *other) override;
    void _copyTo(BRED_OP *other) override;
    Boolean isEquivalent(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void initForStroke() override {}
    void termForStroke() override {}
    PLUG_IN_EFFECT_MANAGER *viewFilterRun() const { return filterRun; }
    Boolean viewFreshParams() const { return freshParams; }

protected:
    void _perform() override;

private:
    void construct();
    bool checkStored();
    PERSD_ARRAY *nameArray() const;
    PERSD_ARRAY *paramArray() const;
    void replaceArray(int32_t slot, PERSD_ARRAY *array);
    void handOverParams();

    PLUG_IN_EFFECT_MANAGER *filterRun = nullptr;
    Boolean freshParams = FALSE;
};
