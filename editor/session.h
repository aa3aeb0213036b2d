// The editing session: the one process-wide object through which the
// library reaches its caches, scratch stores, progress display and the user.
//
// The library reaches it through `SESSION::current()`, null while no session
// exists.  Members are added here as the modules that own the objects the
// session keeps are built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/long_point.h"
#include "foundation/session_services.h"
#include "foundation/types.h"

class CACHE_MANAGER;
class COLOR;
class PICTURE;
class PICTURE_CACHE;
class PICTURE_DIRECTORY;
class LOADED_PAGE_LIST;
class SCRATCH_MANAGER;
class BRUSH_LIB_CACHE;
class PATTERN_LIB_CACHE;
class TEXTURE_LIB_CACHE;
class BRUSH_LIB_DIRECTORY;
class PATTERN_LIB_DIRECTORY;
class TEXTURE_LIB_DIRECTORY;
class PIX_VEC_LIST;
class SESSION_PIX_VEC;
class PIX_STORE;
class PROGRESS_BAR;
class SESSION_DISPLAY_HOSTS;
class BRED;
class BRED_LIST;
class BRED_OP;
class MEDIUM_LIBRARY;
class BRUSH_LIBRARY;
class PERS_OBJECT;
class TOOL_SWITCHER;
class TY_CURSOR_MANAGER;
class OP_CLIPBOARD;
class CROSS_HAIR;
class BORDER_INTERP;
class MASK_MOVE_OP;
class LENS_SOURCE_MOVE_OP;
class SRC_PICTURE_ARRAY;
class PLUG_IN_EFFECT_MANAGER;
class DISPLAY_SURFACE;
class SELECTION;
class SESSION_HOSTS;
class APP_BRUSH;
class APP_GC;

// The application's document behind a view: the picture it shows and
// whether it was opened for browsing only.
class SESSION_DOCUMENT {
public:
    virtual ~SESSION_DOCUMENT() = default;
    virtual PICTURE *viewPicture() = 0;
    virtual Boolean isBrowseOnly() { return FALSE; }
    // Brings the document's windows up to date; errors through the slots.
    virtual void refresh() {}
    // The picture a new document window was opened on.
    virtual void attachPicture(PICTURE *picture) { (void)picture; }
};

// A view of a document as the session sees it when the view is first shown.
class SESSION_VIEW {
public:
    virtual ~SESSION_VIEW() = default;
    virtual SESSION_DOCUMENT *viewDocument() = 0;
};

// The application object: opens a document window on a picture file.  It
// may throw; the session turns that into the silent abort.
class SESSION_APP_HOST {
public:
    virtual ~SESSION_APP_HOST() = default;
    virtual SESSION_DOCUMENT *openDocumentWindow(const char *path) = 0;
    // The main frame: whether its window and its client window exist, and
    // what the session forwards to it and its panels.  Without a main frame
    // nothing happens.
    virtual bool hasMainWindow() { return false; }
    virtual bool hasMainClientWindow() { return false; }
    virtual void invalidateMainWindow() {}
    // The main window's client area in pixels; false without a main window.
    virtual bool viewMainClientSize(int32_t *width, int32_t *height)
    {
        (void)width;
        (void)height;
        return false;
    }
    virtual void updateLocator() {}
    virtual void handleGoingBack(Boolean) {}
    virtual void handlePicturePanels(Boolean) {}
    virtual void notePicture(PICTURE *) {}
    // An image of an animation made between two versions of a picture.
    virtual void takeIntermediateImage(PIX_STORE *) {}
};

// An object of one of the slots the session deletes when it ends.
class SESSION_SLOT_OBJECT {
public:
    virtual ~SESSION_SLOT_OBJECT() = default;
};

// The clone tool's source: a point in a picture and the object there.
struct CLONE_SOURCE {
    LONG_POINT point;
    PICTURE *picture = nullptr;
    void *object = nullptr;
};

// The reveal tool's record: which picture shows through which, and where.
struct REVEAL_RECORD {
    LONG_POINT sourcePoint;
    LONG_POINT targetPoint;
    PICTURE *sourcePicture = nullptr;
    int32_t mode = 0;
    PICTURE *targetPicture = nullptr;
};

// A receiver of the session's change codes: a panel or window of the
// application.  Receivers that are not present (no window, hidden) are
// passed by.
class SESSION_CHANGE_RECEIVER {
public:
    virtual ~SESSION_CHANGE_RECEIVER() = default;
    virtual bool isPresent() { return true; }
    // Errors go through the error slots; one stops the broadcast.
    virtual void noteChange(int32_t code) = 0;
};

// The change codes: four characters, the first in the most significant
// byte.
constexpr int32_t changeCode(const char (&code)[5])
{
    return int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                   uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3])));
}
constexpr int32_t CHANGE_PICTURE = changeCode("PICc");
constexpr int32_t CHANGE_SELECTION = changeCode("SELc");
constexpr int32_t CHANGE_OPERATIONS = changeCode("NOTc");
constexpr int32_t CHANGE_IMAGE = changeCode("INOc");
// Also "rebuild the operation list from nothing" to the lens editor.
constexpr int32_t CHANGE_FLATTENED = changeCode("FRCc");
constexpr int32_t CHANGE_SUSPENDED = changeCode("SUSc");
static_assert(CHANGE_FLATTENED == 0x46524363 && CHANGE_OPERATIONS == 0x4E4F5463);

class SESSION : public SESSION_SERVICES {
public:
    // Builds the session: the undo levels of the command line ("-u" and a
    // count), the session folders under the application folder, the
    // preferences, the caches and scratch stores, the progress bar and the
    // media library (built on the first start).  An error stays pending.
    explicit SESSION(int argc = 0, char **argv = nullptr);
    // Saves the preferences and releases everything.
    ~SESSION() override;
    SESSION(const SESSION &) = delete;
    SESSION &operator=(const SESSION &) = delete;

    // The session in force, or null.
    static SESSION *current() { return theSession; }

    // Undo level count, 1 to 25 (default 1): the number of undo steps the
    // page caches keep.  Set from the command line before the session makes
    // its caches.
    static int32_t undoLevelCount;
    // The undo level count an argument list asks for ("-u" and a count of 1
    // to 25, else 1); a count above 25 is refused with a console notice.
    // With "-u" the resulting count is written to the console.
    static int32_t parseUndoLevels(int argc, char **argv);

    // A folder for the scratch files (the page caches' level lists and the
    // temporary pixel stores), a folder path ending in '/', that takes
    // precedence over the scratch folder of the preferences.  Read when the
    // session is made.  Empty (null) for none.
    static void setScratchFolder(const char *folderPath);
    static const char *viewScratchFolder();
    // The folder the scratch manager works in.
    const std::string &viewScratchDir() const { return scratchDir; }

    // The page-cache manager, which owns the page pool; no failure.
    void viewCacheManager(CACHE_MANAGER **out) const override { *out = cacheManager; }
    SCRATCH_MANAGER *viewScratchManager() const override { return scratchManager; }
    void viewLoadedPageList(LOADED_PAGE_LIST **out) const override { *out = loadedPageList; }

    // Gives back a scratch store: closed, taken off the scratch manager's
    // lists and deleted, and the caller's pointer cleared.  A store of the
    // manager's leaves no scratch file behind.  Nothing for a null store;
    // after an error the store and the pointer stay as they are.
    void releaseTmpStore(PIX_STORE **store);

    // The painting colours: colours the session owns, loaded from the
    // Colors panel's first and second colour while a brush and colour host
    // is installed; without one the foreground is black and the background
    // white until they are set.  Code 1 when one cannot be made.
    void viewForegroundColor(COLOR **color_ptr_ptr);
    void viewBackgroundColor(COLOR **color_ptr_ptr) override;
    // Take another colour's value (the Colors panel's too, with a host).
    void setForegroundColor(COLOR *color);
    void setBackgroundColor(COLOR *color);
    // The model the Colors panel last used (0 grey, 1 HSB, 2 RGB, 3 web);
    // only that panel reads and writes it.
    int32_t viewColorModel() const { return colorModel; }
    void setColorModel(int32_t model) { colorModel = model; }
    // The Brushes panel's settings: opacity as a fraction (percent times
    // 0.01, 1 without a host), frequency as 100 minus the spacing percent,
    // level (0 without a host) and the channels painted (1: all).
    void viewBrushOpacity(float *opacity) const;
    void viewBrushFrequency(int32_t *frequency) const;
    void viewBrushLevel(int32_t *level) const;
    void viewCurrentChannels(int32_t *channels) const;

    // The picture being edited, or null.  The session does not own it.
    // Making one current has the tool switcher re-check its tool.
    void viewCurrentPicture(PICTURE **picture_ptr_ptr) const { *picture_ptr_ptr = currentPicture; }
    void setCurrentPicture(PICTURE *picture);
    // The current editor, or null.  Making another one current deactivates
    // the one before, activates it, makes its picture current and tells the
    // current tool operation; null makes no picture current and leaves the
    // old editor as it is.  The current editor again changes nothing.
    void viewCurrentBred(BRED **out) const { *out = currentBred; }
    void setCurrentBred(BRED *bred);
    // The picture area the current editor's canvas shows; FALSE without an
    // editor or a canvas.
    Boolean viewEditorVisibleBox(BBOX *box) const override;
    // Whether the current editor's canvas is moving with redraws allowed
    // (a picture in fast mode then brings the shown area up to date before
    // handing it out).
    Boolean isEditorCanvasShowing() const override;
    int32_t viewEditorZoomOutFactor() const override;
    // Hands the image to the main window (the application host).
    void takeIntermediateImage(PIX_STORE *image) override;
    // The open editors.
    BRED_LIST *viewBredList() const { return bredList; }
    // The pictures whose pending pieces idle time renders one slice at a
    // time after the current picture's: those of the open editors, in the
    // order the editors were opened, each picture once.
    std::vector<PICTURE *> viewPendingPictures() const;
    // A new view over a document: its editor is made, made current and
    // listed.  On failure the editor that was current stays current, the
    // new one is neither listed nor kept, and the error stays pending.
    BRED *openBredByDocument(DISPLAY_SURFACE *pane, SESSION_DOCUMENT *document, Boolean browseOnly);
    // A view shown for the first time: its editor is opened, the document
    // refreshes (an error of that is handled) and 'PICc' goes out.
    BRED *openBredForView(SESSION_VIEW *view);
    // Has the application open a document window on the picture's file and
    // attach the picture; an exception on the way is the silent abort.
    // Answers the document obtained, or null.
    SESSION_DOCUMENT *openNewBred(PICTURE *picture);
    void setAppHost(SESSION_APP_HOST *host) { appHost = host; }
    // What the shape-building and zoom operations ask of the session, with
    // the cursor manager; installed for the session's lifetime (made by
    // initialize).
    SESSION_DISPLAY_HOSTS *viewDisplayHosts() const { return displayHosts; }
    // A view closed: a construction in progress is finished, the tool
    // operations let the editor go, it leaves the list (closing the picture
    // with its last editor), no editor is current when it was, and 'PICc'
    // goes out.
    void closeBred(BRED *bred);
    // Performs an operation on the current editor (nothing without one);
    // every editor's cursor is reset even when performing fails, and the
    // error of performing stays pending.
    void performOp(BRED_OP *op);
    void resetCursors();
    // The tool switcher and cursor manager, made by initialize.
    TOOL_SWITCHER *viewToolSwitcher() const { return toolSwitcher; }
    // The display hosts' cursor manager; null before initialize.
    TY_CURSOR_MANAGER *viewCursorManager() const;
    void viewCurrentToolOp(BRED_OP **out) const;
    int32_t viewCurrentToolOpKind() const override;

    // The clone and reveal tools' records.
    void setCloneSource(const LONG_POINT &point, PICTURE *picture, void *object);
    void viewCloneSource(LONG_POINT *point, PICTURE **picture, void **object) const;
    void setRevealSourceTarget(const REVEAL_RECORD &record);
    const REVEAL_RECORD &viewRevealSourceTarget() const { return reveal; }
    // The clone source or reveal target that is this picture is forgotten,
    // and so is the origin of a move that is this picture.
    void forgetPicture(PICTURE *picture);
    // The origin of a move: the picture a selection was last dragged out of
    // into another picture's view (the view records it).  Undo in the
    // other picture then takes the move back in both.  Any picture's soft
    // commit forgets it, and so does the closing of its last editor.
    PICTURE *viewMoveOrigin() const { return moveOrigin; }
    void setMoveOrigin(PICTURE *picture) { moveOrigin = picture; }
    void forgetMoveOrigin() override { moveOrigin = nullptr; }
    // Whether a clone or a reveal source is defined (the source-defining
    // operations set and clear them), the reveal source's editor, and the
    // reveal source point as it was clicked on the source picture (the
    // record's point is that point divided for an offline target).
    Boolean isCloneDefined() const { return cloneDefined; }
    void setCloneDefined(Boolean defined) { cloneDefined = defined ? TRUE : FALSE; }
    Boolean isRevealDefined() const { return revealDefined; }
    void setRevealDefined(Boolean defined) { revealDefined = defined ? TRUE : FALSE; }
    BRED *viewRevealSourceEditor() const { return revealSourceEditor; }
    void setRevealSourceEditor(BRED *editor) { revealSourceEditor = editor; }
    const LONG_POINT &viewRevealClickPoint() const { return revealClickPoint; }
    void setRevealClickPoint(const LONG_POINT &point) { revealClickPoint = point; }
    void setStrokeMode(int32_t mode) { strokeMode = mode; }
    int32_t viewStrokeMode() const { return strokeMode; }
    // The untitled documents' numbers: one more each call.
    int32_t nextDocumentNumber() { return ++documentCounter; }

    // The session's selection (slot 33), the clip: Copy and Cut fill it
    // with copies that belong to no picture, and Paste copies them again,
    // into whichever picture is current.  Made with the session, emptied
    // with notification and deleted when it ends.  While the session lives
    // every selection reaches it (the change notice, the current picture's
    // lists, the canvas zoom) and masks see the current picture through it.
    void viewSelection(SELECTION **out) const { *out = selection; }

    // The session's own objects.
    CROSS_HAIR *viewCrossHair() const { return crossHair; }
    OP_CLIPBOARD *viewOpClipboard() const { return opClipboard; }
    MASK_MOVE_OP *viewMaskMoveOp() const { return maskMoveOp; }
    LENS_SOURCE_MOVE_OP *viewLensSourceMoveOp() const { return lensSourceMoveOp; }
    SRC_PICTURE_ARRAY *viewSourcePictures() const { return sourcePictures; }
    BORDER_INTERP *viewBorderInterp() const { return borderInterp; }
    // The fill interpreter shared by fills (made by type number: null
    // where the painting layer is not part of the program).
    PERS_OBJECT *viewShapeList() const { return fillInterp; }
    void setShapeList(PERS_OBJECT *interp) { fillInterp = interp; }
    // The build-up effect brush operations share, made likewise.
    PERS_OBJECT *viewBuildUpEffect() const { return buildUpEffect; }
    // The default brush library, open when the brush library folder has
    // one named "Default".
    BRUSH_LIBRARY *viewDefaultBrushLibrary() const { return defaultBrushLibrary; }
    // Installs a default brush library made after start-up (the brush
    // box's first start); the session owns it from then on, and other
    // programs read it beside this one and save it in turn.
    void setDefaultBrushLibrary(BRUSH_LIBRARY *library);
    // The plug-in effect manager, made on the first request and given the
    // plug-ins folder; code 1 when it cannot be made.
    void viewPlugInEffectManager(PLUG_IN_EFFECT_MANAGER **out);
    // Ends the filter-run object, when there is one.
    void endPlugInEffectManager();
    // One pixel, alpha first: the tint of the overlays pictures show.
    const unsigned char *viewOverlayColor() const override { return overlayColor; }

    // The slot table: 40 object pointers by slot number.  The session's own
    // objects sit in their slots as they are made (5 the scratch manager,
    // 6 the media library, 31 the loaded-page list...); those slots cannot
    // be set from outside.  A number outside 0 to 39, or a slot of the
    // session's own, is refused with -3.
    static constexpr int32_t SLOT_COUNT = 40;
    void *viewSlot(int32_t slot) const;
    void setSlot(int32_t slot, void *object);
    // Slots 17, 19, 20, 23, 25, 27 and 35 hold objects the session deletes
    // when it ends (an object already there goes at once); setSlot refuses
    // them, and adoptSlot refuses every other slot with -3.
    void adoptSlot(int32_t slot, SESSION_SLOT_OBJECT *object);

    // Change broadcast to the application's receivers, in this order; the
    // locator only hears 'PICc'.  Stops at the first receiver that leaves an
    // error pending.
    enum RECEIVER { LOCATOR, LENS_EDITOR, OPTIONS, DENSITOMETER, TOOLS, LIBRARY_LIST, TEXTURE_PAGE, KEYFRAMES, RECEIVER_COUNT };
    void setChangeReceiver(RECEIVER which, SESSION_CHANGE_RECEIVER *receiver);
    void broadcastChange(int32_t code) override;
    // 'NOTc' or 'INOc' to the lens editor only.
    void noteOpLayersChanged() override;
    void notePictureOpsChanged(PICTURE *picture);
    void noteImageChanged();
    // With a picture current and notify set: 'SELc' to the lens editor, and
    // to the Options palette unless the operation being performed (slot 12)
    // records itself on completion; then the current editor redraws.
    void noteSelectionChanged(Boolean notify) override;
    // The current picture's rubber-band layer is shown when hidden and
    // hidden when shown; nothing without a current picture.
    void toggleRubberBandLayer();
    // The current editor's canvas fetches its whole window again from the
    // layers; nothing without a current editor or canvas.
    void redrawCurrentBred();
    // A picture shows another version: 'FRCc' goes out, and the current
    // editor redraws when the picture is the current one.
    void noteVersionChanged(PICTURE *picture);
    // Forwarded to the application's main frame; nothing without an
    // application host or main window.  The whole main window is
    // invalidated when its client window exists; requestGoBack hands the
    // main frame the flag inverted, showPicturePanels whether the flag is 1;
    // the picture reaches the main frame only when the main window exists.
    void invalidateMainWindow() override;
    void updateLocator();
    void requestGoBack(Boolean flag);
    void showPicturePanels(int32_t flag);
    void notePictureToMainFrame(PICTURE *picture);
    // The main frame's client size; false (the sizes untouched) without an
    // application host or main window.
    bool viewMainClientSize(int32_t *width, int32_t *height) const;
    // The current picture's region layer Mask In/Out flag; false without a
    // current picture.
    void viewRegionLayerFlag(Boolean *out) const;
    // The application's current brush and drawing context, as it supplies
    // them; null without a brush and colour host.
    void viewCurrentBrush(APP_BRUSH **out) const;
    void viewCurrentGC(APP_GC **out) const;

    // Turns the pending error into visible state: shown (unless quiet or the
    // silent abort) through alert, every progress level closed, the slot
    // cleared; a shown error clears the current picture's selection and
    // sends 'NOTc'.  Never leaves an error pending.
    void handleError();
    // The picture redraws its selection; with an editor current, the
    // selection display follows and the editor redraws.
    void refreshDisplay(PICTURE *picture);
    // The alert of a shown error: the lines (code, the application's last
    // message, where, message) in one message dialog.  Answers the button.
    int32_t alert(int32_t count, const char *const *texts);
    Boolean isProcessQuiet() const;
    // The same picture as the pixel stores see it.
    void viewCurrentPicture(STORE_PICTURE **picture_ptr_ptr) const override;
    // The picture folders make the pictures they create current through
    // this: a store picture that is no PICTURE makes none current.
    void makePictureCurrent(STORE_PICTURE *picture) override;
    void openEditorWindowOn(STORE_PICTURE *picture) override;

    OP_RASTER_MGR *viewScratchNames() const override;
    int32_t viewUndoLevelCount() const override { return undoLevelCount; }

    // The library caches and folders, made on first use and owned by the
    // session; code 1 when one cannot be made.  The folders lie under the
    // application folder: "lensworks/" in the user's data folder
    // ($XDG_DATA_HOME, default ~/.local/share) unless set otherwise, a folder
    // path ending in '/'.
    void viewBrushLibCache(BRUSH_LIB_CACHE **out) override;
    void viewPatternLibCache(PATTERN_LIB_CACHE **out) override;
    void viewTextureLibCache(TEXTURE_LIB_CACHE **out) override;
    // The cache of the session's pictures by path, made on first use and
    // owned by the session; code 1 when it cannot be made.
    void viewPictureCache(PICTURE_CACHE **out) override;
    void viewCurrentBrushLibDir(BRUSH_LIB_DIRECTORY **out);
    void viewCurrentPatternLibDir(PATTERN_LIB_DIRECTORY **out);
    void viewCurrentTextureLibDir(TEXTURE_LIB_DIRECTORY **out);
    // The pattern palette's current pattern: the palette's store, which
    // users copy and never delete; null while none is chosen.
    void viewCurrentPattern(PIX_STORE **out) const { *out = currentPattern; }
    void setCurrentPattern(PIX_STORE *pattern) { currentPattern = pattern; }
    // The folder of pictures (slot 16): "picture_folder" in the library
    // folder, created on disk and made on first request; a failure leaves
    // the slot empty for the next request to try again.
    void viewCurrentPicDir(PICTURE_DIRECTORY **out);
    static void setLibraryFolder(const char *folderPath);
    static const char *viewLibraryFolder();

    // Progress display through the session's PROGRESS_BAR.  The step and
    // report calls do nothing while the progress display switch is off; an
    // abort by the user reports code 10000.
    PROGRESS_BAR *viewProgressBar() const { return progressBar; }
    void setProgressDisplay(Boolean on) { progressDisplay = on; }
    void beginProgress(int32_t titleId, const char *text) override;
    void closeProgress() override;
    void closeAllProgress();
    void showProgressCount(int32_t done, int32_t total);
    void setProgressText(const char *text);
    void beginProgressStep() override;
    void reportProgressCount(int32_t done, int32_t total) override;
    void reportProgress(float fraction) override;
    void endProgressStep() override;
    void updateBeachBall() override;

    // The preferences of section "General" of the settings file.
    void loadPreferences();
    void savePreferences();
    // The preferences dialog's OK: the layer percentages, antialias,
    // pressure, brush preview and the plug-ins and scratch folders; then
    // the preferences are saved.  The overlays of the current editor's
    // picture follow the layer percentages.
    void setPreferences(float revealLayer, float maskLayer, Boolean antialias, Boolean pressure, Boolean brushPrev,
                        const char *plugInDir, const char *scratchDir);
    Boolean viewAntialias() const override { return Boolean(antialias != 0); }
    Boolean usePressure() const { return Boolean(pressure != 0 && pressureAvailable); }
    void setPressureAvailable(Boolean available) { pressureAvailable = available; }
    // Dense strokes record every pointer position (the brush option panels
    // set it; a freehand stroke reads it as it starts).  Not a preference.
    Boolean viewDenseStrokes() const { return denseStrokes; }
    void setDenseStrokes(Boolean dense) { denseStrokes = dense ? TRUE : FALSE; }
    int32_t viewRevealLayer() const { return revealLayer; }
    int32_t viewMaskLayer() const { return maskLayer; }
    float viewGridWidth() const { return gridWidth; }
    float viewGridHeight() const { return gridHeight; }
    // The grid cell of the preferences, in pixels (the Measurements
    // dialog's OK); saved with the preferences.
    void setGridSize(float width, float height)
    {
        gridWidth = width;
        gridHeight = height;
    }
    Boolean viewBrushPrev() const { return Boolean(brushPrev != 0); }
    // The five session folders: plug-ins, scratch, still effects, animation
    // effects, export images.
    enum FOLDER { PLUG_IN_DIR, SCRATCH_DIR, LENS_LIB_DIR, ANIMATION_LIB_DIR, EXPORT_IMAGE_DIR, FOLDER_COUNT };
    const std::string &viewFolder(FOLDER which) const { return folders[which]; }
    // A library page's Browse: the folder is kept, with its trailing
    // separator, and saved with the other preferences.
    void setFolder(FOLDER which, const std::string &path)
    {
        folders[which] = path.empty() || path.back() == '/' ? path : path + '/';
    }

    // The media library (slot 6), opened at construction and built on the
    // first start.
    MEDIUM_LIBRARY *viewMediaLibrary() const { return mediaLibrary; }
    void _createMedia();

    // The document's save: a free-space check on the picture file's file
    // system, the snapshot and suspension questions, then the picture's
    // version store.  TRUE when stored; a failure to store stays pending.
    Boolean savePicture(PICTURE *picture);

    // Messages to the user, through the installed message host.  Without a
    // positive caption id: the message dialog of string textId (title, text
    // and buttons in one string), shown only while a host (the main window)
    // exists.  With a positive caption id and a style: a message box of the
    // two strings.  Reports no error.
    void showMessage(int32_t textId, int32_t captionId, int32_t style) override;
    // Copies string id into the caller's buffer of `size` bytes, cut to fit.
    void loadString(char *buffer, size_t size, int32_t id);
    // The dialog form of string textId with "%1" and "%2" replaced by the
    // inserts; answers the button chosen (0 without a host).
    int32_t showFormattedMessage(int32_t textId, const char *insert1, const char *insert2);
    // The same text in a system-modal message box without owner or caption,
    // in the style given (0: OK and Cancel with the information icon);
    // answers the box's result (0 without a host).
    int32_t showFormattedMessage(int32_t textId, const char *insert1, const char *insert2, int32_t style);
    // The dialog form, answering whether the first button (OK) was chosen.
    Boolean askMessage(int32_t textId);
    // With a caption (above 0) and a style (not 0) the message box of the
    // text and caption in that style, answering whether it ended with OK
    // (box result 1); otherwise the dialog form.
    static constexpr int32_t MESSAGE_BOX_OK = 1;
    Boolean askMessage(int32_t textId, int32_t captionId, int32_t style);

    // Whether message boxes for pending errors are suppressed.
    Boolean isQuiet() const { return quiet; }
    void setQuiet(Boolean q) { quiet = q; }

    // The process-wide scratch pixel-vector list (a bucket of 16384
    // OTYPE_RGBA pixels): one for every caller and every session, made on
    // first use and kept until the program exits.
    void viewScratchPixVecList(PIX_VEC_LIST **list_ptr_ptr);

    // The session's one-pixel colour vector (OTYPE_RGBA).
    SESSION_PIX_VEC *viewSessionPixVec() const { return sessionPixVec; }

    // Second stage of construction: the page-cache manager, the loaded-page
    // list, the cursor manager, the brush library folder and its default
    // library, the editor list and the tool switcher.  On failure what it
    // made is gone again and the error stays pending.
    void initialize();

private:
    // The closing of an editor once its tool's construction is over.
    void dropBred(BRED *bred);
    void makeScratchManager();
    void openDefaultBrushLibrary();
    PERS_OBJECT *makeByType(int32_t type, int32_t bodyBytes, int32_t refBytes);
    void deleteInitialized();
    void deleteConstructed();
    void deleteAdoptedSlot(int32_t slot);
    static bool isAdoptedSlot(int32_t slot);
    void makeSessionFolders();
    static std::string folderName(int32_t id);
    void openMediaLibrary();
    bool isOwnSlot(int32_t slot) const;
    void noteReceiver(RECEIVER which, int32_t code);
    void fillOwnSlots();
    void adjustOverlays(float revealLayer, float maskLayer);
    void makeSelection();
    void dropSelection(Boolean notify);
    PROGRESS_BAR *progressBar = nullptr;
    Boolean progressDisplay = TRUE;
    BRED_LIST *bredList = nullptr;
    SESSION_DISPLAY_HOSTS *displayHosts = nullptr;
    BRED *currentBred = nullptr;
    CLONE_SOURCE cloneSource;
    REVEAL_RECORD reveal;
    PICTURE *moveOrigin = nullptr;
    Boolean cloneDefined = FALSE;
    Boolean revealDefined = FALSE;
    BRED *revealSourceEditor = nullptr;
    LONG_POINT revealClickPoint;
    int32_t strokeMode = 0;
    int32_t documentCounter = 0;
    MEDIUM_LIBRARY *mediaLibrary = nullptr;
    BRUSH_LIBRARY *defaultBrushLibrary = nullptr;
    TOOL_SWITCHER *toolSwitcher = nullptr;
    OP_CLIPBOARD *opClipboard = nullptr;
    CROSS_HAIR *crossHair = nullptr;
    PERS_OBJECT *fillInterp = nullptr;
    BORDER_INTERP *borderInterp = nullptr;
    PERS_OBJECT *buildUpEffect = nullptr;
    MASK_MOVE_OP *maskMoveOp = nullptr;
    LENS_SOURCE_MOVE_OP *lensSourceMoveOp = nullptr;
    SRC_PICTURE_ARRAY *sourcePictures = nullptr;
    PLUG_IN_EFFECT_MANAGER *plugInEffectManager = nullptr;
    SELECTION *selection = nullptr;
    SESSION_HOSTS *hosts = nullptr;
    SESSION_APP_HOST *appHost = nullptr;
    unsigned char overlayColor[4] = {};
    // A library folder's directory object, made on first use in its field
    // and slot.
    template <class DIRECTORY>
    void makeFolderOnFirstUse(DIRECTORY **field, int32_t slot, const char *name, const char *where);
    void *slots[SLOT_COUNT] = {};
    SESSION_CHANGE_RECEIVER *receivers[RECEIVER_COUNT] = {};

    int32_t antialias = 1;
    int32_t revealLayer = 80;
    int32_t maskLayer = 60;
    float gridWidth = 64.0f;
    float gridHeight = 64.0f;
    int32_t pressure = 0;
    int32_t brushPrev = 0;
    Boolean pressureAvailable = FALSE;
    Boolean denseStrokes = FALSE;
    std::string folders[FOLDER_COUNT];
    std::string scratchDir;
    // This process's own sub-folder of the scratch folder.
    std::string ownScratchDir;

    static SESSION *theSession;
    Boolean quiet = FALSE;
    CACHE_MANAGER *cacheManager = nullptr;
    SCRATCH_MANAGER *scratchManager = nullptr;
    LOADED_PAGE_LIST *loadedPageList = nullptr;
    int32_t colorModel = 1;
    COLOR *foregroundColor = nullptr;
    COLOR *backgroundColor = nullptr;
    void viewPaintColor(COLOR **own, int32_t which, COLOR **color_ptr_ptr);
    void setPaintColor(COLOR **own, int32_t which, COLOR *color);
    PICTURE *currentPicture = nullptr;

    void deleteLibraryObjects();
    BRUSH_LIB_CACHE *brushLibCache = nullptr;
    PATTERN_LIB_CACHE *patternLibCache = nullptr;
    TEXTURE_LIB_CACHE *textureLibCache = nullptr;
    PICTURE_CACHE *pictureCache = nullptr;
    BRUSH_LIB_DIRECTORY *brushLibDir = nullptr;
    PATTERN_LIB_DIRECTORY *patternLibDir = nullptr;
    PIX_STORE *currentPattern = nullptr;
    TEXTURE_LIB_DIRECTORY *textureLibDir = nullptr;
    PICTURE_DIRECTORY *pictureDir = nullptr;
    SESSION_PIX_VEC *sessionPixVec = nullptr;
};
