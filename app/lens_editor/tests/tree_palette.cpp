/*
 * Shows objects as items of a tree control and keeps the link between the two in both directions.
 * Adding or inserting writes both links, ItemOf accepts an item only when they agree, and Forget
 * undoes them before items are deleted. A call about an object that has no item changes nothing in
 * the tree. Checks live in a set beside the tree, while the current mark is the item's bold state,
 * and Lines and Labels turn the result into text that tests can compare.
 */
#include "app/lens_editor/tests/tree_palette.h"

#include "picture/op_bases/int_object.h"

TREE_OP_LIST_PALETTE::TREE_OP_LIST_PALETTE()
{
    // The host window comes first because the tree is created as its child.
    host.Create(nullptr, CRect{0, 0, 240, 400}, 0);
    tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect{0, 0, 240, 400}, &host, 1003);
}

// Objects can outlive the palette, so their handles into this tree are cleared before it goes.
TREE_OP_LIST_PALETTE::~TREE_OP_LIST_PALETTE() { Reset(); }

HTREEITEM TREE_OP_LIST_PALETTE::ItemOf(INT_OBJECT *object) const
{
    if (object == nullptr)
        return nullptr;
    auto item = static_cast<HTREEITEM>(object->viewListItem());
    // A handle of an item since gone, or of another tree, is no item.
    if (item == nullptr || tree.GetItemData(item) != reinterpret_cast<DWORD_PTR>(object))
        return nullptr;
    return item;
}

// Unlinks a whole branch, children first, but leaves the items standing; the caller deletes them
// afterwards.
void TREE_OP_LIST_PALETTE::Forget(HTREEITEM item)
{
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
        Forget(child);
    auto *object = reinterpret_cast<INT_OBJECT *>(tree.GetItemData(item));
    checked.erase(object);
    // The object may be gone while its item still stands, so it is asked for its handle only once
    // known to be live. A handle that already names another item is left alone.
    if (INT_OBJECT::isLive(object) && object->viewListItem() == item)
        object->setListItem(nullptr);
}

void TREE_OP_LIST_PALETTE::Reset()
{
    ++resets;
    // The top level is enough, since Forget descends by itself. It has to run before the items are
    // deleted because it reads their data.
    for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
        Forget(item);
    tree.DeleteAllItems();
    checked.clear();
}

void TREE_OP_LIST_PALETTE::SyncItemStates() { ++syncs; }

void TREE_OP_LIST_PALETTE::EnableControls(bool enable)
{
    enabled = enable;
    ++enableCalls;
    // Enabling does not bring the object back; the next UpdateControls sets it.
    if (!enable)
        controlsObject = nullptr;
}

bool TREE_OP_LIST_PALETTE::HasItems() { return tree.GetCount() != 0; }

void TREE_OP_LIST_PALETTE::AddItem(INT_OBJECT *object, INT_OBJECT *parent, const char *label, bool makeVisible)
{
    // An absent or unlisted parent puts the item at the top level, unlike InsertItem, which gives
    // up without its target.
    HTREEITEM parentItem = ItemOf(parent);
    HTREEITEM item = tree.InsertItem(label, parentItem != nullptr ? parentItem : TVI_ROOT, TVI_LAST);
    if (item == nullptr)
        return;
    tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(object));
    object->setListItem(item);
    if (makeVisible)
        tree.EnsureVisible(item);
}

void TREE_OP_LIST_PALETTE::InsertItem(INT_OBJECT *object, INT_OBJECT *target, const char *label, int32_t position,
                                      bool, bool open)
{
    HTREEITEM targetItem = ItemOf(target);
    if (targetItem == nullptr)
        return;
    HTREEITEM item = nullptr;
    // Position 2 makes the item the target's last child, 1 puts it before the target and other
    // values right after it.
    if (position == 2) {
        item = tree.InsertItem(label, targetItem, TVI_LAST);
    } else {
        HTREEITEM parent = tree.GetParentItem(targetItem);
        HTREEITEM after = targetItem;
        // The tree inserts only after a sibling, so "before" becomes "after the previous one".
        // With siblings A and B, position 1 on B goes after A, and on A it uses TVI_FIRST.
        if (position == 1) {
            HTREEITEM previous = tree.GetPrevSiblingItem(targetItem);
            after = previous != nullptr ? previous : TVI_FIRST;
        }
        item = tree.InsertItem(label, parent != nullptr ? parent : TVI_ROOT, after);
    }
    if (item == nullptr)
        return;
    tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(object));
    object->setListItem(item);
    if (open)
        tree.Expand(item, TVE_EXPAND);
}

void TREE_OP_LIST_PALETTE::RemoveItem(INT_OBJECT *object)
{
    HTREEITEM item = ItemOf(object);
    if (item == nullptr)
        return;
    Forget(item);
    tree.DeleteItem(item);
}

void TREE_OP_LIST_PALETTE::SetItemText(INT_OBJECT *object, const char *label)
{
    if (HTREEITEM item = ItemOf(object))
        tree.SetItemText(item, label);
}

void TREE_OP_LIST_PALETTE::SetItemChecked(INT_OBJECT *object, bool on)
{
    if (ItemOf(object) == nullptr)
        return;
    if (on)
        checked.insert(object);
    else
        checked.erase(object);
}

bool TREE_OP_LIST_PALETTE::IsItemOpen(INT_OBJECT *object)
{
    HTREEITEM item = ItemOf(object);
    return item != nullptr && (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

void TREE_OP_LIST_PALETTE::Expand(INT_OBJECT *object, bool open)
{
    if (HTREEITEM item = ItemOf(object))
        tree.Expand(item, open ? TVE_EXPAND : TVE_COLLAPSE);
}

void TREE_OP_LIST_PALETTE::SetItemCurrent(INT_OBJECT *object, bool current)
{
    // The mask limits the change to the bold bit, so the expanded state stays as it was.
    if (HTREEITEM item = ItemOf(object))
        tree.SetItemState(item, current ? UINT(TVIS_BOLD) : 0u, TVIS_BOLD);
}

bool TREE_OP_LIST_PALETTE::IsCurrent(INT_OBJECT *object) const
{
    HTREEITEM item = ItemOf(object);
    return item != nullptr && (tree.GetItemState(item, TVIS_BOLD) & TVIS_BOLD) != 0;
}

void TREE_OP_LIST_PALETTE::AddLines(HTREEITEM first, int depth, std::vector<std::string> *lines,
                                    bool labelsOnly) const
{
    // Each item is followed by its children, collapsed or not. A checked, expanded item X at depth
    // 1 gives two blanks, then "X * +".
    for (HTREEITEM item = first; item != nullptr; item = tree.GetNextSiblingItem(item)) {
        auto *object = reinterpret_cast<INT_OBJECT *>(tree.GetItemData(item));
        if (labelsOnly) {
            lines->push_back(tree.GetItemText(item));
        } else {
            std::string line(size_t(2 * depth), ' ');
            line += tree.GetItemText(item);
            if (checked.count(object) != 0)
                line += " *";
            if ((tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0)
                line += " +";
            lines->push_back(line);
        }
        AddLines(tree.GetChildItem(item), depth + 1, lines, labelsOnly);
    }
}

std::vector<std::string> TREE_OP_LIST_PALETTE::Lines() const
{
    std::vector<std::string> lines;
    AddLines(tree.GetRootItem(), 0, &lines, false);
    return lines;
}

std::vector<std::string> TREE_OP_LIST_PALETTE::Labels() const
{
    std::vector<std::string> lines;
    AddLines(tree.GetRootItem(), 0, &lines, true);
    return lines;
}
