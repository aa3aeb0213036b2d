// The pictures of one row of the brush box's table (12 size columns of a
// shape and hardness row), each the brush's tip fitted on white with its
// base size as caption, ready for a bitmap picker or the Shape page's
// size buttons.  A place without a brush shows white.
#pragma once

#include "app/afx/afx_image.h"

#include <cstdint>
#include <memory>

class CBrushBox;
class CComboBox;
class CWnd;
class PIX_STORE;

class CBrushThumbnails {
public:
    static constexpr int COUNT = 12;
    static constexpr int SIZE = 32;

    // The box's current row (the palette's own row of the box).
    void LoadCurrent(CBrushBox &box, CWnd *pWindow);
    // Any row; shape 3 stands for Round, "Medium".
    void LoadRow(CBrushBox &box, CWnd *pWindow, int shape, int row);
    // The picker's entries: 12 bitmap pointers and the closing 0.
    const uintptr_t *Entries() const { return m_entries; }
    // The alternates: the column shows the tip given instead of the
    // table's (a brush outside the table); null for none.
    const uintptr_t *Alternates() const { return m_ownTip != nullptr ? m_alternates : nullptr; }
    void ShowOwnTip(int column, PIX_STORE *tip);
    CBitmap *Bitmap(int column) const { return column >= 0 && column < COUNT ? m_bitmaps[column].get() : nullptr; }

private:
    void Take(const void *row);

    std::unique_ptr<CBitmap> m_bitmaps[COUNT];
    uintptr_t m_entries[COUNT + 1] = {};
    std::unique_ptr<CBitmap> m_ownTip;
    uintptr_t m_alternates[100] = {};
};

// The hardness names of a shape: "Default #1" ... "#5" for Custom, else
// "Very Hard" ... "Very Soft", with the marked "Unknown" after those when
// asked.
void FillHardnessList(CComboBox &list, int shape, bool withUnknown);
