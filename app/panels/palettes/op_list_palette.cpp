/*
 * Runs the palette that lists a picture's layers, lenses and operations as a tree, with buttons,
 * context rows, an outline preview and a curtain that freezes the rows at and above it. The tree
 * turns mouse input into one drag mode at a time, held in m_nMode from press to release, and sends
 * the outcome to the frame, the palette's parent. Nodes carry raw object pointers and m_items
 * leads back from object to node, so both ways are tested for liveness before use. AddItem and
 * InsertItem make these links; RemoveItem and EmptyTree must cut them before the nodes are
 * deleted.
 */
#include "app/panels/palettes/op_list_palette.h"

#include "app/afx/afx_beep.h"
#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_preview.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/panel_shell.h"
#include "editor/session.h"
#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "geometry/point_array.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/int_object.h"
#include "picture/picture/picture.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The bitmaps of the tree's 40 images, in image order.
constexpr UINT treeBitmaps[COpListPalette::IMAGE_COUNT] = {
    6062, 6063, 6057, 6060, 6056, 6060, 6064, 6060, 6058, 6060, 6059, 6061, 6055, 6065,
    6115, 6116, 6117, 6340, 6118, 6119, 6120, 6121, 6422, 6461, 6460, 6467, 6468, 6469,
    6481, 6482, 6480, 6478, 6479, 6511, 6510, 6509, 6483, 6484, 6038, 6067};
constexpr UINT curtainBitmaps[4] = {6376, 6432, 6377, 6378};
constexpr int CURTAIN_WIDTH = 190, CURTAIN_HEIGHT = 9;

// The colour schemes of the ruler textures: curtain image and tint.
struct CURTAIN_SCHEME {
    // Matched against the id given to ApplyColorScheme; image then indexes the curtain pictures, 0
    // to 3, and tint goes to the tree's m_crCurtain.
    int ruler;
    int image;
    COLORREF tint;
};
constexpr CURTAIN_SCHEME curtainSchemes[] = {
    {6151, 1, RGB(225, 199, 158)}, {6152, 2, RGB(166, 179, 195)}, {6153, 2, RGB(250, 217, 189)},
    {6154, 2, RGB(202, 187, 140)}, {6155, 2, RGB(198, 241, 194)}, {6156, 2, RGB(247, 132, 136)},
    {6157, 3, RGB(139, 190, 172)},
};
constexpr CURTAIN_SCHEME defaultScheme = {6150, 0, RGB(193, 193, 193)};

// The kind of an item for the selection rule: layer 0, lens 1, operation 2,
// 3 without an object.
int kindOf(INT_OBJECT *object)
{
    // The live test comes before the first method call, since a tree node may still hold the
    // pointer of a deleted object. The layer test precedes the lens test, and whatever is left
    // over counts as an operation.
    if (object == nullptr || !INT_OBJECT::isLive(object))
        return 3;
    if (object->isOpLayer())
        return 0;
    if (object->isLens())
        return 1;
    return 2;
}

// A mouse message's point.
LPARAM pointParam(CPoint point)
{
    // Each coordinate is cut to 16 bits before the two are joined, so a negative x does not spill
    // into y: x = -5, y = 7 becomes 0x0007FFFB, whose low half reads as -5 again when taken as
    // signed.
    return LPARAM(uint32_t(uint16_t(point.x)) | (uint32_t(uint16_t(point.y)) << 16));
}

bool isHidden(INT_OBJECT *object) { return (object->viewStateWord() & 4u) != 0; }

std::string cutLabel(const char *text)
{
    // The limit counts bytes. Insertion and renaming both cut through here, which lets SetItemText
    // compare its text with the stored one.
    std::string label = text != nullptr ? text : "";
    if (label.size() > size_t(COpListPalette::LABEL_LIMIT))
        label.resize(size_t(COpListPalette::LABEL_LIMIT));
    return label;
}

// A stand-in picture for an image whose bitmap the resources lack: a
// square of a colour of its own, so that every index draws something.
void addPlaceholder(CImageList &images, int index, int side)
{
    // The three-pixel border stays white, the mask colour given to Add, and so shows as
    // transparent. The colour parts are remainders of 200 and cannot reach 255, so the square
    // itself is not masked away; index 1 gives 53, 97, 151.
    std::vector<uint32_t> bits(size_t(side) * size_t(side), 0xFFFFFFFFu);
    const uint32_t colour = 0xFF000000u | (uint32_t(index * 53 % 200) << 16) | (uint32_t(index * 97 % 200) << 8) |
                            uint32_t(index * 151 % 200);
    for (int y = 3; y < side - 3; ++y)
        for (int x = 3; x < side - 3; ++x)
            bits[size_t(y) * size_t(side) + size_t(x)] = colour;
    CBitmap bitmap;
    bitmap.CreateBitmap(side, side, 1, 32, bits.data());
    images.Add(&bitmap, RGB(255, 255, 255));
}

// The curtain bar's picture for a colour scheme whose bitmap the resources
// lack: a drape in folds of the scheme's colour over a darker hem.  No
// pixel is black, the list's mask colour.
void addCurtainPicture(CImageList &images, int index, int cx, int cy)
{
    static constexpr uint8_t drapes[4][3] = {{150, 150, 150}, {176, 140, 96}, {112, 128, 156}, {88, 148, 122}};
    // The mask of 3 keeps the index inside the four-row table.
    const uint8_t *drape = drapes[index & 3];
    std::vector<uint32_t> bits(size_t(cx) * size_t(cy));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            // Each fold lights up towards its middle; the hem is darker.
            const int fold = x % 10;
            // A fold is ten pixels wide: the light climbs from 70 at its edges (0 and 9) to 94 in
            // the middle (4 and 5). A drape value of 150 gives 150 * 70 / 85 = 123 at the edge and
            // 165 in the middle; the hem's 55 gives 97.
            int light = 70 + 6 * std::min(fold, 9 - fold);
            if (y >= cy - 2)
                light = 55;
            uint32_t pixel = 0xFF000000u;
            // The lower bound of 1 is what keeps black out of the picture. The shift runs 16, 8,
            // 0, so red lands highest.
            for (int c = 0; c < 3; ++c)
                pixel |= uint32_t(std::max(1, std::min(255, drape[c] * light / 85))) << (16 - 8 * c);
            bits[size_t(y) * size_t(cx) + size_t(x)] = pixel;
        }
    CBitmap bitmap;
    bitmap.CreateBitmap(cx, cy, 1, 32, bits.data());
    images.Add(&bitmap, RGB(0, 0, 0));
}

void fillImages(CImageList &images, const UINT *ids, int count, int cx, int cy, COLORREF mask)
{
    // Emptied first so that a second call starts again at index 0. Each id adds one picture, from
    // its bitmap or a placeholder, because images are addressed by position and a skipped one
    // would shift those that follow.
    images.DeleteImageList();
    images.Create(cx, cy, ILC_COLOR24 | ILC_MASK, count, 10);
    for (int i = 0; i < count; ++i) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(ids[i]))
            images.Add(&bitmap, mask);
        else
            addPlaceholder(images, i, std::min(cx, cy));
    }
}

} // namespace

// ---- COpListTree

IMPLEMENT_DYNAMIC(COpListTree, SECTreeCtrl)

BEGIN_MESSAGE_MAP(COpListTree, SECTreeCtrl)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

INT_OBJECT *COpListTree::ObjectOf(HSECNODE node) const
{
    // Item data is a bare pointer, so the node is tested first and then the object; if either is
    // gone the result is null, which callers treat as no object.
    if (!IsLiveNode(node))
        return nullptr;
    auto *object = reinterpret_cast<INT_OBJECT *>(GetItemData(node));
    return object != nullptr && INT_OBJECT::isLive(object) ? object : nullptr;
}

int COpListTree::RowAt(CPoint point)
{
    UINT flags = 0;
    HSECNODE node = TreeHitTest(point, &flags);
    return node != nullptr ? GetRowOfItem(node) : -1;
}

BOOL COpListTree::MayToggleVisibility(INT_OBJECT *object) const
{
    // OnLButtonDown asks this before it arms a visibility press, and GetNodeStatus asks it too, so
    // a row that reports no status ignores such presses as well.
    if (object == nullptr)
        return FALSE;
    if (!object->isOpLayer())
        return TRUE;
    // A layer only when it is the current one and not the picture's last.
    return IsLiveNode(m_pStripNode) && ObjectOf(m_pStripNode) == object &&
           GetNextSiblingItem(m_pStripNode) != nullptr;
}

BOOL COpListTree::GetNodeStatus(HSECNODE node, BOOL *replayed, BOOL *current)
{
    // On FALSE neither output is written, so the caller must look at the return value first.
    INT_OBJECT *object = ObjectOf(node);
    if (!MayToggleVisibility(object))
        return FALSE;
    *replayed = object->isReplayed() ? TRUE : FALSE;
    *current = TRUE;
    return TRUE;
}

// Backspace is the Delete command's key here (the palette hears it as the
// tree's key notification), not the tree's own expand key.
void COpListTree::OnKeyBackspace(int, int, BOOL, BOOL, UINT, UINT) {}

BOOL COpListTree::IsLensOperation(HSECNODE node) const
{
    // The parent comes from the tree and not from the object, so the answer follows where the row
    // stands now. Kind 2 is required, so a lens or layer never passes as an operation.
    INT_OBJECT *object = ObjectOf(node);
    INT_OBJECT *parent = IsLiveNode(node) ? ObjectOf(GetParentItem(node)) : nullptr;
    return object != nullptr && kindOf(object) == 2 && parent != nullptr && parent->isLens();
}

void COpListTree::OnBeginDrag(int nItem, int, int)
{
    HSECNODE node = GetItemFromRow(nItem);
    INT_OBJECT *object = ObjectOf(node);
    // Only a lens or an operation, and never from the frozen rows.
    if (object == nullptr || object->isOpLayer())
        return;
    const int curtainRow = GetCurtainRow();
    if (curtainRow >= 0 && nItem <= curtainRow)
        return;
    // Target and mark are reset because a new drag must not inherit those of the last one; -1
    // matches neither half, so the first ShowDropMark goes through. The capture keeps moves and
    // the release coming when the mouse leaves the tree.
    m_pDragged = node;
    m_pTarget = nullptr;
    m_pMarked = nullptr;
    m_bMarkedAbove = -1;
    m_nMode = MODE_ITEM_DRAG;
    SetCapture();
}

// Decides whether the dragged node may land on a row. The frozen rows and the dragged node itself
// are refused. An operation from a lens may go onto a lens operation or onto another lens;
// anything else may go onto rows outside lenses, provided the row is not selected.
BOOL COpListTree::AcceptsDrop(HSECNODE target) const
{
    INT_OBJECT *object = ObjectOf(target);
    if (object == nullptr || target == m_pDragged)
        return FALSE;
    const int row = GetRowOfItem(target), curtainRow = GetCurtainRow();
    if (row < 0 || (curtainRow >= 0 && row <= curtainRow))
        return FALSE;
    const BOOL draggedInLens = IsLensOperation(m_pDragged);
    if (IsSelected(row) && !draggedInLens)
        return FALSE;
    if (draggedInLens)
        // Onto another lens operation, or onto a lens other than its own.
        return IsLensOperation(target) || (object->isLens() && target != GetParentItem(m_pDragged));
    return !IsLensOperation(target);
}

// Goes to the palette's parent, two levels above the tree; without either window the message is
// dropped.
void COpListTree::SendToFrame(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd *palette = GetParent();
    CWnd *frame = palette != nullptr ? palette->GetParent() : nullptr;
    if (frame != nullptr)
        frame->SendMessage(message, wParam, lParam);
}

// Picks the picture pair for a row under the drag. A lens shows 15 for above, 16 for below and 17
// when an operation from a lens goes onto it, or 30, 28 and 29 when greyed. A layer takes a mark
// above it only, so its lower half returns FALSE.
BOOL COpListTree::DropMarkImages(HSECNODE target, BOOL above, int *image, int *selected) const
{
    using P = COpListPalette;
    INT_OBJECT *object = ObjectOf(target);
    if (object == nullptr)
        return FALSE;
    const BOOL greyed = IsItemDisabled(target);
    if (object->isOpLayer()) {
        if (!above)
            return FALSE;
        *image = 14;
        *selected = target == m_pStripNode ? P::IMG_LAYER : 14;
        return TRUE;
    }
    if (object->isLens()) {
        // Onto the lens: an operation coming from another lens.
        const BOOL onto = IsLensOperation(m_pDragged);
        *image = greyed ? (onto ? 29 : above ? 30 : 28) : (onto ? 17 : above ? 15 : 16);
        *selected = greyed ? P::IMG_OTHER_LENS : P::IMG_LENS;
        return TRUE;
    }
    if (IsLensOperation(target)) {
        *image = above ? 18 : 19;
        *selected = P::IMG_LENS_OP;
        return TRUE;
    }
    *image = greyed ? (above ? 31 : 32) : (above ? 20 : 21);
    *selected = greyed ? P::IMG_OTHER_LAYER_OP : P::IMG_LAYER_OP;
    return TRUE;
}

void COpListTree::ClearDropMark()
{
    // The marked node may have been deleted during the drag, so it is tested before its own images
    // are put back.
    if (m_pMarked != nullptr && IsLiveNode(m_pMarked))
        SetItemImage(m_pMarked, m_markedImage, m_markedSelected);
    m_pMarked = nullptr;
    m_bMarkedAbove = -1;
}

void COpListTree::ShowDropMark(HSECNODE target, BOOL above)
{
    // Nothing changes while the mouse stays in the same half of the same
    // target.
    if (target == m_pMarked && int32_t(above ? 1 : 0) == m_bMarkedAbove)
        return;
    // The old mark must go before the images are saved below. When the mouse merely changes halves
    // the target is the same node, and saving first would keep the mark's picture as the row's
    // own.
    ClearDropMark();
    int image = 0, selected = 0;
    if (target == nullptr || !DropMarkImages(target, above, &image, &selected))
        return;
    m_pMarked = target;
    m_markedImage = target->image;
    m_markedSelected = target->selectedImage;
    m_bMarkedAbove = above ? 1 : 0;
    SetItemImage(target, image, selected);
}

// Moves the tree one line when the mouse is within the margin of the top or bottom edge and rows
// remain that way. With margin 0 the mouse has to be past the edge. The returned -1, 0 or 1 lets
// the band drag shift its anchor by the same amount.
int COpListTree::ScrollAtEdge(CPoint point, int margin)
{
    CRect client;
    GetClientRect(&client);
    int step = 0;
    if (point.y >= client.bottom - margin && GetTopIndex() + GetCountPerPage() < GetItemCount())
        step = 1;
    else if (point.y < client.top + margin && GetTopIndex() > 0)
        step = -1;
    if (step != 0) {
        ScrollRows(step, FALSE);
        Invalidate();
    }
    return step;
}

// A row equal to the item count is a valid anchor and means below the last row; SelectBand clamps
// it. The old selection goes at the press, so a press without a drag clears the list.
void COpListTree::BeginBand(CPoint point, int row)
{
    DeselectAllExcept(-1);
    Invalidate();
    // The lens editor clears the picture's selection.
    SendToFrame(WM_OPLIST_BAND_START, 0, 0);
    m_nAnchorRow = row;
    m_bandStart = m_bandEnd = point;
    m_nMode = MODE_BAND;
    SetCapture();
}

void COpListTree::OnPaintDC(CDC *pDC)
{
    // The base class paints first, and the curtain band or the selection band is drawn over its
    // rows. m_nMode holds one mode, so the two are never wanted together.
    SECTreeCtrl::OnPaintDC(pDC);
    if (const CRect curtain = CurtainBandRect(); curtain.Height() > 0) {
        pDC->FillSolidRect(curtain, RGB(0, 0, 0));
        return;
    }
    if (m_nMode != MODE_BAND)
        return;
    const CRect band = BandRect();
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen *old = pDC->SelectObject(&pen);
    pDC->MoveTo(band.left, band.top);
    // The rectangle's right and bottom lie one past the last pixel, hence the - 1.
    pDC->LineTo(band.right - 1, band.top);
    pDC->LineTo(band.right - 1, band.bottom - 1);
    pDC->LineTo(band.left, band.bottom - 1);
    pDC->LineTo(band.left, band.top);
    pDC->SelectObject(old);
}

CRect COpListTree::BandRect() const
{
    if (m_nMode != MODE_BAND)
        return CRect{0, 0, 0, 0};
    // The corners are ordered because a drag may go up or left; the + 1 includes the end pixel.
    // From (10, 20) to (4, 30) this gives left 4, top 20, right 11, bottom 31.
    return CRect{std::min(m_bandStart.x, m_bandEnd.x), std::min(m_bandStart.y, m_bandEnd.y),
                 std::max(m_bandStart.x, m_bandEnd.x) + 1, std::max(m_bandStart.y, m_bandEnd.y) + 1};
}

// Selects, between two rows given in either order, the items of one kind and, for lens operations,
// of one lens. The first row that is not a layer sets the kind; the walk takes matching rows and
// stops at the next layer. The old selection is gone even when FALSE comes back. The band release
// and the Shift-click both end here.
BOOL COpListTree::SelectBand(int anchorRow, int row)
{
    const int count = GetItemCount();
    int first = std::min(anchorRow, row), last = std::max(anchorRow, row);
    // Rows at and above the curtain are frozen: the range starts below it.
    const int curtainRow = GetCurtainRow();
    // With the curtain on row 2, a range from 1 to 5 becomes 3 to 5.
    if (curtainRow >= 0)
        first = std::max(first, curtainRow + 1);
    last = std::min(last, count - 1);
    DeselectAllExcept(-1);
    if (first < 0 || first > last || first >= count) {
        Invalidate();
        return FALSE;
    }
    // A greyed row at either end refuses the whole range, while one in between is merely passed
    // over in the loop.
    if (IsItemDisabled(GetItemFromRow(first)) || IsItemDisabled(GetItemFromRow(last))) {
        Invalidate();
        return FALSE;
    }
    // Layers at the head of the range are stepped over; if nothing else follows, kindObject stays
    // null and nothing is selected.
    int kindRow = first;
    while (kindRow <= last && ObjectOf(GetItemFromRow(kindRow)) != nullptr &&
           ObjectOf(GetItemFromRow(kindRow))->isOpLayer())
        ++kindRow;
    HSECNODE kindNode = kindRow <= last ? GetItemFromRow(kindRow) : nullptr;
    INT_OBJECT *kindObject = ObjectOf(kindNode);
    if (kindObject == nullptr) {
        Invalidate();
        return FALSE;
    }
    const bool lenses = kindObject->isLens();
    const bool lensOps = !lenses && IsLensOperation(kindNode);
    HSECNODE lensParent = lensOps ? GetParentItem(kindNode) : nullptr;
    int selectedRows = 0, lastSelected = -1;
    // Take a range of operation, lens, the lens's two operations, operation: the first row sets
    // the kind, so the first and the last are selected and the lens with its content is skipped. A
    // range that starts on a lens takes lenses and skips their operations.
    for (int r = kindRow; r <= last; ++r) {
        HSECNODE node = GetItemFromRow(r);
        INT_OBJECT *object = ObjectOf(node);
        if (object == nullptr || object->isOpLayer())
            break;
        bool take = false;
        if (lenses) {
            take = object->isLens();
        } else if (lensOps) {
            // Only while the same lens's operations follow each other.
            if (!IsLensOperation(node) || GetParentItem(node) != lensParent)
                break;
            take = true;
        } else {
            take = !object->isLens() && !IsLensOperation(node);
        }
        if (take && !IsItemDisabled(node)) {
            SelectItem(r, TRUE);
            ++selectedRows;
            lastSelected = r;
        }
    }
    if (selectedRows == 0) {
        Invalidate();
        return FALSE;
    }
    // After the rows are selected, one OnSelChanged call stands for the whole range. It carries
    // the anchor if that is a real row; an anchor below the list is replaced by the last row
    // selected.
    const int oldFocus = GetFocusItem();
    SetFocusItem(lastSelected, TRUE);
    Invalidate();
    OnSelChanged(anchorRow >= 0 && anchorRow < count ? anchorRow : lastSelected, oldFocus, TRUE);
    return TRUE;
}

// A band position of -1 draws nothing, so the band first shows when the mouse moves over the rows.
// The pin is not asked here but at each move and at the drop, which then change nothing.
void COpListTree::BeginCurtainDrag(CPoint)
{
    m_nMode = MODE_CURTAIN;
    m_nCurtainBandY = -1;
    SetCapture();
}

CRect COpListTree::CurtainBandRect() const
{
    if (m_nMode != MODE_CURTAIN || m_nCurtainBandY < 0)
        return CRect{0, 0, 0, 0};
    CRect client;
    GetClientRect(&client);
    // Six pixels high around the mouse: y = 40 gives 37 to 43.
    return CRect{client.left, m_nCurtainBandY - 3, client.right, m_nCurtainBandY + 3};
}

BOOL COpListTree::IsCurtainPinned() const
{
    // Locked by its box, or held by a picture of several layers.
    HSECNODE firstLayer = GetChildItem(Root());
    return m_bCurtainLocked || (firstLayer != nullptr && GetNextSiblingItem(firstLayer) != nullptr);
}

// The tests run from the most specific area to the most general: the curtain row with its lock
// box, the frozen rows, the visibility column, the empty space that starts a band, then clicks
// with Shift or Ctrl. What none of them claims goes to the base class. An open label edit is ended
// before the hit test.
void COpListTree::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (GetEditingItem() >= 0)
        EndLabelEdit(TRUE);
    const int curtainRow = GetCurtainRow();
    UINT flags = 0;
    HSECNODE node = TreeHitTest(point, &flags);
    const int row = node != nullptr ? GetRowOfItem(node) : -1;
    if (curtainRow >= 0 && row >= 0) {
        CRect rowRect;
        GetItemRect(curtainRow, &rowRect, 0);
        // A box of 14 by 14 pixels: with the row's left at 0 and its bottom at 100 it covers x 13
        // to 26 and y 83 to 96. It is tested before the curtain drag, which takes the rest of the
        // row.
        if (row == curtainRow && point.x >= rowRect.left + 13 && point.x < rowRect.left + 27 &&
            point.y >= rowRect.bottom - 17 && point.y < rowRect.bottom - 3) {
            m_bCurtainLocked = m_bCurtainLocked ? 0 : 1;
            m_nHandleState = m_bCurtainLocked;
            Invalidate();
            return;
        }
        if (row == curtainRow) {
            BeginCurtainDrag(point);
            return;
        }
        // Rows above the curtain swallow the press, so it can neither select, toggle nor drag
        // anything there.
        if (row < curtainRow)
            return;
    }
    if (node != nullptr) {
        CRect rowRect;
        GetItemRect(row, &rowRect, 0);
        INT_OBJECT *object = ObjectOf(node);
        // The press only arms the toggle. The wanted state is fixed now as the opposite of the
        // object's present one, and the frame hears of it at the release if the mouse is still
        // there.
        if (point.x >= rowRect.right - 40 && MayToggleVisibility(object)) {
            m_nPressRow = row;
            m_bPressNewState = object->isReplayed() ? 0 : 1;
            m_bPressed = 1;
            m_nMode = MODE_VISIBILITY;
            SetCapture();
            return;
        }
    }
    // Off every label and icon a press starts a band selection.
    if (node == nullptr || (flags & (SEC_TVHT_ONITEMLABEL | SEC_TVHT_ONITEMICON | SEC_TVHT_ONITEMBUTTON)) == 0) {
        CRect client;
        GetClientRect(&client);
        if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
            return;
        if (GetEditingItem() < 0 && CWnd::GetFocus() != this)
            SetFocus();
        int anchor = row;
        // With no row under the mouse the anchor is the item count, one past the last row, when
        // the press lies below the rows, and the top visible row otherwise. The height test also
        // catches a press under the rows that the hit flags do not mark as below.
        if (anchor < 0)
            anchor = (flags & SEC_TVHT_BELOW) != 0 || GetItemCount() == 0 ||
                             point.y > GetRowsHeight(GetTopIndex(), GetItemCount(), FALSE)
                         ? GetItemCount()
                         : GetTopIndex();
        BeginBand(point, anchor);
        return;
    }
    // A Shift-click selects from the focused row as a band would, so that
    // the range never mixes kinds or parents.
    if ((nFlags & MK_SHIFT) != 0 && (nFlags & MK_CONTROL) == 0 && GetFocusItem() >= 0 && !IsItemDisabled(node)) {
        if (CWnd::GetFocus() != this)
            SetFocus();
        SelectBand(GetFocusItem(), row);
        return;
    }
    // A multi-selection never mixes kinds or parents.
    if (node != nullptr && (nFlags & (MK_SHIFT | MK_CONTROL)) != 0 && m_pPalette != nullptr) {
        // The palette has to agree before the base class sees the click: a TVN_SELCHANGING built
        // by hand goes to its OnNotify, and a nonzero answer drops the click. The control id must
        // be the tree's own, since OnNotify passes other ids on to CDialog.
        HSECNODE focus = GetCaretItem();
        if (focus != nullptr && focus != node) {
            NMTREEVIEW nm;
            nm.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
            nm.hdr.code = TVN_SELCHANGING;
            nm.itemOld.hItem = reinterpret_cast<HTREEITEM>(focus);
            nm.itemOld.lParam = GetItemData(focus);
            nm.itemNew.hItem = reinterpret_cast<HTREEITEM>(node);
            nm.itemNew.lParam = GetItemData(node);
            if (m_pPalette->SendMessage(WM_NOTIFY, nm.hdr.idFrom, LPARAM(&nm.hdr)) != 0)
                return;
        }
    }
    SECTreeCtrl::OnLButtonDown(nFlags, point);
}

// Each drag mode handles the move and returns, so the base class sees a move only when none of
// these modes is active.
void COpListTree::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_nMode == MODE_ITEM_DRAG) {
        UINT flags = 0;
        HSECNODE node = TreeHitTest(point, &flags);
        if (node == nullptr) {
            // Outside every item the mark goes, and past the top or the
            // bottom the tree scrolls a line.
            ClearDropMark();
            m_pTarget = nullptr;
            ScrollAtEdge(point, 0);
            return;
        }
        // A refused row gives a null target, which takes the mark off and makes a release there
        // send nothing.
        m_pTarget = AcceptsDrop(node) ? node : nullptr;
        if (m_pTarget != nullptr) {
            CRect row;
            GetItemRect(GetRowOfItem(m_pTarget), &row, 0);
            // Above means the upper half: for a row from 36 to 54 the middle is 45, so y = 44 is
            // above and y = 45 is not.
            m_bAbove = point.y < (row.top + row.bottom) / 2 ? 1 : 0;
        }
        ShowDropMark(m_pTarget, m_bAbove);
        return;
    }
    if (m_nMode == MODE_BAND) {
        // At 2 pixels from the top or bottom edge the tree scrolls a line
        // and the band's anchor moves with its row.
        const int scrolled = ScrollAtEdge(point, 2);
        if (scrolled != 0) {
            CRect rowRect;
            const int height = GetItemRect(GetTopIndex(), &rowRect, 0) ? rowRect.Height() : 0;
            // The anchor is kept in client pixels, so it moves against the scroll: one line down
            // with rows 18 pixels high takes 18 off its y, which may put it outside the client
            // area.
            m_bandStart.y -= scrolled * height;
        }
        m_bandEnd = point;
        Invalidate();
        return;
    }
    if (m_nMode == MODE_VISIBILITY) {
        CRect rowRect;
        GetItemRect(m_nPressRow, &rowRect, 0);
        // The column is 50 pixels wide here against 40 at the press, so a small slip to the left
        // does not cancel the toggle.
        const int pressed = RowAt(point) == m_nPressRow && point.x >= rowRect.right - 50 ? 1 : 0;
        if (pressed != m_bPressed) {
            m_bPressed = pressed;
            Invalidate();
        }
        return;
    }
    if (m_nMode == MODE_CURTAIN) {
        // A pinned curtain stays in this mode until the release, but shows no band and does not
        // scroll.
        if (IsCurtainPinned())
            return;
        // Over the rows the band follows the mouse; off them it goes and
        // the tree scrolls a line.
        CRect client;
        GetClientRect(&client);
        const bool over = point.x >= client.left && point.x < client.right && point.y >= client.top &&
                          point.y < client.bottom;
        const int bandY = over ? point.y : -1;
        if (bandY < 0)
            ScrollAtEdge(point, 0);
        if (bandY != m_nCurtainBandY) {
            m_nCurtainBandY = bandY;
            Invalidate();
        }
        return;
    }
    SECTreeCtrl::OnMouseMove(nFlags, point);
}

// The mode is copied and then cleared, and the capture released, before anything is sent, so that
// handlers called from here find the tree idle.
void COpListTree::OnLButtonUp(UINT nFlags, CPoint point)
{
    const int mode = m_nMode;
    if (mode == MODE_ITEM_DRAG) {
        m_nMode = MODE_NONE;
        if (GetCapture() == this)
            ReleaseCapture();
        ClearDropMark();
        // An operation leaving a lens it was alone in leaves an empty lens.
        HSECNODE lens = IsLensOperation(m_pDragged) ? GetParentItem(m_pDragged) : nullptr;
        // The lens changes its picture only if the dragged node is its sole child and the target
        // lies elsewhere; dropped in the same lens, the operation leaves it full. This is done
        // before the message, while the nodes are still in their old places.
        if (lens != nullptr && m_pTarget != nullptr && lens->firstChild == m_pDragged &&
            m_pDragged->next == nullptr && m_pTarget != lens && GetParentItem(m_pTarget) != lens)
            SetItemImage(lens, COpListPalette::IMG_EMPTY_LENS, COpListPalette::IMG_EMPTY_LENS_SEL);
        // Nodes are turned into objects here because the next line clears them. The struct lives
        // on the stack, which works because SendMessage returns only after the handler has; a
        // posted message would carry a dangling pointer.
        DROP drop{ObjectOf(m_pDragged), ObjectOf(m_pTarget), m_bAbove};
        m_pDragged = m_pTarget = nullptr;
        CWnd *palette = GetParent();
        CWnd *frame = palette != nullptr ? palette->GetParent() : nullptr;
        if (drop.dragged != nullptr && drop.target != nullptr && frame != nullptr)
            frame->SendMessage(WM_OPLIST_DROP, WPARAM(&drop), LPARAM(drop.above));
        Invalidate();
        return;
    }
    if (mode == MODE_BAND) {
        m_bandEnd = point;
        // Taken before the mode is cleared, as BandRect returns an empty rectangle in any other
        // mode.
        const CRect band = BandRect();
        m_nMode = MODE_NONE;
        if (GetCapture() == this)
            ReleaseCapture();
        // BandRect counts the end pixel, so a width above 3 means at least 3 pixels of travel, and
        // the same holds for the height. Less than that counts as a click and leaves the list
        // deselected.
        if (band.Width() > 3 && band.Height() > 3) {
            UINT flags = 0;
            HSECNODE node = TreeHitTest(point, &flags);
            // Off the rows the release stands for the top visible row when above them and for the
            // item count otherwise, which SelectBand clamps.
            int row = node != nullptr ? GetRowOfItem(node) : -1;
            if (row < 0)
                row = (flags & SEC_TVHT_ABOVE) != 0 ? GetTopIndex() : GetItemCount();
            SelectBand(m_nAnchorRow, row);
        }
        m_nAnchorRow = -1;
        Invalidate();
        return;
    }
    if (mode == MODE_VISIBILITY || mode == MODE_CURTAIN) {
        m_nMode = MODE_NONE;
        if (GetCapture() == this)
            ReleaseCapture();
    }
    if (mode == MODE_VISIBILITY) {
        // Looked up again at the release, so an object deleted since the press comes out as null
        // and no message goes.
        INT_OBJECT *object = ObjectOf(GetItemFromRow(m_nPressRow));
        CWnd *palette = GetParent();
        CWnd *frame = palette != nullptr ? palette->GetParent() : nullptr;
        if (m_bPressed && object != nullptr && frame != nullptr)
            frame->SendMessage(WM_OPLIST_VISIBILITY, WPARAM(object), LPARAM(m_bPressNewState));
        m_bPressed = 0;
        Invalidate();
        return;
    }
    if (mode == MODE_CURTAIN) {
        m_nCurtainBandY = -1;
        Invalidate();
        UINT flags = 0;
        HSECNODE node = TreeHitTest(point, &flags);
        int row = node != nullptr ? GetRowOfItem(node) : -1;
        // Above the rows gives 0 and elsewhere off them gives the item count; DropCurtainAt takes
        // neither as a target row, so both lift the curtain.
        if (row < 0)
            row = point.y < 0 ? 0 : GetItemCount();
        DropCurtainAt(row);
        return;
    }
    SECTreeCtrl::OnLButtonUp(nFlags, point);
}

// Hangs the curtain at the given row, or lifts it for row 0 or a row past the end. A pinned
// curtain, an unchanged target row or a refused question returns FALSE with nothing altered.
// Otherwise the node is set first; the sound, the frame's message and the repaint follow from it.
BOOL COpListTree::DropCurtainAt(int row)
{
    if (IsCurtainPinned())
        return FALSE;
    const int oldRow = GetCurtainRow();
    HSECNODE target = nullptr;
    if (row >= 1 && row < GetItemCount()) {
        target = GetItemFromRow(row);
        INT_OBJECT *object = ObjectOf(target);
        // A lens takes the curtain below its last operation; so does an
        // operation inside a lens.
        if (object != nullptr && object->isLens() && target->LastChild() != nullptr && IsExpanded(target))
            target = target->LastChild();
        else if (object != nullptr && kindOf(object) == 2 && target->parent != nullptr &&
                 ObjectOf(target->parent) != nullptr && ObjectOf(target->parent)->isLens())
            target = target->parent->LastChild();
        // Read after the target has moved to the lens's last operation, so drops on different rows
        // of one open lens count as the same place.
        const int newRow = GetRowOfItem(target);
        if (newRow == oldRow)
            return FALSE;
        // The question is asked only if some row stays below the curtain; on the last row the move
        // goes ahead at once. 3045 goes with a move down the list and 3046 with a move up. Without
        // a session nothing is asked.
        if (newRow != GetItemCount() - 1) {
            const UINT message = newRow >= oldRow ? 3045 : 3046;
            SESSION *session = SESSION::current();
            if (session != nullptr && !session->askMessage(int32_t(message)))
                return FALSE;
        }
    }
    m_pCurtainNode = target;
    // Asked again because the curtain's row follows from the node just set. A value below 1 plays
    // ROLLUP and sends 0 to the frame, a higher one plays ROLLDOWN and sends 1.
    const int newRow = GetCurtainRow();
    PlaySound(newRow < 1 ? "ROLLUP" : "ROLLDOWN", nullptr, SND_RESOURCE | SND_ASYNC);
    if (newRow != oldRow) {
        CWnd *palette = GetParent();
        CWnd *frame = palette != nullptr ? palette->GetParent() : nullptr;
        if (frame != nullptr)
            frame->SendMessage(WM_OPLIST_CURTAIN, WPARAM(ObjectOf(target)), newRow > 0 ? 1 : 0);
        if (m_pPalette != nullptr)
            m_pPalette->RepaintCurtainBar();
    }
    Invalidate();
    return TRUE;
}

// Double clicks on the frozen rows and in the right-hand 40 pixels are swallowed. One on a
// selected operation sends WM_OPLIST_EDIT to the frame; the others go to the base class.
void COpListTree::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    UINT flags = 0;
    HSECNODE node = TreeHitTest(point, &flags);
    const int row = node != nullptr ? GetRowOfItem(node) : -1;
    const int curtainRow = GetCurtainRow();
    if (row >= 0 && curtainRow >= 0 && row <= curtainRow)
        return;
    if (node != nullptr) {
        CRect rowRect;
        GetItemRect(row, &rowRect, 0);
        if (point.x >= rowRect.right - 40)
            return;
        INT_OBJECT *object = ObjectOf(node);
        if (object != nullptr && kindOf(object) == 2 && IsSelected(row)) {
            CWnd *palette = GetParent();
            CWnd *frame = palette != nullptr ? palette->GetParent() : nullptr;
            if (frame != nullptr)
                frame->SendMessage(WM_OPLIST_EDIT, WPARAM(object), 0);
            return;
        }
    }
    SECTreeCtrl::OnLButtonDblClk(nFlags, point);
}

// ---- COpListCurtainBar

BEGIN_MESSAGE_MAP(COpListCurtainBar, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

WND_PEER *COpListCurtainBar::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// Takes over the place and style of a dialog item and creates the bar under the same id, so that
// GetDlgItem with that id finds the bar. The border style is taken off because OnPaintDC draws a
// frame of its own.
BOOL COpListCurtainBar::SubclassItem(UINT nID, COpListPalette *pPalette)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pPalette, nID, &place, &style))
        return FALSE;
    m_pPalette = pPalette;
    return CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pPalette, nID);
}

void COpListCurtainBar::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, control_drawing::BUTTON_FACE);
    COpListTree *tree = m_pPalette != nullptr ? &m_pPalette->Tree() : nullptr;
    // The bar shows its picture only while the curtain is lifted; once a node holds the curtain
    // the bar is left as plain button face.
    if (tree == nullptr || tree->m_pCurtainNode != nullptr)
        return;
    if (tree->m_curtainImages.IsCreated())
        tree->m_curtainImages.Draw(pDC, m_pPalette->CurtainImage(), {client.left, client.top}, ILD_NORMAL);
    // Framed in black.
    constexpr COLORREF black = RGB(0, 0, 0);
    pDC->FillSolidRect(CRect{client.left, client.top, client.right, client.top + 1}, black);
    pDC->FillSolidRect(CRect{client.left, client.bottom - 1, client.right, client.bottom}, black);
    pDC->FillSolidRect(CRect{client.left, client.top, client.left + 1, client.bottom}, black);
    pDC->FillSolidRect(CRect{client.right - 1, client.top, client.right, client.bottom}, black);
}

// Non-null only during a curtain drag, the one time the bar passes moves and releases on. ToTree
// relies on this test having been made, for it uses m_pPalette without one.
COpListTree *COpListCurtainBar::DraggingTree() const
{
    COpListTree *tree = m_pPalette != nullptr ? &m_pPalette->Tree() : nullptr;
    return tree != nullptr && tree->IsWindow() && tree->GetMode() == COpListTree::MODE_CURTAIN ? tree : nullptr;
}

CPoint COpListCurtainBar::ToTree(CPoint point) const
{
    // Goes through screen coordinates, since the bar and the tree are separate windows with
    // different origins.
    ClientToScreen(&point);
    m_pPalette->Tree().ScreenToClient(&point);
    return point;
}

// The command reaches OnCurtainBar, which puts the tree into the curtain drag; moves that still
// arrive at the bar are passed on by the two handlers below.
void COpListCurtainBar::OnLButtonDown(UINT, CPoint)
{
    // The palette hears the press as the bar's command.
    if (m_pPalette != nullptr)
        m_pPalette->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(GetDlgCtrlID()), BN_CLICKED), LPARAM(this));
}

void COpListCurtainBar::OnMouseMove(UINT nFlags, CPoint point)
{
    if (COpListTree *tree = DraggingTree(); tree != nullptr)
        tree->SendMessage(WM_MOUSEMOVE, nFlags, pointParam(ToTree(point)));
}

void COpListCurtainBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (COpListTree *tree = DraggingTree(); tree != nullptr)
        tree->SendMessage(WM_LBUTTONUP, nFlags, pointParam(ToTree(point)));
}

// ---- COpListOutlineView

BOOL COpListOutlineView::SubclassItem(UINT nID, CWnd *pParent)
{
    // As with the curtain bar, the dialog item's place and id pass to this window.
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    return CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID);
}

void COpListOutlineView::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, control_drawing::BUTTON_FACE);
    // A sunken edge.
    pDC->MoveTo(client.left, client.bottom - 1);
    pDC->LineTo(client.left, client.top);
    pDC->LineTo(client.right, client.top);
    // Without an open view there is nothing to outline, and the empty frame stays.
    PANEL_SHELL *shell = currentPanelShell();
    if (shell == nullptr || shell->ActiveView() == nullptr)
        return;
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    if (selection == nullptr || selection->viewMode() == SELECTION_NONE) {
        // Errors raised by these queries are dropped, so that painting leaves none pending.
        clearError();
        return;
    }
    // Fitted into the client area less 3 pixels right and below, one
    // shape a call.
    const BBOX target(client.left + 1, client.top + 1, client.right - 3, client.bottom - 3);
    // One buffer of 1024 points serves the whole loop. loadRubberBand is called until it sets
    // complete; the cap of 4096 calls ends the loop if it never does.
    std::unique_ptr<POINT_ARRAY> points(new POINT_ARRAY(1024, POINT_ARRAY::newArgs()));
    Boolean complete = FALSE;
    for (int pieces = 0; !complete && pieces < 4096; ++pieces) {
        Boolean closed = FALSE;
        uint32_t loops = 0;
        uint32_t *perLoop = nullptr;
        LONG_POINT offset(0, 0);
        selection->loadRubberBand(points.get(), &closed, &complete, loops, &perLoop, &target, &offset);
        if (errorPending())
            break;
        const int32_t count = points->viewUsedCount();
        // The offset is added at the moment of drawing; the points in the buffer stay as they were
        // loaded.
        auto at = [&](int32_t i) {
            const LONG_POINT p = points->viewPoint(i);
            return CPoint{int(p.x + offset.x), int(p.y + offset.y)};
        };
        if (closed && loops > 0 && perLoop != nullptr) {
            // Closed loops as polylines.
            int32_t first = 0;
            for (uint32_t loop = 0; loop < loops && first < count; ++loop) {
                // The loop lengths cut the point list into runs: lengths 4 and 3 give points 0 to
                // 3 and 4 to 6. The minimum with count keeps a length from reading past the points
                // received.
                const int32_t end = std::min(count, first + int32_t(perLoop[loop]));
                if (end > first) {
                    const CPoint start = at(first);
                    pDC->MoveTo(start.x, start.y);
                    for (int32_t i = first + 1; i < end; ++i)
                        pDC->LineTo(at(i).x, at(i).y);
                    pDC->LineTo(start.x, start.y);
                }
                first = end;
            }
            continue;
        }
        // An open path: short steps are drawn as they come, a longer
        // horizontal step as a one-pixel line.
        for (int32_t i = 0; i + 1 < count; ++i) {
            const CPoint a = at(i), b = at(i + 1);
            if (std::abs(b.x - a.x) < 3 && b.y != a.y) {
                pDC->MoveTo(a.x, a.y);
                pDC->LineTo(b.x, b.y);
            } else {
                pDC->MoveTo(a.x, a.y);
                // LineTo leaves out its end pixel, so the end is pushed one further in the
                // direction of travel: from x 10 to 20 it aims at 21 and draws 10 to 20. The line
                // stays on a's y; the next step starts from b with b's own y.
                pDC->LineTo(b.x + (b.x >= a.x ? 1 : -1), a.y);
            }
        }
    }
    clearError();
}

// ---- COpListPalette

IMPLEMENT_DYNAMIC(COpListPalette, CDialog)

BEGIN_MESSAGE_MAP(COpListPalette, CDialog)
    ON_COMMAND_RANGE(COpListPalette::IDC_INVERT, COpListPalette::IDC_FLATTEN, OnButton)
    ON_COMMAND_RANGE(COpListPalette::IDC_CONTEXT1, COpListPalette::IDC_CONTEXT3, OnContext)
    ON_BN_CLICKED(COpListPalette::IDC_ROLL, OnRoll)
    ON_BN_CLICKED(COpListPalette::IDC_CURTAIN_BAR, OnCurtainBar)
    ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnToolTipText)
    ON_WM_MOUSEMOVE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

void COpListPalette::ShowStatusText(UINT nID)
{
    PANEL_SHELL *shell = currentPanelShell();
    if (shell == nullptr)
        return;
    const char *text = loadString(int32_t(nID));
    // The frame's idle prompt when the table has none of its own.
    shell->SetStatusText(text != nullptr && *text != '\0' ? text : nID == IDS_READY ? "Ready" : "");
}

void COpListPalette::OnMouseMove(UINT, CPoint)
{
    // Over the palette between its buttons the status bar is idle again.
    ShowStatusText(IDS_READY);
}

// The tree gets its palette now, before either window exists, because it calls the palette
// directly and not just through GetParent.
COpListPalette::COpListPalette() : CDialog(IDD, nullptr) { m_tree.SetPalette(this); }

// EmptyTree comes first because picture objects hold pointers to their nodes, which would dangle
// once the tree is gone. It is called directly and not through Reset, so onTreeEmptied does not
// run during destruction.
COpListPalette::~COpListPalette()
{
    EmptyTree();
    if (IsWindow())
        DestroyWindow();
}

// May be called again: an existing window is kept and just its controls are set anew. A new window
// starts hidden.
BOOL COpListPalette::Create(CWnd *pParent)
{
    if (!IsWindow()) {
        if (!CDialog::Create(IDD, pParent))
            return FALSE;
        ShowWindow(SW_HIDE);
    }
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    EnableControls(picture != nullptr);
    return TRUE;
}

// The curtain pictures have a loop of their own instead of fillImages, as a missing bitmap there
// gets a drape and not a square. Index i must match the image numbers in the colour schemes.
void COpListPalette::BuildImages()
{
    fillImages(m_images, treeBitmaps, IMAGE_COUNT, 18, 18, RGB(255, 255, 255));
    m_tree.SetImageList(&m_images);
    m_tree.m_curtainImages.DeleteImageList();
    m_tree.m_curtainImages.Create(CURTAIN_WIDTH, CURTAIN_HEIGHT, ILC_COLOR24 | ILC_MASK, 4, 10);
    for (int i = 0; i < 4; ++i) {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(curtainBitmaps[i]))
            m_tree.m_curtainImages.Add(&bitmap, RGB(0, 0, 0));
        else
            addCurtainPicture(m_tree.m_curtainImages, i, CURTAIN_WIDTH, CURTAIN_HEIGHT);
    }
    const UINT handles[2] = {6434, 6161};
    fillImages(m_tree.m_handleImages, handles, 2, 14, 14, RGB(0, 0, 0));
}

// The order matters: LoadPlacement sets m_expand and the position that later steps read, and the
// controls must exist before the colour scheme and the folding touch them. The track limits come
// last, because they are taken from the final size.
BOOL COpListPalette::OnInitDialog()
{
    EnableToolTips(TRUE);
    CDialog::OnInitDialog();
    // Moves between the controls put the status bar back to its prompt.
    AfxSetMouseTracking(this, TRUE);
    LoadPlacement();
    // The context rows start hidden and without labels; UpdateControls shows them for the object
    // picked.
    for (UINT id : {UINT(IDC_CONTEXT1), UINT(IDC_CONTEXT2), UINT(IDC_CONTEXT3), UINT(IDC_ROW1), UINT(IDC_ROW2),
                    UINT(IDC_ROW3), UINT(IDC_LABEL1), UINT(IDC_LABEL2), UINT(IDC_LABEL3)})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr) {
            if (id == IDC_LABEL1 || id == IDC_LABEL2 || id == IDC_LABEL3)
                item->SetWindowText("");
            item->ShowWindow(SW_HIDE);
        }
    // Measured while both rows are still at their template places, for UpdateControls moves them
    // later.
    if (CWnd *row1 = GetDlgItem(int(IDC_ROW1)), *row2 = GetDlgItem(int(IDC_ROW2)); row1 != nullptr && row2 != nullptr)
        m_rowSpacing = AfxGetPlacement(row2).top - AfxGetPlacement(row1).top;
    m_invertButton.SubclassItem(IDC_INVERT, this);
    m_invertButton.SetBitmaps(6044, 6066, m_maskOut);
    m_outline.SubclassItem(IDC_OUTLINE, this);
    m_curtainBar.SubclassItem(IDC_CURTAIN_BAR, this);
    // Show/Hide drops its menu; the commands go to the main frame.
    if (m_showHideButton.SubclassDlgItem(IDC_SHOW_HIDE, this)) {
        m_showHideButton.SetMenu(6345);
        m_showHideButton.SetTarget(GetParent());
    }
    m_rollToggle.SubclassItem(IDC_ROLL, this);
    m_rollToggle.SetBitmaps(6037, 6045, m_expand != 0 ? 1 : 0);
    m_tree.CreateFromDlgItem(IDC_TREE, this);
    // The user renames an object by clicking its selected label again.
    m_tree.ModifyTreeStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS, FALSE);
    BuildImages();
    int ruler = 6150;
    if (CWinApp *app = AfxGetApp(); app != nullptr)
        ruler = int(app->GetProfileInt("Apps", "RulerID", 6150));
    ApplyColorScheme(ruler);
    CRect client;
    GetClientRect(&client);
    m_clientHeight = client.Height();
    // Folding first gives the window its folded height, which the next lines then keep; the saved
    // height is used for an unfolded palette only.
    if (m_expand == 1)
        ApplyRoll(TRUE);
    const CRect placed = AfxGetPlacement(this);
    const int height = m_expand == 1 ? placed.Height() : m_height;
    MoveWindow(CRect{m_left, m_top, m_left + placed.Width(), m_top + height});
    ApplyTrackSizes();
    return TRUE;
}

void COpListPalette::ApplyTrackSizes()
{
    // The width never changes; folded, neither does the height.
    const CRect placed = AfxGetPlacement(this);
    if (IsFolded()) {
        SetMinTrackSize(placed.Width(), placed.Height());
        SetMaxTrackSize(placed.Width(), placed.Height());
    } else {
        // The lower limit is never above the present height, so a window already lower than
        // UNFOLDED_MIN_HEIGHT is not forced to grow.
        SetMinTrackSize(placed.Width(), std::min(placed.Height(), UNFOLDED_MIN_HEIGHT));
        SetMaxTrackSize(placed.Width(), UNLIMITED_SIZE);
    }
}

void COpListPalette::OnSize(UINT, int, int cy)
{
    // Folded, the rows below the tree are out of sight and keep their
    // places; unfolded, the tree takes the height change and the rows
    // below it move with its bottom.
    CWnd *outline = GetDlgItem(int(IDC_OUTLINE));
    if (IsFolded() || outline == nullptr || cy <= 0)
        return;
    // The outline preview keeps its distance from the bottom edge, the one
    // unfolding restores.
    const int change = cy - (AfxGetPlacement(outline).bottom + UNFOLDED_MARGIN);
    if (change == 0)
        return;
    m_clientHeight = cy;
    // The tree takes the change in its height, while the items below are shifted at full size, so
    // the gap between them and the tree holds.
    if (m_tree.IsWindow()) {
        const CRect tree = AfxGetPlacement(&m_tree);
        m_tree.MoveWindow(CRect{tree.left, tree.top, tree.right, tree.bottom + change});
    }
    for (UINT id : {UINT(IDC_LABEL1), UINT(IDC_LABEL2), UINT(IDC_LABEL3), UINT(IDC_ROW1), UINT(IDC_ROW2),
                    UINT(IDC_ROW3), UINT(IDC_CONTEXT1), UINT(IDC_CONTEXT2), UINT(IDC_CONTEXT3), UINT(IDC_OUTLINE),
                    UINT(IDC_BOTTOM_EDGE)})
        if (CWnd *item = GetDlgItem(int(id)); item != nullptr) {
            const CRect place = AfxGetPlacement(item);
            item->MoveWindow(CRect{place.left, place.top + change, place.right, place.bottom + change});
        }
    Invalidate();
}

void COpListPalette::OnCancel()
{
    // The main frame's command hides the palette; Escape does not end it.
}

// ---- Placement

void COpListPalette::LoadPlacement()
{
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *frame = shell != nullptr ? shell->MainFrame() : GetParent();
    const CSize screen = AfxGetMaximizedSize();
    const CRect main = frame != nullptr ? AfxGetPlacement(frame) : CRect{0, 0, screen.cx, screen.cy};
    CRect client{0, 0, 0, 0};
    if (IsWindow())
        GetClientRect(&client);
    const CRect placed = IsWindow() ? AfxGetPlacement(this) : CRect{0, 0, 0, 0};
    // With a frame whose right edge is 1024 and a client width of 200 the default x is 1024 - 200
    // - 17 = 807. Before the window exists its width counts as 0.
    const int defaultX = main.right - client.Width() - 17;
    const int defaultY = main.top + 74;
    const int defaultHeight = placed.Height() > 0 ? placed.Height() : client.Height();
    CWinApp *app = AfxGetApp();
    auto read = [app](const char *name, int fallback) {
        return app != nullptr ? int(app->GetProfileInt(SECTION, name, fallback)) : fallback;
    };
    // Despite its name the value is 1 for a folded palette, as SavePlacement writes IsFolded()
    // into it.
    m_expand = read("Expand", 0) != 0 ? 1 : 0;
    m_left = read("PositionX", defaultX);
    m_top = read("PositionY", defaultY);
    m_height = read("Height", defaultHeight);
    // A place off the screen on either side, or a height the screen
    // cannot hold, would leave the palette out of reach.
    if (m_left > screen.cx || m_left < 0)
        m_left = defaultX;
    if (m_top > screen.cy || m_top < 0)
        m_top = defaultY;
    if (m_height > screen.cy || m_height <= 0)
        m_height = defaultHeight;
}

// Writes nothing once the window is gone, so it has to run before the window is destroyed. For a
// folded palette the height saved is the folded one, which OnInitDialog does not use while Expand
// is 1.
void COpListPalette::SavePlacement()
{
    if (!IsWindow())
        return;
    CWinApp *app = AfxGetApp();
    if (app == nullptr)
        return;
    const CRect placed = AfxGetPlacement(this);
    app->WriteProfileInt(SECTION, "Expand", IsFolded() ? 1 : 0);
    app->WriteProfileInt(SECTION, "PositionX", placed.left);
    app->WriteProfileInt(SECTION, "PositionY", placed.top);
    app->WriteProfileInt(SECTION, "Height", placed.Height());
}

// ---- Folding

int COpListPalette::ApplyRoll(BOOL bFolded)
{
    // The limits are lifted first, since those set for the present state would stop the window
    // from taking its new height; the callers here set them again with ApplyTrackSizes.
    SetMinTrackSize(0, 0);
    SetMaxTrackSize(UNLIMITED_SIZE, UNLIMITED_SIZE);
    const CRect placed = AfxGetPlacement(this);
    CRect client;
    GetClientRect(&client);
    const int frame = placed.Height() - client.Height();
    const UINT edgeItem = bFolded ? IDC_INVERT : IDC_OUTLINE;
    CWnd *item = GetDlgItem(int(edgeItem));
    if (item == nullptr)
        return placed.Height();
    // The client area is to end a margin below one item: the invert button when folded, the
    // outline when not. The frame's share, window height less client height, is added on top.
    const int wanted = AfxGetPlacement(item).bottom + (bFolded ? FOLDED_MARGIN : UNFOLDED_MARGIN);
    int height = frame + wanted;
    MoveWindow(CRect{placed.left, placed.top, placed.right, placed.top + height});
    // The frame's own edges are the window system's: correct by what the
    // client area came out as.
    GetClientRect(&client);
    if (client.Height() != wanted) {
        // If 200 client pixels were wanted and 196 came out, the window grows by the missing 4.
        height += wanted - client.Height();
        MoveWindow(CRect{placed.left, placed.top, placed.right, placed.top + height});
    }
    return height;
}

// SND_SYNC plays the sound to its end before the window moves. The toggle's state is read as the
// state to go to. Folding also empties the list through Reset, so it has to be filled again after
// unfolding.
void COpListPalette::OnRoll()
{
    PlaySound("WHOOSH", nullptr, SND_RESOURCE | SND_SYNC);
    const BOOL folded = m_rollToggle.GetState() != 0;
    ApplyRoll(folded);
    ApplyTrackSizes();
    if (folded)
        Reset();
}

// ---- The tree's items

HSECNODE COpListPalette::ItemOf(INT_OBJECT *object) const
{
    // Null stands alike for no object, an object that is not listed and a stale entry, so callers
    // need a single test. The lookup goes by pointer value and does not touch the object, which
    // makes it usable for one that may be deleted.
    if (object == nullptr)
        return nullptr;
    auto found = m_items.find(object);
    if (found == m_items.end())
        return nullptr;
    HSECNODE node = found->second;
    // Trusted only while the tree holds that node for that object.
    if (!m_tree.IsLiveNode(node) || m_tree.GetItemData(node) != LPARAM(object))
        return nullptr;
    return node;
}

// Makes three links: node to object, object to node in m_items, and the object's own list item.
// Unbind and EmptyTree have to undo them together.
void COpListPalette::Bind(INT_OBJECT *object, HSECNODE node)
{
    m_tree.SetItemData(node, LPARAM(object));
    m_items[object] = node;
    object->setListItem(node);
}

// Works through the children first, so a whole lens is released in one call. It must run while the
// nodes still exist, because it reads the children and the item data from them.
void COpListPalette::Unbind(HSECNODE node)
{
    for (HSECNODE child = m_tree.GetChildItem(node); child != nullptr; child = m_tree.GetNextSiblingItem(child))
        Unbind(child);
    auto *object = reinterpret_cast<INT_OBJECT *>(m_tree.GetItemData(node));
    // The entry and the list item are cleared only when they point to this very node; the object
    // may have been bound to another node since, and that link must stay.
    auto found = m_items.find(object);
    if (found != m_items.end() && found->second == node)
        m_items.erase(found);
    if (object != nullptr && INT_OBJECT::isLive(object) && object->viewListItem() == node)
        object->setListItem(nullptr);
}

void COpListPalette::EmptyTree()
{
    // The objects are released while m_items can still name them, and the tree's own node pointers
    // are cleared before DeleteAllItems removes the nodes they point to. The flag set at the end
    // makes the next SyncItemStates take its short path.
    for (auto &[object, node] : m_items)
        if (INT_OBJECT::isLive(object) && object->viewListItem() == node)
            object->setListItem(nullptr);
    m_items.clear();
    m_tree.m_pCurtainNode = nullptr;
    m_tree.m_pStripNode = nullptr;
    if (m_tree.IsWindow()) {
        m_tree.DeselectAllExcept(-1);
        m_tree.DeleteAllItems();
    }
    m_bNeedsRebuild = 1;
}

// The callback runs last, so it finds the tree already empty and the rebuild flag raised.
void COpListPalette::Reset()
{
    EmptyTree();
    if (onTreeEmptied)
        onTreeEmptied();
}

BOOL COpListPalette::HasItems() const { return m_tree.IsWindow() && m_tree.GetChildItem(SECTreeCtrl::Root()) != nullptr; }

// Chooses in a fixed order: layer, lens, hidden operation, operation in a lens, other operation.
// Without bCurrent a layer, a lens or a layer operation has one picture for both states; hidden
// lenses, hidden operations and lens operations do not depend on it.
void COpListPalette::ImagesFor(INT_OBJECT *object, HSECNODE node, BOOL bCurrent, int *image, int *selected) const
{
    INT_OBJECT *owner = object->viewRef1();
    if (object->isOpLayer()) {
        *image = bCurrent ? IMG_LAYER : IMG_OTHER_LAYER;
        *selected = bCurrent ? IMG_LAYER_SEL : IMG_OTHER_LAYER;
    } else if (object->isLens()) {
        // Full or empty is read from the node's children, so the lens's picture has to be chosen
        // again after a child comes or goes; RefreshLensImages does that. A null node counts as
        // empty.
        const bool full = node != nullptr && m_tree.GetChildItem(node) != nullptr;
        if (isHidden(object)) {
            *image = *selected = IMG_HIDDEN_LENS;
        } else if (full) {
            *image = bCurrent ? IMG_LENS : IMG_OTHER_LENS;
            *selected = bCurrent ? IMG_LENS_SEL : IMG_OTHER_LENS;
        } else {
            *image = bCurrent ? IMG_EMPTY_LENS : IMG_OTHER_EMPTY_LENS;
            *selected = bCurrent ? IMG_EMPTY_LENS_SEL : IMG_OTHER_EMPTY_LENS;
        }
    } else if (isHidden(object)) {
        *image = *selected = IMG_HIDDEN_OP;
    } else if (owner != nullptr && INT_OBJECT::isLive(owner) && owner->isLens()) {
        *image = IMG_LENS_OP;
        *selected = IMG_LENS_OP_SEL;
    } else {
        *image = bCurrent ? IMG_LAYER_OP : IMG_OTHER_LAYER_OP;
        *selected = bCurrent ? IMG_LAYER_OP_SEL : IMG_OTHER_LAYER_OP;
    }
}

// May be given the parent of an item just added or removed, whatever it is: nothing happens unless
// it is a live lens. The greyed state is read back from the tree.
void COpListPalette::RefreshLensImages(HSECNODE lensNode)
{
    INT_OBJECT *lens = m_tree.IsLiveNode(lensNode) ? reinterpret_cast<INT_OBJECT *>(m_tree.GetItemData(lensNode))
                                                   : nullptr;
    if (lens == nullptr || !INT_OBJECT::isLive(lens) || !lens->isLens())
        return;
    const BOOL current = !m_tree.IsItemDisabled(lensNode);
    int image = 0, selected = 0;
    ImagesFor(lens, lensNode, current, &image, &selected);
    m_tree.SetItemImage(lensNode, image, selected);
}

BOOL COpListPalette::AddItem(INT_OBJECT *object, INT_OBJECT *parent, const char *text, BOOL bMakeVisible)
{
    if (!m_tree.IsWindow() || object == nullptr || !object->isValid())
        return FALSE;
    // A parent that is not listed is replaced by the first top-level item, so the object still
    // gets a row. Layers go to the top level whatever parent is given.
    HSECNODE parentNode = ItemOf(parent);
    if (!object->isOpLayer() && parentNode == nullptr)
        parentNode = m_tree.GetChildItem(SECTreeCtrl::Root());
    const std::string label = cutLabel(text);
    HSECNODE node = m_tree.InsertItem(label.c_str(), parentNode != nullptr && !object->isOpLayer()
                                                         ? parentNode
                                                         : SECTreeCtrl::Root(),
                                      SECTreeCtrl::Last());
    if (node == nullptr)
        return FALSE;
    Bind(object, node);
    int image = 0, selected = 0;
    ImagesFor(object, node, TRUE, &image, &selected);
    m_tree.SetItemImage(node, image, selected);
    // The selection mark of a lens carries over to the tree as the focused row.
    if (object->isLens() && object->viewSelectionMark() == 1) {
        const int row = m_tree.GetRowOfItem(node);
        if (row >= 0)
            m_tree.SetFocusItem(row, TRUE);
    }
    // A lens that was empty has its first child now and needs the other picture.
    if (parentNode != nullptr)
        RefreshLensImages(parentNode);
    if (bMakeVisible)
        m_tree.MakeItemVisible(node);
    return TRUE;
}

// Position 2 makes the object the target's last child, 1 puts it before the target and other
// values after it, as a sibling. The target must be listed, for unlike AddItem there is no
// fallback. With bInsideLens a layer as target is refused before anything is inserted.
BOOL COpListPalette::InsertItem(INT_OBJECT *object, INT_OBJECT *target, const char *text, int position,
                                BOOL bInsideLens, BOOL bOpen)
{
    if (!m_tree.IsWindow() || object == nullptr || !object->isValid())
        return FALSE;
    HSECNODE targetNode = ItemOf(target);
    if (targetNode == nullptr)
        return FALSE;
    if (bInsideLens && target->isOpLayer())
        return FALSE;
    const std::string label = cutLabel(text);
    HSECNODE node = nullptr;
    HSECNODE parentNode = nullptr;
    if (position == 2) {
        parentNode = targetNode;
        node = m_tree.InsertItem(label.c_str(), targetNode, SECTreeCtrl::Last());
    } else {
        parentNode = m_tree.GetParentItem(targetNode);
        HSECNODE after = targetNode;
        if (position == 1) {
            // The tree inserts after a given item, so before B means after its predecessor A; when
            // B is the first of its row of siblings, First() stands in.
            HSECNODE previous = m_tree.GetPrevSiblingItem(targetNode);
            after = previous != nullptr ? previous : SECTreeCtrl::First();
        }
        node = m_tree.InsertItem(label.c_str(), parentNode != nullptr ? parentNode : SECTreeCtrl::Root(), after);
    }
    if (node == nullptr)
        return FALSE;
    Bind(object, node);
    int image = 0, selected = 0;
    ImagesFor(object, node, TRUE, &image, &selected);
    m_tree.SetItemImage(node, image, selected);
    if (parentNode != nullptr)
        RefreshLensImages(parentNode);
    if (bOpen)
        m_tree.Expand(node, TVE_EXPAND);
    m_tree.Invalidate();
    return TRUE;
}

// Parent, curtain and current layer are settled while the node still exists; after DeleteItem
// neither it nor its children may be touched. The parent is refreshed afterwards, as a lens may be
// empty now.
BOOL COpListPalette::RemoveItem(INT_OBJECT *object)
{
    HSECNODE node = ItemOf(object);
    if (node == nullptr)
        return FALSE;
    HSECNODE parentNode = m_tree.GetParentItem(node);
    // The curtain never keeps a node that goes: it takes the row above the
    // removed item (none at the top).
    HSECNODE curtain = m_tree.m_pCurtainNode;
    // A curtain on an item inside the removed one counts too, because that item is deleted with
    // it.
    if (curtain != nullptr && (curtain == node || node->IsAncestorOf(curtain))) {
        HSECNODE above = m_tree.GetPrevVisibleItem(node);
        // An item without a row, as in a closed lens, may have no row above it; the curtain then
        // goes to its parent.
        if (above == nullptr && m_tree.GetRowOfItem(node) < 0)
            above = parentNode;
        m_tree.m_pCurtainNode = above;
    }
    if (m_tree.m_pStripNode != nullptr && (m_tree.m_pStripNode == node || node->IsAncestorOf(m_tree.m_pStripNode)))
        m_tree.m_pStripNode = nullptr;
    Unbind(node);
    m_tree.DeleteItem(node);
    if (parentNode != nullptr && m_tree.IsLiveNode(parentNode))
        RefreshLensImages(parentNode);
    m_tree.Invalidate();
    return TRUE;
}

BOOL COpListPalette::SetItemText(INT_OBJECT *object, const char *text)
{
    HSECNODE node = ItemOf(object);
    if (node == nullptr)
        return FALSE;
    // The scan names every object again: an unchanged label costs no
    // search for its row.
    const std::string label = cutLabel(text);
    // A callback text cannot be compared with the label, so such an item is set anew.
    if (!node->text.callback && node->text.text == label)
        return TRUE;
    return m_tree.SetItemText(node, label.c_str());
}

std::string COpListPalette::GetItemText(INT_OBJECT *object) const
{
    HSECNODE node = ItemOf(object);
    return node != nullptr ? m_tree.GetItemText(node) : std::string();
}

BOOL COpListPalette::IsItemExpanded(INT_OBJECT *object) const
{
    HSECNODE node = ItemOf(object);
    return node != nullptr && m_tree.IsExpanded(node);
}

// Climbs through the parents and gives up at the first closed one, without counting rows.
BOOL COpListPalette::IsInShownRow(HSECNODE node) const
{
    for (HSECNODE parent = m_tree.GetParentItem(node); parent != nullptr; parent = m_tree.GetParentItem(parent))
        if (!m_tree.IsExpanded(parent))
            return FALSE;
    return !m_tree.IsItemHidden(node);
}

int COpListPalette::RowOf(HSECNODE node)
{
    // The idle scan asks for the rows in display order: the row after the
    // last one found is tried first.
    for (int row : {m_rowHint + 1, m_rowHint})
        if (row >= 0 && m_tree.GetItemFromRow(row) == node)
            return m_rowHint = row;
    // With the hint at 4, rows 5 and 4 have been tried by now, and only then is the full search
    // made. A failed search leaves the hint as it was.
    const int row = m_tree.GetRowOfItem(node);
    if (row >= 0)
        m_rowHint = row;
    return row;
}

BOOL COpListPalette::SetItemSelected(INT_OBJECT *object, BOOL bSelect)
{
    HSECNODE node = ItemOf(object);
    // Only an item in a shown row can be selected (a collapsed lens's
    // operations have none): asked first, at the cost of the item's depth.
    if (node == nullptr || !IsInShownRow(node))
        return FALSE;
    const int row = RowOf(node);
    if (row < 0)
        return FALSE;
    // Taken and cleared before the branch, so one Magnet press affects one call, even if that call
    // deselects. A call that returned earlier, for want of a row, has not used it up.
    const BOOL magnet = m_bMagnet;
    m_bMagnet = 0;
    if (!bSelect) {
        m_tree.SelectItem(row, FALSE);
        return TRUE;
    }
    // With the select tool, or once after Magnet, the list scrolls to the
    // picture selection's last member.
    SESSION *session = SESSION::current();
    const int32_t tool = session != nullptr ? session->viewCurrentToolOpKind() : 0;
    if (magnet || tool == 65 || tool == 73)
        RevealSelectionEnd();
    m_tree.SelectItem(row, TRUE);
    return TRUE;
}

void COpListPalette::RevealSelectionEnd()
{
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    if (selection == nullptr)
        return;
    const int32_t mode = selection->viewMode();
    // More than one selected operation leaves the list where it is; a lens selection has no such
    // limit.
    if (mode != SELECTION_LENS && (mode != SELECTION_RTOPS || selection->viewRtopList().viewCount() > 1))
        return;
    INT_OBJECT *last = nullptr;
    Boolean found = FALSE;
    // The lookups below move the lists' positions, so these are saved here and restored by
    // popPositions; a return in between would leave them pushed.
    selection->pushPositions();
    RTOP *rtop = nullptr;
    selection->viewRtopList().viewLast(&rtop, &found);
    if (found && rtop != nullptr) {
        last = rtop;
    } else {
        LENS *lens = nullptr;
        found = FALSE;
        selection->viewLensList().viewLast(&lens, &found);
        if (found)
            last = lens;
    }
    selection->popPositions();
    clearError();
    HSECNODE node = ItemOf(last);
    if (node != nullptr && IsInShownRow(node))
        m_tree.MakeItemVisible(node);
}

BOOL COpListPalette::SetItemEnabled(INT_OBJECT *object, BOOL bEnabled)
{
    HSECNODE node = ItemOf(object);
    if (node == nullptr)
        return FALSE;
    int image = 0, selected = 0;
    ImagesFor(object, node, bEnabled, &image, &selected);
    // The scan marks every object at each pass: an unchanged item costs no
    // search for its row.
    const bool disabled = (node->flags & SEC_NODE_DISABLED) != 0;
    if (node->image == image && node->selectedImage == selected && disabled == !bEnabled)
        return TRUE;
    m_tree.SetItemImage(node, image, selected);
    // The flag is touched only when it differs. The images can change without it, for instance
    // when an object gets hidden.
    if (disabled != !bEnabled)
        m_tree.SetItemDisabled(node, bEnabled ? FALSE : TRUE);
    return TRUE;
}

void COpListPalette::SetCurrentLayerItem(INT_OBJECT *layer)
{
    // The strip node is what MayToggleVisibility and the drop mark take for the current layer. A
    // layer that is not listed gives null, and then no layer can be toggled.
    m_tree.m_pStripNode = ItemOf(layer);
    if (m_tree.IsWindow())
        m_tree.Invalidate();
}

// ImagesFor reads the object's hidden bit; the greyed state is kept by reading it back from the
// node.
BOOL COpListPalette::UpdateHiddenImage(INT_OBJECT *object)
{
    HSECNODE node = ItemOf(object);
    if (node == nullptr)
        return FALSE;
    int image = 0, selected = 0;
    ImagesFor(object, node, !m_tree.IsItemDisabled(node), &image, &selected);
    m_tree.SetItemImage(node, image, selected);
    return TRUE;
}

INT_OBJECT *COpListPalette::GetSelectedObject() const
{
    // The object the context rows were shown for while its row is
    // selected, else the row last clicked when it is selected: an
    // operation picked in a selected lens is the one its context buttons
    // act on, and a lens drawn in the picture the one its Setup acts on.
    HSECNODE node = nullptr;
    if (m_tree.IsWindow() && m_pContextObject != nullptr && INT_OBJECT::isLive(m_pContextObject))
        if (HSECNODE context = ItemOf(m_pContextObject); context != nullptr && m_tree.IsSelected(m_tree.GetRowOfItem(context)))
            node = context;
    if (node == nullptr && m_tree.IsWindow()) {
        // When the focused row is not selected, the first selected row is used instead.
        const int caret = m_tree.GetFocusItem();
        node = caret >= 0 && m_tree.IsSelected(caret) ? m_tree.GetCaretItem() : m_tree.GetFirstSelectedItem();
    }
    auto *object = node != nullptr ? reinterpret_cast<INT_OBJECT *>(m_tree.GetItemData(node)) : nullptr;
    return object != nullptr && INT_OBJECT::isLive(object) ? object : nullptr;
}

// The owner is read from the tree, so it is null for an object that is not listed and for a
// top-level row.
INT_OBJECT *COpListPalette::GetParentObject(INT_OBJECT *object) const
{
    HSECNODE node = ItemOf(object);
    HSECNODE parent = node != nullptr ? m_tree.GetParentItem(node) : nullptr;
    auto *owner = parent != nullptr ? reinterpret_cast<INT_OBJECT *>(m_tree.GetItemData(parent)) : nullptr;
    return owner != nullptr && INT_OBJECT::isLive(owner) ? owner : nullptr;
}

// Sets the curtain without a question, a sound or a message to the frame, unlike DropCurtainAt. An
// object that is not listed lifts it. An open lens takes it below its last operation here too.
void COpListPalette::PlaceCurtainAt(INT_OBJECT *object)
{
    HSECNODE node = ItemOf(object);
    if (node != nullptr && object->isLens() && node->LastChild() != nullptr && m_tree.IsExpanded(node))
        node = node->LastChild();
    // Done before the early return, because SyncItemStates hides the bar after a rebuild and the
    // curtain node may not have changed since.
    if (m_bEnabled && m_curtainBar.IsWindow())
        m_curtainBar.ShowWindow(SW_SHOW);
    if (node == m_tree.m_pCurtainNode)
        return;
    m_tree.m_pCurtainNode = node;
    RepaintCurtainBar();
    if (m_tree.IsWindow())
        m_tree.Invalidate();
}

void COpListPalette::RepaintCurtainBar()
{
    if (m_curtainBar.IsWindow())
        m_curtainBar.Invalidate();
}

// Null means that no curtain hangs or that its node or object is gone.
INT_OBJECT *COpListPalette::GetCurtainObject() const
{
    HSECNODE node = m_tree.m_pCurtainNode;
    if (!m_tree.IsLiveNode(node))
        return nullptr;
    auto *object = reinterpret_cast<INT_OBJECT *>(m_tree.GetItemData(node));
    return object != nullptr && INT_OBJECT::isLive(object) ? object : nullptr;
}

void COpListPalette::SyncItemStates()
{
    if (!m_tree.IsWindow())
        return;
    // The first call after the tree was emptied only takes the curtain down and drops the flag;
    // the refresh below waits for the next call.
    if (m_bNeedsRebuild) {
        m_tree.m_pCurtainNode = nullptr;
        if (CWnd *bar = GetDlgItem(int(IDC_CURTAIN_BAR)); bar != nullptr)
            bar->ShowWindow(SW_HIDE);
        m_tree.UpdateWindow();
        m_bNeedsRebuild = 0;
        return;
    }
    PICTURE *picture = nullptr;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->viewCurrentPicture(&picture);
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    // With nothing selected in the picture the focus goes to the current layer's row.
    if (selection != nullptr && selection->viewMode() == SELECTION_NONE && m_tree.m_pStripNode != nullptr) {
        const int row = m_tree.GetRowOfItem(m_tree.m_pStripNode);
        if (row >= 0)
            m_tree.SetFocusItem(row, FALSE);
    }
    // The outline is drawn from the picture's selection at paint time, so asking for a repaint is
    // enough to update it.
    if (CWnd *outline = GetDlgItem(int(IDC_OUTLINE)); outline != nullptr)
        outline->Invalidate();
    m_tree.Invalidate();
}

void COpListPalette::EnableControls(BOOL bEnable)
{
    // Remembered even without a window, since PlaceCurtainAt reads it to decide whether the bar
    // may show.
    m_bEnabled = bEnable ? 1 : 0;
    if (!IsWindow())
        return;
    if (!bEnable) {
        if (CWnd *bar = GetDlgItem(int(IDC_CURTAIN_BAR)); bar != nullptr)
            bar->ShowWindow(SW_HIDE);
        // Null hides the context rows and forgets the context object, so no context button is left
        // to press.
        UpdateControls(nullptr);
    }
    for (UINT id : {UINT(IDC_INVERT), UINT(IDC_MAGNET), UINT(IDC_DELETE), UINT(IDC_SHOW_HIDE), UINT(IDC_FLATTEN)})
        if (CWnd *button = GetDlgItem(int(id)); button != nullptr)
            button->EnableWindow(bEnable);
    if (m_tree.IsWindow())
        m_tree.EnableWindow(bEnable);
}

void COpListPalette::EnableList(BOOL bEnable)
{
    // Reset raises the rebuild flag and SyncItemStates uses it up at once, which hides the curtain
    // bar; then the controls are greyed. Enabling does not refill the list.
    if (!bEnable) {
        Reset();
        SyncItemStates();
    }
    EnableControls(bEnable);
}

void COpListPalette::SetMaskOutState(int state)
{
    // Kept even without a window: OnInitDialog gives it to the button when that is made.
    m_maskOut = state;
    if (m_invertButton.IsWindow())
        m_invertButton.SetState(state);
}

void COpListPalette::EndLabelEdit()
{
    if (m_tree.IsWindow())
        m_tree.EndLabelEdit(TRUE);
}

// Show/Hide, at index 1, is the one button here with a menu; other indexes give null.
CMenu *COpListPalette::GetButtonMenu(int index)
{
    return index == 1 && m_showHideButton.IsWindow() ? m_showHideButton.GetMenu() : nullptr;
}

// An id that is not in the table, such as 6150, keeps the default scheme, while 6154 selects image
// 2 with its own tint. The values are stored with or without a window, and only the repaints need
// one.
void COpListPalette::ApplyColorScheme(int rulerTextureId)
{
    CURTAIN_SCHEME scheme = defaultScheme;
    for (const CURTAIN_SCHEME &known : curtainSchemes)
        if (known.ruler == rulerTextureId)
            scheme = known;
    m_curtainImage = scheme.image;
    m_tree.m_nCurtainImage = scheme.image;
    m_tree.m_crCurtain = scheme.tint;
    if (m_tree.IsWindow())
        m_tree.Invalidate();
    if (CWnd *bar = IsWindow() ? GetDlgItem(int(IDC_CURTAIN_BAR)) : nullptr; bar != nullptr)
        bar->Invalidate();
}

// ---- Context rows

void COpListPalette::UpdateControls(INT_OBJECT *object)
{
    if (!IsWindow())
        return;
    bool show[3] = {false, false, false};
    UINT labels[3] = {5086, 5087, 5094};
    // A dead object is treated as none, and kindOf turns that into 3, for which no row is shown.
    m_pContextObject = object != nullptr && INT_OBJECT::isLive(object) ? object : nullptr;
    m_contextKind = kindOf(m_pContextObject);
    m_bContextText = FALSE;
    if (m_contextKind == 1) {
        PICTURE *picture = nullptr;
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->viewCurrentPicture(&picture);
        if (picture == nullptr)
            return;
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        // Row 1 belongs to a lens while the picture's selection is a lens selection, row 2 to a
        // lens whose region has text, row 3 to an operation.
        show[0] = selection != nullptr && selection->viewMode() == SELECTION_LENS;
        auto *lens = dynamic_cast<LENS *>(m_pContextObject);
        REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
        if (region != nullptr && region->hasText()) {
            show[1] = true;
            m_bContextText = TRUE;
        }
    } else if (m_contextKind == 2) {
        show[2] = true;
    }
    const UINT rowItems[3][3] = {{IDC_ROW1, IDC_LABEL1, IDC_CONTEXT1},
                                 {IDC_ROW2, IDC_LABEL2, IDC_CONTEXT2},
                                 {IDC_ROW3, IDC_LABEL3, IDC_CONTEXT3}};
    // Shown rows close up below the first row's place.
    CWnd *firstRow = GetDlgItem(int(IDC_ROW1));
    const int top = firstRow != nullptr ? AfxGetPlacement(firstRow).top : 0;
    int shownAbove = 0;
    for (int row = 0; row < 3; ++row) {
        CWnd *box = GetDlgItem(int(rowItems[row][0]));
        // Box, label and button of a row move by one common shift. With the first row at 200,
        // showing only row 3 from 260 gives 200 + 0 - 260 = -60. It is measured from the present
        // place, so a repeated call gives 0 and nothing drifts.
        const int shift = box != nullptr ? top + shownAbove * m_rowSpacing - AfxGetPlacement(box).top : 0;
        for (UINT id : rowItems[row]) {
            CWnd *item = GetDlgItem(int(id));
            if (item == nullptr)
                continue;
            if (show[row] && shift != 0) {
                CRect place = AfxGetPlacement(item);
                item->MoveWindow(CRect{place.left, place.top + shift, place.right, place.bottom + shift});
            }
            if (show[row] && id == rowItems[row][1])
                item->SetWindowText(loadString(int32_t(labels[row])));
            item->ShowWindow(show[row] ? SW_SHOW : SW_HIDE);
        }
        if (show[row])
            ++shownAbove;
    }
}

// ---- Commands and keys

void COpListPalette::PostCommand(int code, LPARAM argument)
{
    // Posted and not sent, so the button or key handler has returned before the frame acts, which
    // matters if the frame then changes this list.
    if (CWnd *parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_OPLIST_COMMAND, WPARAM(code), argument);
}

void COpListPalette::OnButton(UINT nID)
{
    switch (nID) {
    case IDC_INVERT:
        PostCommand(1000, m_invertButton.GetState());
        break;
    case IDC_MAGNET:
        // Arms the one-time scroll in SetItemSelected.
        m_bMagnet = 1;
        PostCommand(1001, 0);
        break;
    case IDC_DELETE:
        PostCommand(1002, 0);
        break;
    case IDC_FLATTEN:
        PostCommand(1005, 0);
        break;
    default:
        break;
    }
}

void COpListPalette::OnContext(UINT nID)
{
    // The codes depend on the kind last set by UpdateControls. Of the rows it shows, a lens's
    // first gives 2000 and its text row 2004, and an operation's row gives 2003.
    const bool lens = m_contextKind == 1;
    switch (nID) {
    case IDC_CONTEXT1:
        PostCommand(lens ? 2000 : 2002, 0);
        break;
    case IDC_CONTEXT2:
        PostCommand(lens && m_bContextText ? 2004 : 2001, 0);
        break;
    case IDC_CONTEXT3:
        PostCommand(lens ? 2001 : 2003, 0);
        break;
    default:
        break;
    }
}

// A drag from the bar starts only while the curtain is lifted; once it hangs, it is dragged by its
// row in the tree.
void COpListPalette::OnCurtainBar()
{
    if (m_tree.m_pCurtainNode == nullptr)
        m_tree.BeginCurtainDrag(CPoint{0, 0});
}

// Stands between the tree and the frame: the tree's notifications are judged here and then
// forwarded with the same wParam and lParam, while those of other controls go to CDialog.
BOOL COpListPalette::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    auto *header = reinterpret_cast<NMHDR *>(lParam);
    if (header == nullptr || header->idFrom != IDC_TREE)
        return CDialog::OnNotify(wParam, lParam, pResult);
    switch (header->code) {
    case TVN_SELCHANGING: {
        auto *nm = reinterpret_cast<NMTREEVIEW *>(header);
        auto *oldNode = reinterpret_cast<HSECNODE>(nm->itemOld.hItem);
        auto *newNode = reinterpret_cast<HSECNODE>(nm->itemNew.hItem);
        auto objectOf = [this](HSECNODE node) -> INT_OBJECT * {
            if (!m_tree.IsLiveNode(node))
                return nullptr;
            auto *object = reinterpret_cast<INT_OBJECT *>(m_tree.GetItemData(node));
            return object != nullptr && INT_OBJECT::isLive(object) ? object : nullptr;
        };
        // Parents are told apart by their row, with -1 for none.
        auto parentRow = [this](HSECNODE node) {
            HSECNODE parent = m_tree.IsLiveNode(node) ? m_tree.GetParentItem(node) : nullptr;
            return parent != nullptr ? m_tree.GetRowOfItem(parent) : -1;
        };
        // Without an old or a new item there is nothing to mix, so the change is allowed; a result
        // of 0 allows and 1 refuses.
        if (oldNode == nullptr || newNode == nullptr) {
            *pResult = 0;
            return TRUE;
        }
        // An operation in the lens at row 3 and one in the lens at row 7 are of one kind but
        // differ in parent, so the change is refused and the frame is not told.
        const bool same = kindOf(objectOf(oldNode)) == kindOf(objectOf(newNode)) &&
                          parentRow(oldNode) == parentRow(newNode);
        *pResult = same ? 0 : 1;
        if (same && GetParent() != nullptr)
            GetParent()->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    case TVN_SELCHANGED: {
        // The context rows are brought up to date before the frame hears of the change, so its
        // handler finds them settled. GetSelectedObject keeps to the former context object as long
        // as that row is still selected.
        UpdateControls(GetSelectedObject());
        if (GetParent() != nullptr)
            GetParent()->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    case TVN_ENDLABELEDIT:
        // The frame's answer is not used; the TRUE below accepts the new label in any case.
        if (GetParent() != nullptr)
            GetParent()->SendMessage(WM_NOTIFY, wParam, lParam);
        *pResult = TRUE;
        return TRUE;
    case TVN_KEYDOWN: {
        auto *key = reinterpret_cast<NMTVKEYDOWN *>(header);
        // Backspace and Delete give the same code as the Delete button, but only with something
        // selected.
        if ((key->wVKey == VK_BACK || key->wVKey == VK_DELETE) && m_tree.GetFirstSelectedItem() != nullptr)
            PostCommand(1002, 0);
        *pResult = 0;
        return TRUE;
    }
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
}

// Decides before normal dispatch who gets a key; TRUE means it is used up. During a label edit
// Return ends the edit and other keys are left alone. Otherwise the gate keys go to the picture's
// view, so that the palette does not take them from it.
BOOL COpListPalette::PreTranslateKey(UINT key, UINT modifiers)
{
    if (m_tree.IsWindow() && m_tree.GetEditingItem() >= 0) {
        if (key == VK_RETURN) {
            m_tree.EndLabelEdit(TRUE);
            Invalidate();
            return TRUE;
        }
        return FALSE;
    }
    // The two ranges cover Shift, Control and Alt, and the four arrows, because these key codes
    // are consecutive. PreTranslateKeyUp has the same test and must change with it.
    const bool gateKey = (key >= VK_SHIFT && key <= VK_MENU) || key == VK_ESCAPE ||
                         (key >= VK_LEFT && key <= VK_DOWN) || key == VK_DELETE;
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *view = shell != nullptr ? shell->ActiveView() : nullptr;
    if (gateKey) {
        // With no view open the gate keys are swallowed.
        if (view == nullptr)
            return TRUE;
        shell->HandleReturnOrEscape(view, key);
        // Modifier keys are not posted to the view, just Escape, Delete and the arrows.
        if (key == VK_ESCAPE || key == VK_DELETE || (key >= VK_LEFT && key <= VK_DOWN))
            view->PostMessage(WM_KEYDOWN, key, 0);
        // Control hands the keyboard to the main frame, so the key pressed next while it is held
        // goes there.
        if (key == VK_CONTROL && shell->MainFrame() != nullptr)
            shell->MainFrame()->SetFocus();
        return TRUE;
    }
    if (view != nullptr)
        shell->HandleReturnOrEscape(view, key);
    return CDialog::PreTranslateKey(key, modifiers);
}

BOOL COpListPalette::PreTranslateKeyUp(UINT key, UINT modifiers)
{
    const bool gateKey = (key >= VK_SHIFT && key <= VK_MENU) || key == VK_ESCAPE ||
                         (key >= VK_LEFT && key <= VK_DOWN) || key == VK_DELETE;
    PANEL_SHELL *shell = currentPanelShell();
    CWnd *view = shell != nullptr ? shell->ActiveView() : nullptr;
    // During a label edit the releases take the normal way, so the edit is not disturbed.
    if (!gateKey || (m_tree.IsWindow() && m_tree.GetEditingItem() >= 0))
        return CDialog::PreTranslateKeyUp(key, modifiers);
    if (view != nullptr)
        shell->HandleReturnOrEscape(view, key);
    return TRUE;
}

BOOL COpListPalette::OnToolTipText(UINT, NMHDR *pHeader, LRESULT *)
{
    auto *tip = reinterpret_cast<TOOLTIPTEXT *>(pHeader);
    // idFrom stands for a window only when this flag is set; otherwise the cast below would turn a
    // plain number into a pointer.
    if ((tip->uFlags & TTF_IDISHWND) == 0)
        return FALSE;
    const UINT id = UINT(reinterpret_cast<CWnd *>(pHeader->idFrom)->GetDlgCtrlID());
    UINT text = 0;
    switch (id) {
    case IDC_INVERT:
        text = 6041;
        break;
    case IDC_MAGNET:
        text = 6042;
        break;
    case IDC_DELETE:
        text = 6040;
        break;
    case IDC_SHOW_HIDE:
        text = 6162;
        break;
    case IDC_FLATTEN:
        text = 6044;
        break;
    case IDC_CURTAIN_BAR:
        text = 6045;
        break;
    case IDC_ROLL:
        text = 6163;
        break;
    default:
        return FALSE;
    }
    // The text is a string id packed into the pointer, and hinst tells the tooltip which module to
    // load it from.
    tip->lpszText = MAKEINTRESOURCE(text);
    tip->hinst = AfxGetResourceHandle();
    // Delete, Show/Hide and Flatten explain themselves in the status bar
    // while the mouse rests on them.
    if (id == IDC_DELETE || id == IDC_SHOW_HIDE || id == IDC_FLATTEN)
        ShowStatusText(id == IDC_DELETE ? 6159 : id == IDC_SHOW_HIDE ? 6161 : 6160);
    return TRUE;
}
