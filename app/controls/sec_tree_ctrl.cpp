// SECTreeCtrl's nodes and rows: inserting, deleting, expanding, the
// node fields with the parent's callbacks, disabled and hidden nodes, the
// styles and the notifications to the parent.
#include "app/afx/afx_mouse.h"
#include "app/controls/sec_tree_ctrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- nodes

int CTreeItemNode::Depth() const
{
    // The hidden root counts as a level: it has depth 0 itself and a top-level node has depth 1.
    int depth = 0;
    for (const CTreeItemNode *p = parent; p != nullptr; p = p->parent)
        ++depth;
    return depth;
}

// Walks the whole sibling chain, so the cost grows with the number of children. Null for a leaf.
CTreeItemNode *CTreeItemNode::LastChild() const
{
    CTreeItemNode *child = firstChild;
    while (child != nullptr && child->next != nullptr)
        child = child->next;
    return child;
}

// Preorder step: first child, else the next sibling of the node or of its nearest ancestor that
// has one. Expansion and hiding play no part. Null after the last node of the tree.
CTreeItemNode *CTreeItemNode::NextInOrder() const
{
    if (firstChild != nullptr)
        return firstChild;
    for (const CTreeItemNode *n = this; n != nullptr; n = n->parent)
        if (n->next != nullptr)
            return n->next;
    return nullptr;
}

// The reverse of NextInOrder. With A holding A1 and A2 and then B, the step back from B gives A2.
// From the first top-level node it gives the hidden root, so callers have to test for m_pRoot as
// well as null.
CTreeItemNode *CTreeItemNode::PrevInOrder() const
{
    if (prev == nullptr)
        return parent;
    CTreeItemNode *n = prev;
    while (n->firstChild != nullptr)
        n = n->LastChild();
    return n;
}

// Strict: a node is not its own ancestor, and a null node has none.
bool CTreeItemNode::IsAncestorOf(const CTreeItemNode *node) const
{
    for (const CTreeItemNode *p = node != nullptr ? node->parent : nullptr; p != nullptr; p = p->parent)
        if (p == this)
            return true;
    return false;
}

// ---- the tree

IMPLEMENT_DYNCREATE(SECTreeCtrl, SECListCtrl)

SECTreeCtrl::SECTreeCtrl() = default;

// The root is not entered in m_live, so it is deleted apart from the rest. The parent gets no
// TVN_DELETEITEM from here.
SECTreeCtrl::~SECTreeCtrl()
{
    for (HSECNODE node : m_live)
        delete node;
    delete m_pRoot;
}

// Turns a caller's handle into a node. Null and Root() both mean the hidden root, which is itself
// null until the first insertion. Other handles must be live, so a handle to a deleted node gives
// null before it can be dereferenced. Callers that want a real node also have to rule out m_pRoot.
HSECNODE SECTreeCtrl::Resolve(HSECNODE node) const
{
    if (node == nullptr || node == Root())
        return m_pRoot;
    return IsLiveNode(node) ? node : nullptr;
}

// Answers from the tree alone: the node is not hidden, and each ancestor below the root is
// expanded and not hidden. It does not look at the rows, which lets SyncRows and InsertItem use it
// to decide which rows there should be.
bool SECTreeCtrl::ShouldBeVisible(const CTreeItemNode *node) const
{
    if (node == nullptr || node == m_pRoot || (node->flags & SEC_NODE_HIDDEN))
        return false;
    for (const CTreeItemNode *p = node->parent; p != nullptr && p != m_pRoot; p = p->parent)
        if (!p->IsExpanded() || (p->flags & SEC_NODE_HIDDEN))
            return false;
    return true;
}

// A row's item data in the list is its node pointer, and this searches for it from start on. The
// cost is linear, and -1 means that the node is dead or has no row there.
int SECTreeCtrl::GetRowOfItem(HSECNODE node, int start) const
{
    if (!IsLiveNode(node))
        return -1;
    for (int row = std::max(start, 0); row < GetItemCount(); ++row)
        if (reinterpret_cast<HSECNODE>(SECListCtrl::GetItemData(row)) == node)
            return row;
    return -1;
}

HSECNODE SECTreeCtrl::GetItemFromRow(int row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    return reinterpret_cast<HSECNODE>(SECListCtrl::GetItemData(row));
}

// Same search from the bottom up, which ends quickly when nodes are appended at the end of the
// tree.
int SECTreeCtrl::RowFromEnd(HSECNODE node) const
{
    for (int row = GetItemCount() - 1; row >= 0; --row)
        if (GetItemFromRow(row) == node)
            return row;
    return -1;
}

// Brings the rows in line with the tree after a change of expansion or hiding. It walks the nodes
// in preorder and relies on the existing rows being in that order too. With rows A and B and A
// just expanded over A1, A is found at 0, A1 is missing and goes in at 1, and B is then found at
// 2.
void SECTreeCtrl::SyncRows()
{
    if (m_pRoot == nullptr)
        return;
    int row = 0;
    for (HSECNODE node = m_pRoot->firstChild; node != nullptr; node = node->NextInOrder()) {
        // Rows above this position are already settled, so the search can start here.
        const int at = GetRowOfItem(node, row);
        if (ShouldBeVisible(node)) {
            if (at < 0) {
                // A callback text leaves the row's own text empty, since the parent supplies it on
                // request.
                const int made = SECListCtrl::InsertItem(row, node->text.callback ? "" : node->text.text.c_str());
                SECListCtrl::SetItemData(made, LPARAM(node));
            }
            ++row;
        } else if (at >= 0) {
            // Done while the index still names this row; after the deletion it would name the next
            // one. The row counter stays put for the same reason.
            SECListCtrl::SetItemState(at, 0, LVIS_SELECTED);
            SECListCtrl::DeleteItems(at, 1);
        }
    }
}

// The cast is there because the structure's field is not const. The text is copied into the node's
// string, so the caller's buffer need not outlive the call.
HSECNODE SECTreeCtrl::InsertItem(const char *text, HSECNODE parentHandle, HSECNODE after)
{
    TVINSERTSTRUCT insert;
    insert.hParent = reinterpret_cast<HTREEITEM>(parentHandle);
    insert.hInsertAfter = reinterpret_cast<HTREEITEM>(after);
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char *>(text != nullptr ? text : "");
    return InsertItem(&insert);
}

HSECNODE SECTreeCtrl::InsertItem(const TVINSERTSTRUCT *insert)
{
    if (insert == nullptr)
        return nullptr;
    // The root is made on the first insertion and goes again when the whole tree is deleted. It
    // has to exist before the parent handle is resolved, or a null or Root() parent would resolve
    // to null and the insertion would fail.
    if (m_pRoot == nullptr) {
        m_pRoot = CreateNode();
        m_pRoot->state |= TVIS_EXPANDED;
    }
    HSECNODE parent = Resolve(reinterpret_cast<HSECNODE>(insert->hParent));
    HSECNODE after = reinterpret_cast<HSECNODE>(insert->hInsertAfter);
    if (parent == nullptr)
        return nullptr;
    HSECNODE before = nullptr;  // insert after this sibling; null: first
    if (after == First()) {
        before = nullptr;
    } else if (after == nullptr || after == Root() || after == Last() || after == Sort() || parent->firstChild == nullptr) {
        before = parent->LastChild();
    } else {
        // A dead sibling, or one under another parent, is refused before a node is made, so there
        // is nothing to undo.
        if (!IsLiveNode(after) || after->parent != parent)
            return nullptr;
        before = after;
    }
    HSECNODE node = CreateNode();
    node->parent = parent;
    node->prev = before;
    // The follower is read before the links around it change. Inserting N after A in the chain A,
    // C gives N the neighbours A and C, then C points back to N and A forward to N.
    node->next = before != nullptr ? before->next : parent->firstChild;
    if (node->next != nullptr)
        node->next->prev = node;
    if (before != nullptr)
        before->next = node;
    else
        parent->firstChild = node;
    // Has to come before SetNodeItem, which resolves the handle and would reject a node not yet
    // live, losing its text, image and data.
    m_live.insert(node);
    TVITEM item = insert->item;
    item.mask |= TVIF_HANDLE;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    SetNodeItem(&item);
    // A new node has no children, so it starts collapsed whatever state was passed. Left expanded,
    // it would make a later Expand return early, without telling the parent that it expanded.
    node->state &= ~UINT(TVIS_EXPANDED);
    if (ShouldBeVisible(node)) {
        // Its row goes right after the row of the nearest shown node before it.
        HSECNODE before = node->PrevInOrder();
        // Nodes without a row are passed over. If A is collapsed over A1 and B is added after A,
        // the step back from B meets A1 first and then A; with A in row 0, B gets row 1.
        while (before != nullptr && before != m_pRoot && !ShouldBeVisible(before))
            before = before->PrevInOrder();
        const int row = before == nullptr || before == m_pRoot ? 0 : RowFromEnd(before) + 1;
        const int made = SECListCtrl::InsertItem(row, node->text.callback ? "" : node->text.text.c_str());
        SECListCtrl::SetItemData(made, LPARAM(node));
    }
    return node;
}

// The node must have no children left, because their parent pointers would dangle. It is unlinked
// from its siblings first, then loses its row, is reported to the parent, leaves m_live and is
// freed.
void SECTreeCtrl::DeleteOne(HSECNODE node)
{
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (node->parent != nullptr)
        node->parent->firstChild = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    // The row must be looked up before the node leaves m_live, since GetRowOfItem gives -1 for a
    // node that is not live.
    if (const int row = GetRowOfItem(node); row >= 0)
        SECListCtrl::DeleteItems(row, 1);
    // The parent is told while the handle still resolves, so its handler can still read the node's
    // data.
    if (GetSafeHwnd() != nullptr)
        OnDeleteNode(node);
    m_live.erase(node);
    delete node;
}

// Null or Root() empties the whole tree, which also succeeds when there is nothing in it. A dead
// handle gives FALSE.
BOOL SECTreeCtrl::DeleteItem(HSECNODE handle)
{
    EndLabelEdit(TRUE);
    if (m_pRoot == nullptr)
        return TRUE;
    HSECNODE node = Resolve(handle);
    if (node == nullptr)
        return FALSE;
    // Leaves first, so no node goes while it has a child.
    while (node->firstChild != nullptr) {
        // Goes down by first children in a loop, so a deep tree needs no recursion. With A holding
        // A1 over A1a, and A2, the order is A1a, A1, A2 and then A.
        HSECNODE leaf = node->firstChild;
        while (leaf->firstChild != nullptr)
            leaf = leaf->firstChild;
        DeleteOne(leaf);
    }
    if (node == m_pRoot) {
        // The root has no row and is not in m_live, so DeleteOne does not apply to it. Cleared to
        // null, it is made anew by the next insertion.
        delete m_pRoot;
        m_pRoot = nullptr;
        return TRUE;
    }
    DeleteOne(node);
    return TRUE;
}

// The nodes go first, while their rows can still be found through the item data; the list then
// drops whatever rows are left.
BOOL SECTreeCtrl::DeleteAllItems()
{
    DeleteItem(Root());
    return SECListCtrl::DeleteAllItems();
}

// TRUE means that the node is now in the wanted state, also when it already was; in that case no
// TVN_ITEMEXPANDED follows. The root, a dead handle, a refusal by the parent, an unknown code and
// expanding a leaf give FALSE.
BOOL SECTreeCtrl::Expand(HSECNODE handle, UINT code, BOOL redraw)
{
    HSECNODE node = handle != nullptr && handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr)
        return FALSE;
    // The parent is asked before a toggle is resolved, so it can see TVE_TOGGLE here, while the
    // later notification carries the actual direction. An answer of 1 refuses.
    if (OnItemExpanding(node, code) == 1)
        return FALSE;
    if (code == TVE_TOGGLE)
        code = node->IsExpanded() ? TVE_COLLAPSE : TVE_EXPAND;
    if (code == TVE_COLLAPSE) {
        if (!node->IsExpanded())
            return TRUE;
        // Read before SyncRows, which may delete the row that has the focus.
        HSECNODE focused = GetCaretItem();
        node->state &= ~UINT(TVIS_EXPANDED);
        SyncRows();
        // Applies when the focused node lay below the collapsed one. If the node itself had the
        // focus, its row is still there and nothing needs moving.
        if (focused != nullptr && node->IsAncestorOf(focused)) {
            const int own = GetRowOfItem(node);
            if (own <= 0)
                DeselectAllExcept(-1);
            else
                SetFocusItem(own, TRUE);
        }
    } else if (code == TVE_EXPAND) {
        if (node->IsExpanded())
            return TRUE;
        // Tested after the parent was asked, so a handler of TVN_ITEMEXPANDING can add the
        // children just in time and the expansion goes through.
        if (node->firstChild == nullptr)
            return FALSE;
        node->state |= TVIS_EXPANDED;
        SyncRows();
    } else {
        return FALSE;
    }
    OnItemExpanded(node, code);
    // Brings the new children into view together with their parent, by way of the last child's
    // row.
    if (redraw && code == TVE_EXPAND)
        MakeItemVisible(node->LastChild(), TRUE);
    RecalcLayout();
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return TRUE;
}

// Expands collapsed ancestors as needed and then scrolls. It fails if one of them cannot be
// expanded, for instance because the parent window refuses, or if the node still has no row
// afterwards, as a hidden node does.
BOOL SECTreeCtrl::MakeItemVisible(HSECNODE handle, BOOL fromParent)
{
    HSECNODE node = handle != nullptr && handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr)
        return FALSE;
    if (GetRowOfItem(node) < 0) {
        std::vector<HSECNODE> collapsed;
        for (HSECNODE p = node->parent; p != nullptr && p != m_pRoot; p = p->parent)
            if (!p->IsExpanded())
                collapsed.push_back(p);
        // The list was gathered from the node upwards, so it is run backwards. For C under B under
        // A, both collapsed, it holds B, A and expands A first; B then has a row by the time its
        // own children get theirs.
        for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it)
            if (!Expand(*it, TVE_EXPAND))
                return FALSE;
        SyncRows();
    }
    const int row = GetRowOfItem(node);
    if (row < 0)
        return FALSE;
    // Shows the rows from the parent down to the node. A parent without a row counts as row 0.
    if (fromParent && node->parent != m_pRoot)
        return EnsureRangeVisible(std::max(GetRowOfItem(node->parent), 0), row);
    return EnsureVisible(row);
}

// Apart from clearing the drop highlight with a null node, each code first makes the node visible.
// Even a drop highlight can therefore expand ancestors and scroll.
BOOL SECTreeCtrl::Select(HSECNODE node, UINT code)
{
    if (code == SEC_TVGN_DROPHILITE && node == nullptr)
        return SetDropHilite(-1);
    if (!MakeItemVisible(node))
        return FALSE;
    const int row = GetRowOfItem(node);
    switch (code) {
    case SEC_TVGN_CARET:
        return SetFocusItem(row, TRUE);
    case SEC_TVGN_DROPHILITE:
        return SetDropHilite(row);
    case SEC_TVGN_FIRSTVISIBLE:
        return SetTopIndex(row);
    default:
        return FALSE;
    }
}

// If the node's text is supplied by the parent, the new text is passed on to the parent and not
// stored.
BOOL SECTreeCtrl::SetItemText(HSECNODE handle, const char *text)
{
    TVITEM item;
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(handle);
    item.pszText = const_cast<char *>(text != nullptr ? text : "");
    return SetNodeItem(&item);
}

BOOL SECTreeCtrl::SetItemImage(HSECNODE handle, int image, int selectedImage)
{
    TVITEM item;
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = reinterpret_cast<HTREEITEM>(handle);
    item.iImage = image;
    item.iSelectedImage = selectedImage;
    return SetNodeItem(&item);
}

// Bits outside the mask keep their value.
BOOL SECTreeCtrl::SetItemState(HSECNODE handle, UINT state, UINT mask)
{
    TVITEM item;
    item.mask = TVIF_STATE;
    item.hItem = reinterpret_cast<HTREEITEM>(handle);
    item.state = state;
    item.stateMask = mask;
    return SetNodeItem(&item);
}

// Gives the length of the text, cut to fit the buffer, or -1 for the root, a dead handle or an
// unusable buffer. The parent may answer a callback text by filling the buffer or by pointing to a
// text of its own; both are handled.
int SECTreeCtrl::GetItemText(HSECNODE handle, char *buffer, int size) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot || buffer == nullptr || size <= 0)
        return -1;
    TVITEM item;
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    item.pszText = buffer;
    item.cchTextMax = size;
    // Leaves an empty text if the parent does not answer.
    buffer[0] = '\0';
    if (!GetNodeItem(&item, TRUE, TRUE))
        return -1;
    if (item.pszText != buffer) {
        // The parent answered with its own text: copied within bounds.
        const char *from = item.pszText != nullptr && item.pszText != SEC_TEXT_CALLBACK ? item.pszText : "";
        // One byte is kept for the terminator: with size 4, "hello" becomes "hel". The move allows
        // for a parent's pointer that lies inside the buffer itself.
        const std::size_t n = strnlen(from, std::size_t(size) - 1);
        std::memmove(buffer, from, n);
        buffer[n] = '\0';
    }
    // A parent may fill the buffer to its last byte without a terminator, and strlen would then
    // run past the end.
    buffer[size - 1] = '\0';
    return int(strlen(buffer));
}

// A stored text comes back at full length. A callback text passes through m_textBuffer, is cut to
// its size and overwrites what was there.
std::string SECTreeCtrl::GetItemText(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return {};
    if (!node->text.callback)
        return node->text.text;
    const int n = GetItemText(node, m_textBuffer, int(sizeof m_textBuffer));
    return n > 0 ? std::string(m_textBuffer, std::size_t(n)) : std::string();
}

// The first column belongs to the node, so its text goes there. The other columns, and rows
// without a node, are left to the list.
BOOL SECTreeCtrl::SetItemText(int nItem, int nSubItem, const char *text)
{
    HSECNODE node = nSubItem == 0 ? GetItemFromRow(nItem) : nullptr;
    if (node == nullptr)
        return SECListCtrl::SetItemText(nItem, nSubItem, text);
    return SetItemText(node, text);
}

std::string SECTreeCtrl::GetItemText(int nItem, int nSubItem) const
{
    HSECNODE node = nSubItem == 0 ? GetItemFromRow(nItem) : nullptr;
    if (node == nullptr)
        return SECListCtrl::GetItemText(nItem, nSubItem);
    return GetItemText(node);
}

// A value of -1 in the children or image fields means that the parent supplies them, like the flag
// on the text.
BOOL SECTreeCtrl::NeedsCallback(int nItem) const
{
    if (HSECNODE node = GetItemFromRow(nItem); node != nullptr &&
        (node->text.callback || node->children == -1 || node->image == -1 || node->selectedImage == -1))
        return TRUE;
    return SECListCtrl::NeedsCallback(nItem);
}

// The tree's text, image and state setters come through here. The node is changed first, then the
// parent is told about the fields it owns, and last the row, if there is one, is brought up to
// date.
BOOL SECTreeCtrl::SetNodeItem(const TVITEM *item)
{
    HSECNODE node = item != nullptr ? Resolve(reinterpret_cast<HSECNODE>(item->hItem)) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return FALSE;
    UINT callbacks = 0;
    // A field the parent supplies stays the parent's.
    const auto store = [&](UINT bit, int &field, int value) {
        if (!(item->mask & bit))
            return;
        // With a stored image of -1, setting 3 leaves -1 in place and reports 3 to the parent.
        // With a stored image of 2, setting -1 hands the field over to the parent.
        if (field == -1 && value != -1)
            callbacks |= bit;
        else
            field = value;
    };
    store(TVIF_CHILDREN, node->children, item->cChildren);
    store(TVIF_IMAGE, node->image, item->iImage);
    store(TVIF_SELECTEDIMAGE, node->selectedImage, item->iSelectedImage);
    if (item->mask & TVIF_PARAM)
        node->data = item->lParam;
    // With state 0x60, a mask of 0x40 and a new state of 0, the result is 0x20.
    if (item->mask & TVIF_STATE)
        node->state = (node->state & ~item->stateMask) | (item->state & item->stateMask);
    if (item->mask & TVIF_TEXT) {
        // The callback value is a marker compared by address, so it has to be tested before the
        // pointer is read as text.
        if (item->pszText == SEC_TV_TEXT_CALLBACK)
            node->text = {true, {}};
        else if (node->text.callback)
            callbacks |= TVIF_TEXT;
        else
            node->text = {false, item->pszText != nullptr ? item->pszText : ""};
        node->marker = false;
    }
    if (callbacks != 0) {
        // Works on a copy whose mask names just the parent's fields, so the caller's item stays as
        // it was.
        TVITEM told = *item;
        told.mask = callbacks;
        OnSetNodeDispInfo(&told);
    }
    // Looked up after the parent has been told, because its handler can change the rows.
    const int row = GetRowOfItem(node);
    if (row < 0)
        return TRUE;
    LVITEM lv;
    lv.iItem = row;
    if (item->mask & TVIF_STATE) {
        // These are the bits that the row shows too; others, such as TVIS_EXPANDED, stay in the
        // node. They need no conversion, as the selected, cut and drop-highlight bits have the
        // same values for tree and list items.
        const UINT rowBits = item->stateMask & (TVIS_SELECTED | TVIS_CUT | TVIS_DROPHILITED | 0xF00u | 0xF000u);
        if (rowBits != 0) {
            lv.mask |= LVIF_STATE;
            lv.state = item->state;
            lv.stateMask = rowBits;
        }
    }
    // An image the parent supplies is not copied to the row as -1.
    if ((item->mask & TVIF_IMAGE) && node->image != -1) {
        lv.mask |= LVIF_IMAGE;
        lv.iImage = node->image;
    }
    if (lv.mask != 0)
        SECListCtrl::SetItem(&lv);
    if (item->mask & TVIF_TEXT) {
        SECListCtrl::SetItemText(row, 0, node->text.callback ? "" : node->text.text.c_str());
        SetItemHeight(row, -1);
        RedrawItem(row);
    }
    return TRUE;
}

// With copyText the text goes into the caller's buffer; without it the item points at the node's
// own string, good until the text changes or the node is deleted. With notify the parent is asked
// for the fields it supplies; without it they come back as -1 or the callback marker.
BOOL SECTreeCtrl::GetNodeItem(TVITEM *item, BOOL copyText, BOOL notify) const
{
    HSECNODE node = item != nullptr ? Resolve(reinterpret_cast<HSECNODE>(item->hItem)) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return FALSE;
    UINT callbacks = 0;
    const auto take = [&](UINT bit, int &out, int value) {
        if (!(item->mask & bit))
            return;
        out = value;
        if (value == -1)
            callbacks |= bit;
    };
    take(TVIF_CHILDREN, item->cChildren, node->children);
    take(TVIF_IMAGE, item->iImage, node->image);
    take(TVIF_SELECTEDIMAGE, item->iSelectedImage, node->selectedImage);
    if (item->mask & TVIF_PARAM)
        item->lParam = node->data;
    if (item->mask & TVIF_STATE) {
        UINT state = node->state;
        // The selection is kept by the list's rows, so it is added here for a node that has one.
        if (const int row = GetRowOfItem(node); row >= 0 && IsSelected(row))
            state |= TVIS_SELECTED;
        item->state = state & item->stateMask;
    }
    if (item->mask & TVIF_TEXT) {
        if (node->text.callback) {
            callbacks |= TVIF_TEXT;
            if (!notify)
                item->pszText = SEC_TV_TEXT_CALLBACK;
        } else if (copyText) {
            if (item->pszText != nullptr && item->pszText != SEC_TV_TEXT_CALLBACK && item->cchTextMax > 0) {
                // A buffer of 4 takes "hel" from "hello" and then the terminator.
                const std::size_t n = std::min(node->text.text.size(), std::size_t(item->cchTextMax) - 1);
                std::memcpy(item->pszText, node->text.text.data(), n);
                item->pszText[n] = '\0';
            }
        } else {
            item->pszText = const_cast<char *>(node->text.text.c_str());
        }
    }
    if (notify && callbacks != 0) {
        // Narrowed so that the parent fills just the missing fields and leaves the others alone.
        // The mask stays narrowed on return, so a caller should not go by it afterwards.
        item->mask = callbacks;
        OnGetNodeDispInfo(item);
    }
    return TRUE;
}

// Counts real child nodes. Null or Root() asks whether the tree has any nodes at all.
BOOL SECTreeCtrl::ItemHasChildren(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr && node->firstChild != nullptr;
}

// For a node that was given a positive child count but has no child nodes yet. A count of -1, left
// to the parent, does not qualify.
BOOL SECTreeCtrl::HasDeclaredChildren(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr && node->firstChild == nullptr && node->children > 0;
}

// ---- disabled and hidden nodes

BOOL SECTreeCtrl::SetItemDisabled(HSECNODE handle, BOOL on)
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return FALSE;
    // The flag is set on this node alone; the nodes below inherit it through IsItemDisabled.
    node->flags = on ? (node->flags | SEC_NODE_DISABLED) : (node->flags & ~UINT(SEC_NODE_DISABLED));
    SyncRows();
    // Rows are in preorder, so the node's shown descendants follow it directly and the first
    // foreign row ends the loop. A node without a row has no shown descendants either, so the loop
    // stops at row 0.
    for (int row = std::max(GetRowOfItem(node), 0); row < GetItemCount(); ++row) {
        HSECNODE shown = GetItemFromRow(row);
        if (shown != node && !node->IsAncestorOf(shown))
            break;
        CListItemRecord *record = ItemAt(row);
        // Worked out afresh for each row, so a child that is disabled in its own right stays grey
        // when its parent is enabled again.
        record->displayFlags = IsItemDisabled(shown) ? (record->displayFlags | SEC_DISPLAY_GRAY)
                                                     : (record->displayFlags & ~UINT(SEC_DISPLAY_GRAY));
    }
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return TRUE;
}

// A node also counts as disabled when an ancestor is.
BOOL SECTreeCtrl::IsItemDisabled(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    for (; node != nullptr && node != m_pRoot; node = node->parent)
        if (node->flags & SEC_NODE_DISABLED)
            return TRUE;
    return FALSE;
}

// The whole subtree loses its rows, but its expansion is kept in the nodes, so showing it again
// brings back the same rows.
BOOL SECTreeCtrl::SetItemHidden(HSECNODE handle, BOOL hidden)
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return FALSE;
    node->flags = hidden ? (node->flags | SEC_NODE_HIDDEN) : (node->flags & ~UINT(SEC_NODE_HIDDEN));
    SyncRows();
    RecalcLayout();
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return TRUE;
}

// True below a hidden ancestor as well. A node that merely sits under a collapsed one is not
// hidden in this sense.
BOOL SECTreeCtrl::IsItemHidden(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    for (; node != nullptr && node != m_pRoot; node = node->parent)
        if (node->flags & SEC_NODE_HIDDEN)
            return TRUE;
    return FALSE;
}

// Looks at the node's own flag, unlike IsItemHidden, so nodes that are out of sight because of a
// hidden ancestor are not reported.
HSECNODE SECTreeCtrl::GetFirstHiddenItem() const
{
    for (HSECNODE node = m_pRoot != nullptr ? m_pRoot->firstChild : nullptr; node != nullptr; node = node->NextInOrder())
        if (node->flags & SEC_NODE_HIDDEN)
            return node;
    return nullptr;
}

// Goes on in preorder from the given node, which need not be hidden itself, and also goes into
// hidden subtrees.
HSECNODE SECTreeCtrl::GetNextHiddenItem(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return nullptr;
    for (node = node->NextInOrder(); node != nullptr; node = node->NextInOrder())
        if (node->flags & SEC_NODE_HIDDEN)
            return node;
    return nullptr;
}

// ---- the owner's marks

int SECTreeCtrl::MarkerRow(HSECNODE handle, bool strip) const
{
    // Finds the row at the lower end of the node's children. With the node in row 2 and children
    // in rows 3 and 4, the answer is 4. If the last child shows children of its own in rows 5 and
    // 6, strip gives 6 and the plain form still 4. Null gives -1.
    HSECNODE node = handle != nullptr ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return -1;
    const int own = GetRowOfItem(node);
    // A node without a row is marked at its parent's row, or at row 0 if that has none either.
    if (own < 0) {
        const int parentRow = GetRowOfItem(node->parent);
        return parentRow >= 0 ? parentRow : 0;
    }
    HSECNODE last = node->LastChild();
    if (last == nullptr)
        return own;
    if (strip && last->LastChild() != nullptr && GetRowOfItem(last->LastChild()) >= 0)
        return GetRowOfItem(last->LastChild());
    const int lastRow = GetRowOfItem(last);
    // Under a collapsed node the last child has no row, so the node's own row serves.
    return lastRow >= 0 ? lastRow : own;
}

int SECTreeCtrl::GetCurtainRow() const { return MarkerRow(m_pCurtainNode, false); }
int SECTreeCtrl::GetStripRow() const { return MarkerRow(m_pStripNode, true); }

BOOL SECTreeCtrl::GetNodeStatus(HSECNODE, BOOL *, BOOL *) { return FALSE; }

// ---- styles and creation

BOOL SECTreeCtrl::Create(DWORD dwStyle, DWORD dwExStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    // Just the upper half goes to the list, because the lower bits mean other things there:
    // TVS_LINESATROOT has the value of LVS_SINGLESEL. The tree styles are translated once the
    // window exists.
    if (!SECListCtrl::Create(dwStyle & 0xFFFF0000u, 0, rect, pParentWnd, nID))
        return FALSE;
    SetTreeStyle(dwStyle & 0xFFFFu, TRUE);
    SetTreeExStyle(dwExStyle, TRUE);
    return TRUE;
}

BOOL SECTreeCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return Create(dwStyle, 0, rect, pParentWnd, nID);
}

BOOL SECTreeCtrl::CreateFromDlgItem(UINT nID, CWnd *pParent)
{
    CWnd *item = pParent != nullptr ? pParent->GetDlgItem(int(nID)) : nullptr;
    if (item == nullptr)
        return FALSE;
    // Style and place have to be read before the placeholder is destroyed. The tree then takes
    // over its ID, so the dialog finds it under the same number.
    const DWORD style = item->GetStyle();
    const CRect place = AfxGetPlacement(item);
    item->DestroyWindow();
    return Create(style | WS_BORDER, place, pParent, nID);
}

void SECTreeCtrl::GetTreeStyles(DWORD *style, DWORD *exStyle) const
{
    if (style != nullptr)
        *style = GetTreeStyle();
    if (exStyle != nullptr)
        *exStyle = GetTreeExStyle();
}

void SECTreeCtrl::SetTreeStyles(DWORD style, DWORD exStyle, BOOL redraw)
{
    SetTreeStyle(style, redraw);
    SetTreeExStyle(exStyle, redraw);
}

void SECTreeCtrl::ModifyTreeStyle(DWORD remove, DWORD add, BOOL redraw)
{
    // Removal comes first, so a bit named in both masks ends up set.
    SetTreeStyle((GetTreeStyle() & ~remove) | add, redraw);
}

void SECTreeCtrl::ModifyTreeExStyle(DWORD remove, DWORD add, BOOL redraw)
{
    SetTreeExStyle((GetTreeExStyle() & ~remove) | add, redraw);
}

void SECTreeCtrl::ModifyTreeStyles(DWORD remove, DWORD add, DWORD removeEx, DWORD addEx, BOOL redraw)
{
    ModifyTreeStyle(remove, add, redraw);
    ModifyTreeExStyle(removeEx, addEx, redraw);
}

// The result includes what is inherited: a child of a disabled node reports SEC_NODE_DISABLED
// without having the flag itself.
BOOL SECTreeCtrl::GetNodeDisplayFlags(TVITEM *item, UINT *value, UINT mask, BOOL) const
{
    HSECNODE node = item != nullptr ? Resolve(reinterpret_cast<HSECNODE>(item->hItem)) : nullptr;
    if (node == nullptr || node == m_pRoot || value == nullptr)
        return FALSE;
    // Left to the parent while the callback mask is set; the tree has no
    // one to ask.
    *value = m_displayCallbackMask != 0 ? 0
                                        : ((IsItemDisabled(node) ? UINT(SEC_NODE_DISABLED) : 0u) |
                                           (IsItemHidden(node) ? UINT(SEC_NODE_HIDDEN) : 0u)) & mask;
    return TRUE;
}

BOOL SECTreeCtrl::SetNodeDisplayFlags(TVITEM *item, UINT value, UINT mask)
{
    HSECNODE node = item != nullptr ? Resolve(reinterpret_cast<HSECNODE>(item->hItem)) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return FALSE;
    // Through the setters, so that rows and their grey follow.
    if (mask & SEC_NODE_DISABLED)
        SetItemDisabled(node, (value & SEC_NODE_DISABLED) != 0);
    if (mask & SEC_NODE_HIDDEN)
        SetItemHidden(node, (value & SEC_NODE_HIDDEN) != 0);
    return TRUE;
}

// The list asks by row; a row with a node is answered from the tree, other rows by the list.
BOOL SECTreeCtrl::GetItemDisplayFlags(LVITEM *item, UINT *value, UINT mask, BOOL notify) const
{
    HSECNODE node = item != nullptr ? GetItemFromRow(item->iItem) : nullptr;
    if (node == nullptr)
        return SECListCtrl::GetItemDisplayFlags(item, value, mask, notify);
    TVITEM tv;
    tv.hItem = reinterpret_cast<HTREEITEM>(node);
    return GetNodeDisplayFlags(&tv, value, mask, notify);
}

BOOL SECTreeCtrl::SetItemDisplayFlags(LVITEM *item, UINT value, UINT mask)
{
    HSECNODE node = item != nullptr ? GetItemFromRow(item->iItem) : nullptr;
    if (node == nullptr)
        return SECListCtrl::SetItemDisplayFlags(item, value, mask);
    TVITEM tv;
    tv.hItem = reinterpret_cast<HTREEITEM>(node);
    return SetNodeDisplayFlags(&tv, value, mask);
}

// Label editing and the lasting selection are kept in the list's style alone and translated here,
// so the two styles cannot disagree about them.
DWORD SECTreeCtrl::GetTreeStyle() const
{
    return m_treeStyle | ((m_style & LVS_EDITLABELS) ? DWORD(TVS_EDITLABELS) : 0u) |
           ((m_style & LVS_SHOWSELALWAYS) ? DWORD(TVS_SHOWSELALWAYS) : 0u);
}

void SECTreeCtrl::SetTreeStyle(DWORD style, BOOL redraw)
{
    // Style bits outside these four and the two translated below are dropped.
    m_treeStyle = style & (TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_DISABLEDRAGDROP);
    DWORD list = m_style & ~DWORD(LVS_EDITLABELS | LVS_SHOWSELALWAYS);
    if (style & TVS_EDITLABELS)
        list |= LVS_EDITLABELS;
    if (style & TVS_SHOWSELALWAYS)
        list |= LVS_SHOWSELALWAYS;
    SetListStyle(list, redraw);
}

// The low four bits are read back from the list's present state, and the rest comes from
// m_treeExtra.
DWORD SECTreeCtrl::GetTreeExStyle() const
{
    return m_treeExtra | (IsHeaderShown() ? 0x4u : 0u) | (IsLabelWrap() ? 0x2u : 0u) | (IsMultiSelect() ? 0x1u : 0u) |
           ((m_exStyle & SEC_LVS_EX_TIPS) ? 0x8u : 0u);
}

void SECTreeCtrl::SetTreeExStyle(DWORD exStyle, BOOL redraw)
{
    m_treeExtra = exStyle & ~DWORD(0xF);
    DWORD list = m_style;
    if (exStyle & 0x4) {
        list &= ~DWORD(LVS_NOCOLUMNHEADER);
        if (!(exStyle & 0x2))
            list |= LVS_NOLABELWRAP;
        if (!(exStyle & 0x1))
            list |= LVS_SINGLESEL;
    } else {
        list |= LVS_NOCOLUMNHEADER;
        if (exStyle & 0x2)
            list &= ~DWORD(LVS_NOLABELWRAP);
        if (exStyle & 0x1)
            list &= ~DWORD(LVS_SINGLESEL);
    }
    // Set without a redraw, as the list style that follows redraws once for both.
    SetListExStyle((exStyle & 0x8) ? (m_exStyle | SEC_LVS_EX_TIPS) : (m_exStyle & ~DWORD(SEC_LVS_EX_TIPS)), FALSE);
    SetListStyle(list, redraw);
}

// Gives 0 for a dead handle too, so a stored 0 cannot be told from a failure.
LPARAM SECTreeCtrl::GetItemData(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    return node != nullptr ? node->data : 0;
}

BOOL SECTreeCtrl::SetItemData(HSECNODE handle, LPARAM data)
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr)
        return FALSE;
    node->data = data;
    return TRUE;
}

// A top-level node reports Root() and not the internal root pointer, so callers can compare the
// result with Root().
HSECNODE SECTreeCtrl::GetParentItem(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return nullptr;
    return node->parent == m_pRoot ? Root() : node->parent;
}

// Null or Root() gives the first top-level node, which is where a walk through the tree starts.
HSECNODE SECTreeCtrl::GetChildItem(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr ? node->firstChild : nullptr;
}

HSECNODE SECTreeCtrl::GetNextSiblingItem(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr ? node->next : nullptr;
}

HSECNODE SECTreeCtrl::GetPrevSiblingItem(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr ? node->prev : nullptr;
}

HSECNODE SECTreeCtrl::GetLastChildItem(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr ? node->LastChild() : nullptr;
}

// Climbs to the top-level node above the given one and returns its first child. For A over A1 over
// A1a, both A1a and A give A1. Root() gives the first top-level node.
HSECNODE SECTreeCtrl::GetTopLevelFirstChild(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    if (node == nullptr)
        return nullptr;
    while (node != m_pRoot && node->parent != m_pRoot)
        node = node->parent;
    return node->firstChild;
}

HSECNODE SECTreeCtrl::GetFirstSelectedItem() const
{
    return GetItemFromRow(GetNextItem(-1, int(LVNI_SELECTED) | SEC_LVNI_BELOW));
}

HSECNODE SECTreeCtrl::GetNextSelectedItem(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return nullptr;
    HSECNODE from = node;
    // A node without a row has no place to search from, so the nearest earlier node with a row
    // stands in. If there is none, -1 starts the search at the top.
    while (from != nullptr && from != m_pRoot && GetRowOfItem(from) < 0)
        from = from->PrevInOrder();
    const int row = from != nullptr && from != m_pRoot ? GetRowOfItem(from) : -1;
    return GetItemFromRow(GetNextItem(row, int(LVNI_SELECTED) | SEC_LVNI_BELOW));
}

HSECNODE SECTreeCtrl::GetPrevSelectedItem(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return nullptr;
    HSECNODE from = node;
    // The mirror image of GetNextSelectedItem: the nearest later node with a row stands in, or the
    // position past the last row.
    while (from != nullptr && GetRowOfItem(from) < 0)
        from = from->NextInOrder();
    const int row = from != nullptr ? GetRowOfItem(from) : GetItemCount();
    return GetItemFromRow(GetNextItem(row, int(LVNI_SELECTED) | SEC_LVNI_ABOVE));
}

HSECNODE SECTreeCtrl::GetPrevVisibleItem(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return nullptr;
    // For row 0 this asks for row -1, which gives null.
    if (const int row = GetRowOfItem(node); row >= 0)
        return GetItemFromRow(row - 1);
    for (HSECNODE p = node->PrevInOrder(); p != nullptr && p != m_pRoot; p = p->PrevInOrder())
        if (ShouldBeVisible(p))
            return p;
    return nullptr;
}

// Checking the top level is enough, since deeper nesting needs a top-level node with a child.
// Collapsed children count, but with fewer than two rows the answer is FALSE regardless.
BOOL SECTreeCtrl::HasNestedItems() const
{
    if (GetItemCount() < 2 || m_pRoot == nullptr)
        return FALSE;
    for (HSECNODE node = m_pRoot->firstChild; node != nullptr; node = node->next)
        if (node->firstChild != nullptr)
            return TRUE;
    return FALSE;
}

void SECTreeCtrl::RedrawNode(HSECNODE node)
{
    if (const int row = GetRowOfItem(node); row >= 0)
        RedrawItem(row);
}

BOOL SECTreeCtrl::IsExpanded(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr && node->IsExpanded();
}

// Unlike Select, it does not expand ancestors: a node without a row is simply not selected.
BOOL SECTreeCtrl::SelectItem(HSECNODE node)
{
    const int row = GetRowOfItem(node);
    return row >= 0 && SetFocusItem(row, TRUE);
}


// ---- notifications

namespace {

// A node's fields as the notifications carry them.
void fillTreeItem(TVITEM &item, HSECNODE node)
{
    // Leaves the item as it was made, which is how a notification about one node leaves its other
    // side empty.
    if (node == nullptr)
        return;
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    item.state = node->state;
    item.stateMask = ~0u;
    item.lParam = node->data;
    item.iImage = node->image;
    item.iSelectedImage = node->selectedImage;
    item.cChildren = node->children;
    // Points at the node's own string and not at a copy, so the receiver must not keep the pointer
    // beyond the notification.
    item.pszText = node->text.callback ? SEC_TV_TEXT_CALLBACK : const_cast<char *>(node->text.text.c_str());
    // Includes the terminator: "abc" gives 4.
    item.cchTextMax = node->text.callback ? 0 : int(node->text.text.size()) + 1;
}

} // namespace

// SendMessage returns after the parent has handled the message, so the structure can live on the
// stack. Without a parent the answer is 0, which Expand takes as consent.
LRESULT SECTreeCtrl::NotifyTree(UINT code, HSECNODE oldNode, HSECNODE newNode, UINT action, CPoint drag)
{
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return 0;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = GetSafeHwnd();
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.action = action;
    nm.ptDrag = drag;
    fillTreeItem(nm.itemOld, oldNode);
    fillTreeItem(nm.itemNew, newNode);
    return parent->SendMessage(WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm.hdr));
}

// Rows become nodes here. A row of -1, for no previous or no new selection, leaves its side of the
// notification empty.
LRESULT SECTreeCtrl::OnSelChanging(int newRow, int oldRow, BOOL byMouse)
{
    return NotifyTree(TVN_SELCHANGING, GetItemFromRow(oldRow), GetItemFromRow(newRow),
                      byMouse ? TVC_BYMOUSE : TVC_BYKEYBOARD);
}

void SECTreeCtrl::OnSelChanged(int newRow, int oldRow, BOOL byMouse)
{
    NotifyTree(TVN_SELCHANGED, GetItemFromRow(oldRow), GetItemFromRow(newRow), byMouse ? TVC_BYMOUSE : TVC_BYKEYBOARD);
}

LRESULT SECTreeCtrl::OnItemExpanding(HSECNODE node, UINT code) { return NotifyTree(TVN_ITEMEXPANDING, nullptr, node, code); }

void SECTreeCtrl::OnItemExpanded(HSECNODE node, UINT code) { NotifyTree(TVN_ITEMEXPANDED, nullptr, node, code); }

void SECTreeCtrl::OnBeginDrag(int nItem, int x, int y)
{
    NotifyTree(TVN_BEGINDRAG, nullptr, GetItemFromRow(nItem), 0, CPoint{x, y});
}

void SECTreeCtrl::OnBeginRightDrag(int nItem, int x, int y)
{
    NotifyTree(SEC_TVN_BEGINRDRAG, nullptr, GetItemFromRow(nItem), 0, CPoint{x, y});
}

void SECTreeCtrl::OnDeleteItem(int nItem)
{
    NotifyTree(TVN_DELETEITEM, nullptr, GetItemFromRow(nItem), 0);
    SECListCtrl::OnDeleteItem(nItem);
}

// Carries just the handle, in itemOld. DeleteOne has already taken the node out of its sibling
// chain, though its own parent pointer still stands.
void SECTreeCtrl::OnDeleteNode(HSECNODE node)
{
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = GetSafeHwnd();
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    nm.hdr.code = TVN_DELETEITEM;
    nm.itemOld.hItem = reinterpret_cast<HTREEITEM>(node);
    parent->SendMessage(WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm.hdr));
}

LRESULT SECTreeCtrl::OnBeginLabelEdit(int nItem)
{
    return NotifyTree(TVN_BEGINLABELEDIT, nullptr, GetItemFromRow(nItem), 0);
}

// The parent hears of a cancelled edit as well, with a null text. TRUE comes back when the edit is
// to be saved and the parent accepts it; text then holds the final wording.
BOOL SECTreeCtrl::OnEndLabelEdit(int nItem, int, char *text, BOOL save)
{
    HSECNODE node = GetItemFromRow(nItem);
    CWnd *parent = GetParent();
    if (node == nullptr || parent == nullptr)
        return FALSE;
    NMTVDISPINFO info;
    info.hdr.hwndFrom = GetSafeHwnd();
    info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    info.hdr.code = TVN_ENDLABELEDIT;
    fillTreeItem(info.item, node);
    info.item.pszText = nullptr;
    info.item.cchTextMax = 0;
    if (save && text != nullptr) {
        const std::size_t n = strnlen(text, sizeof m_textBuffer - 1);
        // The parent gets a copy in the larger shared buffer, so it can change the text in place
        // up to cchTextMax.
        std::memcpy(m_textBuffer, text, n);
        m_textBuffer[n] = '\0';
        info.item.pszText = m_textBuffer;
        info.item.cchTextMax = int(sizeof m_textBuffer);
    }
    const LRESULT answer = parent->SendMessage(WM_NOTIFY, WPARAM(info.hdr.idFrom), LPARAM(&info.hdr));
    if (!answer || !save || text == nullptr)
        return FALSE;
    // The text as the parent left it.
    const char *kept = info.item.pszText != nullptr && info.item.pszText != SEC_TV_TEXT_CALLBACK ? info.item.pszText : "";
    const std::size_t n = strnlen(kept, sizeof m_textBuffer - 1);
    // The parent may have replaced the pointer, so the text is taken from wherever it points now.
    // Up to the full size of m_textBuffer is written back, terminator included, so the caller's
    // text must have that much room.
    std::memmove(text, kept, n);
    text[n] = '\0';
    return TRUE;
}

// The whole item is copied back after the call, including the mask and any text pointer the parent
// put in. Without a parent the item stays unchanged and its -1 fields remain -1.
LRESULT SECTreeCtrl::OnGetNodeDispInfo(TVITEM *item) const
{
    CWnd *parent = GetParent();
    if (parent == nullptr || item == nullptr)
        return 0;
    NMTVDISPINFO info;
    info.hdr.hwndFrom = GetSafeHwnd();
    info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    info.hdr.code = SEC_TVN_GETDISPINFO;
    info.item = *item;
    const LRESULT answer = parent->SendMessage(WM_NOTIFY, WPARAM(info.hdr.idFrom), LPARAM(&info.hdr));
    *item = info.item;
    return answer;
}

// One way: the parent works on a copy, and neither its answer nor its changes to that copy come
// back.
void SECTreeCtrl::OnSetNodeDispInfo(TVITEM *item)
{
    CWnd *parent = GetParent();
    if (parent == nullptr || item == nullptr)
        return;
    NMTVDISPINFO info;
    info.hdr.hwndFrom = GetSafeHwnd();
    info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    info.hdr.code = SEC_TVN_SETDISPINFO;
    info.item = *item;
    parent->SendMessage(WM_NOTIFY, WPARAM(info.hdr.idFrom), LPARAM(&info.hdr));
}
