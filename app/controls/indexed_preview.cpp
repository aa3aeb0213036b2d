// The indexed preview: the picture's pixels mapped to their nearest table
// entry and shown in the entry's colour, fitted into the client area.
#include "app/controls/indexed_preview.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/control_drawing.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/pix_store_preview.h"
#include "formats/color_quantizer.h"
#include "formats/gif_raster_file.h"
#include "foundation/error_slots.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

IMPLEMENT_DYNAMIC(CIndexedPreview, CStatic)

CIndexedPreview::CIndexedPreview() = default;

CIndexedPreview::~CIndexedPreview()
{
    // A borrowed table belongs to the GIF writer and is left alone.
    if (m_bOwnsTable)
        delete m_pTable;
}

WND_PEER *CIndexedPreview::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

BOOL CIndexedPreview::Setup(CWnd *pParent, UINT nID, int nWidth, int nHeight)
{
    CRect place;
    DWORD style = 0;
    if (!AfxTakeItemPlace(pParent, nID, &place, &style))
        return FALSE;
    if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pParent, nID))
        return FALSE;
    // Must follow Create, because Fit measures the client area.
    Fit(nWidth, nHeight);
    return TRUE;
}

void CIndexedPreview::Fit(int nWidth, int nHeight)
{
    m_nWidth = std::max(nWidth, 0);
    m_nHeight = std::max(nHeight, 0);
    CRect client;
    GetClientRect(&client);
    m_rcFitted = client;
    m_hDIB.reset();
    if (m_nWidth == 0 || m_nHeight == 0)
        return;
    const int64_t W = client.Width(), H = client.Height(), w = m_nWidth, h = m_nHeight;
    // Compares the aspect ratios by cross-multiplying in 64 bits, without rounding. A 400 x 100
    // picture in a 200 x 100 client gives 20000 < 40000, so it is shown 50 high from top 25 to
    // bottom 75; a 100 x 100 picture takes the other branch and spans 50 to 150 across.
    if (W * h < w * H) {
        const int32_t shown = int32_t(W * h / w);
        m_rcFitted.top = int32_t((H - shown) / 2);
        m_rcFitted.bottom = m_rcFitted.top + shown;
    } else {
        const int32_t shown = int32_t(w * H / h);
        m_rcFitted.left = int32_t((W - shown) / 2);
        m_rcFitted.right = m_rcFitted.left + shown;
    }
    // The old image is already gone here, so after this throw the next ShowIndexed sees a null
    // image and fits again.
    if (w * h > (int64_t(1) << 28))
        throw std::bad_alloc();
    m_hDIB = std::make_unique<CDIBSection>(m_nWidth, m_nHeight);
}

void CIndexedPreview::SetColorTable(COLOR_QUANTIZER **ppTable)
{
    // The owned table is deleted before the new one is taken, so *ppTable must not be that same
    // table.
    if (m_bOwnsTable)
        delete m_pTable;
    m_pTable = nullptr;
    m_bOwnsTable = 0;
    if (ppTable != nullptr && *ppTable != nullptr) {
        m_pTable = *ppTable;
        m_bOwnsTable = 1;
        *ppTable = nullptr;
    }
}

void CIndexedPreview::EnsureColorTable()
{
    // The shared pointer is fetched anew on each call and may be null, which callers have to
    // check.
    if (!m_bOwnsTable)
        m_pTable = GIF_RASTER_FILE::viewSharedQuantizer();
}

COLOR_QUANTIZER *CIndexedPreview::GetColorTable()
{
    EnsureColorTable();
    return m_pTable;
}

void CIndexedPreview::GetTableColor(int nIndex, uint8_t *pRed, uint8_t *pGreen, uint8_t *pBlue)
{
    *pRed = *pGreen = *pBlue = 0;
    // Uses the table at hand without fetching one; black answers a missing table or a bad index as
    // well as a black entry.
    if (m_pTable == nullptr || nIndex < 0 || nIndex >= QUANTIZER_MAX_COLORS)
        return;
    *pRed = m_pTable->palette[nIndex][1];
    *pGreen = m_pTable->palette[nIndex][2];
    *pBlue = m_pTable->palette[nIndex][3];
}

void CIndexedPreview::SetTransparentFromColor(COLOR *color, int *pIndex)
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
    color->viewRGB(&r, &g, &b);
    AfxCheckLibraryError();
    // NaN is tested first because clamp would let it through to the cast. The cast truncates, so
    // 0.5 becomes 127.
    const auto level = [](float v) { return uint8_t(std::clamp(std::isnan(v) ? 0.0f : v * 255.0f, 0.0f, 255.0f)); };
    const uint8_t rgb[3] = {level(r), level(g), level(b)};
    EnsureColorTable();
    *pIndex = m_pTable != nullptr ? m_pTable->indexOf(rgb[0], rgb[1], rgb[2], FALSE) : 0;
    // The writer gets the colour asked for, not the table entry nearest to it.
    const uint8_t transparent[4] = {255, rgb[0], rgb[1], rgb[2]};
    GIF_RASTER_FILE::setTransparentColor(transparent);
}

int CIndexedPreview::ShowIndexed(const uint8_t *pPixels, PIX_STORE *store, int nColors, BOOL bUniform)
{
    if (store == nullptr)
        return 0;
    int32_t w = 0, h = 0;
    pix_store_pixels::storedSize(store, &w, &h);
    // A picture of another size than the one set up is fitted anew, so the
    // image always holds exactly its pixels.
    if (w != m_nWidth || h != m_nHeight || m_hDIB == nullptr)
        Fit(w, h);
    GIF_RASTER_FILE::setUseUniformPalette(bUniform ? TRUE : FALSE);
    // Drops a table built or handed over earlier, so each call starts from the shared one and
    // builds its own only when there is none.
    SetColorTable(nullptr);
    EnsureColorTable();
    if (m_hDIB == nullptr) {
        Invalidate();
        return 0;
    }
    // Declared outside the block because pPixels may point into it until the mapping loop ends.
    std::vector<uint8_t> read;
    if (m_pTable == nullptr || pPixels == nullptr) {
        store->open(FALSE);
        AfxCheckLibraryError();
        if (m_pTable == nullptr) {
            COLOR_QUANTIZER *built = nullptr;
            GIF_RASTER_FILE::setIndexColorTable(store, &built, nColors, nullptr, FALSE);
            // On success SetColorTable nulls built and the delete below does nothing; after an
            // error the delete frees whatever was built.
            if (!errorPending())
                SetColorTable(&built);
            delete built;
        }
        if (pPixels == nullptr && !errorPending()) {
            read.resize(size_t(w) * size_t(h) * 4);
            BBOX box;
            store->viewBBox(box);
            store->fillPixelBuffer(OTYPE_RGBA, box, reinterpret_cast<char *>(read.data()), TRUE);
            pPixels = read.data();
        }
        // Both branches close the store before the error check below, so a failed build or read
        // does not leave it open.
        if (errorPending()) {
            NESTED_LEVEL cleanUp;
            store->close(FALSE);
            clearError();
        } else {
            store->close(FALSE);
        }
        AfxCheckLibraryError();
    }
    if (m_pTable == nullptr)
        return 0;
    uint32_t *bits = m_hDIB->Bits();
    int32_t highest = 0;
    const size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *p = pPixels + 4 * i;
        // Byte 0, the opacity, plays no part in the match.
        const uint8_t index = m_pTable->indexOf(p[1], p[2], p[3], FALSE);
        highest = std::max<int32_t>(highest, index);
        const uint8_t *entry = m_pTable->palette[index];
        bits[i] = 0xFF000000u | uint32_t(entry[1]) << 16 | uint32_t(entry[2]) << 8 | entry[3];
    }
    // Counts up to the highest index, not the distinct ones: indices 0, 3 and 7 give 8. With a
    // borrowed table this changes the writer's shared object too.
    if (highest + 1 <= QUANTIZER_MAX_COLORS)
        m_pTable->color_count = highest + 1;
    Invalidate();
    return highest + 1;
}

void CIndexedPreview::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    // Fills the bars the fitted picture leaves free. The image already holds final colours, so a
    // later table change shows only after another ShowIndexed.
    pDC->FillSolidRect(client, control_drawing::BUTTON_FACE);
    if (m_hDIB != nullptr)
        pix_store_pixels::stretchInto(pDC->Target(), m_rcFitted, m_hDIB->Bits(), m_nWidth, 0, 0, m_nWidth,
                                      m_nHeight);
}
