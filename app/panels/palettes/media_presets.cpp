/*
 * Holds up to MAX_ENTRIES entries of one named medium and copies brush settings between them and
 * the brush box. Load sets the library and the name, then LoadEntries finds the medium and fills
 * m_entries, which the other methods index. SelectMedium and ApplyPreset begin with StoreBrush, so
 * the box's settings reach the current entry before entries are reloaded or overwritten. The class
 * holds plain pointers to the library's entries and frees none of them.
 */
#include "app/panels/palettes/media_presets.h"

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/libraries/element_lists.h"
#include "picture/libraries/library_files.h"
#include "paint/brush_box.h"
#include "resources/string_table.h"

#include <cmath>
#include <cstring>

CMediaPresets::CMediaPresets() : m_pBox(&CBrushBox::instance()) {}

void CMediaPresets::SetMediumName(const char *pszName)
{
    // strncpy writes no terminator when the source fills the count, so the last byte is set by
    // hand; a null name becomes an empty one.
    std::strncpy(m_name, pszName != nullptr ? pszName : "", sizeof m_name - 1);
    m_name[sizeof m_name - 1] = '\0';
}

void CMediaPresets::Load()
{
    SESSION *session = SESSION::current();
    Load(session != nullptr ? session->viewMediaLibrary() : nullptr);
}

void CMediaPresets::Load(MEDIUM_LIBRARY *pLibrary)
{
    m_pLibrary = pLibrary;
    if (m_pLibrary != nullptr && !m_pLibrary->isAcquired()) {
        m_pLibrary->acquire(FALSE);
        if (errorPending())
            return;
    }
    SetMediumName(loadString(5013));
    LoadEntries();
    if (m_nEntries > 0)
        m_pCurrent = m_entries[0];
}

void CMediaPresets::LoadEntries()
{
    for (MEDIUM *&entry : m_entries)
        entry = nullptr;
    m_nEntries = 0;
    m_pMedium = nullptr;
    if (m_pLibrary == nullptr)
        return;
    Boolean found = FALSE;
    m_pLibrary->findMedia(m_name, &m_pMedium, &found);
    if (!found || m_pMedium == nullptr || errorPending()) {
        m_pMedium = nullptr;
        return;
    }
    MEDIUM_ELEMENT_LIST *list = m_pMedium->viewMediumList();
    if (list == nullptr)
        return;
    PERS_OBJECT *member = nullptr;
    Boolean more = FALSE;
    list->viewFirst(&member, &more);
    while (more && m_nEntries < MAX_ENTRIES && !errorPending()) {
        // Members of another type are skipped without using up a slot, so entry numbers count
        // media only.
        if (auto *medium = dynamic_cast<MEDIUM *>(member); medium != nullptr)
            m_entries[m_nEntries++] = medium;
        list->viewNext(&member, &more);
    }
}

void CMediaPresets::SelectMedium(const char *pszName, BOOL bKeepShape)
{
    StoreBrush();
    MEDIUM_BRUSH kept;
    if (bKeepShape && m_pCurrent != nullptr)
        m_pCurrent->viewCurrentBrush(&kept);
    SetMediumName(pszName);
    LoadEntries();
    m_pCurrent = m_nEntries > 0 ? m_entries[0] : nullptr;
    if (bKeepShape && m_pCurrent != nullptr) {
        MEDIUM_BRUSH now;
        m_pCurrent->viewCurrentBrush(&now);
        now.category = kept.category;
        m_pCurrent->setCurrentBrush(now);
    }
}

int CMediaPresets::PresetOfCommand(uint32_t nID)
{
    // 32814 gives 32814 - 32812 + 1 = 3; 0 can mean no preset because entry 0 is the working
    // entry.
    return nID >= ID_STANDARD && nID <= ID_SINGLE_PIXEL ? int(nID - ID_STANDARD) + 1 : 0;
}

void CMediaPresets::ApplyPreset(int nPreset, BOOL *pApplied)
{
    StoreBrush();
    MEDIUM *preset = Entry(nPreset);
    if (nPreset < 1 || preset == nullptr || m_entries[0] == nullptr) {
        *pApplied = FALSE;
        return;
    }
    MEDIUM_BRUSH brush;
    preset->viewCurrentBrush(&brush);
    char name[MEDIUM_NAME_BYTES + 1];
    preset->viewName(name);
    m_entries[0]->setName(name);
    m_entries[0]->setCurrentBrush(brush);
    *pApplied = errorPending() ? FALSE : TRUE;
}

void CMediaPresets::GetCurrentEntry(ENTRY_RECORD **ppRecord, BOOL *pFound)
{
    if (m_pCurrent == nullptr) {
        *pFound = FALSE;
        return;
    }
    // m_record is a member, so the pointer handed out outlives the call, but its contents change
    // with the next one.
    m_pCurrent->viewCurrentBrush(&m_record.brush);
    char name[MEDIUM_NAME_BYTES + 1];
    m_pCurrent->viewName(name);
    m_record.brushName = name;
    m_record.mediumName = m_name;
    *ppRecord = &m_record;
    *pFound = TRUE;
}

void CMediaPresets::StoreBrush()
{
    if (m_pCurrent == nullptr || m_pBox == nullptr)
        return;
    uint8_t column = 0, category = 0, row = 0;
    m_pBox->viewCurrentBrushIndex(&column, &category, &row);
    float opacity = 1.0f;
    m_pBox->viewCurrentOpacity(&opacity);
    int32_t spacing = 0;
    m_pBox->viewCurrentLevel(&spacing);
    MEDIUM_BRUSH brush;
    // Read first and then changed, so brush fields not set here keep their values.
    m_pCurrent->viewCurrentBrush(&brush);
    brush.category = int16_t(category);
    brush.row = int16_t(row);
    brush.column = int16_t(column);
    brush.spacing = int16_t(spacing);
    // An opacity of 0.75 gives 25. The range test precedes the cast because a float beyond int16_t
    // has no defined conversion; such values and NaN are stored as 0.
    const float transparency = (1.0f - opacity) * 100.0f;
    brush.transparency = std::isfinite(transparency) && std::fabs(transparency) < 30000.0f ? int16_t(transparency) : 0;
    m_pCurrent->setCurrentBrush(brush);
}
