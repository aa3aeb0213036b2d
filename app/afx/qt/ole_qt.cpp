// Drag and drop on Qt: a drop target filters the drag events of its
// window's client widget (drops from other programs, as Qt's mime data);
// a drag inside the program is a loop of our own over the mouse events,
// which calls the targets under the mouse directly with the source's data.
#include "app/afx/afx_ole.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "platform/clipboard.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <cstring>
#include <map>

// The block behind an HGLOBAL, which is a plain pointer to it. GlobalAlloc makes it and GlobalFree
// deletes it; the lock count only feeds GlobalUnlock's answer and does not hold the block in
// memory.
struct AFX_GLOBAL {
    std::vector<uint8_t> bytes;
    int locks = 0;
};

namespace {

// The names of the registered private formats, by number. RegisterClipboardFormat fills the map;
// offerOfMime and CLIPBOARD_OFFER walk it to know which private formats to look for.
std::map<CLIPFORMAT, std::string> &formatNames()
{
    static std::map<CLIPFORMAT, std::string> names;
    return names;
}

// Writes the lowest byte first on any machine: 40 becomes 28 00 00 00 in hex. The caller must have
// sized the vector to at least at + 4.
void putWord32(std::vector<uint8_t> &out, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = uint8_t(value >> (8 * i));
}

// Reads back what putWord32 writes. It checks no bounds, so at + 4 must not pass the end of the
// bytes.
uint32_t word32At(const std::vector<uint8_t> &in, std::size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(in[at + std::size_t(i)]) << (8 * i);
    return value;
}

// The 20-byte header of a file list: where the names begin, the drop
// point, whether it is outside the client area, wide characters (0).
constexpr std::size_t kFileListHeader = 20;

// The names of a file list; empty for a damaged one.
std::vector<std::string> namesOfFileList(const std::vector<uint8_t> &bytes)
{
    std::vector<std::string> names;
    // The size is tested first, because word32At would read past the end of a short block. A list
    // with the wide-character flag set is refused, since the names are read as single bytes.
    if (bytes.size() < kFileListHeader || word32At(bytes, 16) != 0)
        return names;
    // The start comes from the data itself; an offset past the end just skips the loop and gives
    // no names.
    std::size_t at = word32At(bytes, 0);
    // An empty name ends the list. For "/a" and "/b" the names start at 20 and 23, and the zero at
    // 26 stops the loop.
    while (at < bytes.size() && bytes[at] != 0) {
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != 0)
            ++end;
        // Names already read are given up too, so a caller gets a whole list or none.
        if (end == bytes.size())
            return {};  // no end zero: not a list
        names.emplace_back(reinterpret_cast<const char *>(bytes.data() + at), end - at);
        at = end + 1;
    }
    return names;
}

// A packed 32-bit bottom-up DIB of the image.
std::vector<uint8_t> packedDibOf(const QImage &picture)
{
    QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // Four bytes a pixel make every row a multiple of four, as a DIB demands, so rows need no
    // padding.
    std::size_t row = std::size_t(image.width()) * 4;
    // 40 bytes of header, then the pixels: a 2 by 3 image takes 40 + 8 * 3 = 64 bytes. The zero
    // fill also supplies the header fields not set below.
    std::vector<uint8_t> dib(40 + row * std::size_t(image.height()), 0);
    putWord32(dib, 0, 40);
    putWord32(dib, 4, uint32_t(image.width()));
    putWord32(dib, 8, uint32_t(image.height()));
    dib[12] = 1;   // planes
    dib[14] = 32;  // bits per pixel
    putWord32(dib, 20, uint32_t(row * std::size_t(image.height())));
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(image.height() - 1 - y));
        uint8_t *out = dib.data() + 40 + row * std::size_t(y);
        for (int x = 0; x < image.width(); ++x) {
            // Blue, green, red is the DIB's byte order; the fourth byte keeps its zero from the
            // fill.
            out[4 * x] = uint8_t(qBlue(line[x]));
            out[4 * x + 1] = uint8_t(qGreen(line[x]));
            out[4 * x + 2] = uint8_t(qRed(line[x]));
        }
    }
    return dib;
}

QString mimeOfPrivateFormat(const std::string &name)
{
    // Carries the format's name, not its number, so the number registerFormat gives never enters
    // the type.
    return QStringLiteral("application/x-lensworks-format;name=") + QString::fromStdString(name);
}

// A fixed set of formats and their bytes.
struct FIXED_OFFER : AFX_DATA_OFFER {
    std::map<CLIPFORMAT, std::vector<uint8_t>> data;
    std::vector<CLIPFORMAT> formats() const override
    {
        std::vector<CLIPFORMAT> list;
        for (const auto &entry : data)
            list.push_back(entry.first);
        return list;
    }
    bool bytes(CLIPFORMAT format, std::vector<uint8_t> *out) const override
    {
        // On a miss *out is left as it was; on a hit it receives a copy, so the caller may change
        // it freely.
        auto it = data.find(format);
        if (it == data.end())
            return false;
        *out = it->second;
        return true;
    }
};

// What another program dropped, read once as it arrives: local files as
// the file list, text, an image as a packed DIB, and the private formats
// under their names.
std::shared_ptr<FIXED_OFFER> offerOfMime(const QMimeData *mime)
{
    // Everything is copied, so the offer keeps no pointer to the mime data. With null mime data
    // the result is an empty offer, never a null pointer.
    auto offer = std::make_shared<FIXED_OFFER>();
    if (mime == nullptr)
        return offer;
    std::vector<std::string> files;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    if (!files.empty()) {
        HGLOBAL list = AfxMakeFileList(files);
        // The block is only a means to build the bytes; they are copied and it is freed at once.
        offer->data[CF_HDROP] = list->bytes;
        GlobalFree(list);
    }
    if (mime->hasText()) {
        QByteArray text = mime->text().toLocal8Bit();
        offer->data[CF_TEXT] = std::vector<uint8_t>(text.begin(), text.end());
        // CF_TEXT ends in a zero byte, which QByteArray's range leaves out: "ab" is stored as
        // three bytes.
        offer->data[CF_TEXT].push_back(0);
    }
    if (mime->hasImage())
        offer->data[CF_DIB] = packedDibOf(qvariant_cast<QImage>(mime->imageData()));
    for (const auto &[format, name] : formatNames()) {
        QByteArray bytes = mime->data(mimeOfPrivateFormat(name));
        // mime->data() gives an empty array for a type that is absent, so an empty payload counts
        // as not offered.
        if (!bytes.isEmpty())
            offer->data[format] = std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    return offer;
}

// The clipboard of platform/, read when asked.
struct CLIPBOARD_OFFER : AFX_DATA_OFFER {
    std::vector<CLIPFORMAT> formats() const override
    {
        std::vector<CLIPFORMAT> list;
        CLIPBOARD *clipboard = currentClipboard();
        // The clipboard is not asked for a list; each known or registered format is probed in
        // turn. A format outside these candidates is not reported, though bytes() can still be
        // asked for it.
        std::vector<CLIPFORMAT> candidates = {CF_TEXT, CF_BITMAP, CF_DIB, 14, CF_HDROP};
        for (const auto &entry : formatNames())
            candidates.push_back(entry.first);
        for (CLIPFORMAT format : candidates)
            if (clipboard->isFormatAvailable(format))
                list.push_back(format);
        return list;
    }
    bool bytes(CLIPFORMAT format, std::vector<uint8_t> *out) const override
    {
        return currentClipboard()->viewData(format, out);
    }
};

Qt::DropAction actionOf(DROPEFFECT effect)
{
    // One action is picked when several bits are set, move before copy before link: COPY | MOVE
    // gives MoveAction.
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// Unlike actionOf this keeps every bit, because the result serves as a mask over a target's
// answer.
DROPEFFECT effectsOf(Qt::DropActions actions)
{
    DROPEFFECT effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
    return effects;
}

// The target of each window, with the widget it was registered on: a
// window made later at the same address is not taken for the old one.
struct REGISTERED_TARGET {
    // Not owned. COleDropTarget's destructor calls Revoke, which erases the entry before the
    // pointer can go stale.
    COleDropTarget *target;
    QPointer<QWidget> client;
};
std::map<const CWnd *, REGISTERED_TARGET> &registeredTargets()
{
    static std::map<const CWnd *, REGISTERED_TARGET> targets;
    return targets;
}

// The target under a widget: the nearest window up the parents with one.
COleDropTarget *targetAt(QWidget *widget)
{
    for (QWidget *w = widget; w != nullptr; w = w->parentWidget())
        if (CWnd *window = windowOfWidget(w); window != nullptr)
            if (COleDropTarget *target = AfxFindDropTarget(window); target != nullptr)
                return target;
    return nullptr;
}

CPoint clientPointOf(COleDropTarget *target, QPoint global)
{
    // The target must be registered on a window that still has its peer; targetAt finds only such
    // targets.
    QPoint local = target->GetWindow()->Peer()->client()->mapFromGlobal(global);
    return {local.x(), local.y()};
}

} // namespace

// ---- formats and global memory

CLIPFORMAT RegisterClipboardFormat(const char *name)
{
    if (name == nullptr || *name == '\0')
        return 0;
    uint32_t number = currentClipboard()->registerFormat(name);
    // CLIPFORMAT is used as a 16-bit number here: 0x10000 would be cut to 0, the value that
    // reports failure.
    if (number == 0 || number > 0xFFFF)
        return 0;
    // Stored only after the range test, so the map holds no number that a caller was refused.
    formatNames()[CLIPFORMAT(number)] = name;
    return CLIPFORMAT(number);
}

HGLOBAL GlobalAlloc(UINT, std::size_t dwBytes)
{
    auto *block = new AFX_GLOBAL;
    // The bytes are zero whatever the flags say; AfxMakeFileList relies on this for its end zeros
    // and the unset header fields.
    block->bytes.assign(dwBytes, 0);
    return block;
}

void *GlobalLock(HGLOBAL hMem)
{
    if (hMem == nullptr)
        return nullptr;
    // Each lock needs its own GlobalUnlock. The address returned is that of the vector's storage,
    // so resizing bytes would make it invalid.
    ++hMem->locks;
    // A block of no bytes still locks to an address.
    return hMem->bytes.empty() ? static_cast<void *>(hMem) : hMem->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    if (hMem == nullptr || hMem->locks == 0)
        return FALSE;
    // TRUE means still locked, not success: after two locks the first unlock gives TRUE and the
    // second FALSE. An unlock with no lock left also gives FALSE, above.
    return --hMem->locks > 0;
}

std::size_t GlobalSize(HGLOBAL hMem) { return hMem != nullptr ? hMem->bytes.size() : 0; }

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    // Deleting null does nothing, so a null handle may be passed. Other handles must not be used
    // again, whatever their lock count.
    delete hMem;
    return nullptr;
}

HGLOBAL AfxMakeFileList(const std::vector<std::string> &paths)
{
    // The extra byte is the zero that ends the list after the last name's own zero. For "/a" and
    // "/b": 20 + 1 + 3 + 3 = 27.
    std::size_t size = kFileListHeader + 1;
    for (const std::string &path : paths)
        size += path.size() + 1;
    // The caller owns the block that is returned and ends it with GlobalFree or DragFinish.
    HGLOBAL block = GlobalAlloc(GHND, size);
    putWord32(block->bytes, 0, uint32_t(kFileListHeader));
    std::size_t at = kFileListHeader;
    for (const std::string &path : paths) {
        std::memcpy(block->bytes.data() + at, path.data(), path.size());
        // Steps over the name and one byte more, which is already zero and so ends the name.
        at += path.size() + 1;
    }
    return block;
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, char *lpszFile, UINT cch)
{
    if (hDrop == nullptr)
        return 0;
    // The block is parsed anew on every call, so a damaged list gives a count of 0 and no names.
    std::vector<std::string> names = namesOfFileList(hDrop->bytes);
    // This index asks for the number of files instead of a name.
    if (iFile == 0xFFFFFFFFu)
        return UINT(names.size());
    if (iFile >= names.size())
        return 0;
    const std::string &name = names[iFile];
    // Without a buffer the answer is the length, not counting the end zero, so the caller must add
    // 1 when allocating.
    if (lpszFile == nullptr || cch == 0)
        return UINT(name.size());
    // Leaves room for the end zero: "/a/b" with cch 4 copies "/a/", adds the zero and returns 3.
    std::size_t copied = std::min<std::size_t>(name.size(), cch - 1);
    std::memcpy(lpszFile, name.data(), copied);
    lpszFile[copied] = '\0';
    return UINT(copied);
}

void DragFinish(HDROP hDrop) { GlobalFree(hDrop); }

// ---- data objects

COleDataObject::COleDataObject() = default;
COleDataObject::~COleDataObject() = default;

BOOL COleDataObject::AttachClipboard()
{
    // Nothing is read yet; each later request asks the clipboard as it is at that time.
    m_offer = std::make_shared<CLIPBOARD_OFFER>();
    return TRUE;
}

// Shares the offer rather than copying its data, and lets go of the one held before.
void COleDataObject::Attach(std::shared_ptr<const AFX_DATA_OFFER> offer) { m_offer = std::move(offer); }
void COleDataObject::Release() { m_offer.reset(); }
BOOL COleDataObject::IsAttached() const { return m_offer != nullptr; }

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const
{
    if (m_offer == nullptr)
        return FALSE;
    // Asks for the list of formats only, so no data is fetched to answer.
    for (CLIPFORMAT format : m_offer->formats())
        if (format == cfFormat)
            return TRUE;
    return FALSE;
}

std::vector<CLIPFORMAT> COleDataObject::GetFormats() const
{
    return m_offer != nullptr ? m_offer->formats() : std::vector<CLIPFORMAT>();
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, std::vector<uint8_t> *bytes) const
{
    return m_offer != nullptr && m_offer->bytes(cfFormat, bytes);
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const
{
    std::vector<uint8_t> bytes;
    if (!GetData(cfFormat, &bytes))
        return nullptr;
    // Allocated empty because the fetched bytes are moved in whole. The caller owns the block and
    // must free it.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    block->bytes = std::move(bytes);
    return block;
}

// ---- data sources

struct COleDataSource::CACHE : FIXED_OFFER {};

// The cache is shared so that a running drag or a data object can hold on to it as an offer.
COleDataSource::COleDataSource() : m_cache(std::make_shared<CACHE>()) {}
COleDataSource::~COleDataSource() = default;

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal)
{
    if (hGlobal == nullptr)
        return;
    // Takes over the caller's block: the bytes are copied, replacing earlier data of the same
    // format, and the block is freed. The caller must not touch the handle afterwards.
    m_cache->data[cfFormat] = hGlobal->bytes;
    GlobalFree(hGlobal);
}

void COleDataSource::CacheData(CLIPFORMAT cfFormat, const void *bytes, std::size_t size)
{
    const auto *begin = static_cast<const uint8_t *>(bytes);
    // Copies size bytes and leaves the caller's buffer with the caller, unlike CacheGlobalData.
    m_cache->data[cfFormat] = std::vector<uint8_t>(begin, begin + size);
}

void COleDataSource::Empty() { m_cache->data.clear(); }

BOOL COleDataSource::SetClipboard()
{
    std::vector<CLIPBOARD_ITEM> items;
    // The items are copies in rising order of format number, as the map keeps them.
    for (const auto &[format, bytes] : m_cache->data)
        items.push_back({format, bytes});
    return currentClipboard()->setContents(items);
}

// Hands out the cache itself, not a snapshot: a later CacheData or Empty shows through offers
// already given.
std::shared_ptr<const AFX_DATA_OFFER> COleDataSource::Offer() const { return m_cache; }

namespace {

// The drag inside the program: each mouse move finds the target under the
// mouse, leaving the one before; the release drops, Escape cancels.
class DRAG_LOOP : public QObject {
public:
    DRAG_LOOP(std::shared_ptr<const AFX_DATA_OFFER> offer, DWORD allowed) : allowed(allowed)
    {
        data.Attach(std::move(offer));
    }
    DROPEFFECT run()
    {
        // A filter on the application sees events before the widgets they are meant for, so the
        // drag keeps the mouse over every window of the program. It must be in place before
        // exec(), which returns only after finish() quits the loop.
        qApp->installEventFilter(this);
        loop.exec();
        qApp->removeEventFilter(this);
        return result;
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseMove: {
            auto *mouse = static_cast<QMouseEvent *>(e);
            QPoint global = mouse->globalPosition().toPoint();
            // Moves first, so that a drop just below uses the target and effect of this last
            // position.
            moveTo(global, keyFlagsOf(mouse->modifiers(), mouse->buttons()));
            // The buttons went up without a release seen here: that drops.
            if (mouse->buttons() == Qt::NoButton)
                finish(true, global);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(e);
            // The drop goes where the last move left the drag; a release
            // elsewhere moves there first.
            QPoint global = mouse->globalPosition().toPoint();
            if (global != last)
                moveTo(global, keyFlagsOf(mouse->modifiers(), mouse->buttons()));
            finish(true, global);
            return true;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape)
                finish(false, QPoint());
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
        }
    }

private:
    void moveTo(QPoint global, DWORD keyState)
    {
        // Events can still arrive after finish() has begun, for instance while OnDrop runs; they
        // must not enter a target again.
        if (done)
            return;
        last = global;
        // widgetAt gives null outside the program's windows, so no target is found there and the
        // one before is left.
        COleDropTarget *target = targetAt(QApplication::widgetAt(global));
        if (target != current) {
            // The old target hears of the leave before the new one hears of the entry. leave()
            // also clears effect, which therefore stays NONE when there is no new target.
            leave();
            current = target;
            // The answer is cut to what the source allows: COPY | MOVE with only COPY allowed
            // leaves COPY. The entry stands for this move, and OnDragOver starts with the next
            // one.
            if (current != nullptr)
                effect = current->OnDragEnter(current->GetWindow(), &data, keyState, clientPointOf(current, global)) &
                         allowed;
            return;
        }
        if (current != nullptr)
            effect = current->OnDragOver(current->GetWindow(), &data, keyState, clientPointOf(current, global)) &
                     allowed;
    }
    void leave()
    {
        if (current != nullptr)
            current->OnDragLeave(current->GetWindow());
        current = nullptr;
        effect = DROPEFFECT_NONE;
    }
    void finish(bool drop, QPoint global)
    {
        if (done)
            return;
        // Set before OnDrop is called, so that a second release during the handler cannot drop
        // twice.
        done = true;
        if (drop && current != nullptr && effect != DROPEFFECT_NONE) {
            COleDropTarget *target = current;
            // Cleared first because a target that gets the drop is not also sent OnDragLeave.
            current = nullptr;
            result = target->OnDrop(target->GetWindow(), &data, effect, clientPointOf(target, global))
                         ? effect
                         : DROPEFFECT_NONE;
        } else {
            // Reached by Escape, by a release over no target and by one over a target that
            // refused; result then keeps its NONE.
            leave();
        }
        loop.quit();
    }

    COleDataObject data;
    // The effects the source permits, used as a mask on each answer of a target.
    DWORD allowed;
    COleDropTarget *current = nullptr;
    // The last answer of the current target, already masked; it decides whether a release drops.
    DROPEFFECT effect = DROPEFFECT_NONE;
    DROPEFFECT result = DROPEFFECT_NONE;
    bool done = false;
    // Stands for no move yet, so that a release arriving first goes through moveTo and finds its
    // target.
    QPoint last{-1, -1};
    QEventLoop loop;
};

// Needed because the drag runs an event loop of its own, during which other code may ask for a
// drag.
bool dragRunning = false;

} // namespace

BOOL AfxIsDragRunning() { return dragRunning ? TRUE : FALSE; }

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, const CRect *, COleDropSource *)
{
    if (dragRunning)
        return DROPEFFECT_NONE;  // one drag at a time
    dragRunning = true;
    DRAG_LOOP drag(m_cache, dwEffects);
    // Blocks until the drop or the cancel, and gives NONE when nothing was taken.
    DROPEFFECT effect = drag.run();
    dragRunning = false;
    return effect;
}

// ---- files dropped on a window

namespace {

// The local files a drag from another program carries.
std::vector<std::string> localFilesOf(const QMimeData *mime)
{
    std::vector<std::string> files;
    if (mime != nullptr)
        for (const QUrl &url : mime->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
    return files;
}

// Lives on the window's widget while it accepts files: a drag that carries
// local files may drop, and the drop reaches the window as WM_DROPFILES.
class FILE_DROP_FILTER : public QObject {
public:
    // The widget is the Qt parent, so the filter is deleted with it if DragAcceptFiles(FALSE)
    // never comes.
    FILE_DROP_FILTER(CWnd *window, QWidget *widget) : QObject(widget), window(window) { setObjectName(NAME); }
    static constexpr const char *NAME = "lw-file-drop";
    CWnd *window;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's enter event derives from its move event, so one cast serves both.
            auto *drag = static_cast<QDragMoveEvent *>(e);
            if (localFilesOf(drag->mimeData()).empty()) {
                drag->ignore();
            } else {
                // Names a copy whatever the source proposed, so that the source has no move to
                // complete by removing its files.
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(e);
            std::vector<std::string> files = localFilesOf(drop->mimeData());
            if (files.empty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // The block is not freed here: it passes to the window with the message, and
            // DragFinish ends it.
            window->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(AfxMakeFileList(files)), 0);
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    if (m_peer == nullptr || m_peer->widget.isNull())
        return;
    QWidget *widget = m_peer->widget;
    // Found by name: the filter is not a class Qt's casts know.
    QObject *filter = widget->findChild<QObject *>(FILE_DROP_FILTER::NAME, Qt::FindDirectChildrenOnly);
    // Asking twice for the same state changes nothing, so a window never has two filters and gets
    // one message a drop.
    if (bAccept && filter == nullptr) {
        widget->installEventFilter(new FILE_DROP_FILTER(this, widget));
        widget->setAcceptDrops(true);
    } else if (!bAccept && filter != nullptr) {
        widget->removeEventFilter(filter);
        delete filter;
        widget->setAcceptDrops(false);
    }
}

// ---- drop targets

// Drops from other programs reach the client widget as Qt's drag events.
struct COleDropTarget::IMPL : QObject {
    explicit IMPL(COleDropTarget *owner) : owner(owner) {}
    COleDropTarget *owner;
    QPointer<QWidget> client;
    // Whether the widget took drops before Register, so that Revoke can put it back.
    bool acceptedBefore = false;
    COleDataObject data;
    DROPEFFECT effect = DROPEFFECT_NONE;

    bool eventFilter(QObject *, QEvent *e) override
    {
        CWnd *window = owner->GetWindow();
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(e);
            QPoint at = drag->position().toPoint();
            DWORD keys = keyFlagsOf(drag->modifiers(), drag->buttons());
            if (e->type() == QEvent::DragEnter) {
                // The mime data is read once on entry and kept in data, so the moves that follow
                // do not convert files or images again.
                data.Attach(offerOfMime(drag->mimeData()));
                effect = owner->OnDragEnter(window, &data, keys, CPoint{at.x(), at.y()});
            } else {
                effect = owner->OnDragOver(window, &data, keys, CPoint{at.x(), at.y()});
            }
            // Keeps only effects that the source permits too. This must come before answer(),
            // which turns effect into Qt's action.
            effect &= effectsOf(drag->possibleActions());
            answer(drag);
            return true;
        }
        case QEvent::DragLeave:
            owner->OnDragLeave(window);
            data.Release();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(e);
            QPoint at = drop->position().toPoint();
            // Normally the entry has filled data already; this covers a drop that finds it
            // released.
            if (!data.IsAttached())
                data.Attach(offerOfMime(drop->mimeData()));
            // With no effect agreed, OnDrop is not called and the drop is ignored.
            bool taken = effect != DROPEFFECT_NONE &&
                         owner->OnDrop(window, &data, effect, CPoint{at.x(), at.y()});
            if (taken) {
                // Tells the source which action was carried out; a mixed effect is reduced to one
                // by actionOf.
                drop->setDropAction(actionOf(effect));
                drop->accept();
            } else {
                drop->ignore();
            }
            // Released only after OnDrop has returned, as the handler reads from this object.
            // Clearing effect keeps the next visit from starting with this one's answer.
            data.Release();
            effect = DROPEFFECT_NONE;
            return true;
        }
        default:
            return false;
        }
    }
    // The visit goes on whatever the entry answers, so the target is
    // asked again as the mouse moves; only a place with an effect takes
    // the drop.
    void answer(QDragMoveEvent *drag)
    {
        drag->setDropAction(actionOf(effect));
        if (effect != DROPEFFECT_NONE || drag->type() == QEvent::DragEnter)
            drag->accept();
        else
            drag->ignore();
    }
};

COleDropTarget::COleDropTarget() : m_impl(std::make_unique<IMPL>(this)) {}

// Without this the map would keep a pointer to a dead target, and the widget a filter about to be
// destroyed.
COleDropTarget::~COleDropTarget() { Revoke(); }

BOOL COleDropTarget::Register(CWnd *pWnd)
{
    // One target serves one window and one window has one target, so either being taken refuses.
    // The window needs its peer already, since the filter goes on the peer's client widget.
    if (pWnd == nullptr || pWnd->Peer() == nullptr || m_pWnd != nullptr || AfxFindDropTarget(pWnd) != nullptr)
        return FALSE;
    m_pWnd = pWnd;
    QWidget *client = pWnd->Peer()->client();
    // Assignment also replaces an entry left by an earlier window at the same address, which
    // AfxFindDropTarget no longer counts.
    registeredTargets()[pWnd] = {this, client};
    m_impl->client = client;
    // Must be read before the next line overwrites it.
    m_impl->acceptedBefore = client->acceptDrops();
    client->setAcceptDrops(true);
    client->installEventFilter(m_impl.get());
    return TRUE;
}

void COleDropTarget::Revoke()
{
    // Makes a second call harmless, such as an explicit Revoke followed by the destructor's.
    if (m_pWnd == nullptr)
        return;
    registeredTargets().erase(m_pWnd);
    // The QPointer is null once the widget is gone, and then there is nothing to restore.
    if (!m_impl->client.isNull()) {
        m_impl->client->removeEventFilter(m_impl.get());
        m_impl->client->setAcceptDrops(m_impl->acceptedBefore);
    }
    m_impl->client = nullptr;
    m_pWnd = nullptr;
}

COleDropTarget *AfxFindDropTarget(const CWnd *pWnd)
{
    auto it = registeredTargets().find(pWnd);
    if (it == registeredTargets().end())
        return nullptr;
    // An entry counts only while its widget lives and is still the client of this window's present
    // peer. pWnd is used only here, after it was found in the map.
    if (it->second.client.isNull() || pWnd->Peer() == nullptr || it->second.client != pWnd->Peer()->client())
        return nullptr;
    return it->second.target;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    // By default a view handles the drag itself and other windows refuse it. The IsKindOf test is
    // what makes the static_cast valid; the three methods below follow the same rule.
    if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CView)))
        return static_cast<CView *>(pWnd)->OnDragEnter(pDataObject, dwKeyState, point);
    return DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd *pWnd, COleDataObject *pDataObject, DWORD dwKeyState, CPoint point)
{
    if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CView)))
        return static_cast<CView *>(pWnd)->OnDragOver(pDataObject, dwKeyState, point);
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd *pWnd)
{
    if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CView)))
        static_cast<CView *>(pWnd)->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd *pWnd, COleDataObject *pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CView)))
        return static_cast<CView *>(pWnd)->OnDrop(pDataObject, dropEffect, point);
    // FALSE makes DRAG_LOOP report NONE and the filter for outside drops ignore the event.
    return FALSE;
}
