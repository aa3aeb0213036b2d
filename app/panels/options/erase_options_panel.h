// CEraseOptionsPanel (template 175): the editor of one recorded eraser
// stroke (ERASE_OP, kind 1): what it brings back (the picture as it was,
// "O&riginal", or the selected lens's earlier state, "&Lens"), its brush,
// opacity and spacing.  The target is shown twice, as picture radios
// (1059, 1050) and text radios (1057, 1000), kept in step; Lens can be
// chosen only while the current picture's selection holds lenses.
//
// The target reaches the operation at once: choosing Lens makes the
// picture build the backdrop it erases to (the picture beneath the
// lens), Original drops it.  OK writes brush, opacity and spacing, stores
// the target for good (a stroke that painted the background colour, a
// target no radio shows, keeps it) and drops the backdrop; Cancel puts the
// target the stroke had back and drops a backdrop the panel built.
#pragma once

#include "app/controls/slider_bar.h"
#include "app/controls/ty_edit.h"
#include "app/panels/options/brush_picture.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"

#include <cstdint>
#include <memory>

class ERASE_OP;
class PICTURE;

class CEraseOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CEraseOptionsPanel)
public:
    enum { IDD = 175 };
    enum : UINT {
        IDC_PICTURE_ORIGINAL = 1059,
        IDC_PICTURE_LENS = 1050,
        IDC_PICTURE_THIRD = 1051,
        IDC_TEXT_ORIGINAL = 1057,
        IDC_TEXT_LENS = 1000,
        IDC_TEXT_THIRD = 1058,
        IDC_BRUSH = 1060,
    };
    enum TARGET { TARGET_ORIGINAL = 0, TARGET_LENS = 1, TARGET_THIRD = 2 };

    explicit CEraseOptionsPanel(int nEdit = 1, CWnd *pParent = nullptr);
    ~CEraseOptionsPanel() override;

    BOOL ShowPanel(CWnd *pParent, const CRect *pPlacement) override;
    void ApplyToOperation(BOOL bApply) override;
    void UpdateFromPicture() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;

    int32_t m_nEdit;
    int32_t m_pictureTarget = -1;
    int32_t m_textTarget = -1;
    int32_t m_backdropPending = 0;
    COpacitySpacing m_values;
    CBrushPicture m_brushPicture;

protected:
    void OnChooseTarget();
    void OnOpacityChange() { m_values.OnOpacityChange(); }
    void OnSpacingChange() { m_values.OnSpacingChange(); }
    void OnBrush();
    void EnableLens(BOOL bEnable);
    // Writes the target into the operation and builds or drops the
    // picture's backdrop to match.
    void WriteTarget(PICTURE *pPicture, int nTarget);
    static PICTURE *CurrentPicture();
    static bool SelectionHoldsLenses(PICTURE *pPicture);

    ERASE_OP *m_pOp = nullptr;
    std::unique_ptr<BRED_OP> m_pSaved;
    // The flags the stroke had and whether the picture had its backdrop
    // when the panel opened.
    uint8_t m_openingLens = 0;
    uint8_t m_openingThird = 0;
    bool m_bOpeningBackdrop = false;
    std::unique_ptr<CBitmap> m_pictures[3];

    DECLARE_MESSAGE_MAP()
};
