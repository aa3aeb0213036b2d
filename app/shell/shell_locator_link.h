// What the Locator panel reads of a picture view, answered by the shell
// from the view: its picture's identity, size and thumbnail, the canvas's
// zoom level, what the view shows, and the thumbnail size each view was
// last shown with (kept here, by view, while the view stands).
#pragma once

#include "app/panels/panel_shell.h"

#include <map>

class SHELL_LOCATOR_LINK : public LOCATOR_VIEW_LINK {
public:
    const void *ViewPicture(CWnd *pView, int32_t *width, int32_t *height) override;
    PIX_STORE *ViewThumbnail(CWnd *pView) override;
    int32_t ViewZoomLevel(CWnd *pView) override;
    CRect ViewVisibleRect(CWnd *pView) override;
    void ScrollViewToCentre(CWnd *pView, CPoint centre) override;
    CRect StoredThumbnailRect(CWnd *pView) override;
    void StoreThumbnailRect(CWnd *pView, const CRect &rect) override;

private:
    std::map<const CWnd *, CRect> m_stored;
};
