// Carrying an edit of the fetched area in the Edit Source Image window into
// the lens transform that reads it: the outline of the source picture's
// first selected lens is where the transform now reads from.
#include "app/shell/shell_frame_windows.h"

#include "app/docview/docview_host.h"
#include "app/docview/tessaly_view.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/projective_matrix.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "transforms/lens_transform_effect_op.h"

#include <cmath>

namespace {

void sourceEditShowError()
{
    if (errorPending())
        showPendingDocviewError();
}

CTessalyView *sourceEditUserView(CMDIChildWnd *frame)
{
    return frame != nullptr && frame->IsWindow() ? dynamic_cast<CTessalyView *>(frame->GetActiveView()) : nullptr;
}

// The step that takes a shape whose matrix was `before` to `after`:
// after . before^-1, scaled so that its last element is 1 (the library's
// identity and translation checks look at the elements as they are).
bool sourceEditStep(const float *after, const float *before, float step[9])
{
    float inverse[9];
    cofactors3x3(before, inverse);
    matrixMultiply(after, inverse, step);
    const float w = step[8];
    if (!std::isfinite(w) || std::fabs(w) < 1e-12f)
        return false;
    for (int i = 0; i < 9; ++i)
        step[i] /= w;
    return true;
}

} // namespace

void CShellFrameWindows::CommitSourceEdit(CTessalyView *view)
{
    SESSION *session = SESSION::current();
    if (!m_bEditSourceActive || m_pCallerOp == nullptr || session == nullptr || view == nullptr ||
        m_pSource == nullptr || view->GetPicture() != m_pSource)
        return;
    SELECTION *selection = nullptr;
    m_pSource->viewSelection(&selection);
    LENS *lens = selection != nullptr ? selection->viewFirstLens() : nullptr;
    REGION *region = lens != nullptr ? lens->viewRegion() : nullptr;
    GEOM_COMP *outline = region != nullptr ? region->viewShape() : nullptr;
    if (outline == nullptr) {
        clearError();
        return;
    }
    // The source shape is the outline as it stood at the last commit (or
    // as the transform placed it): the step is what happened since.
    float before[9];
    matrixSetIdentity(before);
    if (GEOM_COMP *shape = m_pCallerOp->viewSrcShape(TRUE); shape != nullptr) {
        float *m = nullptr;
        shape->viewTransform(&m);
        if (m != nullptr)
            matrixCopy(before, m);
    }
    float *after = nullptr;
    outline->viewTransform(&after);
    float step[9];
    if (after == nullptr || !sourceEditStep(after, before, step) || matrixIsIdentity(step)) {
        clearError();
        return;
    }
    m_pCallerOp->sourceTransform(step);
    GEOM_COMP *copy = nullptr;
    if (!errorPending())
        outline->duplicate(&copy);
    if (errorPending() || copy == nullptr) {
        delete copy;
        sourceEditShowError();
        return;
    }
    m_pCallerOp->setPlacedShape(copy);

    // Performed in the user's picture, through the editor of the window the
    // user came from; then the source window's editor and picture are the
    // current ones again.
    CTessalyView *target = sourceEditUserView(m_pUserFrame);
    BRED *targetEditor = target != nullptr ? target->m_pBred : nullptr;
    if (targetEditor != nullptr) {
        BRED *current = nullptr;
        session->viewCurrentBred(&current);
        session->setCurrentBred(targetEditor);
        if (!errorPending())
            targetEditor->perform(m_pCallerOp);
        sourceEditShowError();
        session->setCurrentBred(current);
        if (view->m_pBred == current)
            session->setCurrentPicture(m_pSource);
        sourceEditShowError();
    }
}
