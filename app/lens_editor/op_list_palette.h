// OP_LIST_PALETTE: what the lens editor asks of the Operation List palette,
// the tree of a picture's layers, lenses, graphics and operations.  The
// palette implements it; the editor never sees its window.
//
// Objects and items: every listed object keeps its item's handle in its
// in-memory list-item slot (INT_OBJECT::viewListItem), written only by the
// palette.  A handle the palette no longer knows (its tree was emptied, the
// item removed) answers as no item: HasItem checks it against the tree.
#pragma once

#include <cstdint>

class CMenu;
class INT_OBJECT;

class OP_LIST_PALETTE {
public:
    virtual ~OP_LIST_PALETTE() = default;

    // Empties the tree.  The editor clears the objects' handles itself.
    virtual void Reset() = 0;
    // Brings the items' selection marks into line with the objects'.
    virtual void SyncItemStates() = 0;
    // Enabled: the buttons work.  Disabled: buttons 1000, 1001, 1002, 1004
    // and 1005 off, control 1017 hidden, the settings fields cleared.
    virtual void EnableControls(bool enable) = 0;
    // Whether the tree holds any item.
    virtual bool HasItems() = 0;
    virtual bool HasItem(INT_OBJECT *object) = 0;
    // A new item at the end of the parent's children (the top level for a
    // null parent or one without an item); with makeVisible its parents
    // open so that it shows.
    virtual void AddItem(INT_OBJECT *object, INT_OBJECT *parent, const char *label, bool makeVisible) = 0;
    // A new item next to the target's: position 0 after it, 1 before it,
    // 2 as its last child; open expands it.
    virtual void InsertItem(INT_OBJECT *object, INT_OBJECT *target, const char *label, int32_t position,
                            bool isOperation, bool open) = 0;
    // The object's item and its children go; the handles are cleared.
    virtual void RemoveItem(INT_OBJECT *object) = 0;
    virtual void SetItemText(INT_OBJECT *object, const char *label) = 0;
    virtual void SetItemChecked(INT_OBJECT *object, bool checked) = 0;
    // Whether the object's item shows its children.
    virtual bool IsItemOpen(INT_OBJECT *object) = 0;
    // Draws the item as belonging to the current layer or not (and
    // redraws its row).
    virtual void SetItemCurrent(INT_OBJECT *object, bool current) = 0;
    virtual void SetCurrentLayerItem(INT_OBJECT *layer) = 0;
    // The object whose settings the palette's controls show; null: none.
    virtual void UpdateControls(INT_OBJECT *object) = 0;
    // Redraws the object's exportable mark.
    virtual void UpdateExportMark(INT_OBJECT *object) = 0;
    // The mask-out toggle button's state (0 up, 1 down) and its setting
    // (bitmaps 6044 and 6066).
    virtual int GetMaskOutState() = 0;
    virtual void SetMaskOutState(int state) = 0;
    // Ends any label editing in the tree as the Return key does.
    virtual void EndLabelEdit() = 0;
    // The first submenu of the palette's menu, which lists the layers;
    // null when it has none.
    virtual CMenu *GetLayerMenu() = 0;
    // Puts the curtain below the object's item (below its last child when
    // it shows them); null or an object without an item: at the top.  The
    // picture's freeze marker is where the curtain is, so a rebuilt tree
    // gets it back from there.
    virtual void PlaceCurtain(INT_OBJECT *) {}
};
