// CMediaPresets: the entries of one paint medium of the session's medium
// library, for the Clone Image Clip, Paint and Reveal Image Clip option
// panels.  Entry 0 is the working entry the panel edits; entries 1 to 4
// are the presets that the panels' "Paint" popup menu (menu 204: 32812
// "Standard", 32813 "Thicker", 32814 "Thinner", 32815 "Single Pixel")
// applies, one command per preset in that order.
//
// Loading takes the medium named in the name buffer ("Default" at first)
// and keeps at most MAX_ENTRIES of its entries in list order; the first
// becomes current.  Errors stay pending in the error slots: the caller
// checks them.
#pragma once

#include "app/afx/afx_core.h"
#include "foundation/types.h"
#include "picture/libraries/media.h"

#include <cstdint>
#include <string>

class CBrushBox;
class MEDIA;
class MEDIUM;
class MEDIUM_LIBRARY;

class CMediaPresets {
public:
    static constexpr int MAX_ENTRIES = 32;
    enum : uint32_t { ID_STANDARD = 32812, ID_THICKER = 32813, ID_THINNER = 32814, ID_SINGLE_PIXEL = 32815 };

    // What the panels read of the current entry.
    struct ENTRY_RECORD {
        MEDIUM_BRUSH brush;
        std::string mediumName;
        std::string brushName;
    };

    CMediaPresets();

    // The session's medium library (acquired when it is not), the name
    // "Default", its entries, the first current.
    void Load();
    // The same over a library given (null: none).
    void Load(MEDIUM_LIBRARY *pLibrary);
    void LoadEntries();
    // Stores the brush into the current entry, then loads the medium of
    // that name; with bKeepShape the new current entry takes the old one's
    // shape.
    void SelectMedium(const char *pszName, BOOL bKeepShape);
    // Stores the brush, then gives entry 0 preset n's brush name and
    // settings; *pApplied is FALSE (nothing changed) without entry n.
    void ApplyPreset(int nPreset, BOOL *pApplied);
    // The preset of a menu command (1-4), 0 for another command.
    static int PresetOfCommand(uint32_t nID);
    void GetCurrentEntry(ENTRY_RECORD **ppRecord, BOOL *pFound);
    // The brush box's shape, row, column, spacing and transparency
    // ((1 - opacity) x 100, truncated) go into the current entry.
    void StoreBrush();

    // The box StoreBrush reads (the process-wide one unless set).
    void SetBrushBox(CBrushBox *pBox) { m_pBox = pBox; }
    int EntryCount() const { return m_nEntries; }
    MEDIUM *Entry(int nIndex) const { return nIndex >= 0 && nIndex < m_nEntries ? m_entries[nIndex] : nullptr; }
    MEDIUM *CurrentEntry() const { return m_pCurrent; }
    const char *MediumName() const { return m_name; }
    void SetMediumName(const char *pszName);

private:
    MEDIUM_LIBRARY *m_pLibrary = nullptr;
    char m_name[MEDIA_NAME_BYTES + 1] = {};
    MEDIA *m_pMedium = nullptr;
    MEDIUM *m_entries[MAX_ENTRIES] = {};
    int m_nEntries = 0;
    MEDIUM *m_pCurrent = nullptr;
    ENTRY_RECORD m_record;
    CBrushBox *m_pBox = nullptr;
};
