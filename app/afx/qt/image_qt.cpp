// Bitmaps, icons, cursors and image lists on QImage.  A bitmap is a DIB
// section; icons and image-list entries are ARGB images whose transparent
// pixels are the masked ones.  The drag image is a label over the window it
// is locked to.
#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/res/image_tables.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cstring>
#include <map>

// Turns resources, files and raw pixels into CBitmap objects, icon and cursor handles and image
// lists, and draws the latter two onto a DC. Drawing lays a temporary QImage over the DC's pixels
// and adds the viewport origin by hand. Icons and cursors share this struct; loaded or extracted
// ones are on the heap and end with DestroyIcon, while standard cursors live in a static table.
// The shown cursor is one global, kept in step with a single Qt override cursor. Dragging also has
// one global state: BeginDrag fills it, DragEnter makes the label, DragMove places it and EndDrag
// clears all.
struct AFX_ICON {
    QImage image;  // ARGB32
    QPoint hotSpot;
    int shape = -1;  // a standard cursor's Qt shape, else -1
};

namespace {

// The DIB section's pixels as an image that draws into them.
QImage imageOver(CDIBSection &dib)
{
    // Wraps the memory without copying or owning it, so the section must outlive the image. It
    // also gives a second painter a device of its own while the DC's painter is still active on
    // the section's image.
    return QImage(reinterpret_cast<uchar *>(dib.Bits()), dib.Width(), dib.Height(), QImage::Format_RGB32);
}
QImage imageOver(const CDIBSection &dib)
{
    // The const pointer makes the image read-only: a write would detach it into a copy and leave
    // the section unchanged.
    return QImage(reinterpret_cast<const uchar *>(dib.Bits()), dib.Width(), dib.Height(), QImage::Format_RGB32);
}

// The caller owns the section returned; an image that failed to load gives null.
HBITMAP dibOf(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    auto *dib = new CDIBSection(image.width(), image.height());
    QImage target = imageOver(*dib);
    // Declared after its target, so that it is destroyed, and ends, before the image it paints on.
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The conversion drops alpha without blending, so a transparent pixel shows whatever colour is
    // stored under it.
    painter.drawImage(0, 0, image.convertToFormat(QImage::Format_RGB32));
    return dib;
}

QImage decode(const unsigned char *bytes, std::size_t size)
{
    // The format is found from the bytes themselves. Bytes that can't be decoded give a null
    // image, which stays null through the conversion.
    return QImage::fromData(bytes, int(size)).convertToFormat(QImage::Format_ARGB32);
}

QColor maskColorOf(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A cursor file's hot spot: the first entry of its directory.
QPoint hotSpotOfCursorFile(const QByteArray &bytes)
{
    // The directory follows a header of 6 bytes, and the spot is at bytes 4 to 7 of its entry,
    // hence bytes 10 to 13 and the minimum of 14. A plain icon has type 1 there and gets (0, 0).
    if (bytes.size() < 14 || uint8_t(bytes[2]) != 2)
        return {};
    // Low byte first: the bytes 0x10, 0x00 read as 16.
    auto word = [&](int at) { return int(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)); };
    return {word(10), word(12)};
}

HICON iconOfResource(const IMAGE_RESOURCE *resource)
{
    if (resource == nullptr)
        return nullptr;
    QImage image = decode(resource->bytes, resource->size);
    if (image.isNull())
        return nullptr;
    return new AFX_ICON{image, QPoint(resource->hotX, resource->hotY)};
}

// Not owned. DestroyIcon resets it before deleting the cursor it points to.
HCURSOR shownCursor = nullptr;
// True while this code has an entry on Qt's stack of override cursors, so that each set is matched
// by one restore.
bool overrideSet = false;

// The shown cursor lasts until the mouse moves, as a window then chooses
// its cursor again.
class CURSOR_RESET : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Installed on the application, the filter sees the moves over all its widgets. Returning
        // false lets the event go on to its receiver.
        if (e->type() == QEvent::MouseMove && overrideSet)
            SetCursor(nullptr);
        return false;
    }
};

// A standard cursor has no image, only a shape, so the shape must be tested first.
QCursor qtCursorOf(HCURSOR cursor)
{
    if (cursor->shape >= 0)
        return QCursor(Qt::CursorShape(cursor->shape));
    return QCursor(QPixmap::fromImage(cursor->image), cursor->hotSpot.x(), cursor->hotSpot.y());
}

} // namespace

// ---- bitmaps

CBitmap::~CBitmap() { DeleteObject(); }

// A missing or undecodable resource leaves the bitmap already held in place, as only Attach
// replaces it.
BOOL CBitmap::LoadBitmap(UINT nIDResource)
{
    const IMAGE_RESOURCE *resource = findBitmapResource(nIDResource);
    if (resource == nullptr)
        return FALSE;
    HBITMAP dib = dibOf(decode(resource->bytes, resource->size));
    return dib != nullptr && Attach(dib);
}

BOOL CBitmap::LoadBitmapFile(const std::string &path)
{
    HBITMAP dib = dibOf(QImage(QString::fromStdString(path)));
    return dib != nullptr && Attach(dib);
}

// Given pixels must be 32-bit, top row first and without padding, width times height times 4 bytes
// in all. The depth is checked only when there are pixels to read.
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT, UINT nBitcount, const void *lpBits)
{
    if (nWidth <= 0 || nHeight <= 0 || (lpBits != nullptr && nBitcount != 32))
        return FALSE;
    auto *dib = new CDIBSection(nWidth, nHeight);
    uint32_t *bits = dib->Bits();
    // Widened before multiplying, so that large sizes don't overflow an int.
    std::size_t count = std::size_t(nWidth) * std::size_t(nHeight);
    if (lpBits != nullptr) {
        // The top byte of each copied pixel is then forced to 0xFF, as the RGB32 format expects,
        // whatever the caller had there.
        std::memcpy(bits, lpBits, count * 4);
        for (std::size_t i = 0; i < count; ++i)
            bits[i] |= 0xFF000000u;
    } else {
        // A new section is white; without given pixels the bitmap starts black.
        std::fill(bits, bits + count, 0xFF000000u);
    }
    return Attach(dib);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC *, int nWidth, int nHeight)
{
    // Every section here has 32-bit pixels, so the DC has no say in the format.
    return CreateBitmap(nWidth, nHeight, 1, 32, nullptr);
}

int CBitmap::GetBitmap(BITMAP *pBitMap) const
{
    if (m_hObject == nullptr || pBitMap == nullptr)
        return 0;
    *pBitMap = {};
    pBitMap->bmWidth = m_hObject->Width();
    pBitMap->bmHeight = m_hObject->Height();
    pBitMap->bmWidthBytes = m_hObject->Width() * 4;
    // Points at the live pixels, not a copy, and is valid only while the bitmap keeps this
    // section. A width of 10 gives 40 bytes a row above.
    pBitMap->bmBits = m_hObject->Bits();
    return int(sizeof(BITMAP));
}

CSize CBitmap::GetSize() const
{
    return m_hObject != nullptr ? CSize{m_hObject->Width(), m_hObject->Height()} : CSize{};
}

// Takes ownership of the handle and deletes the section held before. Null is refused and changes
// nothing.
BOOL CBitmap::Attach(HBITMAP hBitmap)
{
    if (hBitmap == nullptr)
        return FALSE;
    DeleteObject();
    m_hObject = hBitmap;
    return TRUE;
}

// Ownership passes to the caller, and the destructor then finds nothing to delete.
HBITMAP CBitmap::Detach()
{
    HBITMAP bitmap = m_hObject;
    m_hObject = nullptr;
    return bitmap;
}

// Clearing the pointer lets this be called again, as the destructor does; the second call just
// returns FALSE.
BOOL CBitmap::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    delete m_hObject;
    m_hObject = nullptr;
    return TRUE;
}

// ---- icons and cursors

HICON AfxLoadIcon(UINT nIDResource) { return iconOfResource(findIconResource(nIDResource)); }
// A cursor is an icon whose hot spot comes from the resource table. The caller releases it with
// DestroyCursor.
HCURSOR AfxLoadCursor(UINT nIDResource) { return iconOfResource(findCursorResource(nIDResource)); }

HCURSOR AfxLoadStandardCursor(UINT nIDCursor)
{
    static const std::map<UINT, Qt::CursorShape> shapes = {
        {IDC_ARROW, Qt::ArrowCursor},         {IDC_IBEAM, Qt::IBeamCursor},
        {IDC_WAIT, Qt::WaitCursor},           {IDC_CROSS, Qt::CrossCursor},
        {IDC_UPARROW, Qt::UpArrowCursor},     {IDC_SIZENWSE, Qt::SizeFDiagCursor},
        {IDC_SIZENESW, Qt::SizeBDiagCursor},  {IDC_SIZEWE, Qt::SizeHorCursor},
        {IDC_SIZENS, Qt::SizeVerCursor},      {IDC_SIZEALL, Qt::SizeAllCursor},
        {IDC_NO, Qt::ForbiddenCursor},        {IDC_HAND, Qt::PointingHandCursor},
        {IDC_APPSTARTING, Qt::BusyCursor},
    };
    // One entry for each cursor asked for, so the same number gives the same handle each time. A
    // map never moves its nodes, so the addresses handed out stay valid as it grows.
    static std::map<UINT, AFX_ICON> standard;
    auto shape = shapes.find(nIDCursor);
    // An unknown number must not reach the table, where the lookup would create an entry for it.
    if (shape == shapes.end())
        return nullptr;
    AFX_ICON &cursor = standard[nIDCursor];
    cursor.shape = int(shape->second);
    return &cursor;
}

HCURSOR LoadCursorFromFile(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Read whole, because both the image decoder and the hot spot lookup need the bytes.
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("RIFF"))
        return nullptr;  // animated
    QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return nullptr;
    return new AFX_ICON{image, hotSpotOfCursorFile(bytes)};
}

BOOL DestroyIcon(HICON hIcon)
{
    if (hIcon == nullptr)
        return FALSE;
    // Standard cursors belong to the static table and are not deleted, though the call still
    // succeeds.
    if (hIcon->shape < 0) {
        // Must come before the delete, or GetCursor would return a dangling handle and the
        // override would stay on.
        if (shownCursor == hIcon)
            SetCursor(nullptr);
        delete hIcon;
    }
    return TRUE;
}

BOOL DestroyCursor(HCURSOR hCursor) { return DestroyIcon(hCursor); }

CSize GetIconSize(HICON hIcon)
{
    if (hIcon == nullptr)
        return {};
    // A shape carries no pixels to measure, so a fixed size is reported.
    if (hIcon->shape >= 0)
        return {32, 32};
    return {hIcon->image.width(), hIcon->image.height()};
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    static CURSOR_RESET *reset = nullptr;
    // The filter is made once, at the first call with an application object, which then owns it.
    if (reset == nullptr && qApp != nullptr) {
        reset = new CURSOR_RESET;
        reset->setParent(qApp);
        qApp->installEventFilter(reset);
    }
    HCURSOR before = shownCursor;
    shownCursor = hCursor;
    // Null removes the override, and widgets show their own cursors again.
    if (hCursor == nullptr) {
        if (overrideSet)
            QApplication::restoreOverrideCursor();
        overrideSet = false;
    } else if (overrideSet) {
        // Replaces the top of the stack instead of pushing. After A, then B, then null, the one
        // restore leaves the stack empty; pushing twice would leave A showing.
        QApplication::changeOverrideCursor(qtCursorOf(hCursor));
    } else {
        QApplication::setOverrideCursor(qtCursorOf(hCursor));
        overrideSet = true;
    }
    return before;
}

HCURSOR GetCursor() { return shownCursor; }

BOOL DrawIcon(CDC *pDC, int x, int y, HICON hIcon)
{
    // Standard cursors have no image to draw and are refused.
    if (pDC == nullptr || hIcon == nullptr || hIcon->shape >= 0)
        return FALSE;
    QImage target = imageOver(pDC->Target());
    QPainter painter(&target);
    // The painter is new and lacks the DC's translation, so the origin is added here.
    CPoint origin = pDC->GetViewportOrg();
    painter.drawImage(x + origin.x, y + origin.y, hIcon->image);
    return TRUE;
}

// The leading :: picks the global function; without it the member would be found instead.
BOOL CDC::DrawIcon(int x, int y, AFX_ICON *hIcon) { return ::DrawIcon(this, x, y, hIcon); }

// ---- image lists

struct CImageList::IMPL {
    bool created = false;
    int cx = 0, cy = 0;
    UINT flags = 0;
    // CLR_NONE means no background: Draw then leaves the target visible through masked pixels.
    COLORREF background = CLR_NONE;
    std::vector<QImage> images;  // ARGB32, transparent where masked

    bool masked() const { return (flags & ILC_MASK) != 0; }
    // Cuts the strip into images; the mask hides where it is white.
    int addStrip(const QImage &strip, const QImage *mask, const QColor *maskColour)
    {
        // A taller strip is accepted and only its top cy rows are used.
        if (!created || strip.isNull() || cx <= 0 || strip.height() < cy)
            return -1;
        int first = int(images.size());
        // Only whole cells count: a strip 50 wide with cx 16 gives images at 0, 16 and 32, and the
        // last 2 columns are ignored.
        for (int x = 0; x + cx <= strip.width(); x += cx) {
            // The copy has its own pixels, so the strip may be deleted after the call. The pixels
            // start out opaque.
            QImage image = strip.copy(x, 0, cx, cy).convertToFormat(QImage::Format_ARGB32);
            if (masked()) {
                for (int row = 0; row < cy; ++row) {
                    auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
                    for (int col = 0; col < cx; ++col) {
                        // Any pixel that isn't black counts as hiding, and cells beyond the mask's
                        // edges stay visible. The top byte is left out of both comparisons, as it
                        // is no part of the colour.
                        bool hidden = (mask != nullptr && col + x < mask->width() && row < mask->height() &&
                                       (mask->pixel(col + x, row) & 0xFFFFFF) != 0) ||
                                      (maskColour != nullptr && (line[col] & 0xFFFFFF) == (maskColour->rgb() & 0xFFFFFF));
                        if (hidden)
                            line[col] = 0;
                    }
                }
            }
            images.push_back(image);
        }
        // The index of the first new image: a list of 4 given a strip of 3 returns 4. A strip
        // narrower than one cell adds nothing and gives -1.
        return int(images.size()) > first ? first : -1;
    }
};

namespace {

// One drag at a time, over one window.
struct DRAG_STATE {
    QImage image;
    // The point within the image that stays under the pointer.
    QPoint hotSpot;
    // A child of the locked window, which may delete it; the QPointer then becomes null by itself.
    QPointer<QLabel> overlay;
    // The label's top left corner in the locked window's coordinates, kept after the label is
    // gone.
    QPoint place;
    bool begun = false;
};
DRAG_STATE dragState;

} // namespace

CImageList::CImageList() : m_impl(std::make_unique<IMPL>()) {}
CImageList::~CImageList() = default;

// Bad sizes leave the list as it was; good ones start it over, dropping its images and background.
// The last two arguments have no effect.
BOOL CImageList::Create(int cx, int cy, UINT nFlags, int, int)
{
    if (cx <= 0 || cy <= 0)
        return FALSE;
    *m_impl = {};
    m_impl->created = true;
    m_impl->cx = cx;
    m_impl->cy = cy;
    m_impl->flags = nFlags;
    return TRUE;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    CBitmap strip;
    if (!strip.LoadBitmap(nBitmapID))
        return FALSE;
    // The strip's height is the cell's height: a bitmap of 64 by 16 with cx 16 becomes four images
    // of 16 by 16. The list gets a mask only when there is a colour to mask by.
    if (!Create(cx, strip.GetSize().cy, ILC_COLOR24 | (crMask != CLR_NONE ? ILC_MASK : 0u), 0, nGrow))
        return FALSE;
    // A bitmap narrower than one cell adds nothing, and the list is then taken down again so that
    // a failed call doesn't leave an empty one.
    if (Add(&strip, crMask) < 0) {
        DeleteImageList();
        return FALSE;
    }
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_impl->created)
        return FALSE;
    *m_impl = {};
    return TRUE;
}

BOOL CImageList::IsCreated() const { return m_impl->created; }

int CImageList::Add(CBitmap *pbmImage, CBitmap *pbmMask)
{
    if (pbmImage == nullptr || pbmImage->m_hObject == nullptr)
        return -1;
    QImage mask;
    if (pbmMask != nullptr && pbmMask->m_hObject != nullptr)
        mask = imageOver(*static_cast<const CDIBSection *>(pbmMask->m_hObject));
    // The cast to const picks the read-only view of the pixels. Both views need to last only for
    // this call, as the cells are copied.
    return m_impl->addStrip(imageOver(*static_cast<const CDIBSection *>(pbmImage->m_hObject)),
                            mask.isNull() ? nullptr : &mask, nullptr);
}

int CImageList::Add(CBitmap *pbmImage, COLORREF crMask)
{
    if (pbmImage == nullptr || pbmImage->m_hObject == nullptr)
        return -1;
    QColor colour = maskColorOf(crMask);
    // The pointer to the local colour is used only within the call; CLR_NONE leaves each pixel
    // visible.
    return m_impl->addStrip(imageOver(*static_cast<const CDIBSection *>(pbmImage->m_hObject)), nullptr,
                            crMask == CLR_NONE ? nullptr : &colour);
}

int CImageList::Add(HICON hIcon)
{
    if (hIcon == nullptr || hIcon->shape >= 0 || !m_impl->created)
        return -1;
    // Stretched to the cell without keeping its proportions, so that the list's images share one
    // size.
    QImage image = hIcon->image.scaled(m_impl->cx, m_impl->cy).convertToFormat(QImage::Format_ARGB32);
    if (!m_impl->masked()) {
        // No mask: the icon shows on black, as the list keeps no opacity.
        QImage opaque(image.size(), QImage::Format_ARGB32);
        opaque.fill(Qt::black);
        // The unnamed painter ends with this statement, before the image is handed on.
        QPainter(&opaque).drawImage(0, 0, image);
        image = opaque;
    }
    m_impl->images.push_back(image);
    return int(m_impl->images.size()) - 1;
}

// Works by appending and moving: with 5 images and index 2, Add puts the new one at 5, it is
// copied to 2, and the list is cut back to 5. A wider strip adds several, of which only the first
// is used.
BOOL CImageList::Replace(int nImage, CBitmap *pbmImage, CBitmap *pbmMask)
{
    if (nImage < 0 || nImage >= GetImageCount())
        return FALSE;
    std::size_t before = m_impl->images.size();
    if (Add(pbmImage, pbmMask) < 0)
        return FALSE;
    m_impl->images[std::size_t(nImage)] = m_impl->images[before];
    m_impl->images.resize(before);
    return TRUE;
}

BOOL CImageList::Remove(int nImage)
{
    // Here -1 means all the images; the list itself stays created with its sizes and flags.
    if (nImage == -1) {
        m_impl->images.clear();
        return TRUE;
    }
    if (nImage < 0 || nImage >= GetImageCount())
        return FALSE;
    // Later images move down by one: after removing 1, the former 3 is found at 2.
    m_impl->images.erase(m_impl->images.begin() + nImage);
    return TRUE;
}

int CImageList::GetImageCount() const { return int(m_impl->images.size()); }
CSize CImageList::GetImageSize() const { return {m_impl->cx, m_impl->cy}; }

HICON CImageList::ExtractIcon(int nImage)
{
    if (nImage < 0 || nImage >= GetImageCount())
        return nullptr;
    // A new handle for the caller to destroy. It keeps its pixels even if the list later changes
    // or goes away.
    return new AFX_ICON{m_impl->images[std::size_t(nImage)], QPoint()};
}

COLORREF CImageList::SetBkColor(COLORREF cr)
{
    COLORREF before = m_impl->background;
    m_impl->background = cr;
    return before;
}

COLORREF CImageList::GetBkColor() const { return m_impl->background; }

BOOL CImageList::Draw(CDC *pDC, int nImage, CPoint pt, UINT nStyle)
{
    if (pDC == nullptr || nImage < 0 || nImage >= GetImageCount())
        return FALSE;
    const QImage &image = m_impl->images[std::size_t(nImage)];
    QImage target = imageOver(pDC->Target());
    QPainter painter(&target);
    CPoint origin = pDC->GetViewportOrg();
    QPoint at(pt.x + origin.x, pt.y + origin.y);
    // In a list without a mask the images are opaque, so this gives a plain black cell.
    if (nStyle & ILD_MASK) {
        // The mask itself: black where the image shows, white where not.
        QImage mask(image.size(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.setPixel(x, y, qAlpha(image.pixel(x, y)) != 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        painter.drawImage(at, mask);
        return TRUE;
    }
    // The whole cell is filled before the image is drawn over it, so the colour shows only through
    // the masked pixels.
    if (m_impl->masked() && m_impl->background != CLR_NONE && !(nStyle & ILD_TRANSPARENT))
        painter.fillRect(QRect(at, image.size()), maskColorOf(m_impl->background));
    painter.drawImage(at, image);
    return TRUE;
}

BOOL CImageList::BeginDrag(int nImage, CPoint ptHotSpot)
{
    if (nImage < 0 || nImage >= GetImageCount())
        return FALSE;
    // Must come before the fields are set, as it resets them all and removes the label of an
    // earlier drag.
    EndDrag();
    // Held apart from the list, which may change while the drag goes on.
    dragState.image = m_impl->images[std::size_t(nImage)];
    dragState.hotSpot = QPoint(ptHotSpot.x, ptHotSpot.y);
    dragState.begun = true;
    return TRUE;
}

BOOL CImageList::DragEnter(CWnd *pWndLock, CPoint point)
{
    if (!dragState.begun)
        return FALSE;
    QWidget *lock = nullptr;
    // Without a usable window the drag falls back to the main one; with neither it fails.
    if (pWndLock != nullptr && pWndLock->Peer() != nullptr)
        lock = pWndLock->Peer()->widget;
    else if (CWinApp *app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr && app->m_pMainWnd->Peer())
        lock = app->m_pMainWnd->Peer()->widget;
    if (lock == nullptr)
        return FALSE;
    // Entering another window drops the label from the one before.
    delete dragState.overlay.data();
    auto *overlay = new QLabel(lock);
    // Otherwise the label, lying under the pointer, would take the mouse events meant for the
    // window.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setAttribute(Qt::WA_TranslucentBackground);
    overlay->setPixmap(QPixmap::fromImage(dragState.image));
    overlay->resize(dragState.image.size());
    // Stored before DragMove, which does nothing without a label. Placing comes before showing, so
    // the image doesn't first appear in the corner.
    dragState.overlay = overlay;
    DragMove(point);
    overlay->show();
    overlay->raise();
    return TRUE;
}

BOOL CImageList::DragMove(CPoint pt)
{
    if (dragState.overlay.isNull())
        return FALSE;
    // The hot spot lands on the given point: (100, 50) with a spot of (8, 8) puts the label at
    // (92, 42).
    dragState.place = QPoint(pt.x, pt.y) - dragState.hotSpot;
    dragState.overlay->move(dragState.place);
    return TRUE;
}

BOOL CImageList::DragShowNolock(BOOL bShow)
{
    if (dragState.overlay.isNull())
        return FALSE;
    // Only hides or shows: the label stays, and DragMove still moves it while hidden.
    dragState.overlay->setVisible(bShow != FALSE);
    return TRUE;
}

BOOL CImageList::DragLeave(CWnd *)
{
    if (dragState.overlay.isNull())
        return FALSE;
    // The QPointer clears itself on the delete. The drag stays begun, so DragEnter can show the
    // image again.
    delete dragState.overlay.data();
    return TRUE;
}

void CImageList::EndDrag()
{
    // Deleting null does nothing, so this may be called with no drag under way, as BeginDrag does.
    delete dragState.overlay.data();
    dragState = {};
}

BOOL CImageList::GetDragImagePlace(CPoint *pTopLeft, BOOL *pShown)
{
    bool shown = !dragState.overlay.isNull() && dragState.overlay->isVisible();
    if (pTopLeft != nullptr)
        *pTopLeft = {dragState.place.x(), dragState.place.y()};
    if (pShown != nullptr)
        *pShown = shown;
    // Tells whether a drag has begun, not whether its image is visible; that goes to pShown.
    // Either pointer may be null.
    return dragState.begun;
}
