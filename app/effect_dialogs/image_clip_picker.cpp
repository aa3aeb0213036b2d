/*
 * Finds the pattern libraries in a library directory, lists their clips in a combo box and a
 * thumbnail strip, and hands out a clip's pictures. Every search walks the elements of one
 * directory and passes over those that are not pattern libraries. A library has to be acquired
 * before its clips can be read, so the code tracks which acquisitions are its own and releases
 * only those. OpenLibrary chooses the library that LoadClip later reads by index. Failures travel
 * as a pending error, which the public operations show before they return.
 */
#include "app/effect_dialogs/image_clip_picker.h"

#include "app/afx/afx_ctrl.h"
#include "app/controls/thumbnail_strip.h"
#include "app/docview/docview_host.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "picture/libraries/element.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "picture/libraries/pattern_elmt.h"
#include "picture/libraries/typed_lists.h"

#include <cstring>

CImageClipPicker::CImageClipPicker(PATTERN_LIB_DIRECTORY *dir) : m_libraryDir(dir) {}

CImageClipPicker::~CImageClipPicker() { ReleaseLibrary(); }

// Without a directory from the constructor, the session's current one is looked up once and kept
// for later calls. An empty result can mean no directory, no elements or a failure, so callers
// test errorPending() after their loop.
std::vector<ELEMENT *> CImageClipPicker::Elements()
{
    std::vector<ELEMENT *> found;
    if (m_libraryDir == nullptr) {
        if (SESSION *session = SESSION::current(); session != nullptr)
            session->viewCurrentPatternLibDir(&m_libraryDir);
    }
    if (m_libraryDir == nullptr || errorPending())
        return found;
    ELEMENT_LIST *list = nullptr;
    m_libraryDir->viewElements(&list);
    if (list == nullptr || errorPending())
        return found;
    LL_Member member = nullptr;
    Boolean more = FALSE;
    for (list->viewFirst(&member, &more); more; list->viewNext(&member, &more))
        found.push_back(static_cast<ELEMENT *>(member));
    return found;
}

// `acquired` becomes true only if this call opened the library; the caller then owes the release,
// even when the result is null because reading the root failed.
PERS_LINKED_LIST *CImageClipPicker::ClipsOf(PATTERN_LIBRARY *library, bool *acquired)
{
    *acquired = false;
    if (library == nullptr)
        return nullptr;
    if (!library->isAcquired()) {
        library->acquire(TRUE);
        if (errorPending())
            return nullptr;
        *acquired = true;
    }
    // The root's first reference is the list of clips.
    PERS_OBJECT *contents = nullptr;
    library->viewRootRef1(&contents);
    return errorPending() ? nullptr : dynamic_cast<PERS_LINKED_LIST *>(contents);
}

// Acts on m_library, so it must run before that pointer is changed. The pointer itself stays set;
// only the duty to release is dropped.
void CImageClipPicker::ReleaseLibrary()
{
    if (m_library != nullptr && m_acquiredLibrary && m_library->isAcquired()) {
        // The release is housekeeping: its failure is no one's to answer.
        NESTED_LEVEL quiet;
        m_library->release(TRUE);
    }
    m_acquiredLibrary = false;
}

BOOL CImageClipPicker::FillLibraryCombo(CComboBox *pCombo, BOOL bAll)
{
    if (pCombo == nullptr)
        return FALSE;
    pCombo->ResetContent();
    for (ELEMENT *element : Elements()) {
        if (element->viewType() != ELEMENT_PATTERN_LIBRARY)
            continue;
        PATTERN_LIBRARY *library = nullptr;
        element->viewPatternLib(&library);
        if (errorPending() || library == nullptr)
            break;
        bool listed = bAll != FALSE;
        if (!listed) {
            bool acquired = false;
            PERS_LINKED_LIST *clips = ClipsOf(library, &acquired);
            listed = clips != nullptr && clips->viewCount() > 0;
            // Released before the error test, so that a failed read does not leave the library
            // open. One that was already open, such as the picker's own, stays open.
            if (acquired)
                library->release(TRUE);
            if (errorPending())
                break;
        }
        if (listed)
            pCombo->AddString(element->viewName());
    }
    if (errorPending())
        showPendingDocviewError();
    // Names added before an error remain in the list and still count towards TRUE.
    return pCombo->GetCount() > 0 ? TRUE : FALSE;
}

int CImageClipPicker::OpenLibrary(const char *name, int nSelect)
{
    if (name == nullptr)
        return 0;
    ELEMENT *chosen = nullptr;
    for (ELEMENT *element : Elements()) {
        if (element->viewType() == ELEMENT_PATTERN_LIBRARY && std::strcmp(element->viewName(), name) == 0) {
            chosen = element;
            break;
        }
    }
    PATTERN_LIBRARY *library = nullptr;
    if (chosen != nullptr)
        chosen->viewPatternLib(&library);
    if (library == nullptr || errorPending()) {
        if (errorPending())
            showPendingDocviewError();
        return 0;
    }
    // Choosing the library the picker already holds keeps it open; any other choice first gives up
    // the old one.
    if (library != m_library || !m_acquiredLibrary) {
        ReleaseLibrary();
        m_library = library;
    }
    if (m_strip != nullptr)
        m_strip->RemoveAll();
    bool acquired = false;
    PERS_LINKED_LIST *clips = ClipsOf(m_library, &acquired);
    // On reopening the same library ClipsOf reports false, since it is already open; the OR keeps
    // the earlier duty to release.
    m_acquiredLibrary = m_acquiredLibrary || acquired;
    const int count = clips != nullptr ? int(clips->viewCount()) : 0;
    for (int i = 0; i < count && m_strip != nullptr && !errorPending(); ++i) {
        PERS_OBJECT *member = nullptr;
        clips->viewAt(Ordinal(i), &member);
        auto *clip = dynamic_cast<PATTERN_ELMT *>(member);
        if (clip == nullptr)
            continue;
        char caption[PATTERN_NAME_BYTES + 1] = {};
        clip->viewName(caption);
        m_strip->AddPicture(clip->viewPreview(), caption, 0, -1, FALSE);
    }
    if (errorPending()) {
        showPendingDocviewError();
        return count;
    }
    // With 5 clips, 0 to 4 select one; -1 or 5 leaves the selection alone.
    if (count > 0 && nSelect >= 0 && nSelect < count && m_strip != nullptr) {
        m_strip->SelectItem(nSelect);
        m_strip->SetScrollIndex(nSelect);
    }
    return count;
}

BOOL CImageClipPicker::LoadClip(int index, PIX_STORE **out, char *name, int kind, PIX_STORE **second)
{
    EFFECT_DIALOG_HOST &host = effectDialogHost();
    host.beginProgress("Image Clip");
    bool acquired = false;
    PERS_LINKED_LIST *clips = ClipsOf(m_library, &acquired);
    // A clip handed out lives in the library: the picker keeps it open.
    m_acquiredLibrary = m_acquiredLibrary || acquired;
    PATTERN_ELMT *clip = nullptr;
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is not
    // below the count.
    if (clips != nullptr && !errorPending() && uint32_t(index) < uint32_t(clips->viewCount())) {
        PERS_OBJECT *member = nullptr;
        clips->viewAt(Ordinal(index), &member);
        clip = dynamic_cast<PATTERN_ELMT *>(member);
    }
    if (clip != nullptr && !errorPending()) {
        // CLIP_DISPLAY puts the preview in `out`; other kinds put the store there, and CLIP_BOTH
        // adds the preview through `second`.
        if (kind == CLIP_DISPLAY) {
            *out = clip->viewPreview();
        } else {
            *out = clip->viewStore();
            if (kind == CLIP_BOTH && second != nullptr)
                *second = clip->viewPreview();
        }
        if (name != nullptr)
            clip->viewName(name);
    }
    // Closed on success and failure alike, and before an error is shown.
    host.closeProgress();
    if (!errorPending())
        return TRUE;
    showPendingDocviewError();
    return FALSE;
}

BOOL CImageClipPicker::AnyClipAvailable()
{
    for (ELEMENT *element : Elements()) {
        if (element->viewType() != ELEMENT_PATTERN_LIBRARY)
            continue;
        PATTERN_LIBRARY *library = nullptr;
        element->viewPatternLib(&library);
        if (library == nullptr || errorPending())
            break;
        bool acquired = false;
        PERS_LINKED_LIST *clips = ClipsOf(library, &acquired);
        // Counted before the release, while the library holding the list is still open.
        const bool any = clips != nullptr && clips->viewCount() > 0;
        if (acquired)
            library->release(TRUE);
        if (any && !errorPending())
            return TRUE;
        if (errorPending())
            break;
    }
    if (errorPending())
        showPendingDocviewError();
    return FALSE;
}
