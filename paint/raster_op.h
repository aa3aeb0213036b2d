// RASTER_OP: the base of the operations that place a raster of their own
// (a pasted image, a captured clip, a cloned or revealed area, the lens
// transform) into the picture through a shape and an interpreter.
//
// The raster is kept untransformed; every geometric transform applied to
// the op since is composed into the matrix of its placed shape, and the
// pixels shown are a working copy resampled from the raster through that
// matrix on demand, so a series of transforms never degrades the raster.
//
// Stored level: layout entry 306 (level type 307), body to byte 256, slots
// 1 to 8 (an older, shorter record is widened with zeros and null slots).
// Buffer offsets after the GRAPHIST_GI_OP record:
//   204  raster box (top, left, right, bottom, 32-bit each)
//   220  second point (16-bit tag, 2 pad, 32-bit x, 32-bit y), kept for
//        the subclasses and only copied here
//   232  raster point (same layout), scaled with the raster on import and
//        compared between key frames
//   244  refresh pending (byte): the placed shape changed while the pixels
//        could not follow; cleared by every construction, also on load
//   248  brush width, 252 brush height (floats): the brush at capture
// Slots: 1 lens, 2 construction shape, 3 interpreter, 4 attenuator (the
// bases'), 5 colour, 6 placed shape, 7 raster, 8 the texture setting's
// object.  Slots 5 to 8 always hold the op's own copies (never a session
// object), so the op deletes them with itself unless the file unloads it.
#pragma once

#include <cstdint>
#include <memory>

#include "paint/graphist_gi_op.h"

class COLOR;
class PIX_STORE;
class REGION;
struct Rend_Params;
class SOURCE_RASTER;

constexpr int32_t RASTER_OP_LEVEL_TYPE = 307;
constexpr int32_t RASTER_OP_BODY_END = 256;
constexpr int32_t RASTER_OP_REF_SLOTS = 8;
constexpr int32_t RASTER_OP_REF_BYTES = 4 * (RASTER_OP_REF_SLOTS + 1);

namespace raster_op_offsets {
constexpr int32_t RO_RASTER_BOX = 204;
constexpr int32_t RO_SECOND_POINT = 220;
constexpr int32_t RO_RASTER_POINT = 232;
constexpr int32_t RO_REFRESH_PENDING = 244;
constexpr int32_t RO_BRUSH_WIDTH = 248;
constexpr int32_t RO_BRUSH_HEIGHT = 252;
} // namespace raster_op_offsets

namespace raster_op_slots {
constexpr int32_t RO_COLOR_SLOT = 5;
constexpr int32_t RO_PLACED_SHAPE_SLOT = 6;
constexpr int32_t RO_RASTER_SLOT = 7;
constexpr int32_t RO_TEXTURE_SLOT = 8;
} // namespace raster_op_slots

// The transforms as matrices (row-major, column vectors, applied after an
// existing matrix M as T . M).
// Scale by (sx, sy) about the anchor.
void rasterScaleMatrix(float sx, float sy, const FLOAT_POINT &anchor, float out[9]);
// One direction at a time: horizontal when |kx| > 0.01, else vertical.
void rasterShearMatrix(float kx, float ky, const LONG_POINT &anchor, float out[9]);
// The rotation that a lens passes on to its operations: by -angle about the
// anchor (the lens hands them the negated angle of its outline).
void rasterRotateMatrix(float angle, const FLOAT_POINT &anchor, float out[9]);
// The reflection in the line through the anchor at angle -angle.  Lines
// repeat every pi, so angle and angle - 2 pi reflect in the same line and
// the op's pixels follow the outline its lens flips with the negated angle.
void rasterFlipMatrix(float angle, const FLOAT_POINT &anchor, float out[9]);
// The box of the four corners of `box` mapped through m, each coordinate
// rounded to the nearest pixel.
BBOX mappedRasterBox(const BBOX &box, const float m[9]);
// A BBOX stored in a record at a buffer offset (top, left, right, bottom).
BBOX storedBoxAt(const unsigned char *body, int32_t offset);
void putStoredBoxAt(unsigned char *body, int32_t offset, const BBOX &box);
// Where a source raster of valid box `valid` is placed so that it is
// centred in the operation box: (left + (width - valid width) / 2, top +
// (height - valid height) / 2), integer halves toward zero.
LONG_POINT centredRasterOffset(const BBOX &op_box, const BBOX &valid);
// A store's valid-pixel box; its whole box when the valid box was never set
// (all zeros).
BBOX rasterValidBoxOf(PIX_STORE *store);
// A new in-memory store reading `store` reduced by the scale as its pages
// are needed (its size, type, resolution and background); null with the
// error pending when it cannot be made.
PIX_STORE *newReducedReader(PIX_STORE *store, int32_t scale, const char *where);

class RASTER_OP : public GRAPHIST_GI_OP {
public:
    ~RASTER_OP() override;

    // ---- Record
    void viewRasterBBox(BBOX &box) const;
    // Stores the box; it is also the untransformed rectangle the box follows
    // through later transforms when the placed shape has no transform yet.
    void setRasterBBox(const BBOX &box);
    void moveRasterBBoxBy(const LONG_POINT &d);
    void viewRasterPoint(LONG_POINT &point) const;
    void setRasterPoint(const LONG_POINT &point);
    void viewSecondPoint(LONG_POINT &point) const;
    void setSecondPoint(const LONG_POINT &point);
    Boolean isRefreshPending() const { return body != nullptr && body[raster_op_offsets::RO_REFRESH_PENDING] != 0; }
    void viewBrushSize(float *width, float *height) const;
    void setBrushSize(float width, float height);

    // ---- Parts
    COLOR *viewColor() const;
    // A copy of the colour; nothing for null.
    void setColor(COLOR *color);
    GEOM_COMP *viewPlacedShape() const;
    // The op takes the shape (deleting a shape it held before).
    void setPlacedShape(GEOM_COMP *shape);
    PIX_STORE *viewRaster() const;
    // The op takes the store as its raster (deleting the one it held).
    void setRaster(PIX_STORE *raster);
    SOURCE_RASTER *viewSourceRaster() const { return sourceRaster; }
    // The working copy: the raster as placed, resampled through the placed
    // shape's matrix; built on demand.
    PIX_STORE *viewWorkingCopy() const { return workingCopy; }
    GEOM_COMP *viewFrame() const { return frame; }
    void setGiveRasterAway(Boolean give) { giveRasterAway = give; }

    // ---- Transforms
    // Moves within 0.01 pixel are ignored; others are rounded to whole
    // pixels, halves away from zero.
    virtual void moveBy(float dx, float dy);
    void moveBy(int32_t x, int32_t y) override { moveBy(float(x), float(y)); }
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void rotate(float angle, const FLOAT_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    // Refused: -3.
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    void perspective(const float matrix[3][3]) override;
    using GRAPHIST_GI_OP::flip;
    using GRAPHIST_GI_OP::perspective;
    using GRAPHIST_GI_OP::rotate;
    using GRAPHIST_GI_OP::scale;
    using GRAPHIST_GI_OP::shear;

    Boolean isEquivalent(BRED_OP *other) override;
    void _copyTo(BRED_OP *other) override;
    // Answers false at once, leaving the op untouched, when the op is not
    // in both key-frame files.
    Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t) override;

    // ---- Rendering (raster_op_render.cpp)
    // Installs pixels handed over from outside (a paste): the buffer laid
    // over the box becomes the raster, cut by the right and bottom crops,
    // every alpha the opacity; the shape and interpreter are copied in.
    // On failure the placed shape is emptied.
    void setPixelBuffer(OP_RASTER_MGR *mgr, char *buffer, const BBOX &box, Otype type, float opacity,
                        GEOM_COMP *shape, GEOM_INTERP *interp, int32_t crop_right, int32_t crop_bottom);
    // The raster becomes a copy of the source store, the colour and shape
    // copies (a rectangle's lower-right corner one further); on failure
    // the colour and the placed shape are emptied.
    void setRasterParams(OP_RASTER_MGR *mgr, float opacity, PIX_STORE *source, COLOR *color, GEOM_COMP *shape,
                         GEOM_INTERP *interp);
    // The editor's reduction changed: the working copy is rebuilt at it.
    void setReduction(int32_t factor);
    void setZoomFactor(int32_t zoom_factor) override;
    // Applies a pending frame transform: the working copy and the frame are
    // rebuilt through the placed shape's whole matrix.
    void _applyFrameMatrix();
    Boolean isFrameMatrixPending() const { return frameMatrixPending; }
    void setFrameMatrixPending() { frameMatrixPending = TRUE; }
    // A recorded copy draws its working copy through the region; a new op
    // captures the pixels under the selected region first, then draws them.
    void _perform() override;
    // The shape-building hooks of the painting subclasses: between begin
    // and end the source raster reads the subclass's source store at its
    // offset, and the picture replays only within the limit box; the end
    // keeps the pixels under the finished shape as the raster.
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;
    Boolean isDataAcquired() const { return dataAcquired; }
    // The record the picture's renderer is handed while the op's data is
    // gathered; null otherwise.
    const Rend_Params *viewRenderData() const { return renderData.get(); }
    // Whether the working copy already carries the region mask.
    Boolean isWorkingMasked() const { return workingMasked; }
    // The box of the shape last handed to the interpreter to draw.
    void viewLastShapeBBox(BBOX &box) const { box = lastShapeBox; }
    // Limits the store's valid box to the frame box moved into the store's
    // coordinates: the frame's corner P lands at the store's origin O.
    static void _clipValidBox(PIX_STORE *store, const BBOX &frame_box, const LONG_POINT &p, const LONG_POINT &o);
    // The shape's coverage becomes the store's alpha, the store's pixel
    // (0, 0) standing for the shape's top-left corner.
    void _updateAlphaByShape(PIX_STORE *store, GEOM_COMP *shape);

    // ---- Subclass hooks: the base has none to give (-3).
    virtual void getOffset(const LONG_POINT &position, LONG_POINT &offset);
    virtual void getLimitBBox(const LONG_POINT &position, BBOX &box);
    virtual void getSrcPixStore(PIX_STORE **store);

protected:
    explicit RASTER_OP(const ImplConstr &args);

    // The factor by which the current editor shows the picture reduced (1
    // when it is not); and the picture's own (fast-mode) reduction.
    virtual int32_t viewEditorReduction();
    static int32_t viewPictureReduction(PICTURE *picture);
    void _acqData() override;
    void _releaseData() override;
    // Key-frame interpolation with a step matrix that is not a whole move.
    virtual void _interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t, const float s[9]);

    // Whether transforms only accumulate: the current picture's updates are
    // suspended or the op (or an owner) is marked replayed.
    Boolean isDeferring() const;
    void markRasterDirty();
    // The keyframe hooks of the subclasses.
    virtual Boolean _matrixChanged(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second);
    virtual void _takeMatrixFrom(PERS_OBJECT_FILE *picture);
    virtual void adjustMatrix(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t, const float s[9]) {}
    // The op's copy in another file, found by object id; null when absent.
    RASTER_OP *copyIn(PERS_OBJECT_FILE *file) const;

    // Working copy and frame.
    void _refreshFrame();
    void _buildWorkingCopy();
    void _prepareWorking();
    // Resamples the working copy through m: the frame is mapped, the
    // pixels are resampled into a new store, cropped to the frame's box.
    void _resample(const float m[9]);
    void _takeWorkingCopy(PIX_STORE *store);
    void dropWorking();

    // The picture the op draws on: the one it is working on, else the
    // session's current one.
    PICTURE *renderPicture();
    // The picture a stroke belongs to: the one it is working on, else the
    // one it was performed on, else the session's current one.
    PICTURE *strokePicture();

    Boolean transforming = FALSE;

private:
    void applyMatrix(const float m[9]);
    // Replays the shape's accumulated matrix onto a fresh frame and working
    // copy without composing it into the shape again.
    void replayPlacedMatrix(GEOM_COMP *shape);
    // No painting setting asks for the interpreter's way of drawing.
    Boolean rendersPlainly();
    void maskByRegion(PICTURE *picture, PIX_STORE *store, const BBOX &y);
    void renderThrough(PICTURE *picture, GEOM_INTERP *interp, GEOM_COMP *shape, PIX_STORE *pixels,
                       const LONG_POINT &at);
    void performRecorded(PICTURE *picture);
    void captureUnderRegion(PICTURE *picture);
    void captureAndDraw(PICTURE *picture, REGION *region);
    void drawConstruction(PICTURE *picture);
    void keepConstructedRaster();
    REGION *selectedRegion(PICTURE *picture);
    GEOM_COMP *capturedShapeOf(REGION *region);
    void ensureUntransformedBox(GEOM_COMP *placed);
    void followRasterBox(const float placed[9]);
    template <class T>
    T *slotObject(int32_t slot) const
    {
        return slotPart<T>(slot);
    }
    void putOwned(int32_t slot, PERS_OBJECT *object);

    SOURCE_RASTER *sourceRaster = nullptr;
    GEOM_COMP *frame = nullptr;
    PIX_STORE *workingCopy = nullptr;
    Boolean giveRasterAway = FALSE;
    Boolean workingMasked = FALSE;
    Boolean frameMatrixPending = FALSE;
    Boolean dataAcquired = FALSE;
    PIX_STORE *srcStore = nullptr;
    LONG_POINT srcOffset;
    BBOX limitBox;
    std::unique_ptr<Rend_Params> renderData;
    int32_t workingScale = 1;
    BBOX lastShapeBox;
    // The raster box before any transform of the placed shape; the raster
    // box is always this rectangle mapped through the whole accumulated
    // matrix, so that no rounding builds up over a series of transforms.
    BBOX untransformedBox;
    bool haveUntransformedBox = false;

    // ---- The limit box and direct building (raster_op_limits.cpp)
public:
    // The box a stroke may paint in, as the subclass named it when the
    // stroke began (empty for a new op); moving it keeps it over the same
    // pixels when the op moves.
    void moveLimitBBoxBy(const LONG_POINT &d);
    void viewLimitBBox(BBOX &box) const;
    // Builds the op from a store directly: the manager is recorded, the
    // parts are installed as setRasterParams does, and the op is marked
    // recorded, so that it owns them.
    void setSourceAndParams(OP_RASTER_MGR *mgr, float opacity, PIX_STORE *source, COLOR *color, GEOM_COMP *shape,
                            GEOM_INTERP *interp);

protected:
    // A subclass that computes its limit box again while it paints.
    void setLimitBBox(const BBOX &box);
    // The source raster's point-sample mode (one colour per dab, taken
    // afresh as the sample step says); a restart takes the next dab's
    // colour afresh.
    void setPointSampling(Boolean on, Boolean restart);
    void setPointSampleStep(float step);
};
