// SECTreeCtrl: a tree shown on SECListCtrl, one row for every node that
// is visible (every ancestor expanded), parents before children.  A row's
// data is its node.  Node handles are the nodes; every handle an
// operation is given is looked up in the tree's table of live nodes, so a
// deleted node or another tree's node is refused, never touched.
#pragma once

#include "app/afx/afx_image.h"
#include "app/controls/sec_list_ctrl.h"

#include <unordered_set>

// The tree's notifications beyond the class library's, and what they carry.
enum : UINT { SEC_TVN_GETDISPINFO = UINT(-403), SEC_TVN_SETDISPINFO = UINT(-404), SEC_TVN_BEGINRDRAG = UINT(-408) };
struct NMTVDISPINFO {
    NMHDR hdr;
    TVITEM item;
};
struct NMTVKEYDOWN {
    NMHDR hdr;
    uint16_t wVKey = 0;
    UINT flags = 0;
};
inline char *const SEC_TV_TEXT_CALLBACK = SEC_TEXT_CALLBACK;
constexpr int SEC_I_CHILDRENCALLBACK = -1;
// Where a point lies for TreeHitTest.
enum : UINT {
    SEC_TVHT_NOWHERE = 0x1, SEC_TVHT_ONITEMICON = 0x2, SEC_TVHT_ONITEMLABEL = 0x4, SEC_TVHT_ONITEMINDENT = 0x8,
    SEC_TVHT_ONITEMBUTTON = 0x10, SEC_TVHT_ONITEMRIGHT = 0x20, SEC_TVHT_ABOVE = 0x100, SEC_TVHT_BELOW = 0x200,
    SEC_TVHT_TORIGHT = 0x400, SEC_TVHT_TOLEFT = 0x800, SEC_TVHT_COLSEP = 0x1000, SEC_TVHT_HEADER = 0x2000,
};
// Select's codes.
enum : UINT { SEC_TVGN_FIRSTVISIBLE = 0x5, SEC_TVGN_DROPHILITE = 0x8, SEC_TVGN_CARET = 0x9 };

class CTreeItemNode {
public:
    virtual ~CTreeItemNode() = default;
    CTreeItemNode *parent = nullptr, *next = nullptr, *prev = nullptr, *firstChild = nullptr;
    CListText text{false, {}};
    UINT state = 0;
    int image = 0, selectedImage = 0;
    int children = 0;  // declared child count; -1: asked of the parent
    LPARAM data = 0;
    UINT flags = 0;  // SEC_NODE_DISABLED, SEC_NODE_HIDDEN
    // A label with the highlight marker "\\{HI}": the text before it (with
    // its backslash), its width without the backslash, and the text after.
    bool marker = false;
    std::string firstPart, secondPart;
    int firstPartWidth = 0;

    bool IsExpanded() const { return (state & TVIS_EXPANDED) != 0; }
    int Depth() const;
    CTreeItemNode *LastChild() const;
    // The next and previous node in display order (null at the ends).
    CTreeItemNode *NextInOrder() const;
    CTreeItemNode *PrevInOrder() const;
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
    // The list is made with the style's high word; the low word is the
    // tree style (TVS_...), the extended style the tree's (header, wrap,
    // several selected, tips).
    BOOL Create(DWORD dwStyle, DWORD dwExStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);
    // Puts the tree in place of the dialog's item, with its style, place and
    // id; FALSE when there is no such item.
    BOOL CreateFromDlgItem(UINT nID, CWnd *pParent);

    HSECNODE InsertItem(const char *text, HSECNODE parent = Root(), HSECNODE after = Last());
    HSECNODE InsertItem(const TVINSERTSTRUCT *insert);
    BOOL DeleteItem(HSECNODE node);
    BOOL DeleteAllItems() override;
    // TVE_COLLAPSE, TVE_EXPAND, TVE_TOGGLE; with redraw an expanded node's
    // children are scrolled into view.
    BOOL Expand(HSECNODE node, UINT code, BOOL redraw = FALSE);
    BOOL MakeItemVisible(HSECNODE node, BOOL fromParent = FALSE);
    // Makes the node visible, then SEC_TVGN_CARET selects it, _DROPHILITE
    // makes it the drop target, _FIRSTVISIBLE scrolls it to the top.
    BOOL Select(HSECNODE node, UINT code);

    // The node's fields as the tree view passes them; callback values
    // (text SEC_TV_TEXT_CALLBACK, image, selected image or child count -1)
    // are asked of the parent with SEC_TVN_GETDISPINFO when notify is set.
    BOOL GetNodeItem(TVITEM *item, BOOL copyText, BOOL notify) const;
    BOOL SetNodeItem(const TVITEM *item);
    BOOL SetItemImage(HSECNODE node, int image, int selectedImage);
    BOOL SetItemState(HSECNODE node, UINT state, UINT mask);
    using SECListCtrl::SetItemState;
    BOOL ItemHasChildren(HSECNODE node) const;
    // No child yet, but a child count above 0 given.
    BOOL HasDeclaredChildren(HSECNODE node) const;

    // Disabled nodes (and their descendants) are grey and take no clicks;
    // hidden ones (and theirs) have no row.
    BOOL SetItemDisabled(HSECNODE node, BOOL on);
    BOOL IsItemDisabled(HSECNODE node) const;
    BOOL SetItemHidden(HSECNODE node, BOOL hidden);
    BOOL IsItemHidden(HSECNODE node) const;
    HSECNODE GetFirstHiddenItem() const;
    HSECNODE GetNextHiddenItem(HSECNODE node) const;

    // Styles.
    DWORD GetTreeStyle() const;
    void SetTreeStyle(DWORD style, BOOL redraw);
    DWORD GetTreeExStyle() const;
    void SetTreeExStyle(DWORD exStyle, BOOL redraw);
    void SetIndent(int indent) { m_nIndent = indent; }
    void GetTreeStyles(DWORD *style, DWORD *exStyle) const;
    void SetTreeStyles(DWORD style, DWORD exStyle, BOOL redraw);
    // The bits in remove cleared, those in add set.
    void ModifyTreeStyle(DWORD remove, DWORD add, BOOL redraw);
    void ModifyTreeExStyle(DWORD remove, DWORD add, BOOL redraw);
    void ModifyTreeStyles(DWORD remove, DWORD add, DWORD removeEx, DWORD addEx, BOOL redraw);
    // Kept for the owner; the tree never reads it.
    int GetHideDisabled() const { return m_nHideDisabled; }
    void SetHideDisabled(int value) { m_nHideDisabled = value; }

    // The node's display flags: SEC_NODE_DISABLED and SEC_NODE_HIDDEN,
    // counting its ancestors (none while the display-flag callback mask is
    // set).  Setting changes the node's own flags and its rows with them.
    BOOL GetNodeDisplayFlags(TVITEM *item, UINT *value, UINT mask, BOOL notify) const;
    BOOL SetNodeDisplayFlags(TVITEM *item, UINT value, UINT mask);
    // A row's flags are its node's.
    BOOL GetItemDisplayFlags(LVITEM *item, UINT *value, UINT mask, BOOL notify) const override;
    BOOL SetItemDisplayFlags(LVITEM *item, UINT value, UINT mask) override;

    // The owner's marks: rows down to the curtain node's are shaded (and
    // take no double-clicks), rows down to the strip node's carry a strip.
    HSECNODE m_pCurtainNode = nullptr;
    HSECNODE m_pStripNode = nullptr;
    CImageList m_curtainImages;
    CImageList m_handleImages;
    COLORREF m_crCurtain = RGB(159, 247, 218);
    int m_nCurtainImage = 0;
    int m_nHandleState = 0;
    static constexpr COLORREF STRIP_COLOR = RGB(156, 206, 255);
    void SetCurtainColor(int red, int green, int blue) { m_crCurtain = RGB(red, green, blue); }
    int GetCurtainRow() const;
    int GetStripRow() const;

    // Where the point lies: the node (null off the rows) and SEC_TVHT_...
    HSECNODE TreeHitTest(CPoint pt, UINT *flags);
    // The node's expand button, in client coordinates; FALSE when it has
    // none (no row, no children).
    BOOL GetButtonRect(HSECNODE node, CRect *box);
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
    HSECNODE GetLastChildItem(HSECNODE node) const;
    // The first child of the node's top-level ancestor (of the root: its
    // first child).
    HSECNODE GetTopLevelFirstChild(HSECNODE node) const;
    // The selected rows' nodes downwards (upwards); a node without a row
    // starts from the nearest shown node before (after) it.
    HSECNODE GetFirstSelectedItem() const;
    HSECNODE GetNextSelectedItem(HSECNODE node) const;
    HSECNODE GetPrevSelectedItem(HSECNODE node) const;
    HSECNODE GetLastVisibleItem() const { return GetItemFromRow(GetItemCount() - 1); }
    HSECNODE GetPrevVisibleItem(HSECNODE node) const;
    // At least two rows, and some node below the top level.
    BOOL HasNestedItems() const;
    void RedrawNode(HSECNODE node);
    BOOL IsExpanded(HSECNODE node) const;
    BOOL IsItemVisible(HSECNODE node) const { return GetRowOfItem(node) >= 0; }
    int GetRowOfItem(HSECNODE node, int start = 0) const;
    HSECNODE GetItemFromRow(int row) const;
    HSECNODE GetCaretItem() const { return GetItemFromRow(GetFocusItem()); }
    BOOL SelectItem(HSECNODE node);
    int GetIndent() const { return m_nIndent; }

    LRESULT OnSelChanging(int newRow, int oldRow, BOOL byMouse) override;
    void OnSelChanged(int newRow, int oldRow, BOOL byMouse) override;
    void OnBeginDrag(int nItem, int x, int y) override;
    void OnBeginRightDrag(int nItem, int x, int y) override;
    void OnDeleteItem(int nItem) override;
    LRESULT OnBeginLabelEdit(int nItem) override;
    BOOL OnEndLabelEdit(int nItem, int nSubItem, char *text, BOOL save) override;
    void OnKeyReturn(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags) override;
    void OnKeyLeft(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags) override;
    void OnKeyBackspace(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags) override;
    void OnKeyRight(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags) override;

    // A row's main-column text is its node's.
    BOOL SetItemText(int nItem, int nSubItem, const char *text) override;
    std::string GetItemText(int nItem, int nSubItem) const override;
    BOOL NeedsCallback(int nItem) const override;

    // The operation list's status mark: whether the node's object has been
    // replayed and is current.  FALSE draws no mark (no object, an invalid
    // one, the last layer); the owner that keeps objects in the nodes
    // answers.
    virtual BOOL GetNodeStatus(HSECNODE node, BOOL *replayed, BOOL *current);

protected:
    int MeasureSubItem(CDC *dc, int nItem, int nCol) override;
    void DrawSubItem(CDC *dc, int nItem, int nCol, const CRect &cell) override;
    BOOL IsItemGray(int nItem) const override;
    virtual void DrawTreeLines(CDC *dc, HSECNODE node, int nItem, const CRect &cell, COLORREF background);
    virtual void DrawExpandButton(CDC *dc, HSECNODE node, int nItem, const CRect &cell);
    // Every other pixel in the shadow colour, starting on even coordinates
    // (horizontal ones counted with the scrolled offset): x1..x2 and
    // y1..y2 without their ends.
    virtual void DrawDottedHorizontal(CDC *dc, int x1, int x2, int y, COLORREF background);
    virtual void DrawDottedVertical(CDC *dc, int x, int y1, int y2, COLORREF background);
    virtual LRESULT OnGetNodeDispInfo(TVITEM *item) const;
    virtual void OnSetNodeDispInfo(TVITEM *item);
    virtual void OnDeleteNode(HSECNODE node);
    BOOL RootLines() const;
    // The point the node's lines and button centre on, in client
    // coordinates.
    CPoint LinePoint(HSECNODE node, int nItem, const CRect &cell);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    int MarkerRow(HSECNODE node, bool strip) const;
    DECLARE_MESSAGE_MAP()

    virtual HSECNODE CreateNode() { return new CTreeItemNode; }
    virtual LRESULT OnItemExpanding(HSECNODE node, UINT code);
    virtual void OnItemExpanded(HSECNODE node, UINT code);
    LRESULT NotifyTree(UINT code, HSECNODE oldNode, HSECNODE newNode, UINT action, CPoint drag = {});
    // The root for the root handle and null; the node when it lives; else
    // null.
    HSECNODE Resolve(HSECNODE node) const;
    bool ShouldBeVisible(const CTreeItemNode *node) const;
    // Gives every node that should be visible a row and takes the others'.
    void SyncRows();
    // The node's row searched from the last row up (a node just added
    // usually follows the last rows).
    int RowFromEnd(HSECNODE node) const;
    void DeleteOne(HSECNODE node);

    HSECNODE m_pRoot = nullptr;
    std::unordered_set<HSECNODE> m_live;
    int m_nIndent = 18;
    DWORD m_treeStyle = 0;
    DWORD m_treeExtra = 0;
    int m_nHideDisabled = 0;
    // Labels fetched for the parent's callbacks and the edit's end.
    mutable char m_textBuffer[2048] = {};
};
