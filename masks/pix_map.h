// PIX_MAP: the shape that holds a selection as one bit per pixel.
//
// The geometry is a rectangle of bit rows kept in a BIT_ROW_ARRAY (slot 2):
// row r, bit n is the pixel (row box left + n, row box top + r), most
// significant bit first in each 32-bit word.  The stored body (type 51,
// 108 bytes) adds to the shape's 64 bytes the row box, the row count, the
// words per row, the box of the set bits and whether that box is current.
// A box that is not current is recomputed from the rows before use.
//
// New rows are laid out around a box of width w with (w + 33) / 32 words,
// the box's left column on bit 1, so that a clear column lies on each side:
// the neighbourhood operations never need a word outside the row.
//
// The work is split by concern: pix_map.cpp (record, boxes, storage,
// building from interpreted shapes), pix_map_morph.cpp (dilation, erosion,
// border bands, the buffer and store writers), pix_map_load.cpp (interior
// runs, byte buffers, soft edge, contours, point path), pix_map_turns.cpp
// (moves, quarter turns and mirrors) and pix_map_grow.cpp (growing by
// colour over a pixel store).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/bbox.h"
#include "geometry/geom_comp.h"

class BIT_ROW;
class BIT_ROW_ARRAY;
class FILTER;
class GEOM_INTERP;
class OP_RASTER_MGR;
class PERS_OBJECT_FILE;
class PIX_STORE;
class POINT_ARRAY;

constexpr int32_t PIX_MAP_TYPE = 51;
constexpr int32_t PIX_MAP_BODY_BYTES = 108;
constexpr int32_t PIX_MAP_REF_SLOTS = 2;

constexpr int32_t ERR_PIX_MAP_BAD_VEC = -8603;
constexpr int32_t ERR_PIX_MAP_INTERIOR_INIT = -8604;
constexpr int32_t ERR_PIX_MAP_PATH_INIT = -8605;
constexpr int32_t ERR_PIX_MAP_BAND_INIT = -8606;
constexpr int32_t ERR_PIX_MAP_NEGATIVE = -8612;
constexpr int32_t ERR_PIX_MAP_TOO_LARGE = -8613;
constexpr int32_t ERR_PIX_MAP_NOT_CLOSED = 8600;
constexpr int32_t ERR_PIX_MAP_NOT_PERSPECTIVE = -8650;
// The largest count of pixels a map grows or shrinks by.
constexpr int32_t PIX_MAP_MAX_COUNT = 5000;

// Element kinds of the buffer writer.
constexpr int16_t FILL_BYTES = 400;
constexpr int16_t FILL_SHORTS = 401;

namespace pix_map_body {
constexpr size_t ROW_BBOX = 64;  // four int32: top, left, right, bottom
constexpr size_t ROW_COUNT = 80;
constexpr size_t WORDS_PER_ROW = 84;
constexpr size_t BBOX_AT = 88;   // four int32
constexpr size_t IS_BBOX_CURRENT = 104;
} // namespace pix_map_body

class PIX_MAP : public GEOM_COMP {
public:
    // A new, empty map outside any file.
    explicit PIX_MAP(OP_RASTER_MGR *op_raster_mgr);
    // The object factory's constructor: a stored map, or a new one.
    explicit PIX_MAP(const ImplConstr &args);
    ~PIX_MAP() override;
    static ImplConstr newArgs() { return newPersArgs(PIX_MAP_TYPE, PIX_MAP_BODY_BYTES, 4 + 4 * PIX_MAP_REF_SLOTS); }
    static ImplConstr loadArgs(PERS_OBJECT_FILE *file, int32_t id)
    {
        return ImplConstr{file, id, PIX_MAP_TYPE, PIX_MAP_BODY_BYTES, 4 + 4 * PIX_MAP_REF_SLOTS, -1, -1};
    }

    // ---- Record (read straight from the body).
    BBOX viewRowBBox() const { return readBox(pix_map_body::ROW_BBOX); }
    int32_t viewRowCount() const;
    int32_t viewWordsPerRow() const;
    // The box of the set bits as it stands (not recomputed).
    BBOX viewRawBBox() const { return readBox(pix_map_body::BBOX_AT); }
    Boolean isBBoxCurrent() const;
    BIT_ROW_ARRAY *viewBitRows() const;
    OP_RASTER_MGR *viewRowsRasterMgr() const { return opRasterMgr; }
    void setRowsRasterMgr(OP_RASTER_MGR *mgr) { opRasterMgr = mgr; }
    // Whether the pixel (x, y) is set (false outside the rows).
    Boolean isSet(int32_t x, int32_t y);

    // ---- Boxes and centre.
    void _updateBBox();
    void _freeRows();
    using GEOM_COMP::viewBBox;
    void viewBBox(BBOX &box) override;
    void viewBBox(FLOAT_BBOX &box) override;
    void setBBox(const BBOX &box);
    using GEOM_COMP::viewCentroid;
    void viewCentroid(LONG_POINT &centre) override;
    Boolean isClosed() override { return TRUE; }
    void initForConstruction() override {}
    void _isSame(GEOM_COMP *, Boolean *is_same_ptr) override { *is_same_ptr = TRUE; }

    // ---- Storage.
    void condense() { _condense(); }
    void _condense();
    void _expandToInclude(BBOX box);

    // ---- Building from another shape through an interpreter.
    void add(GEOM_INTERP *interp, GEOM_COMP *shape);
    void add(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected);
    void remove(GEOM_INTERP *interp, GEOM_COMP *shape);
    void remove(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected);
    void subtract(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected) override;
    void _add(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected);
    void _remove(GEOM_INTERP *interp, GEOM_COMP *shape, BBOX &affected);

    // ---- Copies.
    void duplicate(GEOM_COMP **copy_ptr) override;
    void duplicate(GEOM_COMP **copy, OP_RASTER_MGR *op_raster_mgr, Boolean *is_new_copy);
    void _copyStateTo(GEOM_COMP *target);

    // ---- Expanding, shrinking and borders (pix_map_morph.cpp).
    void expandBy(int32_t n);
    void shrinkBy(int32_t n);
    void viewBorderShape(const int32_t inside, const int32_t outside, PIX_MAP *result);
    // TRUE when it failed; *out then null.
    Boolean _viewBorderShape(GEOM_COMP **out, const float inner_width, const float outer_width);
    // The band of the whole mask (a bit mask has no loops to part), or a
    // POLYPOINT at its centroid when none results; reference transforms
    // are not carried by a bit mask.
    Boolean loadBorderShapeInto(PERS_LINKED_LIST *list, float inner_width, float outer_width,
                                PERS_LINKED_LIST *reference) override;
    void viewBoundingShape(PIX_MAP *bounding_shape, const int32_t bounding_idx);
    // Edge rows for a series of line queries (the anchor is not used).
    void initForIntersection(const LONG_POINT &anchor_pt) override;
    void endIntersection();
    void viewIntersection(const LONG_POINT &start, const LONG_POINT &end, FLOAT_POINT &intersection_pt,
                          Boolean &is_intersecting) override;
    static void _growBBox(const BBOX &src, int32_t n, BBOX &dst);
    BBOX _copyRowsInto(BIT_ROW_ARRAY *target, const BBOX &target_box, const BBOX &clip);
    static void _expandBy(const int32_t count, BIT_ROW_ARRAY *rows, const BBOX &row_box, const BBOX &grown,
                          BBOX &working);
    static void _shrinkBy(const int32_t count, BIT_ROW_ARRAY *rows, const BBOX &row_box, const BBOX &clip,
                          BBOX &working, Boolean *vanished);
    static void _fillWhereSet(int32_t value, void *buffer, int16_t kind, const BBOX &box, BIT_ROW_ARRAY *rows,
                              const BBOX &row_box, const BBOX &bits_box);
    static void _writeLevelWhereSet(unsigned char level, PIX_STORE *store, const BBOX &store_box,
                                    BIT_ROW_ARRAY *rows, const LONG_POINT &origin, const BBOX &clip);

    // ---- Loading pixels and outlines (pix_map_load.cpp).
    void loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr) override;
    void loadInterior(Otype type, char *buffer, const BBOX &box, const int &factor) override;
    void loadInteriorWithSoftEdge(Otype type, char *buffer, const BBOX &box, const int32_t width,
                                  const Boolean one_sided, const int factor) override;
    void loadContours(PIX_STORE *store, const BBOX &box, const int32_t count, int32_t *levels);
    using GEOM_COMP::loadRubberBand;
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override;
    using GEOM_COMP::loadPointPath;
    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr) override;

    // ---- Moves, quarter turns and mirrors (pix_map_turns.cpp).
    void moveBy(const FLOAT_POINT &delta) override;
    void moveBy(const LONG_POINT &delta) override;
    void moveBy(int32_t dx, int32_t dy) override;
    void moveTo(const LONG_POINT &point) override;
    void moveTo(int32_t x, int32_t y) override;
    // Scaling (pix_map_scale.cpp), shears, rotations and mirrors about a centre (pix_map_rotate.cpp).
    // Without a centre the pixels stay about the box's middle and the stored transform takes the
    // plain linear map (about the origin).
    void scale(float sx, float sy, const FLOAT_POINT &centre) override;
    void scale(float sx, float sy, const LONG_POINT &centre) override;
    void scale(float sx, float sy) override;
    void ___scale(float x_scale, float y_scale);
    void shear(float shx, float shy, const FLOAT_POINT &centre) override;
    void shear(float shx, float shy, const LONG_POINT &centre) override;
    void shear(float shx, float shy) override;
    void rotate(float angle, const FLOAT_POINT &centre) override;
    void rotate(float angle, const LONG_POINT &centre) override;
    void rotate(float angle) override;
    void flip(float angle, const FLOAT_POINT &centre) override;
    void flip(float angle, const LONG_POINT &centre) override;
    void flip(float angle) override;
    void ___shearInX(float x_shear_factor, Boolean offset);
    void ___shearInY(float y_shear_factor);
    void _rotateBy(float angle);
    void _rotateByShears(float angle);
    void _flipAbout(float angle);
    BBOX __computeNewBBox(int16_t kind, float a, float b, const FLOAT_POINT &centre);
    void __rotateBy90();
    void __rotateBy180();
    void __rotateBy270();
    void __flipX();
    void __flipY();
    void __flipMinus45();
    void __flipPlus45();

    // ---- Set algebra between maps and projective mapping
    // (pix_map_algebra.cpp).  The result of plus, minus and intersect is a
    // new map the caller owns; an outline shape is filled through the
    // installed SHAPE_FILLER (masks/shape_filler.h; -3 when none is).
    void plus(const GEOM_COMP &other_shape, GEOM_COMP **result);
    void minus(const GEOM_COMP &other_shape, GEOM_COMP **result);
    void intersect(const GEOM_COMP &other_shape, GEOM_COMP **result);
    // This map becomes the other shape's pixels.
    void assign(const GEOM_COMP &other_shape);
    void plusAssign(const GEOM_COMP &other_shape);
    void minusAssign(const GEOM_COMP &other_shape);
    void intersectAssign(const GEOM_COMP &other_shape);
    void perspective(const float m[9], const FLOAT_POINT *corners = nullptr,
                     const FLOAT_BBOX *ref_box = nullptr) override;
    void transform() override;
    // The in-between, at t, of this map's states stored in two files; TRUE
    // when built.  The map is unchanged when it answers FALSE.
    Boolean viewRecordedTransform(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;
    void _calPerspectiveBBox(const float m[9], FLOAT_BBOX &box) override;

    // ---- Mapping onto a quadrilateral whose opposite sides are parallel to
    // an axis (pix_map_bilinear.cpp): p0 top left, p1 top right, p2 bottom
    // left, p3 bottom right.  One pair of opposite sides may differ in
    // length; rows (or columns) are then stretched to the span between the
    // two slanted sides.
    using GEOM_COMP::bilinear;
    void bilinear(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3) override;
    void _gradientScaleInX(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3);
    void _gradientScaleInY(const LONG_POINT &p0, const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3);
    // One-line coverage resampling by factor f of source bits first..last:
    // a target cell is set when set source pixels cover at least 0.002 of
    // it; a partly covered last cell is dropped.  The row form's first
    // completed cell is bit d + 1 of the target row; the column form's is
    // row d of the target array, at bit `column`.
    static void _scaleRowInto(float f, const BIT_ROW *source, int32_t first, int32_t last, BIT_ROW *target, int32_t d);
    static void _scaleColumnInto(float f, BIT_ROW_ARRAY *source, int32_t bit, int32_t first, int32_t last,
                                 BIT_ROW_ARRAY *target, int32_t column, int32_t d);

    // ---- Growing by colour (pix_map_grow.cpp).
    void growContig(PIX_STORE *pix_store, FILTER *filter, GEOM_COMP *limit_shape, Boolean *is_valid_grow);

private:
    struct LOAD_STATE {
        Boolean finished = TRUE;
        BBOX box;
        int32_t row = 0;
        int32_t bit = 0;
        BIT_ROW *scratch = nullptr;
    };

    enum COMBINE { COMBINE_OR, COMBINE_AND_NOT, COMBINE_AND };
    void combineWith(PIX_MAP &other, COMBINE how, const char *where);
    PIX_MAP *fullCopy(const char *where);
    PIX_MAP *asMask(const GEOM_COMP &other_shape, std::unique_ptr<PIX_MAP> &filled, const char *where);
    void setOperation(const GEOM_COMP &other_shape, GEOM_COMP **result, COMBINE how, const char *where);
    void compoundAssign(const GEOM_COMP &other_shape, COMBINE how, const char *where);
    void mapRowsThrough(const float m[9], const BBOX &mapped);

    void _installTransformedRows(int16_t kind, float a, float b, int32_t width, int32_t rows);
    template <class FILL>
    void resampleInto(int32_t width, int32_t rows, int16_t kind, float a, float b, const char *where, FILL fill);
    void resampleAbout(int16_t kind, float a, float b, const FLOAT_POINT *centre, const std::function<void()> &resample);
    void combineAbout(double a, double b, double c, double d, const FLOAT_POINT *centre);
    // The public operations, about the centre, or without one (null).
    void scaleAbout(float sx, float sy, const FLOAT_POINT *centre);
    void shearAbout(float shx, float shy, const FLOAT_POINT *centre);
    void rotateAbout(float angle, const FLOAT_POINT *centre);
    void flipAbout(float angle, const FLOAT_POINT *centre);

    void setUp(OP_RASTER_MGR *mgr);
    void checkStored();
    BBOX readBox(size_t at) const;
    void writeBox(size_t at, const BBOX &box);
    void setRowCount(int32_t n);
    void setWordsPerRow(int32_t n);
    void setBBoxCurrent(Boolean current);
    void setBitRows(BIT_ROW_ARRAY *rows);
    // Installs a new array laid out from row box left/top with the given
    // words and rows; the old rows are freed.
    void installRows(BIT_ROW_ARRAY *rows, const BBOX &row_box, int32_t words, int32_t count);
    void refreshBand();
    void coreMove(int32_t dx, int32_t dy);
    // Moves both boxes, leaving the bits and the stored transform.
    void shiftBoxes(int32_t dx, int32_t dy);
    // Interpreting a shape into the rows: set or clear.
    void interpretInto(GEOM_INTERP *interp, GEOM_COMP *shape, const BBOX &box, bool set, const char *where,
                       const char *bad_kind);
    // The shared skeleton of the quarter turns and mirrors: `source` maps a
    // new (row, column from 0) to the old pixel.
    template <class MAP>
    void turnBits(bool swaps_sides, MAP source, const char *where);
    void installTurned(BIT_ROW_ARRAY *rows, int32_t width, int32_t count);
    bool beginLoad(LOAD_STATE &state, int32_t window, int32_t reduce, int32_t code, const char *message,
                   const char *where);
    void bandRowPoints(int32_t y, std::vector<LONG_POINT> &out);
    void pointPathRows(POINT_ARRAY *points, Boolean *is_complete_ptr, LOAD_STATE &state, const char *where);

    OP_RASTER_MGR *opRasterMgr = nullptr;
    BIT_ROW_ARRAY *edgeRows = nullptr;
    // Continuation of the incremental loaders, one per map.
    LOAD_STATE interiorLoad;
    LOAD_STATE pathLoad;
    LOAD_STATE bandLoad;
    enum BAND_MODE { BAND_ONE_TO_ONE, BAND_ENLARGED, BAND_REDUCED };
    BAND_MODE bandMode = BAND_ONE_TO_ONE;
    int32_t bandFactor = 1;
};
