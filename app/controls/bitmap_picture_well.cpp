// The recycle-bin well: the template's bitmap at rest, the drag-over
// bitmap while a thumbnail hovers, the picture well's drop underneath.
#include "app/controls/bitmap_picture_well.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_dlg.h"
#include "app/afx/afx_image.h"
#include "app/controls/control_drawing.h"
#include "app/res/dialog_templates.h"

#include <cstddef>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNAMIC(CBitmapPictureWell, CPictureWell)

// The plain window's map, not the picture well's: the well has none of its
// mouse handling, so nothing is dragged out of it; a press only ends there.
BEGIN_MESSAGE_MAP(CBitmapPictureWell, CWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

void CBitmapPictureWell::OnLButtonDown(UINT, CPoint) {}

CBitmapPictureWell::CBitmapPictureWell() = default;

CBitmapPictureWell::~CBitmapPictureWell() = default;

// The resting bitmap comes from the template, not from the window: text "#6251" gives 6251. The
// scan does not stop at a match, so the last item with this id and a "#" text counts. If the
// parent is not a CDialog or has no template, the id stays as it was, 0 on a new well, and
// DrawContent then draws nothing.
BOOL CBitmapPictureWell::SubclassItem(UINT nID, CWnd *pParent, BOOL bDropTarget)
{
    // The bitmap static's template text names its bitmap: "#6251".
    const auto *dialog = dynamic_cast<const CDialog *>(pParent);
    const DLG_TEMPLATE *layout = dialog != nullptr ? dialog->GetTemplate() : nullptr;
    for (std::size_t i = 0; layout != nullptr && i < layout->count; ++i) {
        const DLG_ITEM_TEMPLATE &item = layout->items[i];
        if (item.id == nID && item.text != nullptr && item.text[0] == '#')
            m_nTemplateBitmapID = UINT(std::strtoul(item.text + 1, nullptr, 10));
    }
    return CPictureWell::SubclassItem(nID, pParent, FALSE, bDropTarget);
}

// The id is kept even when the load fails. The zero size then makes DrawDropHighlight stop after
// filling the button face, while an id of 0 gives the black frame instead.
void CBitmapPictureWell::SetBitmap(UINT nBitmapID)
{
    m_nBitmapID = int32_t(nBitmapID);
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(nBitmapID)) {
        m_nBitmapWidth = m_nBitmapHeight = 0;
        return;
    }
    const CSize size = bitmap.GetSize();
    m_nBitmapWidth = size.cx;
    m_nBitmapHeight = size.cy;
}

void CBitmapPictureWell::DrawDropHighlight(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    if (m_nBitmapID == 0) {
        control_drawing::frameRect(pDC, client, RGB(0, 0, 0));
        return;
    }
    pDC->FillSolidRect(client, control_drawing::BUTTON_FACE);
    CImageList images;
    // Images are cut as wide as the whole bitmap, so image 0 is all of it, with white as the mask
    // colour. A 32 pixel bitmap in a 40 pixel client starts at x = 4.
    if (m_nBitmapWidth <= 0 || !images.Create(UINT(m_nBitmapID), m_nBitmapWidth, 0, RGB(255, 255, 255)))
        return;
    images.SetBkColor(CLR_NONE);
    images.Draw(pDC, 0, CPoint{(client.Width() - m_nBitmapWidth) / 2, (client.Height() - m_nBitmapHeight) / 2},
                ILD_TRANSPARENT);
}

void CBitmapPictureWell::DrawContent(CDC *pDC)
{
    if (m_nTemplateBitmapID == 0)
        return;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(m_nTemplateBitmapID))
        return;
    const CSize size = bitmap.GetSize();
    CImageList images;
    // CLR_NONE names no mask colour, so white pixels stay here, unlike in the drag-over bitmap.
    if (size.cx <= 0 || !images.Create(m_nTemplateBitmapID, size.cx, 0, CLR_NONE))
        return;
    CRect client;
    GetClientRect(&client);
    images.Draw(pDC, 0, CPoint{(client.Width() - size.cx) / 2, (client.Height() - size.cy) / 2}, ILD_NORMAL);
}

// Order matters: a drag-over bitmap's highlight fills the client again and so hides the resting
// bitmap, while the black frame leaves it visible.
void CBitmapPictureWell::OnPaintDC(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, control_drawing::BUTTON_FACE);
    DrawContent(pDC);
    if (m_bHighlight)
        DrawDropHighlight(pDC);
}
