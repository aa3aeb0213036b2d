// CBeforeAfterPreview: the two previews of an effect dialog over one small
// store of the picture (the Before item's client size): the Before control
// shows the picture as the store was made, the After control the effect
// applied to it.  A refresh rolls the store back to the picture's pixels
// and runs the effect over the small store only, never the picture.
#pragma once

#include "app/afx/afx_core.h"
#include "app/controls/pix_store_preview.h"

class CWnd;
class EFFECT;
class PICTURE;
class PIX_STORE;

class CBeforeAfterPreview : public CObject {
public:
    CBeforeAfterPreview() = default;
    ~CBeforeAfterPreview() override;
    CBeforeAfterPreview(const CBeforeAfterPreview &) = delete;
    CBeforeAfterPreview &operator=(const CBeforeAfterPreview &) = delete;

    // Makes the store from the picture and shows it in both items; answers
    // the store's pixels per picture pixel (1 when nothing was made).  A
    // failure is shown and leaves the dialog without previews.
    float Create(PICTURE *picture, CWnd *pDialog, UINT nBeforeId, UINT nAfterId);
    // The effect over the picture's pixels in the After control.  A failure
    // is shown.
    void ShowEffect(EFFECT *effect);
    BOOL HasStore() const { return m_store != nullptr; }
    PIX_STORE *GetStore() const { return m_store; }
    CPixStorePreview &GetBefore() { return m_before; }
    CPixStorePreview &GetAfter() { return m_after; }

private:
    void CloseStore();

    PIX_STORE *m_store = nullptr;
    CPixStorePreview m_before;
    CPixStorePreview m_after;
};
