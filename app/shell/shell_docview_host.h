// What the documents, the child frame and the view ask of the program
// above them, answered by the shell: a new picture is set up in the New
// Image dialog.
#pragma once

#include "app/docview/docview_host.h"

class SHELL_DOCVIEW_HOST : public DOCVIEW_HOST {
public:
    // Runs the New Image dialog over the main window; its background,
    // size, pixel type, resolution and import flag come back.
    BOOL AskNewPicture(NEW_PICTURE_SETTINGS *settings) override;
    // While the application opens a window on a picture the session made.
    BOOL IsOpeningSessionPicture() override;
    // To the Tools palette, after the view's own message.
    void PostToolKey(UINT key, UINT repeat) override;
    void RunReplaceText() override;
    // The Edit Source Image window is open.
    BOOL IsEditingLensSource() override;
    void CommitSourceEdit(CView *view) override;
    // The main toolbar's zoom box follows.
    void ShowZoomLevel(int32_t level) override;
    // The main frame's document list puts the view's document first, and
    // the Locator panel, while there is one, shows the view's picture.
    void ViewActivated(CView *view) override;
    // The Locator panel follows the view's zoom and position.
    void ViewPlacementChanged(CView *view) override;
    // The Densitometer, while there is one, follows the pointer.
    void PointerMoved(CView *view, CPoint viewPoint, CPoint client, int32_t zoomLevel) override;
    // The Operation List palette of the lens editor's shell, while it
    // exists.
    void ResetOpListPalette() override;
    // The main frame's animation mode and Documents lists.
    BOOL IsAnimationMode() override;
    void EnableOpList(BOOL enable) override;
    void DocumentSaved(CDocument *doc, const char *path) override;
    void ForgetDocument(const char *displayName) override;
    // The library sheet's page in layout takes Return and Escape.
    BOOL TakeLibraryKey(UINT key) override;
    // The application's "RulerID" and "Unit" preferences.
    int32_t RulerStyle() override;
    int32_t MeasurementUnit() override;
    // The frame's drag-confinement switch, off at start.
    BOOL IsDragConfined() override { return s_dragConfined; }
    // The application's idle time makes the views' reduced copies.
    BOOL DefersReducedCopies() override { return TRUE; }
    static void SetDragConfined(BOOL confined) { s_dragConfined = confined; }

private:
    static inline BOOL s_dragConfined = FALSE;
};
