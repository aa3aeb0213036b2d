// SECTreeCtrl: a tree shown on SECListCtrl, one row for every node that
// is visible (every ancestor expanded), parents before children.  A row's
// data is its node.  Node handles are the nodes; every handle an
// operation is given is looked up in the tree's table of live nodes, so a
// deleted node or another tree's node is refused, never touched.
#pragma once

#include "app/controls/sec_list_ctrl.h"

#include <unordered_set>

class CTreeItemNode {
public:
    virtual ~CTreeItemNode() = default;
    CTreeItemNode *parent = nullptr, *next = nullptr, *prev = nullptr, *firstChild = nullptr;
    CListText text{false, {}};
    UINT state = 0;
    int image = 0, selectedImage = 0;
    LPARAM data = 0;
    UINT flags = 0;  // SEC_NODE_DISABLED, SEC_NODE_HIDDEN

    bool IsExpanded() const { return (state & TVIS_EXPANDED) != 0; }
    int Depth() const;
    CTreeItemNode *LastChild() const;
    // The next and previous node in display order (null at the ends).
    CTreeItemNode *NextInOrder() const;
    bool IsAncestorOf(const CTreeItemNode *node) const;
};
using HSECNODE = CTreeItemNode *;

enum : UINT { SEC_NODE_DISABLED = 0x100, SEC_NODE_HIDDEN = 0x200 };

class SECTreeCtrl : public SECListCtrl {
    DECLARE_DYNCREATE(SECTreeCtrl)
public:
    SECTreeCtrl();
    ~SECTreeCtrl() override;

    // The insertion places and the root, as the tree-view spells them.
    static HSECNODE Root() { return reinterpret_cast<HSECNODE>(TVI_ROOT); }
    static HSECNODE First() { return reinterpret_cast<HSECNODE>(TVI_FIRST); }
    static HSECNODE Last() { return reinterpret_cast<HSECNODE>(TVI_LAST); }
    static HSECNODE Sort() { return reinterpret_cast<HSECNODE>(TVI_SORT); }

    // The list's row forms stay reachable beside the node forms.
    using SECListCtrl::GetItemData;
    using SECListCtrl::GetItemText;
    using SECListCtrl::InsertItem;
    using SECListCtrl::SelectItem;
    using SECListCtrl::SetItemData;
    using SECListCtrl::SetItemText;

    // Null when the parent or the place is not in this tree.
    HSECNODE InsertItem(const char *text, HSECNODE parent = Root(), HSECNODE after = Last());
    BOOL DeleteItem(HSECNODE node);
    BOOL DeleteAllItems() override;
    BOOL Expand(HSECNODE node, UINT code);
    BOOL MakeItemVisible(HSECNODE node);
    BOOL IsLiveNode(HSECNODE node) const { return node != nullptr && m_live.count(node) != 0; }

    BOOL SetItemText(HSECNODE node, const char *text);
    // Copies the label into the buffer, cut to fit and terminated; the
    // length copied, -1 for a node not in the tree.
    int GetItemText(HSECNODE node, char *buffer, int size) const;
    std::string GetItemText(HSECNODE node) const;
    LPARAM GetItemData(HSECNODE node) const;
    BOOL SetItemData(HSECNODE node, LPARAM data);
    HSECNODE GetParentItem(HSECNODE node) const;
    HSECNODE GetChildItem(HSECNODE node) const;
    HSECNODE GetNextSiblingItem(HSECNODE node) const;
    HSECNODE GetPrevSiblingItem(HSECNODE node) const;
    BOOL IsExpanded(HSECNODE node) const;
    BOOL IsItemVisible(HSECNODE node) const { return GetRowOfItem(node) >= 0; }
    int GetRowOfItem(HSECNODE node, int start = 0) const;
    HSECNODE GetItemFromRow(int row) const;
    HSECNODE GetCaretItem() const { return GetItemFromRow(GetFocusItem()); }
    BOOL SelectItem(HSECNODE node);
    int GetIndent() const { return m_nIndent; }

    LRESULT OnSelChanging(int newRow, int oldRow, BOOL byMouse) override;
    void OnSelChanged(int newRow, int oldRow, BOOL byMouse) override;

protected:
    virtual HSECNODE CreateNode() { return new CTreeItemNode; }
    virtual LRESULT OnItemExpanding(HSECNODE node, UINT code);
    virtual void OnItemExpanded(HSECNODE node, UINT code);
    LRESULT NotifyTree(UINT code, HSECNODE oldNode, HSECNODE newNode, UINT action);
    // The root for the root handle and null; the node when it lives; else
    // null.
    HSECNODE Resolve(HSECNODE node) const;
    bool ShouldBeVisible(const CTreeItemNode *node) const;
    // Gives every node that should be visible a row and takes the others'.
    void SyncRows();
    void DeleteOne(HSECNODE node);

    HSECNODE m_pRoot = nullptr;
    std::unordered_set<HSECNODE> m_live;
    int m_nIndent = 18;
};
