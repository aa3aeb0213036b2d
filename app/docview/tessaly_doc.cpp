#include "app/docview/tessaly_doc.h"

IMPLEMENT_DYNAMIC(CTessalyDoc, CDocument)
IMPLEMENT_DYNCREATE(CTsyDoc, CTessalyDoc)
IMPLEMENT_DYNCREATE(CForeignDoc, CTessalyDoc)
IMPLEMENT_DYNCREATE(CGifDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CTifDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CBmpDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CJpegDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPictDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPS20Doc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPS30Doc, CForeignDoc)
IMPLEMENT_DYNCREATE(CPhotoCDDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CScitexCtDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CScitexLwDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CTargaDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CRawDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CSunDoc, CForeignDoc)
IMPLEMENT_DYNCREATE(CImportImageDoc, CTessalyDoc)

std::string CTessalyDoc::s_lastRequestedPath;
int32_t CTessalyDoc::s_lastChosenFormat = 0;
int32_t CTessalyDoc::s_openedByUser = 0;

void CTessalyDoc::AfterPresentationNew()
{
    m_bPresentation = TRUE;
    if (SESSION *session = SESSION::current(); session != nullptr)
        session->noteOpLayersChanged();
}

void CTessalyDoc::ApplyUnitChange(int32_t)
{
    for (CView *view : m_views)
        view->Invalidate();
}

void CTsyDoc::AttachOpenedPicture()
{
    if (SESSION *session = SESSION::current(); session != nullptr && m_pPicture == nullptr) {
        PICTURE *picture = nullptr;
        session->viewCurrentPicture(&picture);
        m_pPicture = picture;
    }
}

void CTsyDoc::UpdateTitle(const char *title)
{
    if (title != nullptr && *title != '\0')
        SetTitle(title);
}
