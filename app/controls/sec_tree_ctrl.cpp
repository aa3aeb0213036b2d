#include "app/controls/sec_tree_ctrl.h"

#include <algorithm>
#include <cstring>
#include <vector>

// ---- nodes

int CTreeItemNode::Depth() const
{
    int depth = 0;
    for (const CTreeItemNode *p = parent; p != nullptr; p = p->parent)
        ++depth;
    return depth;
}

CTreeItemNode *CTreeItemNode::LastChild() const
{
    CTreeItemNode *child = firstChild;
    while (child != nullptr && child->next != nullptr)
        child = child->next;
    return child;
}

CTreeItemNode *CTreeItemNode::NextInOrder() const
{
    if (firstChild != nullptr)
        return firstChild;
    for (const CTreeItemNode *n = this; n != nullptr; n = n->parent)
        if (n->next != nullptr)
            return n->next;
    return nullptr;
}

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

SECTreeCtrl::~SECTreeCtrl()
{
    for (HSECNODE node : m_live)
        delete node;
    delete m_pRoot;
}

HSECNODE SECTreeCtrl::Resolve(HSECNODE node) const
{
    if (node == nullptr || node == Root())
        return m_pRoot;
    return IsLiveNode(node) ? node : nullptr;
}

bool SECTreeCtrl::ShouldBeVisible(const CTreeItemNode *node) const
{
    if (node == nullptr || node == m_pRoot || (node->flags & SEC_NODE_HIDDEN))
        return false;
    for (const CTreeItemNode *p = node->parent; p != nullptr && p != m_pRoot; p = p->parent)
        if (!p->IsExpanded() || (p->flags & SEC_NODE_HIDDEN))
            return false;
    return true;
}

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

void SECTreeCtrl::SyncRows()
{
    if (m_pRoot == nullptr)
        return;
    int row = 0;
    for (HSECNODE node = m_pRoot->firstChild; node != nullptr; node = node->NextInOrder()) {
        const int at = GetRowOfItem(node, row);
        if (ShouldBeVisible(node)) {
            if (at < 0) {
                const int made = SECListCtrl::InsertItem(row, node->text.callback ? "" : node->text.text.c_str());
                SECListCtrl::SetItemData(made, LPARAM(node));
            }
            ++row;
        } else if (at >= 0) {
            SECListCtrl::SetItemState(at, 0, LVIS_SELECTED);
            SECListCtrl::DeleteItems(at, 1);
        }
    }
}

HSECNODE SECTreeCtrl::InsertItem(const char *text, HSECNODE parentHandle, HSECNODE after)
{
    if (m_pRoot == nullptr) {
        m_pRoot = CreateNode();
        m_pRoot->state |= TVIS_EXPANDED;
    }
    HSECNODE parent = Resolve(parentHandle);
    if (parent == nullptr)
        return nullptr;
    HSECNODE before = nullptr;  // insert after this sibling; null: first
    if (after == First()) {
        before = nullptr;
    } else if (after == nullptr || after == Root() || after == Last() || after == Sort() || parent->firstChild == nullptr) {
        before = parent->LastChild();
    } else {
        if (!IsLiveNode(after) || after->parent != parent)
            return nullptr;
        before = after;
    }
    HSECNODE node = CreateNode();
    node->text = {false, text != nullptr ? text : ""};
    node->parent = parent;
    node->prev = before;
    node->next = before != nullptr ? before->next : parent->firstChild;
    if (node->next != nullptr)
        node->next->prev = node;
    if (before != nullptr)
        before->next = node;
    else
        parent->firstChild = node;
    m_live.insert(node);
    SyncRows();
    return node;
}

void SECTreeCtrl::DeleteOne(HSECNODE node)
{
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else if (node->parent != nullptr)
        node->parent->firstChild = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    if (const int row = GetRowOfItem(node); row >= 0)
        SECListCtrl::DeleteItems(row, 1);
    m_live.erase(node);
    delete node;
}

BOOL SECTreeCtrl::DeleteItem(HSECNODE handle)
{
    if (m_pRoot == nullptr)
        return TRUE;
    HSECNODE node = Resolve(handle);
    if (node == nullptr)
        return FALSE;
    // Leaves first, so no node goes while it has a child.
    while (node->firstChild != nullptr) {
        HSECNODE leaf = node->firstChild;
        while (leaf->firstChild != nullptr)
            leaf = leaf->firstChild;
        DeleteOne(leaf);
    }
    if (node == m_pRoot) {
        delete m_pRoot;
        m_pRoot = nullptr;
        return TRUE;
    }
    DeleteOne(node);
    return TRUE;
}

BOOL SECTreeCtrl::DeleteAllItems()
{
    DeleteItem(Root());
    return SECListCtrl::DeleteAllItems();
}

BOOL SECTreeCtrl::Expand(HSECNODE handle, UINT code)
{
    HSECNODE node = handle != nullptr && handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr)
        return FALSE;
    if (OnItemExpanding(node, code) == 1)
        return FALSE;
    if (code == TVE_TOGGLE)
        code = node->IsExpanded() ? TVE_COLLAPSE : TVE_EXPAND;
    if (code == TVE_COLLAPSE) {
        if (!node->IsExpanded())
            return TRUE;
        HSECNODE focused = GetCaretItem();
        node->state &= ~UINT(TVIS_EXPANDED);
        SyncRows();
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
        if (node->firstChild == nullptr)
            return FALSE;
        node->state |= TVIS_EXPANDED;
        SyncRows();
    } else {
        return FALSE;
    }
    OnItemExpanded(node, code);
    RecalcLayout();
    if (GetSafeHwnd() != nullptr)
        Invalidate();
    return TRUE;
}

BOOL SECTreeCtrl::MakeItemVisible(HSECNODE handle)
{
    HSECNODE node = handle != nullptr && handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr)
        return FALSE;
    if (GetRowOfItem(node) < 0) {
        std::vector<HSECNODE> collapsed;
        for (HSECNODE p = node->parent; p != nullptr && p != m_pRoot; p = p->parent)
            if (!p->IsExpanded())
                collapsed.push_back(p);
        for (auto it = collapsed.rbegin(); it != collapsed.rend(); ++it)
            if (!Expand(*it, TVE_EXPAND))
                return FALSE;
        SyncRows();
    }
    const int row = GetRowOfItem(node);
    return row >= 0 && EnsureVisible(row);
}

BOOL SECTreeCtrl::SetItemText(HSECNODE handle, const char *text)
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr)
        return FALSE;
    node->text = {false, text != nullptr ? text : ""};
    if (const int row = GetRowOfItem(node); row >= 0)
        SECListCtrl::SetItemText(row, 0, node->text.text.c_str());
    return TRUE;
}

int SECTreeCtrl::GetItemText(HSECNODE handle, char *buffer, int size) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || buffer == nullptr || size <= 0)
        return -1;
    const std::string &text = node->text.callback ? std::string() : node->text.text;
    const std::size_t n = std::min(text.size(), std::size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

std::string SECTreeCtrl::GetItemText(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    return node != nullptr && !node->text.callback ? node->text.text : std::string();
}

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

HSECNODE SECTreeCtrl::GetParentItem(HSECNODE handle) const
{
    HSECNODE node = handle != Root() ? Resolve(handle) : nullptr;
    if (node == nullptr || node == m_pRoot)
        return nullptr;
    return node->parent == m_pRoot ? Root() : node->parent;
}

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

BOOL SECTreeCtrl::IsExpanded(HSECNODE handle) const
{
    HSECNODE node = Resolve(handle);
    return node != nullptr && node->IsExpanded();
}

BOOL SECTreeCtrl::SelectItem(HSECNODE node)
{
    const int row = GetRowOfItem(node);
    return row >= 0 && SetFocusItem(row, TRUE);
}

// ---- notifications

LRESULT SECTreeCtrl::NotifyTree(UINT code, HSECNODE oldNode, HSECNODE newNode, UINT action)
{
    CWnd *parent = GetParent();
    if (parent == nullptr)
        return 0;
    NMTREEVIEW nm;
    nm.hdr.hwndFrom = GetSafeHwnd();
    nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
    nm.hdr.code = code;
    nm.action = action;
    const auto fill = [](TVITEM &item, HSECNODE node) {
        if (node == nullptr)
            return;
        item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
        item.hItem = reinterpret_cast<HTREEITEM>(node);
        item.state = node->state;
        item.lParam = node->data;
    };
    fill(nm.itemOld, oldNode);
    fill(nm.itemNew, newNode);
    return parent->SendMessage(WM_NOTIFY, WPARAM(nm.hdr.idFrom), LPARAM(&nm.hdr));
}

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
