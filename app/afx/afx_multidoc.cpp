/*
 * Opens documents for a template: document, frame and view are made together, then the document is
 * filled from a path or started new, titled, and its view initialised before the frame shows.
 * Document code can run messages that close the frame, so its life is checked again along the way.
 */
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
    // Skips one newline per field: in "A\nB\nC" index 1 moves start to 2 and gives "B".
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
    CDocument *doc = nullptr;
    CMDIChildWnd *frame = nullptr;
    CView *view = nullptr;
    if (!MakeDocumentFrameAndView(doc, frame, view))
        return nullptr;
    bool ready = path == nullptr ? doc->OnNewDocument() != FALSE : doc->OnOpenDocument(path) != FALSE;
    // A message the document showed on the way lets the loop run: the
    // frame (and with it the view and the document) may be gone already.
    if (!CWnd::IsLiveObject(frame) || !CWnd::IsLiveObject(view))
        return nullptr;
    if (!ready) {
        frame->DestroyWindow();
        return nullptr;
    }
    if (path == nullptr) {
        std::string name;
        GetDocString(name, docName);
        // The number rises only once the new document is accepted, so a refused one uses none up.
        doc->SetTitle(((name.empty() ? std::string("Untitled") : name) + std::to_string(++m_nUntitledCount)).c_str());
    } else {
        doc->SetPathName(path);
        const char *slash = std::strrchr(path, '/');
        doc->SetTitle(slash != nullptr ? slash + 1 : path);
    }
    frame->SetWindowText(doc->GetTitle().c_str());
    view->OnInitialUpdate();
    // The view's first update may also have closed the frame, which would leave doc dangling.
    if (!CWnd::IsLiveObject(frame))
        return nullptr;
    if (bMakeVisible)
        frame->ShowWindow(SW_SHOW);
    return doc;
}
