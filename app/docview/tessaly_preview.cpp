/*
 * Keeps the framework's print preview and adds one step: once the base has handled a resize,
 * everything is erased and redrawn.
 */
#include "app/docview/tessaly_preview.h"

IMPLEMENT_DYNCREATE(CTessalyPreview, CPreviewView)

BEGIN_MESSAGE_MAP(CTessalyPreview, CPreviewView)
    ON_WM_SIZE()
END_MESSAGE_MAP()

CTessalyPreview::CTessalyPreview() = default;
CTessalyPreview::~CTessalyPreview() = default;

void CTessalyPreview::OnSize(UINT nType, int cx, int cy)
{
    CPreviewView::OnSize(nType, cx, cy);
    Invalidate(TRUE);
}
