// The picture documents: CTessalyDoc, the base every template's document
// derives from, the native document CTsyDoc, and one class per foreign
// format (through CForeignDoc), the JPEG and the Import Image documents.
// Each is made by its template from its runtime class.  The session sees a
// document through SESSION_DOCUMENT: the picture it shows.
//
// The application sets the globals the documents read before it opens one:
// the path it asked for, the format chosen in the Open dialog, and whether
// the user (the shell, a drop, the recent-file list) asked for it.
#pragma once

#include "app/afx/afx_wnd.h"
#include "editor/session.h"

#include <cstdint>
#include <string>

class CTessalyDoc : public CDocument, public SESSION_DOCUMENT {
    DECLARE_DYNAMIC(CTessalyDoc)
public:
    PICTURE *viewPicture() override { return m_pPicture; }
    void attachPicture(PICTURE *picture) override { m_pPicture = picture; }

    // Gets the new document ready for the presentation program that asked
    // for it.
    virtual void AfterPresentationNew();
    BOOL IsPresentationDocument() const { return m_bPresentation; }
    // A changed measurement unit reaches the document's windows.
    virtual void ApplyUnitChange(int32_t value);
    // The first view, or null.
    CView *GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }

    static std::string s_lastRequestedPath;
    static int32_t s_lastChosenFormat;
    static int32_t s_openedByUser;

protected:
    PICTURE *m_pPicture = nullptr;
    BOOL m_bPresentation = FALSE;
};

class CTsyDoc : public CTessalyDoc {
    DECLARE_DYNCREATE(CTsyDoc)
public:
    // The two set-up steps after the application opened or made one.
    void AttachOpenedPicture();
    void UpdateTitle(const char *title);
};

class CForeignDoc : public CTessalyDoc {
    DECLARE_DYNCREATE(CForeignDoc)
public:
    int16_t m_formatCode = 0;
};

#define LW_FOREIGN_DOC(name)                                                                       \
    class name : public CForeignDoc {                                                              \
        DECLARE_DYNCREATE(name)                                                                    \
    };
LW_FOREIGN_DOC(CGifDoc)
LW_FOREIGN_DOC(CTifDoc)
LW_FOREIGN_DOC(CBmpDoc)
LW_FOREIGN_DOC(CJpegDoc)
LW_FOREIGN_DOC(CPictDoc)
LW_FOREIGN_DOC(CPS20Doc)
LW_FOREIGN_DOC(CPS30Doc)
LW_FOREIGN_DOC(CPhotoCDDoc)
LW_FOREIGN_DOC(CScitexCtDoc)
LW_FOREIGN_DOC(CScitexLwDoc)
LW_FOREIGN_DOC(CTargaDoc)
LW_FOREIGN_DOC(CRawDoc)
LW_FOREIGN_DOC(CSunDoc)
#undef LW_FOREIGN_DOC

class CImportImageDoc : public CTessalyDoc {
    DECLARE_DYNCREATE(CImportImageDoc)
};
