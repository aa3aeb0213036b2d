/*
 * Gives the effect dialogs a picture's colour model and the colour shown under a screen point. A
 * screen point is tried on one picture view after another, and the first view that can give a
 * colour for it answers.
 */
#include "app/shell/shell_effect_dialog_host.h"

#include "app/docview/tessaly_view.h"
#include "app/shell/tessaly_app.h"
#include "editor/display/canvas.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"

#include <vector>

// Without a picture the answer is OTYPE_RGBA. A render type of OTYPE_NONE means that none is set,
// and the picture's own pixel type is used instead.
int32_t SHELL_EFFECT_DIALOG_HOST::colorModel(PICTURE *picture)
{
    if (picture == nullptr)
        return OTYPE_RGBA;
    const Otype rendered = picture->viewRenderPixType();
    return rendered != OTYPE_NONE ? int32_t(rendered) : int32_t(picture->viewPixelType());
}

Boolean SHELL_EFFECT_DIALOG_HOST::ColorAtClientPoint(CTessalyView *view, CPoint client, uint32_t *rgb)
{
    V787_CANVAS *canvas = view != nullptr ? view->Canvas() : nullptr;
    if (canvas == nullptr || rgb == nullptr)
        return FALSE;
    CRect area;
    view->GetClientRect(&area);
    if (client.x < area.left || client.x >= area.right || client.y < area.top || client.y >= area.bottom)
        return FALSE;
    // Client to view (display) coordinates, then to the picture's pixel.
    const CPoint scroll = view->GetDeviceScrollPosition();
    // With a centring offset of 10 and no scroll, client x 50 becomes view x 40; scrolled by 100
    // with no offset, it becomes 150.
    const CPoint offset = view->GetCentringOffsets();
    const int32_t vx = client.x - offset.x + scroll.x, vy = client.y - offset.y + scroll.y;
    BBOX pixel;
    canvas->toPicture(BBOX(vy, vx, vx, vy), pixel);
    // Both edges of the picture box count as inside, unlike the client rectangle above, whose
    // right and bottom edges are outside.
    const BBOX &picture = canvas->viewPictureBox();
    if (pixel.left < picture.left || pixel.left > picture.right || pixel.top < picture.top ||
        pixel.top > picture.bottom)
        return FALSE;
    // Red goes into the lowest byte: shown values 0x10, 0x20, 0x30 are returned as 0x00302010.
    uint8_t shown[3] = {0, 0, 0};
    if (!canvas->pickColor(LONG_POINT(pixel.left, pixel.top), shown))
        return FALSE;
    *rgb = uint32_t(shown[0]) | uint32_t(shown[1]) << 8 | uint32_t(shown[2]) << 16;
    return TRUE;
}

// The active view lies over the others; then every other visible picture
// view in turn.
Boolean SHELL_EFFECT_DIALOG_HOST::colorAtScreen(int32_t x, int32_t y, uint32_t *rgb)
{
    if (m_app == nullptr)
        return FALSE;
    CTessalyView *active = m_app->ActiveTessalyView();
    std::vector<CTessalyView *> views;
    if (active != nullptr)
        views.push_back(active);
    for (const auto &docTemplate : m_app->DocManager().Templates())
        for (CDocument *document : docTemplate->Documents())
            for (CView *view : document->Views())
                if (auto *picture = dynamic_cast<CTessalyView *>(view); picture != nullptr && picture != active)
                    views.push_back(picture);
    for (CTessalyView *view : views) {
        if (!view->IsWindow() || !view->IsWindowVisible())
            continue;
        // Made anew for each view, since ScreenToClient overwrites the point.
        CPoint client{x, y};
        view->ScreenToClient(&client);
        if (ColorAtClientPoint(view, client, rgb))
            return TRUE;
    }
    return FALSE;
}
