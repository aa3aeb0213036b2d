/*
 * Keeps up to four channel values, their edits and their sliders in step for the panel that owns
 * them. Create binds the controls and stores the ids by which the later methods find them, so it
 * has to run first. A model change then goes through Apply, which takes new ranges from the look
 * and pushes values into the controls; typing goes the other way, through OnEditChange into
 * m_values.
 */
#include "app/panels/options/channel_rows.h"

#include "app/panels/options/tool_options_panel.h"

#include <algorithm>

BOOL CChannelRows::Create(CToolOptionsPanel &panel, const std::array<ROW_IDS, ROWS> &ids, const MODEL_LOOK &look)
{
    m_ids = ids;
    for (int i = 0; i < ROWS; ++i) {
        m_minimum[i] = look.minimum[i];
        m_maximum[i] = look.maximum[i];
        // Values the panel stored beforehand are clamped before a control shows them: 150 in a
        // -100..100 row becomes 100.
        m_values[i] = std::clamp(m_values[i], m_minimum[i], m_maximum[i]);
        if (!m_edits[i].SubclassItem(ids[size_t(i)].edit, &panel, m_minimum[i], m_maximum[i], m_minimum[i] < 0, FALSE))
            return FALSE;
    }
    // A slider that cannot be created is skipped and its row works with the edit alone, which is
    // why the other methods test IsWindow.
    for (int i = 0; i < ROWS; ++i) {
        if (!m_sliders[i].CreateFromItem(ids[size_t(i)].slider, &panel, m_maximum[i], m_minimum[i], m_values[i]))
            continue;
        m_sliders[i].SetBuddyEdit(ids[size_t(i)].edit, m_values[i]);
        m_edits[i].m_pBuddy = &m_sliders[i];
    }
    return TRUE;
}

void CChannelRows::Apply(CToolOptionsPanel &panel, const MODEL_LOOK &look, bool firstPageShown)
{
    for (int i = 0; i < ROWS; ++i) {
        m_minimum[i] = look.minimum[i];
        m_maximum[i] = look.maximum[i];
        m_values[i] = std::clamp(m_values[i], m_minimum[i], m_maximum[i]);
        const ROW_IDS &ids = m_ids[size_t(i)];
        if (look.letters[i] != nullptr)
            panel.SetDlgItemText(int(ids.letter), look.letters[i]);
        if (look.units[i] != nullptr)
            panel.SetDlgItemText(int(ids.unit), look.units[i]);
        if (m_edits[i].IsWindow()) {
            m_edits[i].SetRange(m_minimum[i], m_maximum[i]);
            // Changing the text sends EN_CHANGE, which may lead back to OnEditChange; range and
            // value are already the new ones by then.
            m_edits[i].SetWindowText(std::to_string(m_values[i]).c_str());
        }
        if (m_sliders[i].IsWindow()) {
            m_sliders[i].SetRangeAndPos(m_maximum[i], m_minimum[i], m_values[i]);
            // The look has colours for three rows only; the K slider keeps its own fill.
            if (i < 3)
                m_sliders[i].m_crFill = look.colours[i];
            m_sliders[i].Invalidate();
        }
    }
    PlaceKRow(panel, look.hasK && firstPageShown);
}

void CChannelRows::OnEditChange(int row)
{
    if (row < 0 || row >= ROWS || !m_edits[row].IsWindow())
        return;
    m_edits[row].GetCheckedValue(m_minimum[row], m_maximum[row], &m_values[row], TRUE,
                                 m_sliders[row].IsWindow() ? &m_sliders[row] : nullptr);
}

void CChannelRows::PlaceKRow(CToolOptionsPanel &panel, bool visible)
{
    const ROW_IDS &ids = m_ids[size_t(K_ROW)];
    for (UINT id : {ids.letter, ids.edit, ids.unit, ids.slider})
        panel.ShiftControlForPage(id, 1, visible ? FALSE : TRUE);
}

void CChannelRows::EnableRow(CToolOptionsPanel &panel, int row, bool enable)
{
    if (row < 0 || row >= ROWS)
        return;
    const ROW_IDS &ids = m_ids[size_t(row)];
    if (m_sliders[row].IsWindow())
        m_sliders[row].Enable(enable ? TRUE : FALSE);
    for (UINT id : {ids.edit, ids.letter})
        if (CWnd *item = panel.GetDlgItem(int(id)); item != nullptr)
            item->EnableWindow(enable ? TRUE : FALSE);
}
