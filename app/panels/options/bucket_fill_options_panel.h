// CBucketFillOptionsPanel (template 211): edits a recorded bucket fill
// (kind 55): the colour model and the per-channel tolerances the fill
// region grows with, the fill colour and opacity, and the Replace What
// settings.  Nothing reaches the operation before OK; OK writes when
// something changed and marks the region for growing again only when the
// model or a tolerance changed.
#pragma once

#include "app/controls/owner_draw_combo_box.h"
#include "app/panels/options/channel_rows.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/textures/replace_what_group.h"

class BUCKET_OP;
class COLOR;

class CBucketFillOptionsPanel : public CToolOptionsPanel {
    DECLARE_DYNAMIC(CBucketFillOptionsPanel)
public:
    enum { IDD = 211 };
    enum : int32_t { MODEL_RGB = 901, MODEL_CMYK = 902, MODEL_HSB = 903 };

    explicit CBucketFillOptionsPanel(int nEditFlag = 1, CWnd *pParent = nullptr);
    ~CBucketFillOptionsPanel() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void ApplyToOperation(BOOL bApply) override;
    virtual void ColorPicked(COLOR *pColor);

    CChannelRows &Rows() { return m_rows; }
    CReplaceWhatGroup &Group() { return m_group; }
    BOOL IsChanged() const { return m_bChanged; }

    int m_nEditFlag;
    int m_nModelIndex = -1;  // 0 RGB, 1 HSB, 2 CMYK (no radio)
    int m_nH = -1, m_nS = -1, m_nB = -1;
    int m_nCombine = -1, m_nCondition = -1, m_nReplace = -1;
    int32_t m_opacity = 0;

protected:
    void OnColorModel();
    void OnToleranceChange(UINT nID);
    void OnOpacityChange();
    void OnTabChange(NMHDR *pHeader, LRESULT *pResult);
    void OnDefault();
    void OnSwatch();
    void OnChannelSource(UINT nID);
    void OnReplaceChange();
    void OnCombineChange();
    void OnConditionChange();
    void ChannelSources();
    int32_t Model() const;
    BOOL ValuesChanged() const;

    BUCKET_OP *m_pBucket = nullptr;
    COLOR *m_pColor = nullptr;
    BRED_OP *m_pBackupOp = nullptr;
    COLOR *m_pBackupColor = nullptr;
    PICTURE *m_pPicture = nullptr;
    int m_bChanged = 0;
    int32_t m_openModel = 0;
    int32_t m_openValues[CChannelRows::ROWS] = {};
    int32_t m_openOpacity = 0;

    CChannelRows m_rows;
    CIntEdit m_opacityEdit;
    CSliderBar m_opacitySlider;
    CReplaceWhatGroup m_group;
    COwnerDrawComboBox m_replaceList;
    CTabCtrl m_tabs;

    DECLARE_MESSAGE_MAP()
};
