// What Done of the Global Source Image List does while the main frame
// edits an animation: the lens transforms of the picture's key frames that
// take their pixels from a changed source slot are refitted to the slot's
// picture.
//
// The source boxes are gathered over the key frames and the working
// version for the changed source numbers and fitted into their slots'
// pictures (a ticked slot keeps its placement); every key frame is then
// rewritten from them.  When a key frame was being reviewed, the picture
// shows it again with its document window, the Operation List takes input
// again and the Keyframes window selects the first keyframe of the range
// that was selected.  A rewritten picture is redisplayed and its file
// level merged.
#pragma once

#include "app/panels/dialogs/source_image_list_dialog.h"

class CEffectKeyframeDialog;
class CWnd;

class CAnimationSourceApplier : public SOURCE_CHANGE_APPLIER {
public:
    // The main frame whose active document window shows the picture and
    // the Keyframes window whose selection is kept (either may be null).
    CAnimationSourceApplier(CWnd *pMainFrame, CEffectKeyframeDialog *pKeyframes)
        : m_pMainFrame(pMainFrame), m_pKeyframes(pKeyframes)
    {
    }
    void ApplySourceChanges(PICTURE *picture, const int16_t changed[10]) override;

private:
    void ShowReviewedKeyframe(int nFirst);

    CWnd *m_pMainFrame;
    CEffectKeyframeDialog *m_pKeyframes;
};
