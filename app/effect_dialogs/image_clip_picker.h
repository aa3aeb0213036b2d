// CImageClipPicker: a dialog's access to the session's pattern libraries.
// It lists the libraries in a combo box, opens one into a thumbnail strip,
// loads one clip (the pattern's store, its display store, or both) and
// tells whether any pattern is available at all (the view's Pattern Fill
// command is enabled only then).
//
// Elements of the folder that are no pattern libraries are passed over,
// never taken as the end of the list.  A library the picker acquires stays
// acquired while it is the open one and is released when another is
// opened or the picker goes; a library someone else holds open is never
// released by the picker.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>
#include <vector>

class CComboBox;
class CThumbnailStrip;
class ELEMENT;
class PATTERN_LIB_DIRECTORY;
class PATTERN_LIBRARY;
class PERS_LINKED_LIST;
class PIX_STORE;

// The clip's stores LoadClip gives.
enum : int { CLIP_PATTERN = 0, CLIP_DISPLAY = 1, CLIP_BOTH = 2 };

class CImageClipPicker {
public:
    // `dir` the pattern library folder; null: the session's, fetched on
    // first use.
    explicit CImageClipPicker(PATTERN_LIB_DIRECTORY *dir = nullptr);
    virtual ~CImageClipPicker();
    CImageClipPicker(const CImageClipPicker &) = delete;
    CImageClipPicker &operator=(const CImageClipPicker &) = delete;

    // Fills the combo with the names of the pattern libraries (with
    // `bAll`, also those holding no pattern); TRUE when it holds one.
    BOOL FillLibraryCombo(CComboBox *pCombo, BOOL bAll);
    // Opens the library of exactly that name into the strip, selecting item
    // `nSelect` when there is one; the number of its clips (0 when not
    // found).
    int OpenLibrary(const char *name, int nSelect);
    // Clip `index` of the open library: kind CLIP_PATTERN its pattern store
    // in `out`, CLIP_DISPLAY its display store in `out`, CLIP_BOTH the
    // pattern store in `out` and the display store in `second`; its name
    // into `name` (64 bytes).  An index outside the clips writes nothing.
    // FALSE when a library call failed.
    BOOL LoadClip(int index, PIX_STORE **out, char *name, int kind, PIX_STORE **second);
    // TRUE when some pattern library holds a clip.
    BOOL AnyClipAvailable();

    PATTERN_LIBRARY *GetLibrary() const { return m_library; }
    CThumbnailStrip *m_strip = nullptr;

private:
    // The folder's elements in order; none without a folder.
    std::vector<ELEMENT *> Elements();
    // The clip list of a library, acquiring it for the call when no one
    // holds it open; `acquired` tells whether this call did.
    PERS_LINKED_LIST *ClipsOf(PATTERN_LIBRARY *library, bool *acquired);
    void ReleaseLibrary();

    PATTERN_LIBRARY *m_library = nullptr;
    PATTERN_LIB_DIRECTORY *m_libraryDir = nullptr;
    // Whether the picker holds m_library acquired.
    bool m_acquiredLibrary = false;
};
