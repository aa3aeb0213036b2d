// LENS_TRANSFORM_EFFECT_OP: fills a lens with a transformed copy of a
// source picture (the picture itself or one of the session's ten source
// pictures).  One 3 x 3 projective matrix, the source matrix, maps source
// coordinates to picture coordinates: transforming the lens composes on its
// left (M := T . M), transforming the source shape composes the inverse on
// its right (M := M . adj(S)).  Performing it copies the source pixels the
// lens shows, resamples them through M unless M is the identity or a whole
// translation, and paints them into the lens.
//
// Stored (type 269, body 316, 8 slots, layout entry 268), after the raster
// record:
//   256  source matrix (9 floats, row by row)
//   292  source margin (16-bit): how far the source box reaches outside the
//        lens box when the source is the picture itself
//   294  read-current-store flag (byte)
//   296  affected box (top, left, right, bottom)
//   312  source number (16-bit): 0 the picture, 1..10 a source slot
// Slot 6 holds the lens outline as placed in the source picture.
#pragma once

#include <cstdint>

#include "paint/raster_op.h"
#include "picture/objects/graphic_op_roles.h"

class LENS;
class REGION;

constexpr int32_t LENS_TRANSFORM_EFFECT_OP_TYPE = 269;
constexpr int32_t LENS_TRANSFORM_EFFECT_OP_BODY_BYTES = 316;
constexpr int32_t LENS_TRANSFORM_EFFECT_OP_KIND = 99;
constexpr int32_t LENS_TRANSFORM_SOURCE_COUNT = 10;

namespace lens_transform_offsets {
constexpr int32_t LT_MATRIX = 256;
constexpr int32_t LT_MARGIN = 292;
constexpr int32_t LT_READ_CURRENT = 294;
constexpr int32_t LT_AFFECTED_BOX = 296;
constexpr int32_t LT_SOURCE_NUMBER = 312;
} // namespace lens_transform_offsets

// The import record a graphic hands every lens transform it brings into a
// picture at another scale and place.
struct LENS_IMPORT_TRANSFORM {
    Boolean flipVertical = FALSE;
    Boolean flipHorizontal = FALSE;
    float xScale = 1.0f;
    float yScale = 1.0f;
    float angle = 0.0f; // radians
};

// The source margin and affected box from the lens box L and the source
// box S (right and bottom already one past): the margin is the farthest
// the source reaches beyond L (0 when the source is another picture),
// held to the 16-bit range; the affected box is the union of the two
// (either alone when the other is empty).
void lensSourceDelta(const BBOX &lens_box, const BBOX &source_box, Boolean same_picture, int16_t *margin,
                     BBOX *affected);

class LENS_TRANSFORM_EFFECT_OP;

// Placing a lens's source shape in a separate source picture, each step
// composed into the op's source side (`sourceTransform`).  The scale
// fits the current picture's selection box to the source picture (nothing
// when the sizes agree or either box is empty; with `keep`, nothing for a
// shape that was already transformed); the position centres the shape,
// or, when several lenses are selected, keeps the lens's place within the
// selection, scaled and centred.
void fitSrcShapeScale(PICTURE *source, LENS_TRANSFORM_EFFECT_OP *op, GEOM_COMP *shape, Boolean keep);
void fitSrcShapePosition(PICTURE *source, LENS_TRANSFORM_EFFECT_OP *op, GEOM_COMP *shape);

class LENS_TRANSFORM_EFFECT_OP : public RASTER_OP, public LENS_TRANSFORM_SOURCE {
public:
    static ImplConstr newArgs()
    {
        return newPersArgs(LENS_TRANSFORM_EFFECT_OP_TYPE, LENS_TRANSFORM_EFFECT_OP_BODY_BYTES, RASTER_OP_REF_BYTES);
    }
    explicit LENS_TRANSFORM_EFFECT_OP(const ImplConstr &args);
    ~LENS_TRANSFORM_EFFECT_OP() override;

    int32_t viewKind() override { return LENS_TRANSFORM_EFFECT_OP_KIND; }

    // ---- Record
    void viewSrcMatrix(float m[9]) const;
    void setSrcMatrix(const float m[9]);
    void resetSrcMatrix();
    int16_t viewSourceMargin() const;
    void viewAffectedBBox(BBOX &box) const;
    Boolean viewReadCurrent() const;
    void setReadCurrent(Boolean on);
    int16_t viewSrcNumber() const;
    // Numbers outside 0..10 are refused (-3).
    void setSrcPicture(int16_t number);

    // ---- Destination transforms: M := T . M, then the margin and the
    // affected box are recomputed.  A transform that would leave M without
    // an inverse is refused and M kept.
    void moveBy(float dx, float dy) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    // Both factors, where the raster op takes one.
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    // Nothing while the current picture imports an operation list.
    void rotate(float angle, const FLOAT_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    void perspective(const float matrix[3][3]) override;
    using RASTER_OP::flip;
    using RASTER_OP::moveBy;
    using RASTER_OP::perspective;
    using RASTER_OP::rotate;
    using RASTER_OP::scale;
    using RASTER_OP::shear;

    // ---- Source transforms: M := M . adj(S).
    void sourceTransform(const float s[9]);
    void sourceMovedBy(float dx, float dy);
    // The import transform: about the anchor, scale, the flips, the
    // rotation, then the offset; while the picture imports an operation
    // list M := T . M . adj(T), otherwise the source side takes the scale
    // and the pre-move only.
    void scaleAndOffset(const LENS_IMPORT_TRANSFORM &record, const FLOAT_POINT &anchor, const FLOAT_POINT &offset,
                        const FLOAT_POINT &pre_move);

    // ---- The lens and the source
    // The lens the op belongs to (slot 1), else the first selected lens of
    // the current picture; message 4058 and a silent abort when there is
    // none (or slot 1 holds something else).
    LENS *findLens(Boolean quiet_when_none);
    // The source rectangle: the lens outline taken back into the source
    // picture, cut to that picture; null when nothing of it is left.
    void viewSourceBBox(BBOX &box);
    void updataDelta();
    GEOM_COMP *viewSrcShape(Boolean cached_only);
    void _freeSrcShapeCache();
    void getOffset(const LONG_POINT &position, LONG_POINT &offset) override { offset = LONG_POINT(0, 0); }

    // The source pixels the lens shows, placed: a new store (the caller's)
    // and the picture box it covers.  The identity copies them as they are,
    // a whole translation only moves them, anything else resamples them.
    // A target scale above 1 reads the source reduced to it (unless the
    // op reads the current store), and the placed store keeps that scale.
    void placeSourcePixels(PIX_STORE *source, PIX_STORE **placed, BBOX *placed_box, Boolean *resampled,
                           int32_t scale = 1);
    // Paints the placed source pixels into the picture's current store
    // within the lens region: the source as rendered, or its current
    // store when the read-current flag is set.  A source slot that names
    // no file paints its default picture as a pattern instead.
    void _perform() override;

    // ---- Graphic role
    Boolean hasSourceShape() override;
    void bindSourceTo(GRAPHIC *graphic) override;
    void freeSourceShape() override { _freeSrcShapeCache(); }

    // ---- Rendered box, reduction, key frames
    // The affected box cut to the current picture (margin 0); an empty
    // affected box answers an empty box and the stored source margin.  A
    // brush interpreter pads both sides by half its larger size.
    void viewRenderedBBox(BBOX &box, int16_t *margin, int32_t *pad1, int32_t *pad2) override;
    // The source is read at the target's scale in `_perform`: nothing to
    // rebuild when the editor's reduction changes.
    void setZoomFactor(int32_t) override {}
    // The source rectangle: the lens outline taken into the source picture
    // and cut to it, shown dashed on the rubber band; null when nothing is
    // left.  The rectangle is the op's until the next recomputation.
    void viewShape(GEOM_COMP **shape_ptr) override;
    // Takes the work rectangle off the rubber band and deletes it.
    void freeWorkRect();

    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
    void _copyTo(BRED_OP *other) override;

protected:
    // The current picture's import state (2 while it imports an operation
    // list); 0 without a picture.
    virtual int32_t viewImportState();
    // Key-frame hooks: the copy in the second frame holds another source
    // matrix; the matrix of the copy in a frame; the source side moved by
    // the raster point's share of the way and by the source shape's step.
    Boolean _matrixChanged(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second) override;
    void _takeMatrixFrom(PERS_OBJECT_FILE *picture) override;
    void adjustMatrix(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t, const float s[9]) override;
    void _interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t, const float s[9]) override;

private:
    // M := left . M . right (either may be null).
    void composeMatrix(const float *left, const float *right, const char *where);
public:
    // The picture the source number names: the current one for 0, else
    // the session's loaded source picture (null when none is loaded).
    PICTURE *sourcePicture();
    // The source number names a slot without a file: its default picture.
    Boolean usesDefaultSource();
    PICTURE *currentPicture();

private:
    LENS_TRANSFORM_EFFECT_OP *ltCopyIn(PERS_OBJECT_FILE *in);
    // The source pixels placed and blended into the lens.
    void placeIntoLens(PICTURE *picture, PICTURE *source);
    // The source's default picture painted into the selection as a
    // pattern, in black, through the current editor.
    void paintDefaultPattern(PICTURE *source);

    GEOM_COMP *workRect = nullptr;
    PICTURE *workRectPicture = nullptr;
};
