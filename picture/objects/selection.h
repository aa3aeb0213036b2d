// What is selected in a picture: one region (a drawn selection shape that
// is not a lens yet) or a set of lenses, groups and raster operation
// records, with a mode word that says which, and a box covering it.
//
// Every operation works on the working lists, which are never stored; the
// stored lists (references 2 to 5) are written from them by storeLists and
// read back into them when a selection is loaded.
//
// Stored body (buffer offsets; 12 bytes):
//   4   int32   mode as of the last storeLists
//   8   int32   notify flag; only its low byte counts; zero: never notify
// References: 1 the region (mode 1) or null, 2 LENS_LIST, 3
// SELECTED_ITEM_LIST (the RTOPs), 4 GROUP_LIST, 5 GRAPHIC_LIST (the item
// list: lenses, RTOPs and group members, flat, in picture order).  The
// selection owns its stored lists, never what they list.
//
// Modes: 0 nothing, 1 one region, 2 one lens, 3 one group, 4 several
// lenses and groups, 5 one or more RTOPs.
//
// An item's selected mark (INT_OBJECT::viewSelectionMark) is 1 exactly while
// the selection lists it, directly or as a member of a listed group: every
// path by which an item leaves the lists clears its mark unless the item is
// still listed some other way.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/pers_object.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/rtop.h"

class GEOM_COMP;
class INT_OBJECT;
class PICTURE;
class POINT_ARRAY;
struct LONG_POINT;

constexpr int32_t SELECTION_TYPE = 58;
constexpr int32_t SELECTION_BODY = 12;
constexpr int32_t SELECTION_SLOTS = 5;
constexpr int32_t SELECTED_ITEM_LIST_TYPE = 146;

enum SELECTION_MODE : int32_t {
    SELECTION_NONE = 0,
    SELECTION_REGION = 1,
    SELECTION_LENS = 2,
    SELECTION_GROUP = 3,
    SELECTION_SEVERAL = 4,
    SELECTION_RTOPS = 5,
};

// Bits of SELECTION::viewContentFlags.
constexpr int32_t SELECTION_HOLDS_RTOPS = 1;
constexpr int32_t SELECTION_HOLDS_LENS = 2;
constexpr int32_t SELECTION_HOLDS_GROUP = 4;
constexpr int32_t SELECTION_HOLDS_VECTOR_SHAPE = 8;
constexpr int32_t SELECTION_HOLDS_PIXEL_SHAPE = 16;
constexpr int32_t SELECTION_HOLDS_SMOOTH_EDGE = 32;
constexpr int32_t SELECTION_HOLDS_HARD_EDGE = 64;
constexpr int32_t SELECTION_HOLDS_FROZEN = 128;

// A list of raster operation records.
class SELECTED_ITEM_LIST : public TYPED_PERS_LIST<RTOP, SELECTED_ITEM_LIST_TYPE> {
public:
    explicit SELECTED_ITEM_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
};

// What a selection needs of the session it serves; the session installs
// one.  Without one a selection notifies nobody and, having no current
// picture to order by, appends.
class SELECTION_HOST {
public:
    virtual ~SELECTION_HOST() = default;
    // The selection changed ('SELc').
    virtual void noteSelectionChanged() = 0;
    // The current picture's lens list and graphic list (replay order);
    // both null without a current picture.
    virtual void viewPictureLists(LENS_LIST **lenses_ptr, GRAPHIC_LIST **graphics_ptr) = 0;
    // The current picture takes its selection's outlines off the display.
    virtual void eraseSelectionOutlines() = 0;
    // TRUE when the current tool operation is the move operation, with its
    // outline setting (0 alternate, 2 mask outlines, else shape outlines).
    virtual Boolean viewMoveToolOutline(int32_t *setting_ptr) = 0;
    // The current editor's canvas zoom level (-15 to 15).
    virtual int32_t viewCanvasZoomLevel() = 0;
};

class SELECTION : public PERS_OBJECT {
public:
    static ImplConstr newArgs() { return newPersArgs(SELECTION_TYPE, SELECTION_BODY, 4 * (SELECTION_SLOTS + 1)); }
    // A new selection (no file) keeping the notify flag; the loader's form
    // when args name a stored object.
    SELECTION(Boolean notify_flag, const ImplConstr &args);
    explicit SELECTION(const ImplConstr &args);
    ~SELECTION() override;

    static void setHost(SELECTION_HOST *host);
    static SELECTION_HOST *viewHost();

    int32_t viewMode() const { return mode; }
    REGION *viewRegion() const { return region; }
    const FLOAT_BBOX &viewBBox() const { return box; }
    Boolean viewNotifyFlag() const;

    // The working lists, for walking (pushPositions / popPositions keep a
    // caller's walk across another one).
    LENS_LIST &viewLensList() { return lenses; }
    SELECTED_ITEM_LIST &viewRtopList() { return rtops; }
    GROUP_LIST &viewGroupList() { return groups; }
    GRAPHIC_LIST &viewItemList() { return items; }
    void pushPositions();
    void popPositions();
    // The first lens of the lens list, or none; a caller's walk keeps its
    // place.
    LENS *viewFirstLens();

    void setRegion(REGION *region, Boolean notify);
    void removeRegion(REGION *region, Boolean notify);
    void addLens(LENS *lens, Boolean notify);
    void insertLens(LENS *lens, Boolean notify);
    void addGroup(GROUP *group, Boolean notify);
    void insertGroup(GROUP *group, Boolean notify) { addGroup(group, notify); }
    void addRtop(RTOP *rtop, Boolean notify);
    void insertRtop(RTOP *rtop, Boolean notify);
    void removeLens(LENS *lens, Boolean notify);
    void removeGroup(GROUP *group, Boolean notify);
    void removeRtop(RTOP *rtop, Boolean notify);
    void removeAll(Boolean notify);
    void removeFrozen(Boolean notify);

    void isLensSelected(LENS *lens, Boolean *is_selected_ptr);
    void isGroupSelected(GROUP *group, Boolean *is_selected_ptr);
    void isRtopSelected(RTOP *rtop, Boolean *is_selected_ptr);
    // A lens listed directly or as a member of a listed group; a listed
    // RTOP; anything else is not.
    void isSelected(INT_OBJECT *object, Boolean *is_selected_ptr);

    // Enters a lens, an RTOP or a group's members in the item list: with
    // ordering, by their place in the current picture's graphic list
    // (skipping what is there already); without, the object is appended.
    void addToItemList(GRAPHIC *object, Boolean ordered);
    void removeFromItemList(GRAPHIC *object);

    void updateBBox();
    void storeLists();
    int32_t viewContentFlags();
    // Whether the listed lenses' region boxes (group members included)
    // overlap; only in modes 3 and 4.
    Boolean lensBoxesOverlap();
    // The union of the items' cached damage boxes for the picture, and of
    // their integer boxes; empty in modes 0 and 1.
    void viewDamageBBox(PICTURE *picture, BBOX &box);
    void viewPixelBBox(BBOX &box);

    // The selection's outlines for display, at most one shape a call; the
    // caller calls again while is_complete comes back false.  Scaled by the
    // canvas zoom, or fitted into the target box (offset then written).
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                        uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr, const BBOX *target, LONG_POINT *offset);

private:
    void makeStoredLists(const char *where);
    void checkStored(const char *where);
    void loadLists();
    void emptyWorkingLists(Boolean clear_marks);
    void notifyChange(Boolean notify);
    // The mark follows whether the item is still listed.
    void refreshMark(GRAPHIC *item);
    void enterLensOrGroup(int32_t new_mode_when_empty);
    void enterRtopBox(RTOP *rtop);
    // Takes a lens, group or RTOP out of its list and the item list and
    // refreshes the marks of what left.
    void takeOut(PERS_LINKED_LIST &list, GRAPHIC *item);
    void removeLensOrGroup(PERS_LINKED_LIST &list, GRAPHIC *item, int32_t own_mode, Boolean notify);
    void modeFromCounts();
    void insertOrdered(PERS_LINKED_LIST &list, PERS_LINKED_LIST *picture_list, GRAPHIC *object);
    void enterOneItem(GRAPHIC *object, Boolean ordered);
    void insertInPictureOrder(PERS_LINKED_LIST &list, GRAPHIC *object, bool by_lens_list);
    PERS_OBJECT *viewSlot(int32_t slot) const;
    // Calls fn for every member of the list under a saved position.
    template <class LIST, class FN> void forEach(LIST &list, FN fn);
    // Calls fn for every lens and group the mode lists (2: the first lens;
    // 3: the first group; 4: all of both; 5: every RTOP).
    template <class FN> void forEachByMode(FN fn);

    FLOAT_BBOX box;
    FLOAT_BBOX scratchBox;
    int32_t mode = SELECTION_NONE;
    LENS_LIST lenses;
    SELECTED_ITEM_LIST rtops;
    GROUP_LIST groups;
    GRAPHIC_LIST items;
    REGION *region = nullptr;
    // One outline pass of a kind (shape or mask outlines), resumed call by
    // call: the lenses to outline, the next one and the shape in progress.
    struct OUTLINE_PASS {
        bool started = false;
        std::vector<GRAPHIC *> lenses;
        size_t next = 0;
        GEOM_COMP *shape = nullptr;
        bool rectanglePending = false;
    };
    GEOM_COMP *outlineOf(GRAPHIC *lens, bool masks) const;
    bool loadNextOutline(OUTLINE_PASS &pass, bool masks, float scale, POINT_ARRAY *points,
                         Boolean *is_interconnected_ptr, Boolean *is_complete_ptr, uint32_t &num_loops,
                         uint32_t **num_pts_in_loop_ptr);
    void loadBoxOutline(float scale, POINT_ARRAY *points, Boolean *is_interconnected_ptr, uint32_t &num_loops,
                        uint32_t **num_pts_in_loop_ptr);
    OUTLINE_PASS passes[2];
    bool maskPassNext = false;
    uint32_t rectanglePoints[1] = {5};
    // The item list an upgrade made, which the file does not know.
    GRAPHIC_LIST *madeItemList = nullptr;
};
