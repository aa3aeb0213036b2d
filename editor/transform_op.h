// TRANSFORM_OP: the base of the operations that move or reshape the
// selected items of a picture geometrically (move, mask move, rotate,
// scale, shear, flip, perspective, the lens-source move).
//
// The base collects the outlines of what is selected into one rubber band
// on the picture's rubber-band layer and fixes the transform centre
// (`_initTransformOp`); at the end it applies the subclass's transform to
// every selected lens or to the selection region (`_noteTransformComplete`
// calling `__transformLens` / `__transformRegion`).  A lens of the lens
// list that the transform would shrink below one pixel is found on a copy
// of its outline before any item changes, so a refused transform leaves
// the whole selection as it was.
//
// A transform is never recorded in the picture; its traces are the items
// it changed.  Raster lens operations keep transform operations in their
// own lists and replay them with `replayRaster`.
//
// Stored body (type 315 as a level, 60 bytes): the operation base to byte
// 43, then
//   44  byte     about-itself flag
//   45  3 bytes  reserved, zero
//   48  int16    transform centre tag
//   50  2 bytes  reserved, zero
//   52  float    transform centre x
//   56  float    transform centre y
// One reference: the stored shape list, null in a new operation.  The
// working list of outlines is the operation's own and never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "picture/objects/box_union.h"
#include "picture/op_bases/bred_op.h"

class LENS;
class REGION;
class RASTER_OP;
class REGION_LAYER;
class RBAND_REND_LAYER;
class SELECTION;
class SHAPE_LIST;

constexpr int32_t TRANSFORM_OP_LEVEL_TYPE = 315;
constexpr int32_t TRANSFORM_OP_BODY_END = 60;
constexpr int32_t TRANSFORM_OP_REF_BYTES = 8;
constexpr size_t TRANSFORM_OP_ABOUT_ITSELF = 44;
constexpr size_t TRANSFORM_OP_CENTRE_TAG = 48;
constexpr size_t TRANSFORM_OP_CENTRE_X = 52;
constexpr size_t TRANSFORM_OP_CENTRE_Y = 56;

// Constraint modes; the subclasses give them their meaning (for a move 400
// horizontal, 401 vertical, 402 diagonal; 403 is no constraint).
constexpr int32_t TRANSFORM_CONSTRAINT_X = 400;
constexpr int32_t TRANSFORM_CONSTRAINT_Y = 401;
constexpr int32_t TRANSFORM_CONSTRAINT_BOTH = 402;
constexpr int32_t TRANSFORM_CONSTRAINT_NONE = 403;

// Operation kinds the base tells apart.
constexpr int32_t TRANSFORM_KIND_MOVE = 65;
constexpr int32_t TRANSFORM_KIND_ROTATE = 71;
constexpr int32_t TRANSFORM_KIND_SHEAR = 74;
constexpr int32_t TRANSFORM_KIND_PERSPECTIVE = 78;
constexpr int32_t TRANSFORM_KIND_SELECT_SCALE = 91;

constexpr int32_t TRANSFORM_NO_SELECTION = -28000;
constexpr int32_t TRANSFORM_IMAGE_CLIP_MESSAGE = 3027;
constexpr int32_t TRANSFORM_LENS_TOO_SMALL_MESSAGE = 4086;

class TRANSFORM_OP : public BRED_OP {
public:
    explicit TRANSFORM_OP(const ImplConstr &args);
    ~TRANSFORM_OP() override;

    Boolean isEditing() override { return TRUE; }
    // Clears the preset centre of the static transform tools.
    void clearTransformStart() override;
    // The centre scales about the anchor: c' = c f + a - f a.
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor_point) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor_point) override;
    // A drag left open in the closing editor: its rubber bands come down
    // and the operation forgets the editor, the picture and its layers.
    void noteEditorClosing(BRED *closing) override;

    virtual Boolean isTransformOp() { return TRUE; }
    // Re-applies the stored transform to a raster lens operation; the base
    // has none (-3).
    virtual void replayRaster(RASTER_OP *raster);
    virtual void _initTransformOp();
    virtual void _noteTransformComplete();
    virtual void __transformLens(LENS *lens);
    virtual void __transformRegion(REGION *region);
    virtual void _clearRubberBands();
    // Applies the transform to a copy of an outline (the lens-size test);
    // the base leaves it unchanged.
    virtual void _transformOutlineCopy(GEOM_COMP *copy) {}
    // Whether every stored number is finite (the base: the centre).
    virtual Boolean _parametersSound();
    // Refuses a transform whose stored numbers are not all finite (a
    // damaged record): -4304 with the where text; TRUE when refused.
    Boolean _refuseUnsound(const char *where);

    Boolean isAboutItself() const;
    void setAboutItself(Boolean about_itself);
    FLOAT_POINT viewCentre() const;
    void setCentre(const FLOAT_POINT &centre);
    // Copies the about-itself flag and the centre into the other body.
    void _copyTransformTo(TRANSFORM_OP *other) const;
    // In centre-placing mode the point becomes the centre of the static
    // transform tools (answers TRUE); otherwise nothing (FALSE).
    Boolean _placeCentre(const FLOAT_POINT &point);
    void setCentrePlacing(Boolean placing) { centrePlacing = placing; }
    void setCentrePreset(Boolean preset) { centrePreset = preset; }
    Boolean isCentrePreset() const { return centrePreset; }
    // 400, 401 and 402 stay; anything else becomes 403.
    void setConstraintMode(int32_t mode);
    int32_t viewConstraintMode() const { return constraintMode; }
    void setKeepInside(Boolean keep) { keepInside = keep; }
    Boolean isKeepInside() const { return keepInside; }
    Boolean isSeveralItems() const { return severalItems; }
    GEOM_COMP *viewRubberBand() const { return rubberBand; }
    const std::vector<GEOM_COMP *> &viewOutlines() const { return outlines; }

    // The stored shape list, null for none; a reference of another kind is
    // damage (-4304) and answers null.
    void viewShapeList(SHAPE_LIST **list_ptr) const;
    void setShapeList(SHAPE_LIST *list);

    // The point becomes the centre of the static transform tools and marks
    // it preset; null clears their preset marks.
    static void setTransformStartEvent(const FLOAT_POINT *point);
    // One more recorded operation transformed (a lens calls it per op).
    static void noteProgressStep();
    static int32_t viewProgressTotal() { return progressTotal; }
    static int32_t viewProgressCount() { return progressCount; }

    // Remembers the editor and its picture (null forgets both).
    void setEditor(BRED *editor);
    BRED *viewEditor() const { return editor; }
    PICTURE *viewPicture() const { return picture; }

protected:
    static ImplConstr newArgs(int32_t type, int32_t body_bytes)
    {
        return newPersArgs(type, body_bytes, TRANSFORM_OP_REF_BYTES);
    }
    // The editor and picture from the session when none is remembered;
    // FALSE when there is no picture.
    Boolean _lookUpPicture();
    int32_t _selectionMode();
    // Lenses alone, one or several (the selection counts a second lens as
    // several items, as it does a lens with a group).
    Boolean _isLensesOnly(int32_t mode);
    // The lenses of the selection's lens list, then every group's lenses.
    std::vector<LENS *> _selectedLenses(Boolean with_groups);
    void _collectDamage(BBOX &first, BBOX &second);
    // The failure ending: the rubber band down, editor and picture
    // forgotten.
    void _failTransform();
    // Whether the transform would leave the lens's outline less than one
    // pixel wide or high (with the 1/16 pixel allowance).
    Boolean _wouldFallBelowPixel(LENS *lens);
    void _addBandToLayer(GEOM_COMP *shape);
    void _removeBandFromLayer(GEOM_COMP *shape);

    BRED *editor = nullptr;
    PICTURE *picture = nullptr;
    FLOAT_POINT pressPoint;
    FLOAT_POINT previousPoint;
    FLOAT_POINT currentPoint;
    Boolean keepInside = FALSE;
    Boolean severalItems = FALSE;
    GEOM_COMP *rubberBand = nullptr;
    RBAND_REND_LAYER *rbandLayer = nullptr;
    REGION_LAYER *regionLayer = nullptr;
    SELECTION *selection = nullptr;
    std::vector<GEOM_COMP *> outlines;
    Boolean centrePreset = FALSE;
    Boolean centrePlacing = FALSE;
    int32_t constraintMode = TRANSFORM_CONSTRAINT_NONE;
    Boolean shown = FALSE;

    static inline int32_t progressTotal = 0;
    static inline int32_t progressCount = 0;

private:
    void _collectOutlines(int32_t mode);
    void _buildRubberBand(int32_t mode);
    void _buildRtopBand();
    // Asks once when a lens of the list holds an image clip; FALSE on Cancel.
    Boolean _confirmImageClips(int32_t mode);
    void _transformSelected(int32_t mode);
};

// Width and height of a float box, 0 for an empty box.
float transformBoxWidth(const FLOAT_BBOX &box);
float transformBoxHeight(const FLOAT_BBOX &box);
