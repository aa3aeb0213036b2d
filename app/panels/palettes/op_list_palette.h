// COpListPalette (template 30732, "Operation List"): the floating window
// that shows the current picture as a tree of its operation layers, their
// lenses and layer operations, and each lens's operations, with the
// curtain bar above the tree, three context rows and an outline preview
// below it.  The palette never reads the picture itself: the lens editor
// scans it in idle time and calls the operations below (the shell hands
// them over as the editor's OP_LIST_PALETTE).  What the user does goes to
// the palette's parent (the main frame) as messages 1132-1137.
//
// Items and objects: every listed object keeps its item's handle in its
// in-memory list-item slot, and the palette keeps a map from object to
// item, so that finding an object's item costs the same however large the
// tree (the idle scan asks for every object of the picture).  A handle is
// trusted only when the tree still holds that node for that object.
//
// Profile section "OpList": "Expand" (1 folded), "PositionX", "PositionY",
// "Height"; a stored place or height off the screen goes back to its
// default.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/afx/afx_image.h"
#include "app/afx/afx_menu.h"
#include "app/controls/bitmap_buttons.h"
#include "app/controls/popup_menu_button.h"
#include "app/controls/sec_tree_ctrl.h"

#include <functional>
#include <memory>
#include <unordered_map>

class INT_OBJECT;
class COpListPalette;

// The messages to the main frame.
enum : UINT {
    WM_OPLIST_COMMAND = 1132,     // posted: wParam the command code, lParam its argument
    WM_OPLIST_VISIBILITY = 1133,  // sent: wParam the object, lParam the new state
    WM_OPLIST_DROP = 1134,        // sent: wParam three values (dragged, target, above), lParam above
    WM_OPLIST_BAND_START = 1135,  // sent
    WM_OPLIST_CURTAIN = 1136,     // sent: wParam the new curtain object or 0, lParam its row > 0
    WM_OPLIST_EDIT = 1137,        // sent: wParam the operation
};

// The tree of the palette: a multi-selection tree whose nodes carry their
// objects, with the curtain gestures, the visibility column and the
// double-click that edits an operation.
class COpListTree : public SECTreeCtrl {
    DECLARE_DYNAMIC(COpListTree)
public:
    enum MODE { MODE_NONE = 0, MODE_ITEM_DRAG = 1, MODE_BAND = 2, MODE_VISIBILITY = 3, MODE_CURTAIN = 4 };

    void SetPalette(COpListPalette *pPalette) { m_pPalette = pPalette; }
    int GetMode() const { return m_nMode; }
    BOOL IsCurtainLocked() const { return m_bCurtainLocked != 0; }
    // Whether the curtain stays where it is: locked, or in a picture of
    // several layers.
    BOOL IsCurtainPinned() const;
    // Puts the curtain below the row as a drop of the curtain there does
    // (asking first when the curtain freezes or frees operations); FALSE
    // when nothing moved.
    BOOL DropCurtainAt(int row);
    // Starts a curtain drag (the curtain bar's click with no curtain).
    void BeginCurtainDrag(CPoint point);
    // The band that follows the mouse over the rows during a curtain drag
    // (client coordinates); empty outside one and while the mouse is off
    // the rows' area.
    CRect CurtainBandRect() const;

    // What a drop sends the main frame (message 1134's wParam points at it).
    struct DROP {
        INT_OBJECT *dragged;
        INT_OBJECT *target;
        int32_t above;
    };
    // The target the drag would drop on now (null: none or refused).
    HSECNODE DropTarget() const { return m_pTarget; }
    // The band of a band selection in client coordinates (empty outside
    // one).
    CRect BandRect() const;
    // Selects the rows from the anchor to the row as a band does: below
    // the curtain, one kind only (the first row that is no layer decides),
    // a lens's operations only while they follow each other, a layer row
    // ending the range.  An empty range, one outside the tree or one that
    // starts or ends on a greyed row selects nothing.  TRUE when anything
    // was selected.
    BOOL SelectBand(int anchorRow, int row);

    BOOL GetNodeStatus(HSECNODE node, BOOL *replayed, BOOL *current) override;
    void OnBeginDrag(int nItem, int x, int y) override;
    void OnKeyBackspace(int focus, int subItem, BOOL shift, BOOL ctrl, UINT repeat, UINT flags) override;

protected:
    // The rows, then the band of a band selection over them.
    void OnPaintDC(CDC *pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    // The object a node stands for; null for none or one no longer live.
    INT_OBJECT *ObjectOf(HSECNODE node) const;
    BOOL MayToggleVisibility(INT_OBJECT *object) const;
    // Whether the dragged item may drop on the target.
    BOOL AcceptsDrop(HSECNODE target) const;
    // An operation recorded in a lens (its item's parent is a lens).
    BOOL IsLensOperation(HSECNODE node) const;
    int RowAt(CPoint point);
    // The drop mark of a target (its image and selected image) for a drop
    // above or below it; FALSE when it shows none.
    BOOL DropMarkImages(HSECNODE target, BOOL above, int *image, int *selected) const;
    void ShowDropMark(HSECNODE target, BOOL above);
    // The marked target gets its own images back.
    void ClearDropMark();
    void BeginBand(CPoint point, int row);
    // Scrolls one row when the point lies past the edge (the margin inside
    // it counting as past); the rows scrolled (-1, 0 or 1).
    int ScrollAtEdge(CPoint point, int margin);
    void SendToFrame(UINT message, WPARAM wParam, LPARAM lParam);

    COpListPalette *m_pPalette = nullptr;
    int m_nMode = MODE_NONE;
    int32_t m_bCurtainLocked = 0;
    int m_nPressRow = -1;
    int m_bPressNewState = 0;
    int m_bPressed = 0;
    HSECNODE m_pDragged = nullptr;
    HSECNODE m_pTarget = nullptr;
    int32_t m_bAbove = 0;
    // The target showing a drop mark, with its own images.
    HSECNODE m_pMarked = nullptr;
    int m_markedImage = 0;
    int m_markedSelected = 0;
    int32_t m_bMarkedAbove = -1;
    // The band: its anchor row and its two corners.
    int m_nAnchorRow = -1;
    CPoint m_bandStart{0, 0};
    CPoint m_bandEnd{0, 0};
    // The middle of the curtain drag's band; -1 while it is not shown.
    int m_nCurtainBandY = -1;
    DECLARE_MESSAGE_MAP()
};

// The curtain bar (item 1017) above the tree.  While the tree has no
// curtain it shows the curtain, framed in black, and a press on it starts
// a curtain drag from the top; the moves and the release of that press
// are the tree's, as the mouse held by a drag is.  With a curtain in the
// tree it is a plain strip: the tree draws the curtain in its row.
class COpListCurtainBar : public CWnd {
public:
    BOOL SubclassItem(UINT nID, COpListPalette *pPalette);
    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    // The tree, while a curtain drag holds the mouse; null otherwise.
    COpListTree *DraggingTree() const;
    // The point in the tree's client coordinates.
    CPoint ToTree(CPoint point) const;

    COpListPalette *m_pPalette = nullptr;
    DECLARE_MESSAGE_MAP()
};

// The outline preview (item 1016): the current picture's selection
// outlined, fitted into the control, while a picture view is active.
class COpListOutlineView : public CWnd {
public:
    BOOL SubclassItem(UINT nID, CWnd *pParent);
    void OnPaintDC(CDC *pDC) override;
};

class COpListPalette : public CDialog {
    DECLARE_DYNAMIC(COpListPalette)
public:
    enum { IDD = 30732 };
    enum : UINT {
        IDC_INVERT = 1000, IDC_MAGNET = 1001, IDC_DELETE = 1002, IDC_SHOW_HIDE = 1004, IDC_FLATTEN = 1005,
        IDC_CONTEXT1 = 1006, IDC_CONTEXT2 = 1008, IDC_CONTEXT3 = 1009, IDC_LABEL1 = 1013, IDC_LABEL2 = 1014,
        IDC_LABEL3 = 1015, IDC_OUTLINE = 1016, IDC_CURTAIN_BAR = 1017, IDC_ROW1 = 1018, IDC_ROW2 = 1019,
        IDC_ROW3 = 1020, IDC_TREE = 1022, IDC_ROLL = 2000, IDC_BOTTOM_EDGE = 1012,
    };
    // The images of the tree, by index.
    enum IMAGE : int {
        IMG_LAYER = 0, IMG_LAYER_SEL = 1, IMG_LENS_OP = 2, IMG_LENS_OP_SEL = 3, IMG_LAYER_OP = 4, IMG_LAYER_OP_SEL = 5,
        IMG_EMPTY_LENS = 10, IMG_EMPTY_LENS_SEL = 11, IMG_LENS = 12, IMG_LENS_SEL = 13, IMG_OTHER_LAYER = 22,
        IMG_OTHER_LENS = 25, IMG_OTHER_LAYER_OP = 26, IMG_OTHER_EMPTY_LENS = 27, IMG_HIDDEN_OP = 33,
        IMG_HIDDEN_LENS = 34, IMG_VISIBILITY_OFF = 38, IMG_VISIBILITY_ON = 39, IMAGE_COUNT = 40,
    };
    static constexpr const char *SECTION = "OpList";
    static constexpr int LABEL_LIMIT = 20;
    // The status bar's idle prompt.
    static constexpr UINT IDS_READY = 57345;
    // The least height of the unfolded palette a drag may reach.
    static constexpr int UNFOLDED_MIN_HEIGHT = 300;
    // The client's bottom below the Invert button when folded, below the
    // outline preview when not.
    static constexpr int FOLDED_MARGIN = 6;
    static constexpr int UNFOLDED_MARGIN = 8;
    static constexpr int UNLIMITED_SIZE = 16777215;

    COpListPalette();
    ~COpListPalette() override;

    // Creates the window hidden under the parent when it does not exist;
    // the controls enabled when there is a current picture.
    BOOL Create(CWnd *pParent);
    void LoadPlacement();
    void SavePlacement();

    // ---- what the lens editor asks (see app/lens_editor/op_list_palette.h)
    // Empties the tree, forgets the curtain and the current layer's item;
    // the next SyncItemStates repaints.  The objects' handles are cleared.
    void EmptyTree();
    // EmptyTree, then the tree's owner is told to list the picture again.
    void Reset();
    void SyncItemStates();
    void EnableControls(BOOL bEnable);
    void EnableList(BOOL bEnable);
    BOOL HasItems() const;
    BOOL HasItem(INT_OBJECT *object) const { return ItemOf(object) != nullptr; }
    BOOL AddItem(INT_OBJECT *object, INT_OBJECT *parent, const char *text, BOOL bMakeVisible);
    // Next to the target's item: position 0 after it, 1 before it, 2 as its
    // last child.
    BOOL InsertItem(INT_OBJECT *object, INT_OBJECT *target, const char *text, int position, BOOL bInsideLens,
                    BOOL bOpen);
    BOOL RemoveItem(INT_OBJECT *object);
    BOOL SetItemText(INT_OBJECT *object, const char *text);
    std::string GetItemText(INT_OBJECT *object) const;
    BOOL SetItemSelected(INT_OBJECT *object, BOOL bSelect);
    BOOL IsItemExpanded(INT_OBJECT *object) const;
    BOOL SetItemEnabled(INT_OBJECT *object, BOOL bEnabled);
    void SetCurrentLayerItem(INT_OBJECT *layer);
    BOOL UpdateHiddenImage(INT_OBJECT *object);
    void UpdateControls(INT_OBJECT *object);
    int GetMaskOutState() const { return m_invertButton.IsWindow() ? m_invertButton.GetState() : m_maskOut; }
    void SetMaskOutState(int state);
    void EndLabelEdit();
    CMenu *GetLayerMenu() { return nullptr; }
    // Index 1: the Show/Hide button's menu (6345); none for any other.
    CMenu *GetButtonMenu(int index);
    INT_OBJECT *GetSelectedObject() const;
    INT_OBJECT *GetParentObject(INT_OBJECT *object) const;
    INT_OBJECT *GetCurtainObject() const;
    // The curtain below the object's item (its last shown child for an
    // open lens); at the top for none.  The listing of a picture ends with
    // it, so the curtain bar shows again here once the controls are
    // enabled.
    void PlaceCurtainAt(INT_OBJECT *object);
    // The curtain bar drawn again (it follows whether the tree has a
    // curtain).
    void RepaintCurtainBar();
    void ApplyColorScheme(int rulerTextureId);
    BOOL IsTreeBusy() const { return m_tree.GetMode() != COpListTree::MODE_NONE; }

    // The node of an object (map lookup, checked against the tree); null
    // when it has none.
    HSECNODE ItemOf(INT_OBJECT *object) const;
    COpListTree &Tree() { return m_tree; }
    BOOL IsFolded() const { return m_rollToggle.IsWindow() && m_rollToggle.GetState() != 0; }
    BOOL IsEnabledState() const { return m_bEnabled != 0; }
    int CurtainImage() const { return m_curtainImage; }
    COLORREF TintColor() const { return m_tree.m_crCurtain; }
    // Called when the user's folding empties the tree, so that its owner
    // lists the picture again.
    std::function<void()> onTreeEmptied;

    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;
    BOOL PreTranslateKeyUp(UINT key, UINT modifiers) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

protected:
    void OnButton(UINT nID);
    void OnContext(UINT nID);
    void OnRoll();
    void OnCurtainBar();
    BOOL OnToolTipText(UINT nID, NMHDR *pHeader, LRESULT *pResult);
    void OnMouseMove(UINT nFlags, CPoint point);
    // The string's text in the main frame's status bar.
    void ShowStatusText(UINT nID);
    void OnSize(UINT nType, int cx, int cy);
    // The limits a drag of the palette's border meets: the width held, the
    // height held while folded, else at least 300 pixels.
    void ApplyTrackSizes();
    void PostCommand(int code, LPARAM argument);
    // The images of the object's item when it lies on the current layer or
    // not.
    void ImagesFor(INT_OBJECT *object, HSECNODE node, BOOL bCurrent, int *image, int *selected) const;
    void Bind(INT_OBJECT *object, HSECNODE node);
    // Forgets the node and its descendants in the map and in their objects.
    void Unbind(HSECNODE node);
    void RefreshLensImages(HSECNODE lensNode);
    BOOL IsInShownRow(HSECNODE node) const;
    // Scrolls the item of the picture selection's last member into view (a
    // selection of lenses, or of at most one raster operation).
    void RevealSelectionEnd();
    // The node's row, found first next to the last row found.
    int RowOf(HSECNODE node);
    void BuildImages();
    int ApplyRoll(BOOL bFolded);

    COpListTree m_tree;
    CImageList m_images;
    CBitmapToggleButton m_invertButton;
    CBitmapToggleButton m_rollToggle;
    CPopupMenuButton m_showHideButton;
    COpListOutlineView m_outline;
    COpListCurtainBar m_curtainBar;
    std::unordered_map<INT_OBJECT *, HSECNODE> m_items;
    int32_t m_bNeedsRebuild = 0;
    int32_t m_bMagnet = 0;
    int32_t m_bEnabled = 0;
    int m_curtainImage = 0;
    int m_rowSpacing = 0;
    int m_maskOut = 0;
    int m_expand = 0;
    int m_left = 0;
    int m_top = 0;
    int m_height = 0;
    int m_clientHeight = 0;
    int m_contextKind = -1;
    int m_rowHint = -1;
    BOOL m_bContextText = FALSE;
    INT_OBJECT *m_pContextObject = nullptr;

    DECLARE_MESSAGE_MAP()
};
