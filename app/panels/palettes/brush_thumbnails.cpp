/*
 * Turns a row of the brush box into twelve bitmaps and a 0-ended array of their addresses for a
 * picker to read. LoadCurrent and LoadRow differ only in the row they ask the box for; Take builds
 * the pictures for both and replaces the earlier ones.
 */
#include "app/panels/palettes/brush_thumbnails.h"

#include "app/afx/afx_ctrl.h"
#include "app/controls/owner_draw_combo_box.h"
#include "app/controls/pix_store_bitmap.h"
#include "paint/brush_settings.h"
#include "resources/string_table.h"
#include "paint/brush_box.h"

#include <string>
#include <vector>

void CBrushThumbnails::Take(const void *rowPointer)
{
    const auto *row = static_cast<const BRUSH_THUMBNAIL_ROW *>(rowPointer);
    for (int k = 0; k < COUNT; ++k) {
        const BRUSH_THUMBNAIL_ROW::ITEM *item = nullptr;
        // A null row is allowed: item then stays null for each column and every place gets a blank
        // bitmap, so no entry before the closing one is 0.
        if (row != nullptr)
            for (const auto &candidate : row->viewItems())
                if (candidate.column == k)
                    item = &candidate;
        if (item != nullptr && item->tip != nullptr) {
            const std::string caption = std::to_string(item->caption);
            m_bitmaps[k] = std::make_unique<CPixStoreBitmap>(item->tip, nullptr, SIZE, SIZE, RGB(255, 255, 255), FALSE,
                                                             TRUE, caption.c_str());
        } else {
            m_bitmaps[k] = std::make_unique<CBitmap>();
            m_bitmaps[k]->CreateBitmap(SIZE, SIZE, 1, 32, nullptr);
        }
        m_entries[k] = reinterpret_cast<uintptr_t>(m_bitmaps[k].get());
    }
    m_entries[COUNT] = 0;
    // A load also ends any own tip, and Alternates() gives null from here until ShowOwnTip sets
    // another.
    m_ownTip.reset();
}

void CBrushThumbnails::ShowOwnTip(int column, PIX_STORE *tip)
{
    for (uintptr_t &alternate : m_alternates)
        alternate = 0;
    m_ownTip.reset();
    // Leaving here, after the reset, is how a null tip or a column outside 0 to 11 switches the
    // alternate off.
    if (tip == nullptr || column < 0 || column >= COUNT)
        return;
    m_ownTip = std::make_unique<CPixStoreBitmap>(tip, nullptr, SIZE, SIZE, RGB(255, 255, 255), FALSE, TRUE, "");
    m_alternates[column] = reinterpret_cast<uintptr_t>(m_ownTip.get());
}

void FillHardnessList(CComboBox &list, int shape, bool withUnknown)
{
    list.ResetContent();
    // Rows are added in order so that the list index equals the row: for Custom, row 2 reads "#3",
    // and for the other shapes it takes string 5482.
    for (int i = 0; i < 5; ++i) {
        if (shape == CBrushSettings::CUSTOM)
            list.AddString((std::string(loadString(5003)) + " #" + std::to_string(i + 1)).c_str());
        else
            list.AddString(loadString(5480 + i));
    }
    if (withUnknown && shape != CBrushSettings::CUSTOM)
        list.AddString((std::string(COMBO_ENTRY_MARKER) + loadString(5099)).c_str());
}

void CBrushThumbnails::LoadCurrent(CBrushBox &box, CWnd *pWindow) { Take(box.viewThumbnailRow(pWindow)); }

void CBrushThumbnails::LoadRow(CBrushBox &box, CWnd *pWindow, int shape, int row)
{
    Take(box.newThumbnailRow(pWindow, uint8_t(shape), uint8_t(row)));
}
