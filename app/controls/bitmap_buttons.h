// Push buttons that show bitmaps.
//
// CBitmapPickerButton shows one of up to 100 bitmaps; a press opens a
// CBitmapGridPopup beside it (below it with one column), and a pick shows
// the picked bitmap and posts WM_COMMAND (the button's id, the button) to
// the parent.  CBitmapToggleButton flips between an up and a down bitmap
// on a click or the space bar and posts WM_COMMAND the same way.  Both
// take the place of a button item of their dialog and ignore a click while
// another numeric edit of the dialog holds a value it had to correct.
#pragma once

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_image.h"
#include "app/controls/bitmap_grid_popup.h"

#include <cstdint>

class CBitmapPickerButton : public CButton {
    DECLARE_DYNAMIC(CBitmapPickerButton)
public:
    static constexpr int MAX_ENTRIES = 100;

    CBitmapPickerButton();
    ~CBitmapPickerButton() override;

    // Entries: bitmap resource ids (bIds) or CBitmap pointers, ending at
    // the first 0 (at most 100); alternates, when given, 100 entries shown
    // on the face instead of the entry of the same index (0: none).  FALSE
    // without the item or entries.
    BOOL SubclassItem(UINT nID, CWnd *pParent, const uintptr_t *pEntries, int nSelected, BOOL bIds, int nColumns,
                      const uintptr_t *pAlternates = nullptr);
    BOOL SetBitmaps(const uintptr_t *pEntries, int nSelected, BOOL bIds, const uintptr_t *pAlternates = nullptr);
    int GetSelection() const { return m_nSelected; }
    void SetSelection(int nIndex);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;

    CBitmapGridPopup &Popup() { return m_popup; }
    CSize GetCellSize() const { return {m_nCellWidth, m_nCellHeight}; }
    int GetCount() const { return m_nCount; }
    // The face shown: the entry's (or its alternate's) bitmap.
    const CDIBSection *GetFace() const;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    LRESULT OnPopupPick(WPARAM wParam, LPARAM lParam);
    BOOL TakeEntries(const uintptr_t *pEntries, int nSelected, BOOL bIds, const uintptr_t *pAlternates);
    void ShowEntry(int nIndex);

    CBitmap m_shown;
    CRect m_rcClient;
    UINT m_nID = 0;
    int32_t m_nSelected = 0;
    int32_t m_nCount = 0;
    int32_t m_nCellWidth = 0;
    int32_t m_nCellHeight = 0;
    uintptr_t m_entries[MAX_ENTRIES] = {};
    uintptr_t m_alternates[MAX_ENTRIES] = {};
    int32_t m_bIds = 0;
    int32_t m_nColumns = 1;
    const CDIBSection *m_pFace = nullptr;
    CBitmapGridPopup m_popup;

    DECLARE_MESSAGE_MAP()
};

class CBitmapToggleButton : public CButton {
    DECLARE_DYNAMIC(CBitmapToggleButton)
public:
    CBitmapToggleButton();
    ~CBitmapToggleButton() override;

    // Takes the place of the button item; FALSE without it.
    BOOL SubclassItem(UINT nID, CWnd *pParent);
    void SetBitmaps(UINT nUpID, UINT nDownID, int nState);
    int GetState() const { return m_nState; }
    // No message.
    void SetState(int nState);

    void OnPaintDC(CDC *pDC) override;
    WND_PEER *CreatePeer(CWnd *pParent) override;
    const CBitmap *GetBitmap() const { return m_pBitmap.get(); }

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void Toggle();
    void LoadState();

    UINT m_nUpID = 0;
    UINT m_nDownID = 0;
    int32_t m_nState = 0;
    std::unique_ptr<CBitmap> m_pBitmap;
    int32_t m_bPressed = 0;

    DECLARE_MESSAGE_MAP()
};
