#include "editor/session.h"

#include <new>
#include <string>

#include "foundation/cache_manager.h"
#include "foundation/error_slots.h"
#include "foundation/loaded_page_list.h"
#include "foundation/scratch_manager.h"
#include "foundation/ty_path.h"
#include "platform/temp_folder.h"

namespace {
constexpr int32_t LOADED_PAGE_BUDGET = 1500000;
}

SESSION *SESSION::theSession = nullptr;
int32_t SESSION::undoLevelCount = 1;

namespace {
// The scratch folder setting; empty until set, then the default applies.
std::string &scratchFolderSetting()
{
    static std::string folder;
    return folder;
}

// Whether the folder is this process's own default one, which the session
// may remove once it is empty.
bool &scratchFolderIsDefault()
{
    static bool isDefault = false;
    return isDefault;
}
}

void SESSION::setScratchFolder(const char *folderPath)
{
    std::string &folder = scratchFolderSetting();
    folder = folderPath != nullptr ? folderPath : "";
    scratchFolderIsDefault() = false;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
}

// Each process gets a folder of its own by default, so that two sessions
// running at once never clear each other's scratch files.
const char *SESSION::viewScratchFolder()
{
    std::string &folder = scratchFolderSetting();
    if (folder.empty()) {
        folder = systemTempFolder() + "lensworks-scratch-" + std::to_string(currentProcessId()) + "/";
        scratchFolderIsDefault() = true;
    }
    return folder.c_str();
}

SESSION::SESSION()
{
    CALL_GUARD guard;
    theSession = this;
    cacheManager = new (std::nothrow) CACHE_MANAGER();
    if (cacheManager == nullptr)
        reportOutOfMemory("SESSION::SESSION()");
    makeScratchManager();
    loadedPageList = new (std::nothrow) LOADED_PAGE_LIST(LOADED_PAGE_BUDGET);
    if (loadedPageList == nullptr)
        reportOutOfMemory("SESSION::SESSION()");
}

// Scratch files an earlier run left behind go before anything is made.
void SESSION::makeScratchManager()
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    TY_PATH folder(viewScratchFolder());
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
    // The pool goes last: persistent objects of the other members give
    // their blocks back to it.
    delete scratchManager;
    scratchManager = nullptr;
    if (scratchFolderIsDefault())
        removeFolderIfEmpty(viewScratchFolder());
    delete loadedPageList;
    loadedPageList = nullptr;
    delete cacheManager;
    cacheManager = nullptr;
    if (theSession == this)
        theSession = nullptr;
}

// Progress display is not wired to a host yet: the calls are quiet no-ops.
void SESSION::beginProgressStep() {}
void SESSION::reportProgressCount(int32_t, int32_t) {}
void SESSION::reportProgress(float) {}
void SESSION::endProgressStep() {}
void SESSION::updateBeachBall() {}
