// The device context as a QPainter on the DIB section's QImage.  Raster
// operations map to Qt's raster composition modes, so XOR drawn twice
// restores the image bit for bit.
#include "app/afx/afx_dc.h"
#include "app/afx/qt/peer.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <QImage>
#include <QPainter>

// Wraps one QPainter per CDC around the image held by a CDIBSection, open from the DC's
// constructor to its destructor. The DC keeps the selected pen, brush, font, position and raster
// operation as plain members, and each drawing call sets up the painter from them afresh, so
// nothing may rely on the painter's state left by an earlier call. Shapes are built from filled
// rectangles to fix exactly which pixels are touched, and text goes through Qt's font metrics. The
// section must outlive the DC, which refers to it and ends its painter on it.
struct CDIBSection::IMPL {
    QImage image;
};

struct CDC::IMPL {
    QPainter painter;
};

// Needs the font's pixel size set beforehand, since the average width is measured at that size. An
// average of 6 with a wanted width of 9 gives int(150.5), a stretch of 150 percent.
void afxApplyFontWidth(QFont &font, int width)
{
    if (width <= 0)
        return;
    // The face's own average width at the size, stretched to the width.
    const double own = QFontMetricsF(font).averageCharWidth();
    // Keeps the division below away from zero for a face that reports no width.
    if (own <= 0.0)
        return;
    font.setStretch(std::clamp(int(100.0 * width / own + 0.5), 1, 4000));
}

namespace {

// A COLORREF holds red in its lowest byte, so 0x000000FF is pure red; QRgb has red and blue the
// other way round.
QColor colorOf(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

COLORREF colorrefOf(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

QFont qtFontOf(const CFont &font)
{
    QFont f(QString::fromStdString(font.m_face));
    // The sign of the height is dropped, so -13 and 13 both give 13 pixels. Zero becomes 1, as Qt
    // refuses a pixel size of zero.
    f.setPixelSize(std::max(std::abs(font.m_height), 1));
    // Weights collapse to two steps: everything below FW_BOLD is drawn as normal.
    f.setWeight(font.m_weight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    f.setItalic(font.m_italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    afxApplyFontWidth(f, font.m_width);
    return f;
}

int qtFlagsOf(UINT format)
{
    // As the class library: only a single line is centred vertically.
    int flags = (format & DT_VCENTER) && (format & DT_SINGLELINE) ? Qt::AlignVCenter : Qt::AlignTop;
    // When both are given, DT_CENTER wins over DT_RIGHT.
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
        flags |= Qt::TextWordWrap;
    if (format & DT_SINGLELINE)
        flags |= Qt::TextSingleLine;
    return flags;
}

// Modes not listed, the plain copy pen among them, overwrite the destination.
QPainter::CompositionMode modeOf(int rop)
{
    switch (rop) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_Source;
    }
}

} // namespace

CDIBSection::CDIBSection(int width, int height) : impl(std::make_unique<IMPL>())
{
    // At least one pixel each way, as an empty QImage is null and a painter can't begin on it.
    // With 32-bit pixels the rows have no padding, so Bits() can be walked as one array of width
    // times height.
    impl->image = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    impl->image.fill(Qt::white);
}

CDIBSection::~CDIBSection() = default;
int CDIBSection::Width() const { return impl->image.width(); }
int CDIBSection::Height() const { return impl->image.height(); }
// The non-const bits() detaches the image if its data is shared, while constBits() below never
// copies.
uint32_t *CDIBSection::Bits() { return reinterpret_cast<uint32_t *>(impl->image.bits()); }
const uint32_t *CDIBSection::Bits() const { return reinterpret_cast<const uint32_t *>(impl->image.constBits()); }

CDC::CDC(CDIBSection &target) : m_target(target), m_impl(std::make_unique<IMPL>())
{
    m_pen = &m_defaultPen;
    m_brush = &m_defaultBrush;
    m_font = &m_defaultFont;
    m_impl->painter.begin(&target.impl->image);
    // Without smoothing an edge pixel is either drawn or not, which XOR drawing and GetPixel
    // depend on.
    m_impl->painter.setRenderHint(QPainter::Antialiasing, false);
}

CDC::~CDC() { m_impl->painter.end(); }

// The DC keeps the pointer without owning it, so the pen must live as long as it is selected. Null
// goes back to the DC's own default, which can also be the pointer returned.
CPen *CDC::SelectObject(CPen *pen)
{
    CPen *old = m_pen;
    m_pen = pen != nullptr ? pen : &m_defaultPen;
    return old;
}

CBrush *CDC::SelectObject(CBrush *brush)
{
    CBrush *old = m_brush;
    m_brush = brush != nullptr ? brush : &m_defaultBrush;
    return old;
}

// Takes effect at the next LineTo or Rectangle; fills, single pixels, blits and text choose their
// own mode.
int CDC::SetROP2(int mode)
{
    int old = m_rop;
    m_rop = mode;
    return old;
}

int CDC::GetROP2() const { return m_rop; }

int CDC::SetMapMode(int mode)
{
    int old = m_mapMode;
    m_mapMode = mode;
    return old;
}

CPoint CDC::SetViewportOrg(CPoint origin)
{
    CPoint old = m_viewportOrg;
    m_viewportOrg = origin;
    // Cleared first, so that origins replace each other: (10, 10) followed by (20, 20) shifts by
    // 20, not 30.
    m_impl->painter.resetTransform();
    m_impl->painter.translate(origin.x, origin.y);
    return old;
}

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old = m_pos;
    m_pos = {x, y};
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    // A null pen or a line of no length draws nothing, yet the position still moves below.
    if (m_pen->m_style != PS_NULL && (x != m_pos.x || y != m_pos.y)) {
        // Pixel by pixel along the line, the end left out, so that joined
        // lines and XOR drawing touch each pixel once.
        QPainter &p = m_impl->painter;
        p.setCompositionMode(modeOf(m_rop));
        // No outline, so that drawRect covers exactly the w by w square.
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(m_pen->m_color));
        int dx = std::abs(x - m_pos.x), dy = -std::abs(y - m_pos.y);
        int sx = m_pos.x < x ? 1 : -1, sy = m_pos.y < y ? 1 : -1;
        // Bresenham's error term. From (0, 0) to (3, 1) it starts at 2 and the loop draws (0, 0),
        // (1, 0) and (2, 1), then stops on the end point.
        int err = dx + dy, px = m_pos.x, py = m_pos.y;
        int w = std::max(m_pen->m_width, 1);
        while (px != x || py != y) {
            // A width of 3 reaches one pixel to each side of the line; a width of 2 adds its extra
            // pixel to the right and below.
            p.drawRect(QRect(px - (w - 1) / 2, py - (w - 1) / 2, w, w));
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; px += sx; }
            if (e2 <= dx) { err += dx; py += sy; }
        }
    }
    m_pos = {x, y};
    return TRUE;
}

// The right and bottom edges are exclusive: (0, 0, 10, 5) covers columns 0 to 9 and rows 0 to 4.
// The fill comes first, so the outline lies over it.
BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    QPainter &p = m_impl->painter;
    p.setCompositionMode(modeOf(m_rop));
    p.setPen(Qt::NoPen);
    if (!m_brush->m_null) {
        p.setBrush(colorOf(m_brush->m_color));
        p.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    }
    // Each side leaves out its end, where the next one starts, so a thin pen draws each corner
    // once. The current position is saved because MoveTo and LineTo change it.
    if (m_pen->m_style != PS_NULL) {
        CPoint keep = m_pos;
        MoveTo(left, top);
        LineTo(right - 1, top);
        LineTo(right - 1, bottom - 1);
        LineTo(left, bottom - 1);
        LineTo(left, top);
        m_pos = keep;
    }
    return TRUE;
}

void CDC::FillSolidRect(const CRect &rect, COLORREF color)
{
    QPainter &p = m_impl->painter;
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), colorOf(color));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    QPainter &p = m_impl->painter;
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(x, y, 1, 1), colorOf(color));
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    // Reads what has been drawn so far: the painter draws straight into
    // the image's memory.
    QPoint at = m_impl->painter.transform().map(QPoint(x, y));
    // The point is already in image pixels: with the origin at (10, 10), asking for (-3, 0) reads
    // (7, 10).
    const QImage &image = m_target.impl->image;
    if (!image.rect().contains(at))
        return 0xFFFFFFFF;
    return colorrefOf(image.pixel(at));
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC *source, int sx, int sy, DWORD rop)
{
    if (source == nullptr)
        return FALSE;
    // A separate copy, so that a blit within one image reads the pixels as they were before it.
    // Parts of the area beyond the source image come out black.
    QImage part = source->m_target.impl->image.copy(QRect(sx, sy, width, height));
    QPainter &p = m_impl->painter;
    p.setCompositionMode(rop == SRCINVERT ? QPainter::RasterOp_SourceXorDestination
                                          : QPainter::CompositionMode_Source);
    p.drawImage(QPoint(x, y), part);
    return TRUE;
}

CFont *CDC::SelectObject(CFont *font)
{
    CFont *old = m_font;
    m_font = font != nullptr ? font : &m_defaultFont;
    return old;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    COLORREF old = m_textColor;
    m_textColor = color;
    return old;
}

BOOL CDC::TextOut(int x, int y, const std::string &text)
{
    QPainter &p = m_impl->painter;
    // Text ignores the raster operation; its glyph edges blend into what is already there.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(qtFontOf(*m_font));
    p.setPen(colorOf(m_textColor));
    QFontMetrics metrics(p.font());
    // Qt places text by its baseline, the caller by its top: y 20 with an ascent of 11 gives a
    // baseline at 31.
    p.drawText(QPoint(x, y + metrics.ascent()), QString::fromStdString(text));
    return TRUE;
}

CSize CDC::GetTextExtent(const std::string &text) const
{
    // Measured as DrawText lays a line out, so the two agree.
    QFontMetrics metrics(qtFontOf(*m_font));
    QRect used = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                      QString::fromStdString(text));
    // The height is the font's, not that of the ink, so an empty string still has the height of a
    // line.
    return {used.width(), metrics.height()};
}

// The returned height is the measured one whether or not the text is drawn. The rectangle must not
// be null.
int CDC::DrawText(const std::string &text, CRect *rect, UINT format)
{
    QFont font = qtFontOf(*m_font);
    QFontMetrics metrics(font);
    QRect box(rect->left, rect->top, rect->Width(), rect->Height());
    QString qtext = QString::fromStdString(text);
    // Measured from the top: the box is open below.
    const int measureFlags = (qtFlagsOf(format) & ~int(Qt::AlignBottom | Qt::AlignVCenter)) | Qt::AlignTop;
    QRect used = metrics.boundingRect(QRect(box.left(), box.top(), box.width(), 1 << 20), measureFlags, qtext);
    // Only measures: left and top stay, right and bottom move, and nothing is drawn.
    if (format & DT_CALCRECT) {
        // As wide as the widest line: narrower than asked when the text is
        // short, wider when one word does not fit.
        rect->bottom = rect->top + used.height();
        rect->right = rect->left + used.width();
        return used.height();
    }
    QPainter &p = m_impl->painter;
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setFont(font);
    p.setPen(colorOf(m_textColor));
    // Here the real box and the full flags apply, so vertical centring happens only when drawing.
    p.drawText(box, qtFlagsOf(format), qtext);
    return used.height();
}
