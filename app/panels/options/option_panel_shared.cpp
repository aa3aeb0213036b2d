/*
 * Gives the brush option panels their common steps: error handling, the opacity and spacing pair,
 * page layout, list filling and the closing sequences. COpacitySpacing is read from the operation
 * first, then bound to the controls by Create, and writes back only when the panel asks. The
 * closing helpers call the panel's own ApplyToOperation inside PanelCommand, which absorbs the
 * exception CheckPanelError throws, so a failed library call still lets the dialog end.
 */
#include "app/panels/options/option_panel_shared.h"

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_mouse.h"
#include "app/docview/docview_host.h"
#include "app/panels/options/tool_options_panel.h"
#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "paint/graphist_gi_op.h"
#include "resources/string_table.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

constexpr int32_t PAGE_STRING = 5497;
// The roll-up button's distance beyond the client corner and its side, in pixels: with a client
// 200 wide it spans 205 to 215.
constexpr int ROLL_OFFSET = 5;
constexpr int ROLL_SIZE = 10;

CRect sharedClientRect(const CWnd &wnd)
{
    CRect client;
    wnd.GetClientRect(&client);
    return client;
}

} // namespace

void RequestRerender(BRED_OP *pOp, void *pContext)
{
    if (PANEL_RERENDER *render = PANEL_RERENDER::current(); render != nullptr && pOp != nullptr)
        render->UpdateObject(pOp, pContext);
}

// Throws after showing the error, so callers must run inside PanelCommand or a catch of their own.
// An error left by any earlier call is reported here too.
void CheckPanelError()
{
    if (!errorPending())
        return;
    showPendingDocviewError();
    throw CUserException();
}

int32_t PercentOf(float fraction)
{
    // Adding a half before the cut rounds to the nearest percent: 0.256 gives 26.1 and so 26,
    // 0.254 gives 25.9 and so 25.
    const float percent = fraction * 100.0f + 0.5f;
    // Written as a negated comparison because a NaN fails every comparison and so ends here as 0.
    if (!(percent >= 0.0f))
        return 0;
    // Large values must leave before the cast: converting a float that does not fit an int32_t is
    // undefined.
    if (percent >= 100.0f)
        return 100;
    return int32_t(percent);
}

GRAPHIST_GI_OP *PaintingOf(BRED_OP *pOp) { return dynamic_cast<GRAPHIST_GI_OP *>(pOp); }

BRUSH *BrushOf(BRED_OP *pOp)
{
    GRAPHIST_GI_OP *painting = PaintingOf(pOp);
    // Null also when the operation holds something other than a BRUSH here.
    return painting != nullptr ? dynamic_cast<BRUSH *>(painting->viewInterp()) : nullptr;
}

BRED_OP *DuplicateForPanel(BRED_OP *pOp)
{
    if (pOp == nullptr)
        return nullptr;
    BRED_OP *copy = nullptr;
    pOp->duplicate(nullptr, &copy, nullptr);
    // A partly made copy is deleted. The error is shown but not thrown, unlike in CheckPanelError,
    // so callers must handle null.
    if (errorPending()) {
        delete copy;
        showPendingDocviewError();
        return nullptr;
    }
    return copy;
}

// ---- Opacity and spacing

void COpacitySpacing::ReadFrom(BRED_OP *pOp)
{
    // These zeros stand when the operation has no painting part or no brush, and the panel then
    // shows 0.
    float opacity = 0.0f;
    float edge = 0.0f;
    if (GRAPHIST_GI_OP *painting = PaintingOf(pOp); painting != nullptr)
        painting->viewOpacity(&opacity);
    if (BRUSH *brush = BrushOf(pOp); brush != nullptr)
        brush->viewEdgeFactor(&edge);
    m_savedOpacity = m_opacity = PercentOf(opacity);
    m_savedSpacing = m_spacing = PercentOf(edge);
}

BOOL COpacitySpacing::Create(CWnd *pPanel, const IDS &ids)
{
    // Only the edits are required. A slider that cannot be made leaves its edit working without a
    // buddy.
    if (!m_spacingEdit.SubclassItem(ids.spacingEdit, pPanel, 0, 100, FALSE, FALSE) ||
        !m_opacityEdit.SubclassItem(ids.opacityEdit, pPanel, 0, 100, FALSE, FALSE))
        return FALSE;
    // The slider starts at the current value, so the values must be set before Create. The two
    // links let the edit and the slider move each other.
    if (m_opacitySlider.CreateFromItem(ids.opacitySlider, pPanel, 100, 0, m_opacity)) {
        m_opacitySlider.SetBuddyEdit(ids.opacityEdit, m_opacity);
        m_opacityEdit.m_pBuddy = &m_opacitySlider;
    }
    if (m_spacingSlider.CreateFromItem(ids.spacingSlider, pPanel, 100, 0, m_spacing)) {
        m_spacingSlider.SetBuddyEdit(ids.spacingEdit, m_spacing);
        m_spacingEdit.m_pBuddy = &m_spacingSlider;
    }
    return TRUE;
}

void COpacitySpacing::OnOpacityChange()
{
    if (m_opacityEdit.IsWindow())
        m_opacityEdit.GetCheckedValue(0, 100, &m_opacity, TRUE, m_opacitySlider.IsWindow() ? &m_opacitySlider : nullptr);
}

void COpacitySpacing::OnSpacingChange()
{
    if (m_spacingEdit.IsWindow())
        m_spacingEdit.GetCheckedValue(0, 100, &m_spacing, TRUE, m_spacingSlider.IsWindow() ? &m_spacingSlider : nullptr);
}

void COpacitySpacing::ReadSliders()
{
    // A slider that was never made leaves its value as it is.
    if (m_opacitySlider.IsWindow())
        m_opacity = m_opacitySlider.GetPos();
    if (m_spacingSlider.IsWindow())
        m_spacing = m_spacingSlider.GetPos();
}

void COpacitySpacing::WriteOpacity(BRED_OP *pOp) const
{
    // The whole percent becomes a fraction, 40 giving 0.4; an operation without a painting part is
    // left alone.
    if (GRAPHIST_GI_OP *painting = PaintingOf(pOp); painting != nullptr)
        painting->setOpacity(float(m_opacity) * 0.01f);
    CheckPanelError();
}

// Spacing 30 is stored as 70. The clamp keeps the result within 0 to 100, so a spacing of 130
// would be stored as 0.
void COpacitySpacing::WriteSpacing(BRED_OP *pOp) const
{
    // The brush keeps the factor as the whole percent 100 - spacing; going
    // through a float factor would truncate 7 % to 8 %.
    if (BRUSH *brush = BrushOf(pOp); brush != nullptr)
        brush->setEdgePercent(100 - std::clamp(m_spacing, 0, 100));
    CheckPanelError();
}

// ---- Pages

void LayOutOnePage(CToolOptionsPanel &panel, CTabCtrl *pTabs, int pageCount)
{
    // Measured before the window is narrowed, so the button lands beyond the full template's
    // corner.
    const CRect client = sharedClientRect(panel);
    if (panel.RollButton().IsWindow())
        panel.RollButton().MoveWindow(CRect{client.right + ROLL_OFFSET, client.bottom + ROLL_OFFSET,
                                            client.right + ROLL_OFFSET + ROLL_SIZE,
                                            client.bottom + ROLL_OFFSET + ROLL_SIZE});
    CRect frame = AfxGetPlacement(&panel);
    const int width = frame.Width();
    int narrowed = width;
    // A 584 wide template of three columns becomes 600 / 3 + 2 = 202, a 394 wide one of two
    // becomes 200; a single column keeps its width.
    if (pageCount == 3)
        narrowed = (width + 16) / 3 + 2;
    else if (pageCount == 2)
        narrowed = (width + 6) / 2;
    frame.right = frame.left + narrowed;
    panel.MoveWindow(frame);
    if (pTabs == nullptr || !pTabs->IsWindow())
        return;
    // The digit is appended as one character, which holds for up to nine pages.
    const std::string page = loadString(PAGE_STRING);
    for (int i = 0; i < pageCount; ++i)
        pTabs->InsertItem(i, (page + char('1' + i)).c_str());
    pTabs->EnableWindow(TRUE);
}

void PutTabsOverFrame(CToolOptionsPanel &panel, CTabCtrl &tabs, UINT nFrameID)
{
    CWnd *frame = panel.GetDlgItem(int(nFrameID));
    if (frame == nullptr || !tabs.IsWindow())
        return;
    // Taken before the frame moves away, as the tabs inherit this rectangle.
    const CRect place = AfxGetPlacement(frame);
    // Far to the right of every page and a pixel in size: out of sight.
    const int away = std::max(place.left * 5, sharedClientRect(panel).right * 5);
    frame->MoveWindow(CRect{away, place.top, away + 1, place.top + 1});
    tabs.MoveWindow(place);
}

void ShowPanelPage(CToolOptionsPanel &panel, const PANEL_PAGE *pages, int pageCount, int nSelected)
{
    if (pages == nullptr || nSelected < 0 || nSelected >= pageCount)
        return;
    // Every page's controls are visited, not just the selected one's, so the result does not
    // depend on which page was showing before.
    for (int i = 0; i < pageCount; ++i)
        for (int k = 0; k < pages[i].count; ++k)
            panel.ShiftControlForPage(pages[i].ids[k], pages[i].columnsRight, i != nSelected);
}

// ---- The Replace What lists

void FillReplaceLists(CWnd &panel)
{
    // The custom entry is marked by the byte 0xA5 before its text.
    static const char *const replaceEntries[] = {"All", "Color Only", "Hue Only", "Brightness Only", "\245Custom"};
    static const char *const combineEntries[] = {"Replace", "Subtract", "Add"};
    static const char *const conditionEntries[] = {"Always", "If Lighter", "If Darker"};
    const struct {
        UINT id;
        const char *const *entries;
        size_t count;
    } lists[] = {{1124, replaceEntries, std::size(replaceEntries)},
                 {1123, combineEntries, std::size(combineEntries)},
                 {1125, conditionEntries, std::size(conditionEntries)}};
    for (const auto &list : lists) {
        // The cast gives null for a control that is absent or whose window object is not a
        // CComboBox; that list is skipped.
        auto *box = dynamic_cast<CComboBox *>(panel.GetDlgItem(int(list.id)));
        if (box == nullptr)
            continue;
        // Emptied first, so that filling twice does not double the entries.
        box->ResetContent();
        for (size_t i = 0; i < list.count; ++i)
            box->AddString(list.entries[i]);
    }
}

// ---- OK and Cancel

BOOL CheckPanelFields(std::initializer_list<CHECKED_FIELD> fields)
{
    for (const CHECKED_FIELD &field : fields) {
        if (field.edit == nullptr || !field.edit->IsWindow())
            continue;
        int32_t value = 0;
        // A nonzero result means the field was out of range; the fields after it are not checked
        // in this round.
        if (field.edit->CheckRange(field.nMin, field.nMax, &value, TRUE, field.edit->m_pBuddy))
            return FALSE;
    }
    return TRUE;
}

BOOL FinishPanelOk(CToolOptionsPanel &panel, PANEL_END_ORDER order)
{
    // The controls are read before either order starts, so ApplyToOperation finds the final values
    // even after EndDialog.
    if (!panel.UpdateData(TRUE))
        return FALSE;
    panel.m_bOpen = 0;
    // A failing library call stops the apply; the panel ends all the same,
    // as its copies are gone by then.
    if (order == PANEL_END_ORDER::END_THEN_APPLY) {
        panel.EndDialog(IDOK);
        PanelCommand([&panel]() { panel.ApplyToOperation(TRUE); });
        return TRUE;
    }
    PanelCommand([&panel]() { panel.ApplyToOperation(TRUE); });
    panel.EndDialog(IDOK);
    return TRUE;
}

void FinishPanelCancel(CToolOptionsPanel &panel, PANEL_END_ORDER order)
{
    if (order == PANEL_END_ORDER::APPLY_THEN_END) {
        PanelCommand([&panel]() { panel.ApplyToOperation(FALSE); });
        // The qualified call goes past the panel's own OnCancel, which leads back here and would
        // recurse without end.
        panel.CToolOptionsPanel::OnCancel();
    } else {
        panel.CToolOptionsPanel::OnCancel();
        PanelCommand([&panel]() { panel.ApplyToOperation(FALSE); });
    }
}
