#include "app/docview/tessaly_view.h"

#include "app/docview/tessaly_doc.h"
#include "picture/picture/picture.h"

IMPLEMENT_DYNCREATE(CTessalyView, TYScrollView)

void CTessalyView::OnDraw(CDC *pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(client, RGB(255, 255, 255));
}

PICTURE *CTessalyView::GetPicture() const
{
    auto *doc = dynamic_cast<CTessalyDoc *>(GetDocument());
    return doc != nullptr ? doc->viewPicture() : nullptr;
}

BOOL CTessalyView::IsAtWorkingCheckpoint() const
{
    PICTURE *picture = GetPicture();
    return picture == nullptr || picture->isOpenVersion();
}
