// SELECT_OP: selects and deselects whole picture items, lenses with their
// groups or the recorded raster operations (RTOPs).
//
// As the Select tool it is driven by pointer events: the gesture is a
// rectangle dragged from the press point; a box at least 5 pixels wide or
// high is a rectangle and toggles every item it touches, anything smaller
// is a click and toggles only the topmost item hit (unless first-hit-only
// is off).  A lens of a group stands for its group.  Hit walks go from the
// top of the picture down and stop at the first graphic carrying the hit
// barrier: a frozen one, so that nothing up to the layer's freeze point
// can be picked, moved, edited or taken away.  Without Shift or Alt (and with replace-on-click) a gesture
// first clears the selection; Alt turns lens mode into RTOP mode for one
// gesture.
//
// Performed as a command (select mode): 1 one given item (a lens of a
// group as its group), 2 add the given items, 3 remove them (they go to
// the secondary selection), 4 every lens and group not behind a barrier,
// 5 nothing.  The given items are cleared after every perform.
//
// Transient: no file, type 0, the operation base's body and 8 reference
// bytes; the dragged rectangle is the operation's own.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "picture/op_bases/geom_op.h"

class GRAPHIC;
class GRAPHIC_LIST;
class GROUP;
class GROUP_LIST;
class INT_OBJECT;
class LENS;
class LENS_LIST;
class RBAND_REND_LAYER;
class REGION_LAYER;
class RTOP;
class SELECTION;

constexpr int32_t SELECT_OP_KIND = 73;
constexpr int32_t SELECT_MODE_ONE = 1;
constexpr int32_t SELECT_MODE_ADD = 2;
constexpr int32_t SELECT_MODE_REMOVE = 3;
constexpr int32_t SELECT_MODE_ALL = 4;
constexpr int32_t SELECT_MODE_NONE = 5;
// A gesture box this many pixels across (either way) is a rectangle.
constexpr int32_t SELECT_RECTANGLE_SIDE = 5;
// The key code of Alt in an event's key fields.
constexpr int16_t SELECT_KEY_ALT = 18;

class SELECT_OP : public GEOM_OP {
public:
    SELECT_OP();
    ~SELECT_OP() override;
    SELECT_OP(const SELECT_OP &) = delete;
    SELECT_OP &operator=(const SELECT_OP &) = delete;

    int32_t viewKind() override { return SELECT_OP_KIND; }
    // Selecting needs no editable picture.
    Boolean isEditing() override { return FALSE; }

    void setSelectMode(int32_t mode) { selectMode = mode; }
    int32_t viewSelectMode() const { return selectMode; }
    void setReplaceOnClick(Boolean replace) { replaceOnClick = replace; }
    Boolean viewReplaceOnClick() const { return replaceOnClick; }
    void setLensMode(Boolean lenses) { lensMode = lenses; }
    Boolean viewLensMode() const { return lensMode; }
    void setFirstHitOnly(Boolean first_only) { firstHitOnly = first_only; }
    Boolean viewFirstHitOnly() const { return firstHitOnly; }

    // The items of modes 1 to 3, not owned, cleared after each perform: a
    // lens or RTOP, a group, lists of items and of groups, and for mode 1
    // the picture item whose lens (or group) is selected.
    void setItem(GRAPHIC *item) { givenItem = item; }
    void setGroup(GROUP *group) { givenGroup = group; }
    void setItemList(GRAPHIC_LIST *items) { givenItems = items; }
    void setGroupList(GROUP_LIST *groups) { givenGroups = groups; }
    void setPictureItem(INT_OBJECT *item) { givenPictureItem = item; }

    void performOn(BRED *editor) override;

    // Alt in either key field of the press selects the other kind of item
    // for this gesture.
    void handleEvent(DOWN_EVENT &down_event, BRED *curr_bred_ptr, Boolean *is_op_completed_ptr) override;
    void handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr) override;
    using GEOM_OP::handleEvent;

    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;

    // Whether a gesture's integer box is a rectangle rather than a click.
    static bool isRectangleGesture(const BBOX &box);

    // Whether a graphic carries the hit barrier: its op layer froze it,
    // and its effect lies in the layer's frozen level rather than in a
    // replay.
    static bool isHitBarrier(const GRAPHIC *graphic);

private:
    // The picture's selection, secondary selection, lens list, group list
    // and display layers; false when any of the four lists is missing.
    bool takePictureParts();
    void dropPictureParts();
    void renewRectangle();
    void clearBothSelections();
    void finishDisplay();
    void clearGiven();

    void collectLensHits(const BBOX &box, bool first_only, std::vector<LENS *> &lenses, std::vector<GROUP *> &groups);
    void collectRtopHits(const BBOX &box, bool first_only, std::vector<RTOP *> &rtops);
    void toggleLens(LENS *lens);
    void toggleGroup(GROUP *group);
    void toggleRtop(RTOP *rtop);

    void selectLens(LENS *lens);
    void deselectLens(LENS *lens);
    void selectGroup(GROUP *group);
    void deselectGroup(GROUP *group);
    void selectRtop(RTOP *rtop);
    void deselectRtop(RTOP *rtop);
    // A lens or RTOP, by its kind; a group by its own path.
    void selectItem(GRAPHIC *item);
    void removeItem(GRAPHIC *item);
    void showLensOutline(LENS *lens);
    void hideLensOutline(LENS *lens);
    // A lens below the picture's floating point ends the floating state.
    void leaveFloatingFor(LENS *lens);
    // Removes a selected item from the secondary selection.
    void dropFromSecond(GRAPHIC *item);
    // Adds an item to the secondary selection once.
    void addToSecond(GRAPHIC *item);
    void performMode(int32_t mode);
    void selectAll();

    int32_t selectMode = SELECT_MODE_NONE;
    Boolean replaceOnClick = TRUE;
    Boolean lensMode = TRUE;
    Boolean savedLensMode = TRUE;
    Boolean firstHitOnly = TRUE;
    Boolean somethingHit = FALSE;

    GRAPHIC *givenItem = nullptr;
    GROUP *givenGroup = nullptr;
    GRAPHIC_LIST *givenItems = nullptr;
    GROUP_LIST *givenGroups = nullptr;
    INT_OBJECT *givenPictureItem = nullptr;

    GEOM_COMP *rectangle = nullptr;
    BBOX gestureBox;
    LONG_POINT startPosition;

    SELECTION *selection = nullptr;
    SELECTION *second = nullptr;
    LENS_LIST *lensList = nullptr;
    GRAPHIC_LIST *graphicList = nullptr;
    GROUP_LIST *groupList = nullptr;
    REGION_LAYER *regionLayer = nullptr;
    RBAND_REND_LAYER *rband = nullptr;
};
