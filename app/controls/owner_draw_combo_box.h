// COwnerDrawComboBox: the combo box of preset lists with one special
// entry ("Custom", "Unknown").  The entry is marked in the list text by a
// leading U+00A5 (the yen sign, two bytes in our UTF-8 texts); the combo
// draws it without the marker, grey, and never in the selection colours
// or with a focus rectangle.  With its enabled look off every entry is
// drawn grey on the button face.
#pragma once

#include "app/afx/afx_ctrl.h"

#include <string>

// The marker of a special entry, as it stands in our UTF-8 texts.
constexpr const char *COMBO_ENTRY_MARKER = "\xC2\xA5";

class COwnerDrawComboBox : public CComboBox {
    DECLARE_DYNAMIC(COwnerDrawComboBox)
public:
    COwnerDrawComboBox();
    // The enabled look (0: every entry grey), then the window enabled or
    // disabled.
    void EnableWindow(BOOL bEnable);
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    // Whether a list text is marked; its text without the marker.
    static bool IsMarked(const std::string &text);
    static std::string Unmarked(const std::string &text);

    int32_t m_nSpare = 0;
    // The index of the last marked entry drawn.
    int32_t m_nMarkedIndex = -1;
    int32_t m_bEnabledLook = 1;
};
