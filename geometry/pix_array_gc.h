// PIX_ARRAY_GC: the shape through which a stroke effect is applied plop by
// plop.  A brush interpreter lays the next part of a stroke into a run
// list; the coverage of what was laid is added into a byte array (one byte
// per pixel of the array box at 1/reduce of the picture's resolution,
// saturating at 255) and the plop box records where; the effect then uses
// this shape as its selection, whose interior is that array read out as
// pixel runs.
//
// Stored (type 224, 96 bytes, two reference slots): the GEOM_COMP part,
// the array box at 64 and the plop box at 80 (top, left, right, bottom,
// signed 32-bit); slot 2 the byte array (a PERSD_ARRAY of 1-byte elements,
// one per pixel of the array box) or null.  A stored shape whose array does
// not match its box, or whose boxes are inverted beyond empty, is refused.
//
// Runs that fall outside the array are dropped, never written; a stroke
// that ends without laying a run ends the plop loop.  The interior pass
// keeps its position in the shape.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/geom_comp.h"

class PERSD_ARRAY;
class PIX_VEC;

constexpr int32_t PIX_ARRAY_GC_TYPE = 224;
constexpr int32_t PIX_ARRAY_GC_BODY_BYTES = 96;
constexpr int32_t PIX_ARRAY_GC_REF_BYTES = 12;
constexpr int32_t ERR_PIX_ARRAY_INIT = -50301;   // "loadInterior(...) has not been initialized"
constexpr int32_t ERR_PIX_ARRAY_VEC_KIND = -50302; // "Bad pix vec type"

// What a stroke asks of its brush beyond the interpreter protocol; a brush
// interpreter implements it.  An interpreter without it lays the whole
// stroke at once.
class PLOP_TIP {
public:
    virtual ~PLOP_TIP() = default;
    virtual void viewTipSize(int32_t &width, int32_t &height) = 0;
    virtual Boolean isOnePlopAtATime() = 0;
    virtual void clearOnePlopAtATime() = 0;
};

class PIX_ARRAY_GC : public GEOM_COMP {
public:
    static ImplConstr newArgs() { return newPersArgs(PIX_ARRAY_GC_TYPE, PIX_ARRAY_GC_BODY_BYTES, PIX_ARRAY_GC_REF_BYTES); }
    explicit PIX_ARRAY_GC(const ImplConstr &args);
    ~PIX_ARRAY_GC() override;

    // The stroke.  The run list is the caller's scratch list (the
    // session's); null makes the shape use one of its own.
    void initForStroke(GEOM_INTERP *interp, GEOM_COMP *shape, int32_t reduce_factor, PIX_VEC_LIST *run_list = nullptr);
    void addForOnePlop(Boolean *is_complete_ptr);
    void endStroke();

    void _expandToInclude(const BBOX &exp_bbox);
    void _clearArray();
    void _fillArray(unsigned char fill);

    BBOX viewArrayBBox() const;
    BBOX viewPlopBBox() const;
    PERSD_ARRAY *viewArray() const;
    Boolean isInStroke() const { return inStroke; }

    void viewCentroid(LONG_POINT &centroid) override;
    using GEOM_COMP::viewCentroid;
    void viewBBox(BBOX &box) override;
    using GEOM_COMP::viewBBox;
    Boolean isClosed() override { return TRUE; }
    void initForLoadInterior(int32_t reduce_fact) override;
    // A new window (the next tile) starts the interior pass over it.
    void setInteriorBBox(const BBOX &box) override;
    void loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr) override;
    using GEOM_COMP::loadInterior;
    void endLoadInterior() override;
    void duplicate(GEOM_COMP **copy_ptr) override;
    Boolean isAnalytic() override { return FALSE; }
    void copyTo(GEOM_COMP *dest) override;
    virtual void loadPlopInto(Otype type, char *buffer, const BBOX &box);
    virtual void _reserved144(int32_t &value) { value = 0; }

private:
    void setArrayBBox(const BBOX &box);
    void setPlopBBox(const BBOX &box);
    void setArray(PERSD_ARRAY *array);
    void checkStored();
    // Adds one run of the list into the array; false for a run of a kind
    // that carries no coverage.
    bool addRun(PIX_VEC *run, int32_t stride);

    Boolean inStroke = FALSE;
    GEOM_INTERP *interp = nullptr;
    GEOM_COMP *strokeShape = nullptr;
    PIX_VEC_LIST *runList = nullptr;
    PIX_VEC_LIST *ownRunList = nullptr;
    int32_t reduceFactor = 1;

    // The interior pass.
    enum class Pass : uint8_t { IDLE, PREPARED, RUNNING, FINISHED };
    Pass pass = Pass::IDLE;
    int32_t nextRow = 0;
    int32_t lastRow = 0;
    int32_t currentY = 0;
    int32_t runWidth = 0;
    int32_t runLeft = 0;
    int32_t sourceColumn = 0;
    int32_t rowDone = 0;
};
