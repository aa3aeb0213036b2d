// What the panels need of the program above them, each through a small
// interface that the shell implements and installs (tests install their
// own); with none installed a panel does without.
//
// - PANEL_SHELL: the main frame's active view and its key gate, the main
//   frame itself, the picture resolution of a view's document, the
//   measurement unit preference, the application's current colour pair.
// - TOOLS_PALETTE_LINK: the Tools palette's colour swatches and the
//   options panels that follow the current colours.
// - SIZE_DOCUMENT_LINK: the current document for the size dialogs.
// - LOCATOR_VIEW_LINK: a picture view's picture, zoom and scroll for the
//   Locator.
#pragma once

#include "app/afx/afx_core.h"

#include <cstdint>

class BRED_OP;
class COLOR;
class CWnd;
class PIX_STORE;
struct FLOAT_BBOX;

class PANEL_SHELL {
public:
    enum WHICH_COLOR { FOREGROUND = 0, BACKGROUND = 1 };

    virtual ~PANEL_SHELL() = default;
    // The main frame's active frame's active view; null when there is none.
    virtual CWnd *ActiveView() = 0;
    // The view's key gate for Return, Escape, Shift, Ctrl, Alt and the
    // arrows (a pressed or released key's virtual code).
    virtual void HandleReturnOrEscape(CWnd *pView, UINT nKey) = 0;
    // The main frame; null before it exists.
    virtual CWnd *MainFrame() = 0;
    // The picture resolution (pixels per inch) of the view's document; 72
    // when it has no picture.
    virtual float ViewResolution(CWnd *pView) = 0;
    // The measurement unit of the preferences, 0..5 (pixels, inches, cm,
    // mm, points, pica).
    virtual int MeasurementUnit() = 0;
    // The application's current foreground or background colour takes
    // the colour's value.
    virtual void SetCurrentColor(WHICH_COLOR which, COLOR *pColor) = 0;
    // The text of the main frame's status bar's first pane.
    virtual void SetStatusText(const char *) {}
};

class TOOLS_PALETTE_LINK {
public:
    virtual ~TOOLS_PALETTE_LINK() = default;
    virtual void SetForegroundColor(COLOR *pColor) = 0;
    virtual void SetBackgroundColor(COLOR *pColor) = 0;
    // Repaints the foreground swatch (TRUE) or the background one.
    virtual void InvalidateSwatch(BOOL bForeground) = 0;
    // Repaints the whole palette window.
    virtual void Repaint() = 0;
    // The options panels bring what depends on the current colours up to
    // date.
    virtual void RefreshOptions() = 0;
};

// What the size dialogs (New Image, Canvas Size, ...) need of the current
// document and of the program, installed by the shell.
class SIZE_DOCUMENT_LINK {
public:
    virtual ~SIZE_DOCUMENT_LINK() = default;
    // The current picture's pixel size and pixel type and whether it is
    // suspended; false when there is none.
    virtual bool CurrentPicture(int32_t *width, int32_t *height, int32_t *pixelType, bool *suspended) = 0;
    // The current document's resolution (pixels per inch); 72 without one.
    virtual float DocumentResolution() = 0;
    // The measurement unit preference ("Apps", "Unit") was just set to the
    // unit: the session and every open document hear "UNIc".
    virtual void MeasurementUnitChanged(int unit) = 0;
    // Rebuilds the current picture on a new canvas of the size whose
    // top-left corner lies at (x, y) from the old picture's (negative where
    // it reaches beyond); false when it failed (the error stays pending).
    virtual bool ResizeCanvas(int32_t width, int32_t height, int32_t x, int32_t y) = 0;
    // Resamples the current picture to the size and resolution; false when
    // it failed (the error stays pending).
    virtual bool ResizePicture(int32_t width, int32_t height, int32_t resolution) = 0;
    // Performs the operation on the current editor and records it (the
    // session's performOp); an error stays pending.  The session's own
    // unless the shell puts another in.
    virtual void PerformOp(BRED_OP *op);
    // The same for an operation on the whole picture under a progress
    // level of the title; the active frame keeps its maximised placement
    // or goes back beside the Tools palette afterwards.
    virtual void PerformPictureOp(BRED_OP *op, const char *title);
    // The bounding box of the current picture's selection in pixels; false
    // without a picture or a selection.
    virtual bool SelectionBox(FLOAT_BBOX *box);
    // The current document's ruler size: how far the picture's origin lies
    // from the rulers' (19 while the view shows its rulers, else 0).
    virtual int32_t RulerSize() { return 0; }
    // Gives the current picture the resolution; the session and every
    // open document hear "RESc".  False when it failed (the error stays
    // pending).
    virtual bool SetPictureResolution(float resolution);
    // The current picture's source pixels, for a preview; null without a
    // picture.  The link keeps ownership.
    virtual PIX_STORE *PicturePixels() { return nullptr; }
};

// What the Locator reads of a picture view and asks it to do, installed
// by the shell: the view is the window PANEL_SHELL::ActiveView answers.
class LOCATOR_VIEW_LINK {
public:
    virtual ~LOCATOR_VIEW_LINK() = default;
    // The picture the view's document shows (its identity only) and its
    // size in pixels; null without one.
    virtual const void *ViewPicture(CWnd *pView, int32_t *width, int32_t *height) = 0;
    // The picture's thumbnail store; null when it has none.
    virtual PIX_STORE *ViewThumbnail(CWnd *pView) = 0;
    // The canvas zoom level (L >= 0: L + 1 times, below: 1 / (1 - L)).
    virtual int32_t ViewZoomLevel(CWnd *pView) = 0;
    // The view's client rectangle moved by its scroll position: what it
    // shows, in its logical (zoomed picture) coordinates.
    virtual CRect ViewVisibleRect(CWnd *pView) = 0;
    // The view scrolls so that the logical point lies in the middle of its
    // client area (clamped so it never shows past the picture).
    virtual void ScrollViewToCentre(CWnd *pView, CPoint centre) = 0;
    // The thumbnail rectangle the view was last shown with (empty: none),
    // which each view keeps for itself.
    virtual CRect StoredThumbnailRect(CWnd *pView) = 0;
    virtual void StoreThumbnailRect(CWnd *pView, const CRect &rect) = 0;
};

// What a floating panel does with a key before its own dialog keys: the
// view's gate keys (Return, Shift, Ctrl, Alt, Escape, and the arrows when
// asked) go to the active view's key gate, Escape (and the arrows) also to
// the view window itself, Ctrl gives the focus to the main frame; any
// other pressed key also goes to the gate.  A released key (bKeyUp) takes
// the same road as the same message, other released keys none.
// KEY_HANDLED when it was a gate key and there is a view, KEY_NOT_HANDLED
// for a gate key without a view (the panel's own dialog keys must not see
// it), KEY_OTHER for any other key.
enum PANEL_KEY { KEY_HANDLED, KEY_NOT_HANDLED, KEY_OTHER };
PANEL_KEY passKeyToView(UINT nKey, BOOL bArrows, BOOL bKeyUp = FALSE);

// Install (null: none); the caller keeps ownership.
void installPanelShell(PANEL_SHELL *pShell);
PANEL_SHELL *currentPanelShell();
void installToolsPaletteLink(TOOLS_PALETTE_LINK *pLink);
TOOLS_PALETTE_LINK *currentToolsPaletteLink();
void installSizeDocumentLink(SIZE_DOCUMENT_LINK *pLink);
SIZE_DOCUMENT_LINK *currentSizeDocumentLink();
void installLocatorViewLink(LOCATOR_VIEW_LINK *pLink);
LOCATOR_VIEW_LINK *currentLocatorViewLink();
