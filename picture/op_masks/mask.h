// MASK: the attenuator made of pixels.  A grey mask (a store of one byte a
// pixel, Otype 2) laid over the picture at the place a rectangular outline
// gives; an operation or a lens mask that carries one weakens its effect at
// every pixel by the mask value there (0 to 255).
//
// Stored: type 183, body 16 bytes (the attenuator's header word, then the
// offset), references 12 bytes (slots 1 and 2).  Body (buffer offsets):
//   4   int16   offset tag, written as 0
//   6   2 bytes zero
//   8   int32   offset x
//   12  int32   offset y
// Slot 1: the outline, a closed CONTROLLED_STR of four corners, the
// rectangle of the picture the store covers (store pixel (x, y) lies at
// (outline left + x, outline top + y)).  Slot 2: the mask store, a
// RASTER_FILE in the object file of the raster manager it was made with, or
// a temporary store of the session's scratch manager; after a resample a
// RASTER in the manager's file or a scratch simple store.
//
// In fast mode (the picture's fast-display zoom 2 or more) the mask works
// on a reduced copy of its store and outline; the reduced outline is shown
// in the rubber-band layer of the picture and taken out of the layer it
// was put in.  The key frame (setKeyFrame) is kept as the mask's own copies
// of the other file's outline and store, so that unloading that file
// leaves nothing dangling.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/float_bbox.h"
#include "foundation/long_point.h"
#include "geometry/float_point.h"
#include "picture/op_bases/attenuator.h"

class PERS_OBJECT_FILE;

// Whether a reference slot is empty or holds an object of the kind.
template <class T>
bool slotHoldsKind(const PERS_OBJECT *object, int32_t slot)
{
    const PERS_OBJECT *held = object->viewRef(slot);
    return !isPersObjectRef(held) || dynamic_cast<const T *>(held) != nullptr;
}

// The buffer of the sampled loads: one byte for every step-th pixel of a
// box, (right - left + step) / step across and (bottom - top + step) / step
// down (integer divisions), counted in 64 bits.
struct MASK_SAMPLES {
    MASK_SAMPLES() = default;
    MASK_SAMPLES(const MASK_SAMPLES &) = delete;
    MASK_SAMPLES &operator=(const MASK_SAMPLES &) = delete;
    ~MASK_SAMPLES() { release(); }

    static int64_t across(const BBOX &box, int32_t step) { return (int64_t(box.right) - box.left + step) / step; }
    static int64_t down(const BBOX &box, int32_t step) { return (int64_t(box.bottom) - box.top + step) / step; }
    // Allocates for the box at the step; a step below 1 or an empty box is
    // refused (-3), a buffer past 2 GB is out of memory.
    bool allocate(const BBOX &box, int32_t step, const char *where);
    // Whether a load of the box at the step fits what was allocated for the
    // same step (-3 when not); clears the buffer when it does.
    bool readyFor(const BBOX &box, int32_t step, const char *where);
    void release();

    unsigned char *data = nullptr;
    int64_t size = 0;
    int32_t step = 0;
};

// The two ends of a mask's duplicate in a duplication pass.
//
// earlierCopy: the copy made earlier in the pass: true with the copy handed
// out and is-new false (the caller fills it again or takes it as it is); a
// copy of another kind is damage.  False when there is none (or after an
// error).
template <class T, class OUT>
bool earlierCopy(int32_t object_id, OP_RASTER_MGR *mgr, OUT **copy_ptr, Boolean *is_new_ptr, const char *where)
{
    PERS_OBJECT *earlier = nullptr;
    if (!PERS_OBJECT::viewEarlierCopy(object_id, mgr, &earlier, where))
        return false;
    T *found = dynamic_cast<T *>(earlier);
    if (found == nullptr) {
        reportError(ERR_DAMAGED_OBJECT, "The copy made earlier in the pass is of another kind", where);
        return false;
    }
    if (is_new_ptr != nullptr)
        *is_new_ptr = FALSE;
    *copy_ptr = found;
    return true;
}

// handOverCopy: a whole copy joins the pass's table (only once it is
// whole, so that a failed copy is never found by a later duplicate) and is
// handed out with is-new true; after an error the copy made here is
// deleted instead.
template <class T, class OUT>
void handOverCopy(int32_t object_id, T *copy, OUT **copy_ptr, Boolean *is_new_ptr)
{
    if (!errorPending() && PERS_OBJECT::entityTableExists())
        PERS_OBJECT::addToEntityTable(object_id, copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    if (is_new_ptr != nullptr)
        *is_new_ptr = TRUE;
    *copy_ptr = copy;
}

// Turns n one-byte mask samples into n target pixels through the pixel
// kernels' routine for the pair (one byte a pixel, target type): the plain
// replacement when `convert` is set, else the replacement with opacity
// (the two the tables fill for every target a mask meets).
void convertMaskSamples(const unsigned char *samples, int64_t n, Otype target_type, char *target, Boolean convert,
                        const char *where);

constexpr int32_t MASK_TYPE = 183;
constexpr int32_t MASK_BODY = 16;
constexpr int32_t MASK_REF_SLOTS = 2;
constexpr int32_t MASK_OFFSET_TAG = 4;
constexpr int32_t MASK_OFFSET_X = 8;
constexpr int32_t MASK_OFFSET_Y = 12;

class MASK : public ATTENUATOR {
public:
    explicit MASK(const ImplConstr &args);
    ~MASK() override;
    static ImplConstr newArgs() { return newPersArgs(MASK_TYPE, MASK_BODY, 4 * (MASK_REF_SLOTS + 1)); }

    // Replaces store and outline: a store of the source's size holding its
    // pixels of its valid box, and an outline of the valid box's size whose
    // top left is the box's plus the place.  With a manager the store is a
    // raster file in the manager's file, else a temporary store of the
    // session.
    void create(PIX_STORE *source, const BBOX &box, const LONG_POINT &place, OP_RASTER_MGR *mgr) override;
    // In a duplication pass a copy made earlier comes back (is_new false)
    // filled again; otherwise a new mask.  Either holds a copy of the
    // store, the outline and the offset.  A failure deletes only a copy
    // made here.
    void duplicate(OP_RASTER_MGR *mgr, ATTENUATOR **copy_ptr, Boolean *is_new_ptr = nullptr) override;

    // The mask values over a tile's box (into byte 0 of its pixels) or over
    // the pixels of a list (into byte 0 of each); 0 outside the mask's area.
    void loadPixelData(TILE *tile, const BBOX &box) override;
    void loadPixelData(PIX_VEC_LIST *list) override;

    // Sampling for a reduced display: the buffer holds every step-th mask
    // value of the box (picture coordinates, 0 outside the mask's area), in
    // rows of (right - left + step) / step.  A step below 1 or an empty box
    // is refused.
    void beginLoad(const BBOX &box, int32_t step);
    void loadPart(const BBOX &box, unsigned char **buffer_ptr, int32_t step);
    void endLoad();
    int64_t viewLoadBufferSize() const { return loadSamples.size; }

    // The outline moves; the store stays.
    void moveOutlineBy(int32_t x, int32_t y, Boolean full_resolution);
    // Resamples the store by the factors about the anchor and scales the
    // outline alike.  A mask whose store has an empty valid box is refused.
    void resizeBy(float x_factor, float y_factor, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr,
                  Boolean full_resolution);
    // Resamples the store turned by minus the angle about the anchor and
    // turns the outline by the angle.
    void rotate(float angle, const FLOAT_POINT &anchor, OP_RASTER_MGR *mgr, Boolean full_resolution);
    // Maps the outline through the matrix and resamples the store into the
    // outline's new box, then cuts the store to the outline.  A matrix that
    // cannot be inverted is refused with nothing changed.
    void perspective(const float matrix[3][3], OP_RASTER_MGR *mgr, Boolean full_resolution);
    using ATTENUATOR::perspective;
    using ATTENUATOR::resizeBy;
    using ATTENUATOR::rotate;
    // Cuts the store to the outline: 255 outside it, m * w / 255 where the
    // outline covers w.
    void _cleanupPixStore();

    void viewMaskPixStore(PIX_STORE **store_ptr) override;
    void viewShape(GEOM_COMP **shape_ptr) override;
    void setOffset(const LONG_POINT &offset) override;
    void viewOffset(LONG_POINT &offset) override;
    void buildReducedMask(int32_t zoom_factor) override { setZoomFactor(zoom_factor); }

    // Drops the reduced copies; from 2 up makes them for the factor.  Below
    // 2, with the display not suspended, the full-resolution mask takes up
    // the outline's pending transform.
    void setZoomFactor(int32_t zoom_factor);
    // Brings the store up to the transform the outline took since the
    // store last matched it (while display updates were suspended only the
    // outline moved): nothing for none or a pure translation (the store
    // follows the outline's top left), else the store is resampled through
    // the pending matrix and cut to the outline.
    void applyPendingTransform();
    // Moves the offset towards its counterpart's in file B by the fraction
    // when the mask is present in both files; answers whether it changed.
    Boolean interpolate(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float fraction);
    // Takes the key frame (copies of the counterpart's outline and store)
    // from the file the first time, and its outline's transform every time.
    void setKeyFrame(PERS_OBJECT_FILE *file);
    // The same from the counterpart itself.
    void takeKeyFrame(MASK *other);
    // Rebuilds outline and store from the key frame mapped through the
    // matrix; nothing without a key frame, a matrix that maps the plane
    // nowhere refused.
    void transformByMatrix(const float matrix[3][3]);

    // Takes the outline over (slot 1), deleting the one before.
    void setOutline(GEOM_COMP *outline);
    // Slots 1 and 2 (the full-resolution outline and store).
    GEOM_COMP *viewOutline() const;
    PIX_STORE *viewStore() const;
    GEOM_COMP *viewReducedOutline() const { return reducedOutline; }
    GEOM_COMP *viewKeyFrameOutline() const { return keyOutline; }
    PIX_STORE *viewKeyFrameStore() const { return keyStore; }

private:
    // The outline and store operations work on: the reduced ones in fast
    // mode, else those of slots 1 and 2.
    GEOM_COMP *currentOutline();
    PIX_STORE *currentStore();
    // The store's valid area placed at the outline (picture coordinates).
    bool viewMaskArea(GEOM_COMP *outline, PIX_STORE *store, BBOX &area);
    // Reads the mask values of the box (picture coordinates) into a buffer
    // of one byte a pixel over the box; 0 outside the mask's area.
    bool readMaskValues(GEOM_COMP *outline, PIX_STORE *store, const BBOX &box, unsigned char *buffer);
    // Opens and closes a store the mask reads or edits; the reduced copy
    // fills its pages from the full-resolution store, which is opened with
    // it.
    void openStore(PIX_STORE *store, Boolean read_only);
    void closeStore(PIX_STORE *store, Boolean read_only);
    void dropStore();
    void dropReducedOutline();
    // Copies of the store, the outline and the offset into the copy.
    void fillCopy(OP_RASTER_MGR *mgr, MASK *copy);
    void dropKeyFrame();
    // The procedure resizeBy and rotate share: the shape step transforms
    // an outline, the pixel step resamples the store into a scratch store
    // given the outline's float boxes before and after and the store's
    // valid box.  While display updates are suspended only the outlines
    // change.
    typedef std::function<void(GEOM_COMP *)> SHAPE_STEP;
    typedef std::function<void(PIX_STORE *, PIX_STORE *, const FLOAT_BBOX &, const FLOAT_BBOX &, const BBOX &)>
        PIXEL_STEP;
    void resample(OP_RASTER_MGR *mgr, Boolean full_resolution, const char *where, const SHAPE_STEP &shape_step,
                  const PIXEL_STEP &pixel_step);
    // Notes that the store matches the outline as it stands: its
    // transform and top left.
    void noteInStep(GEOM_COMP *outline);
    // Installs the resampled store into a new store in place of `old`.
    void installResampled(PIX_STORE *resampled, PIX_STORE *old, OP_RASTER_MGR *mgr, Boolean full_resolution,
                          const char *where);

    MASK_SAMPLES loadSamples;
    GEOM_COMP *reducedOutline = nullptr;
    Boolean applying = FALSE;
    Boolean suspended = FALSE;
    // The outline's transform and top left when the store last matched it.
    float syncedTransform[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    LONG_POINT storeOrigin;
    bool synced = false;
    GEOM_COMP *keyOutline = nullptr;
    PIX_STORE *keyStore = nullptr;
};
