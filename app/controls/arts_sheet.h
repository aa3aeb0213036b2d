// CArtsSheet: the modeless property sheet that opens where the user left
// it (section "ArtsSheet", values "PositionX" and "PositionY" of the
// profile), hides instead of closing, and hands the navigation keys it
// receives to the picture view, so that the user keeps working in the
// picture while the sheet has the focus.
#pragma once

#include "app/afx/afx_sheet.h"
#include "app/controls/sheet_position.h"

#include <cstdint>

// What the picture view offers the sheet: its key routine (0 when the
// key was used).  The program's picture view implements it.
class ARTS_SHEET_KEY_TARGET {
public:
    virtual ~ARTS_SHEET_KEY_TARGET() = default;
    virtual int HandleReturnOrEscape(UINT nChar) = 0;
};

class CArtsSheet : public CPropertySheet {
    DECLARE_DYNCREATE(CArtsSheet)
public:
    CArtsSheet();

    BOOL OnInitDialog() override;
    BOOL PreTranslateKey(UINT key, UINT modifiers) override;

    // The stored position, checked against the screen (only while the
    // application object exists).
    void LoadPosition();
    // The window's left and top, kept and stored.
    void SavePosition();

    int32_t m_nPositionX = 0;
    int32_t m_nPositionY = 0;

protected:
    void OnClose();
    // The active view of the main window's active frame; null for none.
    static CView *ActiveView();
    DECLARE_MESSAGE_MAP()
};
