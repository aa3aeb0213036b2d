// The editing session: the one process-wide object through which the
// library reaches its caches, scratch stores, progress display and the user.
//
// The library reaches it through `SESSION::current()`, null while no session
// exists.  Members are added here as the modules that own the objects the
// session keeps are built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/session_services.h"
#include "foundation/types.h"

class CACHE_MANAGER;
class COLOR;
class PICTURE;
class PICTURE_CACHE;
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

class SESSION : public SESSION_SERVICES {
public:
    SESSION();
    ~SESSION() override;
    SESSION(const SESSION &) = delete;
    SESSION &operator=(const SESSION &) = delete;

    // The session in force, or null.
    static SESSION *current() { return theSession; }

    // Undo level count, 1 to 25 (default 1): the number of undo steps the
    // page caches keep.  Set from the command line before the session makes
    // its caches.
    static int32_t undoLevelCount;

    // The folder of the scratch files (the page caches' level lists and the
    // temporary pixel stores), a folder path ending in '/'.  Read when the
    // session is made; the default is a folder of this process under the
    // system's temporary folder.
    static void setScratchFolder(const char *folderPath);
    static const char *viewScratchFolder();

    // The page-cache manager, which owns the page pool; no failure.
    void viewCacheManager(CACHE_MANAGER **out) const override { *out = cacheManager; }
    SCRATCH_MANAGER *viewScratchManager() const override { return scratchManager; }
    void viewLoadedPageList(LOADED_PAGE_LIST **out) const override { *out = loadedPageList; }

    // Gives back a scratch store: closed, taken off the scratch manager's
    // lists and deleted, and the caller's pointer cleared.  A store of the
    // manager's leaves no scratch file behind.  Nothing for a null store;
    // after an error the store and the pointer stay as they are.
    void releaseTmpStore(PIX_STORE **store);

    // The current background colour (the second colour of the colours
    // panel): a colour the session owns, white until it is set.  Code 1
    // when it cannot be made.
    void viewBackgroundColor(COLOR **color_ptr_ptr) override;
    // Takes another colour's value as the background colour.
    void setBackgroundColor(COLOR *color);

    // The picture being edited, or null.  The session does not own it.
    void viewCurrentPicture(PICTURE **picture_ptr_ptr) const { *picture_ptr_ptr = currentPicture; }
    void setCurrentPicture(PICTURE *picture) { currentPicture = picture; }
    // The same picture as the pixel stores see it.
    void viewCurrentPicture(STORE_PICTURE **picture_ptr_ptr) const override;

    OP_RASTER_MGR *viewScratchNames() const override;
    int32_t viewUndoLevelCount() const override { return undoLevelCount; }

    // The library caches and folders, made on first use and owned by the
    // session; code 1 when one cannot be made.  The folders lie under the
    // library folder (the application's folder unless set otherwise, a
    // folder path ending in '/').
    void viewBrushLibCache(BRUSH_LIB_CACHE **out) override;
    void viewPatternLibCache(PATTERN_LIB_CACHE **out) override;
    void viewTextureLibCache(TEXTURE_LIB_CACHE **out) override;
    // The cache of the session's pictures by path, made on first use and
    // owned by the session; code 1 when it cannot be made.
    void viewPictureCache(PICTURE_CACHE **out) override;
    void viewCurrentBrushLibDir(BRUSH_LIB_DIRECTORY **out);
    void viewCurrentPatternLibDir(PATTERN_LIB_DIRECTORY **out);
    void viewCurrentTextureLibDir(TEXTURE_LIB_DIRECTORY **out);
    static void setLibraryFolder(const char *folderPath);
    static const char *viewLibraryFolder();

    // Progress display.  Each call does nothing unless progress display is
    // enabled; an abort by the user reports code 10000.
    void beginProgressStep() override;
    void reportProgressCount(int32_t done, int32_t total) override;
    void reportProgress(float fraction) override;
    void endProgressStep() override;
    void updateBeachBall() override;

    // Messages to the user, through the installed message host.  Without a
    // positive caption id: the message dialog of string textId (title, text
    // and buttons in one string), shown only while a host (the main window)
    // exists.  With a positive caption id and a style: a message box of the
    // two strings.  Reports no error.
    void showMessage(int32_t textId, int32_t captionId, int32_t style) override;
    // Copies string id into the caller's buffer of `size` bytes, cut to fit.
    void loadString(char *buffer, size_t size, int32_t id);

    // Whether message boxes for pending errors are suppressed.
    Boolean isQuiet() const { return quiet; }
    void setQuiet(Boolean q) { quiet = q; }

    // The process-wide scratch pixel-vector list (a bucket of 16384
    // OTYPE_RGBA pixels), made on first use and kept until the session ends.
    void viewScratchPixVecList(PIX_VEC_LIST **list_ptr_ptr);

    // The session's one-pixel colour vector (OTYPE_RGBA).
    SESSION_PIX_VEC *viewSessionPixVec() const { return sessionPixVec; }

private:
    void makeScratchManager();

    static SESSION *theSession;
    Boolean quiet = FALSE;
    CACHE_MANAGER *cacheManager = nullptr;
    SCRATCH_MANAGER *scratchManager = nullptr;
    LOADED_PAGE_LIST *loadedPageList = nullptr;
    COLOR *backgroundColor = nullptr;
    PICTURE *currentPicture = nullptr;

    void deleteLibraryObjects();
    BRUSH_LIB_CACHE *brushLibCache = nullptr;
    PATTERN_LIB_CACHE *patternLibCache = nullptr;
    TEXTURE_LIB_CACHE *textureLibCache = nullptr;
    PICTURE_CACHE *pictureCache = nullptr;
    BRUSH_LIB_DIRECTORY *brushLibDir = nullptr;
    PATTERN_LIB_DIRECTORY *patternLibDir = nullptr;
    TEXTURE_LIB_DIRECTORY *textureLibDir = nullptr;
    PIX_VEC_LIST *scratchPixVecList = nullptr;
    SESSION_PIX_VEC *sessionPixVec = nullptr;
};
