// The picture documents: CTessalyDoc, the base every template's document
// derives from, the native document CTsyDoc, and one class per foreign
// format (through CForeignDoc), the JPEG and the Import Image documents.
// Each is made by its template from its runtime class.  The session sees a
// document through SESSION_DOCUMENT: the picture it shows.
//
// A document holds no pixels: the picture belongs to the session's picture
// cache and directory and commits itself.  The document opens its picture
// (a file that gives none refuses the open, so no empty window stands for
// it), computes the first window size, keeps the title, answers the close
// questions (it never offers to save) and runs the save road
// (tessaly_doc_save.cpp).
//
// The application sets the globals the documents read before it opens one:
// the path it asked for, the format chosen in the Open dialog, and whether
// the user (the shell, a drop, the recent-file list) asked for it.
#pragma once

#include "app/afx/afx_wnd.h"
#include "editor/session.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BRED;
struct SAVE_REQUEST;
class EXPORT_OPTIONS;
struct EXPORT_ANIMATION;
class PIX_STORE;

class BRED_OP;
class BRED_OP_LIST;
class CCmdUI;
class GRAPHIC;

// The Edit and View commands of the picture documents.
enum : UINT {
    ID_DOC_EDIT_COPY = 57634, ID_DOC_EDIT_CUT = 57635, ID_DOC_EDIT_PASTE = 57637, ID_DOC_EDIT_SELECT_ALL = 57642,
    ID_DOC_EDIT_UNDO = 57643, ID_DOC_EDIT_DUPLICATE = 32924, ID_DOC_EDIT_DELETE = 32925,
    ID_DOC_EDIT_SELECT_NONE = 32926, ID_DOC_EDIT_CENTER_SELECTION = 32927, ID_DOC_VIEW_ZOOM_IN = 32933,
    ID_DOC_VIEW_ZOOM_OUT = 32934, ID_DOC_VIEW_ACTUAL_SIZE = 33839,
};

class CTessalyDoc : public CDocument, public SESSION_DOCUMENT {
    DECLARE_DYNCREATE(CTessalyDoc)
public:
    CTessalyDoc();
    // A document bound to a picture at once, for browsing only, that saves
    // the frames given (an animation when count is not 0); never shown.
    CTessalyDoc(PICTURE *picture, const std::vector<std::string> *frameNames, const std::vector<int32_t> *frameDelays,
                int32_t frameCount);
    ~CTessalyDoc() override;

    // ---- SESSION_DOCUMENT
    PICTURE *viewPicture() override { return m_pPicture; }
    void attachPicture(PICTURE *picture) override { m_pPicture = picture; }
    Boolean isBrowseOnly() override { return m_bBrowseOnly ? TRUE : FALSE; }

    // ---- the class library's document
    BOOL OnNewDocument() override;
    // Opens the picture of the path in the document's format (0: the
    // format the file shows); FALSE when no picture comes of it.
    BOOL OnOpenDocument(const char *lpszPathName) override;
    void SetPathName(const char *path, BOOL bAddToMRU = TRUE) override;
    // Asks only about a reveal source point that would be lost.
    BOOL SaveModified() override;
    // FALSE while a snapshot is shown or the main window has no menu.
    BOOL CanCloseFrame(CFrameWnd *pFrame) override;

    // ---- services
    CView *GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    // The first window size (and the largest that fits the main window).
    void ComputeInitialSize();
    // The rule of it: a picture larger than the room the main window gives
    // (client less border, caption button and 40) is shown reduced by a
    // whole factor; a main window of no client area counts as the screen.
    static CSize InitialSizeFor(CSize picture, CSize client, int32_t outerHeight, int32_t buttonWidth, CSize screen,
                                CSize *maximum);
    CSize GetInitialSize() const { return m_initialSize; }
    CSize GetMaximumSize() const { return m_maximumSize; }
    CSize GetMinimumSize() const { return m_minimumSize; }
    // Empty without a picture; the title for a picture never saved; else
    // the file name of the picture's file.
    std::string GetDisplayName() const;
    // After the session attached a view: the title from the picture.
    virtual void UpdateTitle();
    // The title, and the caption of the first view's frame.
    void SetCaption(const char *text);
    void CloseEditor();
    float GetResolution() const;
    // The first view's zoom as a signed factor (127 without a canvas);
    // *exponent the power of two (8 for any other zoom).
    int32_t GetZoomFactor(int32_t *exponent) const;
    // A change code the application broadcasts to every document: the
    // rulers of the first view's frame take a new scale ("RESc"), the
    // application's ruler style and unit ("RULc") or its unit ("UNIc").
    virtual void OnChangeCode(int32_t code);
    static constexpr int32_t CHANGE_RESOLUTION_CODE = 0x52455363; // 'RESc'
    static constexpr int32_t CHANGE_RULERS_CODE = 0x52554C63;     // 'RULc'
    static constexpr int32_t CHANGE_UNIT_CODE = 0x554E4963;       // 'UNIc'
    // The reveal question of a close; FALSE keeps the window.
    BOOL ConfirmClose();

    // Gets the new document ready for the presentation program that asked
    // for it.
    virtual void AfterPresentationNew();
    BOOL IsPresentationDocument() const { return m_bPresentation; }
    // A changed measurement unit reaches the document's windows: the
    // rulers take the application's unit.
    virtual void ApplyUnitChange(int32_t value);

    // File Close: the close question, then the document's windows close
    // (the program's own close, which the frames let through).
    void OnFileClose();

    // ---- the Edit, zoom and colour-mode commands (tessaly_doc_edit.cpp)
    // The tool's half-built construction completed (asking 3033 first when
    // `ask`); FALSE when it is busy or the user chose Cancel.
    BOOL EnsureLensComplete(BOOL ask);
    // The operation performed on this document's editor (made the
    // session's current one); FALSE with the error shown when it fails.
    BOOL PerformEdit(BRED_OP *op);
    // Undo's first half: the picture a selection was moved out of into
    // this one takes its own step back (or forward); FALSE with the error
    // shown when that fails.
    BOOL StepMoveOrigin();
    void OnEditUndo();
    // Revert (the view asked the user first): the picture goes back to the
    // state it was last saved in; a failure is shown.
    void RevertPicture();
    // The picture's store holds changes since the picture was last saved.
    BOOL HasUnsavedChanges() const;
    // Every editor over the picture but `except` fetches its whole window
    // again, after a step that changed more than the picture's stores pass
    // on to its windows; a failure is shown.
    static void RedrawPictureWindows(PICTURE *picture, BRED *except = nullptr);
    void OnUpdateEditUndo(CCmdUI *pCmdUI);
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditDuplicate();
    void OnEditDelete();
    void OnEditSelectNone();
    void OnEditSelectAll();
    // The selected lenses and groups moved to the middle of the picture.
    void OnEditCenterSelection();
    void OnUpdateEditCenterSelection(CCmdUI *pCmdUI);
    void OnUpdateSelectionCommand(CCmdUI *pCmdUI);
    void OnUpdateEditPaste(CCmdUI *pCmdUI);
    void OnUpdateEditDelete(CCmdUI *pCmdUI);
    void OnUpdateEditSelectAll(CCmdUI *pCmdUI);
    void OnViewZoomIn();
    void OnViewZoomOut();
    void OnViewActualSize();
    void OnUpdateViewZoomIn(CCmdUI *pCmdUI);
    void OnUpdateViewZoomOut(CCmdUI *pCmdUI);
    void OnUpdateViewActualSize(CCmdUI *pCmdUI);
    // RGB Mode and Grayscale: a new picture of the session's scratch folder
    // in pixel type 1 or 13, the operations laid on again, in a window of
    // its own; this document's picture stays as it was.
    void OnColorMode(UINT nID);
    // The clipboard's image pasted into the picture just made for it.
    void PasteImage();
    // The picture's selection mode, 0 without a picture or selection.
    int32_t SelectionMode() const;

    // The edit target of Cut, Copy, Duplicate, Delete and Paste: with
    // operations selected in the lens editor (the op-list mode) they act
    // on those operations of the selection's first lens, or of the member
    // of its first group that holds the first of them; the operations are
    // gathered in the document's op list.  FALSE with the error shown when
    // the search failed.
    BOOL FindEditTarget();
    GRAPHIC *EditTarget() const { return m_pEditTarget; }
    BOOL IsOpListMode() const { return m_bOpListMode; }
    BRED_OP_LIST *OpList() const { return m_opList.get(); }
    // The first operation of the op list, or null.
    BRED_OP *FirstListedOp() const;

    // ---- the save road (tessaly_doc_save.cpp)
    void OnFileSave();
    void OnFileSaveAs();
    // Writes the picture at the path in the format; TRUE only when written.
    BOOL SaveDocument(const char *path, int16_t formatCode, uint8_t flag, SAVE_REQUEST *request);
    // The picture (and its frames) saved at the path in the format its
    // extension names; FALSE (reported) when it names none or the save fails.
    // The frames are the picture's versions of the names given with the
    // in-between frames after each (frameDelays: one count a name but the
    // last); a GIF of more than one name is their animation at the timing
    // given (none: the writer's defaults).
    static BOOL SaveAnimation(PICTURE *picture, const std::vector<std::string> *frameNames,
                              const std::vector<int32_t> *frameDelays, int32_t frameCount, const char *path,
                              SAVE_REQUEST *request, const EXPORT_ANIMATION *timing = nullptr);
    BOOL SaveByExtension(const char *path, SAVE_REQUEST *request);
    // The format code an extension names (".gif", ".jpeg", ...), 0 for none.
    static int16_t FormatCodeOfExtension(const char *path);
    // A save clears the modified flag of the picture, which every document
    // over it (another window on the same file) shares: each of them
    // counts as saved.
    void ClearPictureModified();

    // The bytes a save in the format will write (tests replace it).
    virtual int64_t EstimateSaveBytes(int16_t formatCode);

    int16_t m_nFormatCode = 1;
    // The path field: the document's copy of its file path.
    std::string m_szPath;
    // The editor the session opened over the picture for the first view.
    BRED *m_pBred = nullptr;
    GRAPHIC *m_pEditTarget = nullptr;
    BOOL m_bOpListMode = FALSE;
    std::unique_ptr<BRED_OP_LIST> m_opList;

    static std::string s_lastRequestedPath;
    static int32_t s_lastChosenFormat;
    static int32_t s_openedByUser;

protected:
    // The picture of the path through the session's cache; message 4044
    // and null when the file is no picture file.  A picture the cache held
    // before (another window may show it) is never destroyed here.
    PICTURE *OpenNativePicture(const char *path);
    void StorePath(const char *path);
    // The picture just opened was read from the image file of the path.
    void NoteReadFromImageFile();
    void WriteTitle(const std::string &title);
    // The picture was made new, or read from an image file, and has no
    // file the user chose.
    BOOL m_bNeverSaved = FALSE;
    // The picture was read from the image file of the document's path into
    // a working file; cleared once it is saved in our own format.
    BOOL m_bReadFromImage = FALSE;
    PICTURE *m_pPicture = nullptr;
    BOOL m_bPresentation = FALSE;
    BOOL m_bBrowseOnly = FALSE;
    CSize m_initialSize;
    CSize m_maximumSize;
    CSize m_minimumSize{112, 84};
    std::vector<std::string> m_frameNames;
    std::vector<int32_t> m_frameDelays;
    int32_t m_nFrameCount = 0;
    const EXPORT_ANIMATION *m_pAnimationTiming = nullptr;

private:
    // The animation's frames rendered from the named versions into scratch
    // stores (the caller releases them); FALSE with the error pending.
    BOOL RenderAnimationFrames(std::vector<PIX_STORE *> *frames);
    static void ReleaseAnimationFrames(std::vector<PIX_STORE *> *frames);
    BOOL SaveFailedProbeCleanup(const char *path, BOOL existedBefore);
    // Save As, the dialog proposing the name given (null: the one the
    // title gives).
    void SaveAs(const char *proposedName);
    // The picture moved to the native file at the path: the other
    // documents showing it (windows of the same file) take its name and
    // path as this one does, so their titles and saves follow it.
    void FollowPictureInOtherDocuments(const char *path);
    // The options of the format; `store` is what the save writes, which the
    // GIF dialog previews.
    BOOL ChooseFormatOptions(int16_t formatCode, SAVE_REQUEST *request, PIX_STORE *store, EXPORT_OPTIONS *options);
    DECLARE_MESSAGE_MAP()
};

class CTsyDoc : public CTessalyDoc {
    DECLARE_DYNCREATE(CTsyDoc)
public:
    CTsyDoc();
    // Through the picture cache: message 4044 for a file that is no picture.
    BOOL OnOpenDocument(const char *lpszPathName) override;
    // A new picture at the remembered size (the New Image dialog's).
    BOOL OnNewDocument() override;
    // "untitled %1" with the session's next untitled number (" " below 2).
    void SetUntitledTitle(std::string *title);

    // The two set-up steps after the application opened or made one.
    void AttachOpenedPicture();
    void UpdateTitle(const char *title);
    using CTessalyDoc::UpdateTitle;

    // The size, resolution and background a new picture gets while the New
    // Image dialog is not part of the program.
    static CSize s_rememberedNewSize;
    static float s_rememberedResolution;
    // The picture the source-edit bar prepared for the next new document.
    static PICTURE *s_preparedPicture;

    // The size the clipboard proposes for a new picture: a bitmap's (none
    // when either side is 0 or less); text gives none even beside a
    // metafile; a metafile its bounds.  0 x 0 for nothing usable.
    static CSize GetClipboardImageSize();

    // Set when the user asked for the clipboard image in the new picture.
    int32_t m_bPasteAfterCreate = 0;
};

class CForeignDoc : public CTessalyDoc {
    DECLARE_DYNCREATE(CForeignDoc)
public:
    CForeignDoc();
};

#define LW_FOREIGN_DOC(name)                                                                                          \
    class name : public CForeignDoc {                                                                                  \
        DECLARE_DYNCREATE(name)                                                                                        \
    public:                                                                                                            \
        name();                                                                                                        \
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
LW_FOREIGN_DOC(CTargaDoc)
LW_FOREIGN_DOC(CRawDoc)
#undef LW_FOREIGN_DOC

// Scitex LW and Sun raster open with their fixed format whatever the
// document's code, and refuse a file that gives no picture.
class CScitexLwDoc : public CForeignDoc {
    DECLARE_DYNCREATE(CScitexLwDoc)
public:
    BOOL OnOpenDocument(const char *lpszPathName) override;
};

class CSunDoc : public CForeignDoc {
    DECLARE_DYNCREATE(CSunDoc)
public:
    BOOL OnOpenDocument(const char *lpszPathName) override;
};

class IMPORT_IMG_RASTER_FILE;

// The document of pixels the automation object hands over.
class CImportImageDoc : public CForeignDoc {
    DECLARE_DYNCREATE(CImportImageDoc)
public:
    // FALSE without a pending import image or when no picture is made.
    BOOL OnNewDocument() override;
    // Set by the automation object just before it asks for the document.
    static IMPORT_IMG_RASTER_FILE *s_pendingImportImage;
};
