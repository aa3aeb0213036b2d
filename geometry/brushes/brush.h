// BRUSH: the brush-tip interpreter of every painted stroke.  It walks the
// points a stroke shape lays along its path, stamps its tip once at each
// point (a plop) and hands each plop out as rows of 8-bit coverage in a
// run list.  The tip is an alpha store: a one-byte-per-pixel pixel store
// (type 2, 128 x 128 tiles) whose values say how strongly each pixel
// covers.  BRUSH computes no tip itself: the elliptical and air brushes
// do (ellipse_brush.h).
//
// Stored (type 41, 88 body bytes, 2 references).  Buffer offsets, the
// first 4 bytes being the persistent-object word:
//   4  hot spot: int16 tag, 2 spare, int32 x at 8, y at 12
//   16 width, 20 height (int32, pixels)       24 frequency (100 - spacing %)
//   28 alphas valid (byte), 3 spare            32 density width, 36 height
//   40 softness (float, 0 hard to 1 soft)      44 scatter (percent)
//   48 fade (percent)                          52 legacy size (older records)
//   56 nominal width, 60 nominal height (float) 64 size ratio (float)
//   68 roundness copy (float)                  72 reader mode (byte)
//   73 persistent alphas (byte), 2 spare       76 current width, 80 height
//   84 base size (float)
// Reference 1: the alpha store (a pixel store); reference 2: the density
// array (PERSD_ARRAY of floats).  A widened older record takes its current
// size from the widths at 16 and 20 and its base size from the legacy size.
// A stored brush is refused as damaged when a reference holds the wrong
// kind of object, the density array does not match its dimensions, or a
// size, softness or base size is negative or not a finite number.
//
// The tip lives while it is acquired: computeAlphas builds it when the
// acquire count is 0 and raises the count; releaseAlphas lowers it and
// lets a scratch tip go when the count drops from 1.  A tip kept in a
// file (a brush library's) is opened while acquired and only closed when
// released, never dropped, so that reading a library never takes tips
// out of it.
//
// The walk of a stroke (brush_walk.cpp) keeps its state once per process:
// one stroke is interpreted at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "geometry/brushes/stroke_interp.h"
#include "geometry/pix_array_gc.h"

class PIX_STORE;
class PERSD_ARRAY;
class POINT_PATH_READER;
class TILE;

constexpr int32_t BRUSH_TYPE = 41;
constexpr int32_t BRUSH_BODY_BYTES = 88;
constexpr int32_t BRUSH_REF_BYTES = 12;
constexpr int32_t BRUSH_REF_SLOTS = 2;
constexpr int32_t BRUSH_TILE_SIDE = 128;

constexpr int32_t ERR_BRUSH_WALK = -1006;      // "initForInterpreting( ) has not been called"
constexpr int32_t ERR_BRUSH_TIP_SIZE = -1007;  // a tip larger than a brush can have

// The largest side of a tip's work area: tips of base sizes up to a few
// thousand pixels, never an allocation a damaged size could blow up.
constexpr int32_t BRUSH_MAX_TIP_SIDE = 8192;

namespace brush_body {
constexpr size_t HOT_SPOT_TAG = 4;
constexpr size_t HOT_SPOT_X = 8;
constexpr size_t HOT_SPOT_Y = 12;
constexpr size_t WIDTH = 16;
constexpr size_t HEIGHT = 20;
constexpr size_t FREQUENCY = 24;
constexpr size_t ALPHAS_VALID = 28;
constexpr size_t DENSITY_WIDTH = 32;
constexpr size_t DENSITY_HEIGHT = 36;
constexpr size_t SOFTNESS = 40;
constexpr size_t SCATTER = 44;
constexpr size_t FADE = 48;
constexpr size_t LEGACY_SIZE = 52;
constexpr size_t NOMINAL_WIDTH = 56;
constexpr size_t NOMINAL_HEIGHT = 60;
constexpr size_t SIZE_RATIO = 64;
constexpr size_t ROUNDNESS_COPY = 68;
constexpr size_t READER_MODE = 72;
constexpr size_t PERSISTENT_ALPHAS = 73;
constexpr size_t CURRENT_WIDTH = 76;
constexpr size_t CURRENT_HEIGHT = 80;
constexpr size_t BASE_SIZE = 84;
} // namespace brush_body

class BRUSH : public STROKE_INTERP, public PLOP_TIP {
public:
    static ImplConstr newArgs() { return newPersArgs(BRUSH_TYPE, BRUSH_BODY_BYTES, BRUSH_REF_BYTES); }
    // The loading form, and a new brush (all-zero record) without a file.
    explicit BRUSH(const ImplConstr &args);
    // A new brush owned by a raster manager: it and what it references are
    // registered in the manager's file.
    BRUSH(OP_RASTER_MGR *mgr, const ImplConstr &args);
    ~BRUSH() override;

    // ---- Copies
    // The new copy `duplicate` fills (the kinds make their own).
    static BRUSH *makeCopyFor(OP_RASTER_MGR *mgr, Boolean *is_new_ptr);
    void duplicate(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr) override;
    void copyTo(GEOM_INTERP *dest) override;
    void _copyTo(BRUSH *target);
    Boolean isEquivalent(GEOM_INTERP *other) override;

    // ---- Settings
    void setSize(float width, float height);
    void viewSize(float *width, float *height) const;
    void setHotSpot(const LONG_POINT &point);
    LONG_POINT viewHotSpot() const;
    void setNominalSize(float base, float height);
    void _setNominalSize(float width, float height);
    void viewNominalSize(float *width, float *height) const;
    void setCurrentSize(float width, float height);
    void viewCurrentSize(float *width, float *height) const;
    void setFrequencyPercent(int32_t percent) { setEdgePercent(percent); }
    int32_t viewFrequencyPercent() const;
    void setEdgePercent(int32_t percent) override;
    void setEdgeFactor(float factor) override;
    void viewEdgeFactor(float *factor) const;
    void setSoftness(float softness);
    void viewSoftness(float *softness) const;
    void setScatter(int32_t percent);
    int32_t viewScatter() const;
    // The fade percent, kept to 0 to 100.
    void setFade(int32_t percent) { _brushSetter7(percent); }
    void _brushSetter7(int32_t percent) override;
    int32_t viewFade() const;
    void setDensity(int arr_width, int arr_height, float *den_arr_ptr);
    float viewBaseSize() const;
    void setBaseSize(float size);
    Boolean areAlphasValid() const;
    void setAlphasValid(Boolean valid);
    Boolean hasPersistentAlphas() const;
    // Turns the tip by an angle in radians (elliptical brushes only).
    void rotate(float radians);
    void resizeBy(const float x_factor, const float y_factor) override;

    // The tip's roundness and angle: the elliptical brush's record holds
    // them; every other brush is round and unturned.
    virtual float viewTipRoundness() const { return 1.0f; }
    virtual float viewTipAngle() const { return 0.0f; }
    virtual void storeTipShape(float, float) {}

    // ---- The tip
    void genAlphaStore(float width, float height, int32_t store_width, int32_t store_height);
    void computeAlphas() override;
    void viewAlphas(int32_t *width, int32_t *height, PIX_STORE **alphas);
    void viewAlphaSize(int32_t *width, int32_t *height);
    void releaseAlphas() { _releaseAlphas(); }
    void _releaseAlphas() override;
    void setZoomFactor(int32_t factor);
    int32_t viewZoomFactor() const { return zoomFactor; }
    int16_t viewAcquireCount() const { return acquireCount; }
    void setAcquireCount(int16_t count) { acquireCount = count; }
    PIX_STORE *viewAlphaStore() const;

    // ---- Interpreting (brush_walk.cpp)
    void setShape(GEOM_COMP *shape) override;
    void setGeomComp(GEOM_COMP *shape) { setShape(shape); }
    void viewGeomComp(GEOM_COMP **shape_ptr) { viewShape(shape_ptr); }
    void _resetPointPath();
    void initForInterpreting(int32_t zoom) override;
    void setROI(const BBOX &roi) override;
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean one_plop_at_a_time) override;
    void endInterpreting() override;
    void viewOpBBox(BBOX &op_bbox) override;
    void viewAffectedBBox(const LONG_POINT &point, BBOX &box) const override;
    void viewCurrBrushPoint(LONG_POINT &point) override;
    int32_t viewOpacityCount() { return _brushQuery25(); }
    int32_t _brushQuery25() override;
    void viewOpacityAt(int16_t &value, Ordinal ord) override;
    void viewPointCount(int32_t *count) { _viewValue9(*count); }
    void _viewValue9(int32_t &count) override;
    int32_t viewStrokePosition() { return viewNumPlops(); }
    int32_t viewNumPlops() override;

    // ---- Keyframes
    virtual Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t);
    virtual void _noteInterpolated() {}

    // ---- What a stroke effect asks of its brush
    void viewTipSize(int32_t &width, int32_t &height) override;
    Boolean isOnePlopAtATime() override { return plopByPlop; }
    void clearOnePlopAtATime() override { plopByPlop = FALSE; }
    void setOnePlopAtATime(Boolean on) { plopByPlop = on; }

protected:
    float getFloat(size_t offset) const;
    void putFloat(size_t offset, float value);
    int32_t getLong(size_t offset) const;
    void putLong(size_t offset, int32_t value);

    // A new empty alpha store: in the brush's file when it keeps its tips
    // there, else a scratch store that the brush owns.
    PIX_STORE *newAlphaStore(PERS_OBJECT_FILE *in_file, const char *where);
    // Lets the tip go: closed, its scratch storage freed, deleted.
    void dropAlphaStore();
    // The scatter in pixels for a side: min(w, h) x scatter / 100.
    int32_t scatterFor(int32_t w, int32_t h) const;
    // Grows a box by the tip (and the scatter margin).
    void growByTip(BBOX &box) const;
    // The tiles of a tip larger than one tile, held for a stroke, and let go.
    void holdTipTiles(PIX_STORE *store);
    void releaseTipTiles(PIX_STORE *store);
    // A larger tip's held tiles copied into one block of rows (when it is
    // not too large to double): the walk then reads no tile per row.
    void copyTipRows();

    int16_t acquireCount = 0;
    int32_t scatterPixels = 0;
    int32_t fadeOpacity = 255;
    int32_t zoomFactor = 1;
    Boolean plopByPlop = FALSE;
    POINT_PATH_READER *reader = nullptr;
    TILE *cachedTile = nullptr;
    // A tip larger than one tile: all its tiles, row by row, held from
    // initForInterpreting to endInterpreting (the store open meanwhile).
    std::vector<TILE *> tipTiles;
    int32_t tipTilesAcross = 0;
    // The tip's coverage as the walk reads it, fixed for the stroke: tip
    // pixel (x, y) at tipRows[(y - tipOriginY) x tipStride + x - tipOriginX]
    // (the held tile's bytes for a tip of one tile, tipCopy for a larger
    // one); null when the rows must be gathered from the tiles.
    const unsigned char *tipRows = nullptr;
    ptrdiff_t tipStride = 0;
    int32_t tipOriginX = 0, tipOriginY = 0;
    std::vector<unsigned char> tipCopy;
    // The row a gathered tip row is put together in, made once a stroke.
    std::vector<unsigned char> gatherRow;
    int32_t measuredWidth = 0;
    int32_t measuredHeight = 0;
    int32_t batchPosition = 0;
    int32_t batchOrdinal = 0;

private:
    void setUpMembers();
    void checkStored(const char *where);
    void dropDensity();
};
