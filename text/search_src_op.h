// SEARCH_SRC_OP: where the lens transforms of a picture or file take their
// source pixels, and refitting them to other source pictures.
//
// Gathering keeps one SOURCE_INFO record per source number, in ascending
// order, whose box covers the source shapes of every operation using that
// number.  Refitting first fits each record's new box into its source
// picture (or scales it with the lens's placement), then maps every
// qualifying operation's source shape from the old box onto the new one:
// p -> (p - oldLeft) * rx + newLeft, likewise vertically.
//
// The lens transform operations live above this folder; they take part
// through SOURCE_OP_VIEW, and the session's source slots through
// SOURCE_SLOT_SIZES.  A box without width or height is never divided by:
// fitting and scaling refuse it (the record keeps its box) and the refit
// table maps such an axis by moving it only.
#pragma once

#include <cstdint>

#include "foundation/float_bbox.h"
#include "foundation/types.h"

class BRED_OP;
class LENS;
class OP_LAYER_LIST;
class PERS_OBJECT_FILE;
class PICTURE;
class SOURCE_INFO_LIST;
struct SOURCE_INFO;

constexpr int32_t SOURCE_NUMBER_COUNT = 11;
constexpr int32_t SOURCE_FILTER_ENTRIES = 10;
constexpr int32_t ERR_SOURCE_BOX_EMPTY = -40520;

// The record's boxes and slot mode as the record stores them.
FLOAT_BBOX viewSrcInfoBox(const SOURCE_INFO &record, Boolean new_box);
void setSrcInfoBox(SOURCE_INFO &record, Boolean new_box, const FLOAT_BBOX &box);
int16_t viewSrcInfoSlotMode(const SOURCE_INFO &record);
void setSrcInfoSlotMode(SOURCE_INFO &record, int16_t mode);

// What the fitting asks of the session's source slots (number 1 to 10).
class SOURCE_SLOT_SIZES {
public:
    virtual ~SOURCE_SLOT_SIZES() = default;
    // The slot's mode (1: the slot's picture is the one the lenses were
    // made with).
    virtual int16_t slotMode(int32_t number) = 0;
    // Whether the slot names a picture file.
    virtual Boolean namesFile(int32_t number) = 0;
    // The size of the slot's picture, loading it when needed (`whole`:
    // the picture's size, else its current store's); false when there is
    // none.
    virtual Boolean pictureSize(int32_t number, Boolean whole, float *width, float *height) = 0;
    // The size of the current picture's store.
    virtual void currentPictureSize(float *width, float *height) = 0;
};

// One lens transform operation as the refit sees it.
class SOURCE_OP_VIEW {
public:
    virtual ~SOURCE_OP_VIEW() = default;
    virtual int16_t sourceNumber() = 0;
    virtual int32_t persistentId() = 0;
    virtual void setSourceNumber(int16_t number) = 0;
    // The source shape's box.
    virtual FLOAT_BBOX sourceBox() = 0;
    // Transforms of the source shape, from its reset state; then composed
    // into the operation's source matrix.
    virtual void resetShapeMatrix() = 0;
    virtual void moveShapeBy(float dx, float dy) = 0;
    virtual void scaleShapeAbout(float sx, float sy, float x, float y) = 0;
    virtual void composeShapeMatrix() = 0;
    // The lens's render cache is stale.
    virtual void markLensChanged() = 0;
};

// How the lens transform operations are reached from here: the layer that
// owns them installs one.  Without it no operation takes part.
class SOURCE_OP_ACCESS {
public:
    virtual ~SOURCE_OP_ACCESS() = default;
    // The operation as the refit sees it (owned by the caller), or null
    // when it is not a lens transform.
    virtual SOURCE_OP_VIEW *viewSourceOp(LENS *lens, BRED_OP *op) = 0;
    static SOURCE_OP_ACCESS *installed();
    // The previous access comes back; null uninstalls.
    static SOURCE_OP_ACCESS *install(SOURCE_OP_ACCESS *access);
};

// One entry of the refit table, indexed by source number.
struct SRC_INFO_TRANSFORM {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float oldLeft = 0.0f;
    float oldTop = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float rx = 1.0f;
    float ry = 1.0f;
    int16_t number = -1;
    int16_t newNumber = -1;
    int32_t opId = -1;
};

class SEARCH_SRC_OP {
public:
    SEARCH_SRC_OP() = default;
    virtual ~SEARCH_SRC_OP() = default;

    // Whether an operation's source number passes the gathering filter
    // (null: numbers from 1).
    static Boolean passesFilter(int16_t number, const int16_t *filter);
    // Adds one operation's source box to the list (made when null): merged
    // into the record of its number, or a new record at its place in the
    // ascending order.  The record's old box becomes its new box.
    static void addSourceBox(SOURCE_INFO_LIST **list_ptr, int16_t number, const FLOAT_BBOX &box,
                             int16_t slot_mode);
    // The box scaled by the smaller of the two ratios to fill a picture of
    // the size, centred and clamped to it.  False (and `fitted` untouched)
    // for a box or a picture without width or height.
    static Boolean fitBox(const FLOAT_BBOX &box, float width, float height, FLOAT_BBOX *fitted);
    // Fits the new box of every record of numbers 1 to 10 whose slot is
    // not in mode 1 (every one with `force`) into its source picture, or
    // the current picture when the slot has none.  A record whose box has
    // no width or height keeps it.
    void fitSrcInfoToPictures(SOURCE_INFO_LIST *list, Boolean force, SOURCE_SLOT_SIZES &slots);
    // Grows every record's new box about its centre by the ratio of the
    // second box to the first and moves it inside its slot's picture.  A
    // first box without width or height is refused: ERR_SOURCE_BOX_EMPTY
    // and nothing changes.
    void scaleSrcInfo(SOURCE_INFO_LIST *list, FLOAT_BBOX first, FLOAT_BBOX second, SOURCE_SLOT_SIZES &slots);
    // The refit table of the records (a later record of a number wins).
    static void buildRefitTable(SOURCE_INFO_LIST *list, SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT]);
    // Refits one operation from the table; answers whether it qualified.
    // A qualifying operation whose mapping is the identity is left alone.
    static Boolean refitSourceOp(const SRC_INFO_TRANSFORM table[SOURCE_NUMBER_COUNT], SOURCE_OP_VIEW &op);

    // Gathers the source boxes of the lens transforms of the layers (the
    // last only for an overlay file); slot modes come from `slots` (0
    // without).
    void getSrcInfoFromOpLayerList(PERS_OBJECT_FILE *file, OP_LAYER_LIST *layers, const int16_t *filter,
                                   SOURCE_INFO_LIST **list, SOURCE_SLOT_SIZES *slots = nullptr);
    // Rewrites the source shapes of the layers' lens transforms from the
    // list; with `redraw` the picture replays what changed.
    void replaceSrcInfoInOpList(OP_LAYER_LIST *layers, Boolean last_only, SOURCE_INFO_LIST *list, Boolean redraw,
                                PICTURE *picture = nullptr);

    // ---- Gathering from files and pictures; each list is the caller's.
    void getSrcInfoFromOpListFile(const char *path, SOURCE_INFO_LIST **list);
    // The key frames first to last of the animation file at the path
    // (mode 2, no filter).
    void getSrcInfoFromAnimationFile(const char *path, const char *first, const char *last,
                                     SOURCE_INFO_LIST **list);
    // The picture's key frames, then its current op layers (mode 1).
    void getSrcInfoFromPicture(PICTURE *picture, const int16_t *filter, SOURCE_INFO_LIST **list,
                               SOURCE_SLOT_SIZES *slots = nullptr);
    // The file's key frames from first to last (names chosen as for text
    // lists); the file ends at its working version.
    void _getSrcInfoFromSnapshots(PERS_OBJECT_FILE *file, const char *first, const char *last,
                                  const int16_t *filter, SOURCE_INFO_LIST **list, SOURCE_SLOT_SIZES *slots = nullptr);
    // The current op layers of the version the file is at (modes 1 and 2).
    void _getSrcInfoFromVersion(PERS_OBJECT_FILE *file, const int16_t *filter, SOURCE_INFO_LIST **list,
                                SOURCE_SLOT_SIZES *slots = nullptr);

    // ---- Rewriting pictures.
    void replaceSrcInfoInPicture(PICTURE *picture, SOURCE_INFO_LIST *list);
    // Every key frame of the session's current picture; `updated` tells
    // whether a list was given.  The picture returns to its version.
    void replaceSrcInfoInKeyFrames(SOURCE_INFO_LIST *list, Boolean *updated);

    int16_t mode = 0;
};
