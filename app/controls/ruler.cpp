/*
 * Draws the two rulers and the corner of a picture window and keeps the state they share. CRulers
 * holds the scheme, unit, zoom, origin and marks; the rulers and the corner are its members and
 * reach back to it through a raw owner pointer set in SubclassItem. A change to that state
 * invalidates windows, and the next paint reads zoom and resolution from the view, asks
 * ruler_scale for the ticks and lays the mark on top. Positions are kept in view client
 * coordinates and shifted by ViewOffset when a ruler is drawn. A drag from the corner ends in
 * CRulers::SetOrigin.
 */
#include "app/controls/ruler.h"

#include "app/afx/afx_image.h"
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_wnd.h"
#include "app/controls/pix_store_preview.h"
#include "platform/settings_file.h"
#include "resources/string_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Thickness of a plain tile across the ruler: LoadTiles uses it as the height of the top tile and
// the width of the left one.
constexpr int32_t RULER_TILE_DEPTH = 19;
// Tick font: 8 points on a 96-dpi screen, light.
constexpr int RULER_FONT_HEIGHT = 10;
constexpr int RULER_FONT_WEIGHT = 300;
// The unit's number is added to this to find its name, so unit 2 reads string 1023.
constexpr UINT RULER_UNIT_NAMES = 1021;

// The columns follow RULER_SCHEME: id, top and left bitmap, text, tick and highlight colours, tile
// length, face. The row of RULER_SCHEME_FIRST has to stay, because the constructor and SetScheme
// use its address without testing for null.
const RULER_SCHEME RULER_SCHEMES[] = {
    {6150, 6374, 6375, RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255), 8, RGB(192, 192, 192)},
    {6151, 6362, 6365, RGB(51, 0, 0), RGB(102, 51, 0), RGB(255, 255, 255), 128, RGB(222, 184, 135)},
    {6152, 6367, 6366, RGB(255, 255, 255), RGB(255, 255, 255), RGB(34, 34, 34), 64, RGB(64, 64, 64)},
    {6153, 6363, 6364, RGB(0, 0, 0), RGB(102, 0, 0), RGB(255, 255, 255), 128, RGB(230, 220, 200)},
    {6154, 6368, 6369, RGB(255, 255, 255), RGB(255, 204, 153), RGB(51, 0, 0), 128, RGB(102, 51, 0)},
    {6155, 355, 356, RGB(0, 51, 0), RGB(85, 85, 85), RGB(255, 255, 255), 128, RGB(200, 220, 200)},
    {6156, 6372, 6373, RGB(255, 255, 0), RGB(255, 255, 102), RGB(102, 0, 0), 128, RGB(153, 0, 0)},
    {6157, 6370, 6371, RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255), 64, RGB(255, 255, 255)},
};

// The right and bottom edges lie outside: a rectangle from 0 to 100 holds 99 but not 100.
bool rulerPointIn(const CRect &r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// A COLORREF has red in its low byte, a pixel here has blue there, so the two change places and
// the top byte is set to 255. RGB(222, 184, 135) is 0x0087B8DE and becomes 0xFFDEB887.
uint32_t rulerPixelOf(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// The bitmap resource, or a tile of the plain face the size the scheme
// gives it.
std::unique_ptr<CDIBSection> loadTile(UINT id, int width, int height, COLORREF face)
{
    CBitmap bitmap;
    if (bitmap.LoadBitmap(id)) {
        CSize size = bitmap.GetSize();
        if (size.cx > 0 && size.cy > 0) {
            auto tile = std::make_unique<CDIBSection>(size.cx, size.cy);
            // A loaded bitmap keeps its own size, and width and height go unused. The pixels are
            // copied in one block, which relies on both sides having 32-bit pixels and rows
            // without padding.
            std::memcpy(tile->Bits(), bitmap.GetSafeHandle()->Bits(),
                        std::size_t(size.cx) * std::size_t(size.cy) * sizeof(uint32_t));
            return tile;
        }
    }
    auto tile = std::make_unique<CDIBSection>(width, height);
    std::fill(tile->Bits(), tile->Bits() + std::size_t(width) * std::size_t(height), rulerPixelOf(face));
    return tile;
}

// Inverts the rectangle's pixels inside the target.
void invertRect(CDC *pDC, CRect rect)
{
    // The pixels are changed directly in the target, past the DC, so the viewport origin has to be
    // added here and the rectangle cut to the target's bounds by hand.
    CDIBSection &target = pDC->Target();
    const CPoint org = pDC->GetViewportOrg();
    rect = {rect.left + org.x, rect.top + org.y, rect.right + org.x, rect.bottom + org.y};
    const int left = std::max<int>(0, rect.left), right = std::min(target.Width(), int(rect.right));
    const int top = std::max<int>(0, rect.top), bottom = std::min(target.Height(), int(rect.bottom));
    for (int y = top; y < bottom; ++y) {
        uint32_t *row = target.Bits() + std::size_t(y) * std::size_t(target.Width());
        // The top byte is left alone; white 0xFFFFFFFF becomes 0xFF000000, and a second pass would
        // bring it back.
        for (int x = left; x < right; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

// Copies a tile across the rectangle, repeating it from the rectangle's
// corner.
void fillWithTile(CDC *pDC, const CRect &rect, const CDIBSection *tile)
{
    // Without this test an empty tile would lead to a remainder by zero below.
    if (tile == nullptr || tile->Width() <= 0 || tile->Height() <= 0)
        return;
    for (int y = rect.top; y < rect.bottom; ++y) {
        // Counting from the rectangle's corner keeps the remainder from going negative. With a
        // tile 8 wide, column 19 takes the tile's column 3.
        const uint32_t *line = tile->Bits() + std::size_t((y - rect.top) % tile->Height()) * std::size_t(tile->Width());
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t p = line[(x - rect.left) % tile->Width()];
            pDC->SetPixel(x, y, RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    }
}

} // namespace

// The result points into the static table, so it may be kept, as CRulers does in m_pScheme.
const RULER_SCHEME *findRulerScheme(int32_t id)
{
    for (const RULER_SCHEME &scheme : RULER_SCHEMES)
        if (scheme.id == id)
            return &scheme;
    return nullptr;
}

// ---- CRuler

IMPLEMENT_DYNAMIC(CRuler, CStatic)

BEGIN_MESSAGE_MAP(CRuler, CStatic)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CRuler::CRuler() = default;
CRuler::~CRuler() = default;

WND_PEER *CRuler::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The owner and direction are stored before the window is created, so that handlers running from
// then on find them. The new window takes over the item's place, style and id, but without a
// border, which would take pixels from the client area the ticks are measured in.
BOOL CRuler::SubclassItem(CWnd *pBar, UINT nID, CRulers *pOwner, BOOL bVertical)
{
    m_pOwner = pOwner;
    m_bVertical = bVertical;
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pBar, nID, &place, &style))
        return FALSE;
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pBar, nID))
        return FALSE;
    AfxSetMouseTracking(this, TRUE);
    return TRUE;
}

// The origin is kept in view coordinates, so the offset is added to turn it into this ruler's own:
// an origin of 30 with an offset of 20 is passed on as 50. The owner must be set.
std::vector<RULER_TICK> CRuler::Ticks() const
{
    CRect client;
    GetClientRect(&client);
    const CPoint origin = m_pOwner->Origin();
    return ruler_scale::rulerTicks(m_pOwner->Unit(), m_pOwner->Resolution(), m_pOwner->Zoom(),
                                   (m_bVertical ? origin.y : origin.x) + ViewOffset(),
                                   m_bVertical ? client.Height() : client.Width());
}

int CRuler::ViewOffset() const
{
    RULER_VIEW *view = m_pOwner != nullptr ? m_pOwner->View() : nullptr;
    if (view == nullptr || !IsWindow())
        return 0;
    // Both starts are compared in screen coordinates: a view whose left edge is at 119 and a ruler
    // starting at 100 give 19.
    const CRect viewClient = view->ScreenClientRect();
    if (viewClient.Width() <= 0 || viewClient.Height() <= 0)
        return 0;
    CPoint start{0, 0};
    ClientToScreen(&start);
    return m_bVertical ? viewClient.top - start.y : viewClient.left - start.x;
}

// The mouse over a ruler is no longer over the picture, so the marks go.
void CRuler::OnMouseMove(UINT, CPoint)
{
    if (m_pOwner != nullptr)
        m_pOwner->HideMarks(FALSE);
}

void CRuler::EraseBackground(CDC *pDC, const CRect &client)
{
    fillWithTile(pDC, client, m_pOwner->Tile(m_bVertical));
}

void CRuler::OnPaintDC(CDC *pDC)
{
    if (m_pOwner == nullptr)
        return;
    // Zoom and resolution are fetched before anything is drawn, so a paint picks up a change in
    // the view that nobody announced.
    m_pOwner->UpdateFromView();
    CRect client;
    GetClientRect(&client);
    EraseBackground(pDC, client);
    if (m_bVertical)
        DrawVertical(pDC, client);
    else
        DrawHorizontal(pDC, client);
    // The mark over what was just drawn.
    const CPoint mark = m_pOwner->Marks();
    // The hidden value is tested before the offset is added: -200 with an offset of 250 would
    // otherwise show a line at 50. A mark at 40 with an offset of 19 inverts column 59 alone.
    const int offset = ViewOffset();
    if (m_bVertical && mark.y != RULER_MARK_HIDDEN)
        invertRect(pDC, {1, mark.y + offset, client.right - 1, mark.y + offset + 1});
    else if (!m_bVertical && mark.x != RULER_MARK_HIDDEN)
        invertRect(pDC, {mark.x + offset, 1, mark.x + offset + 1, client.bottom - 1});
}

void CRuler::DrawVertical(CDC *pDC, const CRect &client)
{
    const RULER_SCHEME &scheme = m_pOwner->Scheme();
    CPen tickPen(PS_SOLID, 0, scheme.tick), highlightPen(PS_SOLID, 0, scheme.highlight);
    CFont *oldFont = pDC->SelectObject(m_pOwner->Font(TRUE));
    const COLORREF oldText = pDC->SetTextColor(scheme.text);
    CPen *oldPen = pDC->SelectObject(&tickPen);
    for (const RULER_TICK &tick : Ticks()) {
        const int y = tick.position;
        if (!tick.label.empty()) {
            const CSize extent = pDC->GetTextExtent(tick.label);
            // The box ends at the tick, so the label stands above its line. A label 14 by 12 at y
            // 100 on a ruler 20 wide gets the box (1, 88, 20, 100); one wider than the ruler
            // starts at the left and runs over the right edge.
            CRect box{client.left + 1, y - extent.cy, client.left + std::max<int>(extent.cx, client.Width()), y};
            pDC->DrawText(tick.label, &box, DT_CENTER | DT_SINGLELINE);
        }
        // The pen is chosen again for each tick because the previous one left the highlight pen
        // selected. The highlight runs one pixel below the tick, and both grow inward from the
        // right edge, which faces the picture.
        pDC->SelectObject(&tickPen);
        pDC->MoveTo(client.right, y);
        pDC->LineTo(client.right - tick.length, y);
        pDC->SelectObject(&highlightPen);
        pDC->MoveTo(client.right, y + 1);
        pDC->LineTo(client.right - tick.length, y + 1);
    }
    // The old pen goes back before the two local pens are destroyed, since a pen must not be
    // deleted while a DC still has it selected.
    pDC->SelectObject(oldPen);
    pDC->SetTextColor(oldText);
    pDC->SelectObject(oldFont);
}

void CRuler::DrawHorizontal(CDC *pDC, const CRect &client)
{
    const RULER_SCHEME &scheme = m_pOwner->Scheme();
    CPen tickPen(PS_SOLID, 0, scheme.tick), highlightPen(PS_SOLID, 0, scheme.highlight);
    CFont *oldFont = pDC->SelectObject(m_pOwner->Font(FALSE));
    const COLORREF oldText = pDC->SetTextColor(scheme.text);
    CPen *oldPen = pDC->SelectObject(&tickPen);
    // Worked out from the same unit, resolution and zoom that Ticks passes on, so the halfway
    // point below agrees with the ticks drawn.
    const RULER_SPACING spacing =
        ruler_scale::computeSpacing(m_pOwner->Unit(), m_pOwner->Resolution(), m_pOwner->Zoom());
    const int32_t n = ruler_scale::labelInterval(m_pOwner->Unit(), spacing.spacing);
    for (const RULER_TICK &tick : Ticks()) {
        const int x = tick.position;
        if (!tick.label.empty()) {
            // Tick 0 is the one at the origin, so the name appears once, and not at all when that
            // tick is out of sight.
            if (tick.k == 0) {
                // The unit's name halfway to the next label.
                const std::string name = loadString(int32_t(RULER_UNIT_NAMES + UINT(m_pOwner->Unit())));
                const CSize extent = pDC->GetTextExtent(name);
                // With a spacing of 10, 10 ticks to a label and x at 50, the name is centred on
                // 100. A fraction of the spacing is dropped before multiplying.
                const int cx = x + int(spacing.spacing) * n / 2, cy = client.Height() / 2;
                // The extra pixel on the right makes up for halving an odd width: 15 gives 7 + 8.
                // The box is also raised by 2 from the middle.
                CRect box{cx - extent.cx / 2, cy - extent.cy / 2 - 2, cx + extent.cx / 2 + 1, cy + extent.cy / 2 - 2};
                pDC->DrawText(name, &box, DT_CENTER | DT_SINGLELINE);
            }
            const CSize extent = pDC->GetTextExtent(tick.label);
            // Centred on the tick, with a pixel to spare on either side of the halves; the top
            // starts 2 above the client area to hold the label close to the edge.
            CRect box{x - extent.cx / 2 - 1, client.top - 2, x + extent.cx / 2 + 1, client.top + extent.cy};
            pDC->DrawText(tick.label, &box, DT_CENTER | DT_SINGLELINE);
        }
        pDC->SelectObject(&tickPen);
        pDC->MoveTo(x, client.bottom);
        pDC->LineTo(x, client.bottom - tick.length);
        pDC->SelectObject(&highlightPen);
        pDC->MoveTo(x + 1, client.bottom);
        pDC->LineTo(x + 1, client.bottom - tick.length);
    }
    pDC->SelectObject(oldPen);
    pDC->SetTextColor(oldText);
    pDC->SelectObject(oldFont);
}

// ---- CRulerCorner

IMPLEMENT_DYNAMIC(CRulerCorner, CStatic)

BEGIN_MESSAGE_MAP(CRulerCorner, CStatic)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CRulerCorner::CRulerCorner() = default;
CRulerCorner::~CRulerCorner() = default;

WND_PEER *CRulerCorner::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CRulerCorner::SubclassItem(CWnd *pBar, UINT nID, CRulers *pOwner)
{
    m_pOwner = pOwner;
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pBar, nID, &place, &style))
        return FALSE;
    return CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pBar, nID);
}

void CRulerCorner::OnPaintDC(CDC *pDC)
{
    if (m_pOwner == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    fillWithTile(pDC, client, m_pOwner->Tile(FALSE));
    // The frame: white along the top and left, grey along the bottom and
    // right, around the client area widened 2 to the left, 1 up and down.
    const CRect frame{client.left - 2, client.top - 1, client.right, client.bottom + 1};
    // With a client area of 19 by 19 the white lines fall on column -2 and row -1 and the grey
    // ones on column 18 and row 19, so of the frame just the right edge lies inside.
    CPen light(PS_SOLID, 0, RGB(255, 255, 255)), dark(PS_SOLID, 0, RGB(192, 192, 192));
    CPen *oldPen = pDC->SelectObject(&light);
    pDC->MoveTo(frame.left, frame.bottom - 1);
    pDC->LineTo(frame.left, frame.top);
    pDC->LineTo(frame.right - 1, frame.top);
    pDC->SelectObject(&dark);
    pDC->LineTo(frame.right - 1, frame.bottom - 1);
    pDC->LineTo(frame.left - 1, frame.bottom - 1);
    const RULER_SCHEME &scheme = m_pOwner->Scheme();
    CPen tickPen(PS_SOLID, 0, scheme.tick), highlightPen(PS_SOLID, 0, scheme.highlight);
    // The cross is two pixels thick. In a 20 by 20 corner the tick colour takes row 9 and column
    // 9, the highlight row 8 and column 10.
    const int a = client.Width() / 2, b = client.Height() / 2;
    pDC->SelectObject(&tickPen);
    pDC->MoveTo(a - 5, b - 1);
    pDC->LineTo(a + 5, b - 1);
    pDC->MoveTo(a - 1, b - 5);
    pDC->LineTo(a - 1, b + 5);
    pDC->SelectObject(&highlightPen);
    pDC->MoveTo(a - 5, b - 2);
    pDC->LineTo(a + 5, b - 2);
    pDC->MoveTo(a, b - 5);
    pDC->LineTo(a, b + 5);
    pDC->SelectObject(oldPen);
}

// Inverting a second time at m_point removes the lines, so this has to run before m_point changes.
// The flag guards against inverting where nothing is drawn, which would leave a cross behind.
void CRulerCorner::EraseCrossHair()
{
    RULER_VIEW *view = m_pOwner->View();
    if (m_bCrossShown && view != nullptr)
        view->InvertCrossHair(m_point);
    m_bCrossShown = FALSE;
}

// The capture keeps mouse messages coming here once the pointer has left the corner, which is
// where the drag takes place.
void CRulerCorner::OnLButtonDown(UINT, CPoint)
{
    m_pOwner->HideMarks(FALSE);
    m_bDragging = TRUE;
    m_bCrossShown = FALSE;
    m_point = {-1, -1};
    SetCapture();
}

void CRulerCorner::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    m_pOwner->HideMarks(FALSE);
    RULER_VIEW *view = m_pOwner->View();
    if (view == nullptr)
        return;
    ClientToScreen(&point);
    const CRect area = view->ScreenClientRect();
    // Outside the view the cross stays where it last was, and letting go there uses that point.
    if (!rulerPointIn(area, point))
        return;
    // Old cross off, point moved, new cross on: in another order the old lines would stay in the
    // picture.
    EraseCrossHair();
    m_point = {point.x - area.left, point.y - area.top};
    view->InvertCrossHair(m_point);
    m_bCrossShown = TRUE;
}

void CRulerCorner::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging)
        return;
    EraseCrossHair();
    ReleaseCapture();
    m_bDragging = FALSE;
    const CRect &picture = m_pOwner->PictureRect();
    // After a click without a move this is still (-1, -1). With a picture starting at (30, 20) the
    // clamp turns it into (30, 20), so such a click puts the origin back at the picture's corner.
    CPoint at = m_point;
    if (!rulerPointIn(picture, at)) {
        // std::clamp needs an upper bound not below the lower one, hence the max for a rectangle
        // with its sides reversed. For a picture from 30 to 200, a point at 250 becomes 200.
        at.x = std::clamp<int>(at.x, picture.left, std::max(picture.left, picture.right));
        at.y = std::clamp<int>(at.y, picture.top, std::max(picture.top, picture.bottom));
    }
    // A picture scrolled past the view's edge has a negative left or top; the origin of a drag is
    // still held at 0 or more.
    m_pOwner->SetOrigin(std::max<int>(0, at.x), std::max<int>(0, at.y));
}

// ---- CRulers

CRulers::CRulers() : m_pScheme(findRulerScheme(RULER_SCHEME_FIRST)) {}

CRulers::~CRulers() = default;

int CRulers::Create(CFrameWnd *pFrame)
{
    m_pFrame = pFrame;
    const UINT flags = CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_HIDE_INPLACE;
    if (!m_leftBar.Create(pFrame, IDD_RULER_LEFT, CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT | flags, ID_RULER_LEFT_BAR))
        return -1;
    if (!m_topBar.Create(pFrame, IDD_RULER_TOP, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | flags, ID_RULER_TOP_BAR))
        return -1;
    if (!m_vRuler.SubclassItem(&m_leftBar, IDC_RULER, this, TRUE) ||
        !m_hRuler.SubclassItem(&m_topBar, IDC_RULER, this, FALSE) ||
        !m_corner.SubclassItem(&m_leftBar, IDC_RULER_CORNER, this))
        return -1;
    // Init moves the windows, so it waits until the bars, the rulers and the corner exist.
    Init();
    return 0;
}

void CRulers::Init()
{
    // The rulers reach past any window the frame can take; the corner sits
    // where the two meet.
    CRect h = AfxGetPlacement(&m_hRuler), v = AfxGetPlacement(&m_vRuler);
    m_hRuler.MoveWindow({h.left, h.top, 5000, h.bottom});
    // The sizes were read before any window was moved. A vertical ruler 20 wide and a horizontal
    // one 18 high give a corner of 20 by 18, and the vertical ruler then starts at 18, just below
    // it.
    m_corner.MoveWindow({0, 0, v.Width(), h.Height()});
    m_vRuler.MoveWindow({v.left, h.Height(), v.right, 5000});
    // These stand until a view is set; with one, UpdateFromView replaces them at once.
    m_fResolution = 72.0;
    m_fZoom = 1.0;
    UpdateFromView();
    m_hFont = CFont(m_hFont.m_face.c_str(), RULER_FONT_HEIGHT, RULER_FONT_WEIGHT);
    m_vFont = CFont(m_vFont.m_face.c_str(), RULER_FONT_HEIGHT, RULER_FONT_WEIGHT);
    int32_t scheme = RULER_SCHEME_FIRST, unit = RULER_PIXELS;
    {
        SETTINGS_FILE settings(SETTINGS_FILE::defaultPath());
        scheme = settings.readInt("Apps", "RulerID", RULER_SCHEME_FIRST);
        unit = settings.readInt("Apps", "Unit", RULER_PIXELS);
    }
    // A stored scheme outside the eight has no tile length: the first one
    // stands in.
    SetScheme(findRulerScheme(scheme) != nullptr ? scheme : int32_t(RULER_SCHEME_FIRST));
    // No mark until the mouse moves over the picture.
    m_markX = m_markY = RULER_MARK_HIDDEN;
    m_originX = m_originY = 0;
    m_pictureRect = CRect{};
    SetUnit(unit);
}

void CRulers::Show(BOOL bShow)
{
    if (m_pFrame == nullptr)
        return;
    m_pFrame->ShowControlBar(&m_leftBar, bShow, FALSE);
    m_pFrame->ShowControlBar(&m_topBar, bShow, FALSE);
}

void CRulers::LoadTiles()
{
    // Each tile repeats along its ruler, so the scheme's length is the width of the top tile and
    // the height of the left one. The old tiles are freed here, so a pointer from Tile must not be
    // kept across a change of scheme.
    m_topTile = loadTile(m_pScheme->topBitmap, m_pScheme->tile, RULER_TILE_DEPTH, m_pScheme->face);
    m_leftTile = loadTile(m_pScheme->leftBitmap, RULER_TILE_DEPTH, m_pScheme->tile, m_pScheme->face);
}

void CRulers::SetScheme(int32_t id)
{
    // m_nScheme starts at -1 although the constructor has already set m_pScheme, so the first call
    // gets past this test even for 6150 and loads the tiles.
    if (id == m_nScheme)
        return;
    const RULER_SCHEME *scheme = findRulerScheme(id);
    if (scheme == nullptr) {
        if (m_nScheme >= 0)
            return;
        scheme = findRulerScheme(RULER_SCHEME_FIRST);
    }
    m_pScheme = scheme;
    m_nScheme = scheme->id;
    LoadTiles();
    Invalidate();
}

void CRulers::SetUnit(int32_t unit)
{
    m_nUnit = ruler_scale::validUnit(unit);
    Invalidate();
}

void CRulers::UpdateFromView()
{
    // Without a view the last zoom and resolution stay in force.
    if (m_pView == nullptr)
        return;
    m_fZoom = ruler_scale::zoomOfLevel(m_pView->ZoomLevel());
    const float resolution = m_pView->Resolution();
    // Zero, negative, infinite and NaN resolutions all become 72.
    m_fResolution = resolution > 0 && std::isfinite(resolution) ? double(resolution) : 72.0;
}

void CRulers::Invalidate()
{
    // A window not yet created is passed over, so the unit or scheme can be set before Create.
    for (CWnd *window : {static_cast<CWnd *>(&m_vRuler), static_cast<CWnd *>(&m_corner), static_cast<CWnd *>(&m_hRuler)})
        if (window->IsWindow())
            window->Invalidate();
}

void CRulers::Repaint()
{
    // Whatever repaints the rulers takes the marks away.
    m_markX = m_markY = RULER_MARK_HIDDEN;
    Invalidate();
}

// Sets the origin anew, replacing one the user dragged from the corner. After scrolling by 120 it
// is -120. When the view is sized, a picture starting at 30 gives 30, while a negative start falls
// back on the scroll position; each axis is decided by itself.
void CRulers::SetPictureRect(const CRect &rect, BOOL bScrolled)
{
    m_pictureRect = rect;
    const CPoint scroll = m_pView != nullptr ? m_pView->ScrollPosition() : CPoint{0, 0};
    if (bScrolled) {
        m_originX = -scroll.x;
        m_originY = -scroll.y;
    } else {
        m_originX = rect.left >= 0 ? rect.left : -scroll.x;
        m_originY = rect.top >= 0 ? rect.top : -scroll.y;
    }
    Repaint();
}

// The point is stored as given, in view coordinates; the rulers add their offset when they paint.
void CRulers::MoveMarks(int x, int y)
{
    m_markX = x;
    m_markY = y;
    m_hRuler.Invalidate();
    m_vRuler.Invalidate();
}

void CRulers::HideMarks(BOOL bKeep)
{
    if (bKeep)
        return;
    // Called on every mouse move over a ruler, so it leaves early when there is nothing to take
    // away and spares the repaint.
    if (m_markX == RULER_MARK_HIDDEN && m_markY == RULER_MARK_HIDDEN)
        return;
    m_markX = m_markY = RULER_MARK_HIDDEN;
    if (m_hRuler.IsWindow())
        m_hRuler.Invalidate();
    if (m_vRuler.IsWindow())
        m_vRuler.Invalidate();
}

void CRulers::SetOrigin(int x, int y)
{
    m_originX = x;
    m_originY = y;
    // Without a picture rectangle the whole view stands in, so that the next drag from the corner
    // is clamped to the view and not to an empty rectangle. The area is in screen coordinates, so
    // just its size is used.
    if ((m_pictureRect.Width() <= 0 || m_pictureRect.Height() <= 0) && m_pView != nullptr) {
        CRect area = m_pView->ScreenClientRect();
        m_pictureRect = CRect{0, 0, area.Width(), area.Height()};
    }
    Repaint();
}
