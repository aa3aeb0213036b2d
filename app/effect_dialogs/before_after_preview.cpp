#include "app/effect_dialogs/before_after_preview.h"

#include "app/afx/afx_wnd.h"
#include "app/docview/docview_host.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "paint/effect.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_scratch.h"
#include "pixels/pix_store.h"

#include <algorithm>

CBeforeAfterPreview::~CBeforeAfterPreview() { CloseStore(); }

void CBeforeAfterPreview::CloseStore()
{
    if (m_store == nullptr)
        return;
    m_before.Clear(COLORREF(-1));
    m_after.Clear(COLORREF(-1));
    // The store is the session's scratch store: a session already gone
    // took it down with its other scratch files.
    if (SESSION *session = SESSION::current(); session != nullptr)
        discardScratchStore(session->viewScratchManager(), m_store);
    m_store = nullptr;
    if (errorPending())
        showPendingDocviewError();
}

float CBeforeAfterPreview::Create(PICTURE *picture, CWnd *pDialog, UINT nBeforeId, UINT nAfterId)
{
    CWnd *before = pDialog != nullptr ? pDialog->GetDlgItem(int(nBeforeId)) : nullptr;
    CWnd *after = pDialog != nullptr ? pDialog->GetDlgItem(int(nAfterId)) : nullptr;
    if (picture == nullptr || before == nullptr || after == nullptr)
        return 1.0f;
    CRect beforeRect, afterRect;
    before->GetClientRect(&beforeRect);
    after->GetClientRect(&afterRect);
    CloseStore();
    BBOX area;
    picture->genPreviewPixStore(&m_store, std::max(beforeRect.Width(), 1), std::max(beforeRect.Height(), 1), 1.0f,
                                nullptr, &area, FALSE);
    if (errorPending() || m_store == nullptr) {
        showPendingDocviewError();
        m_store = nullptr;
        return 1.0f;
    }
    // Both show the picture's pixels now; only the After control is
    // filled again.
    m_before.SubclassItem(pDialog, nBeforeId, m_store, FALSE, FALSE, nullptr);
    m_after.SubclassItem(pDialog, nAfterId, m_store, FALSE, FALSE, nullptr);
    uint32_t width = 0, height = 0;
    m_store->viewSize(&width, &height);
    const float areaWidth = float(area.right - area.left + 1);
    const float areaHeight = float(area.bottom - area.top + 1);
    if (!(areaWidth > 0.0f) || !(areaHeight > 0.0f))
        return 1.0f;
    return std::min(float(width) / areaWidth, float(height) / areaHeight);
}

void CBeforeAfterPreview::ShowEffect(EFFECT *effect)
{
    if (m_store == nullptr || effect == nullptr)
        return;
    // Back to the picture's pixels: the last effect is discarded, and the
    // level below stays as it is for the next refresh.
    m_store->rollback();
    if (!errorPending())
        m_store->softCommit();
    if (!errorPending()) {
        BBOX box;
        m_store->viewBBox(box);
        m_store->effect(box, effect, 255);
    }
    if (errorPending()) {
        showPendingDocviewError();
        return;
    }
    m_after.UpdatePixels();
}
