// Document templates of many documents at once, as the class library has
// them: the template's resource string holds the window title, the
// document name, the new-file name, the filter name and extension and the
// file type's id and name, separated by newlines.  Opening a path reads it
// into a new document; no path makes a new untitled document.
#pragma once

#include "app/afx/afx_wnd.h"

#include <string>

class CMultiDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CMultiDocTemplate(UINT nIDResource, const CRuntimeClass *docClass, const CRuntimeClass *frameClass,
                      const CRuntimeClass *viewClass);

    // The field of the resource string; FALSE (and empty) when the string
    // has no such field.
    BOOL GetDocString(std::string &out, DocStringIndex index) const;
    UINT GetResourceID() const { return m_nIDResource; }

    CDocument *OpenDocumentFile(const char *path) override { return OpenDocumentFile(path, TRUE); }
    // A document of the template's class in a new child frame of the main
    // frame; null when the document refuses the path or the frame or view
    // cannot be made.
    virtual CDocument *OpenDocumentFile(const char *path, BOOL bMakeVisible);

private:
    int m_nUntitledCount = 0;
};
