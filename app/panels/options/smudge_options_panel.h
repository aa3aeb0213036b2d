// CSmudgeOptionsPanel (template 174): the editor of one recorded smudge
// stroke: an effect brush stroke (STROKE_EFFECT_OP, kind 56) carrying a
// smudge (SMUDGE_OP, kind 31), or a smudge operation recorded on its own.
// Smudge has no options of its own ("No options." is moved out of sight):
// the panel edits the stroke's brush, opacity and spacing.
//
// Nothing reaches the operation before OK.  A typed value that differs
// from the opening one makes the panel dirty, and it stays dirty when the
// opening value is typed again; OK writes only when dirty and has the
// lens editor render the stroke anew only when something differs.
#pragma once

#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class CSmudgeOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CSmudgeOptionsPanel)
public:
    enum { IDD = 174 };
    enum : UINT { IDC_NO_OPTIONS = 1072, IDC_BRUSH = 1060 };

    explicit CSmudgeOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CSmudgeOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // The smudge the operation carries, or the operation itself when it is
    // a smudge; null otherwise.
    static BRED_OP *SmudgeOf(BRED_OP *pOp);

    int32_t m_nEdit;
    int32_t m_bDirty = 0;
    COpacitySpacing m_values;
    CBrushPicture m_brushPicture;

protected:
    void OnOpacityChange();
    void OnSpacingChange();
    void OnBrush();

    BRED_OP *m_pOp = nullptr;
    BRED_OP *m_pEffectOp = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    BOOL m_bFilling = FALSE;

    DECLARE_MESSAGE_MAP()
};
