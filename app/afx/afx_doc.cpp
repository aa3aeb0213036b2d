// Documents, templates and the document manager: plain objects; the
// template makes the child frame and the view of a new document.
#include "app/afx/afx_wnd.h"

#include <algorithm>

// Links documents, their views and the templates that make them by plain pointers. CDocManager
// passes a new-file request to its first template, which creates a document, a child frame and a
// view from their runtime classes, prepares the document and then shows the frame. Template and
// document point at each other, as do document and view, so both sides must be kept in step when
// one goes.
IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)

CDocument::CDocument() = default;
CDocument::~CDocument() = default;

BOOL CDocument::OnNewDocument() { return TRUE; }

BOOL CDocument::OnOpenDocument(const char *) { return TRUE; }

void CDocument::AddView(CView *pView)
{
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView *pView)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
}

// OnUpdate must not add or remove views, since the loop is walking m_views.
void CDocument::UpdateAllViews(CView *pSender)
{
    for (CView *view : m_views)
        if (view != pSender)
            view->OnUpdate(pSender);
}

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass *docClass, const CRuntimeClass *frameClass,
                           const CRuntimeClass *viewClass)
    : m_nIDResource(nIDResource), m_docClass(docClass), m_frameClass(frameClass), m_viewClass(viewClass)
{
}

// Documents may outlive the template, so their back pointers are cleared. A document has to leave
// m_docs through RemoveDocument before it is deleted, or this loop would write to freed memory.
CDocTemplate::~CDocTemplate()
{
    for (CDocument *doc : m_docs)
        doc->m_pDocTemplate = nullptr;
}

void CDocTemplate::RemoveDocument(CDocument *pDoc)
{
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), pDoc), m_docs.end());
}

BOOL CDocTemplate::MakeDocumentFrameAndView(CDocument *&doc, CMDIChildWnd *&frame, CView *&view)
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr || app->m_pMainWnd == nullptr || !app->m_pMainWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return FALSE;
    CObject *docObject = m_docClass->CreateObject();
    CObject *frameObject = m_frameClass->CreateObject();
    if (docObject == nullptr || frameObject == nullptr || !docObject->IsKindOf(RUNTIME_CLASS(CDocument)) ||
        !frameObject->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) {
        delete docObject;
        delete frameObject;
        return FALSE;
    }
    doc = static_cast<CDocument *>(docObject);
    frame = static_cast<CMDIChildWnd *>(frameObject);
    doc->m_pDocTemplate = this;
    m_docs.push_back(doc);
    frame->CreateChild(static_cast<CMDIFrameWnd *>(app->m_pMainWnd));
    view = frame->CreateView(m_viewClass, doc);
    // Once there is a view, the frame's going deletes it, and the view's
    // last going the document.
    if (view == nullptr) {
        // Without a view nothing else deletes the document, so it is done here. The caller must
        // not use doc or frame after FALSE.
        RemoveDocument(doc);
        delete doc;
        frame->DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

CDocument *CDocTemplate::OpenDocumentFile(const char *)
{
    CDocument *doc = nullptr;
    CMDIChildWnd *frame = nullptr;
    CView *view = nullptr;
    if (!MakeDocumentFrameAndView(doc, frame, view))
        return nullptr;
    // Runs before OnInitialUpdate, so the view starts from a prepared document. On refusal,
    // destroying the frame takes the view and the document with it.
    if (!doc->OnNewDocument()) {
        frame->DestroyWindow();
        return nullptr;
    }
    // The new document is already in m_docs, so the first one is titled "Untitled1".
    doc->SetTitle(("Untitled" + std::to_string(m_docs.size())).c_str());
    frame->SetWindowText(doc->GetTitle().c_str());
    view->OnInitialUpdate();
    frame->ShowWindow(SW_SHOW);
    return doc;
}

CDocManager::~CDocManager() = default;

CDocument *CDocManager::OnFileNew()
{
    return m_templates.empty() ? nullptr : m_templates.front()->OpenDocumentFile(nullptr);
}
