// The "Save As AVI" compressor chooser: the program's encoders in a list
// (full frames first, then Motion JPEG) and the compression quality in
// percent for the encoders that have one.  OK writes the choice into the
// caller's compressor block (handler code, quality as 0..10000, size 64,
// type "vidc"); Cancel leaves the block as it was.
#pragma once

#include "app/afx/afx_dlg.h"
#include "app/animation/avi_compressor_block.h"

enum : UINT {
    IDD_AVI_COMPRESSOR = 30750,
    IDC_AVI_COMPRESSOR_LIST = 1001,
    IDC_AVI_QUALITY = 1002,
    IDC_AVI_QUALITY_SPIN = 1003,
    IDC_AVI_QUALITY_LABEL = 1004,
};

class CAviCompressorDialog : public CDialog {
public:
    CAviCompressorDialog(COMPVARS *compVars, const char *title, CWnd *pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange *pDX) override;

    // The list's choice and the quality field, in percent.
    int m_nChoice = 0;
    int m_nQuality = 75;

protected:
    void OnChoiceChange();

    COMPVARS *m_pCompVars;
    std::string m_title;

    DECLARE_MESSAGE_MAP()
};

// Runs the chooser over the block; TRUE when a compressor was chosen.
BOOL AviChooseCompressor(CWnd *owner, COMPVARS *compVars, const char *title);
