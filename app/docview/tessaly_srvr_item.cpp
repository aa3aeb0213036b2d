/*
 * Presents the picture document to an OLE container as an item of one fixed square size; the
 * reported extent and the drawing's window share ITEM_EXTENT, so the two agree.
 */
#include "app/docview/tessaly_srvr_item.h"

#include "app/afx/afx_dc.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/ty_scroll_view.h"

IMPLEMENT_DYNAMIC(CTessalySrvrItem, COleServerItem)

CTessalySrvrItem::CTessalySrvrItem(CTessalyDoc *pContainerDoc) : COleServerItem(pContainerDoc, TRUE) {}

CTessalySrvrItem::~CTessalySrvrItem() = default;

CTessalyDoc *CTessalySrvrItem::GetDocument() const { return static_cast<CTessalyDoc *>(COleServerItem::GetDocument()); }

void CTessalySrvrItem::Serialize(CArchive &)
{
    // Embedded or linked, the container keeps nothing of ours: the document
    // serialises no data into a container's stream.
}

BOOL CTessalySrvrItem::OnDraw(CDC *pDC, CSize &)
{
    // The mode comes first: under fixed-scale modes such as MM_TEXT, a window extent is ignored.
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowOrg(0, 0);
    pDC->SetWindowExt(ITEM_EXTENT, ITEM_EXTENT);
    return TRUE;
}

BOOL CTessalySrvrItem::OnGetExtent(DVASPECT dwDrawAspect, CSize &rSize)
{
    // Icon, thumbnail and other aspects get the base class's answer.
    if (dwDrawAspect != DVASPECT_CONTENT)
        return COleServerItem::OnGetExtent(dwDrawAspect, rSize);
    rSize = {ITEM_EXTENT, ITEM_EXTENT};
    return TRUE;
}
