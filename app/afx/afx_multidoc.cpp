#include "app/afx/afx_multidoc.h"

#include "resources/string_table.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, const CRuntimeClass *docClass,
                                     const CRuntimeClass *frameClass, const CRuntimeClass *viewClass)
    : CDocTemplate(nIDResource, docClass, frameClass, viewClass)
{
}

BOOL CMultiDocTemplate::GetDocString(std::string &out, DocStringIndex index) const
{
    std::string text = loadString(int32_t(m_nIDResource));
    out.clear();
    std::size_t start = 0;
    for (int field = 0; field < int(index); ++field) {
        std::size_t next = text.find('\n', start);
        if (next == std::string::npos)
            return FALSE;
        start = next + 1;
    }
    std::size_t end = text.find('\n', start);
    out = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return TRUE;
}

CDocument *CMultiDocTemplate::OpenDocumentFile(const char *path, BOOL bMakeVisible)
{
    CWinApp *app = AfxGetApp();
    if (app == nullptr || app->m_pMainWnd == nullptr || !app->m_pMainWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)))
        return nullptr;
    CObject *docObject = m_docClass->CreateObject();
    CObject *frameObject = m_frameClass->CreateObject();
    if (docObject == nullptr || frameObject == nullptr || !docObject->IsKindOf(RUNTIME_CLASS(CDocument)) ||
        !frameObject->IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) {
        delete docObject;
        delete frameObject;
        return nullptr;
    }
    auto *doc = static_cast<CDocument *>(docObject);
    auto *frame = static_cast<CMDIChildWnd *>(frameObject);
    doc->m_pDocTemplate = this;
    m_docs.push_back(doc);
    frame->CreateChild(static_cast<CMDIFrameWnd *>(app->m_pMainWnd));
    CView *view = frame->CreateView(m_viewClass, doc);
    // The frame's going deletes the view, and the view's last going the
    // document.
    if (view == nullptr) {
        RemoveDocument(doc);
        delete doc;
        frame->DestroyWindow();
        return nullptr;
    }
    bool ready = path == nullptr ? doc->OnNewDocument() != FALSE : doc->OnOpenDocument(path) != FALSE;
    if (!ready) {
        frame->DestroyWindow();
        return nullptr;
    }
    if (path == nullptr) {
        std::string name;
        GetDocString(name, docName);
        doc->SetTitle(((name.empty() ? std::string("Untitled") : name) + std::to_string(++m_nUntitledCount)).c_str());
    } else {
        doc->SetPathName(path);
        const char *slash = std::strrchr(path, '/');
        doc->SetTitle(slash != nullptr ? slash + 1 : path);
    }
    frame->SetWindowText(doc->GetTitle().c_str());
    view->OnInitialUpdate();
    if (bMakeVisible)
        frame->ShowWindow(SW_SHOW);
    return doc;
}
