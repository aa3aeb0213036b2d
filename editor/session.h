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
class PROGRESS_BAR;
class SESSION_DISPLAY_HOSTS;
class BRED;
class BRED_LIST;
class MEDIUM_LIBRARY;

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
constexpr int32_t CHANGE_PICTURE = 0x50494363;    // 'PICc'
constexpr int32_t CHANGE_SELECTION = 0x53454C63;  // 'SELc'
constexpr int32_t CHANGE_OPERATIONS = 0x4E4F5463; // 'NOTc'
constexpr int32_t CHANGE_IMAGE = 0x494E4F63;      // 'INOc'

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

    // The current background colour (the second colour of the colours
    // panel): a colour the session owns, white until it is set.  Code 1
    // when it cannot be made.
    void viewBackgroundColor(COLOR **color_ptr_ptr) override;
    // Takes another colour's value as the background colour.
    void setBackgroundColor(COLOR *color);

    // The picture being edited, or null.  The session does not own it.
    void viewCurrentPicture(PICTURE **picture_ptr_ptr) const { *picture_ptr_ptr = currentPicture; }
    void setCurrentPicture(PICTURE *picture) { currentPicture = picture; }
    // The current editor, or null; making one current makes its picture
    // current, and null makes no picture current.
    void viewCurrentBred(BRED **out) const { *out = currentBred; }
    void setCurrentBred(BRED *bred);
    // The open editors.
    BRED_LIST *viewBredList() const { return bredList; }
    // What the shape-building and zoom operations ask of the session, with
    // the cursor manager; installed for the session's lifetime.
    SESSION_DISPLAY_HOSTS *viewDisplayHosts() const { return displayHosts; }
    // A view closed: its editor leaves the list (closing the picture with
    // its last editor), no editor is current when it was, and 'PICc' goes
    // out.
    void closeBred(BRED *bred);
    // The clone source or reveal target that is this picture is forgotten.
    void forgetPicture(PICTURE *picture);
    void setCloneSource(PICTURE *picture) { cloneSourcePicture = picture; }
    void setRevealTarget(PICTURE *picture) { revealTargetPicture = picture; }
    PICTURE *viewCloneSourcePicture() const { return cloneSourcePicture; }
    PICTURE *viewRevealTargetPicture() const { return revealTargetPicture; }

    // The slot table: 40 object pointers by slot number.  The session's own
    // objects sit in their slots as they are made (5 the scratch manager,
    // 6 the media library, 31 the loaded-page list...); those slots cannot
    // be set from outside.  A number outside 0 to 39, or a slot of the
    // session's own, is refused with -3.
    static constexpr int32_t SLOT_COUNT = 40;
    void *viewSlot(int32_t slot) const;
    void setSlot(int32_t slot, void *object);

    // Change broadcast to the application's receivers, in this order; the
    // locator only hears 'PICc'.  Stops at the first receiver that leaves an
    // error pending.
    enum RECEIVER { LOCATOR, LENS_EDITOR, OPTIONS, DENSITOMETER, TOOLS, LIBRARY_LIST, TEXTURE_PAGE, KEYFRAMES, RECEIVER_COUNT };
    void setChangeReceiver(RECEIVER which, SESSION_CHANGE_RECEIVER *receiver);
    void broadcastChange(int32_t code);
    // 'NOTc' or 'INOc' to the lens editor only.
    void noteOpLayersChanged();
    void notePictureOpsChanged(PICTURE *picture);
    void noteImageChanged();
    // With a picture current and notify set: 'SELc' to the lens editor, and
    // to the Options palette while no operation is being performed (slot 12
    // empty).
    void noteSelectionChanged(Boolean notify);

    // Turns the pending error into visible state: shown (unless quiet or the
    // silent abort) through alert, every progress level closed, the slot
    // cleared; a shown error clears the current picture's selection and
    // sends 'NOTc'.  Never leaves an error pending.
    void handleError();
    // The alert of a shown error: the lines (code, the application's last
    // message, where, message) in one message dialog.  Answers the button.
    int32_t alert(int32_t count, const char *const *texts);
    Boolean isProcessQuiet() const;
    // The same picture as the pixel stores see it.
    void viewCurrentPicture(STORE_PICTURE **picture_ptr_ptr) const override;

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
    static void setLibraryFolder(const char *folderPath);
    static const char *viewLibraryFolder();

    // Progress display through the session's PROGRESS_BAR.  The step and
    // report calls do nothing while the progress display switch is off; an
    // abort by the user reports code 10000.
    PROGRESS_BAR *viewProgressBar() const { return progressBar; }
    void setProgressDisplay(Boolean on) { progressDisplay = on; }
    void beginProgress(int32_t titleId, const char *text);
    void closeProgress();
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
    int32_t viewRevealLayer() const { return revealLayer; }
    int32_t viewMaskLayer() const { return maskLayer; }
    float viewGridWidth() const { return gridWidth; }
    float viewGridHeight() const { return gridHeight; }
    Boolean viewBrushPrev() const { return Boolean(brushPrev != 0); }
    // The five session folders: plug-ins, scratch, still effects, animation
    // effects, export images.
    enum FOLDER { PLUG_IN_DIR, SCRATCH_DIR, LENS_LIB_DIR, ANIMATION_LIB_DIR, EXPORT_IMAGE_DIR, FOLDER_COUNT };
    const std::string &viewFolder(FOLDER which) const { return folders[which]; }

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
    // The dialog form, answering whether the first button (OK) was chosen.
    Boolean askMessage(int32_t textId);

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
    void makeSessionFolders();
    static std::string folderName(int32_t id);
    void openMediaLibrary();
    bool isOwnSlot(int32_t slot) const;
    void noteReceiver(RECEIVER which, int32_t code);
    void fillOwnSlots();
    void adjustOverlays(float revealLayer, float maskLayer);

    PROGRESS_BAR *progressBar = nullptr;
    Boolean progressDisplay = TRUE;
    BRED_LIST *bredList = nullptr;
    SESSION_DISPLAY_HOSTS *displayHosts = nullptr;
    BRED *currentBred = nullptr;
    PICTURE *cloneSourcePicture = nullptr;
    PICTURE *revealTargetPicture = nullptr;
    MEDIUM_LIBRARY *mediaLibrary = nullptr;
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
    std::string folders[FOLDER_COUNT];
    std::string scratchDir;
    // This process's own sub-folder of the scratch folder.
    std::string ownScratchDir;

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
