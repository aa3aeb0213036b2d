/*
 * Refits the source boxes in an animation's key frames after source pictures changed: it gathers
 * them, fits them to their pictures and writes them back. This happens in an inner scope whose
 * keeper brings the reviewed version back at the end. Only then are the windows and the keyframe
 * selection restored, and a rewritten picture is redisplayed before it is merged.
 */
#include "app/shell/shell_source_applier.h"

#include "app/animation/effect_keyframe_dialog.h"
#include "app/panels/dialogs/source_refit.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/shell_palettes.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "picture/objects/source_info_list.h"
#include "picture/picture/picture.h"
#include "text/search_src_op.h"
#include "text/search_text_op.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Gathering walks the key frames and leaves the picture at its working
// version; a reviewed key frame is shown again however the refit ends.
class SHOWN_VERSION_KEEPER {
public:
    SHOWN_VERSION_KEEPER(PICTURE *picture, std::string name) : m_picture(picture), m_name(std::move(name)) {}
    ~SHOWN_VERSION_KEEPER()
    {
        // An empty name means no key frame was under review, so the picture stays where the refit
        // left it.
        if (m_name.empty())
            return;
        // The nested level is there because this destructor also runs on the error returns, when
        // an error may already be pending.
        NESTED_LEVEL back;
        if (viewShownVersionName(m_picture) != m_name)
            m_picture->shiftToVersion(m_name.c_str(), FALSE);
    }
    // A copy would shift the picture back a second time.
    SHOWN_VERSION_KEEPER(const SHOWN_VERSION_KEEPER &) = delete;
    SHOWN_VERSION_KEEPER &operator=(const SHOWN_VERSION_KEEPER &) = delete;

private:
    PICTURE *m_picture;
    std::string m_name;
};

} // namespace

void CAnimationSourceApplier::ApplySourceChanges(PICTURE *picture, const int16_t changed[10])
{
    SESSION *session = SESSION::current();
    if (picture == nullptr || session == nullptr)
        return;
    int first = 0, last = 0;
    const BOOL ranged = m_pKeyframes != nullptr && m_pKeyframes->GetSelectedFrameRange(&first, &last);
    // The key frame reviewed, if any ("" at the working version).
    const std::string reviewed = viewShownVersionName(picture);
    if (errorPending())
        return;
    Boolean updated = FALSE;
    {
        // Declared first and so destroyed last: the version is shifted back after the list, the
        // search and the sizes are gone, on the early return as well.
        SHOWN_VERSION_KEEPER keeper(picture, reviewed);
        SESSION_SOURCE_SIZES sizes(session->viewSourcePictures());
        SEARCH_SRC_OP search;
        SOURCE_INFO_LIST *gathered = nullptr;
        search.getSrcInfoFromPicture(picture, changed, &gathered, &sizes);
        // Ownership is taken before the error test, so a list handed out along with an error is
        // still freed.
        std::unique_ptr<SOURCE_INFO_LIST> list(gathered);
        if (errorPending() || list == nullptr || list->viewCount() == 0)
            return;
        search.fitSrcInfoToPictures(list.get(), FALSE, sizes);
        if (!errorPending())
            search.replaceSrcInfoInKeyFrames(list.get(), &updated);
    }
    if (errorPending())
        return;
    // The range may come in either order: 7 and 3 select keyframe 3. Without a range, -1 leaves
    // the selection alone.
    if (!reviewed.empty())
        ShowReviewedKeyframe(ranged ? std::min(first, last) : -1);
    // Nothing rewritten means nothing to redisplay or merge.
    if (!updated || errorPending())
        return;
    session->refreshDisplay(picture);
    if (!errorPending())
        picture->merge();
}

void CAnimationSourceApplier::ShowReviewedKeyframe(int nFirst)
{
    if (auto *frame = dynamic_cast<CMDIFrameWnd *>(m_pMainFrame); frame != nullptr)
        if (CMDIChildWnd *child = frame->MDIGetActive(); child != nullptr) {
            child->ShowWindow(SW_SHOW);
            if (CView *view = child->GetActiveView(); view != nullptr)
                view->ShowWindow(SW_SHOW);
        }
    if (CShellPalettes *palettes = CShellPalettes::current(); palettes != nullptr)
        if (COpListPalette *opList = palettes->OpListPalette(); opList != nullptr)
            opList->EnableList(TRUE);
    if (m_pKeyframes != nullptr && nFirst >= 0) {
        // Everything is deselected first, so the old range does not stay selected beside this
        // keyframe.
        m_pKeyframes->Strip().SelectAll(FALSE);
        m_pKeyframes->SelectKeyframe(nFirst);
    }
}
