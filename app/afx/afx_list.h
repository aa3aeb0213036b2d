// The list-view and tree-view controls of the class-library stand-in.
//
// The items live with the control's window, so an object that subclasses
// the control (DDX_Control) sees the same items.
//
// CListCtrl keeps its items (texts per column, image, state, data) in
// order; SortItems reorders them by a compare callback on their data and
// each item keeps its state, so a selection survives a sort.  A click on a
// column heading sends LVN_COLUMNCLICK; every change of an item's state
// (by the user or the program) sends LVN_ITEMCHANGED; clicks send
// NM_CLICK / NM_DBLCLK.  The report view (LVS_REPORT) shows the columns;
// the icon, small-icon and list views show the first column only.  With
// LVS_OWNERDRAWFIXED the rows are drawn by DrawItem (through the parent's
// WM_DRAWITEM).
//
// CTreeCtrl keeps items under the root by handle (HTREEITEM), each with
// its text, images, data and state; expanding, selecting and the
// notifications TVN_SELCHANGING (a non-zero answer keeps the old
// selection), TVN_SELCHANGED, TVN_ITEMEXPANDING and TVN_ITEMEXPANDED.
#pragma once

#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"

#include <string>
#include <vector>

enum : DWORD {
    LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SMALLICON = 0x0002, LVS_LIST = 0x0003, LVS_TYPEMASK = 0x0003,
    LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008, LVS_SORTASCENDING = 0x0010,
    LVS_SORTDESCENDING = 0x0020, LVS_SHAREIMAGELISTS = 0x0040, LVS_NOLABELWRAP = 0x0080,
    LVS_AUTOARRANGE = 0x0100, LVS_EDITLABELS = 0x0200, LVS_OWNERDRAWFIXED = 0x0400,
    LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000,
};
enum : UINT { ODT_LISTVIEW = 102 };
enum : DWORD { LVS_EX_GRIDLINES = 0x0001, LVS_EX_FULLROWSELECT = 0x0020 };
enum : UINT { LVCF_FMT = 0x1, LVCF_WIDTH = 0x2, LVCF_TEXT = 0x4, LVCF_SUBITEM = 0x8 };
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };
enum : UINT { LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8 };
enum : UINT { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_CUT = 0x4, LVIS_DROPHILITED = 0x8 };
enum : int { LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2 };
enum : int { LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2 };
enum : UINT { LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2 };
enum : UINT { LVHT_NOWHERE = 0x1, LVHT_ONITEMICON = 0x2, LVHT_ONITEMLABEL = 0x4, LVHT_ONITEM = 0x6 };
enum : UINT {
    LVN_ITEMCHANGING = UINT(-100), LVN_ITEMCHANGED = UINT(-101), LVN_INSERTITEM = UINT(-102),
    LVN_DELETEITEM = UINT(-103), LVN_DELETEALLITEMS = UINT(-104), LVN_COLUMNCLICK = UINT(-108),
    LVN_BEGINDRAG = UINT(-109), LVN_KEYDOWN = UINT(-155),
};

struct LVCOLUMN {
    UINT mask = 0;
    int fmt = LVCFMT_LEFT;
    int cx = 0;
    const char *pszText = nullptr;
    int cchTextMax = 0;
    int iSubItem = 0;
};

struct LVITEM {
    UINT mask = 0;
    int iItem = 0;
    int iSubItem = 0;
    UINT state = 0;
    UINT stateMask = 0;
    char *pszText = nullptr;  // GetItem copies into it (cchTextMax)
    int cchTextMax = 0;
    int iImage = 0;
    LPARAM lParam = 0;
};

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    CPoint ptAction;
    LPARAM lParam = 0;
};
using LPNMLISTVIEW = NMLISTVIEW *;
struct NMITEMACTIVATE {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    CPoint ptAction;
    LPARAM lParam = 0;
    UINT uKeyFlags = 0;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE *;

using PFNLVCOMPARE = int (*)(LPARAM, LPARAM, LPARAM);
struct AFX_POSITION;
using POSITION = AFX_POSITION *;

class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);

    int InsertColumn(int nCol, const char *lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    int InsertColumn(int nCol, const LVCOLUMN *pColumn);
    BOOL DeleteColumn(int nCol);
    int GetColumnCount() const;
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);

    // The index the item got, -1 when it could not be inserted.
    int InsertItem(int nItem, const char *lpszItem);
    int InsertItem(int nItem, const char *lpszItem, int nImage);
    int InsertItem(const LVITEM *pItem);
    int InsertItem(UINT nMask, int nItem, const char *lpszItem, UINT nState, UINT nStateMask, int nImage,
                   LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SetItemText(int nItem, int nSubItem, const char *lpszText);
    std::string GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, char *lpszText, int nLen) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL SetItem(const LVITEM *pItem);
    BOOL GetItem(LVITEM *pItem) const;

    // The next item after nItem (-1: from the start) with the flags.
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION &pos) const;
    // Orders the items by the callback on their data; states stay with
    // their items.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);

    CImageList *SetImageList(CImageList *pImageList, int nImageListType);
    CImageList *GetImageList(int nImageListType) const;
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    DWORD GetExtendedStyle() const;
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL GetItemRect(int nItem, CRect *lpRect, UINT nCode) const;
    int HitTest(CPoint pt, UINT *pFlags = nullptr) const;

    // Owner-drawn rows: the row's rectangle on the device context.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

    // What the control's window keeps of an item and a column.
    struct ITEM {
        std::vector<std::string> texts;  // by sub-item
        int image = 0;
        UINT state = 0;
        LPARAM data = 0;
    };
    struct COLUMN {
        std::string heading;
        int format = LVCFMT_LEFT;
        int width = 0;
        int subItem = 0;
    };
};

struct AFX_TREEITEM;
using HTREEITEM = AFX_TREEITEM *;
// The insertion places and the root, as the class library spells them.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(~uintptr_t(0xFFFF));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(~uintptr_t(0xFFFE));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(~uintptr_t(0xFFFD));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(~uintptr_t(0xFFFC));

enum : DWORD {
    TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_EDITLABELS = 0x8,
    TVS_DISABLEDRAGDROP = 0x10, TVS_SHOWSELALWAYS = 0x20,
};
enum : UINT {
    TVIF_TEXT = 0x1, TVIF_IMAGE = 0x2, TVIF_PARAM = 0x4, TVIF_STATE = 0x8, TVIF_HANDLE = 0x10,
    TVIF_SELECTEDIMAGE = 0x20, TVIF_CHILDREN = 0x40,
};
enum : UINT { TVIS_SELECTED = 0x2, TVIS_CUT = 0x4, TVIS_DROPHILITED = 0x8, TVIS_BOLD = 0x10, TVIS_EXPANDED = 0x20 };
enum : UINT { TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3 };
enum : UINT {
    TVGN_ROOT = 0x0, TVGN_NEXT = 0x1, TVGN_PREVIOUS = 0x2, TVGN_PARENT = 0x3, TVGN_CHILD = 0x4,
    TVGN_FIRSTVISIBLE = 0x5, TVGN_NEXTVISIBLE = 0x6, TVGN_PREVIOUSVISIBLE = 0x7, TVGN_DROPHILITE = 0x8,
    TVGN_CARET = 0x9,
};
enum : UINT { TVC_UNKNOWN = 0x0, TVC_BYMOUSE = 0x1, TVC_BYKEYBOARD = 0x2 };
enum : int { TVSIL_NORMAL = 0, TVSIL_STATE = 2 };
enum : UINT {
    TVN_SELCHANGING = UINT(-401), TVN_SELCHANGED = UINT(-402), TVN_ITEMEXPANDING = UINT(-405),
    TVN_ITEMEXPANDED = UINT(-406), TVN_BEGINDRAG = UINT(-407), TVN_DELETEITEM = UINT(-409),
    TVN_BEGINLABELEDIT = UINT(-410), TVN_ENDLABELEDIT = UINT(-411), TVN_KEYDOWN = UINT(-412),
};

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    char *pszText = nullptr;
    int cchTextMax = 0;
    int iImage = 0;
    int iSelectedImage = 0;
    int cChildren = 0;
    LPARAM lParam = 0;
};
struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    CPoint ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW *;

class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    BOOL Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID);

    // Null when the parent or the place is not in this tree.
    HTREEITEM InsertItem(const char *lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(const char *lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(UINT nMask, const char *lpszItem, int nImage, int nSelectedImage, UINT nState,
                         UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
    HTREEITEM InsertItem(const TVINSERTSTRUCT *lpInsertStruct);
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    std::string GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, const char *lpszItem);
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    BOOL GetItemImage(HTREEITEM hItem, int &nImage, int &nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
    BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
    BOOL GetItem(TVITEM *pItem) const;
    BOOL ItemHasChildren(HTREEITEM hItem) const;

    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const;
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const;
    HTREEITEM GetSelectedItem() const;
    HTREEITEM GetDropHilightItem() const;

    BOOL Expand(HTREEITEM hItem, UINT nCode);
    // The selection moves (TVN_SELCHANGING, then TVN_SELCHANGED); null
    // clears it.
    BOOL SelectItem(HTREEITEM hItem);
    BOOL SelectDropTarget(HTREEITEM hItem);
    BOOL EnsureVisible(HTREEITEM hItem);
    BOOL GetItemRect(HTREEITEM hItem, CRect *lpRect, BOOL bTextOnly) const;
    HTREEITEM HitTest(CPoint pt, UINT *pFlags = nullptr) const;
    CImageList *SetImageList(CImageList *pImageList, int nImageListType);
    CImageList *GetImageList(int nImageListType) const;
};
