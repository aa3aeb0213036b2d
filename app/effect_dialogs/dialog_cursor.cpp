/*
 * Finds a cursor by number among those already loaded, loads it if absent, and sets it; the
 * destructor destroys them.
 */
#include "app/effect_dialogs/dialog_cursor.h"

CDialogCursor::~CDialogCursor()
{
    for (const auto &[id, cursor] : m_loaded)
        DestroyCursor(cursor);
}

void CDialogCursor::Show(UINT nID)
{
    m_shown = nID;
    HCURSOR cursor = nullptr;
    if (nID != 0) {
        for (const auto &[id, loaded] : m_loaded)
            if (id == nID)
                cursor = loaded;
        if (cursor == nullptr) {
            cursor = AfxLoadCursor(nID);
            // A failed load is not kept, so the next Show tries again.
            if (cursor != nullptr)
                m_loaded.emplace_back(nID, cursor);
        }
    }
    SetCursor(cursor);
}
