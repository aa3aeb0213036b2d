// List views and tree views on QTreeWidget.  A list's items are kept by
// its widget and shown again after every change of order or content; the
// widget's selection and current row flow back as item states, each change
// reported to the parent.  A tree's items are the widget's items, each
// carrying its handle.
#include "app/afx/afx_list.h"
#include "app/afx/qt/ctrl_peer.h"
#include "app/afx/qt/list_peer.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <set>

// Gives positions a pointer type of their own. The list code below stores an index plus one in
// such a pointer and never reads through it.
struct AFX_POSITION {};

// What a tree handle points to. The widget owns the item and the peer's node set owns this record,
// so the two are released by separate steps. The state field leaves out the selected and expanded
// bits, which are read from the widget when asked for.
struct AFX_TREEITEM {
    QTreeWidgetItem *item = nullptr;
    LPARAM data = 0;
    int image = 0, selectedImage = 0;
    UINT state = 0;
};

namespace {

// Draws one image of the list into a bitmap of the list's image size and makes an icon of it. A
// null list or an index outside 0 to count - 1 gives an empty icon, so callers pass unset images
// without a check.
QIcon iconOfImage(CImageList *list, int image)
{
    if (list == nullptr || image < 0 || image >= list->GetImageCount())
        return {};
    CSize size = list->GetImageSize();
    CDIBSection dib(size.cx, size.cy);
    {
        // The inner block ends the drawing context before the bitmap's bits are read.
        CDC dc(dib);
        list->Draw(&dc, image, CPoint{}, ILD_NORMAL);
    }
    // The QImage only borrows the bitmap's memory, which goes away on return, so copy() gives the
    // pixels a life of their own. Format_RGB32 ignores the fourth byte, which makes the icon
    // opaque.
    return QIcon(QPixmap::fromImage(
        QImage(reinterpret_cast<const uchar *>(dib.Bits()), dib.Width(), dib.Height(), QImage::Format_RGB32).copy()));
}

// ---- list views

class LISTVIEW_PEER : public CONTROL_PEER<QTreeWidget> {
public:
    LISTVIEW_PEER(CWnd *window, QWidget *parent) : CONTROL_PEER(window, parent) {}
    // The list's content lives here, not in the widget: row i shows items[i], and refresh()
    // rebuilds the rows from this vector. Code that inserts, erases or reorders items must call
    // refresh() before an index is used on the widget again.
    std::vector<CListCtrl::ITEM> items;
    // Kept in display order. A column's subItem says which of an item's texts it shows, so its
    // position and its text index may differ.
    std::vector<CListCtrl::COLUMN> columns;
    DWORD exStyle = 0;
    DWORD viewStyle = 0;
    // Borrowed lists, indexed by the LVSIL_ constants. The peer does not delete them, so they must
    // stay alive while rows can still be rebuilt.
    CImageList *images[3] = {nullptr, nullptr, nullptr};
    // True while refresh() rebuilds the rows, so that takeSelection() does not mistake the
    // half-built widget for the user's choice.
    bool quiet = false;

    bool report() const { return (viewStyle & LVS_TYPEMASK) == LVS_REPORT; }

    // Sends LVN_ITEMCHANGED to the parent with the old and new state bits, and nothing when they
    // are equal. The index must be valid in items, because the item's data goes along.
    void notifyChange(int index, UINT oldState, UINT newState)
    {
        if (owner == nullptr || oldState == newState)
            return;
        NMLISTVIEW nm;
        nm.iItem = index;
        nm.uOldState = oldState;
        nm.uNewState = newState;
        nm.uChanged = LVIF_STATE;
        nm.lParam = items[std::size_t(index)].data;
        notifyParent(owner, &nm.hdr, LVN_ITEMCHANGED);
    }

    // Shows the items in their order, with their selection and focus.
    void refresh()
    {
        // Clearing the rows drops the widget's selection and current row. Without the flag and the
        // blocked signals, that loss would be written back into the item states from which the
        // rows are about to be restored.
        quiet = true;
        const QSignalBlocker block(this);
        clear();
        // At least one column is filled, so a report list without columns still shows its items'
        // first text. With three columns a report fills 3, while the other views fill 1.
        int shown = report() ? std::max<int>(int(columns.size()), 1) : 1;
        setColumnCount(shown);
        QStringList headings;
        for (const CListCtrl::COLUMN &c : columns)
            headings << QString::fromStdString(c.heading);
        setHeaderLabels(headings);
        // A negative stored width is skipped and leaves the width to the widget.
        for (std::size_t c = 0; c < columns.size() && int(c) < shown; ++c)
            if (columns[c].width >= 0)
                setColumnWidth(int(c), columns[c].width);
        // The large images serve the icon view alone; report, list and small-icon views take the
        // small ones.
        CImageList *icons = images[report() || (viewStyle & LVS_TYPEMASK) != LVS_ICON ? LVSIL_SMALL : LVSIL_NORMAL];
        QTreeWidgetItem *current = nullptr;
        for (const CListCtrl::ITEM &item : items) {
            // Constructing the row with the widget as parent appends it and hands over ownership,
            // so rows come out in the order of the items.
            auto *row = new QTreeWidgetItem(this);
            for (int c = 0; c < shown; ++c) {
                // Goes from the column to the text it shows: a column with subItem 2 placed first
                // puts texts[2] in cell 0. Without a column the first text is used, and an item
                // with too few texts leaves the cell blank.
                std::size_t sub = c < int(columns.size()) ? std::size_t(columns[std::size_t(c)].subItem) : 0;
                if (sub < item.texts.size())
                    row->setText(c, QString::fromStdString(item.texts[sub]));
            }
            row->setIcon(0, iconOfImage(icons, item.image));
            // The row has to be in the widget by now, since Qt keeps selection in the view and not
            // in the item.
            row->setSelected((item.state & LVIS_SELECTED) != 0);
            if (item.state & LVIS_FOCUSED)
                current = row;
        }
        // NoUpdate moves the current row without touching the selection just restored. With no
        // focused item the pointer is null and the list is left without a current row.
        setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        quiet = false;
    }

    // The user's selection and current row become the items' states.
    void takeSelection()
    {
        // Changes made by refresh() come from the item states and must not flow back into them.
        if (quiet)
            return;
        // Both counts are tested again on each pass, because the parent is notified inside the
        // loop and its handler may add or delete items.
        for (int i = 0; i < topLevelItemCount() && std::size_t(i) < items.size(); ++i) {
            QTreeWidgetItem *row = topLevelItem(i);
            UINT before = items[std::size_t(i)].state;
            // Only the selected and focused bits are rebuilt from the widget; other state bits
            // pass through unchanged.
            UINT after = before & ~(LVIS_SELECTED | LVIS_FOCUSED);
            if (row->isSelected())
                after |= LVIS_SELECTED;
            if (row == currentItem())
                after |= LVIS_FOCUSED;
            // The state is stored before the parent hears of it, so a handler that asks for the
            // item's state gets the new one. It also means that when the second of the two
            // connected signals arrives, rows already handled compare equal and are not reported
            // twice.
            items[std::size_t(i)].state = after;
            notifyChange(i, before, after);
        }
    }

    // Takes a point in viewport coordinates, below the header, and gives -1 where there is no row.
    int rowAt(QPoint at) const
    {
        QTreeWidgetItem *row = itemAt(at);
        return row != nullptr ? indexOfTopLevelItem(row) : -1;
    }

    // Reports a click or double-click to the parent with the row and column under the mouse. The
    // point is in viewport coordinates, and a click beside the rows is still reported, with item
    // -1.
    void activate(UINT code, QMouseEvent *mouse)
    {
        if (owner == nullptr)
            return;
        NMITEMACTIVATE nm;
        QPoint at = mouse->position().toPoint();
        nm.iItem = rowAt(at);
        // Right of the last column the header answers -1, which becomes column 0 here.
        nm.iSubItem = std::max(0, header()->logicalIndexAt(at.x()));
        nm.ptAction = {at.x(), at.y()};
        nm.uKeyFlags = keyFlagsOf(mouse->modifiers(), Qt::NoButton);
        notifyParent(owner, &nm.hdr, code);
    }

    // The press being offered to the window, for the default handling.
    QEvent *pendingMouse = nullptr;

    // Completes the path begun in viewportEvent(): when the window's handling falls through to the
    // default, the waiting Qt event is given to the tree widget. A handler that does not pass the
    // message on thereby keeps the widget from selecting or moving its current row.
    bool defaultProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override
    {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN ||
            message == WM_RBUTTONUP) {
            *result = 0;
            // With no press waiting, as when code sends the message itself, it is simply answered
            // with 0.
            if (pendingMouse != nullptr) {
                QEvent *e = pendingMouse;
                // Cleared before the call, so that a second default call for the same press does
                // not make the widget act on it twice.
                pendingMouse = nullptr;
                // Calls the base class directly. Going through this class's own viewportEvent()
                // would send the message to the window again.
                QTreeWidget::viewportEvent(e);
            }
            return true;
        }
        return CONTROL_PEER::defaultProc(message, wParam, lParam, result);
    }

protected:
    // The list's own presses reach its window first, in its client
    // coordinates (the header's included); the widget acts on one only
    // through the default handling, so a subclass can take a click over.
    UINT mouseMessageOf(QEvent *e) const
    {
        // Zero means the event takes the widget's ordinary route.
        if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick &&
            e->type() != QEvent::MouseButtonRelease)
            return 0;
        auto *mouse = static_cast<QMouseEvent *>(e);
        // A left release stays 0 and so ends up as NM_CLICK in viewportEvent(). A right
        // double-click counts as another right press, and other buttons yield 0.
        UINT message = 0;
        if (mouse->button() == Qt::LeftButton && e->type() == QEvent::MouseButtonPress)
            message = WM_LBUTTONDOWN;
        else if (mouse->button() == Qt::LeftButton && e->type() == QEvent::MouseButtonDblClick)
            message = WM_LBUTTONDBLCLK;
        else if (mouse->button() == Qt::RightButton)
            message = e->type() == QEvent::MouseButtonRelease ? UINT(WM_RBUTTONUP) : UINT(WM_RBUTTONDOWN);
        return message;
    }

    bool viewportEvent(QEvent *e) override
    {
        // Presses that map to a message go to the window first and reach the widget through
        // defaultProc(). Everything else goes straight to the widget, after which releases and
        // double-clicks are reported to the parent.
        if (UINT message = mouseMessageOf(e); message != 0 && owner != nullptr) {
            auto *mouse = static_cast<QMouseEvent *>(e);
            // Moves the point from the viewport to the whole control: with the viewport 24 pixels
            // down, under the header, a click at (10, 5) is sent as (10, 29).
            QPoint at = mouse->position().toPoint() + viewport()->pos();
            // The window's handler may destroy this list, for example by closing its dialog. After
            // that no member may be touched, so the guard is tested before anything is restored.
            QPointer<QWidget> alive(this);
            // A handler may run its own event loop and receive another press inside this one.
            // Saving the outer event lets the nested call put it back.
            QEvent *outer = pendingMouse;
            pendingMouse = e;
            owner->SendMessage(message, keyFlagsOf(mouse->modifiers(), mouse->buttons()), packPoint(at.x(), at.y()));
            if (alive.isNull())
                return true;
            pendingMouse = outer;
            // Sent after the window and the default handling are done, so the parent sees the
            // selection this double-click has made.
            if (message == WM_LBUTTONDBLCLK)
                activate(NM_DBLCLK, mouse);
            // The event counts as handled even if the window kept it from the widget; otherwise Qt
            // could pass it on.
            return true;
        }
        bool handled = QTreeWidget::viewportEvent(e);
        // The widget has handled the release by now. With an owner present, right releases have
        // already left above as WM_RBUTTONUP.
        if (e->type() == QEvent::MouseButtonRelease)
            activate(NM_CLICK, static_cast<QMouseEvent *>(e));
        else if (e->type() == QEvent::MouseButtonDblClick)
            activate(NM_DBLCLK, static_cast<QMouseEvent *>(e));
        return handled;
    }
};

// Owner-drawn rows: the whole row is drawn once, by the control's DrawItem
// (through the parent's WM_DRAWITEM), into an image the row's size.
class LISTVIEW_ROW_DELEGATE : public QStyledItemDelegate {
public:
    // The list is also the delegate's Qt parent, so the delegate is destroyed with it and does not
    // outlive the pointer it holds.
    explicit LISTVIEW_ROW_DELEGATE(LISTVIEW_PEER *list) : QStyledItemDelegate(list), list(list) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Qt paints cell by cell. The cell of column 0 draws the full row, and the others must
        // draw nothing or they would cover it.
        if (index.column() != 0 || list->owner == nullptr)
            return;
        // Takes its height from the cell but its width from the viewport, starting at the left
        // edge whatever cell was asked for.
        QRect r(0, option.rect.top(), list->viewport()->width(), option.rect.height());
        // A size of at least 1 by 1 keeps the bitmap valid when the viewport has no width yet.
        CDIBSection image(std::max(r.width(), 1), std::max(r.height(), 1));
        {
            // As with the icons, the context lives in an inner block and is gone before the bitmap
            // is read.
            CDC dc(image);
            DRAWITEMSTRUCT dis;
            dis.CtlType = ODT_LISTVIEW;
            dis.CtlID = UINT(list->owner->GetDlgCtrlID());
            dis.itemID = UINT(index.row());
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (option.state & QStyle::State_Selected ? ODS_SELECTED : 0u) |
                            (option.state & QStyle::State_HasFocus ? ODS_FOCUS : 0u);
            dis.hwndItem = list->owner;
            dis.hDC = &dc;
            // The rectangle starts at 0, 0 because the row is drawn into its own image and not at
            // its place in the list.
            dis.rcItem = {0, 0, r.width(), r.height()};
            // The widget can ask for a row the vector does not have; the item data is then left as
            // it was.
            if (std::size_t(index.row()) < list->items.size())
                dis.itemData = uintptr_t(list->items[std::size_t(index.row())].data);
            // The structure is on the stack and passed by address, so it is valid only until
            // SendMessage returns.
            if (CWnd *parent = list->owner->GetParent(); parent != nullptr)
                parent->SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        }
        painter->save();
        // A clip kept for the first column's cell would cut off the rest of the row. The save and
        // restore around it keep the change from the painter's next user.
        painter->setClipping(false);
        // The QImage borrows the bitmap's memory without a copy, which is enough here because it
        // is drawn before the bitmap is destroyed.
        painter->drawImage(r.topLeft(), QImage(reinterpret_cast<const uchar *>(image.Bits()), image.Width(),
                                               image.Height(), QImage::Format_RGB32));
        painter->restore();
    }

private:
    LISTVIEW_PEER *list;
};

// Leads from the control to its widget. It gives null before the widget is made, after it is gone,
// or when the widget is of another kind, and the CListCtrl methods turn that into their failure
// value.
LISTVIEW_PEER *listOf(const CWnd *window)
{
    return window->Peer() != nullptr ? dynamic_cast<LISTVIEW_PEER *>(window->Peer()->widget.data()) : nullptr;
}

// ---- tree views

class TREEVIEW_PEER : public CONTROL_PEER<QTreeWidget> {
public:
    TREEVIEW_PEER(CWnd *window, QWidget *parent) : CONTROL_PEER(window, parent) {}
    // Frees the handle records; the widget items themselves are released by the base class.
    ~TREEVIEW_PEER() override
    {
        for (AFX_TREEITEM *node : nodes)
            delete node;
    }
    // Owns the records and also tells which handles are live. Validity is tested by looking the
    // address up, without reading through it, so a handle to a deleted item can be tested before
    // use.
    std::set<AFX_TREEITEM *> nodes;
    CImageList *images[3] = {nullptr, nullptr, nullptr};
    // The item drawn as drop target, or null. forget() clears it with the item, so it does not
    // point to a freed record.
    HTREEITEM dropTarget = nullptr;
    // Set while code changes the current item or a branch itself, so that the connected signal
    // handlers do not report the change again.
    bool quiet = false;
    // The cause given with a selection change. It is set around the widget's handling of a mouse
    // press or key, so changes made by code are reported as TVC_UNKNOWN.
    UINT action = TVC_UNKNOWN;

    // The handle of a widget item; null for an item already forgotten (the
    // widget may still name one it is deleting).
    HTREEITEM handleOf(QTreeWidgetItem *item) const
    {
        if (item == nullptr)
            return nullptr;
        // The address was stored in the item by InsertItem(). It is looked up before use because a
        // forgotten item still carries the address of its freed record.
        auto *h = reinterpret_cast<HTREEITEM>(uintptr_t(item->data(0, Qt::UserRole).value<quintptr>()));
        return nodes.count(h) != 0 ? h : nullptr;
    }
    bool valid(HTREEITEM h) const { return h != nullptr && nodes.count(h) != 0; }

    TVITEM itemOf(HTREEITEM h) const
    {
        // A null handle gives an empty structure, which is how a missing old or new item appears
        // in a notification. Otherwise the stored state is joined with the widget's own selected
        // and expanded flags.
        TVITEM item;
        if (h == nullptr)
            return item;
        item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        item.hItem = h;
        item.lParam = h->data;
        item.state = h->state | (h->item->isSelected() ? TVIS_SELECTED : 0u) |
                     (h->item->isExpanded() ? TVIS_EXPANDED : 0u);
        return item;
    }

    // Returns the parent's answer. Callers read nonzero as a refusal, so a tree without an owner
    // answers 0 and the change goes ahead.
    LRESULT notify(UINT code, HTREEITEM oldItem, HTREEITEM newItem, UINT how)
    {
        if (owner == nullptr)
            return 0;
        NMTREEVIEW nm;
        nm.action = how;
        nm.itemOld = itemOf(oldItem);
        nm.itemNew = itemOf(newItem);
        return notifyParent(owner, &nm.hdr, code);
    }

    // The picture depends on whether the item is selected at this moment, so this must run again
    // after the selection, either image number or the image list changes.
    void refreshIcon(HTREEITEM h)
    {
        int image = h->item->isSelected() ? h->selectedImage : h->image;
        h->item->setIcon(0, iconOfImage(images[TVSIL_NORMAL], image));
    }

    // Frees the records of a whole branch, children before their parent, while the widget items
    // still exist. It has to run before the items are deleted: from then on handleOf() gives null
    // for them, and signals sent during the deletion carry no dead handles.
    void forget(QTreeWidgetItem *item)
    {
        for (int i = 0; i < item->childCount(); ++i)
            forget(item->child(i));
        HTREEITEM h = handleOf(item);
        if (h == nullptr)
            return;
        if (h == dropTarget)
            dropTarget = nullptr;
        nodes.erase(h);
        delete h;
    }

protected:
    bool viewportEvent(QEvent *e) override
    {
        // Qt changes the current item inside the base call, so the cause must be set before it and
        // reset after it.
        if (e->type() == QEvent::MouseButtonPress)
            action = TVC_BYMOUSE;
        bool handled = QTreeWidget::viewportEvent(e);
        if (e->type() == QEvent::MouseButtonPress)
            action = TVC_UNKNOWN;
        return handled;
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        action = TVC_BYKEYBOARD;
        CONTROL_PEER::keyPressEvent(e);
        action = TVC_UNKNOWN;
    }
};

// The tree's counterpart of listOf(), with null for a missing widget or one of another kind.
TREEVIEW_PEER *treeOf(const CWnd *window)
{
    return window->Peer() != nullptr ? dynamic_cast<TREEVIEW_PEER *>(window->Peer()->widget.data()) : nullptr;
}

} // namespace

QWidget *makeListViewWidget(CWnd *window, DWORD style, QWidget *parent)
{
    auto *list = new LISTVIEW_PEER(window, parent);
    list->viewStyle = style;
    list->setRootIsDecorated(false);
    // Lets Qt measure one row for all. GetCountPerPage() relies on the same thing when it divides
    // by the height of row 0.
    list->setUniformRowHeights(true);
    list->setItemsExpandable(false);
    list->setSortingEnabled(false);
    list->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderHidden(!list->report() || (style & LVS_NOCOLUMNHEADER));
    list->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    // Stretching would make the last column wider than the width set for it.
    list->header()->setStretchLastSection(false);
    list->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (style & LVS_OWNERDRAWFIXED)
        list->setItemDelegate(new LISTVIEW_ROW_DELEGATE(list));
    // Both signals are needed, since the current row can move without a change of selection, and
    // the reverse. takeSelection() compares states, so a change announced by both is reported
    // once.
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, list, [list]() { list->takeSelection(); });
    QObject::connect(list, &QTreeWidget::currentItemChanged, list, [list]() { list->takeSelection(); });
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
        if (list->owner == nullptr)
            return;
        NMLISTVIEW nm;
        // A header click belongs to no item, hence -1; the column travels in iSubItem.
        nm.iItem = -1;
        nm.iSubItem = column;
        notifyParent(list->owner, &nm.hdr, LVN_COLUMNCLICK);
    });
    return list;
}

QWidget *makeTreeViewWidget(CWnd *window, DWORD style, QWidget *parent)
{
    auto *tree = new TREEVIEW_PEER(window, parent);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // Runs whenever the current item changes, by mouse, key or SelectItem(). It asks the parent
    // with TVN_SELCHANGING, then either puts the old item back or settles selection and icons and
    // sends TVN_SELCHANGED.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [tree](QTreeWidgetItem *now, QTreeWidgetItem *before) {
                         if (tree->quiet)
                             return;
                         // Items being deleted give a null handle here, so the parent sees an
                         // empty old item in place of a dead one.
                         HTREEITEM newItem = tree->handleOf(now), oldItem = tree->handleOf(before);
                         if (tree->notify(TVN_SELCHANGING, oldItem, newItem, tree->action) != 0) {
                             // Refused: the old item stays selected.
                             tree->quiet = true;
                             // This emits the same signal again. The quiet flag stops that inner
                             // call, which would otherwise ask the parent about the way back.
                             tree->setCurrentItem(before);
                             if (before != nullptr)
                                 before->setSelected(true);
                             tree->quiet = false;
                             return;
                         }
                         // Selection must be settled before the icons, because refreshIcon() picks
                         // the image by isSelected(). With single selection, selecting this item
                         // also drops the former one.
                         if (now != nullptr)
                             now->setSelected(true);
                         if (oldItem != nullptr)
                             tree->refreshIcon(oldItem);
                         if (newItem != nullptr)
                             tree->refreshIcon(newItem);
                         tree->notify(TVN_SELCHANGED, oldItem, newItem, tree->action);
                     });
    // Handles branches opened or closed in the widget. Qt signals after the branch has changed, so
    // both notices go out one after the other; Expand() sets the quiet flag and sends its own pair
    // around the change.
    auto expansion = [tree](QTreeWidgetItem *item, UINT code) {
        if (tree->quiet)
            return;
        HTREEITEM h = tree->handleOf(item);
        tree->notify(TVN_ITEMEXPANDING, nullptr, h, code);
        tree->notify(TVN_ITEMEXPANDED, nullptr, h, code);
    };
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree,
                     [expansion](QTreeWidgetItem *item) { expansion(item, TVE_EXPAND); });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                     [expansion](QTreeWidgetItem *item) { expansion(item, TVE_COLLAPSE); });
    return tree;
}

// ---- CListCtrl

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_LISTVIEW, "", dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, const char *lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column;
    // A negative width or subitem leaves its mask bit off, so the overload below fills in its own
    // default.
    column.mask = LVCF_TEXT | LVCF_FMT | (nWidth >= 0 ? LVCF_WIDTH : 0u) | (nSubItem >= 0 ? LVCF_SUBITEM : 0u);
    column.pszText = lpszColumnHeading;
    column.fmt = nFormat;
    column.cx = nWidth;
    column.iSubItem = nSubItem;
    return InsertColumn(nCol, &column);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN *pColumn)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || pColumn == nullptr || nCol < 0)
        return -1;
    COLUMN column;
    column.heading = (pColumn->mask & LVCF_TEXT) && pColumn->pszText != nullptr ? pColumn->pszText : "";
    column.format = (pColumn->mask & LVCF_FMT) ? pColumn->fmt : LVCFMT_LEFT;
    column.width = (pColumn->mask & LVCF_WIDTH) ? pColumn->cx : 100;
    // Without a subitem of its own, a column takes the number of columns so far: the third one
    // gets 2 and shows texts[2].
    column.subItem = (pColumn->mask & LVCF_SUBITEM) ? pColumn->iSubItem : int(list->columns.size());
    // A position past the end means append: with two columns, 9 becomes 2. The caller gets the
    // position really used.
    int at = std::min<int>(nCol, int(list->columns.size()));
    list->columns.insert(list->columns.begin() + at, column);
    list->refresh();
    return at;
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nCol < 0 || nCol >= int(list->columns.size()))
        return FALSE;
    // The items keep their texts, and the remaining columns keep their subItem numbers, so the
    // other cells show what they did before.
    list->columns.erase(list->columns.begin() + nCol);
    list->refresh();
    return TRUE;
}

int CListCtrl::GetColumnCount() const
{
    LISTVIEW_PEER *list = listOf(this);
    return list != nullptr ? int(list->columns.size()) : 0;
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nCol < 0 || nCol >= int(list->columns.size()))
        return 0;
    // In a report the user may have dragged the column border, so the widget is asked. In other
    // views the stored width is the answer.
    return list->report() ? list->columnWidth(nCol) : list->columns[std::size_t(nCol)].width;
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nCol < 0 || nCol >= int(list->columns.size()))
        return FALSE;
    // Stored as well as applied, because refresh() sets the widths again from here.
    list->columns[std::size_t(nCol)].width = cx;
    list->setColumnWidth(nCol, cx);
    return TRUE;
}

int CListCtrl::InsertItem(int nItem, const char *lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, const char *lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, const char *lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam)
{
    LVITEM item;
    item.mask = nMask;
    item.iItem = nItem;
    // The structure's text pointer is writable because GetItem() fills a buffer through it; the
    // insertion only reads it.
    item.pszText = const_cast<char *>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

int CListCtrl::InsertItem(const LVITEM *pItem)
{
    LISTVIEW_PEER *list = listOf(this);
    // Inserting makes a new row, so a subitem other than 0 is refused; further texts are set
    // through SetItemText().
    if (list == nullptr || pItem == nullptr || pItem->iItem < 0 || pItem->iSubItem != 0)
        return -1;
    ITEM item;
    // One slot per column and at least one in all, so texts[0] exists even in a list without
    // columns.
    item.texts.assign(std::max<std::size_t>(list->columns.size(), 1), std::string());
    if ((pItem->mask & LVIF_TEXT) && pItem->pszText != nullptr)
        item.texts[0] = pItem->pszText;
    if (pItem->mask & LVIF_IMAGE)
        item.image = pItem->iImage;
    if (pItem->mask & LVIF_PARAM)
        item.data = pItem->lParam;
    if (pItem->mask & LVIF_STATE)
        item.state = pItem->state & pItem->stateMask;
    // Large positions append: 1000 in a list of 3 gives 3. Items behind the new one move up by
    // one, so indexes the caller has kept may need adjusting.
    int at = std::min<int>(pItem->iItem, int(list->items.size()));
    list->items.insert(list->items.begin() + at, item);
    list->refresh();
    return at;
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nItem < 0 || nItem >= int(list->items.size()))
        return FALSE;
    list->items.erase(list->items.begin() + nItem);
    list->refresh();
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr)
        return FALSE;
    list->items.clear();
    list->refresh();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    LISTVIEW_PEER *list = listOf(this);
    return list != nullptr ? int(list->items.size()) : 0;
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const char *lpszText)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nItem < 0 || nItem >= int(list->items.size()) || nSubItem < 0)
        return FALSE;
    std::vector<std::string> &texts = list->items[std::size_t(nItem)].texts;
    // Texts may be set for a subitem that has no column yet. The vector grows with empty strings
    // and a column added later finds the text there.
    if (std::size_t(nSubItem) >= texts.size())
        texts.resize(std::size_t(nSubItem) + 1);
    texts[std::size_t(nSubItem)] = lpszText != nullptr ? lpszText : "";
    // Updates the cells in place, without a rebuild. The loop does not stop at a match, because
    // several columns may show the same subitem.
    for (std::size_t c = 0; c < list->columns.size(); ++c)
        if (list->columns[c].subItem == nSubItem)
            if (QTreeWidgetItem *row = list->topLevelItem(nItem); row != nullptr)
                row->setText(int(c), QString::fromStdString(texts[std::size_t(nSubItem)]));
    // Without columns the loop above finds nothing, so outside a report the first text is put in
    // the row's single cell directly.
    if (nSubItem == 0 && !list->report())
        if (QTreeWidgetItem *row = list->topLevelItem(nItem); row != nullptr)
            row->setText(0, QString::fromStdString(texts[0]));
    return TRUE;
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nItem < 0 || nItem >= int(list->items.size()) || nSubItem < 0)
        return {};
    const std::vector<std::string> &texts = list->items[std::size_t(nItem)].texts;
    // A subitem that was never set reads as an empty string, the same as an invalid index.
    return std::size_t(nSubItem) < texts.size() ? texts[std::size_t(nSubItem)] : std::string();
}

int CListCtrl::GetItemText(int nItem, int nSubItem, char *lpszText, int nLen) const
{
    if (lpszText == nullptr || nLen <= 0)
        return 0;
    std::string text = GetItemText(nItem, nSubItem);
    // Leaves room for the terminator: with a buffer of 4, "Hello" is cut to "Hel" and 3 is
    // returned. The result is the number of bytes copied, not the full length.
    std::size_t copied = std::min<std::size_t>(text.size(), std::size_t(nLen - 1));
    std::memcpy(lpszText, text.data(), copied);
    lpszText[copied] = '\0';
    return int(copied);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nItem < 0 || nItem >= int(list->items.size()))
        return FALSE;
    list->items[std::size_t(nItem)].data = LPARAM(dwData);
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nItem < 0 || nItem >= int(list->items.size()))
        return 0;
    return DWORD_PTR(list->items[std::size_t(nItem)].data);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nItem < -1 || nItem >= int(list->items.size()))
        return FALSE;
    // -1: every item.
    int first = nItem < 0 ? 0 : nItem, last = nItem < 0 ? int(list->items.size()) - 1 : nItem;
    // States are recorded for the whole list, since moving the focus or a single selection also
    // clears bits on items that were not named in the call.
    std::vector<UINT> before;
    for (const ITEM &item : list->items)
        before.push_back(item.state);
    for (int i = first; i <= last; ++i) {
        UINT &state = list->items[std::size_t(i)].state;
        // Bits outside the mask stay as they are: state 1 with nState 2 and nMask 3 becomes 2,
        // while with nMask 2 it becomes 3. When -1 gives the focus to all items, each pass takes
        // it from the others, so the last item ends up with it.
        state = (state & ~nMask) | (nState & nMask);
        // One focused item at a time; single selection keeps one selected.
        if ((nMask & nState & LVIS_FOCUSED) != 0)
            for (std::size_t j = 0; j < list->items.size(); ++j)
                if (int(j) != i)
                    list->items[j].state &= ~LVIS_FOCUSED;
        if ((nMask & nState & LVIS_SELECTED) != 0 && (list->viewStyle & LVS_SINGLESEL))
            for (std::size_t j = 0; j < list->items.size(); ++j)
                if (int(j) != i)
                    list->items[j].state &= ~LVIS_SELECTED;
    }
    // The rows are rebuilt before the parent is told, so a handler finds the widget and the item
    // states in agreement. The rebuild itself is silent, which is why the changes are reported by
    // the loop below.
    list->refresh();
    for (std::size_t i = 0; i < list->items.size(); ++i)
        list->notifyChange(int(i), before[i], list->items[i].state);
    return TRUE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nItem < 0 || nItem >= int(list->items.size()))
        return 0;
    return list->items[std::size_t(nItem)].state & nMask;
}

BOOL CListCtrl::SetItem(const LVITEM *pItem)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || pItem == nullptr || pItem->iItem < 0 || pItem->iItem >= int(list->items.size()))
        return FALSE;
    ITEM &item = list->items[std::size_t(pItem->iItem)];
    // The subitem matters for the text alone; image, data and state belong to the whole item.
    if (pItem->mask & LVIF_TEXT)
        SetItemText(pItem->iItem, pItem->iSubItem, pItem->pszText);
    if (pItem->mask & LVIF_IMAGE)
        item.image = pItem->iImage;
    if (pItem->mask & LVIF_PARAM)
        item.data = pItem->lParam;
    // SetItemState() rebuilds the rows itself, which also brings a new image on screen.
    if (pItem->mask & LVIF_STATE)
        return SetItemState(pItem->iItem, pItem->state, pItem->stateMask);
    list->refresh();
    return TRUE;
}

BOOL CListCtrl::GetItem(LVITEM *pItem) const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || pItem == nullptr || pItem->iItem < 0 || pItem->iItem >= int(list->items.size()))
        return FALSE;
    const ITEM &item = list->items[std::size_t(pItem->iItem)];
    // The caller supplies the buffer and its size in the structure. A null buffer or a size of 0
    // leaves the text untouched, and the call still succeeds.
    if (pItem->mask & LVIF_TEXT)
        GetItemText(pItem->iItem, pItem->iSubItem, pItem->pszText, pItem->cchTextMax);
    if (pItem->mask & LVIF_IMAGE)
        pItem->iImage = item.image;
    if (pItem->mask & LVIF_PARAM)
        pItem->lParam = item.data;
    if (pItem->mask & LVIF_STATE)
        pItem->state = item.state & pItem->stateMask;
    return TRUE;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr)
        return -1;
    // All requested bits must be set on the same item; with neither flag given, any item matches.
    UINT wanted = ((nFlags & LVNI_SELECTED) ? LVIS_SELECTED : 0u) | ((nFlags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0u);
    // The search starts behind nItem, so -1 begins at item 0 and passing the last result back
    // walks through all matches.
    for (int i = std::max(nItem + 1, 0); i < int(list->items.size()); ++i)
        if ((list->items[std::size_t(i)].state & wanted) == wanted)
            return i;
    return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr)
        return 0;
    return UINT(std::count_if(list->items.begin(), list->items.end(),
                              [](const ITEM &item) { return (item.state & LVIS_SELECTED) != 0; }));
}

// A position is the index of the next selected item plus one (null: none).
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
    int first = GetNextItem(-1, LVNI_SELECTED);
    // Item 0 would look like a null pointer, so the position holds 1 for it.
    return first < 0 ? nullptr : reinterpret_cast<POSITION>(uintptr_t(first) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION &pos) const
{
    if (pos == nullptr)
        return -1;
    // Returns the item the position stands for and moves the position to the next one. With items
    // 0 and 3 selected, position 1 returns 0 and becomes 4, which returns 3 and becomes null. The
    // next item is looked up during the call, so the position already points past the item
    // returned.
    int index = int(reinterpret_cast<uintptr_t>(pos) - 1);
    int next = GetNextItem(index, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(uintptr_t(next) + 1);
    return index;
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || pfnCompare == nullptr)
        return FALSE;
    // The callback is given the items' data values, not their indexes or texts, and must order
    // them consistently. Equal items keep their order, and the states move with their items, so
    // selection and focus follow them to their new rows.
    std::stable_sort(list->items.begin(), list->items.end(), [&](const ITEM &a, const ITEM &b) {
        return pfnCompare(a.data, b.data, LPARAM(dwData)) < 0;
    });
    list->refresh();
    return TRUE;
}

CImageList *CListCtrl::SetImageList(CImageList *pImageList, int nImageListType)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || nImageListType < 0 || nImageListType > 2)
        return nullptr;
    CImageList *before = list->images[nImageListType];
    list->images[nImageListType] = pImageList;
    // The icon size follows the small images; other lists are stored and leave the size alone.
    if (pImageList != nullptr && nImageListType == LVSIL_SMALL) {
        CSize size = pImageList->GetImageSize();
        list->setIconSize(QSize(size.cx, size.cy));
    }
    list->refresh();
    return before;
}

CImageList *CListCtrl::GetImageList(int nImageListType) const
{
    LISTVIEW_PEER *list = listOf(this);
    return list != nullptr && nImageListType >= 0 && nImageListType <= 2 ? list->images[nImageListType] : nullptr;
}

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr)
        return 0;
    DWORD before = list->exStyle;
    list->exStyle = dwNewStyle;
    // The whole style value is kept for GetExtendedStyle(), but full-row selection is the one bit
    // acted on here.
    list->setAllColumnsShowFocus((dwNewStyle & LVS_EX_FULLROWSELECT) != 0);
    return before;
}

DWORD CListCtrl::GetExtendedStyle() const
{
    LISTVIEW_PEER *list = listOf(this);
    return list != nullptr ? list->exStyle : 0;
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL)
{
    LISTVIEW_PEER *list = listOf(this);
    // The widget gives null for an index outside its rows, so no separate range check is needed.
    QTreeWidgetItem *row = list != nullptr ? list->topLevelItem(nItem) : nullptr;
    if (row == nullptr)
        return FALSE;
    list->scrollToItem(row);
    return TRUE;
}

int CListCtrl::GetTopIndex() const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr)
        return 0;
    // Probes just inside the viewport's corner, below the header. An empty list gives 0, not -1.
    return std::max(list->rowAt(QPoint(1, 1)), 0);
}

int CListCtrl::GetCountPerPage() const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr || list->items.empty())
        return 0;
    int rowHeight = list->sizeHintForRow(0);
    // Counts rows that fit completely: a viewport of 205 pixels with rows of 20 gives 10.
    return rowHeight > 0 ? list->viewport()->height() / rowHeight : 0;
}

BOOL CListCtrl::GetItemRect(int nItem, CRect *lpRect, UINT nCode) const
{
    LISTVIEW_PEER *list = listOf(this);
    QTreeWidgetItem *row = list != nullptr ? list->topLevelItem(nItem) : nullptr;
    if (row == nullptr || lpRect == nullptr)
        return FALSE;
    QRect r = list->visualItemRect(row);
    // The full bounds reach to the end of the last column. QRect's right edge is inclusive, hence
    // the - 1.
    if (nCode == LVIR_BOUNDS)
        r.setRight(std::max(r.right(), list->header()->length() - 1));
    // Turns viewport into client coordinates, then widens Qt's inclusive edges by one for CRect.
    // With the viewport 24 pixels down, a row covering 40 to 59 comes out as top 64 and bottom 84.
    r.translate(list->viewport()->pos());
    *lpRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return TRUE;
}

int CListCtrl::HitTest(CPoint pt, UINT *pFlags) const
{
    LISTVIEW_PEER *list = listOf(this);
    if (list == nullptr)
        return -1;
    // The opposite of GetItemRect(): the point arrives in client coordinates and loses the
    // viewport's offset, so y 30 under a 24-pixel header becomes 6.
    int row = list->rowAt(QPoint(pt.x, pt.y) - list->viewport()->pos());
    if (pFlags != nullptr)
        *pFlags = row < 0 ? LVHT_NOWHERE : LVHT_ONITEM;
    return row;
}

// Draws nothing by itself. Controls with owner-drawn rows replace it, and OnChildNotify() below
// calls it when WM_DRAWITEM comes back from the parent.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CTreeCtrl

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD dwStyle, const CRect &rect, CWnd *pParentWnd, UINT nID)
{
    return CWnd::Create(WC_TREEVIEW, "", dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(const char *lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(const char *lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT *lpInsertStruct)
{
    if (lpInsertStruct == nullptr)
        return nullptr;
    const TVITEM &item = lpInsertStruct->item;
    return InsertItem(item.mask, item.pszText, item.iImage, item.iSelectedImage, item.state, item.stateMask,
                      item.lParam, lpInsertStruct->hParent, lpInsertStruct->hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, const char *lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr)
        return nullptr;
    // The special TVI_ values are markers, not records, so they must be sorted out before a handle
    // is read through.
    bool atRoot = hParent == nullptr || hParent == TVI_ROOT;
    if (!atRoot && !tree->valid(hParent))
        return nullptr;
    int count = atRoot ? tree->topLevelItemCount() : hParent->item->childCount();
    auto childAt = [&](int i) { return atRoot ? tree->topLevelItem(i) : hParent->item->child(i); };
    QString text = (nMask & TVIF_TEXT) && lpszItem != nullptr ? QString::fromUtf8(lpszItem) : QString();
    // Appending is the default and covers both TVI_LAST and a null hInsertAfter.
    int at = count;
    if (hInsertAfter == TVI_FIRST) {
        at = 0;
    } else if (hInsertAfter == TVI_SORT) {
        at = 0;
        // Passes siblings that compare lower or equal, ignoring case, so equal texts keep their
        // order of insertion. "kiwi" between "apple" and "Mango" gets position 1. This finds the
        // right place only if the siblings are sorted already.
        while (at < count && QString::compare(childAt(at)->text(0), text, Qt::CaseInsensitive) <= 0)
            ++at;
    } else if (hInsertAfter != TVI_LAST && hInsertAfter != nullptr) {
        if (!tree->valid(hInsertAfter))
            return nullptr;
        QTreeWidgetItem *after = hInsertAfter->item;
        // The item to insert after must be a child of the same parent; otherwise the index is
        // negative and the insertion fails.
        int index = atRoot ? tree->indexOfTopLevelItem(after) : hParent->item->indexOfChild(after);
        if (index < 0)
            return nullptr;
        at = index + 1;
    }
    // Nothing is allocated until the checks above have passed, so a failed call leaves nothing
    // behind.
    auto *node = new AFX_TREEITEM;
    node->item = new QTreeWidgetItem;
    node->item->setText(0, text);
    // The way back from widget item to handle, read by handleOf(). An item without it would be
    // invisible to the handle functions.
    node->item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(reinterpret_cast<uintptr_t>(node))));
    if (nMask & TVIF_IMAGE)
        node->image = nImage;
    if (nMask & TVIF_SELECTEDIMAGE)
        node->selectedImage = nSelectedImage;
    if (nMask & TVIF_PARAM)
        node->data = lParam;
    // The selected and expanded bits are dropped because itemOf() reads them from the widget; a
    // stored copy would go stale.
    if (nMask & TVIF_STATE)
        node->state = nState & nStateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    tree->nodes.insert(node);
    // Keeps the insertion from being reported to the parent as a change of selection.
    const QSignalBlocker block(tree);
    if (atRoot)
        tree->insertTopLevelItem(at, node->item);
    else
        hParent->item->insertChild(at, node->item);
    tree->refreshIcon(node);
    return node;
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr)
        return FALSE;
    if (hItem == TVI_ROOT)
        return DeleteAllItems();
    if (!tree->valid(hItem))
        return FALSE;
    // Fetched first, because forget() frees the record hItem points to.
    QTreeWidgetItem *item = hItem->item;
    tree->forget(item);
    delete item;  // the widget reports the new current item as a change
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr)
        return FALSE;
    // Removes the first root branch until none is left, going through DeleteItem() so that the
    // records are freed along with the widget items.
    while (tree->topLevelItemCount() > 0)
        DeleteItem(tree->handleOf(tree->topLevelItem(0)));
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    TREEVIEW_PEER *tree = treeOf(this);
    // Counts the items of all levels, including those in closed branches.
    return tree != nullptr ? UINT(tree->nodes.size()) : 0;
}

std::string CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr && tree->valid(hItem) ? hItem->item->text(0).toStdString() : std::string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, const char *lpszItem)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return FALSE;
    hItem->item->setText(0, QString::fromUtf8(lpszItem != nullptr ? lpszItem : ""));
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr && tree->valid(hItem) ? DWORD_PTR(hItem->data) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return FALSE;
    hItem->data = LPARAM(dwData);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int &nImage, int &nSelectedImage) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return FALSE;
    nImage = hItem->image;
    nSelectedImage = hItem->selectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return FALSE;
    hItem->image = nImage;
    hItem->selectedImage = nSelectedImage;
    tree->refreshIcon(hItem);
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return 0;
    return tree->itemOf(hItem).state & nStateMask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return FALSE;
    if (nStateMask & TVIS_EXPANDED) {
        // Blocked signals make this change silent, unlike Expand(), which asks and informs the
        // parent.
        const QSignalBlocker block(tree);
        hItem->item->setExpanded((nState & TVIS_EXPANDED) != 0);
    }
    // Marks the item without making it the current one; SelectItem() is the call that moves the
    // current item.
    if (nStateMask & TVIS_SELECTED)
        hItem->item->setSelected((nState & TVIS_SELECTED) != 0);
    // The remaining bits are the ones kept in the record. Masking out the two widget-held flags
    // prevents a second copy of them.
    UINT kept = nStateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    hItem->state = (hItem->state & ~kept) | (nState & kept);
    // The bold bit has its visible effect through the font, which is set again from the merged
    // state, so clearing the bit also restores normal weight.
    QFont font = hItem->item->font(0);
    font.setBold((hItem->state & TVIS_BOLD) != 0);
    hItem->item->setFont(0, font);
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM *pItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || pItem == nullptr || !tree->valid(pItem->hItem))
        return FALSE;
    HTREEITEM h = pItem->hItem;
    if (pItem->mask & TVIF_TEXT && pItem->pszText != nullptr && pItem->cchTextMax > 0) {
        std::string text = GetItemText(h);
        // Cuts the text to the buffer less one byte and terminates it, as the list's GetItemText()
        // does.
        std::size_t copied = std::min<std::size_t>(text.size(), std::size_t(pItem->cchTextMax - 1));
        std::memcpy(pItem->pszText, text.data(), copied);
        pItem->pszText[copied] = '\0';
    }
    if (pItem->mask & TVIF_IMAGE)
        pItem->iImage = h->image;
    if (pItem->mask & TVIF_SELECTEDIMAGE)
        pItem->iSelectedImage = h->selectedImage;
    if (pItem->mask & TVIF_PARAM)
        pItem->lParam = h->data;
    if (pItem->mask & TVIF_STATE)
        pItem->state = tree->itemOf(h).state & pItem->stateMask;
    if (pItem->mask & TVIF_CHILDREN)
        pItem->cChildren = h->item->childCount();
    return TRUE;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr && tree->valid(hItem) && hItem->item->childCount() > 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    TREEVIEW_PEER *tree = treeOf(this);
    // In an empty tree the widget returns null, which handleOf() passes on.
    return tree != nullptr ? tree->handleOf(tree->topLevelItem(0)) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr && tree->valid(hItem) ? tree->handleOf(hItem->item->parent()) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr)
        return nullptr;
    // Null and TVI_ROOT both stand for the invisible root, whose first child is the first
    // top-level item.
    if (hItem == nullptr || hItem == TVI_ROOT)
        return GetRootItem();
    return tree->valid(hItem) ? tree->handleOf(hItem->item->child(0)) : nullptr;
}

namespace {

QTreeWidgetItem *siblingOf(QTreeWidget *tree, QTreeWidgetItem *item, int step)
{
    // Top-level items have no parent item, so their place and number are asked of the tree itself.
    // A step past either end gives null.
    QTreeWidgetItem *parent = item->parent();
    int index = parent != nullptr ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
    int count = parent != nullptr ? parent->childCount() : tree->topLevelItemCount();
    int next = index + step;
    if (next < 0 || next >= count)
        return nullptr;
    return parent != nullptr ? parent->child(next) : tree->topLevelItem(next);
}

} // namespace

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr && tree->valid(hItem) ? tree->handleOf(siblingOf(tree, hItem->item, 1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr && tree->valid(hItem) ? tree->handleOf(siblingOf(tree, hItem->item, -1)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    // Follows the rows as shown: children of an open branch come next, those of a closed one are
    // passed over.
    return tree != nullptr && tree->valid(hItem) ? tree->handleOf(tree->itemBelow(hItem->item)) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr)
        return nullptr;
    // The root, first-visible, drop-target and caret codes ignore hItem; the others start from it.
    switch (nCode) {
    case TVGN_ROOT: return GetRootItem();
    case TVGN_NEXT: return GetNextSiblingItem(hItem);
    case TVGN_PREVIOUS: return GetPrevSiblingItem(hItem);
    case TVGN_PARENT: return GetParentItem(hItem);
    case TVGN_CHILD: return GetChildItem(hItem);
    case TVGN_FIRSTVISIBLE: return tree->handleOf(tree->itemAt(QPoint(1, 1)));
    case TVGN_NEXTVISIBLE: return GetNextVisibleItem(hItem);
    case TVGN_PREVIOUSVISIBLE: return tree->valid(hItem) ? tree->handleOf(tree->itemAbove(hItem->item)) : nullptr;
    case TVGN_DROPHILITE: return tree->dropTarget;
    case TVGN_CARET: return GetSelectedItem();
    default: return nullptr;
    }
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    TREEVIEW_PEER *tree = treeOf(this);
    // The current item stands for the selected one. One that is already forgotten gives null.
    return tree != nullptr ? tree->handleOf(tree->currentItem()) : nullptr;
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr ? tree->dropTarget : nullptr;
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return FALSE;
    bool expand = nCode == TVE_EXPAND || (nCode == TVE_TOGGLE && !hItem->item->isExpanded());
    // Nothing to change: TRUE if the branch is already as wanted, FALSE for opening an item
    // without children. For a closed leaf, expand is true and isExpanded() false, so the
    // comparison gives FALSE.
    if (expand == hItem->item->isExpanded() || (expand && hItem->item->childCount() == 0))
        return expand == hItem->item->isExpanded();
    UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    // The parent is asked before the branch moves, and a nonzero answer leaves it as it was.
    if (tree->notify(TVN_ITEMEXPANDING, nullptr, hItem, action) != 0)
        return FALSE;
    // The widget would report this change through its signals as well, and the parent would get
    // the notices twice.
    tree->quiet = true;
    hItem->item->setExpanded(expand);
    tree->quiet = false;
    tree->notify(TVN_ITEMEXPANDED, nullptr, hItem, action);
    return TRUE;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || (hItem != nullptr && !tree->valid(hItem)))
        return FALSE;
    // Opens the branches above the item so that it can be shown as a row. These openings are
    // reported like the user's own.
    if (hItem != nullptr)
        for (QTreeWidgetItem *up = hItem->item->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
    // The selection handler runs within this call, including a possible refusal by the parent. The
    // comparison that follows therefore tells whether the item was really accepted.
    tree->setCurrentItem(hItem != nullptr ? hItem->item : nullptr);
    return GetSelectedItem() == hItem;
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || (hItem != nullptr && !tree->valid(hItem)))
        return FALSE;
    // The old highlight is removed before the new one is set, so choosing the same item again
    // still leaves it highlighted. A null hItem just removes it.
    if (tree->dropTarget != nullptr)
        tree->dropTarget->item->setBackground(0, QBrush());
    tree->dropTarget = hItem;
    if (hItem != nullptr)
        hItem->item->setBackground(0, tree->palette().highlight());
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem))
        return FALSE;
    // An item in a closed branch has no row to scroll to, so its ancestors are opened first.
    for (QTreeWidgetItem *up = hItem->item->parent(); up != nullptr; up = up->parent())
        up->setExpanded(true);
    tree->scrollToItem(hItem->item);
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, CRect *lpRect, BOOL) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || !tree->valid(hItem) || lpRect == nullptr)
        return FALSE;
    QRect r = tree->visualItemRect(hItem->item);
    // An item hidden in a closed branch has no rectangle, and the call fails without touching the
    // caller's.
    if (!r.isValid())
        return FALSE;
    // The same conversion as for list items: from viewport to client coordinates, with exclusive
    // right and bottom edges.
    r.translate(tree->viewport()->pos());
    *lpRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT *pFlags) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr)
        return nullptr;
    // A point in client coordinates is moved into the viewport before the widget looks for an
    // item.
    HTREEITEM h = tree->handleOf(tree->itemAt(QPoint(pt.x, pt.y) - tree->viewport()->pos()));
    if (pFlags != nullptr)
        *pFlags = h != nullptr ? 0x46u : 0x1u;  // on the item / nowhere
    return h;
}

CImageList *CTreeCtrl::SetImageList(CImageList *pImageList, int nImageListType)
{
    TREEVIEW_PEER *tree = treeOf(this);
    if (tree == nullptr || nImageListType < 0 || nImageListType > 2)
        return nullptr;
    CImageList *before = tree->images[nImageListType];
    tree->images[nImageListType] = pImageList;
    if (pImageList != nullptr && nImageListType == TVSIL_NORMAL) {
        CSize size = pImageList->GetImageSize();
        tree->setIconSize(QSize(size.cx, size.cy));
    }
    // Icons are made when they are set on an item, so a new list has no effect until each item's
    // icon is made again.
    for (AFX_TREEITEM *node : tree->nodes)
        tree->refreshIcon(node);
    return before;
}

CImageList *CTreeCtrl::GetImageList(int nImageListType) const
{
    TREEVIEW_PEER *tree = treeOf(this);
    return tree != nullptr && nImageListType >= 0 && nImageListType <= 2 ? tree->images[nImageListType] : nullptr;
}
