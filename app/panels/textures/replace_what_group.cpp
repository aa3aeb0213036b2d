// The replace-what group: previews, presets, the record's four replace
// bytes and the link lines.
#include "app/panels/textures/replace_what_group.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_mouse.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/textures/scratch_store.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "paint/compose_channel_sources.h"
#include "paint/graphist_gi_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

#include <algorithm>

namespace {

// These ids must match the controls in the hosts' dialog templates, since the group reaches a
// control through GetDlgItem with one of them. The header repeats 1141 and 1142 as the defaults of
// m_nOriginalID and m_nResultID, so a renumbering has to cover both places.
enum : UINT {
    IDC_REPLACE_MODE = 1124,
    IDC_COLOR_H = 1130,
    IDC_COLOR_S = 1131,
    IDC_COLOR_B = 1132,
    IDC_ORIGINAL_H = 1133,
    IDC_ORIGINAL_S = 1134,
    IDC_ORIGINAL_B = 1135,
    IDC_SWATCH = 1140,
    IDC_ORIGINAL_PREVIEW = 1141,
    IDC_RESULT_PREVIEW = 1142,
    IDC_SOURCE_PREVIEW = 1151,
    IDC_SOURCE_H = 1152,
    IDC_SOURCE_S = 1153,
    IDC_SOURCE_B = 1154,
    IDC_LINK_LINES = 1163,
};

// The controls the group switches on and off together.
constexpr UINT kGroupControls[] = {IDC_SWATCH,     IDC_REPLACE_MODE, IDC_COLOR_H,  IDC_COLOR_S,
                                   IDC_COLOR_B,    IDC_ORIGINAL_H,   IDC_ORIGINAL_S, IDC_ORIGINAL_B,
                                   IDC_SOURCE_H,   IDC_SOURCE_S,     IDC_SOURCE_B};

// Sources of each preset: with a Source row, without one.
constexpr int kPresetWithSource[4][3] = {{1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {2, 2, 1}};
// Each entry is the one above less 1, because without a Source row index 1 means Original instead
// of 2: {1, 2, 2} becomes {0, 1, 1}. Keep the two tables in step, as the same preset number
// indexes either one.
constexpr int kPresetWithoutSource[4][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 1, 0}};

class PICTURE_PREVIEW_SOURCE : public REPLACE_PREVIEW_SOURCE {
public:
    void RenderPreview(PICTURE *picture, int32_t width, int32_t height, PIX_STORE **store) override
    {
        picture->genPreviewPixStore(store, width, height, 1.0f, nullptr, nullptr, FALSE);
    }
};

// Held but not owned: whoever installs a source keeps it alive while the group may render.
REPLACE_PREVIEW_SOURCE *installedPreviewSource = nullptr;

// Looked up afresh for each rendering, so an installed source takes effect at the next preview,
// and installing null brings back the picture's own.
REPLACE_PREVIEW_SOURCE *previewSource()
{
    static PICTURE_PREVIEW_SOURCE pictureSource;
    return installedPreviewSource != nullptr ? installedPreviewSource : &pictureSource;
}

// Only the all-zero rectangle counts, because that is what placeIn returns for a missing control.
// A rectangle with no area elsewhere is still a place.
bool isEmptyRect(const CRect &rect) { return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0; }

// The rectangle of a host's control in the link static's client
// coordinates (both placed in the host's client area); empty when the
// control is missing.
CRect placeIn(CWnd *pHost, UINT nID, const CRect &linkPlace)
{
    CWnd *item = pHost->GetDlgItem(int(nID));
    if (item == nullptr)
        return {};
    const CRect place = AfxGetPlacement(item);
    // Coordinates can be negative, as the rows may lie left of or above the link static. With the
    // static at (100, 50), a button at (20, 60)-(32, 72) becomes (-80, 10)-(-68, 22).
    return {place.left - linkPlace.left, place.top - linkPlace.top, place.right - linkPlace.left,
            place.bottom - linkPlace.top};
}

// A buffer of the store over the box, 4 bytes a pixel; null after an
// error (left pending).
char *pixelsOf(PIX_STORE *store, const BBOX &box)
{
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
    return errorPending() ? nullptr : buffer;
}

} // namespace

void installReplacePreviewSource(REPLACE_PREVIEW_SOURCE *source) { installedPreviewSource = source; }

// ---- CLinkLinesStatic

IMPLEMENT_DYNAMIC(CLinkLinesStatic, CStatic)

WND_PEER *CLinkLinesStatic::CreatePeer(CWnd *pParent) { return AfxCreateMousePeer(this, pParent); }

// The window is created on the first call only; later calls just replace the rectangles and
// sources. It is created under the same id nID, so a later GetDlgItem for the link static can find
// this window when the lines are laid out again.
BOOL CLinkLinesStatic::SetLinkRects(CWnd *pHost, UINT nID, const CRect &origH, const CRect &origS,
                                    const CRect &origB, const CRect &colorH, const CRect &colorS,
                                    const CRect &colorB, int nH, int nS, int nB, const CRect &srcH,
                                    const CRect &srcS, const CRect &srcB)
{
    if (!IsWindow()) {
        CRect place;
        DWORD style = 0;
        if (!AfxTakeItemPlace(pHost, nID, &place, &style))
            return FALSE;
        // The place and style come from the template's control, less the border, which would frame
        // the lines.
        if (!CWnd::Create(nullptr, "", (style | WS_CHILD | WS_VISIBLE) & ~WS_BORDER, place, pHost, nID))
            return FALSE;
    }
    m_rcOrig[0] = origH;
    m_rcOrig[1] = origS;
    m_rcOrig[2] = origB;
    m_rcColor[0] = colorH;
    m_rcColor[1] = colorS;
    m_rcColor[2] = colorB;
    m_rcSource[0] = srcH;
    m_rcSource[1] = srcS;
    m_rcSource[2] = srcB;
    // One missing button is enough to treat the whole Source row as absent, and that changes what
    // index 1 means in ChannelLevel.
    m_bNoSourceRow = isEmptyRect(srcH) || isEmptyRect(srcS) || isEmptyRect(srcB) ? 1 : 0;
    SetSources(nH, nS, nB);
    return TRUE;
}

// Can be called before the window exists: the sources are kept and drawn once SetLinkRects has
// created it.
void CLinkLinesStatic::SetSources(int nH, int nS, int nB)
{
    m_nSource[0] = nH;
    m_nSource[1] = nS;
    m_nSource[2] = nB;
    if (IsWindow())
        Invalidate();
}

// nChannel is 0 for H, 1 for S and 2 for B, and is not range-checked. Index 1 leads to the Source
// row only if there is one; otherwise it falls through to Original, as does 2.
int CLinkLinesStatic::ChannelLevel(int nChannel) const
{
    const int source = m_nSource[nChannel];
    const CRect &box = source == 0                      ? m_rcColor[nChannel]
                       : source == 1 && !m_bNoSourceRow ? m_rcSource[nChannel]
                                                        : m_rcOrig[nChannel];
    // The middle of the button, taken from the bottom edge: top 20 and bottom 33 give 33 - 6 = 27.
    // Only the vertical part of the stored rectangles matters to the drawing.
    return box.bottom - box.Height() / 2;
}

// Each line leaves the left edge with a flat stub of 4 pixels and runs to the middle of the right
// edge.
void CLinkLinesStatic::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width(), h = client.Height();
    const int yH = ChannelLevel(0), yS = ChannelLevel(1), yB = ChannelLevel(2);
    pDC->MoveTo(0, yH);
    pDC->LineTo(4, yH);
    pDC->LineTo(w, h / 2);
    // H and S form one continuous stroke: the pen is already at the meeting point, so S is drawn
    // backwards from there. B needs its own MoveTo.
    pDC->LineTo(4, yS);
    pDC->LineTo(0, yS);
    pDC->MoveTo(0, yB);
    pDC->LineTo(4, yB);
    pDC->LineTo(w, h / 2);
}

// ---- CReplaceWhatBase

CReplaceWhatBase::CReplaceWhatBase() = default;

CReplaceWhatBase::~CReplaceWhatBase()
{
    // A destructor must not throw: a store that cannot be given back is
    // left to the scratch manager, which deletes it with the session.
    try {
        ReleaseStores();
    } catch (const CUserException &) {
    }
}

// The preview windows were handed these same pointers, so code that releases a store has to follow
// up with ShowPreview for its replacement.
void CReplaceWhatBase::ReleaseStores()
{
    ReleaseScratchStore(m_pOriginalStore);
    ReleaseScratchStore(m_pResultStore);
    ReleaseScratchStore(m_pSourceStore);
}

// Does nothing until one of the Init methods has set m_pHost, which is why they set it before
// calling this.
void CReplaceWhatBase::EnableHostControls(BOOL bEnable)
{
    if (m_pHost != nullptr)
        CReplaceWhatGroup::EnableControls(m_pHost, bEnable);
}

// The client size leaves out the control's border, so a preview rendered at this size fits inside
// it. A missing control or host gives 0 x 0.
CSize CReplaceWhatBase::ControlSize(UINT nID) const
{
    CWnd *item = m_pHost != nullptr ? m_pHost->GetDlgItem(int(nID)) : nullptr;
    if (item == nullptr)
        return {0, 0};
    CRect client;
    item->GetClientRect(&client);
    return {client.Width(), client.Height()};
}

PIX_STORE *CReplaceWhatBase::RenderPreview(PICTURE *picture, int32_t width, int32_t height)
{
    PIX_STORE *store = nullptr;
    previewSource()->RenderPreview(picture, width, height, &store);
    AfxCheckLibraryError();
    return store;
}

// Makes a scratch store holding the whole of the given store scaled to width x height. An empty
// source store skips the scaling, and the new store is returned without pixels; ComputeResult
// copes with that by clearing the Result.
PIX_STORE *CReplaceWhatBase::ResampledStore(PIX_STORE *from, int32_t width, int32_t height)
{
    PIX_STORE *store = nullptr;
    CreateScratchStore(store);
    BBOX box;
    from->viewBBox(box);
    if (!box.isEmpty())
        store->createFromBBox(from, box.top, box.left, box.right, box.bottom, width, height, FALSE);
    // The scratch store goes back before the pending error is checked, so it is not left behind if
    // the check does not return.
    if (errorPending())
        ReleaseScratchStore(store);
    AfxCheckLibraryError();
    return store;
}

// The first store shown attaches the preview object to the host's control; later ones are swapped
// into the existing window. A null store clears a preview that exists and never creates one.
void CReplaceWhatBase::ShowPreview(CPixStorePreview &preview, UINT nID, PIX_STORE *store)
{
    if (store == nullptr) {
        if (preview.IsWindow())
            preview.Clear(COLORREF(-1));
        return;
    }
    if (preview.IsWindow())
        preview.SetPixStore(store, FALSE, FALSE, nullptr);
    else
        preview.SubclassItem(m_pHost, nID, store, FALSE, FALSE, nullptr);
    if (preview.IsWindow())
        preview.UpdatePixels();
}

// Copies the colour, so later changes in the panel do not alter the group's colour until it is
// attached again. m_pColor then points into m_pAttachColor, replacing any colour given through
// SetColor.
void CReplaceWhatBase::TakeApplicationColor()
{
    m_pAttachColor = color_drawing::newRgbColor();
    if (CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel(); panel != nullptr) {
        // A nonzero selector takes the background colour, zero the foreground. The cast gives both
        // branches one pointer type.
        COLOR *from = m_nColorSelector ? static_cast<COLOR *>(panel->m_pBackground.get()) : panel->m_pForeground.get();
        float r = 0.0f, g = 0.0f, b = 0.0f;
        from->viewRGB(&r, &g, &b);
        m_pAttachColor->setRGB(r, g, b);
    } else if (m_nColorSelector) {
        // With no panel the background defaults to white, while the foreground keeps the value
        // newRgbColor starts with.
        m_pAttachColor->setRGB(1.0f, 1.0f, 1.0f);
    }
    // A failed colour conversion is dropped here so that it does not surface as an error of the
    // preview rendering that follows.
    clearError();
    m_pColor = m_pAttachColor.get();
}

// Only builds and shows the previews: the Result starts as a plain picture, and the channel
// sources take effect at the next ComputeResult. It can be called again for another picture, since
// windows already attached are reused and the old stores are released first.
void CReplaceWhatBase::InitPreviews(PICTURE *picture, CWnd *pHost, UINT nOriginalID, UINT nResultID,
                                    UINT nSwatchID, UINT nSourceID, PICTURE *source)
{
    m_pHost = pHost;
    m_nOriginalID = nOriginalID;
    m_nResultID = nResultID;
    m_nSourceID = nSourceID;
    if (picture == nullptr) {
        EnableHostControls(FALSE);
        // ComputeResult tests this flag, so stores left from an earlier picture are not computed
        // on.
        m_bActive = 0;
        return;
    }
    EnableHostControls(TRUE);
    m_bActive = 1;
    if (!m_swatch.IsWindow())
        m_swatch.SubclassItem(pHost, nSwatchID, m_nColorSelector, m_bSwatchPush);
    TakeApplicationColor();
    const CSize size = ControlSize(nOriginalID);
    ReleaseStores();
    m_pOriginalStore = RenderPreview(picture, size.cx, size.cy);
    ShowPreview(m_originalPreview, nOriginalID, m_pOriginalStore);
    // With a Source row but no source picture, the picture serves as its own source.
    PICTURE *shown = source != nullptr ? source : picture;
    if (nSourceID != 0) {
        m_pSourceStore = RenderPreview(shown, size.cx, size.cy);
        // The Result gets its own rendering of the same picture, not the Source store itself,
        // because ComputeResult overwrites its pixels while still needing the Source unchanged.
        m_pResultStore = RenderPreview(shown, size.cx, size.cy);
        ShowPreview(m_sourcePreview, nSourceID, m_pSourceStore);
    } else {
        // m_pSourceStore stays null after ReleaseStores, and that null is how ComputeWorkBox and
        // ComputeResult recognise a group without a Source row.
        m_pResultStore = RenderPreview(picture, size.cx, size.cy);
    }
    ShowPreview(m_resultPreview, nResultID, m_pResultStore);
    ComputeWorkBox();
}

void CReplaceWhatBase::InitPreviewsWithSource(PICTURE *picture, CWnd *pHost, PICTURE *source)
{
    InitPreviews(picture, pHost, IDC_ORIGINAL_PREVIEW, IDC_RESULT_PREVIEW, IDC_SWATCH, IDC_SOURCE_PREVIEW, source);
}

// Falls back to the picture as its own source when there is no store; a null picture takes the
// same way and ends with the controls disabled.
void CReplaceWhatBase::InitPreviewsFromStore(PICTURE *picture, CWnd *pHost, PIX_STORE *sourceStore)
{
    if (sourceStore == nullptr || picture == nullptr) {
        InitPreviewsWithSource(picture, pHost, nullptr);
        return;
    }
    m_pHost = pHost;
    m_nOriginalID = IDC_ORIGINAL_PREVIEW;
    m_nResultID = IDC_RESULT_PREVIEW;
    m_nSourceID = IDC_SOURCE_PREVIEW;
    EnableHostControls(TRUE);
    m_bActive = 1;
    if (!m_swatch.IsWindow())
        m_swatch.SubclassItem(pHost, IDC_SWATCH, m_nColorSelector, m_bSwatchPush);
    TakeApplicationColor();
    const CSize size = ControlSize(IDC_ORIGINAL_PREVIEW);
    ReleaseStores();
    m_pOriginalStore = RenderPreview(picture, size.cx, size.cy);
    ShowPreview(m_originalPreview, IDC_ORIGINAL_PREVIEW, m_pOriginalStore);
    // Source and Result are two separate resamplings for the same reason as in InitPreviews. The
    // caller's store is only read here and its pointer is not kept.
    m_pSourceStore = ResampledStore(sourceStore, size.cx, size.cy);
    m_pResultStore = ResampledStore(sourceStore, size.cx, size.cy);
    ShowPreview(m_sourcePreview, IDC_SOURCE_PREVIEW, m_pSourceStore);
    ShowPreview(m_resultPreview, IDC_RESULT_PREVIEW, m_pResultStore);
    ComputeWorkBox();
}

// Has to run after a change of the Original or Source store and before ComputeResult, which sizes
// its buffers by this box.
void CReplaceWhatBase::ComputeWorkBox()
{
    BBOX original;
    if (m_pOriginalStore != nullptr)
        m_pOriginalStore->viewBBox(original);
    if (m_pSourceStore == nullptr) {
        // Without a Source row the Original alone sets the box.
        m_workBox = original;
        return;
    }
    BBOX source;
    m_pSourceStore->viewBBox(source);
    m_workBox.top = 0;
    m_workBox.left = 0;
    // Edges are inclusive, so the smaller one bounds the shared part. An Original of 0 to 99 by 0
    // to 59 and a Source of 0 to 79 by 0 to 79 give right 79 and bottom 59.
    m_workBox.right = original.right < source.right ? original.right : source.right;
    m_workBox.bottom = original.bottom < source.bottom ? original.bottom : source.bottom;
}

// Reads the Original and Source pixels of the work box, lets composeChannelSources mix them with
// the colour, and stores the outcome in the Result. The source and colour flags are separate per
// channel; a channel with neither set stays the Original's.
void CReplaceWhatBase::ComputeResult(BOOL srcH, BOOL srcS, BOOL srcB, COLOR *pColor, BOOL colH, BOOL colS,
                                     BOOL colB, int nCombine, int nCondition)
{
    if (!m_bActive || m_pOriginalStore == nullptr || m_pResultStore == nullptr)
        return;
    // An empty Original or Source preview leaves nothing to compute: the
    // Result shows empty rather than asking for a buffer of no pixels.
    BBOX result;
    m_pResultStore->viewBBox(result);
    if (m_workBox.isEmpty() || result.isEmpty() || pColor == nullptr) {
        if (m_resultPreview.IsWindow())
            m_resultPreview.Clear(COLORREF(-1));
        return;
    }
    // Each buffer is asked for only if the one before succeeded, so the first error stays the
    // pending one. A null source is normal without a Source row, which is why the next test looks
    // at m_pSourceStore to tell absence from failure.
    char *original = pixelsOf(m_pOriginalStore, m_workBox);
    char *source = original != nullptr && m_pSourceStore != nullptr ? pixelsOf(m_pSourceStore, m_workBox) : nullptr;
    char *pixels = original != nullptr && (m_pSourceStore == nullptr || source != nullptr)
                       ? pixelsOf(m_pResultStore, m_workBox)
                       : nullptr;
    if (pixels != nullptr) {
        // The +1 comes from the inclusive edges: right 79 and bottom 59 give 80 * 60 = 4800
        // pixels.
        const int32_t count = (m_workBox.right - m_workBox.left + 1) * (m_workBox.bottom - m_workBox.top + 1);
        composeChannelSources(reinterpret_cast<const uint8_t *>(original), reinterpret_cast<uint8_t *>(source),
                              srcH, srcS, srcB, pColor, colH, colS, colB, reinterpret_cast<uint8_t *>(pixels),
                              nullptr, nCombine, count, nCondition);
        // A failed composition is not written back, so the Result keeps its former pixels.
        if (!errorPending())
            m_pResultStore->setPixelBuffer(pixels, m_workBox, PIX_STORE_REPLACE_PIXELS);
    }
    // The buffers are freed on success and failure alike, ahead of the error check, which might
    // not return.
    PIX_STORE::deletePixelBuffer(original);
    PIX_STORE::deletePixelBuffer(source);
    PIX_STORE::deletePixelBuffer(pixels);
    AfxCheckLibraryError();
    if (m_resultPreview.IsWindow()) {
        // A preview that has no image, for instance after being cleared, is given the Result store
        // again before it redraws.
        if (m_resultPreview.GetImage() == nullptr)
            m_resultPreview.SetPixStore(m_pResultStore, FALSE, FALSE, nullptr);
        m_resultPreview.UpdatePixels();
    }
}

// Packs the choice into the form LoadFromOp unpacks. With a Source row the low three bits of the
// last byte mark channels from the Source and the next three those from the colour; without one
// both groups mark the colour.
void CReplaceWhatBase::WriteToOp(GRAPHIST_GI_OP *op, int nCombine, int nReplace, int nCondition, BOOL srcH,
                                 BOOL srcS, BOOL srcB, BOOL colH, BOOL colS, BOOL colB, BOOL bHasSourceRow)
{
    if (op == nullptr)
        return;
    // The default record stands for preset 0 with combine 0 and condition 0, so those settings
    // need no channel bits.
    uint8_t bytes[4] = {1, 0, 0, 0};
    if (nCombine != 0 || nReplace != 0 || nCondition != 0) {
        const int colorMask = (colH ? 1 : 0) + 2 * (colS ? 1 : 0) + 4 * (colB ? 1 : 0);
        // H from the colour, S from the Source and B left alone give lowMask 2 and colorMask 1,
        // hence a last byte of 2 + 8 = 10. Without a Source row, H and S from the colour give 3 +
        // 24 = 27.
        const int lowMask = bHasSourceRow ? (srcH ? 1 : 0) + 2 * (srcS ? 1 : 0) + 4 * (srcB ? 1 : 0) : colorMask;
        bytes[0] = 0;
        // Kind 3 says that the channel bits must be read. With combine 0 and all three low bits
        // set the kind is 0, which LoadFromOp turns back into preset 0. Combine values other than
        // 0, 1 and 2 are also stored as 0.
        bytes[1] = nCombine == 0 ? (lowMask == 7 ? 0 : 3) : nCombine == 1 ? 1 : nCombine == 2 ? 2 : 0;
        bytes[2] = uint8_t(nCondition >= 0 && nCondition <= 3 ? nCondition : 0);
        bytes[3] = uint8_t(lowMask + 8 * colorMask);
    }
    op->setReplaceBytes(bytes);
}

// ---- CReplaceWhatGroup

CReplaceWhatGroup::CReplaceWhatGroup() = default;
CReplaceWhatGroup::~CReplaceWhatGroup() = default;

// Static, so a host can use it without attaching a group. Missing controls are skipped, which lets
// one list serve templates with and without a Source row. The combine and condition lists are not
// in it and stay as they are.
void CReplaceWhatGroup::EnableControls(CWnd *pDialog, BOOL bEnable)
{
    if (pDialog == nullptr)
        return;
    for (UINT id : kGroupControls) {
        CWnd *item = pDialog->GetDlgItem(int(id));
        if (item == nullptr)
            continue;
        // A swatch is switched through its own method. On the first attachment InitPreviews calls
        // this before it subclasses m_swatch.
        if (auto *swatch = dynamic_cast<CColorSwatch *>(item); swatch != nullptr)
            swatch->EnableSwatch(bEnable);
        else
            item->EnableWindow(bEnable);
    }
}

// Only the group's colour changes here. The Result and the record follow when the host passes the
// colour on, for example through SetChannelSources.
COLOR *CReplaceWhatGroup::PickColor()
{
    m_pColor = m_swatch.PickColor(m_pColor, nullptr);
    return m_pColor;
}

// Keeps the pointer, not a copy: the colour must outlive its use by the group. Nothing is
// recomputed.
void CReplaceWhatGroup::SetColor(COLOR *pColor)
{
    if (m_swatch.IsWindow())
        m_swatch.SetColor(pColor);
    m_pColor = pColor;
}

// Tolerates missing controls: they become empty rectangles, and a missing Source button makes the
// lines treat the row as absent.
void CReplaceWhatGroup::LayoutLinkLines(CWnd *pHost, int nH, int nS, int nB)
{
    CWnd *link = pHost->GetDlgItem(int(IDC_LINK_LINES));
    const CRect linkPlace = link != nullptr ? AfxGetPlacement(link) : CRect{};
    const auto at = [&](UINT id) { return link != nullptr ? placeIn(pHost, id, linkPlace) : CRect{}; };
    m_linkLines.SetLinkRects(pHost, IDC_LINK_LINES, at(IDC_ORIGINAL_H), at(IDC_ORIGINAL_S), at(IDC_ORIGINAL_B),
                             at(IDC_COLOR_H), at(IDC_COLOR_S), at(IDC_COLOR_B), nH, nS, nB, at(IDC_SOURCE_H),
                             at(IDC_SOURCE_S), at(IDC_SOURCE_B));
}

// All or nothing, unlike LayoutLinkLines: if one of the ids is missing, the Source row's included,
// the lines stay as they were.
void CReplaceWhatGroup::LayoutLinkLinesFromItems(CWnd *pHost, UINT nLinkID, UINT origH, UINT origS, UINT origB,
                                                 UINT colorH, UINT colorS, UINT colorB, int nH, int nS, int nB,
                                                 UINT srcH, UINT srcS, UINT srcB)
{
    CWnd *link = pHost->GetDlgItem(int(nLinkID));
    if (link == nullptr)
        return;
    const CRect linkPlace = AfxGetPlacement(link);
    for (UINT id : {origH, origS, origB, colorH, colorS, colorB, srcH, srcS, srcB})
        if (pHost->GetDlgItem(int(id)) == nullptr)
            return;
    const auto at = [&](UINT id) { return placeIn(pHost, id, linkPlace); };
    m_linkLines.SetLinkRects(pHost, nLinkID, at(origH), at(origS), at(origB), at(colorH), at(colorS), at(colorB),
                             nH, nS, nB, at(srcH), at(srcS), at(srcB));
}

// Inverse of the preset tables; sources that match no preset give 4, the custom mode. (1, 2, 2) is
// mode 2 with a Source row but 4 without one, where (0, 1, 1) is mode 2.
int CReplaceWhatGroup::ReplaceModeOf(int nH, int nS, int nB, BOOL bHasSourceRow)
{
    const auto &presets = bHasSourceRow ? kPresetWithSource : kPresetWithoutSource;
    for (int mode = 0; mode < 4; ++mode)
        if (presets[mode][0] == nH && presets[mode][1] == nS && presets[mode][2] == nB)
            return mode;
    return 4;
}

// The common path of the preset, combine and condition setters: it recomputes the Result, writes
// the record unless bNoWrite is set, and moves the link lines. pColor serves this call only; a
// later Recompute goes back to m_pColor.
void CReplaceWhatGroup::SetChannelSources(int nH, int nS, int nB, GRAPHIST_GI_OP *op, COLOR *pColor,
                                          BOOL bNoWrite, BOOL bHasSourceRow)
{
    // Derived before WriteToOp, which takes mode 0 as one of its three signs of a default record.
    m_nReplace = ReplaceModeOf(nH, nS, nB, bHasSourceRow);
    // Without a Source row 1 means Original although these flags are still set. WriteToOp then
    // ignores them, and the composition gets a null source buffer.
    const BOOL srcH = nH == 1, srcS = nS == 1, srcB = nB == 1;
    const BOOL colH = nH == 0, colS = nS == 0, colB = nB == 0;
    ComputeResult(srcH, srcS, srcB, pColor, colH, colS, colB, m_nCombine, m_nCondition);
    if (!bNoWrite)
        WriteToOp(op, m_nCombine, m_nReplace, m_nCondition, srcH, srcS, srcB, colH, colS, colB, bHasSourceRow);
    m_linkLines.SetSources(nH, nS, nB);
    m_nH = nH;
    m_nS = nS;
    m_nB = nB;
}

void CReplaceWhatGroup::SelectPreset(int nPreset, GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow)
{
    // A preset outside 0 to 3, such as custom, keeps the current sources. The mode is then derived
    // from them again, so choosing custom while they match a preset ends with that preset's
    // number.
    int h = m_nH, s = m_nS, b = m_nB;
    if (nPreset >= 0 && nPreset <= 3) {
        const auto &presets = bHasSourceRow ? kPresetWithSource : kPresetWithoutSource;
        h = presets[nPreset][0];
        s = presets[nPreset][1];
        b = presets[nPreset][2];
    }
    m_nReplace = nPreset;
    SetChannelSources(h, s, b, op, m_pColor, bNoWrite, bHasSourceRow);
}

void CReplaceWhatGroup::SetCombineMode(int nCombine, GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow)
{
    // Stored first because SetChannelSources reads the member for both the Result and the record.
    m_nCombine = nCombine;
    SetChannelSources(m_nH, m_nS, m_nB, op, m_pColor, bNoWrite, bHasSourceRow);
}

void CReplaceWhatGroup::SetCondition(int nCondition, GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow)
{
    m_nCondition = nCondition;
    SetChannelSources(m_nH, m_nS, m_nB, op, m_pColor, bNoWrite, bHasSourceRow);
}

// The pointers must all be non-null. Together with SetSettings this saves and restores the choice;
// the colour is not part of it.
void CReplaceWhatGroup::GetSettings(int *pH, int *pS, int *pB, int *pReplace, int *pCombine, int *pCondition) const
{
    *pH = m_nH;
    *pS = m_nS;
    *pB = m_nB;
    *pReplace = m_nReplace;
    *pCombine = m_nCombine;
    *pCondition = m_nCondition;
}

// Sets the members alone: the Result, the record and the link lines stay as they are until a later
// call such as SetCombineMode applies the values.
void CReplaceWhatGroup::SetSettings(int nH, int nS, int nB, int nReplace, int nCombine, int nCondition)
{
    m_nH = nH;
    m_nS = nS;
    m_nB = nB;
    m_nReplace = nReplace;
    m_nCombine = nCombine;
    m_nCondition = nCondition;
}

// The bytes must be read with the same bHasSourceRow they were written with, since the flag
// decides what the channel bits mean.
void CReplaceWhatGroup::LoadFromOp(GRAPHIST_GI_OP *op, BOOL bNoWrite, BOOL bHasSourceRow)
{
    if (op == nullptr)
        return;
    uint8_t bytes[4] = {};
    op->viewReplaceBytes(bytes);
    // A set default flag resets condition and combine, whatever the other bytes say of them.
    if (bytes[0] != 0) {
        m_nCondition = 0;
        m_nCombine = 0;
        m_nReplace = 0;
    } else {
        // A condition above 3 is ignored and the group's current one stays.
        if (bytes[2] <= 3)
            m_nCondition = bytes[2];
        m_nCombine = bytes[1] == 1 ? 1 : bytes[1] == 2 ? 2 : 0;
    }
    // Neither the channel-bits kind nor a combine kind is present, so preset 0 applies. This path
    // also recomputes the Result and, unless bNoWrite is set, writes the record back; the path
    // below only sets the members and the link lines.
    if (bytes[1] != 3 && m_nCombine == 0) {
        SelectPreset(0, op, bNoWrite, bHasSourceRow);
        return;
    }
    int sources[3];
    for (int k = 0; k < 3; ++k) {
        if (bHasSourceRow) {
            sources[k] = 2;
            if (bytes[3] & (1u << k))
                sources[k] = 1;
            // Tested after the Source bit, so the colour wins if both are set. A last byte of 10
            // gives H 0 (bit 8), S 1 (bit 2) and B 2 (neither).
            if (bytes[3] & (8u << k))
                sources[k] = 0;
        } else {
            // The low bits mark the colour here, so a clear bit means Original: 27 gives H 0, S 0
            // and B 1.
            sources[k] = bytes[3] & (1u << k) ? 0 : 1;
        }
    }
    m_nH = sources[0];
    m_nS = sources[1];
    m_nB = sources[2];
    m_nReplace = ReplaceModeOf(m_nH, m_nS, m_nB, bHasSourceRow);
    m_linkLines.SetSources(m_nH, m_nS, m_nB);
}

// Repeats the computation with the stored settings after a preview store has changed. The record
// is not touched, as its bytes do not depend on the previews.
void CReplaceWhatGroup::Recompute()
{
    ComputeResult(m_nH == 1, m_nS == 1, m_nB == 1, m_pColor, m_nH == 0, m_nS == 0, m_nB == 0, m_nCombine,
                  m_nCondition);
}

void CReplaceWhatGroup::UpdateOriginalPreview(PICTURE *picture, UINT nID)
{
    if (m_pHost == nullptr)
        return;
    // Id 0 stands for the standard Original control.
    const UINT id = nID != 0 ? nID : IDC_ORIGINAL_PREVIEW;
    ReleaseScratchStore(m_pOriginalStore);
    const CSize size = ControlSize(id);
    m_pOriginalStore = RenderPreview(picture, size.cx, size.cy);
    ShowPreview(m_originalPreview, id, m_pOriginalStore);
    // The new store may differ in size from the old one, so the work box has to be renewed before
    // the Result is computed over it.
    ComputeWorkBox();
    Recompute();
}

// Like UpdateOriginalPreview, with the pixels taken from a store and scaled to the standard
// Original control.
void CReplaceWhatGroup::SetOriginalFromStore(PIX_STORE *store)
{
    if (m_pHost == nullptr || store == nullptr)
        return;
    ReleaseScratchStore(m_pOriginalStore);
    const CSize size = ControlSize(IDC_ORIGINAL_PREVIEW);
    m_pOriginalStore = ResampledStore(store, size.cx, size.cy);
    ShowPreview(m_originalPreview, IDC_ORIGINAL_PREVIEW, m_pOriginalStore);
    ComputeWorkBox();
    Recompute();
}

// A store takes precedence over the picture. With neither, the current Source is shown again and
// the Result recomputed. The Result store itself is kept, unlike in UpdateSourcePreviews.
void CReplaceWhatGroup::SetSourcePreview(PICTURE *picture, UINT nID, PIX_STORE *store)
{
    if (m_pHost == nullptr)
        return;
    const UINT id = nID != 0 ? nID : IDC_SOURCE_PREVIEW;
    const CSize size = ControlSize(id);
    if (store != nullptr) {
        uint32_t w = 0, h = 0;
        if (m_pSourceStore != nullptr)
            m_pSourceStore->viewSize(&w, &h);
        BBOX box;
        store->viewBBox(box);
        AfxCheckLibraryError();
        // A store of exactly the current Source's size is copied into it, sparing a new scratch
        // store and a resampling. The box is inclusive, so 0 to 95 counts as 96 wide.
        if (m_pSourceStore != nullptr && !box.isEmpty() && uint32_t(box.right - box.left + 1) == w &&
            uint32_t(box.bottom - box.top + 1) == h) {
            m_pSourceStore->createCopyOf(store, OTYPE_RGBA);
            AfxCheckLibraryError();
        } else {
            ReleaseScratchStore(m_pSourceStore);
            m_pSourceStore = ResampledStore(store, size.cx, size.cy);
        }
    } else if (picture != nullptr) {
        ReleaseScratchStore(m_pSourceStore);
        m_pSourceStore = RenderPreview(picture, size.cx, size.cy);
    }
    ShowPreview(m_sourcePreview, id, m_pSourceStore);
    ComputeWorkBox();
    Recompute();
}

// Replaces the Source and Result stores together, so both have the size of the Source control. The
// Result briefly holds the bare source pixels until Recompute mixes in the Original and the
// colour.
void CReplaceWhatGroup::UpdateSourcePreviews(PIX_STORE *store)
{
    if (m_pHost == nullptr || store == nullptr)
        return;
    const CSize size = ControlSize(IDC_SOURCE_PREVIEW);
    ReleaseScratchStore(m_pSourceStore);
    ReleaseScratchStore(m_pResultStore);
    m_pSourceStore = ResampledStore(store, size.cx, size.cy);
    m_pResultStore = ResampledStore(store, size.cx, size.cy);
    ShowPreview(m_sourcePreview, IDC_SOURCE_PREVIEW, m_pSourceStore);
    ShowPreview(m_resultPreview, IDC_RESULT_PREVIEW, m_pResultStore);
    ComputeWorkBox();
    Recompute();
}
