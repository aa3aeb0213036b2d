/*
 * Gives the Locator panel what it needs to know of a picture view and scrolls that view on
 * request. Every query first goes through pictureView or a live-window test, and a window that
 * does not pass gets an empty answer: null, zero or an empty rectangle. Errors raised while
 * reading a picture are cleared here, not shown, and count as no answer.
 */
#include "app/shell/shell_locator_link.h"

#include "app/docview/tessaly_view.h"
#include "editor/display/canvas.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"

namespace {

CTessalyView *pictureView(CWnd *pView)
{
    auto *view = dynamic_cast<CTessalyView *>(pView);
    return view != nullptr && CWnd::IsLiveObject(view) ? view : nullptr;
}

} // namespace

const void *SHELL_LOCATOR_LINK::ViewPicture(CWnd *pView, int32_t *width, int32_t *height)
{
    *width = *height = 0;
    CTessalyView *view = pictureView(pView);
    PICTURE *picture = view != nullptr ? view->GetPicture() : nullptr;
    if (picture == nullptr)
        return nullptr;
    // The box includes its right and bottom edges, hence the added one: left 0 and right 639 make
    // a width of 640. After an error both sizes stay 0.
    BBOX box;
    picture->viewBBox(&box);
    if (errorPending()) {
        clearError();
        return nullptr;
    }
    *width = box.right - box.left + 1;
    *height = box.bottom - box.top + 1;
    return picture;
}

PIX_STORE *SHELL_LOCATOR_LINK::ViewThumbnail(CWnd *pView)
{
    CTessalyView *view = pictureView(pView);
    PICTURE *picture = view != nullptr ? view->GetPicture() : nullptr;
    PIX_STORE *thumbnail = nullptr;
    if (picture != nullptr)
        picture->viewThumbNail(&thumbnail);
    if (errorPending()) {
        clearError();
        return nullptr;
    }
    return thumbnail;
}

int32_t SHELL_LOCATOR_LINK::ViewZoomLevel(CWnd *pView)
{
    CTessalyView *view = pictureView(pView);
    V787_CANVAS *canvas = view != nullptr ? view->Canvas() : nullptr;
    return canvas != nullptr ? canvas->viewZoomLevel() : 0;
}

CRect SHELL_LOCATOR_LINK::ViewVisibleRect(CWnd *pView)
{
    CTessalyView *view = pictureView(pView);
    if (view == nullptr)
        return CRect{};
    CRect client;
    view->GetClientRect(&client);
    const CPoint scroll = view->GetDeviceScrollPosition();
    // Device units with exclusive right and bottom edges: a scroll position of 100, 50 and a
    // client area of 800 by 600 give 100, 50, 900, 650.
    return CRect{scroll.x, scroll.y, scroll.x + client.Width(), scroll.y + client.Height()};
}

void SHELL_LOCATOR_LINK::ScrollViewToCentre(CWnd *pView, CPoint centre)
{
    if (CTessalyView *view = pictureView(pView); view != nullptr)
        view->ScrollToCentre(centre.x, centre.y);
}

CRect SHELL_LOCATOR_LINK::StoredThumbnailRect(CWnd *pView)
{
    auto found = m_stored.find(pView);
    return found != m_stored.end() && CWnd::IsLiveObject(pView) ? found->second : CRect{};
}

// Storing again for the same view replaces the earlier rectangle.
void SHELL_LOCATOR_LINK::StoreThumbnailRect(CWnd *pView, const CRect &rect) { m_stored[pView] = rect; }
