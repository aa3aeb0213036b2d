// CColorSwatch: the small colour button of many dialogs and panels: a flat
// rectangle of its colour inside a sunken edge, over a static item of its
// dialog.  A click reaches the dialog as the static's STN_CLICKED; the
// dialog then calls PickColor, which runs the Colors panel as a modal
// picker and hands back the chosen colour.
//
// A swatch stands for the foreground (background flag 0) or the
// background colour (1) of a pair; the picker edits both, and the swatch
// keeps the other one (the partner) for the owner to show in a second
// swatch.  With the push flag, OK also sets the application's pair: the
// session's colours, the Colors panel and the Tools palette.  With a
// colour table the picker opens on the table's grid (or its RGB view) and
// the application's colours are left alone.
#pragma once

#include "app/afx/afx_wnd.h"

#include <cstdint>
#include <memory>

class COLOR;
class RGB_COLOR;
class COLOR_INDEX_TABLE;

class CColorSwatch : public CWnd {
    DECLARE_DYNAMIC(CColorSwatch)
public:
    // How a disabled swatch looks.
    static constexpr COLORREF DISABLED_GREY = RGB(192, 192, 192);

    CColorSwatch();
    ~CColorSwatch() override;

    // Takes the place of the dialog's item and shows the Colors panel's
    // foreground (flag 0) or background colour (flag 1); FALSE without
    // the item.
    BOOL SubclassItem(CWnd *pParent, UINT nID, int nBackground, BOOL bPush);
    // Shows the colour (black for none); the own colour stays.
    void SetColor(COLOR *pColor);
    // Disabled, the swatch shows light grey and remembers its colour;
    // enabled again, it shows the colour it had.
    void EnableSwatch(BOOL bEnable);
    // Runs the picker from the initial colour (else the session's or the
    // table's) and the partner (else the session's other colour); the own
    // colour, the chosen one after OK, the starting one after Cancel.
    COLOR *PickColor(COLOR *pInitial, COLOR *pPartner);
    // The picker opens on this table (null: the application's colours) at
    // the entry; a non-zero option shows its grid, 0 its RGB view.
    void SetColorTable(COLOR_INDEX_TABLE *pTable, int nIndex, int nOption);

    COLORREF GetDisplayColor() const { return m_display; }
    COLOR *GetOwnColor() const;
    COLOR *GetPartnerColor() const;
    int IsBackground() const { return m_bBackground; }

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void ShowColor(COLORREF color);
    COLOR *PickFromTable(COLOR *pInitial, class CColorPaletteDialog &picker);
    COLOR *PickFromSession(COLOR *pInitial, COLOR *pPartner, class CColorPaletteDialog &picker);

    COLORREF m_display = RGB(0, 0, 0);
    COLORREF m_remembered = RGB(0, 0, 0);
    int32_t m_bDisabled = 0;
    int m_bBackground = 0;
    std::unique_ptr<RGB_COLOR> m_pOwn;
    std::unique_ptr<RGB_COLOR> m_pPartner;
    COLOR_INDEX_TABLE *m_pTable = nullptr;
    int m_nTableIndex = 0;
    int m_nTableOption = 0;
    uint8_t m_bPush = 1;

    DECLARE_MESSAGE_MAP()
};
