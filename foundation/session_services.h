// SESSION_SERVICES: what the storage and pixel layers ask of the editing
// session.  The session lives far above them (in editor/), so these layers
// reach it only through this interface: the session implements it and
// installs itself for its lifetime, and a test of a lower layer installs a
// small implementation of its own.
//
// `current()` is null while nothing is installed; every caller copes with
// that (no progress, no messages, pages kept in memory) or reports -19800.
// The classes named here are only declared: a layer uses the members whose
// types it can see.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class CACHE_MANAGER;
class LOADED_PAGE_LIST;
class OP_RASTER_MGR;
class SCRATCH_MANAGER;
class COLOR;
class STORE_PICTURE;
class BRUSH_LIB_CACHE;
class PATTERN_LIB_CACHE;
class TEXTURE_LIB_CACHE;
class PICTURE_CACHE;
class PIX_STORE;
struct BBOX;

class SESSION_SERVICES {
public:
    // The installed services, or null.
    static SESSION_SERVICES *current() { return installed; }
    // Installs the services (null: none).  The installer takes them out
    // again before they go.
    static void install(SESSION_SERVICES *services) { installed = services; }

    // The page-cache manager, which owns the page pool.
    virtual void viewCacheManager(CACHE_MANAGER **out) const = 0;
    // The session's pages whose bytes are in memory.
    virtual void viewLoadedPageList(LOADED_PAGE_LIST **out) const = 0;
    // The scratch folder's manager (pixel stores handed out for scratch
    // work), null when there is none.
    virtual SCRATCH_MANAGER *viewScratchManager() const = 0;
    // The names of scratch files in the scratch folder, null when there is
    // no scratch folder.
    virtual OP_RASTER_MGR *viewScratchNames() const = 0;
    // The number of undo steps new page caches keep.
    virtual int32_t viewUndoLevelCount() const = 0;

    // Progress display; an abort by the user reports code 10000.
    virtual void beginProgressStep() = 0;
    virtual void reportProgressCount(int32_t done, int32_t total) = 0;
    virtual void reportProgress(float fraction) = 0;
    virtual void endProgressStep() = 0;
    virtual void updateBeachBall() = 0;
    // Switches progress reporting off and on again: while it is off the
    // progress calls above show nothing (replay's pixel-cache work).
    virtual void setProgressReporting(Boolean on) {}
    // A message of the string table to the user (see SESSION).
    virtual void showMessage(int32_t textId, int32_t captionId, int32_t style) = 0;

    // The current background colour, owned by the session.
    virtual void viewBackgroundColor(COLOR **color_ptr_ptr) = 0;
    // The picture being edited, or null.
    virtual void viewCurrentPicture(STORE_PICTURE **picture_ptr_ptr) const = 0;
    // Makes the picture (or none) the one being edited.
    virtual void makePictureCurrent(STORE_PICTURE *) {}
    // Opens an editor window on a picture a conversion has just made (the
    // window holds the acquisition the making left); errors stay pending.
    virtual void openEditorWindowOn(STORE_PICTURE *) {}

    // The library caches and the picture cache, owned by the session.
    virtual void viewBrushLibCache(BRUSH_LIB_CACHE **out) = 0;
    virtual void viewPatternLibCache(PATTERN_LIB_CACHE **out) = 0;
    virtual void viewTextureLibCache(TEXTURE_LIB_CACHE **out) = 0;
    virtual void viewPictureCache(PICTURE_CACHE **out) = 0;
    // The anti-alias preference that new regions take (on unless the
    // session says otherwise).
    virtual Boolean viewAntialias() const { return TRUE; }
    // The tint pixel (4 bytes, alpha first) new pictures give their
    // overlays; null for none.
    virtual const unsigned char *viewOverlayColor() const { return nullptr; }
    // The kind code of the tool switcher's current operation; 0 while
    // there is none.
    virtual int32_t viewCurrentToolOpKind() const { return 0; }
    // The current editor's view: TRUE with the picture area it shows,
    // FALSE while no editor shows a picture.
    virtual Boolean viewEditorVisibleBox(BBOX *) const { return FALSE; }
    // The current editor's zoom-out factor: 1 - level while zoomed out,
    // else 1 (also without an editor).
    virtual int32_t viewEditorZoomOutFactor() const { return 1; }
    // Whether both display flags of the current editor's canvas are set.
    virtual Boolean isEditorCanvasShowing() const { return FALSE; }
    // Whether the current tool operation carries an interpreter of the
    // kind.
    virtual Boolean isToolInterpreterOfKind(int32_t) const { return FALSE; }

    // ---- What a picture tells the session about its display (a session
    // without windows does nothing).
    // A progress display of its own: the title is a string-table id (0:
    // none), the text is copied.  Every begun progress is closed again.
    virtual void beginProgress(int32_t title_id, const char *text) {}
    virtual void closeProgress() {}
    // A change code ('SUSc', 'FRCc'...) to every receiver of the session.
    virtual void broadcastChange(int32_t code) {}
    virtual void invalidateMainWindow() {}
    // The selection changed; with notify the panels that show it hear.
    virtual void noteSelectionChanged(Boolean notify) {}
    // The op layers of the current picture changed.
    virtual void noteOpLayersChanged() {}
    // A picture opened a new step: a move between two pictures is no
    // longer the last thing done, so the session forgets where it came
    // from.
    virtual void forgetMoveOrigin() {}
    // One image of an animation made between two versions, for the main
    // window; the store stays the picture's.
    virtual void takeIntermediateImage(PIX_STORE *image) { (void)image; }

protected:
    SESSION_SERVICES() = default;
    virtual ~SESSION_SERVICES() = default;

private:
    static inline SESSION_SERVICES *installed = nullptr;
};
