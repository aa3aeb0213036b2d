#include "editor/session.h"
#include "editor/op_prototypes.h"
#include "editor/session_hosts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/bred_list.h"
#include "geometry/cross_hair.h"
#include "editor/display/cursor_manager.h"
#include "editor/display_hosts.h"
#include "editor/op_clipboard.h"
#include "editor/plug_in_effect_manager_maker.h"
#include "editor/progress_bar.h"
#include "editor/session_move_ops.h"
#include "editor/session_start_up.h"
#include "editor/source_pictures.h"
#include "editor/tool_switcher.h"
#include "foundation/pers_types.h"
#include "geometry/border_interp.h"
#include "picture/libraries/library_directories.h"
#include "foundation/cache_manager.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/loaded_page_list.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/scratch_manager.h"
#include "picture/libraries/library_files.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/message_host.h"
#include "platform/user_folders.h"
#include "platform/temp_folder.h"
#include "resources/string_table.h"
#include "shapesets/loop_list_cache.h"
#include "shapesets/shape_set_algebra.h"

SESSION *SESSION::theSession = nullptr;
int32_t SESSION::undoLevelCount = 1;

namespace {
// The scratch folder setting; empty for none.
std::string &scratchFolderSetting()
{
    static std::string folder;
    return folder;
}

constexpr int32_t MAX_UNDO_LEVELS = 25;
// Deletes an owned object and clears the pointer to it.
template <class T> void drop(T *&object)
{
    delete object;
    object = nullptr;
}

// A library file the session holds open: every hold on it (reading, and
// writing while a change is unsaved) released, then deleted; a failure to
// release is not the session's end's business.
template <class T> void releaseAndDrop(T *&library)
{
    if (library == nullptr)
        return;
    NESTED_LEVEL cleanup;
    while (library->isAcquired()) {
        library->release(library->isEditAcquired() ? FALSE : TRUE);
        clearError();
    }
    drop(library);
}

// Classes of higher layers the session makes by their stored type.
constexpr int32_t BUILD_UP_EFFECT_TYPE = 170;
}

void SESSION::setScratchFolder(const char *folderPath)
{
    std::string &folder = scratchFolderSetting();
    folder = folderPath != nullptr ? folderPath : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
}

const char *SESSION::viewScratchFolder() { return scratchFolderSetting().c_str(); }

int32_t SESSION::parseUndoLevels(int argc, char **argv)
{
    if (argc < 2 || argv == nullptr || argv[1] == nullptr || std::strcmp(argv[1], "-u") != 0)
        return 1;
    int32_t count = 1;
    int value = 0;
    if (argc >= 3 && argv[2] != nullptr && std::sscanf(argv[2], "%d", &value) == 1) {
        if (value >= 1 && value <= MAX_UNDO_LEVELS) {
            count = value;
        } else if (value > MAX_UNDO_LEVELS) {
            char line[160];
            std::snprintf(line, sizeof line,
                          "error: undo levels: %d provided exceeds the undo level limit: %d\nUsing default.", value,
                          MAX_UNDO_LEVELS);
            consoleWrite(line);
        }
    }
    consoleWrite(("\nUndo level set at: " + std::to_string(count)).c_str());
    consoleFlush();
    return count;
}

SESSION::SESSION(int argc, char **argv)
{
    CALL_GUARD guard;
    theSession = this;
    SESSION_SERVICES::install(this);
    // Shapes below the shape-set layer reach its calculator and its loop
    // lists (the closed outlines' rubber bands) through these.
    installShapeSetAlgebra();
    installLoopListCacheMaker();
    undoLevelCount = parseUndoLevels(argc, argv);
    static const char where[] = "SESSION::SESSION()";
    fillInterp = makeByType(SESSION_FILL_INTERP_TYPE, 4, 4);
    if (!errorPending())
        borderInterp = checkedNew<BORDER_INTERP>(where, BORDER_INTERP::newArgs());
    if (!errorPending())
        makeSessionFolders();
    if (!errorPending())
        loadPreferences();
    // The page pool comes first and goes last: the scratch stores and every
    // persistent object give their blocks back to it.
    if (!errorPending())
        cacheManager = checkedNew<CACHE_MANAGER>(where);
    makeScratchManager();
    if (!errorPending())
        sessionPixVec = checkedNew<SESSION_PIX_VEC>(where, OTYPE_RGBA);
    if (!errorPending())
        makeSelection();
    if (!errorPending())
        opClipboard = checkedNew<OP_CLIPBOARD>(where);
    if (!errorPending())
        progressBar = checkedNew<PROGRESS_BAR>(where, 50);
    if (!errorPending())
        crossHair = checkedNew<CROSS_HAIR>(where, 20, 20);
    // Red 1.0, green 0.2, blue 0.0, opaque, alpha first.
    static const unsigned char overlay[4] = {255, 255, 51, 0};
    std::memcpy(overlayColor, overlay, sizeof overlayColor);
    if (!errorPending())
        initialize();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        deleteConstructed();
        return;
    }
    buildUpEffect = makeByType(BUILD_UP_EFFECT_TYPE, 12, 4);
    if (!errorPending())
        openMediaLibrary();
    if (!errorPending())
        maskMoveOp = checkedNew<MASK_MOVE_OP>(where);
    if (!errorPending())
        lensSourceMoveOp = checkedNew<LENS_SOURCE_MOVE_OP>(where);
    if (!errorPending())
        sourcePictures = checkedNew<SRC_PICTURE_ARRAY>(where);
    fillOwnSlots();
    if (!errorPending() && SESSION_START_UP::current() != nullptr)
        SESSION_START_UP::current()->sessionStarted(this);
}

// An object of a class of a higher layer (the fill interpreter of the
// painting layer, the build-up effect of the effects layer), made through
// the object factory by its type; null without an error where the class is
// not part of the program.
PERS_OBJECT *SESSION::makeByType(int32_t type, int32_t bodyBytes, int32_t refBytes)
{
    CALL_GUARD guard;
    PERS_BUILDER builder = viewPersBuilder(type);
    if (builder == nullptr)
        return nullptr;
    PERS_OBJECT *made = builder(newPersArgs(type, bodyBytes, refBytes));
    if (made == nullptr) {
        reportOutOfMemory("SESSION::SESSION()");
        return nullptr;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        return nullptr;
    }
    return made;
}

void SESSION::initialize()
{
    CALL_GUARD guard;
    static const char where[] = "SESSION::initialize()";
    loadedPageList = checkedNew<LOADED_PAGE_LIST>(where, 1500000);
    if (!errorPending())
        displayHosts = checkedNew<SESSION_DISPLAY_HOSTS>(where, this);
    // The shape-building and zoom operations reach the session, and the
    // cursor manager, through them.
    if (displayHosts != nullptr)
        displayHosts->install();
    if (!errorPending()) {
        BRUSH_LIB_DIRECTORY *dir = nullptr;
        viewCurrentBrushLibDir(&dir);
    }
    if (!errorPending())
        openDefaultBrushLibrary();
    if (!errorPending())
        bredList = checkedNew<BRED_LIST>(where);
    // The operation prototypes come before the switcher, which starts on
    // the selection tool's; the layers above install their rows' makers
    // through the program's start-up.
    if (!errorPending()) {
        OP_PROTOTYPES::installEditorRows();
        if (SESSION_START_UP::current() != nullptr)
            SESSION_START_UP::current()->installPrototypeRows();
        OP_PROTOTYPES::constructAll();
    }
    if (!errorPending())
        toolSwitcher = checkedNew<TOOL_SWITCHER>(where);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        deleteInitialized();
    }
}

// A "Default" in the brush library folder is the default brush library when
// it is one; any other file of that name is moved aside as "Renamed Item".
void SESSION::openDefaultBrushLibrary()
{
    CALL_GUARD guard;
    static const char where[] = "SESSION::initialize()";
    TY_PATH path(brushLibDir->viewPath()->viewString());
    path.setFileName(::loadString(5013));
    if (pathKind(path.viewString()) != PATH_PLAIN_FILE)
        return;
    if (!BRUSH_LIBRARY::isBrushLibrary(&path)) {
        TY_PATH renamed(path.viewString());
        renamed.setFileName("Renamed Item");
        // A file that cannot be moved stays; there is no default library.
        moveFile(path.viewString(), renamed.viewString());
        return;
    }
    defaultBrushLibrary = checkedNew<BRUSH_LIBRARY>(where, static_cast<const TY_PATH *>(&path), cacheManager);
    if (defaultBrushLibrary == nullptr)
        return;
    // Read only: other programs on the same folders read it too, and a
    // change takes it for writing only while it is saved.
    defaultBrushLibrary->acquire(TRUE);
    if (!errorPending())
        defaultBrushLibrary->setSavedInTurn(TRUE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        releaseAndDrop(defaultBrushLibrary);
    }
}

void SESSION::setDefaultBrushLibrary(BRUSH_LIBRARY *library)
{
    CALL_GUARD guard;
    defaultBrushLibrary = library;
    if (library != nullptr)
        library->setSavedInTurn(TRUE);
}

void SESSION::deleteInitialized()
{
    NESTED_LEVEL cleanup;
    drop(bredList);
    drop(toolSwitcher);
    drop(displayHosts);
    releaseAndDrop(defaultBrushLibrary);
    drop(loadedPageList);
}

// What the constructor made before a failing second stage.
void SESSION::deleteConstructed()
{
    drop(crossHair);
    drop(opClipboard);
    drop(scratchManager);
    if (!ownScratchDir.empty()) {
        removeScratchFolder(ownScratchDir.c_str());
        ownScratchDir.clear();
    }
    dropSelection(FALSE);
    drop(sessionPixVec);
    drop(progressBar);
    drop(fillInterp);
    drop(borderInterp);
    deleteLibraryObjects();
    fillOwnSlots();
}

// Each of the five session folders is made under the application folder;
// the preferences may name others later.  The plug-ins folder has its own
// default, so that plug-in modules are never looked for among scratch
// files.
void SESSION::makeSessionFolders()
{
    CALL_GUARD guard;
    static const int32_t names[FOLDER_COUNT] = {5005, 5006, 5011, 5012, 1162};
    const std::string app = viewLibraryFolder();
    for (int32_t i = 0; i < FOLDER_COUNT; ++i) {
        TY_PATH path(app.c_str());
        path.setDirName(folderName(names[i]).c_str());
        createFolder(path.viewString());
        folders[i] = path.viewString();
    }
    folders[PLUG_IN_DIR] = app + "Plug-Ins/";
}

namespace {
const char SESSION_FOLDER_PREFIX[] = "session-";

// The process id a scratch sub-folder is named after, or -1 for a folder
// that is not one of ours.
int32_t sessionFolderOwner(const std::string &name)
{
    const size_t prefix = sizeof SESSION_FOLDER_PREFIX - 1;
    if (name.compare(0, prefix, SESSION_FOLDER_PREFIX) != 0 || name.size() == prefix || name.size() > prefix + 9)
        return -1;
    int32_t pid = 0;
    for (size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Sessions that share a scratch folder each work in a sub-folder named after
// their process, so that one starting never clears the pages of one still
// running.  A sub-folder whose process has gone was left by a run that never
// reached its end, and nobody else will clear it.
void removeAbandonedSessionFolders(const std::string &base)
{
    std::vector<FOLDER_ENTRY> entries;
    if (!listFolder(base.c_str(), &entries))
        return;
    for (const FOLDER_ENTRY &entry : entries) {
        const int32_t owner = entry.kind == PATH_FOLDER ? sessionFolderOwner(entry.name) : -1;
        if (owner < 0 || owner == currentProcessId() || processIsAlive(owner))
            continue;
        TY_PATH abandoned((base + entry.name + "/").c_str());
        OS_FILE::removeDirectory(&abandoned);
        if (errorPending())
            return;
        removeFolderIfEmpty(abandoned.viewString());
    }
}
} // namespace

// Scratch files an earlier run left behind go before anything is made.
void SESSION::makeScratchManager()
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    scratchDir = viewScratchFolder()[0] != '\0' ? viewScratchFolder() : folders[SCRATCH_DIR];
    createFolder(scratchDir.c_str());
    removeAbandonedSessionFolders(scratchDir);
    if (errorPending())
        return;
    ownScratchDir = scratchDir + SESSION_FOLDER_PREFIX + std::to_string(currentProcessId()) + "/";
    // Nothing in it outlives the session: its files go without flushes.
    addScratchFolder(ownScratchDir.c_str());
    TY_PATH folder(ownScratchDir.c_str());
    scratchManager = new (std::nothrow) SCRATCH_MANAGER(&folder);
    if (scratchManager == nullptr) {
        reportOutOfMemory("SESSION::SESSION()");
        return;
    }
    if (errorPending())
        return;
    scratchManager->clearScratchFolder();
}

SESSION::~SESSION()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (SESSION_START_UP::current() != nullptr)
        SESSION_START_UP::current()->sessionEnding(this);
    if (sourcePictures != nullptr)
        sourcePictures->releaseAll();
    drop(sourcePictures);
    savePreferences();
    clearError();
    if (defaultBrushLibrary != nullptr) {
        defaultBrushLibrary->commit();
        clearError();
    }
    currentBred = nullptr;
    drop(bredList);
    drop(buildUpEffect);
    drop(toolSwitcher);
    for (int32_t slot = 0; slot <= 4; ++slot)
        slots[slot] = nullptr;
    releaseAndDrop(mediaLibrary);
    drop(displayHosts);
    drop(crossHair);
    drop(opClipboard);
    drop(progressBar);
    drop(sessionPixVec);
    for (int32_t slot = 0; slot < SLOT_COUNT; ++slot)
        if (isAdoptedSlot(slot))
            deleteAdoptedSlot(slot);
    releaseAndDrop(defaultBrushLibrary);
    dropSelection(TRUE);
    deleteLibraryObjects();
    drop(loadedPageList);
    drop(fillInterp);
    drop(borderInterp);
    drop(maskMoveOp);
    drop(lensSourceMoveOp);
    // The pool goes last: persistent objects of the other members give
    // their blocks back to it.
    drop(scratchManager);
    if (!ownScratchDir.empty()) {
        removeFolderIfEmpty(ownScratchDir.c_str());
        removeScratchFolder(ownScratchDir.c_str());
    }
    drop(foregroundColor);
    drop(backgroundColor);
    drop(cacheManager);
    endPlugInEffectManager();
    clearError();
    if (theSession == this)
        theSession = nullptr;
    if (SESSION_SERVICES::current() == this)
        SESSION_SERVICES::install(nullptr);
}

namespace {
const PLUG_IN_EFFECT_MANAGER_MAKER *plugInMaker = nullptr;
}  // namespace

void installPlugInEffectManagerMaker(const PLUG_IN_EFFECT_MANAGER_MAKER *maker) { plugInMaker = maker; }

const PLUG_IN_EFFECT_MANAGER_MAKER *currentPlugInEffectManagerMaker() { return plugInMaker; }

void SESSION::viewPlugInEffectManager(PLUG_IN_EFFECT_MANAGER **out)
{
    CALL_GUARD guard;
    *out = nullptr;
    if (plugInEffectManager == nullptr && plugInMaker != nullptr) {
        plugInEffectManager = plugInMaker->make(folders[PLUG_IN_DIR].c_str());
        if (plugInEffectManager == nullptr && !errorPending())
            reportOutOfMemory("SESSION::viewPlugInEffectManager( )");
    }
    *out = plugInEffectManager;
}

void SESSION::endPlugInEffectManager()
{
    if (plugInEffectManager != nullptr && plugInMaker != nullptr)
        plugInMaker->end(plugInEffectManager);
    plugInEffectManager = nullptr;
}

TY_CURSOR_MANAGER *SESSION::viewCursorManager() const
{
    return displayHosts != nullptr ? displayHosts->viewCursorManager() : nullptr;
}

OP_RASTER_MGR *SESSION::viewScratchNames() const
{
    return scratchManager != nullptr ? scratchManager->viewRasterManager() : nullptr;
}

void SESSION::viewCurrentPicture(STORE_PICTURE **picture_ptr_ptr) const
{
    *picture_ptr_ptr = currentPicture;
}

void SESSION::makePictureCurrent(STORE_PICTURE *picture)
{
    setCurrentPicture(dynamic_cast<PICTURE *>(picture));
}

void SESSION::openEditorWindowOn(STORE_PICTURE *picture)
{
    if (auto *made = dynamic_cast<PICTURE *>(picture); made != nullptr)
        openNewBred(made);
}

void SESSION::releaseTmpStore(PIX_STORE **store)
{
    SCRATCH_MANAGER::releaseTmpStore(scratchManager, store);
}

void SESSION::beginProgress(int32_t titleId, const char *text)
{
    if (progressBar != nullptr)
        progressBar->begin(titleId, text);
}

void SESSION::closeProgress()
{
    if (progressBar != nullptr)
        progressBar->close();
}

void SESSION::closeAllProgress()
{
    if (progressBar != nullptr)
        progressBar->closeAll();
}

// A step runs from 1 % to 99 % of the share its caller gave it.
void SESSION::beginProgressStep()
{
    if (!progressDisplay || progressBar == nullptr)
        return;
    progressBar->beginStep();
    progressBar->_progressReport(0.01f, TRUE);
}

void SESSION::endProgressStep()
{
    if (!progressDisplay || progressBar == nullptr)
        return;
    progressBar->_progressReport(0.99f, TRUE);
    if (errorPending())
        return;
    progressBar->progressEnd();
}

void SESSION::reportProgress(float fraction)
{
    if (progressDisplay && progressBar != nullptr)
        progressBar->_progressReport(fraction, TRUE);
}

void SESSION::reportProgressCount(int32_t done, int32_t total)
{
    if (progressDisplay && progressBar != nullptr)
        progressBar->reportCount(done, total);
}

void SESSION::showProgressCount(int32_t done, int32_t total)
{
    if (progressDisplay && progressBar != nullptr)
        progressBar->showCount(done, total);
}

void SESSION::setProgressText(const char *text)
{
    if (progressDisplay && progressBar != nullptr)
        progressBar->setText(text);
}

void SESSION::updateBeachBall()
{
    if (progressBar != nullptr)
        progressBar->updateBeachBall();
}

void SESSION::showMessage(int32_t textId, int32_t captionId, int32_t style)
{
    CALL_GUARD guard;
    MESSAGE_HOST *host = currentMessageHost();
    if (!host)
        return;
    if (captionId > 0 && style != 0)
        host->showMessageBox(::loadString(textId), ::loadString(captionId), style);
    else
        host->showMessageDialog(::loadString(textId));
}

void SESSION::loadString(char *buffer, size_t size, int32_t id)
{
    CALL_GUARD guard;
    if (size == 0)
        return;
    const char *text = ::loadString(id);
    size_t n = std::strlen(text);
    if (n >= size)
        n = size - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
}

namespace {

// The scratch pixel-vector list belongs to the process, not to a session:
// whatever holds it may outlive the session that handed it out.  Made on
// first use (a failed making is tried again), destroyed at exit.
struct SCRATCH_PIX_VEC_LIST {
    PIX_VEC_LIST *list = nullptr;
    ~SCRATCH_PIX_VEC_LIST() { delete list; }
};

SCRATCH_PIX_VEC_LIST &scratchPixVecListHolder()
{
    static SCRATCH_PIX_VEC_LIST holder;
    return holder;
}

} // namespace

void SESSION::viewScratchPixVecList(PIX_VEC_LIST **list_ptr_ptr)
{
    CALL_GUARD guard;
    *list_ptr_ptr = nullptr;
    PIX_VEC_LIST *&list = scratchPixVecListHolder().list;
    if (list == nullptr) {
        list = checkedNew<PIX_VEC_LIST>("SESSION::viewScratchPixVecList( PIX_VEC_LIST ** )", 16384, OTYPE_RGBA);
        if (list == nullptr)
            return;
    }
    *list_ptr_ptr = list;
}
